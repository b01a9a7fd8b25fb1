// Scenarios written back as files: what the fuzzer's reproducers and the
// shell's saved sessions are made of.
#include <gtest/gtest.h>

#include <dirent.h>

#include <string>
#include <vector>

#include "tools/verdles-host/scenario/Scenario.h"
#include "tools/verdles-host/scenario/ScenarioWriter.h"

namespace {

using VerdlesHost::ParseScenario;
using VerdlesHost::Scenario;
using VerdlesHost::Step;
using VerdlesHost::WriteScenario;

// Looks only at the files directly inside each directory, and a directory that cannot be opened
// adds nothing. The order is whatever readdir gives, so callers must not rely on it.
std::vector<std::string> scenarioFiles()
{
    std::vector<std::string> files;
    for (const std::string& dir :
         {std::string(VERDLES_SOURCE_DIR) + "/examples", std::string(VERDLES_SOURCE_DIR) + "/examples/applet",
          std::string(VERDLES_SOURCE_DIR) + "/tests/tools/data"}) {
        DIR* folder = opendir(dir.c_str());
        // A null folder yields a null entry, so the loop body is skipped without readdir ever
        // seeing the null pointer.
        while (const struct dirent* entry = folder != nullptr ? readdir(folder) : nullptr) {
            const std::string name = entry->d_name;
            // The length test leaves out a file called just ".xml" and keeps the subtraction below
            // from wrapping around on short names.
            if (name.size() > 4 && name.compare(name.size() - 4, 4, ".xml") == 0) {
                files.push_back(dir + "/" + name);
            }
        }
        if (folder != nullptr) {
            closedir(folder);
        }
    }
    return files;
}

TEST(ScenarioWriter, EveryScenarioOfTheTreeReadsBackTheSameAndWritesTheSameText)
{
    const std::vector<std::string> files = scenarioFiles();
    // Without this floor a wrong source directory would give an empty list, and the loop would
    // pass without having tested anything.
    ASSERT_GE(files.size(), 6u);
    for (const std::string& file : files) {
        Scenario scenario;
        std::string error;
        ASSERT_TRUE(VerdlesHost::LoadScenarioFile(file, scenario, error)) << error;
        std::string text;
        ASSERT_TRUE(WriteScenario(scenario, text, error)) << file << ": " << error;
        Scenario again;
        ASSERT_TRUE(ParseScenario(text, "", again, error)) << file << ": " << error << "\n" << text;
        // The steps are compared in full, but expectations and children only by number;
        // differences inside those have to show up in the comparison of the two written texts
        // below.
        EXPECT_TRUE(VerdlesHost::SameSteps(scenario, again)) << file;
        EXPECT_EQ(again.expectations.size(), scenario.expectations.size()) << file;
        EXPECT_EQ(again.children.size(), scenario.children.size()) << file;
        EXPECT_EQ(again.localization.texts, scenario.localization.texts) << file;
        // The second text is written from the scenario that was read back, so equality means
        // writing has reached a fixed point: load, write, read and write again changes nothing
        // more.
        std::string second;
        ASSERT_TRUE(WriteScenario(again, second, error)) << error;
        EXPECT_EQ(second, text) << file;  // services, expectations and paths included
    }
}

TEST(ScenarioWriter, PayloadsThatXmlCannotHoldTravelAsBase64AndComeBackByteForByte)
{
    // The flag says whether the payload must travel as base64. XML 1.0 has no place for invalid
    // UTF-8, a NUL or most control characters, and a parser turns \r\n into \n, so these would be
    // refused or altered as plain text. Markup characters alone are no reason, since they can be
    // escaped. The strings with a NUL are given their length, or they would end there.
    const struct {
        const char* what;
        std::string payload;
        bool base64;
    } cases[] = {
        {"an element", "<greet><name a=\"1\">Ada</name></greet>", false},
        {"text with markup characters", "a < b & \"c\"", false},
        {"non-ASCII text",
         "Gr\xc3\xbc\xc3\x9f"
         "e \xe2\x80\x8f\xf0\x9f\x98\x80",
         false},
        {"invalid UTF-8", std::string("<a>\xff\xfe</a>"), true},
        {"a control character", std::string("x\x01y"), true},
        {"a carriage return", "line\r\nnext", true},
        {"text before the element", "lead<a/>", false},
        {"a comment and an element", "<!--c--><a/>", false},
        {"blanks only", "   ", true},
        {"a declaration", "<?xml version=\"1.0\"?><a/>", false},
        {"a NUL byte", std::string("a\0b", 3), true},
    };
    // Each payload takes three routes through the writer: as the text of the initialize step, as
    // that of a send step and as an entry of the command list.
    for (const auto& each : cases) {
        Scenario scenario;
        Step initialize;
        initialize.kind = Step::Kind::Initialize;
        initialize.id = "initialize";
        initialize.text = each.payload;
        Step send;
        send.id = "odd";
        send.fields["message"] = "Greet";
        // An XML parser turns a raw tab or line break in an attribute value into a blank, so the
        // writer has to write them as character references for this value to survive.
        send.fields["requestID"] = "tab\tand\nline";
        send.structVersion = -1;
        send.isAsync = true;
        send.text = each.payload;
        scenario.name = "payloads";
        scenario.steps = {initialize, send};
        scenario.commands = {{"Greet", each.payload}};
        std::string text;
        std::string error;
        ASSERT_TRUE(WriteScenario(scenario, text, error)) << each.what << ": " << error;
        const std::size_t sendAt = text.find("<send ");
        // Only the line of the send element is searched, because the initialize step and the
        // command carry the same payload and may have the encoding attribute too.
        const std::string sendLine = text.substr(sendAt, text.find('\n', sendAt) - sendAt);
        // Compares two truth values, so the test fails both when base64 is missing and when it is
        // used without need.
        EXPECT_EQ(sendLine.find("encoding=\"base64\"") != std::string::npos, each.base64) << each.what << "\n"
                                                                                          << text;
        Scenario again;
        ASSERT_TRUE(ParseScenario(text, "", again, error)) << each.what << ": " << error;
        // Stops the test here if a step was lost, since the indexing below would otherwise run
        // past the end.
        ASSERT_EQ(again.steps.size(), 2u);
        EXPECT_EQ(again.steps[0].text, each.payload) << each.what;
        EXPECT_EQ(again.steps[1].text, each.payload) << each.what;
        EXPECT_EQ(again.steps[1].fields.at("requestID"), "tab\tand\nline");
        EXPECT_EQ(again.commands.at(0).payload, each.payload) << each.what;
    }
}

TEST(ScenarioWriter, AnEmptyInitializeStaysEmptyAndTheArgumentsStayTheArguments)
{
    Scenario scenario;
    std::string error;
    // Two elements that look equally empty mean different things: a bare initialize receives the
    // command line arguments, while one marked as base64 with no text has a truly empty payload.
    // The writer must keep them apart, or an empty initialize would come back filled with the
    // arguments.
    ASSERT_TRUE(ParseScenario("<scenario><session><initialize/><initialize encoding='base64'/></session>"
                              "</scenario>",
                              "", scenario, error))
        << error;
    EXPECT_FALSE(scenario.steps[0].text.empty());
    EXPECT_TRUE(scenario.steps[1].text.empty());
    std::string text;
    ASSERT_TRUE(WriteScenario(scenario, text, error)) << error;
    Scenario again;
    ASSERT_TRUE(ParseScenario(text, "", again, error)) << error;
    EXPECT_EQ(again.steps[0].text, scenario.commandLineArguments);
    EXPECT_TRUE(again.steps[1].text.empty());
}

TEST(ScenarioWriter, AValueXmlCannotHoldInARecordFieldIsAnErrorNotAWrongFile)
{
    Scenario scenario;
    Step send;
    send.id = "bad";
    send.fields["message"] = "Greet";
    // XML 1.0 does not allow this character even as a character reference, and unlike a payload a
    // field has no base64 form to fall back on.
    send.fields["sourceID"] = std::string("\x01", 1);
    scenario.steps = {send};
    std::string text;
    std::string error;
    EXPECT_FALSE(WriteScenario(scenario, text, error));
    EXPECT_NE(error.find("cannot be written"), std::string::npos) << error;
    // A failed write leaves no partial text behind that a caller could save as a file.
    EXPECT_TRUE(text.empty());
}

TEST(ScenarioFormat, TheCommandsListAndBase64PayloadsAreRead)
{
    // A row with an empty error must hold the commands Greet and Notify as the first one does,
    // because the success branch below checks for exactly those. The other rows give a part of the
    // expected message.
    const struct {
        const char* text;
        const char* error;  // empty: reads
    } cases[] = {
        {"<commands><command name='Greet'><greet/></command><command name='Notify'/></commands>", ""},
        {"<commands><command name='A'/><command name='A'/></commands>", "names \"A\" a second time"},
        {"<commands><cmd name='A'/></commands>", "<cmd>: not expected inside <commands>"},
        {"<commands><command/></commands>", "needs the attribute \"name\""},
        {"<session><send command='X' encoding='hex'>00</send></session>", "must be base64"},
        {"<session><send command='X' encoding='base64'>!!!*</send></session>", "the text is not base64"},
    };
    for (const auto& each : cases) {
        Scenario scenario;
        std::string error;
        // A scenario needs a session, so an empty one is added to the rows that bring none;
        // otherwise they would fail for that reason and not for the mistake they are about.
        const std::string text =
            std::string("<scenario>") + each.text +
            (std::string(each.text).find("<session>") == std::string::npos ? "<session/>" : "") +
            "</scenario>";
        const bool read = ParseScenario(text, "", scenario, error);
        if (*each.error == '\0') {
            ASSERT_TRUE(read) << error;
            ASSERT_EQ(scenario.commands.size(), 2u);
            EXPECT_EQ(scenario.commands[0].name, "Greet");
            EXPECT_EQ(scenario.commands[0].payload, "<greet/>");
            EXPECT_EQ(scenario.commands[1].payload, "");
        } else {
            EXPECT_FALSE(read) << each.text;
            EXPECT_NE(error.find(each.error), std::string::npos) << error;
        }
    }
    Scenario scenario;
    std::string error;
    ASSERT_TRUE(ParseScenario("<scenario><session><send command='X' encoding='base64'>/wA=</send>"
                              "</session></scenario>",
                              "", scenario, error))
        << error;
    // Four base64 characters with one = of padding decode to two bytes, here FF and 00. The length
    // of 2 keeps the NUL in the expected string, and the test shows that decoded payloads may hold
    // bytes that XML could not.
    EXPECT_EQ(scenario.steps.at(0).text, std::string("\xff\0", 2));
}

}  // namespace
