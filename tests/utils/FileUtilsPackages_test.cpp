// Disk images through a stand-in disk-image tool, bundle executables, and
// versions read from hand-built 32-bit library images.

#include <VerdlesPanel/utils/FileUtils.h>

#include "FileUtilsTestSupport.h"
#include "PropertyListSamples.h"
#include "SmallStack.h"
#include <VerdlesPanel/utils/StringUtils.h>
#include <VerdlesPanel/utils/platform/PlatformServices.h>

#include <gtest/gtest.h>
#include <plist/plist.h>

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <string>
#include <utility>
#include <vector>

namespace {

namespace fs = std::filesystem;
using PelixUtils::FileUtils::GetBundleExecutablePath;
using PelixUtils::FileUtils::GetDynamicLibraryVersion;
using PelixUtils::FileUtils::MountDmgAtPath;
using PelixUtils::FileUtils::UnmountDmgAtPath;
using Lines = std::vector<std::pair<int, std::string>>;
using testsupport::xmlPlist;

// Logged when attaching fails, before the tool is asked what is already mounted. It comes at level
// 50 despite its NOTE prefix, and the tests compare the text character by character.
const char* const kMountNote = "NOTE Failed to mount the package dmg. checking if already mounted...";
// Follows the note above when the "info" run itself fails. A run that succeeds but lists no usable
// mount leaves the note alone.
const char* const kInfoFailed = "Error Failed to find the already mounted location ....";

/* The lines the logger received, as (level, text); every one must come
   from the file utilities. */
Lines linesOf(const testsupport::RecordingLogger& logger)
{
    Lines lines;
    for (const testsupport::LogLine& line : logger.lines) {
        // A non-fatal check, so a line from elsewhere fails the test and is still collected, which
        // keeps it visible in the comparison that follows.
        EXPECT_EQ(line.component, "FileUtils");
        lines.emplace_back(line.level, line.text);
    }
    return lines;
}

/* Writes `content`, creating the missing parent directories. */
void writeFile(const std::string& path, const std::string& content)
{
    fs::create_directories(fs::path(path).parent_path());
    testsupport::writeFile(path, content);
}

// CFBundleName comes first so that a reader has to look its entry up by key and cannot take the
// first string. Key and value are pasted in unescaped, so they must not contain markup characters.
std::string dictWithString(const std::string& key, const std::string& value)
{
    return xmlPlist("<dict><key>CFBundleName</key><string>Sample</string><key>" + key + "</key><string>" +
                    value + "</string></dict>");
}

/* The same dictionary in binary form, written by libplist. */
std::string binaryDictWithString(const char* key, const char* value)
{
    plist_t dict = plist_new_dict();
    // The dictionary takes ownership of the new string node, so the single plist_free below
    // releases both.
    plist_dict_set_item(dict, key, plist_new_string(value));
    char* data = nullptr;
    uint32_t length = 0;
    plist_to_bin(dict, &data, &length);
    // Copied with its explicit length, since a binary list contains zero bytes that would end a C
    // string early. The buffer belongs to libplist and goes back through plist_to_bin_free.
    std::string bytes(data, length);
    plist_to_bin_free(data);
    plist_free(dict);
    return bytes;
}

class PackagesTest : public testsupport::TemporaryDirectoryTest {
protected:
    // Converts the logger's whole content on each call. A test that runs several cases has to
    // clear logger.lines between them, or earlier lines turn up again.
    Lines lines() const { return linesOf(logger); }
};

// ---- Library images ---------------------------------------------------------

void putWord(std::string& bytes, size_t offset, uint32_t value)
{
    // Lowest byte first, whatever the machine's own order: 0xFEEDFACE is stored as CE FA ED FE.
    // The four bytes must already exist, since nothing here grows the string.
    for (int i = 0; i < 4; ++i) {
        bytes[offset + i] = static_cast<char>((value >> (8 * i)) & 0xFF);
    }
}

void putName(std::string& bytes, size_t offset, const std::string& name)
{
    // Replaces as many bytes as the name has, so the length and all later offsets stay put.
    // Segment and section names have 16-byte fields; what the name leaves free keeps the zeros
    // laid down by buildImage and acts as padding.
    bytes.replace(offset, name.size(), name);
}

/* A 32-bit image: header, a non-segment command, a "__DATA" segment whose own
   "__info_plist" section holds a decoy version, and a "__TEXT" segment with
   "__text" and a section named `sectionName` holding `plist`. */
struct Image {
    // The whole file. The members below are byte offsets into it, plus one size, so that a test
    // can damage a chosen field without repeating the layout arithmetic.
    std::string bytes;
    // The 32-bit header takes 28 bytes, and the load commands start right behind it.
    size_t firstCommand = 28;
    size_t textCommand = 0;
    // Start of the record describing the property list section: its size lies 36 bytes further on,
    // its file offset 40.
    size_t infoRecord = 0;
    // The property list is the last thing in the file, so cutting the file anywhere after this
    // offset damages nothing but that list.
    size_t plistData = 0;
    size_t plistSize = 0;
};

// Works out every offset first, then fills a zeroed buffer, then adds the two lists. The
// parameters let a test spoil one property, such as the section name or the magic number, while
// the rest stays consistent.
Image buildImage(const std::string& plist, const std::string& sectionName = "__info_plist",
                 uint32_t magic = 0xFEEDFACE)
{
    const std::string decoy = dictWithString("CFBundleVersion", "9.9.9.9");
    Image image;
    // A segment command has 56 bytes, followed by 68 for each section record. So the first command
    // covers 28 to 52, "__DATA" with one record (124 bytes) ends at 176, and "__TEXT" with two
    // (192 bytes) ends at 368, where the decoy list starts. The record of interest lies at 176 +
    // 56 + 68 = 300.
    const size_t idCommand = 28, idSize = 24;
    const size_t dataCommand = idCommand + idSize, dataSize = 56 + 68;
    image.textCommand = dataCommand + dataSize;
    const size_t textSize = 56 + 2 * 68;
    const size_t decoyData = image.textCommand + textSize;
    image.plistData = decoyData + decoy.size();
    image.plistSize = plist.size();
    image.infoRecord = image.textCommand + 56 + 68;

    std::string& b = image.bytes;
    // Reserves everything up to the property list as zeros. Fields not written below therefore
    // read as zero, and the list appended at the end lands exactly at plistData.
    b.assign(image.plistData, '\0');
    putWord(b, 0, magic);
    putWord(b, 4, 7);   // cpu type
    putWord(b, 12, 6);  // file type: dynamic library
    putWord(b, 16, 3);  // ncmds
    // Total size of the load commands: 24 + 124 + 192 = 340, which with the 28 header bytes
    // reaches the start of the decoy at 368.
    putWord(b, 20, static_cast<uint32_t>(idSize + dataSize + textSize));

    putWord(b, idCommand, 0xD);
    // The reader needs this size to step over a command it has no use for; the command's other 16
    // bytes stay zero.
    putWord(b, idCommand + 4, idSize);

    putWord(b, dataCommand, 1);
    putWord(b, dataCommand + 4, dataSize);
    putName(b, dataCommand + 8, "__DATA");
    putWord(b, dataCommand + 48, 1);
    // A complete, readable trap: right section name, wrong segment, and placed before the real
    // one. A reader that matched the section name alone would report 9.9.9.9.
    putName(b, dataCommand + 56, "__info_plist");
    putName(b, dataCommand + 56 + 16, "__DATA");
    putWord(b, dataCommand + 56 + 36, static_cast<uint32_t>(decoy.size()));
    putWord(b, dataCommand + 56 + 40, static_cast<uint32_t>(decoyData));

    putWord(b, image.textCommand, 1);
    putWord(b, image.textCommand + 4, textSize);
    putName(b, image.textCommand + 8, "__TEXT");
    // Two records, with "__text" first, so the reader has to walk the records and cannot stop at
    // the first.
    putWord(b, image.textCommand + 48, 2);
    putName(b, image.textCommand + 56, "__text");
    putName(b, image.textCommand + 56 + 16, "__TEXT");
    putName(b, image.infoRecord, sectionName);
    putName(b, image.infoRecord + 16, "__TEXT");
    putWord(b, image.infoRecord + 36, static_cast<uint32_t>(plist.size()));
    putWord(b, image.infoRecord + 40, static_cast<uint32_t>(image.plistData));

    // The placeholder has the same length as the decoy, so this moves nothing, and the append that
    // follows still starts at plistData.
    b.replace(decoyData, decoy.size(), decoy);
    b += plist;
    return image;
}

Image validImage()
{
    return buildImage(dictWithString("CFBundleVersion", "3.7.0.270"));
}

class DylibVersionTest : public PackagesTest {
protected:
    /* Writes the image and reads its version, starting from 1.1.1.1. */
    bool versionOf(const std::string& bytes, StringUtils::PackageVersion& version)
    {
        writeFile(path(), bytes);
        // Starting from ones rather than zeros makes a component the reader left alone
        // distinguishable from one it set to 0, as in 3.7.0.270.
        version = {1, 1, 1, 1};
        return GetDynamicLibraryVersion(path(), version, &logger);
    }
    std::string path() const { return root + "/libsample.dylib"; }
};

TEST_F(DylibVersionTest, ReadsVersionFromTheTextSegmentsInfoPlist)
{
    StringUtils::PackageVersion version;
    ASSERT_TRUE(versionOf(validImage().bytes, version));
    EXPECT_EQ(version.major, 3);
    EXPECT_EQ(version.minor, 7);
    EXPECT_EQ(version.revision, 0);
    EXPECT_EQ(version.build, 270);
    // Success logs exactly one line, at level 30, and the comparison also rules out anything
    // logged beside it.
    EXPECT_EQ(lines(), (Lines{{30, "Version for the dylib " + path() + " successfully obtained"}}));
}

TEST_F(DylibVersionTest, BinaryPropertyListAndShortVersionKeepMissingComponents)
{
    StringUtils::PackageVersion version;
    // "4.2" supplies two components. The other two keep the 1 put there by versionOf, so the
    // reader writes what the text contains and does not clear the rest.
    ASSERT_TRUE(versionOf(buildImage(binaryDictWithString("CFBundleVersion", "4.2")).bytes, version));
    EXPECT_EQ(version.major, 4);
    EXPECT_EQ(version.minor, 2);
    EXPECT_EQ(version.revision, 1);
    EXPECT_EQ(version.build, 1);
}

TEST_F(DylibVersionTest, MalformedOrForeignImagesFailWithoutReadingOutside)
{
    struct Case {
        const char* name;
        std::string bytes;
    };
    Image valid = validImage();
    // Keeps the first `length` bytes while the header and records go on describing the full file.
    // With this layout the cuts fall at 20 (inside the header), 196 (inside the "__TEXT" command)
    // and 330 (inside the record at 300), then halfway through the list.
    auto truncated = [&](size_t length) { return valid.bytes.substr(0, length); };
    // Works on a copy, so each case differs from the valid image in one word. The offsets used are
    // 16 for the number of commands, 32 and 180 for command sizes, 224 for the number of sections,
    // and 336 and 340 for the section's size and offset.
    auto withWord = [&](size_t offset, uint32_t value) {
        std::string bytes = valid.bytes;
        putWord(bytes, offset, value);
        return bytes;
    };
    // Each size has to be checked against what encloses it. A segment of 40 bytes is below the 56
    // its command needs; three records would need 56 + 3 * 68 = 260 bytes where the command has
    // 192; a command size of zero would keep a reader on the same spot. For 0xFFFFFFF0 the sum of
    // offset and size wraps in 32 bits, offset 368 or more plus that size giving 16 less than the
    // offset, so a plain 32-bit bounds check would pass it.
    const std::vector<Case> cases = {
        {"no CFBundleVersion", buildImage(dictWithString("CFBundleShortVersionString", "3.7")).bytes},
        {"version not a string",
         buildImage(xmlPlist("<dict><key>CFBundleVersion</key><integer>3</integer></dict>")).bytes},
        // Only the decoy in "__DATA" is named "__info_plist" then.
        {"no __info_plist section",
         buildImage(dictWithString("CFBundleVersion", "3.7.0.270"), "__info_plisx").bytes},
        {"section data not a property list", buildImage("not a property list").bytes},
        {"64-bit magic",
         buildImage(dictWithString("CFBundleVersion", "3.7.0.270"), "__info_plist", 0xFEEDFACF).bytes},
        {"multi-architecture magic",
         buildImage(dictWithString("CFBundleVersion", "3.7.0.270"), "__info_plist", 0xBEBAFECA).bytes},
        {"no load commands", withWord(16, 0)},
        {"shorter than the header", truncated(20)},
        {"truncated inside a load command", truncated(valid.textCommand + 20)},
        {"truncated inside the section records", truncated(valid.infoRecord + 30)},
        {"truncated inside the section data", truncated(valid.plistData + valid.plistSize / 2)},
        {"cmdsize zero", withWord(valid.firstCommand + 4, 0)},
        {"cmdsize smaller than a load command", withWord(valid.firstCommand + 4, 4)},
        {"segment smaller than a segment command", withWord(valid.textCommand + 4, 40)},
        {"more section records than the segment holds", withWord(valid.textCommand + 48, 3)},
        {"more load commands than the file holds",
         [] {
             // The section is renamed so that the search does not succeed within the three real
             // commands. The reader has to go on towards the claimed 1000 and meets the decoy's
             // bytes where a fourth command would be.
             Image image = buildImage(dictWithString("CFBundleVersion", "3.7.0.270"), "__other");
             putWord(image.bytes, 16, 1000);
             return image.bytes;
         }()},
        {"section offset past the end", withWord(valid.infoRecord + 40, 0xFFFFFFF0)},
        {"section size past the end", withWord(valid.infoRecord + 36, 0xFFFFFFF0)},
        {"property list too large to parse safely",
         buildImage(testsupport::binaryNested(100000, false)).bytes},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        logger.lines.clear();
        StringUtils::PackageVersion version;
        EXPECT_FALSE(versionOf(c.bytes, version));
        // The version keeps its starting ones on failure, so a caller does not see a half-written
        // result.
        EXPECT_EQ(version.major, 1);
        EXPECT_EQ(version.build, 1);
        // One common line covers all these failures, whatever the cause. The two spaces before
        // "version" are part of the message.
        EXPECT_EQ(lines(), (Lines{{50, "Error Failed to get the dylib " + path() + "  version"}}));
    }
}

TEST_F(DylibVersionTest, FilesThatCannotBeOpenedOrMappedLogTheirOwnLine)
{
    // Shared by all three failing calls and checked once at the end: none of them may touch it.
    StringUtils::PackageVersion version{1, 1, 1, 1};
    const std::string missing = root + "/missing.dylib";
    EXPECT_FALSE(GetDynamicLibraryVersion(missing, version, &logger));
    EXPECT_EQ(lines(),
              (Lines{{50, "Error Failed open the dylib " + missing + " while getting its version"}}));

    // A directory opens but cannot be mapped; neither can an empty file.
    writeFile(root + "/empty.dylib", "");
    // Both paths open without error, so the failure comes one step later than for the missing file
    // and is logged in different words: "map" instead of "open".
    for (const std::string& unmappable : {root, root + "/empty.dylib"}) {
        logger.lines.clear();
        EXPECT_FALSE(GetDynamicLibraryVersion(unmappable, version, &logger));
        EXPECT_EQ(lines(),
                  (Lines{{50, "Error Failed map the dylib " + unmappable + " while getting its version"}}));
    }
    EXPECT_EQ(version.major, 1);
}

// ---- Disk images ------------------------------------------------------------

/* Points the disk-image tool at a script that appends its arguments, one
   call per line, to "calls", prints "report" for "info" and exits with the
   status in "<verb>.status" (0 when there is none). */
class DiskImageToolTest : public PackagesTest {
protected:
    // The base fixture has to run first, because the script is written below its `root` directory.
    void SetUp() override
    {
        PackagesTest::SetUp();
        const std::string tool = root + "/tool/hdiutil";
        fs::create_directories(root + "/tool");
        // The script finds its files through its own path, so it needs no environment. Each
        // argument is put in brackets, which shows where it begins and ends: "/Volumes/Sample 1"
        // appears as one bracket, not two. "info" prints the report before the exit status is
        // looked up, so a run can deliver a good report and still fail.
        testsupport::writeScript(tool, "dir=$(dirname \"$0\")\n"
                                       "for a in \"$@\"; do printf '[%s]' \"$a\"; done >> \"$dir/calls\"\n"
                                       "echo >> \"$dir/calls\"\n"
                                       "[ \"$1\" = info ] && cat \"$dir/report\"\n"
                                       "exit $(cat \"$dir/$1.status\" 2>/dev/null || echo 0)");
        // The base fixture restores the default settings afterwards.
        verdles::detail::Platform::CurrentSettings().hdiutilPath = tool;
    }
    // `verb` is the tool's first argument: attach, detach or info. The status holds for later runs
    // as well, until it is written again.
    void setStatus(const std::string& verb, int status)
    {
        writeFile(root + "/tool/" + verb + ".status", std::to_string(status) + "\n");
    }
    void setReport(const std::string& report) { writeFile(root + "/tool/report", report); }
    // The calls pile up over the whole test, one line per run. Tests that check single cases
    // remove the file first.
    std::string calls() const { return testsupport::readFile(root + "/tool/calls"); }
};

// Everything between the image path and the mount point, in the script's bracket notation. The
// comparison is exact, so the order of the options is fixed as well.
const char* const kAttachOptions =
    "[-noverify][-noautoopen][-nobrowse][-noautofsck][-readonly][-quiet][-mountpoint]";

// `entities` is a run of finished dictionaries from entity(), simply joined together; an image may
// have several, as a disk with several partitions does.
std::string imageEntry(const std::string& imagePath, const std::string& entities)
{
    return "<dict><key>image-path</key><string>" + imagePath + "</string><key>system-entities</key><array>" +
           entities + "</array></dict>";
}

std::string entity(const std::string& mountPoint)
{
    std::string entry = "<dict><key>content-hint</key><string>Apple_HFS</string>";
    // An empty argument leaves the key out altogether, which is how an entity without a mount is
    // listed here, rather than writing an empty string.
    if (!mountPoint.empty()) {
        entry += "<key>mount-point</key><string>" + mountPoint + "</string>";
    }
    return entry + "</dict>";
}

std::string infoReport(const std::string& images)
{
    return xmlPlist("<dict><key>framework</key><string>1</string><key>images</key><array>" + images +
                    "</array></dict>");
}

TEST_F(DiskImageToolTest, AttachAtTheRequestedMountPoint)
{
    struct Case {
        std::string image, requested, expectedCall;
    };
    // In the second case the tool receives "./-Sample.dmg" and "./-mnt", because a leading dash
    // would be taken for an option. The caller still gets its own spelling "-mnt" back as the
    // mount point.
    const std::vector<Case> cases = {
        {"/images/Sample.dmg", "/Volumes/Sample",
         std::string("[attach][/images/Sample.dmg]") + kAttachOptions + "[/Volumes/Sample]\n"},
        // Relative paths that look like options reach the tool as paths.
        {"-Sample.dmg", "-mnt", std::string("[attach][./-Sample.dmg]") + kAttachOptions + "[./-mnt]\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.image);
        // Starts the record of calls afresh. On the first round there is no such file yet, and the
        // failed removal does not matter.
        std::remove((root + "/tool/calls").c_str());
        std::string requested = c.requested;
        std::string mountPoint = "stale";
        bool mountedHere = false;
        EXPECT_TRUE(MountDmgAtPath(c.image, requested, mountPoint, true, mountedHere, &logger));
        EXPECT_EQ(mountPoint, c.requested);
        EXPECT_EQ(requested, c.requested);
        EXPECT_TRUE(mountedHere);
        // A single line: when attaching succeeds, the tool is not asked for its list of images.
        EXPECT_EQ(calls(), c.expectedCall);
        EXPECT_TRUE(lines().empty());
    }
}

TEST_F(DiskImageToolTest, FailedAttachFindsTheExistingMountOfTheSameImage)
{
    setStatus("attach", 1);
    const std::string image = root + "/images/Sample.dmg";
    // Two spellings of one path, with "/./" and with doubled and trailing slashes. The report
    // lists an unrelated image first, and the matching one has an entity without a mount point
    // followed by two with one. The first mount point found in the matching image is the answer,
    // so "/Volumes/Sample 1" and neither "/Volumes/Other" nor "/Volumes/Second".
    for (const std::string& written : {root + "/images/./Sample.dmg", root + "//images//Sample.dmg/"}) {
        SCOPED_TRACE(written);
        std::remove((root + "/tool/calls").c_str());
        logger.lines.clear();
        // Listed as written in one form, asked for in the other: both are standardised.
        setReport(infoReport(
            imageEntry(root + "/images/Other.dmg", entity("/Volumes/Other")) +
            imageEntry(written, entity("") + entity("/Volumes/Sample 1") + entity("/Volumes/Second"))));
        std::string requested = "/Volumes/Sample";
        std::string mountPoint;
        // Starts as true so that the false expected below must have been written by the call: the
        // mount existed before, and the caller did not create it.
        bool mountedHere = true;
        EXPECT_TRUE(MountDmgAtPath(image, requested, mountPoint, false, mountedHere, &logger));
        EXPECT_EQ(mountPoint, "/Volumes/Sample 1");
        EXPECT_FALSE(mountedHere);
        EXPECT_EQ(calls(),
                  "[attach][" + image + "]" + kAttachOptions + "[/Volumes/Sample]\n[info][-plist]\n");
        EXPECT_EQ(lines(), (Lines{{50, kMountNote}}));
    }
}

TEST_F(DiskImageToolTest, FailedAttachWithoutAnExistingMountLeavesTheOutputEmpty)
{
    setStatus("attach", 2);
    const std::string image = root + "/Sample.dmg";
    struct Case {
        const char* name;
        std::string report;
        int infoStatus;
        Lines lines;
    };
    // In the first four cases the info run succeeds and its output is of no use, which adds no
    // line. In the last the report does list the image, yet is ignored because the run ended with
    // status 1, and that gives the second line.
    const std::vector<Case> cases = {
        {"report lacks the image",
         infoReport(imageEntry(root + "/Other.dmg", entity("/Volumes/Other"))),
         0,
         {{50, kMountNote}}},
        {"matching image has no mount point",
         infoReport(imageEntry(root + "/Other.dmg", entity("/Volumes/Other")) +
                    imageEntry(image, entity("") + entity(""))),
         0,
         {{50, kMountNote}}},
        {"images is not an array",
         xmlPlist("<dict><key>images</key><string>" + image + "</string></dict>"),
         0,
         {{50, kMountNote}}},
        {"report is not a property list", "hdiutil: info failed - not permitted\n", 0, {{50, kMountNote}}},
        {"info run fails",
         infoReport(imageEntry(image, entity("/Volumes/Sample"))),
         1,
         {{50, kMountNote}, {50, kInfoFailed}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        logger.lines.clear();
        setReport(c.report);
        setStatus("info", c.infoStatus);
        std::string requested = "/Volumes/Sample";
        // Unlike mountedHere, which keeps its value on failure, the mount point is cleared:
        // "stale" must not survive, or a caller could take it for a real mount.
        std::string mountPoint = "stale";
        bool mountedHere = true;
        EXPECT_FALSE(MountDmgAtPath(image, requested, mountPoint, false, mountedHere, &logger));
        EXPECT_EQ(mountPoint, "");
        EXPECT_TRUE(mountedHere);
        EXPECT_EQ(lines(), c.lines);
    }
}

TEST_F(DiskImageToolTest, MissingToolFailsBothRuns)
{
    // A path where nothing exists, so the tool cannot be started at all. That is handled like a
    // failing run: attach and the info query behind the mount call each leave a line, then the
    // detach leaves its own.
    verdles::detail::Platform::CurrentSettings().hdiutilPath = root + "/no-such-tool";
    std::string requested = "/Volumes/Sample";
    std::string mountPoint;
    bool mountedHere = false;
    EXPECT_FALSE(MountDmgAtPath(root + "/Sample.dmg", requested, mountPoint, false, mountedHere, &logger));
    EXPECT_FALSE(UnmountDmgAtPath("/Volumes/Sample", &logger));
    EXPECT_EQ(lines(), (Lines{{50, kMountNote}, {50, kInfoFailed}, {50, "Error Failed to unmount"}}));
}

TEST_F(DiskImageToolTest, DetachReportsTheToolsVerdict)
{
    EXPECT_TRUE(UnmountDmgAtPath("/Volumes/Sample 1", &logger));
    EXPECT_TRUE(UnmountDmgAtPath("-mnt", &logger));
    EXPECT_TRUE(lines().empty());
    // Applies from here on, so the two detaches above succeed silently and just the third is
    // logged, while the record of calls below holds all three.
    setStatus("detach", 16);
    EXPECT_FALSE(UnmountDmgAtPath("/Volumes/Sample 1", &logger));
    // A dash at the front is guarded as for attaching, "-mnt" becoming "./-mnt", and the path with
    // a space stays one argument.
    EXPECT_EQ(calls(), "[detach][/Volumes/Sample 1][-quiet]\n[detach][./-mnt][-quiet]\n"
                       "[detach][/Volumes/Sample 1][-quiet]\n");
    EXPECT_EQ(lines(), (Lines{{50, "Error Failed to unmount"}}));
}

// ---- Bundles ----------------------------------------------------------------

class BundleTest : public PackagesTest {
protected:
    // Lays out a bundle below `root` and returns its path without a trailing slash, the form in
    // which the expected executable paths are built.
    std::string makeBundle(const std::string& name, const std::string& infoPlist,
                           const std::vector<std::string>& executables)
    {
        std::string bundle = root + "/" + name;
        writeFile(bundle + "/Contents/Info.plist", infoPlist);
        // Needed for bundles with an empty list of executables: the "MacOS" directory must exist
        // there too, so that a path leading through it can be resolved.
        fs::create_directories(bundle + "/Contents/MacOS");
        for (const std::string& executable : executables) {
            writeFile(bundle + "/Contents/MacOS/" + executable, "#!/bin/sh\n");
        }
        return bundle;
    }
};

TEST_F(BundleTest, FindsTheNamedExecutableInXmlAndBinaryInfoPlists)
{
    const std::string xmlBundle =
        makeBundle("Sample.app", dictWithString("CFBundleExecutable", "Sample"), {"Sample", "Helper"});
    // Names "Helper" although "Sample" lies beside it, so neither the bundle's name nor the first
    // file in the directory can give the right answer by chance.
    const std::string binaryBundle =
        makeBundle("Binary.app", binaryDictWithString("CFBundleExecutable", "Helper"), {"Sample", "Helper"});
    std::string executable;
    ASSERT_TRUE(GetBundleExecutablePath(xmlBundle, executable));
    EXPECT_EQ(executable, xmlBundle + "/Contents/MacOS/Sample");
    // Asked for with "/./" and a trailing slash; the result is expected in the tidy form, so the
    // bundle path is normalised before the executable is appended.
    ASSERT_TRUE(GetBundleExecutablePath(root + "/./Binary.app/", executable));
    EXPECT_EQ(executable, binaryBundle + "/Contents/MacOS/Helper");
}

TEST_F(BundleTest, DirectoriesThatNameNoExecutableLeaveTheOutputAlone)
{
    // The file the "Escape.app" case points at. From Contents/MacOS three steps up lead to `root`,
    // so "../../../outside" names a file that does exist, and the refusal cannot be put down to a
    // missing one.
    writeFile(root + "/outside", "#!/bin/sh\n");
    struct Case {
        const char* name;
        std::string bundle;
    };
    // Several cases keep a plausible file in place, such as "Nameless" in Nameless.app or "Sample"
    // in Broken.app. With no readable CFBundleExecutable the function must fail rather than guess
    // from the name or the directory.
    const std::vector<Case> cases = {
        {"named executable missing",
         makeBundle("Missing.app", dictWithString("CFBundleExecutable", "Missing"), {"Other"})},
        {"no CFBundleExecutable",
         makeBundle("Nameless.app", dictWithString("CFBundleName", "Nameless"), {"Nameless"})},
        {"name leads out of the bundle",
         makeBundle("Escape.app", dictWithString("CFBundleExecutable", "../../../outside"), {})},
        {"Info.plist not a property list", makeBundle("Broken.app", "Sample", {"Sample"})},
        {"plain directory",
         [&] {
             // Created while the table is being built, so it exists by the time the loop runs; it
             // has no Contents directory.
             fs::create_directories(root + "/Plain");
             return root + "/Plain";
         }()},
        {"missing directory", root + "/Absent.app"},
        {"empty path", ""},
        {"Info.plist too large to parse safely",
         makeBundle("Deep.app", testsupport::binaryNested(100000, false), {"Deep"})},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The output must be left as it was on failure, in contrast to MountDmgAtPath, which
        // empties its mount point.
        std::string executable = "unchanged";
        EXPECT_FALSE(GetBundleExecutablePath(c.bundle, executable));
        EXPECT_EQ(executable, "unchanged");
    }
}

// ---- Deep property lists ------------------------------------------------------

/* A host thread may have little stack: lists nested deeper than the limit
   are refused with their line before libplist sees them, wherever they
   come from, and lists at the limit are read on a 256 KB stack. */
class DeepListTest : public DiskImageToolTest {
protected:
    void SetUp() override
    {
        DiskImageToolTest::SetUp();
        PelixUtils::SetLogger(nullptr, &global);  // GetBundleExecutablePath logs there
    }
    void TearDown() override
    {
        // The logger is a member of this fixture and goes away with it, so the process-wide
        // pointer has to be dropped before then or later tests would log into a dead object.
        PelixUtils::SetLogger(nullptr, nullptr);
        DiskImageToolTest::TearDown();
    }
    testsupport::RecordingLogger global;
};

/* A root dictionary of string entries plus "nested": `levels` levels in
   all, the root included, in binary or XML form. */
std::string deepDictionary(const std::vector<std::pair<std::string, std::string>>& strings, size_t levels,
                           bool binary)
{
    if (binary) {
        // The list hands out an index for each object added, and containers refer to their
        // contents by index. Contents are therefore added before the dictionary that holds them,
        // and the root comes last.
        testsupport::BinaryPlist list;
        std::vector<std::pair<uint32_t, uint32_t>> entries;
        entries.reserve(strings.size() + 1);
        for (const auto& entry : strings) {
            entries.emplace_back(list.string(entry.first), list.string(entry.second));
        }
        // The root dictionary counts as one level, so 64 levels in all means 63 nested below it.
        const uint32_t nested = testsupport::nestBinary(list, list.boolean(true), levels - 1, false);
        entries.emplace_back(list.string("nested"), nested);
        return list.bytes(list.dict(entries));
    }
    std::string body = "<dict>";
    for (const auto& entry : strings) {
        body += "<key>" + entry.first + "</key><string>" + entry.second + "</string>";
    }
    body += "<key>nested</key>" + testsupport::xmlNestedBody(levels - 1, false, "<true/>");
    return xmlPlist(body + "</dict>");
}

/* The tool's report listing `imagePath` mounted at /Volumes/Sample, with
   "nested" beside "images": `levels` levels in all. */
std::string deepReport(const std::string& imagePath, size_t levels, bool binary)
{
    // Inside this branch `entity` and `imageEntry` are object indexes that hide the functions of
    // the same names; the XML branch below calls the functions.
    if (binary) {
        testsupport::BinaryPlist list;
        const uint32_t entity = list.dict({{list.string("mount-point"), list.string("/Volumes/Sample")}});
        const uint32_t imageEntry = list.dict({{list.string("image-path"), list.string(imagePath)},
                                               {list.string("system-entities"), list.array({entity})}});
        // The images branch is itself five levels deep: root, images, image, entities, entity. The
        // nested entry therefore sets the depth as long as `levels` is at least 5.
        const uint32_t nested = testsupport::nestBinary(list, list.boolean(true), levels - 1, false);
        return list.bytes(
            list.dict({{list.string("images"), list.array({imageEntry})}, {list.string("nested"), nested}}));
    }
    return xmlPlist("<dict><key>images</key><array>" + imageEntry(imagePath, entity("/Volumes/Sample")) +
                    "</array><key>nested</key>" + testsupport::xmlNestedBody(levels - 1, false, "<true/>") +
                    "</dict>");
}

TEST_F(DeepListTest, DeepListsAreRefusedWithTheirLineAndListsAtTheLimitAreRead)
{
    const std::string refused = "Error Property list refused: nested deeper than 64 levels";
    const std::string image = root + "/Sample.dmg";
    const std::string dylib = root + "/libdeep.dylib";
    // Attaching has to fail, since the tool's report is read only after that.
    setStatus("attach", 1);
    // One way for a property list to reach the library. Each source builds a list of a given depth
    // and feeds it through a public function, so the same limit is tested at all three entrances.
    struct Source {
        const char* name;
        std::function<std::string(size_t levels, bool binary)> list;
        std::function<bool(const std::string&)> read;  // the list in, whether it was used
        // What the fixture's own logger receives for a refused list. It is empty for the bundle,
        // whose line goes to the process-wide logger and is checked separately.
        Lines linesWhenRefused;
    };
    const std::vector<Source> sources = {
        {"library image",
         [](size_t levels, bool binary) {
             return deepDictionary({{"CFBundleVersion", "3.7.0.270"}}, levels, binary);
         },
         [&](const std::string& list) {
             writeFile(dylib, buildImage(list).bytes);
             StringUtils::PackageVersion version{0, 0, 0, 0};
             // Also looks at the build number, so that a call that succeeded without using the
             // list would not count.
             return GetDynamicLibraryVersion(dylib, version, &logger) && version.build == 270;
         },
         {{40, refused}, {50, "Error Failed to get the dylib " + dylib + "  version"}}},
        {"bundle",
         [](size_t levels, bool binary) {
             return deepDictionary({{"CFBundleExecutable", "Deep"}}, levels, binary);
         },
         [&](const std::string& list) {
             writeFile(root + "/Deep.app/Contents/Info.plist", list);
             // The executable must exist, or the call would fail for that reason and the depth
             // limit would go untested.
             writeFile(root + "/Deep.app/Contents/MacOS/Deep", "#!/bin/sh\n");
             std::string executable;
             return GetBundleExecutablePath(root + "/Deep.app", executable);
         },
         {}},
        {"disk-image report",
         [&](size_t levels, bool binary) { return deepReport(image, levels, binary); },
         [&](const std::string& list) {
             setReport(list);
             std::string requested = "/Volumes/Sample";
             std::string mountPoint;
             bool mountedHere = true;
             return MountDmgAtPath(image, requested, mountPoint, false, mountedHere, &logger);
         },
         {{50, kMountNote}, {40, refused}}},
    };
    for (const Source& source : sources) {
        for (bool binary : {true, false}) {
            SCOPED_TRACE(std::string(source.name) + (binary ? ", binary" : ", XML"));
            // 6000 levels overflow a 256 KB stack inside libplist.
            const std::string atLimit = source.list(64, binary);
            // 64 is the last depth accepted, as the message says "deeper than 64". Both lists are
            // built here on the normal stack, so just the reading has to manage with the small
            // one.
            const std::string tooDeep = source.list(6000, binary);
            global.lines.clear();
            testsupport::runOnSmallStack([&] { EXPECT_TRUE(source.read(atLimit)); });
            // Cleared after the first read because a successful one logs too: the library image
            // its success line, the disk image the note about the failed attach. The process-wide
            // logger is cleared before both reads instead, so the single line expected there also
            // shows that the list at the limit logged nothing.
            logger.lines.clear();
            testsupport::runOnSmallStack([&] { EXPECT_FALSE(source.read(tooDeep)); });
            EXPECT_EQ(lines(), source.linesWhenRefused);
            if (std::string(source.name) == "bundle") {
                // Stops the test when the count is wrong, since the lines below index the first
                // entry.
                ASSERT_EQ(global.lines.size(), 1u);
                EXPECT_EQ(global.lines[0].level, 40);
                EXPECT_EQ(global.lines[0].text, refused);
            }
        }
    }
}

}  // namespace
