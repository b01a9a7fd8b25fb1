// The Linux platform layer: the tool runner, path standardisation, the
// bundle rule, file-system items and mappings, and volumes read from a
// stand-in mount table.

#include <VerdlesPanel/utils/FileUtils.h>
#include <VerdlesPanel/utils/platform/PlatformServices.h>

#include "FileUtilsTestSupport.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

namespace {

namespace platform = verdles::detail::Platform;
namespace FileUtils = PelixUtils::FileUtils;
using testsupport::readFile;
using testsupport::writeFile;
using testsupport::writeScript;

// Adds nothing to the shared fixture. GoogleTest takes the suite name from the fixture class, so a
// type of its own groups these tests under ToolRunnerTest.
class ToolRunnerTest : public testsupport::TemporaryDirectoryTest {};

TEST_F(ToolRunnerTest, PassesArgumentsUnchangedAndReturnsExitStatus)
{
    // The script prints its arguments in brackets, so a split or joined argument would show in the
    // output. Exit status 3 can be confused neither with success nor with the -1 used for
    // failures.
    writeScript(at("tool"), "for a in \"$@\"; do printf '[%s]' \"$a\"; done\nexit 3");
    // Old text in the string proves that the runner replaces the output instead of appending to
    // it.
    std::string out = "stale";
    // Arguments a shell would split, expand or run must arrive as they are.
    EXPECT_EQ(platform::RunTool(at("tool"), {"a b", "$HOME", "; rm -rf x", "*"}, &out), 3);
    EXPECT_EQ(out, "[a b][$HOME][; rm -rf x][*]");
}

TEST_F(ToolRunnerTest, ReadsOutputLargerThanAPipeBeforeWaiting)
{
    // A million bytes exceed the default capacity of a Linux pipe (64 KiB), so the tool blocks in
    // its write until someone reads. A runner that waited for the exit first would hang here for
    // good.
    writeScript(at("tool"), "head -c 1000000 /dev/zero");
    std::string out;
    EXPECT_EQ(platform::RunTool(at("tool"), {}, &out), 0);
    EXPECT_EQ(out.size(), 1000000u);
}

TEST_F(ToolRunnerTest, OutputPastTheBoundEndsTheTool)
{
    // An endless writer is ended, not waited for; what it wrote is dropped.
    writeScript(at("endless"), "exec yes");
    std::string out = "untouched";
    // The last argument bounds the output in bytes. Going past it gives -1 and leaves the caller's
    // string as it was, so a cut-off result can't be taken for a whole one.
    EXPECT_EQ(platform::RunTool(at("endless"), {}, &out, 100000), -1);
    EXPECT_EQ(out, "untouched");
    // Exactly 100000 bytes against a bound of 100000 still succeed: the bound is inclusive.
    writeScript(at("exact"), "head -c 100000 /dev/zero");
    EXPECT_EQ(platform::RunTool(at("exact"), {}, &out, 100000), 0);
    EXPECT_EQ(out.size(), 100000u);
}

TEST_F(ToolRunnerTest, FailuresToStartOrToExitAreMinusOne)
{
    // These calls also show that the output pointer may be left out.
    EXPECT_EQ(platform::RunTool(at("missing"), {}), -1);
    // The shell kills itself with a signal and so has no exit status. The runner reports -1, not
    // the 137 (128 + 9) a shell would show.
    writeScript(at("killed"), "kill -9 $$");
    EXPECT_EQ(platform::RunTool(at("killed"), {}), -1);
    writeScript(at("quiet"), "read line; exit $?");  // stdin is /dev/null: read fails
    EXPECT_EQ(platform::RunTool(at("quiet"), {}), 1);
}

TEST(ToolPathArgument, RelativePathsStartingWithADashCannotPassAsOptions)
{
    // Only a leading dash earns the "./" prefix. An absolute path starts with a slash and can't be
    // read as an option, a dash further in is harmless, and an empty path stays empty instead of
    // turning into "./".
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"-rf", "./-rf"}, {"--x/y", "./--x/y"}, {"/-abs", "/-abs"}, {"a-b", "a-b"}, {"", ""}};
    for (const auto& [path, argument] : cases) {
        EXPECT_EQ(platform::ToolPathArgument(path), argument) << path;
    }
}

TEST(StandardizePath, Table)
{
    // Fixes HOME so that the rows with a tilde don't depend on the user who runs the tests.
    testsupport::ScopedEnvironment home("HOME", std::string("/home/u"));
    // In an absolute path ".." removes the component before it and stops at the root, but a
    // relative path keeps it: "a/../b" is unchanged. A tilde is expanded first, so "~/x/../y"
    // becomes "/home/u/x/../y" and then "/home/u/y". "~other" is left alone.
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"/a//b/./c/", "/a/b/c"},
        {"/a/b/../c", "/a/c"},
        {"/../a", "/a"},
        {"/", "/"},
        {"//", "/"},
        {"a/./b//", "a/b"},
        {"a/../b", "a/../b"},
        {"./", "."},
        {"~", "/home/u"},
        {"~/x/../y", "/home/u/y"},
        {"~other/x", "~other/x"},
        {"", ""},
    };
    for (const auto& [path, standard] : cases) {
        EXPECT_EQ(platform::StandardizePath(path), standard) << path;
    }
}

TEST(BundleOfExecutable, OnlyAppContentsMacOSCountsAsABundle)
{
    // A match yields the folder ending in ".app", three levels above the executable; otherwise the
    // executable's own path comes back unchanged. "/.app" fails because nothing stands before the
    // suffix.
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"/opt/Host.app/Contents/MacOS/Host", "/opt/Host.app"},
        {"/opt/Host/Contents/MacOS/Host", "/opt/Host/Contents/MacOS/Host"},
        {"/opt/Host.app/Contents/Host", "/opt/Host.app/Contents/Host"},
        {"/.app/Contents/MacOS/Host", "/.app/Contents/MacOS/Host"},
        {"/usr/bin/host", "/usr/bin/host"},
    };
    for (const auto& [executable, bundle] : cases) {
        EXPECT_EQ(platform::BundleOfExecutable(executable), bundle) << executable;
    }
}

class FileSystemTest : public testsupport::TemporaryDirectoryTest {};

TEST_F(FileSystemTest, ItemInfoFollowsALinkOnlyWhenAskedAndNamesTheError)
{
    using Kind = platform::ItemInfo::Kind;
    writeFile(at("file"), "12345");
    std::filesystem::create_directory(at("dir"));
    std::filesystem::create_symlink(at("file"), at("link"));
    // A symbolic link can be created before its target exists, which gives a link that can be
    // examined but not followed.
    std::filesystem::create_symlink(at("missing"), at("dangling"));
    struct Case {
        const char* name;
        bool followLinks;
        std::error_code error;
        Kind kind;
    };
    const std::error_code none;
    const std::error_code missing = std::make_error_code(std::errc::no_such_file_or_directory);
    // The two "dangling" rows show the difference: following the link reports the missing target,
    // while looking at the link itself succeeds and finds a SymbolicLink.
    const std::vector<Case> cases = {
        {"file", true, none, Kind::RegularFile},  {"dir", false, none, Kind::Directory},
        {"link", true, none, Kind::RegularFile},  {"link", false, none, Kind::SymbolicLink},
        {"dangling", true, missing, Kind::Other}, {"dangling", false, none, Kind::SymbolicLink},
        {"missing", false, missing, Kind::Other},
    };
    for (const Case& c : cases) {
        // A fresh item per row keeps the kind found by an earlier row from showing up in the
        // failing rows, which expect Other.
        platform::ItemInfo info;
        EXPECT_EQ(platform::GetItemInfo(at(c.name), c.followLinks, info), c.error) << c.name;
        EXPECT_EQ(info.kind, c.kind) << c.name << " " << c.followLinks;
    }
    platform::ItemInfo file;
    // An error_code converts to true when it holds an error, so ASSERT_FALSE means success here
    // and stops the test before unfilled fields are read.
    ASSERT_FALSE(platform::GetItemInfo(at("file"), true, file));
    EXPECT_EQ(file.size, 5u);
    EXPECT_EQ(file.ownerID, ::geteuid());
}

TEST_F(FileSystemTest, MappedFileNamesTheStepThatFailed)
{
    using Failure = platform::MappedFile::Failure;
    writeFile(at("bytes"), "abc");
    writeFile(at("empty"), "");
    const platform::MappedFile mapped(at("bytes"));
    ASSERT_EQ(mapped.failure(), Failure::None);
    // The mapped bytes carry no terminating null, so the string is built from pointer and size.
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(mapped.data()), mapped.size()), "abc");
    EXPECT_EQ(platform::MappedFile(at("missing")).failure(), Failure::Open);
    const platform::MappedFile empty(at("empty"));
    // An empty file opens, but mmap refuses a length of zero. The failure is therefore Map, not
    // Open, and callers see a null pointer with size 0.
    EXPECT_EQ(empty.failure(), Failure::Map);
    EXPECT_EQ(empty.data(), nullptr);
    EXPECT_EQ(empty.size(), 0u);
}

TEST(HostBundle, ThisProgramIsNoBundleSoValue16IsItsPathAnd17ItsDirectory)
{
    // Resolves the link to the real path of the test binary. It isn't inside an ".app" folder, so
    // the bundle rule hands back this very path.
    std::string self = std::filesystem::canonical("/proc/self/exe").string();
    std::string bundle;
    std::string parent;
    ASSERT_TRUE(FileUtils::GetDirectoryPath(FileUtils::kHostApplicationBundle, bundle));
    ASSERT_TRUE(FileUtils::GetDirectoryPath(FileUtils::kHostApplicationParentDirectory, parent));
    EXPECT_EQ(bundle, self);
    EXPECT_EQ(parent, std::filesystem::path(self).parent_path().string());
}

/* A stand-in mount table naming real directories of the fixture. */
class VolumeTest : public testsupport::TemporaryDirectoryTest {
protected:
    void SetUp() override
    {
        // The base class goes first because the paths built by at() below lie in the folder it
        // prepares.
        TemporaryDirectoryTest::SetUp();
        for (const char* dir : {"nfs", "share space", "sshfs", "disk", "tmpfs", "labels"}) {
            std::filesystem::create_directory(at(dir));
        }
        writeFile(at("sdz1"), "");
        // The link's name is the label, with the space written as \x20, and its target is the
        // device file. The mount at "disk" names the same file as its source, which is how "My
        // Disk" is found.
        std::filesystem::create_symlink(at("sdz1"), at("labels/My\\x20Disk"));
        // The rows carry two, one or no optional fields before the lone "-", so type and source
        // must be located from that separator, not by a fixed column. A space in a mount point is
        // written \040. "tmpfs" appears twice, as when one mount covers another, and the last line
        // must be skipped without spoiling the rest.
        writeFile(at("mountinfo"), "22 1 8:1 / / rw,relatime shared:1 - ext4 " + at("sdx9") +
                                       " rw\n"
                                       "30 22 0:40 / " +
                                       at("nfs") +
                                       " rw shared:2 master:1 - nfs4 server:/export rw\n"
                                       "31 22 0:41 / " +
                                       at("share\\040space") +
                                       " rw - smbfs //srv/share rw\n"
                                       "32 22 0:42 / " +
                                       at("sshfs") +
                                       " rw - fuse.sshfs user@host:/x rw\n"
                                       "33 22 8:3 / " +
                                       at("disk") + " rw - ext4 " + at("sdz1") +
                                       " rw\n"
                                       "34 22 0:43 / " +
                                       at("tmpfs") +
                                       " rw - tmpfs tmpfs rw\n"
                                       "35 22 0:44 / " +
                                       at("tmpfs") +
                                       " rw - overlay overlay rw\n"
                                       "garbage line\n");
        // Must be set before any lookup in a test, or the answers would come from the machine's
        // real mounts and labels.
        platform::CurrentSettings().mountInfoPath = at("mountinfo");
        platform::CurrentSettings().diskLabelDirectory = at("labels");
    }
};

TEST_F(VolumeTest, NameIsTheLabelElseTheMountPointsLastComponent)
{
    // "sdz1" is a plain file in the fixture's folder and lies below none of the listed mounts
    // except "/", so it belongs to the root volume. The root's source, "sdx9", has no label link,
    // which leaves "/" as its name.
    const std::vector<std::pair<std::string, std::string>> cases = {
        {at("nfs"), "nfs"},
        {at("nfs/missing/deeper"), "nfs"},  // looked up through its parents
        {at("share space/x"), "share space"},
        {at("disk"), "My Disk"},
        {"/", "/"},
        {at("sdz1"), "/"},
    };
    for (const auto& [path, name] : cases) {
        std::string volume = "unchanged";
        EXPECT_TRUE(FileUtils::GetVolumeNameOfPath(path, volume)) << path;
        EXPECT_EQ(volume, name) << path;
    }
    // Empty and relative paths are refused, and the output string keeps its old value.
    for (const std::string& bad : {std::string(), std::string("relative/path")}) {
        std::string volume = "unchanged";
        EXPECT_FALSE(FileUtils::GetVolumeNameOfPath(bad, volume));
        EXPECT_EQ(volume, "unchanged");
    }
}

TEST_F(VolumeTest, NetworkDrivesByTypeOrByARemoteSource)
{
    // "nfs/missing" is false here although the name lookup finds its volume through the parents:
    // this check wants a path that exists. "sshfs" counts as remote with type fuse.sshfs and
    // source user@host:/x.
    const std::vector<std::pair<std::string, bool>> cases = {
        {at("nfs"), true},          {at("share space"), true},
        {at("sshfs"), true},        {at("disk"), false},
        {at("tmpfs"), false},  // local pseudo file systems
        {at("nfs/missing"), false}, {"", false},
    };
    for (const auto& [path, network] : cases) {
        EXPECT_EQ(FileUtils::isPathANetworkDrive(path), network) << path;
    }
}

TEST_F(VolumeTest, ARootThatIsNoMountOfItsOwnIsTheRootVolume)
{
    // A chroot made from a folder: the table lists the mounts inside it, not
    // the one holding it.
    writeFile(at("mountinfo"), "30 22 0:40 / " + at("nfs") + " rw - nfs4 server:/export rw\n");
    // The settings already point at this file, so overwriting it is enough to replace the table
    // from SetUp, and no row for "/" remains.
    std::string volume;
    EXPECT_TRUE(FileUtils::GetVolumeNameOfPath("/", volume));
    EXPECT_EQ(volume, "/");
    EXPECT_FALSE(FileUtils::isPathANetworkDrive("/"));
    EXPECT_TRUE(FileUtils::GetVolumeNameOfPath(at("nfs/deeper"), volume));
    EXPECT_EQ(volume, "nfs");
    // Another file system that the table does not list is no volume.
    volume = "unchanged";
    EXPECT_FALSE(FileUtils::GetVolumeNameOfPath("/proc/self", volume));
    EXPECT_EQ(volume, "unchanged");
}

TEST(VolumeOnThisMachine, TheRootMountIsFound)
{
    // Reads the real mount table. The root's name depends on the machine's disk labels, so the
    // test asks only that it isn't empty.
    std::string volume;
    EXPECT_TRUE(FileUtils::GetVolumeNameOfPath("/", volume));
    EXPECT_FALSE(volume.empty());
    EXPECT_FALSE(FileUtils::isPathANetworkDrive("/proc/self"));
}

/* ditto and xdg-open replaced by scripts that record their arguments. */
class SystemToolTest : public testsupport::TemporaryDirectoryTest {
protected:
    void SetUp() override
    {
        TemporaryDirectoryTest::SetUp();
        std::filesystem::create_directory(at("-source"));
        // Writes one argument per line, replacing the record of an earlier run. The exit status
        // comes from the variable EXIT, or is 0 when that is unset, so a test can make the tool
        // fail through its environment.
        writeScript(at("recorder"), "printf '%s\\n' \"$@\" > " + at("args") + "\nexit ${EXIT:-0}");
        platform::CurrentSettings().dittoPath = at("recorder");
        platform::CurrentSettings().xdgOpenPath = at("recorder");
        // Lets the tests pass the bare relative name "-source", the case in which a path could be
        // mistaken for an option.
        ASSERT_EQ(::chdir(root.c_str()), 0);
    }
    void TearDown() override
    {
        // The working directory belongs to the whole process, so it is moved out of the fixture's
        // folder before the base class cleans up.
        ASSERT_EQ(::chdir("/"), 0);
        TemporaryDirectoryTest::TearDown();
    }
};

TEST_F(SystemToolTest, FolderCopyRunsDittoWithoutQuarantineAndSafePaths)
{
    EXPECT_TRUE(FileUtils::utilCopySrcFolderToDstFolder("-source", "-dest"));
    // The option comes first, and both relative paths have gained "./", so ditto can't take them
    // for options.
    EXPECT_EQ(readFile(at("args")), "--noqtn\n./-source\n./-dest\n");

    testsupport::ScopedEnvironment failing("EXIT", std::string("1"));
    EXPECT_FALSE(FileUtils::utilCopySrcFolderToDstFolder(at("-source"), at("dest")));
}

TEST_F(SystemToolTest, FolderCopyNeedsTheToolAndASourceDirectory)
{
    writeFile(at("file"), "x");
    EXPECT_FALSE(FileUtils::utilCopySrcFolderToDstFolder(at("file"), at("dest")));
    EXPECT_FALSE(FileUtils::utilCopySrcFolderToDstFolder(at("missing"), at("dest")));
    // The recorder creates this file whenever it runs, so its absence proves that the source was
    // checked before the tool was started.
    EXPECT_FALSE(std::filesystem::exists(at("args")));  // the tool was not run
    platform::CurrentSettings().dittoPath = at("no-ditto");
    EXPECT_FALSE(FileUtils::utilCopySrcFolderToDstFolder(at("-source"), at("dest")));
}

TEST_F(SystemToolTest, OpenDirectoryRunsXdgOpenWithThePath)
{
    EXPECT_TRUE(FileUtils::OpenDirectoryAtPath("-source", &logger));
    EXPECT_EQ(readFile(at("args")), "./-source\n");
    // Unlike the folder copy, which turns a non-zero status into false, opening still reports
    // success with status 4 and logs nothing.
    testsupport::ScopedEnvironment failing("EXIT", std::string("4"));
    EXPECT_TRUE(FileUtils::OpenDirectoryAtPath(at("-source"), &logger));  // verdict ignored
    EXPECT_TRUE(logger.lines.empty());

    EXPECT_FALSE(FileUtils::OpenDirectoryAtPath(at("missing"), &logger));
    // Stops the test unless exactly one line was logged, since the checks below index into the
    // list.
    ASSERT_EQ(logger.lines.size(), 1u);
    EXPECT_EQ(logger.lines[0].level, 40);
    EXPECT_EQ(logger.lines[0].component, "FileUtils");
    EXPECT_EQ(logger.lines[0].text, "Directory to open not present at location '" + at("missing") + "'");
}

}  // namespace
