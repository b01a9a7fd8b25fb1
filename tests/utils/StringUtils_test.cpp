/*
 * Checks the string helpers by tables of inputs with their exact outputs, grouped as base64 and
 * GUIDs, URLs and Unicode, copying, numbers, splitting and joining, regular expressions, gzip and
 * version numbers. Besides results, many tests check what a failed call leaves behind: the output
 * argument as it was, and a log line in the right logger. The first fixture installs a global
 * logger before each test and removes it afterwards, so a line can be traced either to the logger
 * passed in or to the global one. The gzip tests use a second fixture, which compresses its
 * samples once with the system tool and skips its tests when that yields nothing. Long and hostile
 * inputs are included to show that work, output size and stack use stay bounded.
 */
#include <VerdlesPanel/utils/StringUtils.h>
#include <VerdlesPanel/utils/UtilsLog.h>
#include <VerdlesPanel/utils/internal/RegexPattern.h>

#include "RecordingLogger.h"
#include "SmallStack.h"

#include <boost/regex.hpp>
#include <gtest/gtest.h>
#include <utf8proc.h>

#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

using StringUtils::PackageVersion;

namespace {

using Strings = std::vector<std::string>;

using testsupport::LogLine;
using testsupport::RecordingLogger;

/* Every test gets a caller logger and a global one; lines must land in the
   one the function is meant to use. */
class StringUtilsTest : public ::testing::Test {
protected:
    // Installs the global logger that functions fall back on when no logger is passed. Tests of
    // functions without a logger argument read their lines from here.
    void SetUp() override { PelixUtils::SetLogger(nullptr, &global); }
    // Has to run before the fixture is destroyed: `global` is a member, and the library would
    // otherwise keep a pointer to a dead object.
    void TearDown() override { PelixUtils::SetLogger(nullptr, nullptr); }

    // Expects exactly one line in the caller's logger, then empties it, so that a test can call
    // this after each failing step. The ASSERT returns from this helper only: on a wrong count the
    // lines are not cleared and the test itself goes on.
    void expectOneLine(const std::string& text)
    {
        ASSERT_EQ(logger.lines.size(), 1u) << text;
        EXPECT_EQ(logger.lines[0].level, 40);
        EXPECT_EQ(logger.lines[0].component, "StringUtils");
        EXPECT_EQ(logger.lines[0].text, text);
        logger.lines.clear();
    }

    RecordingLogger logger;
    RecordingLogger global;
};

// Takes the length explicitly, because building a string from a plain literal would stop at the
// first zero byte.
std::string bytes(const char* data, size_t size)
{
    return std::string(data, size);
}

// --- base64 and GUIDs -------------------------------------------------------

TEST_F(StringUtilsTest, EncodeBase64ReproducesRfc4648VectorsAndAppends)
{
    // The plain lengths run from 1 to 6, so each remainder modulo 3 occurs twice, with two, one
    // and no padding characters.
    const std::pair<const char*, const char*> vectors[] = {
        {"f", "Zg=="},        {"fo", "Zm8="},        {"foo", "Zm9v"},
        {"foob", "Zm9vYg=="}, {"fooba", "Zm9vYmE="}, {"foobar", "Zm9vYmFy"},
    };
    for (const auto& [plain, encoded] : vectors) {
        // The encoder adds to what the string already holds, hence the prefix. The decoder
        // replaces it, as the "before" strings in a later test show.
        std::string out = "x:";
        ASSERT_TRUE(
            StringUtils::EncodeDataInBase64(plain, static_cast<int>(std::strlen(plain)), out, &logger));
        EXPECT_EQ(out, std::string("x:") + encoded);

        std::string decoded;
        ASSERT_TRUE(
            StringUtils::DecodeBase64Data(encoded, static_cast<int>(std::strlen(encoded)), decoded, &logger));
        EXPECT_EQ(decoded, plain);
    }
    // Not valid text, and it holds a zero byte. 00 FF FE splits into the six-bit values 0, 15, 63,
    // 62, which are "AP/+"; 80 7F gives 32, 7, 60 and one pad, which is "gH8=". Both characters
    // that the URL-safe form changes therefore occur.
    const std::string binary = bytes("\x00\xFF\xFE\x80\x7F", 5);
    std::string out;
    ASSERT_TRUE(StringUtils::EncodeDataInBase64(binary.data(), 5, out, &logger));
    EXPECT_EQ(out, "AP/+gH8=");
    EXPECT_TRUE(logger.lines.empty());
}

TEST_F(StringUtilsTest, Base64RefusesNullAndNonPositiveLengthsWithItsLine)
{
    std::string out = "kept";
    // A length of zero counts as a bad argument, not as empty input, and a negative one must be
    // refused before it can turn into a huge unsigned size.
    for (int len : {0, -1, INT_MIN}) {
        EXPECT_FALSE(StringUtils::EncodeDataInBase64("abc", len, out, &logger));
        expectOneLine("Invalid arguments to utilEncodeDataInBase64.");
        EXPECT_FALSE(StringUtils::DecodeBase64Data("Zg==", len, out, &logger));
        expectOneLine("Invalid arguments to utilDecodeBase64Data.");
    }
    EXPECT_FALSE(StringUtils::EncodeDataInBase64(nullptr, 3, out, &logger));
    expectOneLine("Invalid arguments to utilEncodeDataInBase64.");
    EXPECT_FALSE(StringUtils::DecodeBase64Data(nullptr, 4, out, &logger));
    expectOneLine("Invalid arguments to utilDecodeBase64Data.");
    // One check covers all the refusals above, since none of them may have written to the string.
    EXPECT_EQ(out, "kept");
    EXPECT_TRUE(global.lines.empty());
}

TEST_F(StringUtilsTest, DecodeBase64SkipsForeignBytesAndRejectsMalformedGroups)
{
    struct Case {
        std::string text;
        bool ok;
        std::string bytes;
    };
    // Bytes outside the alphabet are dropped before grouping: "Z-m.9v" becomes "Zm9v" and decodes
    // to "foo". What is left must form whole groups of four, with padding only in the last one or
    // two places of a group. "Zg==Zm8=" is two valid groups, "f" and "fo". "Zm9v====" fails as a
    // whole, although its first group is good.
    const Case cases[] = {
        {"Zm9v YmFy", true, "foobar"},
        {"Zm9v\r\nYm\tFy\n", true, "foobar"},
        {"Z-m.9v", true, "foo"},
        {"Zg==Zm8=", true, "ffo"},  // decoding goes on after padding
        {" \n-.", true, ""},        // nothing kept: nothing decoded
        {"Zm9", false, ""},         // partial group
        {"Zm9vY", false, ""},
        {"=m9v", false, ""},
        {"Z=9v", false, ""},
        {"Zg=v", false, ""},  // "=" third needs "=" fourth
        {"Zm9v====", false, ""},
    };
    for (const Case& c : cases) {
        std::string out = "before";
        EXPECT_EQ(StringUtils::DecodeBase64Data(c.text.data(), static_cast<int>(c.text.size()), out, &logger),
                  c.ok)
            << c.text;
        // On failure the output keeps its old text, even when a good group came before the bad
        // one.
        EXPECT_EQ(out, c.ok ? c.bytes : "before") << c.text;
        if (c.ok) {
            EXPECT_TRUE(logger.lines.empty()) << c.text;
        } else {
            expectOneLine("Failed to decode from base 64.");
        }
    }
    // The length bounds the read: the group after it is never seen.
    std::string out;
    // With all five characters read, the lone "Z" would be a partial group and the call would
    // fail.
    ASSERT_TRUE(StringUtils::DecodeBase64Data("Zm9vZ", 4, out, &logger));
    EXPECT_EQ(out, "foo");
}

TEST_F(StringUtilsTest, DecodeBase64ToByteArray)
{
    // This overload hands back a new array through the pointer, and the caller owns it and
    // releases it with delete[]. The count is passed back separately because the data may hold
    // zero bytes.
    unsigned char* array = nullptr;
    int count = -1;
    ASSERT_TRUE(StringUtils::DecodeBase64Data("AP/+gH8=", 8, &array, count, &logger));
    ASSERT_EQ(count, 5);
    ASSERT_NE(array, nullptr);
    EXPECT_EQ(std::string(reinterpret_cast<char*>(array), 5), bytes("\x00\xFF\xFE\x80\x7F", 5));
    delete[] array;

    // A null array argument is allowed: the call still decodes and reports the size, here 3 for
    // "foo".
    count = -1;
    EXPECT_TRUE(StringUtils::DecodeBase64Data("Zm9v", 4, nullptr, count, &logger));
    EXPECT_EQ(count, 3);

    // The address of a local variable marks the pointer, so any write to it shows. When nothing is
    // decoded the call succeeds with count 0 and allocates nothing, so there is nothing to delete.
    unsigned char sentinel = 0;
    array = &sentinel;
    EXPECT_TRUE(StringUtils::DecodeBase64Data("  ", 2, &array, count, &logger));
    EXPECT_EQ(count, 0);
    EXPECT_EQ(array, &sentinel);

    // On failure neither the count nor the pointer is touched, so the caller must not read them as
    // a result.
    count = 7;
    EXPECT_FALSE(StringUtils::DecodeBase64Data("Zm9", 3, &array, count, &logger));
    EXPECT_EQ(count, 7);
    EXPECT_EQ(array, &sentinel);
}

TEST_F(StringUtilsTest, GUIDToBase64GivesCompactUrlSafeForm)
{
    // The digits are read in the order written: 3F 25 04 gives "PyUE". A full GUID is 16 bytes, or
    // 128 bits, which need 22 characters once the padding is dropped. The third case is built from
    // FB FF BF, whose six-bit values 62 and 63 repeat, to show "-" and "_" in place of "+" and
    // "/".
    const std::pair<std::string, std::string> cases[] = {
        {"{00000000-0000-0000-0000-000000000000}", std::string(22, 'A')},
        {"3F2504E0-4F89-11D3-9A0C-0305E82C3301", "PyUE4E-JEdOaDAMF6CwzAQ"},
        {"{FBFFBFFB-FFBF-FBFF-BFFB-FFBFFBFFBFFB}", "-_-_-_-_-_-_-_-_-_-_-w"},
        {"ABC", "qw"},  // an odd last digit is a byte of its own
    };
    for (const auto& [guid, compact] : cases) {
        std::string text = guid;
        ASSERT_TRUE(StringUtils::GUIDToBase64(text, &logger)) << guid;
        EXPECT_EQ(text, compact);
    }
    EXPECT_TRUE(logger.lines.empty());
    EXPECT_TRUE(global.lines.empty());
}

// Without any hex digit there are no bytes to encode, so the encoder refuses the zero length and
// the conversion fails in turn. The text is converted in place and has to survive that.
TEST_F(StringUtilsTest, GUIDToBase64OfNoDigitsFailsWithTwoLines)
{
    for (std::string text : {std::string(), std::string("{-}")}) {
        const std::string original = text;
        EXPECT_FALSE(StringUtils::GUIDToBase64(text, &logger));
        EXPECT_EQ(text, original);
        // The encoder's own line goes to the globals, the summary to the caller.
        EXPECT_EQ(global.texts(), Strings{"Invalid arguments to utilEncodeDataInBase64."});
        expectOneLine("Failed to convert GUID to Base64");
        // expectOneLine clears only the caller's logger, so this one is cleared by hand for the
        // second round.
        global.lines.clear();
    }
}

// Besides differing from each other, the two values must have the shape of a random UUID: the
// third group starts with the version digit 4, and the fourth with 8, 9, A or B, which marks the
// variant.
TEST_F(StringUtilsTest, GUIDStringIsFreshUpperCaseUuid)
{
    std::string first;
    std::string second;
    ASSERT_TRUE(StringUtils::GUIDString(first));
    ASSERT_TRUE(StringUtils::GUIDString(second));
    EXPECT_NE(first, second);
    for (const std::string& guid : {first, second}) {
        EXPECT_TRUE(StringUtils::MatchRegularExpression(
            "^[0-9A-F]{8}-[0-9A-F]{4}-4[0-9A-F]{3}-[89AB][0-9A-F]{3}-[0-9A-F]{12}$", guid))
            << guid;
    }
}

// --- URLs and UTF-8 ---------------------------------------------------------

TEST_F(StringUtilsTest, URLEncodingKeepsOnlyUnreservedAscii)
{
    // Encoding works byte by byte, so a character of several bytes becomes several escapes: C3 A9
    // gives "%C3%A9". A zero byte is data like any other and becomes "%00". The plus sign has to
    // be escaped, since decoding reads a bare one as a space and the round trip below would fail.
    const std::pair<std::string, std::string> cases[] = {
        {"AZaz09-._~", "AZaz09-._~"},     {":/?#[]@$&+,;= ", "%3A%2F%3F%23%5B%5D%40%24%26%2B%2C%3B%3D%20"},
        {"!*'()%", "%21%2A%27%28%29%25"}, {"caf\xC3\xA9 \xE2\x82\xAC", "caf%C3%A9%20%E2%82%AC"},
        {bytes("a\0b", 3), "a%00b"},      {"", ""},
    };
    for (const auto& [plain, encoded] : cases) {
        // Both functions work in place, so the encoded text is fed straight back to the decoder.
        std::string text = plain;
        ASSERT_TRUE(StringUtils::GetURLEncodedString(text)) << plain;
        EXPECT_EQ(text, encoded);
        ASSERT_TRUE(StringUtils::GetURLDecodedString(text)) << encoded;
        EXPECT_EQ(text, plain);
    }
}

TEST_F(StringUtilsTest, URLFunctionsRefuseInvalidUTF8)
{
    // Stray continuation, truncated sequence, overlong form, surrogate.
    for (const char* invalid : {"a\x80", "\xC3", "\xC0\xAF", "\xED\xA0\x80"}) {
        // Both directions check their input first and leave the string alone when they refuse it.
        std::string text = invalid;
        EXPECT_FALSE(StringUtils::GetURLEncodedString(text));
        EXPECT_FALSE(StringUtils::GetURLDecodedString(text));
        EXPECT_EQ(text, invalid);
    }
    // Escapes that decode to invalid UTF-8.
    for (const char* escaped : {"%FF", "a%C3", "%C0%AF"}) {
        // The escaped text is plain ASCII here, so the fault appears only after decoding. The
        // result has to be checked before it replaces the input.
        std::string text = escaped;
        EXPECT_FALSE(StringUtils::GetURLDecodedString(text));
        EXPECT_EQ(text, escaped);
    }
    EXPECT_TRUE(global.lines.empty());
}

TEST_F(StringUtilsTest, URLDecodingTurnsPlusIntoSpaceBeforeEscapes)
{
    // Since plus signs are handled first, "%2B+%2b" gives "+ +"; the other order would turn the
    // decoded pluses into spaces too. An escape needs two hex digits: in "%%41" the first "%" is
    // followed by "%4" and stays, then "%41" becomes "A".
    const std::pair<const char*, const char*> cases[] = {
        {"a+b%20c", "a b c"}, {"%2B+%2b", "+ +"},   {"%C3%a9t%C3%A9", "\xC3\xA9t\xC3\xA9"},
        {"100%", "100%"},  // incomplete escapes stay as they are
        {"%4", "%4"},         {"%zz%4g", "%zz%4g"}, {"%%41", "%A"},
    };
    for (const auto& [encoded, plain] : cases) {
        std::string text = encoded;
        ASSERT_TRUE(StringUtils::GetURLDecodedString(text)) << encoded;
        EXPECT_EQ(text, plain);
    }
}

TEST_F(StringUtilsTest, NFCComposesAndRefusesInvalidUTF8)
{
    // Covers composition of a letter with a mark and of Hangul parts, text already composed, a
    // zero byte in the middle, and the empty string. The output is replaced, so the "x" must
    // vanish.
    const std::pair<std::string, std::string> cases[] = {
        {"e\xCC\x81", "\xC3\xA9"},                     // e + combining acute
        {"\xE1\x84\x80\xE1\x85\xA1", "\xEA\xB0\x80"},  // Hangul jamo
        {"plain \xC3\xA9", "plain \xC3\xA9"},
        {bytes("a\0b", 3), bytes("a\0b", 3)},
        {"", ""},
    };
    for (const auto& [input, composed] : cases) {
        std::string out = "x";
        ASSERT_TRUE(StringUtils::UTF8ToNFCNative(input, out));
        EXPECT_EQ(out, composed);
    }
    std::string out = "kept";
    // The two refusals go through different overloads, one taking a std::string and the other a C
    // string.
    EXPECT_FALSE(StringUtils::UTF8ToNFCNative(std::string("a\xFF"), out));
    EXPECT_FALSE(StringUtils::UTF8ToNFCNative("\xC0\xAF", out));
    EXPECT_EQ(out, "kept");
    // A null pointer counts as empty text and succeeds, unlike invalid input. The cast is what
    // selects the C string overload.
    EXPECT_TRUE(StringUtils::UTF8ToNFCNative(static_cast<const char*>(nullptr), out));
    EXPECT_EQ(out, "");
}

// Long runs of combining marks of two classes come out in canonical
// order, and every shorter mix composes as utf8proc's own NFC does.
TEST_F(StringUtilsTest, NFCOfLongMarkRunsMatchesTheReference)
{
    // Ten pieces are joined in each round, so marks pile up on letters, on each other and at the
    // very start of the string, where there is nothing to compose with.
    const char* const pieces[] = {"a",
                                  "e",
                                  "\xCC\x81",
                                  "\xCC\x96",
                                  "\xCC\xA3",
                                  "\xCC\x87",
                                  "\xEA\xB0\x80",
                                  "\xE1\x84\x80",
                                  "\xE1\x85\xA1",
                                  "\xE1\x86\xA8",
                                  "\xC3\xA9",
                                  "\xE1\xBE\x82",
                                  "\xEF\xAC\x81",
                                  "\xCD\x82",
                                  "\xD9\x8B",
                                  "\xCC\xB8",
                                  "="};
    // A fixed seed makes the 2000 inputs the same on each run, so a failure can be repeated.
    unsigned state = 7;
    for (int round = 0; round < 2000; ++round) {
        std::string input;
        for (int i = 0; i < 10; ++i) {
            state = state * 1103515245u + 12345u;
            // The upper bits are used because the low bits of this kind of generator repeat after
            // a short period.
            input += pieces[(state >> 16) % (sizeof pieces / sizeof pieces[0])];
        }
        // utf8proc_map allocates the result with malloc and stores it here; it returns the length,
        // or a negative error code. The buffer is therefore released with std::free, after its
        // bytes have been copied into a string.
        utf8proc_uint8_t* reference = nullptr;
        const utf8proc_ssize_t length =
            utf8proc_map(reinterpret_cast<const utf8proc_uint8_t*>(input.data()),
                         static_cast<utf8proc_ssize_t>(input.size()), &reference,
                         static_cast<utf8proc_option_t>(UTF8PROC_STABLE | UTF8PROC_COMPOSE));
        ASSERT_GE(length, 0);
        const std::string expected(reinterpret_cast<const char*>(reference),
                                   static_cast<std::size_t>(length));
        std::free(reference);
        std::string out;
        ASSERT_TRUE(StringUtils::UTF8ToNFCNative(input, out));
        ASSERT_EQ(out, expected) << input;
    }
    // One letter under 64K alternating marks: the letter takes the acute,
    // then every grave-below (class 220) comes before the acutes (230).
    const std::size_t pairs = 65536;
    // The input is 1 + 65536 * 4 = 262145 bytes. Sorting the marks by swapping neighbours would
    // take about 2.1 billion swaps, because each acute has to pass all the graves after it, so
    // this also guards against quadratic time.
    std::string marks = "a";
    for (std::size_t i = 0; i < pairs; ++i) {
        marks += "\xCC\x81\xCC\x96";  // U+0301 (230), U+0316 (220)
    }
    std::string out;
    ASSERT_TRUE(StringUtils::UTF8ToNFCNative(marks, out));
    std::string expected = "a";
    for (std::size_t i = 0; i < pairs; ++i) {
        expected += "\xCC\x96";
    }
    expected.replace(0, 1, "\xC3\xA1");  // a + acute composes once the acute is first in its class
    // Starts at 1 because one acute has gone into the composed letter. The expected size is 2 +
    // 65536 * 2 + 65535 * 2 = 262144 bytes.
    for (std::size_t i = 1; i < pairs; ++i) {
        expected += "\xCC\x81";
    }
    EXPECT_EQ(out.size(), expected.size());
    // Compared as a bool, so that a mismatch does not print two strings of 256 KB each.
    EXPECT_TRUE(out == expected);
}

TEST_F(StringUtilsTest, NativeConversionsCopyAndTreatNullAsEmpty)
{
    // The native form is UTF-8 here, so these conversions change no bytes. A null C string empties
    // the output and still succeeds.
    std::string out = "x";
    EXPECT_TRUE(StringUtils::NativeToUTF8(static_cast<const char*>(nullptr), out));
    EXPECT_EQ(out, "");
    EXPECT_TRUE(StringUtils::UTF8ToNative("\xC3\xA9", out));
    EXPECT_EQ(out, "\xC3\xA9");
    // The overloads that return a string keep embedded zero bytes.
    EXPECT_EQ(StringUtils::NativeToUTF8(std::string(bytes("a\0b", 3))), bytes("a\0b", 3));
    EXPECT_EQ(StringUtils::UTF8ToNative(std::string("abc"), nullptr), "abc");
}

// --- copying and errors -----------------------------------------------------

TEST_F(StringUtilsTest, StringCopyIsBoundedAndAlwaysTerminated)
{
    // The filler shows any write beyond the stated size. With size 4 only three characters and the
    // terminator fit, so "abcd" is cut to "abc", the call reports failure, and buffer[4] must
    // still hold "#".
    char buffer[8];
    std::memset(buffer, '#', sizeof buffer);
    EXPECT_FALSE(StringUtils::StringCopy(buffer, 4, "abcd", 4, &logger));
    EXPECT_STREQ(buffer, "abc");
    EXPECT_EQ(buffer[4], '#');
    expectOneLine("Failed to Copy SrcStr to DestStr, error: destination buffer is small");

    // Five bytes are exactly enough for four characters and the terminator.
    EXPECT_TRUE(StringUtils::StringCopy(buffer, 5, "abcd", 4, &logger));
    EXPECT_STREQ(buffer, "abcd");

    // The source length bounds the read of an unterminated source.
    const char unterminated[3] = {'x', 'y', 'z'};
    EXPECT_TRUE(StringUtils::StringCopy(buffer, 8, unterminated, 3, &logger));
    EXPECT_STREQ(buffer, "xyz");
    // A buffer of one byte has room for the terminator only. The result is an empty string and a
    // failure, not an unterminated buffer.
    EXPECT_TRUE(StringUtils::StringCopy(buffer, 1, "ab", 1, &logger) == false);
    EXPECT_STREQ(buffer, "");
    expectOneLine("Failed to Copy SrcStr to DestStr, error: destination buffer is small");
}

TEST_F(StringUtilsTest, StringCopyRefusesBadArgumentsWithTheirLines)
{
    char buffer[4] = "old";
    EXPECT_FALSE(StringUtils::StringCopy(nullptr, 4, "a", 1, &logger));
    expectOneLine("srcPtr or dstPtr is NULL");
    EXPECT_FALSE(StringUtils::StringCopy(buffer, 4, nullptr, 1, &logger));
    expectOneLine("srcPtr or dstPtr is NULL");
    // Pairs of destination size and source length. Negative values are refused with the same line
    // as zero.
    const std::pair<int, int> sizes[] = {{0, 1}, {4, 0}, {-1, 1}, {4, -5}};
    for (const auto& [dstSize, srcLen] : sizes) {
        EXPECT_FALSE(StringUtils::StringCopy(buffer, dstSize, "a", srcLen, &logger));
        expectOneLine("destination or source length is zero");
    }
    // Bad arguments leave the destination alone, in contrast to a buffer that is merely too small,
    // which receives the cut text.
    EXPECT_STREQ(buffer, "old");
    // Without a caller logger the global one receives the line.
    EXPECT_FALSE(StringUtils::StringCopy(nullptr, 4, "a", 1, nullptr));
    EXPECT_EQ(global.texts(), Strings{"srcPtr or dstPtr is NULL"});
}

TEST_F(StringUtilsTest, GetLastErrorStringNamesTheNumber)
{
    // A number from 0 up names the error to describe; -1, below, stands for the current errno.
    EXPECT_EQ(StringUtils::GetLastErrorString(2), std::string("Error 2 ") + std::strerror(2));
    // Set directly before the call, because any library call in between may change errno.
    errno = EACCES;
    const std::string current = StringUtils::GetLastErrorString(-1);
    EXPECT_EQ(current, "Error " + std::to_string(EACCES) + " " + std::strerror(EACCES));
}

// --- numbers ----------------------------------------------------------------

TEST_F(StringUtilsTest, ParsesNumbers)
{
    // Hex is recognised only when the text starts with "0x" or "0X". " 0x10" starts with a space,
    // so it is read as decimal and stops at the "x" with 0. Reading ends at the first character
    // that does not fit, text without a number gives 0, and a value that is too large is held at
    // the limit instead of wrapping.
    const std::pair<const char*, long long> longs[] = {
        {"0x1F", 31},
        {"0X1f", 31},
        {"31", 31},
        {"", 0},
        {"10x", 10},
        {"abc", 0},
        {"-42", -42},
        {"0x", 0},
        {" 0x10", 0},
        {"0xZ", 0},
        {"0x7FFFFFFFFFFFFFFF", LLONG_MAX},
        {"99999999999999999999", LLONG_MAX},
    };
    for (const auto& [text, value] : longs) {
        EXPECT_EQ(StringUtils::NativeStringToLong(text), value) << text;
    }
    // The int versions skip leading white space and accept a sign, but do not read hex: "0x10"
    // gives 0. Values out of range are held at INT_MAX or INT_MIN.
    const std::pair<const char*, int> ints[] = {
        {" \t-12abc", -12},        {"+7", 7}, {"abc", 0}, {"", 0}, {"0x10", 0}, {"99999999999", INT_MAX},
        {"-99999999999", INT_MIN},
    };
    for (const auto& [text, value] : ints) {
        EXPECT_EQ(StringUtils::NativeStringToInt(text), value) << text;
        EXPECT_EQ(StringUtils::UTF8ToInt(text), value) << text;
    }
    // The value does not fit in 32 bits, so a conversion that passes through int would show here.
    EXPECT_EQ(StringUtils::UTF8ToLong("-9000000000x"), -9000000000LL);
    // Pointers are accepted in hex with the prefix or in decimal, so both texts name address 16.
    // Text that is no number gives null.
    EXPECT_EQ(StringUtils::NativeStrToPtr("0x10"), reinterpret_cast<void*>(16));
    EXPECT_EQ(StringUtils::NativeStrToPtr("16"), reinterpret_cast<void*>(16));
    EXPECT_EQ(StringUtils::NativeStrToPtr("zz"), nullptr);
}

TEST_F(StringUtilsTest, FormatsNumbers)
{
    std::string out;
    EXPECT_TRUE(StringUtils::IntToNativeString(INT_MIN, out));
    // INT_MIN has no positive counterpart in int, so code that negates the value before printing
    // it would break here.
    EXPECT_EQ(out, "-2147483648");
    EXPECT_EQ(StringUtils::IntToUTF8(42), "42");
    // The expected text assumes a 64-bit long.
    EXPECT_EQ(StringUtils::LongToUTF8(LONG_MAX), "9223372036854775807");
    EXPECT_TRUE(StringUtils::LongToNativeString(-5, out));
    EXPECT_EQ(out, "-5");
    EXPECT_TRUE(StringUtils::DoubleToNativeString(1.5, out));
    EXPECT_EQ(out, "1.500000");
    int local = 0;
    // The text that %p produces is left to the C library, so the expected value is made with the
    // same format instead of being written out.
    char expected[32];
    std::snprintf(expected, sizeof expected, "%p", static_cast<void*>(&local));
    EXPECT_TRUE(StringUtils::PtrToNativeStr(&local, out));
    EXPECT_EQ(out, expected);
    // The printed pointer must be readable by the parser, so the two functions have to keep to the
    // same format.
    EXPECT_EQ(StringUtils::NativeStrToPtr(out), &local);
}

// --- editing and composing --------------------------------------------------

TEST_F(StringUtilsTest, ReplaceNeverRescansInsertedText)
{
    struct Case {
        const char* text;
        const char* what;
        const char* with;
        const char* result;
    };
    // The search goes from left to right and continues after the inserted text: in "aba" each "a"
    // becomes "aa" once, giving "aabaa". Rescanning would find the new "a" again and never end. In
    // "aaa" the first two letters are used up, which leaves "ba".
    const Case cases[] = {
        {"aba", "a", "aa", "aabaa"}, {"aaa", "aa", "b", "ba"},
        {"a-b-c", "-", "", "abc"},   {"abc", "", "x", "abc"},  // empty search text: unchanged
        {"", "a", "b", ""},          {"xyz", "q", "r", "xyz"},
    };
    for (const Case& c : cases) {
        std::string text = c.text;
        StringUtils::Replace(text, c.what, c.with);
        EXPECT_EQ(text, c.result) << c.text << " / " << c.what;
        // The template variant returns a new string and must agree with the in-place version in
        // each case.
        EXPECT_EQ(StringUtils::StringFindAndReplace<char>(c.text, c.what, c.with), c.result);
    }
}

TEST_F(StringUtilsTest, SplitAtOneDelimiterKeepsEmptyPieces)
{
    struct Case {
        const char* text;
        const char* delimiter;
        Strings parts;
    };
    // Empty text gives no pieces at all, while a delimiter at either end gives an empty piece
    // there. A delimiter of several characters is matched as a whole, so the single ":" in
    // "a::b:c" does not cut.
    const Case cases[] = {
        {"", ",", {}},
        {",", ",", {"", ""}},
        {"a,,b", ",", {"a", "", "b"}},
        {",a", ",", {"", "a"}},
        {"a,", ",", {"a", ""}},
        {"1.2.", ".", {"1", "2", ""}},
        {"a::b:c", "::", {"a", "b:c"}},
        {"abc", "", {"abc"}},  // empty delimiter: one piece
    };
    for (const Case& c : cases) {
        // The old content must be gone afterwards: this overload replaces the list, whereas the
        // one taking several delimiters adds to it.
        Strings parts = {"stale"};
        EXPECT_EQ(StringUtils::SplitStrings(parts, c.text, std::string(c.delimiter)),
                  static_cast<int>(c.parts.size()));
        EXPECT_EQ(parts, c.parts) << c.text;
    }
}

TEST_F(StringUtilsTest, SplitAtSeveralDelimitersFollowsListOrder)
{
    struct Case {
        const char* text;
        Strings delimiters;
        Strings parts;
    };
    // Each delimiter cuts only what the ones before it left over at the end. In "1.2.3-4" the dots
    // cut off "1" and "2", then "-" cuts the rest, "3-4". In "a,b;c" the ";" cuts off "a,b" for
    // good and only "c" is searched for a comma. Unlike the overload above, empty text gives one
    // empty piece, and a delimiter at the end adds none.
    const Case cases[] = {
        {"a,b;c", {";", ","}, {"a,b", "c"}},
        {"1.2.3-4", {".", "-"}, {"1", "2", "3", "4"}},
        {"a;", {";"}, {"a"}},
        {"a,b;", {";", ","}, {"a", "b"}},  // a cut at the end leaves "a,b" last
        {"a--b", {"-"}, {"a", "", "b"}},
        {"abc", {}, {"abc"}},
        {"a,b", {"", ","}, {"a", "b"}},  // empty delimiters are ignored
        {"", {","}, {""}},
    };
    for (const Case& c : cases) {
        // The earlier entry stays at the front, and the return value counts only the pieces added
        // by this call.
        Strings parts = {"kept"};
        EXPECT_EQ(StringUtils::SplitStrings(parts, c.text, c.delimiters), static_cast<int>(c.parts.size()))
            << c.text;
        Strings expected = {"kept"};
        expected.insert(expected.end(), c.parts.begin(), c.parts.end());
        EXPECT_EQ(parts, expected) << c.text;
    }
}

TEST_F(StringUtilsTest, CombineTrimAndCase)
{
    EXPECT_EQ(StringUtils::CombineStrings({}, ","), "");
    EXPECT_EQ(StringUtils::CombineStrings({"a"}, ","), "a");
    // An empty item still gets its separators.
    EXPECT_EQ(StringUtils::CombineStrings({"a", "", "b"}, ", "), "a, , b");

    // The second argument is a set of characters, not a string to look for. Only the ends are
    // trimmed, so the space inside "x y" stays.
    const std::pair<const char*, const char*> trims[] = {
        {"  x  ", "x"}, {"    ", ""}, {"", ""}, {"x", "x"}, {" \tx y\n", "x y"},
    };
    for (const auto& [text, trimmed] : trims) {
        EXPECT_EQ(StringUtils::Trim(text, " \t\n"), trimmed) << text;
    }
    EXPECT_EQ(StringUtils::Trim("xx", ""), "xx");

    // Only ASCII letters change case. The two bytes of the accented letter pass through, so the
    // UTF-8 stays valid.
    EXPECT_EQ(StringUtils::ToLower("AbC-\xC3\x89"), "abc-\xC3\x89");
    EXPECT_EQ(StringUtils::ToUpper("aBc-\xC3\xA9"), "ABC-\xC3\xA9");

    // The border lies between U+00FF and U+0100. The last character counts whether wchar_t holds
    // it in one unit or as a surrogate pair, since each of those units is above 0xFF as well.
    EXPECT_FALSE(StringUtils::IsMultiByte(L""));
    EXPECT_FALSE(StringUtils::IsMultiByte(L"abc\u00FF"));
    EXPECT_TRUE(StringUtils::IsMultiByte(L"a\u0100"));
    EXPECT_TRUE(StringUtils::IsMultiByte(L"\U0001F600"));
}

TEST_F(StringUtilsTest, FormattedTextIsCutAtItsLimit)
{
    EXPECT_EQ(StringUtils::StdStringFromStringWithFormat("%d-%s", 7, "x"), "7-x");
    // The lengths stand around the limit: 4094 and 4095 characters come back whole, while 4096 and
    // 10000 are cut to 4095 with no sign of it in the result.
    for (size_t length : {4094u, 4095u, 4096u, 10000u}) {
        const std::string long_text(length, 'q');
        const std::string out = StringUtils::StdStringFromStringWithFormat("%s", long_text.c_str());
        EXPECT_EQ(out, long_text.substr(0, 4095)) << length;
    }
}

TEST_F(StringUtilsTest, AppendQuotedStringDoublesQuotes)
{
    // A quote inside the text is doubled, as in SQL literals. An empty string is added as a pair
    // of quotes, so it still counts as an item and the next one gets its comma.
    std::string list;
    EXPECT_EQ(StringUtils::AppendQuotedString(list, "it's"), "'it''s'");
    StringUtils::AppendQuotedString(list, "");
    StringUtils::AppendQuotedString(list, "b");
    EXPECT_EQ(list, "'it''s','','b'");
}

// --- regular expressions ----------------------------------------------------

TEST_F(StringUtilsTest, MatchRegularExpressionSearches)
{
    struct Case {
        const char* pattern;
        const char* text;
        bool caseSensitive;
        bool matches;
    };
    // A pattern that does not compile gives false and must not throw. In "(\\d)\\1(?#)0" the
    // comment separates the back reference from the digit: simply cutting it out would join them
    // into "\\10", a different reference, and "770" would no longer match as intended.
    const Case cases[] = {
        {"ab+c", "xxabbbcyy", true, true},
        {"^abc$", "xabc", true, false},
        {"ABC", "xabcx", false, true},
        {"ABC", "xabcx", true, false},
        {"\\d{3}", "a12b345", true, true},
        {"(", "(", true, false},  // bad pattern
        {"[a-", "a", false, false},
        // Comment groups match nothing, wherever they stand; a possessive
        // repeat before one must not hang the pattern's compilation.
        {"a?+(?#note)b", "ab", true, true},
        {"x++(?#)(?#)y", "xxy", true, true},
        {"(?#only)", "anything", true, true},
        {"(\\d)\\1(?#)0", "770", true, true},
        {"[(?#]", "#", true, true},               // in a class: members
        {"\\(?#", "#", true, true},               // escaped: an optional "(" then "#"
        {"\\Q(?#\\E", "(?#", true, true},         // quoted: literal text
        {"a?+(?#unterminated", "a", true, true},  // runs to the end
        // Group names are read raw up to their delimiter: a "[" or "\\Q"
        // in one opens no class or quote, so the comment after is still
        // found; names that hid one before a "+" are refused.
        {"(?'['=++(?#)=", "x", true, false},
        {"(?P>ec\\Q?)\xff?+(?#)\xff?\xff", "x", true, false},
        {"(?'n'x)(?#[)y", "xy", true, true},
        {"(?<n>x)\\k<n>(?#\\Q)y", "xxy", true, true},
        {"(?<n>x)(?&n)(?#[)y", "xxy", true, true},
        {"(?'a'x)(?('a')y|z)(?#[)w", "xyw", true, true},
        {"(?<n>[)x])(?#)y", ")y", true, true},
        {"\\Qa+(?#)\\Eb", "a+(?#)b", true, false},  // could read as a comment
    };
    for (const Case& c : cases) {
        EXPECT_EQ(StringUtils::MatchRegularExpression(c.pattern, c.text, c.caseSensitive), c.matches)
            << c.pattern << " in " << c.text;
    }
}

// Patterns that backtrack at every position give up (false / empty)
// instead of running for hours; ordinary work on long texts still succeeds.
TEST_F(StringUtilsTest, RegularExpressionsStopOnRunawayBacktracking)
{
    // Taken from the library's own constant, so the two cases at the border follow any change to
    // it.
    const std::size_t kPatternLimit = verdles::detail::kMaxRegexPatternBytes;
    const std::string as(100000, 'a');
    const std::string xs(5000, 'x');
    struct Case {
        std::string pattern;
        std::string text;
        bool matches;
    };
    // The first four patterns can divide the same characters in a huge number of ways, and no
    // match exists to end the search early. The next one is ordinary work on the same long text
    // and must not be caught by the limit. The last two differ by one byte of pattern: at the
    // limit it compiles and matches, one past it is refused.
    const Case cases[] = {
        {"(a+)+$", as + "b", false},
        {"(?:(?:a*)*)*b", as, false},
        {"(x+x+)+y", xs, false},
        {"a.*b.*c.*d", as, false},
        {"\\w+@\\w+", as + "@b", true},
        {std::string(kPatternLimit, 'a'), as, true},
        {std::string(kPatternLimit + 1, 'a'), as, false},  // too long to compile
    };
    for (const Case& c : cases) {
        EXPECT_EQ(StringUtils::MatchRegularExpression(c.pattern, c.text, true), c.matches)
            << c.pattern.substr(0, 40);
    }
    // A search that is given up returns an empty string, not a partly replaced text.
    EXPECT_EQ(StringUtils::ReplaceRegularExpression("(x+x+)+y", xs + "y" + xs, "z", true), "");
    // Makes 100000 separate matches, so the budget must leave room for many short ones.
    EXPECT_EQ(StringUtils::ReplaceRegularExpression("a", as, "b", true), std::string(as.size(), 'b'));
}

// Ordinary patterns on long texts give the right answer, as boost gives it
// on a short text of the same shape; a search that must stop says so in
// the log instead of passing for "no match".
TEST_F(StringUtilsTest, RegularExpressionsAnswerRightOnLongTextsOrSayWhyNot)
{
    // Adds whole words until the size is reached, so the text ends with a space and may be up to
    // four bytes longer than asked.
    auto words = [](std::size_t bytes) {
        std::string text;
        while (text.size() < bytes) {
            text += "word ";
        }
        return text;
    };
    // The closing "c" is the only one, so "(a|b)*c" has to run over the entire text to reach it.
    auto alternating = [](std::size_t bytes) {
        std::string text;
        while (text.size() < bytes) {
            text += "ab";
        }
        return text + "c";
    };
    // The sizes go from 1 KB to 1 MB, so an answer that changes with length alone shows up.
    for (const std::size_t bytes :
         {std::size_t(1024), std::size_t(40 * 1024), std::size_t(160 * 1024), std::size_t(1024 * 1024)}) {
        SCOPED_TRACE(bytes);
        const std::string ab = alternating(bytes);
        const std::string text = words(bytes);
        EXPECT_TRUE(StringUtils::MatchRegularExpression("(a|b)*c", ab));
        EXPECT_TRUE(StringUtils::MatchRegularExpression("^(?:\\w+\\s?)*$", text));
        EXPECT_FALSE(StringUtils::MatchRegularExpression("^(?:\\w+\\s)*x$", text + "y"));
        // boost's own answers, on the smallest text, are the reference.
        EXPECT_EQ(StringUtils::ReplaceRegularExpression("(?:\\w+\\s?)*$", text, "X"),
                  boost::regex_replace(std::string("word word "), boost::regex("(?:\\w+\\s?)*$"),
                                       std::string("X")));
        // The whole text is one match, and a repeated group keeps its last turn, which is the "b"
        // just before the "c".
        EXPECT_EQ(StringUtils::ReplaceRegularExpression("(a|b)*c", ab, "[$1]"), "[b]");
    }
    // A search that gave up would have logged here. Each such line is reported with its text,
    // which tells why an expectation above failed.
    for (const testsupport::LogLine& line : global.lines) {
        ADD_FAILURE() << line.text;
    }
    global.lines.clear();
    // A runaway search stops, and the log tells why.
    EXPECT_FALSE(StringUtils::MatchRegularExpression("(x+x+)+y", std::string(5000, 'x')));
    // An ASSERT, because the next statement indexes the vector.
    ASSERT_EQ(global.lines.size(), 1u);
    EXPECT_EQ(global.lines[0].text,
              "MatchRegularExpression refused pattern \"(x+x+)+y\" on 5000 bytes: the search took more steps "
              "than its budget");
    EXPECT_EQ(StringUtils::ReplaceRegularExpression("(", "text", "x"), "");
    ASSERT_EQ(global.lines.size(), 2u);
    // Only the beginning is compared, since the rest is the reason given for the bad pattern.
    // rfind with position 0 looks at the start alone, so 0 means that the line begins with this
    // text.
    EXPECT_EQ(global.lines[1].text.rfind("ReplaceRegularExpression refused pattern \"(\" on 4 bytes: ", 0),
              0u);
}

// boost.regex reads nested groups recursively and refuses them beyond a few
// hundred levels, which fits a small host thread's stack.
TEST_F(StringUtilsTest, DeeplyNestedPatternsFitASmallStack)
{
    // Builds `depth` opening groups around a single "a": depth 2 with "(?:b|" gives
    // "(?:b|(?:b|a))".
    auto nested = [](std::size_t depth, const std::string& open) {
        std::string pattern;
        for (std::size_t i = 0; i < depth; ++i) {
            pattern += open;
        }
        return pattern + "a" + std::string(depth, ')');
    };
    // All the patterns are built and run on the small stack. Depth 200 has to work there, while
    // 5000 and 8000 must come back as false and not overflow the stack.
    testsupport::runOnSmallStack([&] {
        EXPECT_TRUE(StringUtils::MatchRegularExpression(nested(200, "("), "a", true));
        EXPECT_TRUE(StringUtils::MatchRegularExpression(nested(200, "(?:b|"), "a", true));
        EXPECT_FALSE(StringUtils::MatchRegularExpression(nested(8000, "("), "a", true));
        EXPECT_FALSE(StringUtils::MatchRegularExpression(nested(5000, "(?:b|"), "a", true));
        // This pattern is short, but its group calls itself again for each further "a", so here
        // the depth grows with the text and not with the pattern.
        EXPECT_TRUE(StringUtils::MatchRegularExpression("(?<n>a(?&n)?)", std::string(5000, 'a'), true));
    });
}

TEST_F(StringUtilsTest, ReplaceRegularExpressionUsesPerlFormats)
{
    struct Case {
        const char* pattern;
        const char* text;
        const char* replacement;
        bool caseSensitive;
        const char* result;
    };
    // "$1" and "$2" insert groups, "$&" the whole match and "$$" a dollar sign. When case is
    // ignored, "$&" still inserts the letter as found, so "fOo" becomes "f[O][o]". Text without a
    // match comes back unchanged, but a bad pattern gives an empty string.
    const Case cases[] = {
        {"(\\w+)@(\\w+)", "a@b c@d", "$2@$1", true, "b@a d@c"},
        {"o", "foo", "0", true, "f00"},
        {"O", "fOo", "[$&]", false, "f[O][o]"},
        {"O", "fOo", "[$&]", true, "f[O]o"},
        {"x", "axb", "$$", true, "a$b"},
        {"q", "abc", "z", true, "abc"},
        {"(", "abc", "z", true, ""},  // bad pattern
    };
    for (const Case& c : cases) {
        EXPECT_EQ(StringUtils::ReplaceRegularExpression(c.pattern, c.text, c.replacement, c.caseSensitive),
                  c.result)
            << c.pattern << " in " << c.text;
    }
}

// --- gzip -------------------------------------------------------------------

/* Compresses `data` with the system's gzip tool. */
std::string gzipWithTool(const std::string& data)
{
    // mkstemp needs the six X characters at the end and writes the real name over them, so the
    // path must be a writable string.
    std::string path = ::testing::TempDir() + "stringutils_gzip_XXXXXX";
    const int fd = mkstemp(&path[0]);
    if (fd < 0) {
        // An empty string means that compression failed. It cannot be mistaken for a result, since
        // even empty input compresses to a header and trailer.
        return std::string();
    }
    // A short write counts as failure; otherwise the sample and its compressed form would not
    // match.
    const bool written = write(fd, data.data(), data.size()) == static_cast<ssize_t>(data.size());
    close(fd);
    std::string compressed;
    if (written) {
        // The data goes through a file because popen gives a pipe in one direction only. The -n
        // option keeps name and time out of the stream, so the header is the bare 10 bytes that a
        // later test cuts at.
        FILE* pipe = popen(("gzip -c -n < '" + path + "'").c_str(), "r");
        if (pipe != nullptr) {
            char chunk[65536];
            size_t got = 0;
            while ((got = std::fread(chunk, 1, sizeof chunk, pipe)) > 0) {
                compressed.append(chunk, got);
            }
            // A failed command, such as a missing tool, shows only in the exit status, so whatever
            // was read until then is dropped.
            if (pclose(pipe) != 0) {
                compressed.clear();
            }
        }
    }
    unlink(path.c_str());
    return compressed;
}

// Holds the plain samples and their compressed forms, matched by index and shared by the tests,
// which only read them. The order matters: tests use sample 0 as the small stream and sample 1 as
// the one that expands greatly.
class GunzipTest : public ::testing::Test {
protected:
    // Runs once before the first test of the suite, so the costly compression is not repeated for
    // each test.
    static void SetUpTestSuite()
    {
        std::string mixed;
        unsigned state = 12345;
        for (int i = 0; i < 300000; ++i) {  // poorly compressible bytes
            state = state * 1103515245u + 12345u;
            // The top byte of the 32-bit state varies best. The seed is fixed, so the sample is
            // the same on each run.
            mixed += static_cast<char>(state >> 24);
        }
        samples_ = {
            "hello, gzip\n",
            std::string(std::size_t{8} * 1024 * 1024, '\0') + "end",  // inflates about 1000-fold
            mixed,
        };
        for (const std::string& sample : samples_) {
            compressed_.push_back(gzipWithTool(sample));
        }
    }

    // GTEST_SKIP in SetUp keeps the test body from running, so the tests can index compressed_ and
    // cut its streams without checking for empty ones.
    void SetUp() override
    {
        for (const std::string& gz : compressed_) {
            if (gz.empty()) {
                GTEST_SKIP() << "the gzip tool is not available";
            }
        }
    }

    static std::vector<std::string> samples_;
    static std::vector<std::string> compressed_;
};

std::vector<std::string> GunzipTest::samples_;
std::vector<std::string> GunzipTest::compressed_;

TEST_F(GunzipTest, InflatesWhatTheGzipToolWrote)
{
    for (size_t i = 0; i < samples_.size(); ++i) {
        std::string out = "stale";
        ASSERT_TRUE(StringUtils::GunzipString(compressed_[i], out)) << i;
        EXPECT_EQ(out.size(), samples_[i].size());
        // Compared as a bool, because a failure would otherwise print megabytes of data.
        EXPECT_TRUE(out == samples_[i]) << i;
    }
    // Makes sure that the sample really expands as much as intended, which shows that a high ratio
    // alone is no reason to refuse a stream.
    EXPECT_GT(samples_[1].size(), compressed_[1].size() * 500);
}

TEST_F(GunzipTest, OutputStopsAtTheBound)
{
    const std::string& zeros = samples_[1];
    std::string out = "untouched";
    // The bound is inclusive: one byte less than the content fails, and the exact size passes
    // below. The output must not hold the part inflated before the bound was met.
    EXPECT_FALSE(StringUtils::GunzipString(compressed_[1], out, zeros.size() - 1));
    EXPECT_EQ(out, "untouched");
    // Zero means that no output is allowed; it does not mean unlimited.
    EXPECT_FALSE(StringUtils::GunzipString(compressed_[1], out, 0));
    EXPECT_TRUE(StringUtils::GunzipString(compressed_[1], out, zeros.size()));
    EXPECT_TRUE(out == zeros);
    // The bound without a third argument: a stream one byte larger fails.
    const std::string past = gzipWithTool(std::string(StringUtils::kGunzipDefaultMaxBytes + 1, 'z'));
    if (!past.empty()) {
        EXPECT_FALSE(StringUtils::GunzipString(past, out));
        // `out` still holds the zeros from the last successful call, which shows that the failed
        // one did not touch it.
        EXPECT_TRUE(out == zeros);
    }
}

// Empty input is no gzip stream, yet it counts as success and clears the output. One byte of a
// header, in contrast, fails in the next test.
TEST_F(GunzipTest, EmptyInputGivesEmptyOutput)
{
    std::string out = "stale";
    EXPECT_TRUE(StringUtils::GunzipString("", out));
    EXPECT_EQ(out, "");
}

TEST_F(GunzipTest, CorruptOrTruncatedStreamsFail)
{
    const std::string& gz = compressed_[0];
    std::string badBody = gz;
    // Flips four bits in the middle of the stream.
    badBody[gz.size() / 2] = static_cast<char>(badBody[gz.size() / 2] ^ 0x55);
    std::string badChecksum = gz;
    // A gzip stream ends with four bytes of CRC and four of length, so the sixth byte from the end
    // lies in the CRC. The data itself inflates without error, and only comparing the checksum
    // reveals the damage.
    badChecksum[gz.size() - 6] = static_cast<char>(badChecksum[gz.size() - 6] ^ 0x01);
    std::string badHeader = gz;
    badHeader[0] = 'x';
    const std::string large = compressed_[1];
    // The cut streams contain nothing wrong as far as they go, so reaching the end of the input
    // must not pass for the end of the stream. The last entry is only the first of the two bytes
    // that mark a gzip file.
    const std::string inputs[] = {
        badBody,
        badChecksum,
        badHeader,
        gz.substr(0, gz.size() - 4),        // no length trailer
        gz.substr(0, 10),                   // header only
        large.substr(0, large.size() / 2),  // stops mid-stream
        "plain text, not gzip",
        std::string(1, '\x1f'),
    };
    for (const std::string& input : inputs) {
        std::string out = "untouched";
        EXPECT_FALSE(StringUtils::GunzipString(input, out)) << input.size();
        EXPECT_EQ(out, "untouched");
    }
}

// --- package versions -------------------------------------------------------

TEST_F(StringUtilsTest, ParsesPackageVersionsKeepingAbsentParts)
{
    struct Case {
        const char* text;
        PackageVersion expected;
    };
    // A part that is absent keeps the caller's value, so "10.2" leaves the last two at 7. A part
    // that is present but empty or not a number becomes 0: "1..3" gives 1, 0, 3 and "v2.x1" gives
    // 0, 0. A fifth part is ignored.
    const Case cases[] = {
        {"9.0.1.12", {9, 0, 1, 12}}, {"10.2", {10, 2, 7, 7}}, {"1..3", {1, 0, 3, 7}},
        {"1.2.3.4.5", {1, 2, 3, 4}}, {"", {7, 7, 7, 7}},      {"v2.x1", {0, 0, 7, 7}},
    };
    for (const Case& c : cases) {
        // Starts from 7 and not 0, so that an untouched part can be told from one that was parsed
        // as 0.
        PackageVersion v{7, 7, 7, 7};
        EXPECT_TRUE(StringUtils::GetPackageVersionFromPackageVersionString(c.text, v));
        EXPECT_EQ(StringUtils::ComparePackageVersion(v, c.expected), 0) << c.text;
        // Looks at one field directly, so the check does not rest on the comparison function
        // alone.
        EXPECT_EQ(v.build, c.expected.build) << c.text;
    }
}

TEST_F(StringUtilsTest, ComparesPackageVersionsComponentWise)
{
    struct Case {
        PackageVersion a;
        PackageVersion b;
        int result;
    };
    const Case cases[] = {
        {{1, 2, 3, 4}, {1, 2, 10, 0}, -1}, {{1, 2, 10, 0}, {1, 2, 3, 4}, 1},  {{2, 0, 0, 0}, {1, 9, 9, 9}, 1},
        {{1, 2, 3, 4}, {1, 2, 3, 5}, -1},  {{-1, 0, 0, 0}, {0, 0, 0, 0}, -1}, {{5, 6, 7, 8}, {5, 6, 7, 8}, 0},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(StringUtils::ComparePackageVersion(c.a, c.b), c.result);
    }
}

}  // namespace
