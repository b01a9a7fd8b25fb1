// File utilities on real temporary directories.

#include <VerdlesPanel/utils/FileUtils.h>
#include <VerdlesPanel/utils/platform/PlatformServices.h>

#include "FileUtilsTestSupport.h"

#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <csignal>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;
namespace FileUtils = PelixUtils::FileUtils;
namespace platform = verdles::detail::Platform;
using testsupport::readFile;
using testsupport::ScopedEnvironment;
using testsupport::writeFile;

// ---- Path text ----

struct PathCase {
    const char* what;
    // Takes the path by reference and edits it in place, so the one-argument functions fit a row
    // directly while the others need a lambda. The loop checks both the returned flag and the text
    // left behind.
    std::function<bool(std::string&)> call;
    std::string input;
    bool result;
    // The text expected after the call, also when it fails: appending an empty component to "/a"
    // returns false and must still leave "/a".
    std::string output;
};

TEST(FileUtilsPathText, Table)
{
    // The row with "~" expands to /home/u, so HOME is pinned for this test and put back when the
    // object goes out of scope.
    ScopedEnvironment home("HOME", std::string("/home/u"));
    // Turns a two-argument call into the one-argument form of the table. The inner lambda captures
    // the component by value because it runs later, in the loop, when the temporary string it came
    // from is gone.
    auto append = [](const std::string& component) {
        return [component](std::string& base) { return FileUtils::AppendPath(base, component); };
    };
    // Seeds the name with a marker so that an untouched output can be told from an empty one.
    // "/x/" gives "", so the name was written; "y.txt" has no separator, and the call returns true
    // but leaves "before".
    auto nameInto = [](std::string& path) {
        std::string name = "before";
        bool ok = FileUtils::GetFileNameFromPath(path, name);
        path = name;
        return ok;
    };
    // The root is the edge case to watch: stripping turns "/" into an empty string, whereas the
    // parent of "/" stays "/". Repeated separators count as one, so "/a//" strips to "/a" and
    // "//b" appended to "/a/" gives "/a/b".
    const std::vector<PathCase> cases = {
        {"append", append("//b"), "/a/", true, "/a/b"},
        {"append", append("b"), "/a", true, "/a/b"},
        {"append", append("b/c"), "a", true, "a/b/c"},
        {"append", append("b"), "", false, ""},
        {"append", append(""), "/a", false, "/a"},
        {"strip", FileUtils::RemoveSeparatorAtEnd, "/a//", true, "/a"},
        {"strip", FileUtils::RemoveSeparatorAtEnd, "/", true, ""},
        {"strip", FileUtils::RemoveSeparatorAtEnd, "a", true, "a"},
        {"strip", FileUtils::RemoveSeparatorAtEnd, "", false, ""},
        {"parent", FileUtils::GetParentDirectory, "/a/b", true, "/a"},
        {"parent", FileUtils::GetParentDirectory, "/a/b/", true, "/a"},
        {"parent", FileUtils::GetParentDirectory, "a", true, "."},
        {"parent", FileUtils::GetParentDirectory, "/", true, "/"},
        {"parent", FileUtils::GetParentDirectory, "/a", true, "/"},
        {"parent", FileUtils::GetParentDirectory, "a//b", true, "a"},
        {"parent", FileUtils::GetParentDirectory, "", false, ""},
        {"name", nameInto, "/x/y.txt", true, "y.txt"},
        {"name", nameInto, "/x/", true, ""},
        {"name", nameInto, "y.txt", true, "before"},
        {"os", FileUtils::ConvertPathToOSPath, "\\a\\b\\..\\c\\", true, "/a/c"},
        {"os", FileUtils::ConvertPathToOSPath, "~\\docs\\.\\x", true, "/home/u/docs/x"},
        {"os", FileUtils::ConvertPathToOSPath, "rel//./p/", true, "rel/p"},
    };
    for (const PathCase& c : cases) {
        std::string path = c.input;
        EXPECT_EQ(c.call(path), c.result) << c.what << " " << c.input;
        EXPECT_EQ(path, c.output) << c.what << " " << c.input;
    }
}

// ---- Queries, creation and removal ----

class FileUtilsTest : public testsupport::TemporaryDirectoryTest {};

TEST_F(FileUtilsTest, AbsolutePathResolvesLinksAndDotsOrReturnsTheInput)
{
    // The fixture's root is already canonical, so the strings built by at() can be compared
    // directly with resolved paths even where /tmp is itself a link.
    fs::create_directories(at("real/sub"));
    fs::create_symlink(at("real"), at("link"));
    std::string absolute;
    EXPECT_TRUE(FileUtils::getAbsoluteFilePath(at("link/sub/../sub/."), absolute));
    EXPECT_EQ(absolute, at("real/sub"));
    // Cancelling the dots as text would give the root, which exists. Failure shows that the
    // component before ".." must exist too. The output is overwritten with the input here,
    // replacing the earlier result.
    EXPECT_FALSE(FileUtils::getAbsoluteFilePath(at("missing/.."), absolute));
    EXPECT_EQ(absolute, at("missing/.."));
}

TEST_F(FileUtilsTest, ExistenceEmptinessAndSize)
{
    fs::create_directories(at("empty"));
    fs::create_directories(at("store"));
    // A directory holding nothing but .DS_Store is expected to count as empty below.
    writeFile(at("store/.DS_Store"), "");
    fs::create_directories(at("full"));
    writeFile(at("full/f"), "12345");
    fs::create_symlink(at("nowhere"), at("dangling"));

    bool isDirectory = false;
    EXPECT_TRUE(FileUtils::PathExists(at("full"), isDirectory));
    EXPECT_TRUE(isDirectory);
    EXPECT_TRUE(FileUtils::PathExists(at("full/f"), isDirectory));
    EXPECT_FALSE(isDirectory);
    // The link itself is present, but existence is judged by its target, which is missing.
    EXPECT_FALSE(FileUtils::PathExists(at("dangling"), isDirectory));
    EXPECT_FALSE(FileUtils::PathExists(at("missing")));

    EXPECT_TRUE(FileUtils::isDirectoryEmpty(at("empty")));
    EXPECT_TRUE(FileUtils::isDirectoryEmpty(at("store")));
    EXPECT_FALSE(FileUtils::isDirectoryEmpty(at("full")));
    // False does not imply that there is content: a missing directory and an empty path also give
    // false, so a caller must check existence separately.
    EXPECT_FALSE(FileUtils::isDirectoryEmpty(at("missing")));
    EXPECT_FALSE(FileUtils::isDirectoryEmpty(""));

    unsigned long long size = 99;
    EXPECT_TRUE(FileUtils::GetFileSize(at("full/f"), size));
    EXPECT_EQ(size, 5u);
    // The size still holds 5 from the call before, so the 0 checked next shows that a failing call
    // resets its output.
    EXPECT_FALSE(FileUtils::GetFileSize(at("missing"), size));
    EXPECT_EQ(size, 0u);
}

// The umask belongs to the whole process, so it is changed for one scope and then restored.
// umask() returns the previous mask while setting the new one, which is why the constructor can
// save it in the initializer.
class UmaskScope {
public:
    explicit UmaskScope(mode_t mask) : old_(::umask(mask)) {}
    ~UmaskScope() { ::umask(old_); }

private:
    mode_t old_;
};

// Looks at the entry itself and does not follow a link. The mask 07777 drops the file type and
// keeps the permission, setuid, setgid and sticky bits. A path that cannot be examined gives 0,
// which differs from the modes the tests expect.
mode_t modeOf(const std::string& path)
{
    struct stat st;
    return ::lstat(path.c_str(), &st) == 0 ? st.st_mode & 07777 : 0;
}

TEST_F(FileUtilsTest, CreateDirectoryMakesEveryLevelUnderTheUmask)
{
    UmaskScope mask(022);
    EXPECT_TRUE(FileUtils::CreateDirectoryAtPath(at("a/b/c"), false));
    EXPECT_TRUE(fs::is_directory(at("a/b/c")));
    // An intermediate level is checked, not the last one: 0777 under umask 022 leaves 0755.
    EXPECT_EQ(modeOf(at("a")), 0755u);
    EXPECT_TRUE(FileUtils::CreateDirectoryAtPath(at("a/b"), false));  // already there

    writeFile(at("plain"), "x");
    // A plain file is refused both as the target and as a parent of the target, in contrast to an
    // existing directory, which counts as success.
    EXPECT_FALSE(FileUtils::CreateDirectoryAtPath(at("plain"), false));
    EXPECT_FALSE(FileUtils::CreateDirectoryAtPath(at("plain/below"), false));
    EXPECT_FALSE(FileUtils::CreateDirectoryAtPath("", false));
}

TEST_F(FileUtilsTest, CreateDirectoryInheritingTheOwnerSetsExactModeAndParentsOwner)
{
    if (::geteuid() != 0) {
        GTEST_SKIP() << "giving a directory another owner needs root";
    }
    // This mask would cut 0775 down to 0700. Finding 0775 on the new levels therefore shows that
    // the mode is set explicitly when the owner is inherited.
    UmaskScope mask(077);
    fs::create_directory(at("owned"));
    // chown takes plain numbers, so no accounts with these ids need to exist. User and group
    // differ so that a mix-up of the two would show.
    ASSERT_EQ(::chown(at("owned").c_str(), 4242, 4343), 0);
    ASSERT_TRUE(FileUtils::CreateDirectoryAtPath(at("owned/x/y"), true));
    for (const char* level : {"owned/x", "owned/x/y"}) {
        struct stat st;
        ASSERT_EQ(::stat(at(level).c_str(), &st), 0);
        EXPECT_EQ(st.st_mode & 07777, 0775u) << level;
        EXPECT_EQ(st.st_uid, 4242u) << level;
        EXPECT_EQ(st.st_gid, 4343u) << level;
    }
    // The same parent without inheritance: the umask applies again, giving 0700, and the directory
    // belongs to root, who runs the test.
    ASSERT_TRUE(FileUtils::CreateDirectoryAtPath(at("owned/plain"), false));
    EXPECT_EQ(modeOf(at("owned/plain")), 0700u);
    struct stat st;
    ASSERT_EQ(::stat(at("owned/plain").c_str(), &st), 0);
    EXPECT_EQ(st.st_uid, 0u);
}

TEST_F(FileUtilsTest, DeleteDirectoryHonoursTheRecursiveFlagAndLogs)
{
    fs::create_directories(at("tree/sub"));
    writeFile(at("tree/sub/f"), "x");
    fs::create_directories(at("empty"));
    std::string unused;

    // Without the recursive flag a directory with content is refused. Nothing is logged for that,
    // although the last argument is true here as in the logged calls below.
    EXPECT_FALSE(FileUtils::DeleteDirectoryAtPath(at("tree"), unused, false, false, &logger, true));
    EXPECT_TRUE(fs::exists(at("tree/sub/f")));
    EXPECT_TRUE(logger.lines.empty());

    EXPECT_TRUE(FileUtils::DeleteDirectoryAtPath(at("empty"), unused, false, false, &logger, false));
    EXPECT_TRUE(FileUtils::DeleteDirectoryAtPath(at("tree"), unused, true, false, &logger, true));
    EXPECT_FALSE(fs::exists(at("tree")));
    EXPECT_FALSE(fs::exists(at("empty")));
    // Two deletions have succeeded by now, but the one that passed false as its last argument left
    // no entry.
    ASSERT_EQ(logger.lines.size(), 1u);
    EXPECT_EQ(logger.lines[0].level, 30);
    EXPECT_EQ(logger.lines[0].text,
              "Successfully deleted directory from path: " + at("tree") + ". Recursive: 1");

    // The tree is already gone, so this call fails with the system's text for a missing entry,
    // logged at level 40 where the success had 30.
    EXPECT_FALSE(FileUtils::DeleteDirectoryAtPath(at("tree"), unused, true, false, &logger, true));
    ASSERT_EQ(logger.lines.size(), 2u);
    EXPECT_EQ(logger.lines[1].level, 40);
    EXPECT_EQ(logger.lines[1].text, "Failed to remove file. Error: No such file or directory");
    EXPECT_FALSE(FileUtils::DeleteDirectoryAtPath("", unused, true, false, &logger, true));
}

TEST_F(FileUtilsTest, DeleteFileRemovesFilesLinksAndEmptyDirectoriesOnly)
{
    writeFile(at("f"), "x");
    fs::create_symlink(at("nowhere"), at("dangling"));
    fs::create_directories(at("full/sub"));
    // A missing file counts as success: what matters to the caller is that nothing remains at the
    // path.
    EXPECT_TRUE(FileUtils::DeleteFileAtPath(at("missing")));
    EXPECT_TRUE(FileUtils::DeleteFileAtPath(at("f")));
    EXPECT_TRUE(FileUtils::DeleteFileAtPath(at("dangling")));
    // Asks about the link itself. A plain exists() follows the link to its missing target and
    // would be false even if the link had not been removed.
    EXPECT_FALSE(fs::exists(fs::symlink_status(at("dangling"))));
    // "full" still contains "sub", so it is refused; "sub" is empty and can go in the next call.
    EXPECT_FALSE(FileUtils::DeleteFileAtPath(at("full")));
    EXPECT_TRUE(FileUtils::DeleteFileAtPath(at("full/sub")));
}

TEST_F(FileUtilsTest, RenameLogsTheSystemsError)
{
    writeFile(at("from"), "x");
    EXPECT_TRUE(FileUtils::RenamePathToPath(at("from"), at("to"), false, &logger));
    EXPECT_EQ(readFile(at("to")), "x");
    // The first rename moved the source away, so repeating it fails with error 2. The single log
    // entry checked next also shows that the successful rename logged nothing.
    EXPECT_FALSE(FileUtils::RenamePathToPath(at("from"), at("to"), false, &logger));
    ASSERT_EQ(logger.lines.size(), 1u);
    EXPECT_EQ(logger.lines[0].level, 50);
    EXPECT_EQ(logger.lines[0].text, "Failed to rename Error code (2:No such file or directory) "
                                    "the directory from " +
                                        at("from") + " to " + at("to") + ".");
}

// ---- Copying ----

/* Limits the size of files this process may write, so that a write fails
   even for root. */
class FileSizeLimit {
public:
    explicit FileSizeLimit(rlim_t bytes)
    {
        ::getrlimit(RLIMIT_FSIZE, &old_);
        // A write beyond the limit raises SIGXFSZ, whose default action ends the process. With the
        // signal ignored the write returns an error instead, which is what the tests need. This
        // must happen before the limit is lowered.
        previous_ = std::signal(SIGXFSZ, SIG_IGN);
        struct rlimit limit = old_;
        // Lowers the soft limit and leaves the hard limit alone, because a process without
        // privileges may raise its soft limit again up to the hard one, as the destructor has to.
        limit.rlim_cur = bytes;
        ::setrlimit(RLIMIT_FSIZE, &limit);
    }
    // Undoes the constructor in reverse: the limit is lifted first, so there is no moment in which
    // a large write could meet the default signal action.
    ~FileSizeLimit()
    {
        ::setrlimit(RLIMIT_FSIZE, &old_);
        std::signal(SIGXFSZ, previous_);
    }

private:
    struct rlimit old_;
    void (*previous_)(int);
};

// Lists the direct entries, dot files included, so a forgotten temporary file shows up whatever
// its name. The iterator gives no fixed order, hence the sort before comparing.
std::vector<std::string> namesIn(const std::string& directory)
{
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(directory)) {
        names.push_back(entry.path().filename().string());
    }
    std::sort(names.begin(), names.end());
    return names;
}

TEST_F(FileUtilsTest, CopyWithoutOverwriteKeepsAnExistingDestination)
{
    // Mode 0640 differs from the helper's default of 0644, so the check on the copy below can tell
    // that the source's mode was carried over.
    writeFile(at("src"), "new", 0640);
    writeFile(at("dst"), "old");
    EXPECT_FALSE(
        FileUtils::CopyFileFromSourceToDestination(at("src"), at("dst"), false, false, false, &logger));
    EXPECT_EQ(readFile(at("dst")), "old");
    ASSERT_EQ(logger.lines.size(), 1u);
    EXPECT_EQ(logger.lines[0].level, 50);
    EXPECT_EQ(logger.lines[0].text,
              "Error Failed to copy src file '" + at("src") + "' to dst file '" + at("dst") + "'.");

    // The destination's parents do not exist yet; the copy is expected to create both "deep" and
    // "er".
    EXPECT_TRUE(FileUtils::CopyFileFromSourceToDestination(at("src"), at("deep/er/copy"), false, false, false,
                                                           &logger));
    EXPECT_EQ(readFile(at("deep/er/copy")), "new");
    EXPECT_EQ(modeOf(at("deep/er/copy")), 0640u);
}

TEST_F(FileUtilsTest, CopyWithOverwriteReplacesTheDestination)
{
    writeFile(at("src"), "new");
    writeFile(at("dst"), "old");
    EXPECT_TRUE(
        FileUtils::CopyFileFromSourceToDestination(at("src"), at("dst"), true, false, false, &logger));
    EXPECT_EQ(readFile(at("dst")), "new");
    EXPECT_TRUE(logger.lines.empty());
    EXPECT_EQ(namesIn(root), (std::vector<std::string>{"dst", "src"}));  // no temporaries left
}

TEST_F(FileUtilsTest, AFailedOverwritingCopyKeepsTheOldFile)
{
    // The 4096 bytes must be written before the limit of 1024 takes effect. The copy can then
    // start but not finish, which is the case of interest: writing straight into the destination
    // would already have destroyed "old".
    writeFile(at("src"), std::string(4096, 'n'));
    writeFile(at("dst"), "old");
    {
        FileSizeLimit limit(1024);
        EXPECT_FALSE(
            FileUtils::CopyFileFromSourceToDestination(at("src"), at("dst"), true, false, false, &logger));
    }
    EXPECT_EQ(readFile(at("dst")), "old");
    // The partly written data must be cleaned up as well, so the directory holds the same two
    // names as before.
    EXPECT_EQ(namesIn(root), (std::vector<std::string>{"dst", "src"}));
    ASSERT_EQ(logger.lines.size(), 1u);
    EXPECT_EQ(logger.lines[0].text,
              "Error Failed to copy src file '" + at("src") + "' to dst file '" + at("dst") + "'.");
}

TEST_F(FileUtilsTest, OverwritingANonEmptyDirectoryCannotDeleteIt)
{
    writeFile(at("src"), "new");
    fs::create_directories(at("dst/inside"));
    EXPECT_FALSE(
        FileUtils::CopyFileFromSourceToDestination(at("src"), at("dst"), true, false, false, &logger));
    EXPECT_TRUE(fs::exists(at("dst/inside")));
    // A destination that cannot be cleared has its own message, and the general copy failure is
    // not logged on top of it.
    ASSERT_EQ(logger.lines.size(), 1u);
    EXPECT_EQ(logger.lines[0].level, 50);
    EXPECT_EQ(logger.lines[0].text, "Unable to delete destination file '" + at("dst") + "'.");

    fs::remove(at("dst/inside"));  // an empty directory is removed and replaced
    EXPECT_TRUE(
        FileUtils::CopyFileFromSourceToDestination(at("src"), at("dst"), true, false, false, &logger));
    EXPECT_EQ(readFile(at("dst")), "new");
}

TEST_F(FileUtilsTest, CopyingADirectoryCopiesItsTreeOnlyToANewPlace)
{
    fs::create_directories(at("src/sub"));
    writeFile(at("src/sub/f"), "x");
    // The target is relative and is expected back as the same text, so links are copied as links
    // and not followed. Inside the copy, "sub/f" then refers to the copied file.
    fs::create_symlink("sub/f", at("src/link"));
    EXPECT_TRUE(
        FileUtils::CopyFileFromSourceToDestination(at("src"), at("dst"), true, false, false, &logger));
    EXPECT_EQ(readFile(at("dst/sub/f")), "x");
    EXPECT_EQ(fs::read_symlink(at("dst/link")), "sub/f");

    // The overwrite flag is true, yet an existing tree is not merged or replaced. The name check
    // afterwards shows that the refused attempt leaves no partial copy beside it.
    EXPECT_FALSE(
        FileUtils::CopyFileFromSourceToDestination(at("src"), at("dst"), true, false, false, &logger));
    EXPECT_EQ(namesIn(root), (std::vector<std::string>{"dst", "src"}));
}

// ---- Listing ----

class ListingTest : public testsupport::TemporaryDirectoryTest {
protected:
    // Builds a tree of near misses: a directory with the extension (sub.txt), a dot file that is
    // all extension (.txt), an upper-case ending (e.TXT), and a link to a directory whose content
    // would appear twice if it were followed. The base class runs first because at() needs its
    // root.
    void SetUp() override
    {
        TemporaryDirectoryTest::SetUp();
        fs::create_directories(at("d/sub/deeper"));
        fs::create_directories(at("d/sub.txt"));
        for (const char* file : {"d/a.txt", "d/b.log", "d/.txt", "d/sub/c.txt", "d/sub/deeper/e.TXT"}) {
            writeFile(at(file), "");
        }
        fs::create_symlink(at("d/sub"), at("d/link"));
    }
    // Works on its own copy of the list: prefixes the names with the listed directory and sorts
    // them, so the result compares directly with sorted().
    std::vector<std::string> full(std::vector<std::string> relative) const
    {
        for (std::string& path : relative) {
            path = at("d/" + path);
        }
        std::sort(relative.begin(), relative.end());
        return relative;
    }
    static std::vector<std::string> sorted(std::vector<std::string> paths)
    {
        std::sort(paths.begin(), paths.end());
        return paths;
    }
};

TEST_F(ListingTest, AllEntries)
{
    std::vector<std::string> top;
    EXPECT_TRUE(FileUtils::GetFilePathsAtPath(at("d"), top, false));
    // A flat listing leaves out the directories "sub" and "sub.txt" but does include the link,
    // although it points to a directory.
    EXPECT_EQ(sorted(top), full({"a.txt", "b.log", ".txt", "link"}));

    // The marker shows that results are added to what the vector already holds. It is removed
    // before the comparison.
    std::vector<std::string> all = {"kept"};
    // The trailing separator must not leak into the results, since the expected paths contain
    // single separators.
    EXPECT_TRUE(FileUtils::GetFilePathsAtPath(at("d") + "/", all, true));
    ASSERT_EQ(all.front(), "kept");
    all.erase(all.begin());
    // Unlike the flat listing, this one includes directories. The link appears as an entry, but
    // nothing below it does.
    EXPECT_EQ(sorted(all), full({"a.txt", "b.log", ".txt", "link", "sub", "sub/c.txt", "sub/deeper",
                                 "sub/deeper/e.TXT", "sub.txt"}));
    // Gives the index in the original order; sorted() took a copy, so "all" is still as the
    // listing produced it. The comparisons below require a directory to come before its content,
    // which lets a caller recreate the tree front to back.
    auto position = [&](const std::string& relative) {
        return std::find(all.begin(), all.end(), at("d/" + relative)) - all.begin();
    };
    EXPECT_LT(position("sub"), position("sub/deeper"));
    EXPECT_LT(position("sub/deeper"), position("sub/deeper/e.TXT"));
}

TEST_F(ListingTest, ByExtensionWithOrWithoutTheDot)
{
    for (const char* extension : {"txt", ".txt"}) {
        std::vector<std::string> top;
        std::vector<std::string> all;
        EXPECT_TRUE(FileUtils::GetFilePathsWithExtensionAtPath(at("d"), extension, top, false));
        EXPECT_TRUE(FileUtils::GetFilePathsWithExtensionAtPath(at("d"), extension, all, true));
        // ".txt" has no extension by this rule, since its dot begins the name, and the match is
        // case-sensitive, so "e.TXT" is left out as well.
        EXPECT_EQ(sorted(top), full({"a.txt"})) << extension;
        EXPECT_EQ(sorted(all), full({"a.txt", "sub/c.txt", "sub.txt"})) << extension;
    }
    std::vector<std::string> none;
    // A missing directory is a success with no results, so the return value cannot be used to test
    // whether the directory exists.
    EXPECT_TRUE(FileUtils::GetFilePathsWithExtensionAtPath(at("missing"), "txt", none, true));
    EXPECT_TRUE(none.empty());
}

// ---- Reading and writing ----

TEST_F(FileUtilsTest, BoundedReads)
{
    writeFile(at("f"), "0123456789");
    writeFile(at("empty"), "");
    // Opening a FIFO for reading normally blocks until a writer appears, so an implementation that
    // opened it carelessly would hang here and not merely fail.
    ASSERT_EQ(::mkfifo(at("fifo").c_str(), 0600), 0);
    struct Case {
        std::string path;
        // An upper bound, not a required amount: a limit of 4 on ten bytes gives "0123", and 100
        // gives all ten. A limit of 0 is a success with no bytes.
        unsigned long limit;
        bool result;
        std::string bytes;
    };
    // A FIFO nobody writes to and an endless device are refused at once.
    const std::vector<Case> cases = {
        {at("f"), 4, true, "0123"}, {at("f"), 10, true, "0123456789"}, {at("f"), 100, true, "0123456789"},
        {at("f"), 0, true, ""},     {at("empty"), 8, true, ""},        {at("missing"), 8, false, ""},
        {root, 8, false, ""},       {at("fifo"), 8, false, ""},        {"/dev/zero", 8, false, ""},
    };
    for (const Case& c : cases) {
        // Starts with old content to show that the vector is replaced on success and emptied on
        // failure. The text overload in the next test instead leaves its output alone when it
        // fails.
        std::vector<char> data = {'s', 't', 'a', 'l', 'e'};
        EXPECT_EQ(FileUtils::LoadContentOfFileAtPath(c.path, c.limit, data), c.result) << c.path;
        EXPECT_EQ(std::string(data.begin(), data.end()), c.bytes) << c.path << " " << c.limit;
    }
}

TEST_F(FileUtilsTest, WholeTextReadsUtf8ThenUtf16WithAMark)
{
    struct Case {
        const char* what;
        std::string bytes;
        bool result;
        std::string text;
    };
    // The UTF-16 rows pass a length because they contain zero bytes, which would end a plain
    // literal early. In the pair row, D83D and DE00 give 0x10000 + 0x3D * 0x400 + 0x200 = 0x1F600,
    // which is F0 9F 98 80 in UTF-8. Five bytes leave half a unit, D800 lacks its partner, and
    // without a mark the bytes are taken as UTF-8, where FF is invalid.
    const std::vector<Case> cases = {
        {"utf-8", "h\xC3\xA9llo\n", true, "h\xC3\xA9llo\n"},
        {"empty", "", true, ""},
        {"utf-16le", std::string("\xFF\xFEh\0i\0", 6), true, "hi"},
        {"utf-16be pair", std::string("\xFE\xFF\xD8\x3D\xDE\x00", 6), true, "\xF0\x9F\x98\x80"},
        {"invalid utf-8", "a\xC3\x28", false, "unchanged"},
        {"utf-16 odd length", std::string("\xFF\xFEh\0i", 5), false, "unchanged"},
        {"utf-16 lone surrogate", std::string("\xFF\xFE\x00\xD8", 4), false, "unchanged"},
        {"utf-16 without mark", std::string("h\0\xFF\0", 4), false, "unchanged"},
    };
    for (const Case& c : cases) {
        writeFile(at("text"), c.bytes);
        std::string content = "unchanged";
        EXPECT_EQ(FileUtils::LoadContentOfFileAtPath(at("text"), content), c.result) << c.what;
        EXPECT_EQ(content, c.text) << c.what;
    }
    ASSERT_EQ(::mkfifo(at("fifo").c_str(), 0600), 0);
    // One string goes through all the failing reads, so the single check after the loop covers
    // each of them.
    std::string content = "unchanged";
    for (const std::string& path : {at("missing"), root, at("fifo"), std::string("/dev/zero")}) {
        EXPECT_FALSE(FileUtils::LoadContentOfFileAtPath(path, content)) << path;
    }
    EXPECT_EQ(content, "unchanged");
}

TEST_F(FileUtilsTest, AtomicWritesReplaceWholeFilesKeepingTheirMode)
{
    // A new file gets 0666 less the umask, so 0640. The existing file has 0604, whose last digit
    // this mask would clear; still finding it afterwards shows that the old mode is carried over
    // to the replacement.
    UmaskScope mask(027);
    EXPECT_TRUE(FileUtils::CreateFileWithContentAtPath(at("new"), "first"));
    EXPECT_EQ(readFile(at("new")), "first");
    EXPECT_EQ(modeOf(at("new")), 0640u);

    writeFile(at("kept"), "old", 0604);
    // The explicit length keeps the zero byte, so this also checks that content is written by its
    // length and not up to the first zero.
    EXPECT_TRUE(FileUtils::CreateFileWithContentAtPath(at("kept"), std::string("a\0b", 3)));
    EXPECT_EQ(readFile(at("kept")), std::string("a\0b", 3));
    EXPECT_EQ(modeOf(at("kept")), 0604u);

    EXPECT_FALSE(FileUtils::CreateFileWithContentAtPath("", "x"));
    // Missing parents are not created here, unlike in a copy, which makes them.
    EXPECT_FALSE(FileUtils::CreateFileWithContentAtPath(at("missing/dir/f"), "x"));
    EXPECT_TRUE(FileUtils::FlushFileBuffers(at("kept")));
}

TEST_F(FileUtilsTest, AFailedAtomicWriteLeavesTheOldFileAndNoTemporary)
{
    writeFile(at("f"), "old");
    {
        // With 1024 bytes allowed, the 4096-byte write breaks off midway. The old content must
        // survive and the unfinished temporary must be gone.
        FileSizeLimit limit(1024);
        EXPECT_FALSE(FileUtils::CreateFileWithContentAtPath(at("f"), std::string(4096, 'x')));
    }
    EXPECT_EQ(readFile(at("f")), "old");
    EXPECT_EQ(namesIn(root), (std::vector<std::string>{"f"}));

    fs::create_directories(at("dir/inside"));  // a directory is never replaced
    EXPECT_FALSE(FileUtils::CreateFileWithContentAtPath(at("dir"), "x"));
    EXPECT_TRUE(fs::is_directory(at("dir/inside")));
}

TEST_F(FileUtilsTest, SetModeChangesPermissions)
{
    writeFile(at("f"), "x");
    EXPECT_TRUE(FileUtils::SetMode(at("f"), 0600));
    EXPECT_EQ(modeOf(at("f")), 0600u);
    EXPECT_FALSE(FileUtils::SetMode(at("missing"), 0600));
}

// ---- Hidden flag ----

TEST_F(FileUtilsTest, HiddenFlagIsTheParentsDotHiddenList)
{
    fs::create_directories(at("shown"));
    fs::create_directories(at("other"));
    // The list deliberately lacks a final newline. Adding a name has to end that last entry first,
    // or the result would be "keep meshown". The space shows that a whole line is one name.
    writeFile(at(".hidden"), "other\nkeep me");

    EXPECT_TRUE(FileUtils::HideDirectoryAtPath(at("shown"), &logger));
    EXPECT_TRUE(FileUtils::HideDirectoryAtPath(at("shown/"), &logger));  // once only
    EXPECT_EQ(readFile(at(".hidden")), "other\nkeep me\nshown\n");

    EXPECT_TRUE(FileUtils::UnHideDirectoryAtPath(at("other"), &logger));
    // Removing a name that is no longer listed is still a success and leaves the list as it was.
    EXPECT_TRUE(FileUtils::UnHideDirectoryAtPath(at("other"), &logger));
    EXPECT_EQ(readFile(at(".hidden")), "keep me\nshown\n");
    EXPECT_TRUE(logger.lines.empty());

    fs::create_directories(at("fresh/dir"));
    EXPECT_TRUE(FileUtils::HideDirectoryAtPath(at("fresh/dir"), &logger));
    EXPECT_EQ(readFile(at("fresh/.hidden")), "dir\n");

    fs::create_directories(at("unreadable/dir"));
    // A directory in place of the list makes reading fail even for root. The call must then give
    // up, since starting a new list would lose existing entries.
    fs::create_directories(at("unreadable/.hidden"));  // a list that cannot be read
    EXPECT_FALSE(FileUtils::HideDirectoryAtPath(at("unreadable/dir"), &logger));
}

TEST_F(FileUtilsTest, HidingAMissingDirectoryIsLogged)
{
    writeFile(at("file"), "x");
    EXPECT_FALSE(FileUtils::HideDirectoryAtPath(at("missing"), &logger));
    // An existing path that is not a directory is treated like a missing one and gets the same
    // kind of message.
    EXPECT_FALSE(FileUtils::UnHideDirectoryAtPath(at("file"), &logger));
    EXPECT_FALSE(fs::exists(at(".hidden")));
    ASSERT_EQ(logger.lines.size(), 2u);
    EXPECT_EQ(logger.lines[0].level, 40);
    EXPECT_EQ(logger.lines[0].text, "Directory to hide not present at location '" + at("missing") + "'");
    EXPECT_EQ(logger.lines[1].level, 40);
    EXPECT_EQ(logger.lines[1].text, "Directory to unhide not present at location '" + at("file") + "'");
}

// ---- Known folders ----

/* A controlled HOME and XDG environment, and a logind state directory that
   the test fills in. */
class KnownFolderTest : public testsupport::TemporaryDirectoryTest {
protected:
    // The base class must run first, since the other paths depend on its root. "data" is left out
    // on purpose so that tests can see a lookup create it. The login directories start empty,
    // meaning no active session until activeSession() is called.
    void SetUp() override
    {
        TemporaryDirectoryTest::SetUp();
        fs::create_directories(at("home"));
        fs::create_directories(at("config"));
        fs::create_directories(at("logind/seats"));
        fs::create_directories(at("logind/sessions"));
        home_.emplace("HOME", at("home"));
        data_.emplace("XDG_DATA_HOME", at("data"));
        config_.emplace("XDG_CONFIG_HOME", at("config"));
        platform::CurrentSettings().logindDirectory = at("logind");
    }
    // Restores the environment before the base class removes the directories it points to. The
    // base class also resets the platform settings, including the login directory set here.
    void TearDown() override
    {
        home_.reset();
        data_.reset();
        config_.reset();
        TemporaryDirectoryTest::TearDown();
    }
    // Writes the two linked files of a session: the seat names the active session "c7" and its
    // user, and the file of that name gives the session's type.
    void activeSession(const std::string& uid, const std::string& type)
    {
        writeFile(at("logind/seats/seat0"), "# comment\nACTIVE=c7\nACTIVE_UID=" + uid + "\n");
        writeFile(at("logind/sessions/c7"), "UID=" + uid + "\nUSER=someone\nTYPE=" + type + "\n");
    }
    // Takes an int so that tests can also ask for values without a named folder. A failure is
    // returned as "false:" plus the output text, so "false:unchanged" checks both the result and
    // that the output was left alone.
    static std::string lookUp(int type)
    {
        std::string path = "unchanged";
        if (!FileUtils::GetDirectoryPath(static_cast<FileUtils::PathType>(type), path)) {
            return "false:" + path;
        }
        return path;
    }

    // Optional because the values depend on the root, which is not known until SetUp; emplace()
    // and reset() then mark the start and end of each change.
    std::optional<ScopedEnvironment> home_;
    std::optional<ScopedEnvironment> data_;
    std::optional<ScopedEnvironment> config_;
};

TEST_F(KnownFolderTest, CurrentUsersFoldersFollowHomeAndXdg)
{
    // In the file the documents entry reads "$HOME/My \"Docs\"", so the lookup has to expand the
    // variable and remove the backslashes to arrive at My "Docs".
    writeFile(at("config/user-dirs.dirs"),
              "# written by xdg-user-dirs-update\nXDG_DESKTOP_DIR=\"$HOME/Desktop\"\n"
              "XDG_DOCUMENTS_DIR=\"$HOME/My \\\"Docs\\\"\"\n");
    const std::vector<std::pair<int, std::string>> cases = {
        {9, at("home")},
        {10, at("home/My \"Docs\"")},
        {12, at("data")},
        {15, "/tmp"},
        {19, at("data") + "/Vornel"},
        {22, at("data") + "/Vornel/Pelix"},
        {26, at("data") + "/Vornel/Pelix/Kobex"},
        {32, at("home/Library/Logs")},
    };
    for (const auto& [type, path] : cases) {
        EXPECT_EQ(lookUp(type), path) << type;
    }
    // A lookup creates the folder it returns. The mode checks below show that missing levels on
    // the way, such as Library, are made private too.
    EXPECT_TRUE(fs::is_directory(at("home/My \"Docs\"")));
    EXPECT_EQ(modeOf(at("data")), 0700u);
    EXPECT_EQ(modeOf(at("home/Library")), 0700u);
    EXPECT_EQ(modeOf(at("home/Library/Logs")), 0700u);
    EXPECT_FALSE(fs::exists(at("data/Vornel")));  // appended texts are not created
}

TEST_F(KnownFolderTest, XdgDefaultsApplyWhenUnsetOrRelative)
{
    // These override the fixture's values and are destroyed at the end of the test body, before
    // TearDown restores the outer ones. XDG asks for absolute paths, so the relative value is
    // ignored in favour of .local/share.
    ScopedEnvironment relativeData("XDG_DATA_HOME", std::string("relative/data"));
    ScopedEnvironment noConfig("XDG_CONFIG_HOME", std::nullopt);
    EXPECT_EQ(lookUp(12), at("home/.local/share"));
    EXPECT_EQ(lookUp(10), at("home/Documents"));
}

TEST_F(KnownFolderTest, SystemFoldersAndAppendedTexts)
{
    // The texts are compared exactly: 24 and 30 end with a separator and the others do not, so
    // code that appends to a result must cope with both forms.
    const std::vector<std::pair<int, std::string>> cases = {
        {0, "/opt"},
        {2, "/var/lib"},
        {3, "/var/lib"},
        {13, "/usr/local/share"},
        {18, "/var/lib/Vornel"},
        {20, "/usr/local/share/Vornel"},
        {21, "/var/lib/Vornel/Pelix"},
        {23, "/usr/local/share/Vornel/Pelix"},
        {24, "/opt/Vornel Application Manager/"},
        {25, "/var/lib/Vornel/Pelix/Kobex"},
        {27, "/var/lib/Vornel/VornelApplicationManager/TuvoRefs"},
        {28, "/var/lib/Vornel/WembaRefs"},
        {29, "/var/lib/Vornel/Vornel Desktop Common"},
        {30, "/opt/Vornel Halmora/"},
        {31, "/etc"},
    };
    for (const auto& [type, path] : cases) {
        EXPECT_EQ(lookUp(type), path) << type;
    }
}

TEST_F(KnownFolderTest, UnnamedValuesFailAndLeaveTheOutput)
{
    // Covers both ends and the gaps between the values that the two tests above look up.
    for (int type : {-1, 1, 4, 5, 6, 7, 8, 11, 14, 33, 1000}) {
        EXPECT_EQ(lookUp(type), "false:unchanged") << type;
    }
}

TEST_F(KnownFolderTest, LookupsFailWhenTheFolderCannotBeMade)
{
    // A file in the way blocks the creation of a directory even for root, whom permissions would
    // not stop. Value 19 is a text appended to folder 12, so it has to fail along with it.
    writeFile(at("data"), "a file where the folder belongs");
    writeFile(at("home/Library"), "a file too");
    EXPECT_EQ(lookUp(12), "false:unchanged");
    EXPECT_EQ(lookUp(19), "false:unchanged");
    EXPECT_EQ(lookUp(32), "false:unchanged");
}

TEST_F(KnownFolderTest, ASessionOfOurOwnOrANonGraphicalOneMeansTheCurrentUser)
{
    // Three ways to end up with the current user's folder: the session is our own, it is not
    // graphical, or it is another user's graphical session but we are not root and cannot act for
    // that user.
    for (const auto& [uid, type] : {std::pair<std::string, std::string>{std::to_string(::geteuid()), "x11"},
                                    {"4242", "tty"},
                                    {"4242", "wayland"}}) {
        activeSession(uid, type);
        if (::geteuid() == 0 && uid == "4242" && type == "wayland") {
            continue;  // root acts for that user: the next test
        }
        EXPECT_EQ(lookUp(12), at("data")) << uid << " " << type;
    }
}

/* As root, the console user's folders lie in that user's home and are made
   by that user. */
class ConsoleUserTest : public KnownFolderTest {
protected:
    // Skipping here prevents the test body from running, but TearDown still runs and restores the
    // environment.
    void SetUp() override
    {
        KnownFolderTest::SetUp();
        if (::geteuid() != 0) {
            GTEST_SKIP() << "acting for the console user needs root";
        }
        ::chmod(root.c_str(), 0755);  // the console user must reach its home
        fs::create_directories(at("console"));
        // Supplies the console user's ids and home from a private password file, so the machine
        // needs no such account. The base TearDown resets the setting that points to it.
        writeFile(at("passwd"), "console:x:4242:4343:Console:" + at("console") + ":/bin/sh\n");
        platform::CurrentSettings().passwordFile = at("passwd");
        activeSession("4242", "wayland");
    }
    // Returns the highest id on failure, so a missing path is not mistaken for one owned by root
    // or by the console user.
    static uid_t ownerOf(const std::string& path)
    {
        struct stat st;
        return ::stat(path.c_str(), &st) == 0 ? st.st_uid : static_cast<uid_t>(-1);
    }
};

TEST_F(ConsoleUserTest, FoldersAreMadeAsThatUser)
{
    // Done here and not in SetUp because the next test needs this home to stay owned by root.
    ASSERT_EQ(::chown(at("console").c_str(), 4242, 4343), 0);
    EXPECT_EQ(lookUp(12), at("console/.local/share"));
    EXPECT_EQ(lookUp(22), at("console/.local/share/Vornel/Pelix"));
    EXPECT_EQ(lookUp(10), at("console/Documents"));
    for (const char* made : {"console/.local", "console/.local/share", "console/Documents"}) {
        EXPECT_EQ(ownerOf(at(made)), 4242u) << made;
    }
    // Effective ids apply to the whole process. If a lookup did not switch back, later steps,
    // including the removal of the directory, would run as the console user.
    EXPECT_EQ(::geteuid(), 0u);
    EXPECT_EQ(::getegid(), 0u);
    EXPECT_EQ(lookUp(9), at("home"));  // the current user's home is not the console user's
}

TEST_F(ConsoleUserTest, AHomeTheUserCannotWriteIsNotFilledByRoot)
{
    ::chmod(at("console").c_str(), 0755);  // owned by root
    // Root itself could write to this home, so the failure shows that the folder is attempted with
    // the console user's rights and that root does not step in afterwards.
    EXPECT_EQ(lookUp(12), "false:unchanged");
    EXPECT_FALSE(fs::exists(at("console/.local")));
    // The ids must be restored on the failing path as well.
    EXPECT_EQ(::geteuid(), 0u);
}

}  // namespace
