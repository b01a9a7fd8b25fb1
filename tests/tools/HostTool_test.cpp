// verdles-host as its users run it: on the test plug-ins built beside this
// test (one well-behaved, one per fault) and on the real library.
#include <gtest/gtest.h>

#include <sys/wait.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "XmlTree.h"

namespace {

struct ToolRun {
    int exitCode = -1;
    std::string out;
    std::string err;
};

std::string readFile(const std::string& path)
{
    std::ifstream file(path, std::ios::binary);
    std::ostringstream text;
    text << file.rdbuf();
    return text.str();
}

std::string output(const std::string& name)
{
    return std::string(VERDLES_TOOL_TEST_OUTPUT) + "/" + name;
}

std::string data(const std::string& name)
{
    return std::string(VERDLES_TOOL_TEST_DATA) + "/" + name;
}

/* Runs the tool with `arguments`; the exit code is -1 unless it exited. */
ToolRun runTool(const std::string& arguments)
{
    static int counter = 0;
    const std::string base = output("run" + std::to_string(++counter));
    const std::string command = std::string("'") + VERDLES_HOST_TOOL + "' " + arguments + " >'" + base +
                                ".out' 2>'" + base + ".err'";
    const int status = std::system(command.c_str());
    ToolRun run;
    run.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    run.out = readFile(base + ".out");
    run.err = readFile(base + ".err");
    return run;
}

std::size_t countOf(const std::string& text, const std::string& what)
{
    std::size_t count = 0;
    for (std::size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) {
        ++count;
    }
    return count;
}

std::string checkLine(const std::string& json, const std::string& check)
{
    const std::string key = "{\"kind\":\"check\",\"name\":\"" + check + "\"";
    const std::size_t at = json.find(key);
    return at == std::string::npos ? std::string() : json.substr(at, json.find('\n', at) - at);
}

TEST(HostToolValidate, TheWellBehavedPluginPassesEveryCheck)
{
    const ToolRun run = runTool(std::string("validate ") + VERDLES_TEST_PLUGIN_good);
    EXPECT_EQ(run.exitCode, 0) << run.out << run.err;
    EXPECT_EQ(countOf(run.out, " pass "), 11u) << run.out;
    EXPECT_NE(run.out.find("11 checks: 11 passed, 0 failed"), std::string::npos) << run.out;
}

struct FaultCase {
    const char* plugin;
    const char* check;   // the check that must fail
    const char* reason;  // a regular expression its reason must contain
};

TEST(HostToolValidate, EachFaultFailsItsCheckAndTheValidatorGoesOn)
{
    const FaultCase cases[] = {
        {VERDLES_TEST_PLUGIN_NULL_REPLY, "replies-never-null", "processMessage returned null for"},
        {VERDLES_TEST_PLUGIN_CRASH, "invalid-records", "crashed|SEGV"},
        {VERDLES_TEST_PLUGIN_CRASH, "unknown-command-empty", "crashed|SEGV"},
        {VERDLES_TEST_PLUGIN_NEVER_RELEASE, "host-replies-released-once", "host replies never released"},
        {VERDLES_TEST_PLUGIN_READ_RELEASED, "host-replies-released-once",
         "read the host's reply to .*GetAppletRelationshipInfo.* after releasing it"},
        {VERDLES_TEST_PLUGIN_RELEASE_UNREAD, "host-replies-released-once",
         "released the reply to .*GetAppletRelationshipInfo.* without reading it"},
#if defined(VERDLES_SANITIZE)
        // Only the sanitizer's allocator tells whether a block was freed.
        {VERDLES_TEST_PLUGIN_KEEP_REPLIES, "heap-replies-release", "left the reply allocated"},
#endif
        {VERDLES_TEST_PLUGIN_STDOUT, "silent-stdio", "wrote to standard output .*processing Init"},
        {VERDLES_TEST_PLUGIN_HANG, "no-calls-after-finalize", "timed out after 1 s"},
        {VERDLES_TEST_PLUGIN_NO_FINALIZE, "exports", "does not export finalize"},
    };
    for (const FaultCase& fault : cases) {
        const ToolRun run = runTool(std::string("validate ") + fault.plugin + " --json --timeout 1");
        EXPECT_EQ(run.exitCode, 1) << fault.plugin << "\n" << run.out << run.err;
        const std::string line = checkLine(run.out, fault.check);
        EXPECT_NE(line.find("\"passed\":false"), std::string::npos) << fault.plugin << ": " << line;
        EXPECT_TRUE(std::regex_search(line, std::regex(fault.reason))) << fault.plugin << ": " << line;
        // Every check still reports.
        EXPECT_EQ(countOf(run.out, "{\"kind\":\"check\""), 11u) << run.out;
        EXPECT_NE(run.out.find("{\"kind\":\"result\""), std::string::npos);
    }
}

TEST(HostToolValidate, OnlyTheFaultyBehaviourFails)
{
    const ToolRun run = runTool(std::string("validate ") + VERDLES_TEST_PLUGIN_NEVER_RELEASE + " --json");
    for (const char* check : {"exports", "invalid-records", "replies-never-null", "record-versions",
                              "unknown-command-empty", "silent-stdio"}) {
        EXPECT_NE(checkLine(run.out, check).find("\"passed\":true"), std::string::npos) << check;
    }
}

TEST(HostToolValidate, TheRealLibraryPassesEveryCheck)
{
    const ToolRun run = runTool(std::string("validate ") + VERDLES_PANEL_LIBRARY);
    EXPECT_EQ(run.exitCode, 0) << run.out << run.err;
}

TEST(HostToolRun, AMissingExportIsNamed)
{
    const ToolRun run = runTool(VERDLES_TEST_PLUGIN_NO_FINALIZE);
    EXPECT_EQ(run.exitCode, 2);
    EXPECT_NE(run.err.find("does not export finalize"), std::string::npos) << run.err;
    const ToolRun missing = runTool("/nonexistent/plugin.so");
    EXPECT_EQ(missing.exitCode, 2);
    EXPECT_NE(missing.err.find("cannot load the plug-in"), std::string::npos) << missing.err;
}

TEST(HostToolRun, ExpectationsOfEveryKindHold)
{
    const ToolRun run = runTool(std::string(VERDLES_TEST_PLUGIN_good) + " --scenario " + data("test-plugin.xml"));
    EXPECT_EQ(run.exitCode, 0) << run.out << run.err;
    EXPECT_NE(run.out.find("expectations: 9 passed, 0 failed"), std::string::npos) << run.out;
}

TEST(HostToolRun, AFalseExpectationFailsTheRunByName)
{
    const ToolRun run =
        runTool(std::string(VERDLES_TEST_PLUGIN_good) + " --scenario " + data("false-expectation.xml"));
    EXPECT_EQ(run.exitCode, 1);
    EXPECT_NE(run.err.find("expectation failed: the UI hears about Init twice: it arrived 1 time instead of 2"),
              std::string::npos)
        << run.err;
    EXPECT_NE(run.err.find("expectation failed: Init answers Failure: the reply was \"Success\""),
              std::string::npos)
        << run.err;
    EXPECT_EQ(run.err.find("expectation failed: the UI hears about Init:"), std::string::npos) << run.err;
    EXPECT_NE(run.out.find("result: FAIL"), std::string::npos);
}

TEST(HostToolRun, VersionAndHelpExitZeroOnStandardOutput)
{
    const struct {
        const char* arguments;
        const char* out;
    } cases[] = {{"--version", "verdles-host " VERDLES_VERSION "\n"}, {"--help", "usage: verdles-host"}};
    for (const auto& c : cases) {
        const ToolRun run = runTool(c.arguments);
        EXPECT_EQ(run.exitCode, 0) << c.arguments;
        EXPECT_EQ(run.out.rfind(c.out, 0), 0u) << run.out;
        EXPECT_EQ(run.err, "") << c.arguments;
    }
}

TEST(HostToolRun, ABrokenScenarioIsAUsageError)
{
    const std::string path = output("broken-scenario.xml");
    std::ofstream(path) << "<scenario><session><send/></session></scenario>";
    const ToolRun run = runTool(std::string(VERDLES_TEST_PLUGIN_good) + " --scenario " + path);
    EXPECT_EQ(run.exitCode, 2);
    EXPECT_NE(run.err.find("<send>: needs the attribute \"command\""), std::string::npos) << run.err;
}

TEST(HostToolRun, UnreleasedHostRepliesAreAContractFault)
{
    const ToolRun run = runTool(std::string(VERDLES_TEST_PLUGIN_NEVER_RELEASE) + " --scenario " +
                            data("test-plugin.xml"));
    EXPECT_EQ(run.exitCode, 1);
    EXPECT_NE(run.err.find("contract check failed: plugin misbehaving: 4 host replies were never released"),
              std::string::npos)
        << run.err;
}

TEST(HostToolRun, SecretsAreMaskedInTraceJsonAndDiagram)
{
    const std::vector<std::string> secrets = {"pw-attribute", "pw-element", "tok-mixed-case", "secret-text",
                                              "pw-plain"};
    const std::string scenario = std::string(VERDLES_TEST_PLUGIN_good) + " --scenario " + data("secrets.xml");
    const ToolRun trace = runTool(scenario + " --verbose --diagram " + output("secrets.svg"));
    const std::string svg = readFile(output("secrets.svg"));
    const ToolRun json = runTool(scenario + " --json");
    for (const std::string* text : {&trace.out, &json.out, &svg}) {
        for (const std::string& secret : secrets) {
            EXPECT_EQ(text->find(secret), std::string::npos) << secret << " shows in\n" << *text;
        }
        EXPECT_NE(text->find("***"), std::string::npos);
        EXPECT_NE(text->find("visible-text"), std::string::npos);
    }
    const ToolRun shown = runTool(scenario + " --show-secrets --json");
    for (const std::string& secret : secrets) {
        EXPECT_NE(shown.out.find(secret), std::string::npos) << secret;
    }
}

TEST(HostToolRun, JsonLinesCarryEveryEvent)
{
    const ToolRun run = runTool(std::string(VERDLES_TEST_PLUGIN_good) + " --json --scenario " +
                            data("test-plugin.xml"));
    std::istringstream lines(run.out);
    std::string line;
    std::vector<std::string> kinds;
    while (std::getline(lines, line)) {
        ASSERT_TRUE(line.size() > 2 && line.front() == '{' && line.back() == '}') << line;
        const std::size_t start = line.find("\"kind\":\"") + 8;
        kinds.push_back(line.substr(start, line.find('"', start) - start));
    }
    ASSERT_FALSE(kinds.empty());
    EXPECT_EQ(kinds.front(), "session");
    EXPECT_EQ(kinds.back(), "result");
    EXPECT_EQ(std::count(kinds.begin(), kinds.end(), "call"), 6);
    // initialize's core query, then one forward per handled command.
    EXPECT_EQ(std::count(kinds.begin(), kinds.end(), "send"), 4);
    EXPECT_GE(std::count(kinds.begin(), kinds.end(), "log"), 5);
    EXPECT_NE(run.out.find("\"command\":\"Echo\",\"structVersion\":2"), std::string::npos);
    // The host's own records carry every field, flags included, as the plug-in's sends do.
    EXPECT_TRUE(std::regex_search(
        run.out, std::regex("\\{\"kind\":\"call\",[^\\n]*\"command\":\"Echo\",\"structVersion\":2,"
                            "\"targetType\":\"Applet\",[^\\n]*\"requestID\":\"r-1\",\"isAsync\":false,"
                            "\"enableLog\":true,\"mainThread\":false,\"isMsgExternal\":false")))
        << run.out;
}

TEST(HostToolRun, VerboseShowsEveryRecordFieldOfHostCallsAndSends)
{
    const ToolRun run = runTool(std::string(VERDLES_TEST_PLUGIN_good) + " --verbose --scenario " +
                                data("test-plugin.xml"));
    EXPECT_EQ(run.exitCode, 0) << run.out << run.err;
    const std::string fields = " targetType=Applet targetID=[^ ]* targetVersion=[^ ]* targetInstanceID=[^ ]* "
                               "sourceID=[^ ]* sourceVersion=[^ ]* sourceInstanceID=[^ ]* requestID=[^ ]* "
                               "isAsync=0 enableLog=1 mainThread=0 isMsgExternal=0\n";
    EXPECT_TRUE(std::regex_search(run.out, std::regex("host -> [^\n]*canSelfUpdate[^\n]*\n *record: structVersion=1" +
                                                      fields)))
        << run.out;
    EXPECT_TRUE(std::regex_search(run.out, std::regex("-> ui  canSelfUpdate[^\n]*\n *record: structVersion=2" +
                                                      fields)))
        << run.out;
}

/* The default session against the real library. */
class DefaultSession : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        trace = new ToolRun(runTool(std::string(VERDLES_PANEL_LIBRARY) + " --diagram " + output("default.svg")));
        json = new ToolRun(runTool(std::string(VERDLES_PANEL_LIBRARY) + " --json"));
    }
    static void TearDownTestSuite()
    {
        delete trace;
        delete json;
    }
    static ToolRun* trace;
    static ToolRun* json;
};

ToolRun* DefaultSession::trace = nullptr;
ToolRun* DefaultSession::json = nullptr;

TEST_F(DefaultSession, TheTraceShowsTheWholeLifecycle)
{
    EXPECT_EQ(trace->exitCode, 0) << trace->out << trace->err;
    std::size_t at = 0;
    for (const char* step : {"initialize", "LoadApplet", "Init", "sylvexLaunched", "SignInComplete",
                             "canSelfUpdate", "ShowProxyDialog", "NoSuchCommand", "SignedOut",
                             "finalize", "UnloadApplet"}) {
        at = trace->out.find(std::string("  ") + step + "  ", at);
        EXPECT_NE(at, std::string::npos) << step << " missing or out of order in\n" << trace->out;
        if (at == std::string::npos) {
            break;
        }
    }
    EXPECT_NE(trace->out.find("result: PASS"), std::string::npos);
}

TEST_F(DefaultSession, TheDiagramIsSvgWithTheLifelinesAndOneArrowPerMessageAndReply)
{
    VerdlesHost::XmlElement svg;
    std::string error;
    ASSERT_TRUE(VerdlesHost::ParseXmlTree(readFile(output("default.svg")), svg, error)) << error;
    EXPECT_EQ(svg.name, "svg");
    EXPECT_EQ(svg.attribute("xmlns"), "");  // a namespace declaration, not an attribute
    std::vector<std::string> lifelines;
    std::size_t messages = 0;
    std::size_t replies = 0;
    for (const VerdlesHost::XmlElement& group : svg.children) {
        if (group.attribute("class") == "lifeline") {
            lifelines.push_back(group.attribute("data-name"));
        }
        for (const VerdlesHost::XmlElement& child : group.children) {
            messages += child.name == "line" && child.attribute("class") == "message" ? 1 : 0;
            replies += child.name == "line" && child.attribute("class") == "reply" ? 1 : 0;
        }
    }
    const std::vector<std::string> expected = {"host",      "VerdlesPanel_BL", "core",
                                               "container", "localization",    "ui",
                                               "Zephyr_BL", "BrindlePanel_BL", "Aster_BL"};
    EXPECT_EQ(lifelines, expected);
    const std::size_t calls = countOf(json->out, "{\"kind\":\"call\"");
    const std::size_t sends = countOf(json->out, "{\"kind\":\"send\"");
    EXPECT_EQ(calls, 9u);
    EXPECT_GT(sends, 20u);
    EXPECT_EQ(messages, calls + sends);
    EXPECT_EQ(replies, calls + sends - countOf(json->out, "\"reply\":null"));
}

}  // namespace
