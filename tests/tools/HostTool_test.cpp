// verdles-host as its users run it: on the test plug-ins built beside this
// test (one well-behaved, one per fault) and on the real library.
#include <gtest/gtest.h>

#include <dirent.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <map>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include <libxml/xmlschemas.h>

#include "HeadlessBrowser.h"
#include "tools/verdles-host/json/JsonReader.h"
#include "tools/verdles-host/player/FaultPlan.h"
#include "tools/verdles-host/scenario/XmlTree.h"

namespace {

// The two streams are kept apart because several tests depend on which one a message takes: errors
// that stop a run go to standard error and leave standard output empty.
struct ToolRun {
    int exitCode = -1;
    std::string out;
    std::string err;
};

// A file that cannot be opened reads as an empty string, not as an error. The search through /proc
// and the test for a file in the wrong folder both rely on that.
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

/* The processes whose parent is this one: after a run of the tool, any
   process the tool left behind (this test reaps orphans, see below). */
std::vector<pid_t> ownChildren()
{
    std::vector<pid_t> children;
    DIR* proc = opendir("/proc");
    // When /proc could not be opened the condition is null at once and the list stays empty.
    // Entries that are not processes have no stat file of the expected form, so they are skipped
    // below for want of a closing parenthesis.
    while (const struct dirent* entry = proc != nullptr ? readdir(proc) : nullptr) {
        const std::string stat = readFile(std::string("/proc/") + entry->d_name + "/stat");
        // The command name stands in parentheses and may itself hold spaces and parentheses, so
        // the fields are counted from the last one. In "42 (a) b) S 7" the text after it is " S
        // 7": the state, then the parent 7.
        const std::size_t close = stat.rfind(')');
        if (close == std::string::npos) {
            continue;
        }
        std::istringstream fields(stat.substr(close + 1));
        std::string state;
        pid_t parent = 0;
        fields >> state >> parent;
        if (parent == getpid()) {
            // Only names that are numbers get here. An entry such as "self" also has a stat file,
            // but it describes this process, whose parent is another one.
            children.push_back(static_cast<pid_t>(std::stol(entry->d_name)));
        }
    }
    if (proc != nullptr) {
        closedir(proc);
    }
    return children;
}

/* Runs the tool with `arguments` (in `directory`, when given); the exit
   code is -1 unless it exited. Fails the test when a process outlives it:
   this process reaps orphans, so whatever the tool leaves comes here. */
ToolRun runTool(const std::string& arguments, const std::string& directory = "")
{
    // Static, so the setting is made once, before the first command starts. From then on the
    // kernel hands orphaned descendants to this process and not to init, without which ownChildren
    // could not see what the tool left behind.
    static const int reaper = prctl(PR_SET_CHILD_SUBREAPER, 1, 0, 0, 0);
    (void)reaper;
    // Named after this process too: the stress run of this program runs
    // beside the main one in the same folder.
    static int counter = 0;
    const std::string base = output("run" + std::to_string(getpid()) + "-" + std::to_string(++counter));
    // The paths are put in single quotes, the arguments are passed to the shell as they are. A
    // caller can therefore give several options in one string, but must quote a value with spaces
    // itself. If the cd fails, the tool does not start and the shell's failure becomes the exit
    // code.
    const std::string command = (directory.empty() ? std::string() : "cd '" + directory + "' && ") + "'" +
                                VERDLES_HOST_TOOL + "' " + arguments + " >'" + base + ".out' 2>'" + base +
                                ".err'";
    const int status = std::system(command.c_str());
    ToolRun run;
    run.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    run.out = readFile(base + ".out");
    run.err = readFile(base + ".err");
    std::remove((base + ".out").c_str());
    std::remove((base + ".err").c_str());
    // The shell has been waited for by now, so whatever is still a child of this process was left
    // by the tool. Strays are killed and reaped after they have been reported, so the next run
    // does not count them again.
    const std::vector<pid_t> strays = ownChildren();
    EXPECT_TRUE(strays.empty()) << strays.size() << " processes outlived verdles-host " << arguments;
    for (pid_t stray : strays) {
        kill(stray, SIGKILL);
        waitpid(stray, nullptr, 0);
    }
    return run;
}

// Moves on by one character after each hit, so overlapping matches would count too. With "\n" as
// the search text it gives the number of finished lines.
std::size_t countOf(const std::string& text, const std::string& what)
{
    std::size_t count = 0;
    for (std::size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) {
        ++count;
    }
    return count;
}

// Returns the JSON line of one check, or an empty string when the check did not report, which
// makes the caller's search in it fail. The key includes the closing quote, so a check is not
// confused with another whose name starts the same; it relies on kind and name being the first two
// fields, in that order.
std::string checkLine(const std::string& json, const std::string& check)
{
    const std::string key = "{\"kind\":\"check\",\"name\":\"" + check + "\"";
    const std::size_t at = json.find(key);
    return at == std::string::npos ? std::string() : json.substr(at, json.find('\n', at) - at);
}

/* The check names `validate --list` prints. */
std::vector<std::string> listedChecks()
{
    std::istringstream lines(runTool("validate --list").out);
    std::vector<std::string> names;
    std::string line;
    while (std::getline(lines, line)) {
        // The name ends at the first space; the description after it is dropped.
        names.push_back(line.substr(0, line.find(' ')));
    }
    return names;
}

TEST(HostToolValidate, TheWellBehavedPluginPassesEveryCheckOfTheGenericSession)
{
    // The number of checks comes from the tool itself, so a new check needs no change here. The
    // lower bound keeps an empty or cut-off list from turning the later comparison into a match
    // with "0 checks".
    const std::size_t checks = listedChecks().size();
    ASSERT_GE(checks, 16u);
    const ToolRun run = runTool(std::string("validate ") + VERDLES_TEST_PLUGIN_good);
    EXPECT_EQ(run.exitCode, 0) << run.out << run.err;
    EXPECT_NE(run.out.find("with the generic session (applet id test_plugin_good)"), std::string::npos)
        << run.out;
    EXPECT_NE(run.out.find(std::to_string(checks) + " checks: "), std::string::npos) << run.out;
    // The space before each number keeps "10 failed" from passing as "0 failed".
    EXPECT_NE(run.out.find(" 0 failed, 0 crashed, 0 timed out"), std::string::npos) << run.out;
    // The same plug-in with an id given by option: it replaces test_plugin_good, the id the
    // session uses by default. One check is enough, since only the heading is looked at.
    const ToolRun named = runTool(std::string("validate ") + VERDLES_TEST_PLUGIN_good +
                                  " --applet-id Notes_BL --check session-passes");
    EXPECT_NE(named.out.find("(applet id Notes_BL)"), std::string::npos) << named.out;
}

TEST(HostToolValidate, EveryCheckIsListedWithADescriptionAndReportsInThatOrder)
{
    const std::vector<std::string> names = listedChecks();
    const std::string help = runTool("--help").out;
    const std::string readme = readFile(data("../../../README.md"));
    // The list is the reference for two other places: each name must start a line of the help text
    // and have its own row in the README table. A new check therefore has to be added to both.
    for (const std::string& name : names) {
        EXPECT_NE(help.find("\n" + name + " "), std::string::npos) << name << " not in --help";
        EXPECT_NE(readme.find("| `" + name + "` |"), std::string::npos) << name << " not in the README";
    }
    // Three checks may run at a time here, so they can finish in another order than they were
    // started; the report must still follow the list.
    const ToolRun run = runTool(std::string("validate ") + VERDLES_TEST_PLUGIN_good + " --json -j 3");
    std::vector<std::string> reported;
    for (const std::string& name : names) {
        const std::size_t at = run.out.find("{\"kind\":\"check\",\"name\":\"" + name + "\"");
        EXPECT_NE(at, std::string::npos) << name;
        // The name just checked is pushed first, so the one before it is at size - 2. From the
        // second name on, its line must start after the first mention of its predecessor; a
        // predecessor that is absent gives npos, which no position exceeds, and fails as well.
        reported.push_back(name);
        EXPECT_TRUE(reported.size() < 2 ||
                    at > run.out.find("\"name\":\"" + reported[reported.size() - 2] + "\""))
            << name << " out of order";
    }
    EXPECT_NE(run.out.find("{\"kind\":\"result\""), std::string::npos);
}

struct FaultCase {
    const char* plugin;
    const char* arguments;  // further options, --check among them
    const char* check;      // the check whose result is named
    const char* result;     // passed, failed, crashed, timed-out, skipped
    const char* reason;     // a regular expression its reason must contain
};

TEST(HostToolValidate, EachMisbehaviourHasANamedResultAndLeavesNoProcess)
{
    // Each row runs one check on one plug-in. The reason is searched in a JSON line, where a quote
    // is written as a backslash and a quote, so the two dots in patterns such as "sent
    // ..LateHello" stand for those two characters. Rows with "passed" or "skipped" show that a
    // misbehaviour is held against the check it belongs to and not against its neighbours.
    const FaultCase cases[] =
    { {VERDLES_TEST_PLUGIN_NULL_REPLY, "", "replies-never-null", "failed",
       "processMessage returned null for"},
      {VERDLES_TEST_PLUGIN_CRASH, "", "invalid-records", "crashed", "crashed"},
      {VERDLES_TEST_PLUGIN_NEVER_RELEASE, "", "host-replies-released-once", "failed",
       "host replies never released"},
      {VERDLES_TEST_PLUGIN_READ_RELEASED, "", "host-replies-released-once", "failed",
       "read the host's reply to .*GetAppletRelationshipInfo.* after releasing it"},
      {VERDLES_TEST_PLUGIN_RELEASE_UNREAD, "", "host-replies-released-once", "failed",
       "released the reply to .*GetAppletRelationshipInfo.* without reading it"},
#if defined(VERDLES_SANITIZE)
      // Only the sanitizer's allocator tells whether a block was freed.
      {VERDLES_TEST_PLUGIN_KEEP_REPLIES, "--scenario " VERDLES_TOOL_TEST_DATA "/test-plugin.xml",
       "heap-replies-release", "failed", "left the reply allocated"},
#endif
      {VERDLES_TEST_PLUGIN_STDOUT, "", "silent-stdio", "failed", "wrote to standard output .*processing"},
      {VERDLES_TEST_PLUGIN_HANG, "--timeout 1", "no-calls-after-finalize", "timed-out",
       "timed out after 1 s"},
      {VERDLES_TEST_PLUGIN_HANG, "--cpu-limit 1 --timeout 60", "finalize-null-argument", "timed-out",
       "exceeded the CPU-time limit of 1 s"},
      {VERDLES_TEST_PLUGIN_NO_FINALIZE, "", "exports", "failed", "does not export finalize"},
      {VERDLES_TEST_PLUGIN_DATA_INITIALIZE, "", "exports", "failed",
       "does not export initialize .exported as data, not as a function."},
      {VERDLES_TEST_PLUGIN_NO_FINALIZE, "", "replies-never-null", "skipped", "needs the three entry points"},
      {VERDLES_TEST_PLUGIN_FORK, "--timeout 2", "replies-never-null", "passed", "every reply a text"},
      {VERDLES_TEST_PLUGIN_CLOSE_STDIO, "", "standard-streams-open", "failed",
       "closed standard input; closed standard output; closed standard error"},
      {VERDLES_TEST_PLUGIN_HOG_MEMORY, "--memory-limit 200", "unknown-command-empty", "failed",
       "exceeded the memory limit of 200 MiB"},
      {VERDLES_TEST_PLUGIN_FLOOD, "--output-limit 1", "unknown-command-empty", "failed",
       "exceeded the output limit of 1 MiB"},
      {VERDLES_TEST_PLUGIN_THREAD, "", "no-threads-after-finalize", "failed",
       "1 thread of the plug-in still running 0.5 s after finalize"},
      {VERDLES_TEST_PLUGIN_LATE_SEND, "", "no-calls-after-finalize", "failed", "sent ..LateHello"},
      {VERDLES_TEST_PLUGIN_UNTERMINATED, "", "replies-terminated", "failed",
       "the reply to ..VerdlesHostNoSuchCommand.. does not end with a NUL inside the memory it lives in"},
      {VERDLES_TEST_PLUGIN_UNTERMINATED, "", "unknown-command-empty", "passed", "empty reply"},
      {VERDLES_TEST_PLUGIN_NULL_INIT_OK, "", "initialize-null-arguments", "failed",
       "initialize\\(null, record\\) returned 1"},
      {VERDLES_TEST_PLUGIN_NULL_FINAL_OK, "", "finalize-null-argument", "failed",
       "finalize\\(null\\) returned 1"},
      {VERDLES_TEST_PLUGIN_UNKNOWN_ANSWERED, "", "unknown-command-empty", "failed",
       "the reply was ..UnknownCommand"},
      {VERDLES_TEST_PLUGIN_NEVER_RELEASE, "", "session-passes", "failed", "host replies were never released"},
      {VERDLES_TEST_PLUGIN_FINALIZE_FAILS, "", "finalize-succeeds", "failed",
       "finalize after the session returned 0"},
      {VERDLES_TEST_PLUGIN_V1_REFUSED, "", "record-versions", "failed",
       "..VerdlesHostNoSuchCommand.. version 1 was refused"},
      {VERDLES_TEST_PLUGIN_STATEFUL, "--scenario " VERDLES_TOOL_TEST_DATA "/stateful.xml", "record-versions",
       "passed", "got the same 3 replies"},
      {VERDLES_TEST_PLUGIN_FRAGILE, "", "survives-faulty-services", "crashed",
       "with --faults [0-9]+: plugin misbehaving: crashed.* during step 1 \\(initialize\\)"},
    };
    for (const FaultCase& fault : cases) {
        // The options of the row come last, so a row can add its own scenario or limits to the
        // common command line.
        const ToolRun run = runTool(std::string("validate ") + fault.plugin + " --json --check " +
                                    fault.check + " " + fault.arguments);
        // A skipped check does not fail the run, so it shares exit status 0 with a passed one.
        const bool passes = std::string(fault.result) == "passed" || std::string(fault.result) == "skipped";
        EXPECT_EQ(run.exitCode, passes ? 0 : 1) << fault.plugin << "\n" << run.out << run.err;
        const std::string line = checkLine(run.out, fault.check);
        EXPECT_NE(line.find(std::string("\"result\":\"") + fault.result + "\""), std::string::npos)
            << fault.plugin << ": " << line;
        EXPECT_TRUE(std::regex_search(line, std::regex(fault.reason))) << fault.plugin << ": " << line;
        EXPECT_NE(run.out.find("{\"kind\":\"result\""), std::string::npos) << run.out;
    }
}

TEST(HostToolValidate, AForkedChildThatOutlivesItsCallIsKilledWithItsCheck)
{
    const std::string pids = output("forked.pids");
    std::remove(pids.c_str());
    // The variable reaches the plug-in by inheritance through the shell and the tool. It is taken
    // back right after the run, so later runs in this program do not write to the same file.
    setenv("VERDLES_TEST_PID_FILE", pids.c_str(), 1);
    const ToolRun run = runTool(std::string("validate ") + VERDLES_TEST_PLUGIN_FORK + " --timeout 5");
    unsetenv("VERDLES_TEST_PID_FILE");
    EXPECT_EQ(run.exitCode, 0) << run.out << run.err;
    // The first "timed" in the output has to be the one of the closing counts, which is followed
    // by "out, ". A check that timed out would put an earlier one in front of it, and the two
    // positions would differ.
    EXPECT_EQ(run.out.find("timed"), run.out.find("timed out, "));  // no check timed out
    std::istringstream lines(readFile(pids));
    std::size_t forked = 0;
    // Signal 0 is not delivered; kill only reports whether the process exists. A killed child that
    // nobody had waited for would still exist, but runTool has reaped what came to this process
    // before this point.
    for (std::string pid; std::getline(lines, pid); ++forked) {
        EXPECT_NE(kill(static_cast<pid_t>(std::stol(pid)), 0), 0) << "forked child " << pid << " still runs";
    }
    // With an empty file the loop above would check nothing, so the test also demands that the
    // plug-in did fork, and more than three times.
    EXPECT_GT(forked, 3u);
}

/* Statistical: run by the test HostTool_stress (label stress), not with the
   rest of this program. Each check's process ends while the thread still
   runs (busy in the plug-in's code, or about to call the host): a moment in
   which the thread could change a verdict shows only as a run that differs
   from the first, so it takes many runs. A check run alone leaves the thread
   a core of its own, so that it reaches such a moment soonest. The verdicts
   of one run are checked with the other misbehaviours above. */
TEST(HostToolStress, AThreadLeftRunningAfterFinalizeGivesTheSameResultsEveryRun)
{
    // The strings include the padding of the result column: 25 characters of name and 3 spaces, or
    // 23 and 5, both 28, as for the 26 and 2 of the check looked for below. A longer check name
    // that widens the column would need these strings changed.
    const struct {
        const char* plugin;
        const char* failing;
    } cases[] = {
        {VERDLES_TEST_PLUGIN_THREAD, "no-threads-after-finalize   failed"},
        {VERDLES_TEST_PLUGIN_LATE_SEND, "no-calls-after-finalize     failed"},
    };
    for (const auto& each : cases) {
        // The first run is the reference, checked for the expected verdicts before the others are
        // held against it. The comparison covers the whole text, so the report may not contain
        // anything that varies between runs, such as times or process ids.
        const std::string first = runTool(std::string("validate ") + each.plugin).out;
        EXPECT_NE(first.find(each.failing), std::string::npos) << first;
        EXPECT_NE(first.find("host-replies-released-once  passed"), std::string::npos) << first;
        // The trailing space picks the result of a check; in the closing counts the word is
        // followed by a comma, so it does not match there.
        EXPECT_EQ(first.find("crashed "), std::string::npos) << first;
        // Runs 2 to 30 for each plug-in, each with a full validation and one check alone. The
        // assertions are fatal, so the test stops at the first run that differs and names it.
        for (int run = 2; run <= 30; ++run) {
            const std::string again = runTool(std::string("validate ") + each.plugin).out;
            ASSERT_EQ(again, first) << each.plugin << ", run " << run;
            const std::string alone =
                runTool(std::string("validate ") + each.plugin + " --check host-replies-released-once").out;
            ASSERT_NE(alone.find("host-replies-released-once  passed"), std::string::npos) << alone;
        }
    }
}

TEST(HostToolValidate, ALoadErrorIsOneLineAndExitStatusTwo)
{
    const std::string notElf = output("not-a-plugin.so");
    // The stream is a temporary: it is flushed and closed at the end of the statement, so the file
    // is complete before the tool opens it. The same form is used for the other small files
    // written in these tests.
    std::ofstream(notElf) << "not a shared library\n";
    for (const std::string& plugin : {std::string("/nonexistent/plugin.so"), notElf}) {
        const ToolRun run = runTool("validate " + plugin);
        // Status 2 means that the work could not be started, as opposed to 1 for a plug-in or an
        // expectation that failed. Nothing is printed to standard output in that case, so a reader
        // of the report is not given half a result.
        EXPECT_EQ(run.exitCode, 2) << run.out << run.err;
        EXPECT_TRUE(run.out.empty()) << run.out;
        EXPECT_EQ(countOf(run.err, "\n"), 1u) << run.err;
        EXPECT_NE(run.err.find("cannot load the plug-in"), std::string::npos) << run.err;
    }
}

TEST(HostToolRun, PathsThatCannotBeUsedSayWhatTheyAre)
{
    const std::string unreadable = output("unreadable.xml");
    // When the test is repeated in the same folder by a user other than root, this open fails
    // quietly because the old file still has mode 0, and the old file then serves as well.
    std::ofstream(unreadable) << "<scenario/>";
    chmod(unreadable.c_str(), 0);
    const std::string foreign = output("foreign.so");
    {
        // The start of an ELF shared object for 64-bit ARM (or x86-64 on an
        // ARM machine): a plug-in built for another machine.
        std::ofstream file(foreign, std::ios::binary);
        const unsigned char header[] = {
            0x7f,
            'E',
            'L',
            'F',
            2,
            1,
            1,
            0,
            0,
            0,
            0,
            0,
            0,
            0,
            0,
            0,
            3,
            0,
#if defined(__aarch64__)
            0x3e,
#else
            0xb7,
#endif
            0
        };
        // The file holds nothing beyond these bytes. The stream ends with the enclosing block, so
        // they are on disk before the tool reads them.
        file.write(reinterpret_cast<const char*>(header), sizeof header);
    }
    // The same kind of slip is tried in different places: as scenario, as plug-in, as recording
    // and as the only argument. The error is a plain substring, not a pattern, and the loop also
    // asks for exactly one line, so a cause must not be reported twice.
    const struct {
        std::string arguments;
        std::string error;
    } cases[] = {
        {std::string(VERDLES_TEST_PLUGIN_good) + " --scenario " + VERDLES_TOOL_TEST_DATA,
         std::string(VERDLES_TOOL_TEST_DATA) + ": is a folder, not a file"},
        {std::string(VERDLES_TEST_PLUGIN_good) + " --scenario /nonexistent/s.xml",
         "/nonexistent/s.xml: no such file"},
        {"validate " + foreign, "cannot load the plug-in: " + foreign + " is built for "},
        {"validate /nonexistent/plugin.so", "cannot load the plug-in: /nonexistent/plugin.so no such file"},
        {std::string(VERDLES_TOOL_TEST_DATA), "is a folder, not a file"},
        {"compare /nonexistent/r.jsonl", "/nonexistent/r.jsonl: no such file"},
        {std::string("validate ") + VERDLES_TOOL_TEST_DATA + "/stateful.xml", "is not an ELF shared library"},
    };
    for (const auto& item : cases) {
        const ToolRun run = runTool(item.arguments);
        EXPECT_EQ(run.exitCode, 2) << item.arguments;
        EXPECT_EQ(countOf(run.err, "\n"), 1u) << run.err;
        EXPECT_NE(run.err.find(item.error), std::string::npos) << item.arguments << ": " << run.err;
    }
    if (geteuid() != 0) {  // root reads any file
        const ToolRun run = runTool(std::string(VERDLES_TEST_PLUGIN_good) + " --scenario " + unreadable);
        EXPECT_NE(run.err.find("cannot be read: Permission denied"), std::string::npos) << run.err;
    }
}

TEST(HostToolRun, AnExpectationThatMatchesNothingNamesTheTargetOrCommandMeant)
{
    // The session is sound and the plug-in does forward Init to the UI; only the two expectations
    // are misspelt, one in the target and one in the command. The message must offer the nearest
    // known name, which for a command comes from what the target received.
    const std::string scenario = output("slips.xml");
    std::ofstream(scenario)
        << "<scenario><session><initialize/><send command='Init'/><finalize/></session>"
           "<expect><received to='prefs'/><received to='ui' command='Int'/></expect></scenario>";
    const ToolRun run = runTool(std::string(VERDLES_TEST_PLUGIN_good) + " --scenario " + scenario);
    EXPECT_EQ(run.exitCode, 1);
    EXPECT_NE(run.out.find("nothing reached prefs (did you mean 'preferences'?)"), std::string::npos)
        << run.out;
    EXPECT_NE(run.out.find("ui got \"Init\" (did you mean 'Init'?)"), std::string::npos) << run.out;
}

TEST(HostToolValidate, TheApplet_sOwnScenarioDrivesTheSessionChecks)
{
    // The option --check can be repeated, and the two add up. With a scenario the session checks
    // play that one in place of the generic session, so its nine expectations are judged inside a
    // validation too.
    const ToolRun run =
        runTool(std::string("validate ") + VERDLES_TEST_PLUGIN_good + " --scenario " +
                data("test-plugin.xml") + " --check session-passes --check replies-never-null");
    EXPECT_EQ(run.exitCode, 0) << run.out << run.err;
    EXPECT_NE(run.out.find("with the scenario \"test-plugin\""), std::string::npos) << run.out;
    EXPECT_NE(run.out.find("9 expectations met"), std::string::npos) << run.out;
    EXPECT_NE(run.out.find("5 messages, every reply a text"), std::string::npos) << run.out;
}

TEST(HostToolValidate, InProcessRunsWithoutForkingAndSkipsWhatNeedsAProcess)
{
    // Without a process of its own the check of the standard streams cannot run and is skipped,
    // which does not spoil the exit status. The check with invalid records is carried out all the
    // same, in this case in the tool's own process.
    const ToolRun run = runTool(std::string("validate ") + VERDLES_TEST_PLUGIN_good + " --in-process --json");
    EXPECT_EQ(run.exitCode, 0) << run.out << run.err;
    EXPECT_NE(checkLine(run.out, "silent-stdio").find("\"result\":\"skipped\""), std::string::npos)
        << run.out;
    EXPECT_NE(checkLine(run.out, "invalid-records").find("\"result\":\"passed\""), std::string::npos)
        << run.out;
}

// The counterpart to the table of misbehaviours: a plug-in with one fault must still pass the
// checks that have nothing to do with it. The exit code is not looked at, since the check for
// released replies fails this run.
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
    EXPECT_NE(run.out.find("with the default session"), std::string::npos) << run.out;
    // For the real library not even a skipped check is accepted, so a check that quietly stops
    // applying to it shows up here.
    EXPECT_NE(run.out.find(" 0 failed, 0 crashed, 0 timed out, 0 skipped"), std::string::npos) << run.out;
}

struct SessionEndCase {
    const char* plugin;
    const char* arguments;
    const char* end;  // a regular expression the named end must match
};

TEST(HostToolSession, WhateverThePluginDoesTheTraceUpToThenAndTheEndAreShown)
{
    // All the plug-ins play the same scenario, so the step numbers in the expected ends are fixed:
    // 1 is initialize, 2 Init, 3 canSelfUpdate and 6 finalize. A step added to that scenario
    // shifts them.
    const std::string scenario = " --scenario " + data("test-plugin.xml");
    // Most crashes leave room after "crashed", because a sanitizer build describes them in its own
    // words. Signal 9 can be named exactly, as a process cannot catch it and no report can take
    // its place.
    const SessionEndCase cases[] = {
        {VERDLES_TEST_PLUGIN_EXIT, "", "ended the process with status 0 during step 3 \\(canSelfUpdate\\)"},
        {VERDLES_TEST_PLUGIN_ABORT, "", "crashed.* during step 3 \\(canSelfUpdate\\)"},
        {VERDLES_TEST_PLUGIN_KILL, "",
         "crashed with signal 9 \\(Killed\\) during step 3 \\(canSelfUpdate\\)"},
        {VERDLES_TEST_PLUGIN_CRASH, "", "crashed.* during step 2 \\(Init\\)"},
        {VERDLES_TEST_PLUGIN_HANG_INITIALIZE, "--timeout 1",
         "timed out after 1 s during step 1 \\(initialize\\)"},
        {VERDLES_TEST_PLUGIN_HANG, "--timeout 1", "timed out after 1 s during step 6 \\(finalize\\)"},
        {VERDLES_TEST_PLUGIN_THREAD, "", "1 thread of the plug-in still running after finalize"},
        {VERDLES_TEST_PLUGIN_LATE_SEND, "", "sent \"LateHello\" after finalize"},
        {VERDLES_TEST_PLUGIN_CLOSE_STDIO, "", "closed standard output"},
    };
    for (const SessionEndCase& item : cases) {
        for (const char* format : {"", " --json"}) {
            ToolRun run = runTool(std::string(item.plugin) + scenario + " " + item.arguments + format);
            // Replaces a backslash followed by a quote with the quote alone, so one pattern such
            // as sent "LateHello" fits the trace and the JSON output.
            run.out = std::regex_replace(run.out, std::regex("\\\\\""), "\"");  // JSON's escaped quotes
            EXPECT_EQ(run.exitCode, 1) << item.plugin << format << "\n" << run.out << run.err;
            EXPECT_TRUE(
                std::regex_search(run.out, std::regex("plugin misbehaving: " + std::string(item.end))))
                << item.plugin << format << "\n"
                << run.out;
            // The steps before the end are all there, and so is the result.
            EXPECT_NE(run.out.find("GetAppletRelationshipInfo"), std::string::npos) << item.plugin << "\n"
                                                                                    << run.out;
            // The two formats write the verdict differently, so either form will do; one of them
            // has to be there even when the plug-in took its process down.
            EXPECT_TRUE(run.out.find("result: FAIL") != std::string::npos ||
                        run.out.find("{\"kind\":\"result\",\"passed\":false") != std::string::npos)
                << item.plugin << format << "\n"
                << run.out;
        }
    }
    // What the plug-in printed right before it ended the process, still in a
    // C buffer at that moment, is shown all the same.
    const ToolRun aborted = runTool(std::string(VERDLES_TEST_PLUGIN_ABORT) + scenario);
    EXPECT_NE(aborted.err.find("last words before abort"), std::string::npos) << aborted.err;
}

// The diagram path is relative and the tool is started in the output folder. It must be resolved
// there before the plug-in moves to another directory, or the file would land beside wherever the
// plug-in went. The process id in the name keeps a file of an earlier run from satisfying the
// test.
TEST(HostToolSession, OutputPathsAreFixedBeforeThePluginCanChangeDirectory)
{
    const std::string name = "chdir-" + std::to_string(getpid()) + ".svg";
    const ToolRun run =
        runTool(std::string(VERDLES_TEST_PLUGIN_CHDIR) + " --diagram " + name, VERDLES_TOOL_TEST_OUTPUT);
    EXPECT_EQ(run.exitCode, 0) << run.out << run.err;
    EXPECT_FALSE(readFile(output(name)).empty());
    EXPECT_TRUE(readFile("/" + name).empty());
}

TEST(HostToolSession, AnotherAppletGetsTheGenericSession)
{
    const ToolRun run = runTool(std::string(VERDLES_TEST_PLUGIN_good) + " --json");
    EXPECT_EQ(run.exitCode, 0) << run.out << run.err;
    EXPECT_NE(run.out.find("\"scenario\":\"generic\""), std::string::npos) << run.out;
    EXPECT_NE(run.out.find("<appletID>test_plugin_good</appletID>"), std::string::npos) << run.out;
    EXPECT_EQ(run.out.find("VerdlesPanel_BL"), std::string::npos) << run.out;
    // The generic session comes to three host calls in all, and its records carry the plug-in's
    // own id, not the panel's.
    EXPECT_EQ(countOf(run.out, "{\"kind\":\"call\""), 3u) << run.out;
}

/* The first seed whose plan makes the first reply null. */
int seedThatNullsTheFirstReply()
{
    // Asks the fault plan itself, linked into this test, instead of fixing a number that would go
    // stale when the plan changes. Each seed gets a fresh plan and a single reply, since only the
    // first decision matters. Returns -1 when none of the 64 seeds fits, which the caller turns
    // into a failure.
    for (int seed = 0; seed < 64; ++seed) {
        VerdlesHost::FaultPlan plan(static_cast<std::uint32_t>(seed));
        std::string what;
        if (plan.apply(SimulatedHost::Reply::Text("x"), what).isNull) {
            return seed;
        }
    }
    return -1;
}

TEST(HostToolSession, AFaultPlanIsReproduciblePrintedAndCatchesAFragilePlugin)
{
    // Two runs with one seed must print the same text from start to end. The panel library has to
    // survive the replaced replies, and as these also change what the session achieves, the
    // expectations are not judged and cannot fail the run.
    const ToolRun first = runTool(std::string(VERDLES_PANEL_LIBRARY) + " --faults 5");
    const ToolRun again = runTool(std::string(VERDLES_PANEL_LIBRARY) + " --faults 5");
    EXPECT_EQ(first.exitCode, 0) << first.out << first.err;
    EXPECT_NE(first.out.find("fault plan of seed 5"), std::string::npos) << first.out;
    EXPECT_NE(first.out.find("expectations: not judged under injected faults"), std::string::npos);
    EXPECT_GT(countOf(first.out, "~ the reply to"), 5u) << first.out;
    EXPECT_EQ(first.out, again.out);
    const int seed = seedThatNullsTheFirstReply();
    ASSERT_GE(seed, 0);
    // The fragile plug-in's first reply is the one to its query during initialize, so the seed
    // found above makes exactly that reply null.
    const ToolRun fragile =
        runTool(std::string(VERDLES_TEST_PLUGIN_FRAGILE) + " --faults " + std::to_string(seed));
    EXPECT_EQ(fragile.exitCode, 1);
    // In these patterns a dot does not match a line break, so the crash must be reported on the
    // line directly below the replaced reply, with nothing in between.
    EXPECT_TRUE(std::regex_search(fragile.out,
                                  std::regex("~ the reply to \"GetAppletRelationshipInfo\" was replaced: "
                                             "null\n.*! plugin misbehaving: crashed")))
        << fragile.out;
}

TEST(HostToolSession, ARecordedSessionReplaysAsARegressionTest)
{
    const std::string recorded = output("test-plugin.jsonl");
    // The first of three stages: record a passing session, replay it unchanged, then replay it
    // against a plug-in with another reply. The later stages need the file, hence the fatal
    // assertion.
    const ToolRun record = runTool(std::string(VERDLES_TEST_PLUGIN_good) + " --scenario " +
                                   data("test-plugin.xml") + " --record " + recorded);
    ASSERT_EQ(record.exitCode, 0) << record.out << record.err;
    // Given the recording alone, compare takes the plug-in from it; a second argument, as used
    // below, puts another plug-in in its place.
    const ToolRun same = runTool("compare " + recorded);
    EXPECT_EQ(same.exitCode, 0) << same.out << same.err;
    EXPECT_NE(same.out.find("same: every host call answered and every message sent as recorded"),
              std::string::npos)
        << same.out;
    // This plug-in answers canSelfUpdate with 0 where 1 was recorded. One changed reply makes two
    // lines, the recorded one with a minus and the replayed one with a plus, which is the count
    // asked for at the end.
    const ToolRun changed = runTool("compare " + recorded + " " + VERDLES_TEST_PLUGIN_CHANGED);
    EXPECT_EQ(changed.exitCode, 1) << changed.out << changed.err;
    EXPECT_NE(changed.out.find("- step 3 (canSelfUpdate) processMessage \"canSelfUpdate\": returns "
                               "\"<response><canSelfUpdate>1</canSelfUpdate></response>\""),
              std::string::npos)
        << changed.out;
    EXPECT_NE(changed.out.find("+ step 3 (canSelfUpdate) processMessage \"canSelfUpdate\": returns "
                               "\"<response><canSelfUpdate>0</canSelfUpdate></response>\""),
              std::string::npos)
        << changed.out;
    EXPECT_NE(changed.out.find("2 lines differ"), std::string::npos) << changed.out;
}

TEST(HostToolSession, TheDefaultSessionRecordedAndReplayedAgainstThePanelIsTheSame)
{
    const std::string recorded = output("default.jsonl");
    ASSERT_EQ(runTool(std::string(VERDLES_PANEL_LIBRARY) + " --record " + recorded).exitCode, 0);
    EXPECT_EQ(readFile(recorded).find("hunter2"), std::string::npos);  // secrets masked
    // The recording holds masked values only, yet the replay must count as the same. Both sides of
    // the comparison therefore have to be masked alike.
    const ToolRun same = runTool("compare " + recorded + " " + VERDLES_PANEL_LIBRARY);
    EXPECT_EQ(same.exitCode, 0) << same.out << same.err;
    const ToolRun changed = runTool("compare " + recorded + " " + VERDLES_TEST_PLUGIN_CHANGED + " --json");
    EXPECT_EQ(changed.exitCode, 1);
    EXPECT_NE(changed.out.find("{\"kind\":\"difference\",\"side\":\"recorded\""), std::string::npos)
        << changed.out;
}

TEST(HostToolSession, ADiffShowsTheHostCallsInTheirOrder)
{
    // Every call differs and the replay sends nothing: each call's recorded
    // lines still come before its replayed ones, and before the next call.
    const std::string recorded = output("stateful.jsonl");
    // The recording comes from one plug-in and the replay from another that returns null, so the
    // two sides have next to nothing in common and the order of the lines is put to the test.
    ASSERT_EQ(runTool(std::string(VERDLES_TEST_PLUGIN_STATEFUL) + " --scenario " + data("stateful.xml") +
                      " --record " + recorded)
                  .exitCode,
              0);
    const std::string diff = runTool("compare " + recorded + " " + VERDLES_TEST_PLUGIN_NULL_REPLY).out;
    std::istringstream lines(diff);
    int lastStep = 0;
    for (std::string line; std::getline(lines, line);) {
        std::smatch step;
        // Matches removed, added and common lines alike and picks out their step. Equal numbers
        // are allowed, since one step can have several lines; a smaller one would mean that a call
        // was shown after a later call.
        if (std::regex_search(line, step, std::regex("^[-+ ] step ([0-9]+) "))) {
            EXPECT_GE(std::stoi(step[1]), lastStep) << line << "\n" << diff;
            lastStep = std::stoi(step[1]);
        }
    }
    // Reaching step 5 also proves that the pattern matched at all; with no matching line the value
    // would still be 0.
    EXPECT_EQ(lastStep, 5) << diff;
}

TEST(HostToolRun, AMissingExportIsNamed)
{
    // Three failures before the session starts, each with status 2: one entry point absent, all
    // three absent, and no file. The advice about link options must appear in the second case
    // only, because a plug-in that exports some of its functions was evidently linked to export
    // them.
    const ToolRun run = runTool(VERDLES_TEST_PLUGIN_NO_FINALIZE);
    EXPECT_EQ(run.exitCode, 2);
    EXPECT_NE(run.err.find("does not export finalize"), std::string::npos) << run.err;
    EXPECT_EQ(run.err.find("applet_ldflags"), std::string::npos) << run.err;
    // None exported: the kit's link options are named.
    const ToolRun hidden = runTool(VERDLES_TEST_PLUGIN_HIDDEN);
    EXPECT_EQ(hidden.exitCode, 2);
    EXPECT_NE(hidden.err.find("does not export initialize, processMessage and finalize"), std::string::npos)
        << hidden.err;
    EXPECT_NE(hidden.err.find("applet_ldflags verdles-panel-framework"), std::string::npos) << hidden.err;
    const ToolRun missing = runTool("/nonexistent/plugin.so");
    EXPECT_EQ(missing.exitCode, 2);
    EXPECT_NE(missing.err.find("cannot load the plug-in"), std::string::npos) << missing.err;
}

TEST(HostToolRun, ExpectationsOfEveryKindHold)
{
    const ToolRun run =
        runTool(std::string(VERDLES_TEST_PLUGIN_good) + " --scenario " + data("test-plugin.xml"));
    EXPECT_EQ(run.exitCode, 0) << run.out << run.err;
    // The same scenario file is used for a validation further up, which reports nine expectations
    // as well; both numbers change when the file gains or loses one.
    EXPECT_NE(run.out.find("expectations: 9 passed, 0 failed"), std::string::npos) << run.out;
}

TEST(HostToolRun, AFalseExpectationFailsTheRunByName)
{
    // The scenario has three expectations, one true and two false. Both false ones must be named
    // on standard error with what was wanted and what came.
    const ToolRun run =
        runTool(std::string(VERDLES_TEST_PLUGIN_good) + " --scenario " + data("false-expectation.xml"));
    EXPECT_EQ(run.exitCode, 1);
    EXPECT_NE(
        run.err.find("expectation failed: the UI hears about Init twice: it arrived 1 time instead of 2"),
        std::string::npos)
        << run.err;
    EXPECT_NE(
        run.err.find(
            "expectation failed: Init answers Failure: expected \"Failure\", the reply was \"Success\""),
        std::string::npos)
        << run.err;
    // The colon decides here: the false expectation's name begins with the same words and goes on
    // with "twice", so only the true one could match this text.
    EXPECT_EQ(run.err.find("expectation failed: the UI hears about Init:"), std::string::npos) << run.err;
    EXPECT_NE(run.out.find("result: FAIL"), std::string::npos);
    // Expected and actual side by side, in the trace and in JSON.
    EXPECT_NE(run.out.find("            expected: \"Failure\"\n            actual:   \"Success\"\n"),
              std::string::npos)
        << run.out;
    const ToolRun json = runTool(std::string(VERDLES_TEST_PLUGIN_good) + " --json --scenario " +
                                 data("false-expectation.xml"));
    // Quotes inside a value are escaped in JSON, and escaped again for the C++ string. The same
    // reason, expected and actual texts appear as in the trace, so both outputs draw on one
    // judgement.
    EXPECT_NE(json.out.find(
                  "\"passed\":false,\"reason\":\"it arrived 1 time instead of 2; ui got \\\"Init\\\"\","
                  "\"expected\":\"\\\"Init\\\" to ui, 2 times\",\"actual\":\"1 time; ui got \\\"Init\\\"\"}"),
              std::string::npos)
        << json.out;
}

/* The documented fields of each kind of line: those always there, then
   those that may be. */
struct LineSchema {
    std::vector<std::string> always;
    std::vector<std::string> sometimes;
};

// Shared by two kinds of line: a send always has these fields, while a call has them only
// sometimes. A field added to the records is entered here once for both.
const std::vector<std::string> kRecordFields = {
    "structVersion", "targetType",    "targetID",         "targetVersion", "targetInstanceID",
    "sourceID",      "sourceVersion", "sourceInstanceID", "requestID",     "isAsync",
    "enableLog",     "mainThread",    "isMsgExternal",    "nullTexts"};

std::vector<std::string> with(std::vector<std::string> fields, const std::vector<std::string>& more)
{
    // The first list is taken by value, so the shared constant stays as it is and the caller gets
    // an extended copy.
    fields.insert(fields.end(), more.begin(), more.end());
    return fields;
}

/* Every line parses (no key twice), and has exactly the documented keys of
   its kind, `kind` first. */
void expectSchema(const std::string& output, const std::map<std::string, LineSchema>& schema)
{
    std::istringstream lines(output);
    std::size_t count = 0;
    for (std::string line; std::getline(lines, line); ++count) {
        VerdlesHost::JsonValue value;
        std::string error;
        // The fatal assertions end this function only, not the test that called it, so the
        // remaining output formats are still checked. That is also why it returns void.
        ASSERT_TRUE(VerdlesHost::ParseJson(line, value, error)) << error << "\n" << line;
        ASSERT_FALSE(value.members.empty()) << line;
        EXPECT_EQ(value.members.front().first, "kind") << line;
        const auto kind = schema.find(value.text("kind"));
        ASSERT_NE(kind, schema.end()) << line;
        for (const std::string& key : kind->second.always) {
            EXPECT_NE(value.find(key), nullptr) << key << " missing in " << line;
        }
        // The check runs both ways: the loop above finds a documented field that is absent, this
        // one a field that nobody documented. New output fields therefore fail here until the
        // table is extended.
        for (const auto& member : value.members) {
            const auto& known = kind->second;
            EXPECT_TRUE(member.first == "kind" ||
                        std::count(known.always.begin(), known.always.end(), member.first) +
                                std::count(known.sometimes.begin(), known.sometimes.end(), member.first) !=
                            0)
                << member.first << " is not documented for " << line;
        }
    }
    // Output without lines would pass the loop unseen; a complete output has at least a first line
    // and a result.
    EXPECT_GT(count, 1u) << output;
}

TEST(HostToolRun, JsonLinesOfEveryModeHaveTheDocumentedFields)
{
    // For each kind of line, the fields it must have and then those it may have. A kind that is
    // not in this table fails the test.
    const std::map<std::string, LineSchema> session = {
        {"session", {{"scenario", "description", "plugin"}, {"faultSeed", "faultPlan"}}},
        {"call",
         {{"seq", "step", "stepID", "function", "from", "to", "command", "payload", "reply", "replyHeap",
           "replyReleased"},
          with(kRecordFields, {"unfinished"})}},
        {"send",
         {with(kRecordFields, {"seq", "step", "depth", "from", "to", "command", "payload", "reply",
                               "replyHeap", "releases"}),
          {}}},
        {"log", {{"step", "level", "module", "component", "text"}, {}}},
        {"fault", {{"step", "text"}, {}}},
        {"injected", {{"step", "text"}, {}}},
        {"summary",
         {{"hostCalls", "messagesPerTarget", "hostRepliesHandedOut", "hostRepliesReleased",
           "hostRepliesOutstanding", "pluginHeapReplies", "pluginRepliesReleased", "faults", "notes",
           "stillLoaded", "lifelines"},
          {}}},
        {"expectation", {{"name", "passed", "reason", "expected", "actual"}, {}}},
        {"result", {{"passed"}, {"end", "expectationsSkipped"}}},
    };
    // Chosen for the lines they bring about: failed expectations, injected faults, a session cut
    // short by the plug-in, and the real library. SCOPED_TRACE adds the arguments to a failure,
    // which otherwise would show only the line.
    for (const std::string& arguments :
         {std::string(VERDLES_TEST_PLUGIN_good) + " --scenario " + data("false-expectation.xml"),
          std::string(VERDLES_TEST_PLUGIN_FRAGILE) + " --scenario " + data("test-plugin.xml") + " --faults 3",
          std::string(VERDLES_TEST_PLUGIN_EXIT) + " --scenario " + data("test-plugin.xml"),
          std::string(VERDLES_PANEL_LIBRARY)}) {
        SCOPED_TRACE(arguments);
        expectSchema(runTool(arguments + " --json").out, session);
    }
    const std::map<std::string, LineSchema> validate = {
        {"check", {{"name", "result", "passed", "reason"}, {}}},
        {"result", {{"plugin", "session", "passed", "checks", "counts"}, {}}},
    };
    const ToolRun checks = runTool(std::string("validate ") + VERDLES_TEST_PLUGIN_good + " --json");
    expectSchema(checks.out, validate);
    VerdlesHost::JsonValue result;
    std::string error;
    // Takes the last result line up to the end of the output, including the line break, which the
    // parser has to accept.
    ASSERT_TRUE(
        VerdlesHost::ParseJson(checks.out.substr(checks.out.rfind("{\"kind\":\"result\"")), result, error));
    EXPECT_TRUE(result.flag("passed"));
    // In a passing run the passed and skipped checks add up to the total, so no check is lost
    // between the counts and none sits under another result.
    EXPECT_EQ(result.find("counts")->integer("passed") + result.find("counts")->integer("skipped"),
              result.integer("checks"));
    const std::string recorded = output("schema.jsonl");
    runTool(std::string(VERDLES_TEST_PLUGIN_good) + " --scenario " + data("test-plugin.xml") + " --record " +
            recorded);
    // Compared with the changed plug-in and not with the recorded one, since an identical replay
    // would have no difference line to check.
    expectSchema(runTool("compare " + recorded + " " + VERDLES_TEST_PLUGIN_CHANGED + " --json").out,
                 {{"difference", {{"side", "line"}, {}}},
                  {"result", {{"recording", "plugin", "same", "differences", "notes"}, {}}}});
}

/* Whether the file is valid against the JUnit schema, with libxml2's
   complaint when not. */
::testing::AssertionResult validJunit(const std::string& path)
{
    // Builds the parser, the schema and the validator from one another and frees them in the
    // opposite order, as the validator refers to the schema. Only 0 counts as valid; an error
    // code, or the -1 used when no validator could be made, fails with the number and the whole
    // file in the message.
    xmlSchemaParserCtxtPtr parser = xmlSchemaNewParserCtxt(data("junit.xsd").c_str());
    xmlSchemaPtr schema = xmlSchemaParse(parser);
    xmlSchemaValidCtxtPtr validator = xmlSchemaNewValidCtxt(schema);
    const int result = validator != nullptr ? xmlSchemaValidateFile(validator, path.c_str(), 0) : -1;
    xmlSchemaFreeValidCtxt(validator);
    xmlSchemaFree(schema);
    xmlSchemaFreeParserCtxt(parser);
    if (result == 0) {
        return ::testing::AssertionSuccess();
    }
    return ::testing::AssertionFailure() << path << " is not valid JUnit XML (" << result << "):\n"
                                         << readFile(path);
}

/* The <testcase> elements of a JUnit file, by name. */
std::map<std::string, VerdlesHost::XmlElement> junitCases(const std::string& path)
{
    VerdlesHost::XmlElement root;
    std::string error;
    // Goes down two levels, from the root through the suites to their cases. Names are the keys,
    // so two cases of one name would leave a single entry, and the counts in the test below would
    // come out too low.
    std::map<std::string, VerdlesHost::XmlElement> cases;
    EXPECT_TRUE(VerdlesHost::ParseXmlTree(readFile(path), root, error)) << error;
    for (const VerdlesHost::XmlElement& suite : root.children) {
        for (const VerdlesHost::XmlElement& each : suite.children) {
            cases[each.attribute("name")] = each;
        }
    }
    return cases;
}

TEST(HostToolRun, JunitFilesFollowTheSchemaWithOneCasePerCheckOrExpectation)
{
    const std::string session = output("session-junit.xml");
    runTool(std::string(VERDLES_TEST_PLUGIN_good) + " --scenario " + data("false-expectation.xml") +
            " --junit=" + session);
    ASSERT_TRUE(validJunit(session));
    // Not const, because reading by name with [] adds an empty element when the name is absent.
    // Such an element has no children and looks like a passed case, so the number of cases is
    // checked before the first lookup.
    auto cases = junitCases(session);
    EXPECT_EQ(cases.size(), 5u);  // three expectations, the contract checks, the end
    EXPECT_EQ(cases["the UI hears about Init"].children.size(), 0u);
    // Points into the map, where later insertions do not move it. It is used up before cases is
    // given a new value further down.
    const VerdlesHost::XmlElement* failure = cases["Init answers Failure"].child("failure");
    ASSERT_NE(failure, nullptr);
    EXPECT_EQ(failure->text(), "expected: \"Failure\"\nactual:   \"Success\"");
    EXPECT_NE(failure->attribute("message").find("the reply was \"Success\""), std::string::npos);

    const std::string crashed = output("crashed-junit.xml");
    runTool(std::string(VERDLES_TEST_PLUGIN_EXIT) + " --scenario " + data("test-plugin.xml") + " --junit " +
            crashed);
    ASSERT_TRUE(validJunit(crashed));
    // A session that does not reach its end is reported as an error, which JUnit keeps apart from
    // a failure, the form used for an expectation that does not hold. The option is written here
    // with a space and above with an equals sign; both have to work.
    EXPECT_NE(junitCases(crashed)["the session plays to its end"].child("error"), nullptr);

    const std::string checks = output("validate-junit.xml");
    const ToolRun run =
        runTool(std::string("validate ") + VERDLES_TEST_PLUGIN_CRASH + " --skip exports --junit " + checks);
    EXPECT_EQ(run.exitCode, 1);
    ASSERT_TRUE(validJunit(checks));
    cases = junitCases(checks);
    // A check left out with --skip still has its case, marked as skipped, so the number equals
    // that of the full list. This count also guards the last line of the test, where an absent
    // check would look like a passed one.
    EXPECT_EQ(cases.size(), listedChecks().size());
    EXPECT_NE(cases["exports"].child("skipped"), nullptr);
    ASSERT_NE(cases["invalid-records"].child("error"), nullptr);
    EXPECT_EQ(cases["invalid-records"].child("error")->attribute("type"), "crashed");
    EXPECT_TRUE(cases["initialize-null-arguments"].children.empty());  // passed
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
        // Searching backwards from position 0 can only match at the start, so this is a test for a
        // prefix. The usage text may go on after it.
        EXPECT_EQ(run.out.rfind(c.out, 0), 0u) << run.out;
        EXPECT_EQ(run.err, "") << c.arguments;
    }
}

TEST(HostToolRun, ABrokenScenarioIsAUsageError)
{
    const std::string path = output("broken-scenario.xml");
    // A message without a command cannot be sent, so the scenario is refused while it is read,
    // before any session runs. The error names the element and the attribute it lacks.
    std::ofstream(path) << "<scenario><session><send/></session></scenario>";
    const ToolRun run = runTool(std::string(VERDLES_TEST_PLUGIN_good) + " --scenario " + path);
    EXPECT_EQ(run.exitCode, 2);
    EXPECT_NE(run.err.find("<send>: needs the attribute \"command\""), std::string::npos) << run.err;
}

TEST(HostToolRun, UnreleasedHostRepliesAreAContractFault)
{
    const ToolRun run =
        runTool(std::string(VERDLES_TEST_PLUGIN_NEVER_RELEASE) + " --scenario " + data("test-plugin.xml"));
    EXPECT_EQ(run.exitCode, 1);
    // With this scenario the plug-in gets four replies from the host, matching the four sends
    // counted for the sound plug-in elsewhere in these tests, and keeps all of them. That is a
    // breach of the contract and fails the run although no expectation asks about it.
    EXPECT_NE(run.err.find("contract check failed: plugin misbehaving: 4 host replies were never released"),
              std::string::npos)
        << run.err;
}

TEST(HostToolRun, SecretsAreMaskedInTraceJsonAndDiagram)
{
    const std::vector<std::string> secrets = {"pw-attribute", "pw-element", "tok-mixed-case", "secret-text",
                                              "pw-plain"};
    const std::string scenario = std::string(VERDLES_TEST_PLUGIN_good) + " --scenario " + data("secrets.xml");
    // The verbose trace is used because it prints the most, record fields included, so a secret
    // has the most places to slip through.
    const ToolRun trace = runTool(scenario + " --verbose --diagram " + output("secrets.svg"));
    const std::string svg = readFile(output("secrets.svg"));
    const ToolRun json = runTool(scenario + " --json");
    for (const std::string* text : {&trace.out, &json.out, &svg}) {
        for (const std::string& secret : secrets) {
            EXPECT_EQ(text->find(secret), std::string::npos) << secret << " shows in\n" << *text;
        }
        // Two checks against masking by omission: the asterisks show that something was replaced,
        // and the harmless text shows that the rest of the payload is still readable.
        EXPECT_NE(text->find("***"), std::string::npos);
        EXPECT_NE(text->find("visible-text"), std::string::npos);
    }
    // Shows that the secrets were in the session to begin with. Without this run the searches
    // above would also succeed if the scenario no longer contained them.
    const ToolRun shown = runTool(scenario + " --show-secrets --json");
    for (const std::string& secret : secrets) {
        EXPECT_NE(shown.out.find(secret), std::string::npos) << secret;
    }
}

TEST(HostToolRun, JsonLinesCarryEveryEvent)
{
    const ToolRun run =
        runTool(std::string(VERDLES_TEST_PLUGIN_good) + " --json --scenario " + data("test-plugin.xml"));
    std::istringstream lines(run.out);
    std::string line;
    std::vector<std::string> kinds;
    while (std::getline(lines, line)) {
        ASSERT_TRUE(line.size() > 2 && line.front() == '{' && line.back() == '}') << line;
        // The search text is eight characters long, so the value starts right behind it and runs
        // to the next quote.
        const std::size_t start = line.find("\"kind\":\"") + 8;
        kinds.push_back(line.substr(start, line.find('"', start) - start));
    }
    ASSERT_FALSE(kinds.empty());
    EXPECT_EQ(kinds.front(), "session");
    EXPECT_EQ(kinds.back(), "result");
    // The calls include initialize and finalize beside the messages between them, which is why
    // there are more of them than sends here.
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

TEST(HostToolRun, CoverageNamesWhatEachCommandGotAndMinCoverageFailsOnACommandNeverSent)
{
    const std::string session = std::string(VERDLES_TEST_PLUGIN_good) + " --scenario " + data("coverage.xml");
    const ToolRun listed = runTool(session + " --coverage");
    // The option --coverage only reports: the run succeeds although SignedOut was never sent. With
    // --min-coverage, further down, the same table comes with exit status 1.
    EXPECT_EQ(listed.exitCode, 0) << listed.out << listed.err;
    // Cuts from the heading to the end of the output, so the table must be the last thing printed.
    // Each sent command is split by what it got: Echo was sent twice, one empty reply and one
    // text. NoSuchCommand is outside the list, so it has a row but does not enter the "2 of 3".
    const std::string table = listed.out.substr(listed.out.find("coverage: "));
    EXPECT_EQ(table, "coverage: 2 of 3 listed commands sent\n"
                     "  command         sent  empty  error   text\n"
                     "  Init               1      0      0      1\n"
                     "  Echo               2      1      0      1\n"
                     "  SignedOut          0  never sent\n"
                     "  NoSuchCommand*     1      1      0      0\n"
                     "  (* not in the scenario's <commands> list)\n");

    const ToolRun strict = runTool(session + " --min-coverage");
    EXPECT_EQ(strict.exitCode, 1);
    EXPECT_NE(strict.out.find("coverage: 2 of 3 listed commands sent"), std::string::npos);
    // Compared as a whole, so this must be the only line on standard error.
    EXPECT_EQ(strict.err, "verdles-host: coverage: the command \"SignedOut\" was never sent\n");

    const ToolRun json = runTool(session + " --min-coverage --json");
    EXPECT_EQ(json.exitCode, 1);
    EXPECT_NE(json.out.find("{\"kind\":\"coverage\",\"listed\":3,\"listedSent\":2,"), std::string::npos)
        << json.out;

    const ToolRun example =
        runTool(std::string(VERDLES_GREETER_APPLET) + " --scenario " + VERDLES_SOURCE_DIR +
                "/examples/applet/greeter-session.xml --min-coverage");
    // The example applet has to send every command it lists; a command added to its list without a
    // step in the session fails here.
    EXPECT_EQ(example.exitCode, 0) << example.out << example.err;
    EXPECT_NE(example.out.find("coverage: 6 of 6 listed commands sent"), std::string::npos) << example.out;
}

TEST(HostToolRun, AHostCallToAnInstanceIsNamedWithItInTheTraceAndTheDiagram)
{
    const std::string svg = output("greeter-instances.svg");
    const ToolRun run = runTool(std::string(VERDLES_GREETER_APPLET) + " --scenario " + VERDLES_SOURCE_DIR +
                                "/examples/applet/greeter-session.xml --diagram " + svg);
    ASSERT_EQ(run.exitCode, 0) << run.out << run.err;
    // The instance is written behind the command as "#2", and a call to the first instance has no
    // such mark. The two keep separate counts, 2 clicks and 1, so a call that reached the wrong
    // instance would show in the reply as well.
    EXPECT_NE(run.out.find("host -> Greeter_BL  Notify #2  <notify>"), std::string::npos) << run.out;
    EXPECT_NE(run.out.find("host -> Greeter_BL  Clicks #2  \"\"  => <clicks>2</clicks>"), std::string::npos);
    EXPECT_NE(run.out.find("host -> Greeter_BL  Clicks  \"\"  => <clicks>1</clicks>"), std::string::npos);
    const std::string diagram = readFile(svg);
    // The angle brackets tie the search to a complete label; without them "Clicks" would be found
    // inside "Clicks #2" and prove nothing.
    EXPECT_NE(diagram.find(">Clicks #2<"), std::string::npos) << diagram;
    EXPECT_NE(diagram.find(">Clicks<"), std::string::npos);
}

TEST(HostToolRun, TimelineIsWrittenBesideTheOtherOutputs)
{
    const std::string timeline = output("cli-timeline.json");
    // Removes the file of an earlier run, so the text read below can only come from this one.
    std::remove(timeline.c_str());
    const ToolRun run = runTool(std::string(VERDLES_TEST_PLUGIN_good) + " --scenario " +
                                data("test-plugin.xml") + " --timeline=" + timeline);
    EXPECT_EQ(run.exitCode, 0) << run.out << run.err;
    const std::string text = readFile(timeline);
    // The opening text is exactly 16 characters long, and nothing may precede it, since the file
    // has to be one JSON object from its first character.
    EXPECT_EQ(text.compare(0, 16, "{\"traceEvents\":["), 0) << text.substr(0, 100);
    EXPECT_NE(text.find("\"name\":\"Echo\",\"cat\":\"call\",\"ph\":\"X\""), std::string::npos);
    const ToolRun bad =
        runTool(std::string(VERDLES_TEST_PLUGIN_good) + " --timeline /nonexistent/dir/t.json");
    // An output file that cannot be written counts as a usage error with status 2, and the message
    // has to name the path.
    EXPECT_EQ(bad.exitCode, 2);
    EXPECT_NE(bad.err.find("/nonexistent/dir/t.json"), std::string::npos) << bad.err;
}

TEST(HostToolRun, VerboseShowsEveryRecordFieldOfHostCallsAndSends)
{
    const ToolRun run =
        runTool(std::string(VERDLES_TEST_PLUGIN_good) + " --verbose --scenario " + data("test-plugin.xml"));
    EXPECT_EQ(run.exitCode, 0) << run.out << run.err;
    // The order of the fields is part of the pattern. Values are matched as anything without a
    // space, so an empty one is accepted, and the line break at the end means that no further
    // field may follow.
    const std::string fields = " targetType=Applet targetID=[^ ]* targetVersion=[^ ]* targetInstanceID=[^ ]* "
                               "sourceID=[^ ]* sourceVersion=[^ ]* sourceInstanceID=[^ ]* requestID=[^ ]* "
                               "isAsync=0 enableLog=1 mainThread=0 isMsgExternal=0\n";
    // The record must be on the line right below its call. The host sends this message with
    // version 1 and the plug-in forwards it with version 2, so the two searches cannot both be met
    // by the same record.
    EXPECT_TRUE(std::regex_search(
        run.out, std::regex("host -> [^\n]*canSelfUpdate[^\n]*\n *record: structVersion=1" + fields)))
        << run.out;
    EXPECT_TRUE(std::regex_search(
        run.out, std::regex("-> ui  canSelfUpdate[^\n]*\n *record: structVersion=2" + fields)))
        << run.out;
}

/* The browser's helpers, reparented to this process (it reaps orphans),
   ended before the next run of the tool counts what outlived it. */
void reapBrowserHelpers()
{
    // Whatever is a child of this process now came from the browser, because runTool has already
    // cleared up after the tool.
    for (pid_t leftover : ownChildren()) {
        kill(leftover, SIGKILL);
        waitpid(leftover, nullptr, 0);
    }
}

// The tests use this and not RenderedDom itself: helper processes the browser leaves would
// otherwise be reported by the next runTool as processes that outlived verdles-host.
std::string renderedDom(const std::string& path)
{
    std::string dom = RenderedDom(path);
    reapBrowserHelpers();
    return dom;
}

/* A PNG of the page at `path` as the browser draws it, kept beside the
   test's other output for a person to look at. */
bool screenshot(const std::string& path, const std::string& png)
{
    // An old picture would hide a browser that wrote nothing, so it is removed first. Success then
    // needs both a good exit status and a file that starts with the eight bytes of the PNG
    // signature.
    std::remove(png.c_str());
    const bool taken = TakeScreenshot(path, png, 1200, 1800);
    reapBrowserHelpers();
    return taken && readFile(png).compare(0, 8, "\x89PNG\r\n\x1a\n") == 0;
}

/* Measures, in the browser, every text of an SVG document: overlaps
   between texts, and labels reaching past their arrow or box. */
const char* const kLabelCheck = R"js(const problems = [];
const texts = [...document.querySelectorAll('svg text')];
const boxes = texts.map(t => t.getBBox());
for (let i = 0; i < boxes.length; ++i) {
  for (let j = i + 1; j < boxes.length; ++j) {
    const a = boxes[i], b = boxes[j];
    if (a.width > 0 && b.width > 0 && a.x < b.x + b.width && b.x < a.x + a.width && a.y < b.y + b.height && b.y < a.y + a.height) {
      problems.push('overlap: ' + texts[i].textContent + ' / ' + texts[j].textContent);
    }
  }
}
document.querySelectorAll('svg g').forEach(g => {
  const line = g.querySelector('line.message, line.reply');
  const rect = g.querySelector('rect');
  const text = g.querySelector('text');
  if (!text) return;
  const b = text.getBBox();
  let left, right;
  if (line) {
    left = Math.min(line.x1.baseVal.value, line.x2.baseVal.value);
    right = Math.max(line.x1.baseVal.value, line.x2.baseVal.value);
  } else if (rect) {
    left = rect.x.baseVal.value;
    right = left + rect.width.baseVal.value;
  } else return;
  if (b.x < left - 2 || b.x + b.width > right + 2) problems.push('beyond its arrow or box: ' + text.textContent);
});
document.getElementById('verdict').textContent = 'labels ' + texts.length + ', problems ' + problems.length + '\n' + problems.join('\n');
)js";

TEST(HostToolBrowser, TheReportShowsEveryStepAndExpectation)
{
    // A machine without the browser skips the test instead of failing it, so the rest of the
    // program can be run there.
    if (HeadlessChromium().empty()) {
        GTEST_SKIP() << "no chromium on this machine (Debian package chromium; scripts/setup.sh installs it)";
    }
    const std::string report = output("default-report.html");
    // One run gives both the page and the JSON lines, so the page can be held against the events
    // of the very session it shows.
    const ToolRun run = runTool(std::string(VERDLES_PANEL_LIBRARY) + " --report " + report + " --json");
    ASSERT_EQ(run.exitCode, 0) << run.out << run.err;
    const std::string page = readFile(report);
    // Searches the file as written, not the browser's DOM, for anything that would load from
    // elsewhere or run a script.
    for (const char* reference : {"src=", "href=", "url(http", "url(//", "@import", "<link", "<script"}) {
        EXPECT_EQ(page.find(reference), std::string::npos) << reference;  // self-contained
    }
    EXPECT_EQ(page.find("hunter2"), std::string::npos);  // secrets masked
    const std::string dom = renderedDom(report);
    ASSERT_FALSE(dom.empty());
    std::size_t calls = 0;
    // Goes through the call lines in their order. The page numbers its steps from 1 in that same
    // order, so the counter gives the expected data-step, and the id is taken from the JSON line:
    // the ten characters are the length of the key with its opening quote.
    for (std::size_t at = run.out.find("{\"kind\":\"call\""); at != std::string::npos;
         at = run.out.find("{\"kind\":\"call\"", at + 1)) {
        const std::size_t idStart = run.out.find("\"stepID\":\"", at) + 10;
        const std::string id = run.out.substr(idStart, run.out.find('"', idStart) - idStart);
        ++calls;
        EXPECT_NE(
            dom.find("class=\"step\" data-step=\"" + std::to_string(calls) + "\" data-id=\"" + id + "\""),
            std::string::npos)
            << id;
    }
    EXPECT_EQ(calls, 9u);
    // Having found each call, the count makes sure that the page has no step beyond them.
    EXPECT_EQ(countOf(dom, "<details class=\"step\""), calls);
    std::size_t expectations = 0;
    const std::string key = "{\"kind\":\"expectation\",\"name\":\"";
    for (std::size_t at = run.out.find(key); at != std::string::npos; at = run.out.find(key, at + 1)) {
        const std::size_t nameStart = at + key.size();
        // The name runs up to the next field. It is then searched in the page as it stands, which
        // works for names without characters that JSON or HTML would escape.
        const std::string name =
            run.out.substr(nameStart, run.out.find("\",\"passed\"", nameStart) - nameStart);
        ++expectations;
        EXPECT_NE(dom.find("<td class=\"name\">" + name + "</td>"), std::string::npos) << name;
    }
    EXPECT_EQ(expectations, 9u);
    // With as many passing rows as expectations, none can be shown as failed or be left out.
    EXPECT_EQ(countOf(dom, "<tr class=\"expectation pass\">"), expectations);
    EXPECT_NE(dom.find("<svg"), std::string::npos);
}

TEST(HostToolBrowser, TheExampleAppletsReportDrawsItsTrayNotificationAtTheStepThatSentIt)
{
    if (HeadlessChromium().empty()) {
        GTEST_SKIP() << "no chromium on this machine (Debian package chromium; scripts/setup.sh installs it)";
    }
    const std::string report = output("greeter-report.html");
    const ToolRun run = runTool(std::string(VERDLES_GREETER_APPLET) + " --scenario " + VERDLES_SOURCE_DIR +
                                "/examples/applet/greeter-session.xml --report " + report);
    ASSERT_EQ(run.exitCode, 0) << run.out << run.err;
    const std::string dom = renderedDom(report);
    // The empty value of "open" is how the browser writes out an attribute without a value, so
    // this text fits the dumped DOM and need not fit the file.
    const std::size_t step =
        dom.find("<details class=\"step\" data-step=\"4\" data-id=\"notify\" open=\"\">");
    ASSERT_NE(step, std::string::npos) << dom;
    const std::size_t view = dom.find("<div class=\"ui-view\" data-record=\"tray-notification\">");
    ASSERT_NE(view, std::string::npos);
    // The notification must lie between the start of step 4 and the start of step 5, that is,
    // inside the step that sent it.
    EXPECT_LT(step, view);
    EXPECT_LT(view, dom.find("data-step=\"5\""));
    const std::string drawn = dom.substr(view, dom.find("</pre>", view) - view);
    // The last text is escaped in the dump, which shows that the record's markup is displayed as
    // text and was not taken for elements of the page.
    for (const char* text : {"Hello", "Ada was greeted", "GreetingClicked", "&lt;TrayNotificationData&gt;"}) {
        EXPECT_NE(drawn.find(text), std::string::npos) << text << " in " << drawn;
    }
    EXPECT_EQ(countOf(dom, "data-record="), 2u);  // one notification from each instance
    // For a person to look at: the artefact of the test run.
    EXPECT_TRUE(screenshot(report, output("greeter-report.png")));
}

TEST(HostToolBrowser, AFailingRunIsMarkedInTheReportAndTheDiagram)
{
    if (HeadlessChromium().empty()) {
        GTEST_SKIP() << "no chromium on this machine (Debian package chromium; scripts/setup.sh installs it)";
    }
    const std::string report = output("failing-report.html");
    const std::string svg = output("failing.svg");
    const ToolRun run = runTool(std::string(VERDLES_TEST_PLUGIN_good) + " --scenario " +
                                data("false-expectation.xml") + " --report " + report + " --diagram " + svg);
    // Status 1 is expected here; the report and the diagram have to be written for a failed run
    // too.
    ASSERT_EQ(run.exitCode, 1) << run.out << run.err;
    const std::string dom = renderedDom(report);
    ASSERT_FALSE(dom.empty());
    EXPECT_NE(dom.find("<p id=\"result\" class=\"fail\">\u2718 result: FAIL</p>"), std::string::npos);
    // The step whose reply was not accepted, by class and by a cross; the
    // others as they were.
    EXPECT_NE(
        dom.find("<details class=\"step failed\" data-step=\"2\" data-id=\"Init\"><summary>\u2718 2. Init"),
        std::string::npos)
        << dom;
    // The quote right after "step" leaves out the failed step, whose class goes on. So of the
    // three steps two are plain and one is marked.
    EXPECT_EQ(countOf(dom, "<details class=\"step\" "), 2u);
    EXPECT_EQ(countOf(dom, "<tr class=\"expectation fail\"><td class=\"fail\">\u2718 FAIL</td>"), 2u);
    EXPECT_NE(dom.find("<td class=\"expected\"><code>\"Failure\"</code></td><td class=\"actual\"><code>"
                       "\"Success\"</code></td>"),
              std::string::npos)
        << dom;
    // The diagram says FAIL, draws the failed step's arrows apart, and only
    // the lifelines that took part.
    VerdlesHost::XmlElement root;
    std::string error;
    ASSERT_TRUE(VerdlesHost::ParseXmlTree(readFile(svg), root, error)) << error;
    std::vector<std::string> lifelines;
    std::size_t failedArrows = 0;
    std::string verdict;
    // Looks only at the direct children of the root, where the lifelines, the failed groups and
    // the verdict are expected. The verdict is joined from all matches, so a second one would show
    // as a doubled text.
    for (const VerdlesHost::XmlElement& child : root.children) {
        if (child.attribute("class") == "lifeline") {
            lifelines.push_back(child.attribute("data-name"));
        }
        failedArrows += child.attribute("class") == "failed" ? 1 : 0;
        verdict += child.attribute("class") == "verdict fail" ? child.text() : "";
    }
    EXPECT_EQ(verdict, "\u2718 FAIL");
    EXPECT_EQ(failedArrows, 2u);  // Init and its reply
    // A vector is compared, so the order from left to right counts as well as the names.
    EXPECT_EQ(lifelines, (std::vector<std::string>{"host", "VerdlesPanel_BL", "core", "ui"}));
    EXPECT_TRUE(screenshot(report, output("failing-report.png")));
}

TEST(HostToolBrowser, NoLabelOfTheDiagramOverlapsAnotherOrReachesPastItsArrow)
{
    if (HeadlessChromium().empty()) {
        GTEST_SKIP() << "no chromium on this machine (Debian package chromium; scripts/setup.sh installs it)";
    }
    // Three diagrams: the empty string stands for the default session of the real library, the
    // other two use the test plug-in. Only the run with the false expectation may exit with 1, so
    // a diagram of an unexpectedly failed session is not measured.
    for (const std::string& scenario : {std::string(), " --scenario " + data("test-plugin.xml"),
                                        " --scenario " + data("false-expectation.xml")}) {
        const std::string svg = output("browser.svg");
        const std::string plugin = scenario.empty() ? VERDLES_PANEL_LIBRARY : VERDLES_TEST_PLUGIN_good;
        ASSERT_EQ(runTool(plugin + scenario + " --diagram " + svg).exitCode,
                  scenario.find("false-expectation") == std::string::npos ? 0 : 1);
        const std::string text = readFile(svg);
        const std::string page = output("browser-svg.html");
        // Everything before "<svg" is cut off, since an XML declaration has no place inside an
        // HTML body. The script stands last, when the drawing and the verdict element exist. The
        // text "not run" stays if the script breaks off, and then fails the pattern below. Labels
        // may reach two units past their arrow or box before they count as a problem.
        std::ofstream(page) << "<!DOCTYPE html><html><body>" << text.substr(text.find("<svg"))
                            << "<pre id=\"verdict\">not run</pre><script>" << kLabelCheck
                            << "</script></body></html>";
        const std::string dom = renderedDom(page);
        const std::size_t at = dom.find("<pre id=\"verdict\">");
        ASSERT_NE(at, std::string::npos) << dom;
        // The opening tag is 18 characters long, so the verdict starts there and its length is the
        // distance to the closing tag less those 18.
        const std::string verdict = dom.substr(at + 18, dom.find("</pre>", at) - at - 18);
        // The number of labels must not be zero, because a diagram without text would have no
        // problems either.
        EXPECT_TRUE(std::regex_search(verdict, std::regex("^labels [1-9][0-9]*, problems 0\n"))) << verdict;
    }
}

/* The default session against the real library. */
class DefaultSession : public ::testing::Test {
protected:
    // Runs once for the whole group, so its tests share two runs of the tool instead of starting
    // it anew. The first gives the trace and writes default.svg, the second gives the same session
    // as JSON. The tests only read the results, which keeps them independent of their order.
    static void SetUpTestSuite()
    {
        trace =
            new ToolRun(runTool(std::string(VERDLES_PANEL_LIBRARY) + " --diagram " + output("default.svg")));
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
    for (const char* step :
         {"initialize", "LoadApplet", "Init", "sylvexLaunched", "SignInComplete", "canSelfUpdate",
          "ShowProxyDialog", "NoSuchCommand", "SignedOut", "finalize", "UnloadApplet"}) {
        // Searches onward from the last hit, so the steps must appear in this order. The two
        // spaces on either side mark a whole column, which keeps "Init" from matching inside a
        // longer word.
        at = trace->out.find(std::string("  ") + step + "  ", at);
        EXPECT_NE(at, std::string::npos) << step << " missing or out of order in\n" << trace->out;
        // Stops at the first step not found; npos as the next starting point would make the steps
        // after it fail too and hide which one was the cause.
        if (at == std::string::npos) {
            break;
        }
    }
    EXPECT_NE(trace->out.find("result: PASS"), std::string::npos);
}

TEST_F(DefaultSession, TheDiagramIsSvgWithTheLifelinesAndOneArrowPerMessageAndReply)
{
    // Reads the diagram that the set-up of this group wrote, so it has to be run through the
    // fixture.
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
        // The arrows are lines inside groups, one level below the lifelines' own elements. Name
        // and class are both compared, so other lines in a group, such as those that only
        // decorate, are not counted.
        for (const VerdlesHost::XmlElement& child : group.children) {
            messages += child.name == "line" && child.attribute("class") == "message" ? 1 : 0;
            replies += child.name == "line" && child.attribute("class") == "reply" ? 1 : 0;
        }
    }
    // The order is part of the expectation: the host first, then the plug-in, then the others it
    // exchanged messages with.
    const std::vector<std::string> expected = {"host",      "VerdlesPanel_BL", "core",
                                               "container", "localization",    "ui",
                                               "Zephyr_BL", "BrindlePanel_BL", "Aster_BL"};
    EXPECT_EQ(lifelines, expected);
    const std::size_t calls = countOf(json->out, "{\"kind\":\"call\"");
    const std::size_t sends = countOf(json->out, "{\"kind\":\"send\"");
    EXPECT_EQ(calls, 9u);
    EXPECT_GT(sends, 20u);
    // Ties the drawing to the JSON of the second run, which works because both runs play the same
    // session. Every call and send has an arrow, but a null reply has none. With 9 calls, 21 sends
    // and 3 null replies that would be 30 messages and 27 replies.
    EXPECT_EQ(messages, calls + sends);
    EXPECT_EQ(replies, calls + sends - countOf(json->out, "\"reply\":null"));
}

}  // namespace
