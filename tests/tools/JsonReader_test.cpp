// The reader of the tool's channel lines and recordings against RFC 8259:
// what it must accept, what it must refuse, and the byte-exact round trip
// of what JsonBytes wrote.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "tools/verdles-host/json/JsonObject.h"
#include "tools/verdles-host/json/JsonReader.h"

namespace {

using VerdlesHost::JsonValue;
using VerdlesHost::ParseJson;

// The value and the error text are both dropped here, so the calling tests stream the input itself
// to say which case failed.
bool parses(const std::string& text)
{
    JsonValue value;
    std::string error;
    return ParseJson(text, value, error);
}

TEST(JsonReader, AcceptsTheDocumentsOfTheGrammar)
{
    const char* const valid[] = {"0",
                                 "-0",
                                 "12",
                                 "-12",
                                 "0.5",
                                 "-0.5e-3",
                                 "1E9",
                                 "1e+2",
                                 "1.25E-02",
                                 "\"\"",
                                 "\"a\\u00e9\"",
                                 "true",
                                 "false",
                                 "null",
                                 "[]",
                                 "[1,[2,[]]]",
                                 "{}",
                                 " {\"a\" : [ true , null ] }\n\t",
                                 "\"\\\"\\\\\\/\\b\\f\\n\\r\\t\"",
                                 "\"\\ud83d\\ude00\"",
                                 "1e400"};
    for (const char* text : valid) {
        EXPECT_TRUE(parses(text)) << text;
    }
}

TEST(JsonReader, RefusesWhatTheGrammarDoesNot)
{
    // The compiler turns \t in the tab case into a raw tab byte, which JSON forbids inside a
    // string, unlike the two-character escape accepted above. A repeated key does fit the RFC's
    // grammar, yet this reader refuses it.
    const char* const invalid[] = {"+1",
                                   "01",
                                   "-01",
                                   "1.",
                                   ".5",
                                   "-",
                                   "1e",
                                   "1e+",
                                   "0x10",
                                   "NaN",
                                   "Infinity",
                                   "-inf",
                                   "1 2",
                                   "[1,]",
                                   "{\"a\":1,}",
                                   "{a:1}",
                                   "'a'",
                                   "\"a",
                                   "\"\\x\"",
                                   "\"\\u12\"",
                                   "tru",
                                   "nul",
                                   "[",
                                   "",
                                   "{\"k\":1,\"k\":2}",
                                   "\"tab\there\"",
                                   "{\"a\" 1}",
                                   "[1 2]"};
    for (const char* text : invalid) {
        EXPECT_FALSE(parses(text)) << text;
    }
    JsonValue value;
    std::string error;
    // The repeated key is refused whatever the types of its two values, and the message has to
    // name the key, so that a long line can be corrected.
    ASSERT_FALSE(ParseJson("{\"passed\":true,\"passed\":3}", value, error));
    EXPECT_NE(error.find("\"passed\" twice"), std::string::npos) << error;
}

TEST(JsonReader, NumbersConvertToIntegersOnlyWhenWholeAndInRange)
{
    // The fallback of -1 differs from each convertible value here, so a result of -1 can only mean
    // a refused conversion. 1e3 is whole despite its exponent. The smallest long long, -2^63,
    // still fits, while 9223372036854775808 is 2^63, one more than the largest.
    const struct {
        const char* text;
        long long expected;  // -1: the fallback
    } cases[] = {
        {"42", 42},
        {"-7", -7},
        {"1e3", 1000},
        {"9007199254740992", 9007199254740992LL},
        {"-9223372036854775808", std::numeric_limits<long long>::min()},
        {"9223372036854775808", -1},
        {"1e300", -1},
        {"1e400", -1},
        {"-1e400", -1},
        {"2.5", -1},
    };
    for (const auto& item : cases) {
        JsonValue value;
        std::string error;
        // Parsing must succeed even for 1e400: being out of range is a matter for integer(), not a
        // syntax error.
        ASSERT_TRUE(ParseJson(std::string("{\"n\":") + item.text + "}", value, error)) << item.text;
        EXPECT_EQ(value.integer("n", -1), item.expected) << item.text;
    }
}

// The depth limit lies somewhere between 60 and 100000 levels; the test does not pin the exact
// figure.
TEST(JsonReader, NestingIsBoundedAndEveryByteKeptRoundTrips)
{
    EXPECT_TRUE(parses(std::string(60, '[') + std::string(60, ']')));
    EXPECT_FALSE(parses(std::string(100000, '[') + std::string(100000, ']')));
    // \xFF can never occur in UTF-8, \xC3 lacks its second byte, and \xED\xA0\x80 encodes a
    // surrogate, which UTF-8 forbids.
    static const char kBytes[] = "bad \xFF\xC3 text \xED\xA0\x80 and NUL \0 end";
    // The explicit length keeps the inner NUL and drops only the terminator; built from the
    // pointer alone, the string would end at the NUL.
    const std::string bytes(kBytes, sizeof kBytes - 1);
    JsonValue value;
    std::string error;
    ASSERT_TRUE(ParseJson(VerdlesHost::JsonObject().bytes("b", bytes).str(), value, error)) << error;
    EXPECT_EQ(value.text("b"), bytes);
}

}  // namespace
