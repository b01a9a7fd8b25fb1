// Which commands a session sent and what the applet answered them.
#include <gtest/gtest.h>

#include <sstream>

#include "tools/verdles-host/coverage/CommandCoverage.h"
#include "tools/verdles-host/json/JsonReader.h"

namespace {

using namespace VerdlesHost;

// Makes the trace event of one command sent through processMessage. The two flags stand for a null
// reply and for a call that did not finish.
TraceEvent call(const std::string& command, const std::string& reply, bool null = false,
                bool unfinished = false)
{
    TraceEvent event;
    event.kind = TraceEvent::Kind::Call;
    event.function = "processMessage";
    event.command = command;
    event.rawReply = reply;
    event.replyNull = null;
    event.unfinished = unfinished;
    return event;
}

TEST(CommandCoverage, RepliesAreEmptyErrorsOrTexts)
{
    // Errors are the exact words "InvalidArguments" and "Undefined", a reply whose root element is
    // error or undefined, and a null or unfinished call, even though its text is empty. An error
    // element further inside, a longer tag such as errors, or a broken tag counts as text.
    const struct {
        TraceEvent event;
        ReplyClass expected;
    } cases[] = {
        {call("A", ""), ReplyClass::Empty},
        {call("A", "Success"), ReplyClass::Text},
        {call("A", "<greeting>Hello</greeting>"), ReplyClass::Text},
        {call("A", "InvalidArguments"), ReplyClass::Error},
        {call("A", "Undefined"), ReplyClass::Error},
        {call("A", "<error/>"), ReplyClass::Error},
        {call("A", "<error>why</error>"), ReplyClass::Error},
        {call("A", "<undefined/>"), ReplyClass::Error},
        {call("A", "", true), ReplyClass::Error},
        {call("A", "", false, true), ReplyClass::Error},
        {call("A", "<response><error/></response>"), ReplyClass::Text},
        {call("A", "<errors/>"), ReplyClass::Text},
        {call("A", "<error"), ReplyClass::Text},
    };
    for (const auto& each : cases) {
        EXPECT_EQ(ClassifyReply(each.event), each.expected) << each.event.rawReply;
    }
}

TEST(CommandCoverage, ListedCommandsComeFirstAndTheNeverSentAreNamed)
{
    CommandCoverage coverage({{"Greet", ""}, {"Notify", ""}, {"Farewell", ""}});
    SessionRecord first;
    // Over both sessions "Greet" gets a text, an error and an empty reply, so each of its three
    // classes ends at 1 and its total at 3.
    first.events = {call("Greet", "<greeting/>"), call("Other", ""), call("Greet", "<error/>")};
    TraceEvent initialize = call("initialize", "1");
    // Only the function name sets this event apart from a command. If it were counted, there would
    // be five tallies instead of four.
    initialize.function = "initialize";
    first.events.push_back(initialize);  // not a command
    SessionRecord second;
    second.events = {call("Notify", "true"), call("Greet", "")};
    coverage.add(first);
    coverage.add(second);
    // Three listed commands in the order of the list, including the one never sent, then "Other",
    // which was sent but not listed.
    ASSERT_EQ(coverage.tallies().size(), 4u);
    const CommandTally& greet = coverage.tallies()[0];
    EXPECT_EQ(greet.command, "Greet");
    EXPECT_EQ(greet.sent, 3u);
    EXPECT_EQ(greet.text, 1u);
    EXPECT_EQ(greet.error, 1u);
    EXPECT_EQ(greet.empty, 1u);
    EXPECT_EQ(coverage.tallies()[3].command, "Other");
    EXPECT_FALSE(coverage.tallies()[3].listed);
    EXPECT_EQ(coverage.neverSent(), std::vector<std::string>{"Farewell"});

    std::ostringstream table;
    WriteCoverage(table, coverage);
    // "Greet" and "Notify" make the 2 of 3. "Other" enters neither number, since it is not on the
    // list.
    EXPECT_NE(table.str().find("coverage: 2 of 3 listed commands sent\n"), std::string::npos) << table.str();
    EXPECT_NE(table.str().find("  Greet         3      1      1      1\n"), std::string::npos) << table.str();
    EXPECT_NE(table.str().find("  Farewell      0  never sent\n"), std::string::npos) << table.str();
    // The star marks a command that is not listed. Its only reply was empty, so the row also shows
    // that the empty replies are counted right after the total sent.
    EXPECT_NE(table.str().find("  Other*        1      1      0      0\n"), std::string::npos) << table.str();
    JsonValue json;
    std::string error;
    // Reading the output back as JSON checks its fields without depending on spacing or on the
    // order of the keys.
    ASSERT_TRUE(ParseJson(CoverageJson(coverage), json, error)) << error;
    EXPECT_EQ(json.text("kind"), "coverage");
    EXPECT_EQ(json.integer("listedSent"), 2);
    EXPECT_EQ(json.texts("neverSent"), std::vector<std::string>{"Farewell"});
    EXPECT_EQ(json.find("commands")->items.size(), 4u);
}

TEST(CommandCoverage, WithoutAListEveryCommandSentIsCountedAndNothingIsMissing)
{
    // With an empty list there is nothing a session could have missed, so neverSent stays empty
    // and the summary gives a plain count instead of a share.
    CommandCoverage coverage({});
    SessionRecord record;
    record.events = {call("Init", "Success"), call("Unknown", "")};
    coverage.add(record);
    EXPECT_TRUE(coverage.neverSent().empty());
    std::ostringstream table;
    WriteCoverage(table, coverage);
    EXPECT_NE(table.str().find("coverage: 2 commands sent (the scenario lists no <commands>"),
              std::string::npos)
        << table.str();
    // No command is listed here, so a star on each row would say nothing; the table leaves it out
    // altogether.
    EXPECT_EQ(table.str().find('*'), std::string::npos) << table.str();
}

}  // namespace
