// The fuzzer: its mutations reach every kind of change and stay bounded,
// its minimiser keeps only what the fault needs, and a run finds the
// planted fault of a test plug-in, writes a scenario that replays it and
// finds the same again from the same seed, while a sound plug-in survives.
#include <gtest/gtest.h>

#include <sys/wait.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <random>
#include <regex>
#include <sstream>
#include <string>

#include "tools/verdles-host/fuzz/FaultMinimiser.h"
#include "tools/verdles-host/fuzz/Fuzzer.h"
#include "tools/verdles-host/fuzz/PayloadMutator.h"
#include "tools/verdles-host/fuzz/ScenarioMutator.h"
#include "tools/verdles-host/output/PayloadFormatter.h"
#include "tools/verdles-host/scenario/XmlTree.h"

namespace {

using namespace VerdlesHost;

// Sixty bytes with two items of the same shape and one attribute, so the tests below can tell from
// simple counts and searches which kind of change a mutant went through.
const std::string kSample = "<payload kind=\"a\"><item>one</item><item>two</item></payload>";

std::size_t countOf(const std::string& text, const std::string& what)
{
    std::size_t count = 0;
    for (std::size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) {
        ++count;
    }
    return count;
}

// Escapes the text and wraps it in one element before parsing, so a mutant that is not XML in
// itself can still pass; what is left for the parser to refuse is the characters and bytes
// themselves.
bool validUtf8(const std::string& text)
{
    XmlElement root;
    std::string error;
    return ParseXmlTree("<t>" + PayloadFormatter::EscapeMarkup(text) + "</t>", root, error);
}

TEST(PayloadMutator, ReachesEveryKindOfChangeAndIsTheSameForTheSameSeed)
{
    // Two generators with one seed, advanced in step. A mutation that drew on anything but its
    // generator would make the pair drift apart, and the comparison in the loop would stop the
    // test at that run.
    std::mt19937_64 random(11);
    std::mt19937_64 again(11);
    // Each flag latches: once one of the 3000 mutants shows the change it stays true, so the test
    // asks that every kind turns up at some time, not in a given run.
    bool dropped = false, duplicated = false, nested = false, longText = false, emptied = false,
         nonAscii = false, invalid = false, noXml = false, attributeGone = false;
    for (int run = 0; run < 3000; ++run) {
        const std::string mutated = MutatePayload(kSample, random);
        ASSERT_EQ(mutated, MutatePayload(kSample, again));
        XmlElement root;
        std::string error;
        const bool xml = ParseXmlTree(mutated, root, error);
        noXml = noXml || !xml;
        // An emptied item is written as a single tag, so both forms are counted; otherwise
        // emptying an item would look like dropping it. The sample has two, so one means dropped
        // and three means duplicated.
        const std::size_t items = countOf(mutated, "<item>") + countOf(mutated, "<item/>");
        dropped = dropped || (xml && items == 1);
        duplicated = duplicated || (xml && items == 3);
        nested = nested || mutated.find("<item><item>") != std::string::npos ||
                 mutated.find("<payload><payload") != std::string::npos;
        // A thousand times the size of the sample, which small edits to it cannot reach.
        longText = longText || mutated.size() > 60000;
        emptied = emptied || mutated.find("<item/>") != std::string::npos;
        nonAscii = nonAscii || mutated.find("\u4e16") != std::string::npos;
        invalid = invalid || !validUtf8(mutated);
        attributeGone = attributeGone || (xml && mutated.find("kind=") == std::string::npos);
    }
    EXPECT_TRUE(dropped && duplicated && nested && longText && emptied && nonAscii && invalid && noXml &&
                attributeGone)
        << dropped << duplicated << nested << longText << emptied << nonAscii << invalid << noXml
        << attributeGone;
}

TEST(PayloadMutator, MutatingMutantsStaysBoundedAndShrinkingOnlyShrinks)
{
    std::mt19937_64 random(5);
    std::string payload = kSample;
    for (int run = 0; run < 2000; ++run) {
        // Each mutant is the input of the next, so growth could compound over 2000 rounds; the
        // limit has to hold for the result whatever the size of the input.
        payload = MutatePayload(payload, random);
        ASSERT_LE(payload.size(), kMaxMutatedPayload);
    }
    // A well-formed payload, plain text and the last mutant of the loop above. That mutant must
    // not be empty, as an empty payload has nothing smaller and would fail the first assertion
    // below.
    for (const std::string& start : {kSample, std::string("not xml at all"), payload}) {
        const std::vector<std::string> smaller = ShrunkPayloads(start);
        ASSERT_FALSE(smaller.empty());
        for (const std::string& each : smaller) {
            // Strictly smaller, which is what lets repeated shrinking come to an end.
            EXPECT_LT(each.size(), start.size()) << each;
        }
    }
    EXPECT_TRUE(ShrunkPayloads("").empty());
    const std::vector<std::string> fromSample = ShrunkPayloads(kSample);
    // Two ways of shrinking a tree are asked for by name: a child in place of the whole document,
    // and the document with one child left out.
    EXPECT_NE(std::find(fromSample.begin(), fromSample.end(), "<item>two</item>"), fromSample.end());
    EXPECT_NE(
        std::find(fromSample.begin(), fromSample.end(), "<payload kind=\"a\"><item>one</item></payload>"),
        fromSample.end());
}

// Uses EXPECT and not ASSERT because a fatal assertion needs a function that returns void. After a
// failed load the test goes on with whatever the loader left in the scenario.
Scenario scenarioOf(const std::string& file)
{
    Scenario scenario;
    std::string error;
    EXPECT_TRUE(LoadScenarioFile(std::string(VERDLES_TOOL_TEST_DATA) + "/" + file, scenario, error)) << error;
    return scenario;
}

TEST(ScenarioMutator, ChangesOnlyMessagesAndDropsTheExpectations)
{
    const Scenario base = scenarioOf("test-plugin.xml");
    std::mt19937_64 random(2);
    for (int run = 0; run < 300; ++run) {
        // Mutates the same base every time, not the previous result, so the checks on the first
        // and last step compare with a known session.
        const Scenario input = MutateScenario(base, random);
        EXPECT_TRUE(input.expectations.empty());
        ASSERT_FALSE(input.steps.empty());
        EXPECT_EQ(input.steps.front().kind, Step::Kind::Initialize);
        EXPECT_EQ(input.steps.back().kind, Step::Kind::Finalize);
        EXPECT_LE(input.steps.size(), 64u);
        EXPECT_EQ(input.steps.front().text, base.steps.front().text);
    }
    Scenario silent = base;
    // Keeps only the first and the last step, which leaves no message to change. A listed command
    // is then enough to make mutation possible again, since it offers something to send.
    silent.steps.erase(silent.steps.begin() + 1, silent.steps.end() - 1);
    EXPECT_FALSE(CanMutate(silent));
    silent.commands.push_back({"Echo", "<x/>"});
    EXPECT_TRUE(CanMutate(silent));
}

TEST(FaultMinimiser, KeepsOnlyTheStepAndThePartOfThePayloadThatFail)
{
    Scenario failing = scenarioOf("test-plugin.xml");
    failing.steps[2].text = "<a><b>long text here</b><c x=\"1\">more</c></a>";
    failing.steps[2].fields["requestID"] = "r-9";
    failing.steps[2].structVersion = 1;
    std::size_t runs = 0;
    // Takes the place of a real run of a plug-in: a candidate fails as long as one of its steps
    // still contains "<b>". It also counts its calls, so the test can see how many tries the
    // minimiser spends.
    const FailsAlike failsAlike = [&runs](const Scenario& candidate) {
        ++runs;
        for (const Step& step : candidate.steps) {
            if (step.text.find("<b>") != std::string::npos) {
                return true;
            }
        }
        return false;
    };
    // Only the step with "<b>" may survive. Its text loses the surrounding elements and shrinks to
    // one letter, the request id goes, and the record version set to 1 above returns to 2.
    const Scenario smallest = MinimiseFault(failing, failsAlike, 300);
    ASSERT_EQ(smallest.steps.size(), 1u);
    EXPECT_EQ(smallest.steps[0].text, "<b>l</b>");
    EXPECT_EQ(smallest.steps[0].fields.count("requestID"), 0u);
    EXPECT_EQ(smallest.steps[0].structVersion, 2);
    EXPECT_LT(runs, 100u);

    runs = 0;
    // Five tries are fewer than this scenario needs, so the minimiser must stop at exactly that
    // number instead of finishing.
    MinimiseFault(failing, failsAlike, 5);
    EXPECT_EQ(runs, 5u);  // the budget holds
}

TEST(FaultSignature, LeavesOutNumbersAndAddresses)
{
    SessionRecord record;
    // A record without an end or a fault has an empty signature. Below, a hexadecimal address and
    // a step number each become one "#", and once the record has an end, that is used and not the
    // fault still in the list.
    EXPECT_EQ(FaultSignature(record), "");
    record.summary.faults.emplace_back("reply 0x7ffd12 of step 12 never released");
    EXPECT_EQ(FaultSignature(record), "reply # of step # never released");
    record.end = "crashed with signal 11 (Segmentation fault) during step 3 (Echo)";
    EXPECT_EQ(FaultSignature(record), "crashed with signal # (Segmentation fault) during step # (Echo)");
}

struct ToolRun {
    int exitCode = -1;
    std::string out;
};

// Sends both output streams to one file with a fixed name, which every call overwrites. The result
// is read back before returning, so calls must follow one another.
ToolRun runTool(const std::string& arguments)
{
    const std::string out = std::string(VERDLES_TOOL_TEST_OUTPUT) + "/fuzz-tool.out";
    const int status =
        std::system((std::string(VERDLES_HOST_TOOL) + " " + arguments + " >" + out + " 2>&1").c_str());
    std::ifstream file(out);
    std::ostringstream text;
    text << file.rdbuf();
    return {WIFEXITED(status) ? WEXITSTATUS(status) : -1, text.str()};
}

TEST(FuzzRun, FindsThePlantedFaultMinimisesItAndFindsItAgainFromTheSameSeed)
{
    const std::string findings = std::string(VERDLES_TOOL_TEST_OUTPUT) + "/fuzz-findings";
    // Clears the findings of an earlier test run, so that fault-1.xml read below was written by
    // this one.
    std::system(("rm -rf '" + findings + "'").c_str());
    const std::string fuzz = std::string("fuzz ") + VERDLES_TEST_PLUGIN_PLANTED + " --scenario " +
                             VERDLES_TOOL_TEST_DATA + "/coverage.xml --runs 200 --seed 3 --findings " +
                             findings;
    const ToolRun first = runTool(fuzz);
    EXPECT_EQ(first.exitCode, 1) << first.out;
    EXPECT_NE(first.out.find("1 distinct faults"), std::string::npos) << first.out;
    // A signal, or in the sanitizer build the sanitizer's report of the null store.
    EXPECT_TRUE(std::regex_search(
        first.out,
        std::regex("fault 1 in run [0-9]+: the plug-in crashed[^\n]* during step [0-9]+ \\(Echo\\)")))
        << first.out;
    EXPECT_NE(first.out.find("coverage: 3 of 3 listed commands sent"), std::string::npos);

    Scenario found;
    std::string error;
    ASSERT_TRUE(LoadScenarioFile(findings + "/fault-1.xml", found, error)) << error << first.out;
    // The written scenario is already minimised: of the whole session one Echo step is left, with
    // just enough nesting in its payload to crash the plug-in.
    ASSERT_EQ(found.steps.size(), 1u);
    EXPECT_EQ(found.steps[0].fields["message"], "Echo");
    EXPECT_EQ(found.steps[0].text, "<item><item>o</item></item>");

    const ToolRun replay = runTool(findings + "/fault-1.xml");
    EXPECT_EQ(replay.exitCode, 1);
    EXPECT_NE(replay.out.find("the session did not end: the plug-in crashed"), std::string::npos)
        << replay.out;

    // The fixed words take 15 characters, which leaves five for the run number and its colon. From
    // "fault 1 in run 12: t" the later substr(15, 17 - 15) takes "12", the run that the second,
    // JSON, output must name too.
    const std::string run = first.out.substr(first.out.find("fault 1 in run "), 20);
    const ToolRun second = runTool(fuzz + " --json");
    EXPECT_EQ(second.exitCode, 1);
    EXPECT_NE(second.out.find("\"run\":" + run.substr(15, run.find(':') - 15)), std::string::npos)
        << run << "\n"
        << second.out;
}

TEST(FuzzRun, ASoundPluginAndTheExampleSurviveAShortRun)
{
    // Two plug-ins with a scenario of their own and the panel library without one, so fuzzing is
    // also tried from the session the tool chooses itself.
    for (const std::string& target :
         {std::string(VERDLES_TEST_PLUGIN_good) + " --scenario " + VERDLES_TOOL_TEST_DATA + "/coverage.xml",
          std::string(VERDLES_GREETER_APPLET) + " --scenario " + VERDLES_SOURCE_DIR +
              "/examples/applet/greeter-session.xml",
          std::string(VERDLES_PANEL_LIBRARY)}) {
        const ToolRun run =
            runTool("fuzz " + target + " --runs 100 --findings " + VERDLES_TOOL_TEST_OUTPUT + "/fuzz-none");
        EXPECT_EQ(run.exitCode, 0) << target << "\n" << run.out;
        EXPECT_NE(run.out.find("100 runs in"), std::string::npos) << run.out;
        // The leading space matters: without it "10 distinct faults" would match as well.
        EXPECT_NE(run.out.find(" 0 distinct faults"), std::string::npos) << run.out;
    }
}

}  // namespace
