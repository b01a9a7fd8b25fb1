// The session as a trace-event timeline, checked against the format as
// Perfetto and chrome://tracing read it: sessions of the panel, the test
// plug-in and a plug-in that crashes inside a call.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "tools/verdles-host/json/JsonReader.h"
#include "tools/verdles-host/output/TimelineWriter.h"
#include "tools/verdles-host/scenario/Scenario.h"
#include "tools/verdles-host/session/SessionRunner.h"

namespace {

using namespace VerdlesHost;

// Runs a plug-in through a session and returns what was recorded; an empty scenarioFile keeps the
// default scenario. The checks are EXPECT, not ASSERT, because ASSERT's plain return does not
// compile in a function that returns a value.
SessionRecord sessionOf(const std::string& plugin, const std::string& scenarioFile)
{
    Scenario scenario = DefaultScenario();
    std::string error;
    if (!scenarioFile.empty()) {
        EXPECT_TRUE(LoadScenarioFile(scenarioFile, scenario, error)) << error;
    }
    const PayloadFormatter formatter(false);
    const SessionOutcome outcome = RunSession(scenario, plugin, SessionOptions(), formatter, nullptr);
    // Only a failure to load counts against the run here. A plug-in that crashes later still
    // yields its record, which the crash case below needs.
    EXPECT_TRUE(outcome.loadError.empty()) << outcome.loadError;
    return outcome.record;
}

// What checkTimeline() counted, for comparison with the session record. An empty problems list
// means that every rule held.
struct Checked {
    std::size_t calls = 0;
    std::size_t sends = 0;
    std::size_t serviceSlices = 0;
    std::size_t instants = 0;
    std::set<std::string> tracks;
    std::vector<std::string> problems;
};

/* Every rule of the format the timeline relies on; what breaks one is
   named in `problems`. */
Checked checkTimeline(const std::string& text)
{
    Checked checked;
    JsonValue root;
    std::string error;
    if (!ParseJson(text, root, error)) {
        checked.problems.push_back("not JSON: " + error);
        return checked;
    }
    const JsonValue* events = root.find("traceEvents");
    if (events == nullptr || events->type != JsonValue::Type::Array) {
        checked.problems.emplace_back("no traceEvents array");
        return checked;
    }
    // Filled from the metadata events as they are met, so a track has to be named before its first
    // event.
    std::map<long long, std::string> trackNames;
    std::map<long long, std::vector<std::pair<double, double>>> open;  // per track: enclosing slices
    // Starts below zero so that a first timestamp of 0 is accepted.
    double lastStart = -1;
    for (const JsonValue& event : events->items) {
        const std::string phase = event.text("ph");
        // A missing tid reads as -1 and is reported by the check below.
        const long long track = event.integer("tid", -1);
        if (event.integer("pid", -1) != 1 || track < 0 || event.text("name").empty()) {
            checked.problems.emplace_back("an event without name, pid or tid");
        }
        if (phase == "M") {
            if (event.text("name") == "thread_name") {
                trackNames[track] = event.find("args")->text("name");
            }
            // Metadata carries no time, so it skips the timestamp and nesting checks.
            continue;
        }
        const JsonValue* ts = event.find("ts");
        if (ts == nullptr || ts->type != JsonValue::Type::Number) {
            checked.problems.emplace_back("an event without ts");
            continue;
        }
        // The order is checked across all tracks. The nesting check further down depends on it,
        // since an enclosing slice has to come before the slices inside it.
        if (ts->number < lastStart) {
            checked.problems.push_back("timestamps go back at " + event.text("name"));
        }
        lastStart = ts->number;
        // Has to come before the lookup below, whose operator[] adds an empty name for an unknown
        // track. For the same reason an unnamed track is reported at its first event only.
        if (trackNames.count(track) == 0) {
            checked.problems.emplace_back("an event on an unnamed track");
        }
        checked.tracks.insert(trackNames[track]);
        if (phase == "i") {
            ++checked.instants;
            if (event.text("s").empty()) {
                checked.problems.emplace_back("an instant event without scope");
            }
            continue;
        }
        // Begin and end pairs are refused: a begin whose end is never written, as after a crash,
        // would stay open.
        if (phase != "X") {
            checked.problems.push_back("a slice of phase " + phase +
                                       " (only complete events close by themselves)");
            continue;
        }
        const JsonValue* dur = event.find("dur");
        if (dur == nullptr || dur->type != JsonValue::Type::Number || dur->number < 0) {
            checked.problems.push_back("a complete event without a duration: " + event.text("name"));
            continue;
        }
        const std::string category = event.text("cat");
        checked.calls += category == "call" ? 1 : 0;
        checked.sends += category == "send" ? 1 : 0;
        checked.serviceSlices += category == "service" ? 1 : 0;
        // A reference, so that the pops and the push below change this track's own stack.
        auto& stack = open[track];
        const double start = ts->number;
        const double end = start + dur->number;
        // Drops the slices that ended by now, leaving the innermost open one on top. With (0, 10)
        // and (2, 5) open, a slice from 5 to 8 removes the second, as 5 <= 5, and is then measured
        // against the first.
        while (!stack.empty() && stack.back().second <= start) {
            stack.pop_back();
        }
        // The parent began no later, so only the end can stick out. The tolerance absorbs
        // floating-point rounding: a child at 0.1 lasting 0.2 ends at 0.30000000000000004, just
        // past a parent that ends at 0.3.
        if (!stack.empty() && end > stack.back().second + 1e-9) {
            checked.problems.push_back("a slice overlaps its parent without nesting: " + event.text("name"));
        }
        // Stacks are kept per track, so a send passes only when it lies on the same track as the
        // slice around it.
        if (category == "send" && stack.empty()) {
            checked.problems.push_back("a send outside every host call: " + event.text("name"));
        }
        // Pushed after the checks, so that a slice is never taken for its own parent.
        stack.emplace_back(start, end);
    }
    return checked;
}

TEST(Timeline, TheDefaultSessionNestsEverySendInItsCallOnePerTrackOfService)
{
    const SessionRecord record = sessionOf(VERDLES_PANEL_LIBRARY, "");
    ASSERT_TRUE(record.passed());
    const Checked checked = checkTimeline(SessionTimeline(record));
    // The streamed message is evaluated only when the expectation fails, so front() is not called
    // on an empty list.
    EXPECT_TRUE(checked.problems.empty()) << checked.problems.front();
    std::size_t calls = 0;
    std::size_t sends = 0;
    // Counts the recorded events independently, so that a call or send dropped or doubled by the
    // writer shows up as a difference.
    for (const TraceEvent& event : record.events) {
        calls += event.kind == TraceEvent::Kind::Call ? 1 : 0;
        sends += event.kind == TraceEvent::Kind::Send ? 1 : 0;
    }
    EXPECT_EQ(checked.calls, calls);
    EXPECT_EQ(checked.sends, sends);
    // Each send is drawn twice: as a send by the caller and as a slice of the service that answers
    // it.
    EXPECT_EQ(checked.serviceSlices, sends);
    EXPECT_GT(checked.instants, 0u);  // log lines
    // One track for the plug-in and one for each party it talks to. The names form a set, so
    // count() is 1 when a track exists and 0 when it does not.
    for (const char* track : {"VerdlesPanel_BL", "core", "ui", "Aster_BL", "Zephyr_BL"}) {
        EXPECT_EQ(checked.tracks.count(track), 1u) << track;
    }
}

TEST(Timeline, AnInstanceOfItsOwnAndACallThatNeverReturnedStillClose)
{
    const std::string scenario = std::string(VERDLES_TOOL_TEST_DATA) + "/test-plugin.xml";
    // The same scenario for both plug-ins; finished tells whether the session is expected to reach
    // its end.
    const struct {
        const char* plugin;
        bool finished;
    } cases[] = {{VERDLES_TEST_PLUGIN_good, true}, {VERDLES_TEST_PLUGIN_CRASH, false}};
    for (const auto& each : cases) {
        const SessionRecord record = sessionOf(each.plugin, scenario);
        // The record's end text is empty exactly when the session finished.
        EXPECT_EQ(record.end.empty(), each.finished) << record.end;
        const std::string text = SessionTimeline(record);
        const Checked checked = checkTimeline(text);
        // For the crash this shows that the interrupted call was still written with a duration,
        // since the checker rejects a slice without one.
        EXPECT_TRUE(checked.problems.empty()) << each.plugin << ": " << checked.problems.front();
        // Even the crashing plug-in gets two: initialize, which succeeds, and the first message,
        // in which it crashes.
        EXPECT_GE(checked.calls, 2u);
        // Both sides are booleans: the marker must be absent from the finished session and present
        // in the crashed one. The fault event below follows the same rule.
        EXPECT_EQ(text.find("\"unfinished\":true") == std::string::npos, each.finished) << text;
        EXPECT_EQ(text.find("\"cat\":\"fault\"") == std::string::npos, each.finished) << text;
    }
}

TEST(Timeline, EachTargetInstanceHasATrackOfItsOwn)
{
    // Starts from an empty Scenario, not the default one, so that the call count below depends
    // only on the steps written here.
    Scenario scenario;
    std::string error;
    ASSERT_TRUE(ParseScenario("<scenario><session><initialize/>"
                              "<send command='Init' targetInstanceID='7'/><send command='Echo'/>"
                              "<send command='Echo' targetInstanceID='7'/><finalize/></session></scenario>",
                              "", scenario, error))
        << error;
    const PayloadFormatter formatter(false);
    const SessionRecord record =
        RunSession(scenario, VERDLES_TEST_PLUGIN_good, SessionOptions(), formatter, nullptr).record;
    const Checked checked = checkTimeline(SessionTimeline(record));
    EXPECT_TRUE(checked.problems.empty()) << checked.problems.front();
    // Sends that name no target go to VerdlesPanel_BL; an instance ID adds a suffix to the track
    // name. Both sends to instance 7 belong there, although one without an instance comes between
    // them.
    EXPECT_EQ(checked.tracks.count("VerdlesPanel_BL instance 7"), 1u);
    // Initialize, three sends and finalize make five calls, whichever track each is drawn on.
    EXPECT_EQ(checked.calls, 5u);
}

}  // namespace
