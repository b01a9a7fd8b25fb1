// verdles-host against a plug-in that attacks it from inside its own
// process (HostilePlugin.c): each attack ends with the honest verdict, the
// tool's own exit code, within a bound, and with no process of the
// plug-in's left. The plug-in's processes carry a tag of this test's own in
// their environment; whatever carries it after a run is a leftover.
#include <gtest/gtest.h>

#include <dirent.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace {

// The bound on one run of the tool, far above what any attack takes.
const char* const kBound = "30";

// A path that cannot be opened gives an empty string, not an error. The scan of /proc and the wait
// for the pid file both rely on that, since a process may go or a file may not exist yet.
// Streaming to the end also suits /proc files, whose reported size is zero.
std::string readFile(const std::string& path)
{
    std::ifstream file(path, std::ios::binary);
    std::ostringstream text;
    text << file.rdbuf();
    return text.str();
}

std::string tag()
{
    static const std::string own = "VERDLES_HOSTILE_TAG=" + std::to_string(getpid());
    return own;
}

std::string workDir()
{
    // From the second call on, mkdir fails because the directory exists, so its result is not
    // looked at.
    std::string dir = std::string(VERDLES_TOOL_TEST_OUTPUT) + "/hostile";
    mkdir(dir.c_str(), 0700);
    return dir;
}

/* Every process whose environment holds this test's tag. */
std::vector<pid_t> taggedProcesses()
{
    std::vector<pid_t> found;
    DIR* proc = opendir("/proc");
    while (const struct dirent* entry = proc != nullptr ? readdir(proc) : nullptr) {
        char* end = nullptr;
        const long pid = std::strtol(entry->d_name, &end, 10);
        // Drops names that are not wholly a number, such as "self" or "meminfo", and this test's
        // own process.
        if (end == entry->d_name || *end != '\0' || pid == getpid()) {
            continue;
        }
        const std::string environment = readFile(std::string("/proc/") + entry->d_name + "/environ");
        // Entries in environ end with a NUL. Searching with it keeps a tag ending in 123 from
        // matching a process tagged 1234. An environ that cannot be read comes back empty and does
        // not match.
        if (environment.find(tag() + '\0') != std::string::npos) {
            found.push_back(static_cast<pid_t>(pid));
        }
    }
    if (proc != nullptr) {
        closedir(proc);
    }
    return found;
}

/* Fails the test for every tagged process still there, and ends it. A
   process a guardian is still ending gets a moment to go. */
void expectNoneLeft(const std::string& what)
{
    std::vector<pid_t> left = taggedProcesses();
    // At most 200 looks 10 ms apart, so about two seconds of sleep before a process counts as left
    // over.
    for (int look = 0; look < 200 && !left.empty(); ++look) {
        usleep(10 * 1000);
        left = taggedProcesses();
    }
    EXPECT_TRUE(left.empty()) << left.size() << " processes outlived verdles-host " << what;
    for (pid_t pid : left) {
        // All runs share one tag, so a survivor left alive would also fail the runs after this
        // one.
        kill(pid, SIGKILL);
    }
}

struct ToolRun {
    // Stays -1 for a run that did not exit normally, which no expected code equals.
    int exitCode = -1;
    std::string out;
};

// The mode and the arguments go in unquoted: the mode must be one shell word, while the arguments
// may hold several options, quoted paths or redirections such as 7</dev/null. The variables set by
// env pass on to timeout, the tool and the processes it starts, which is how taggedProcesses finds
// them. A run cut off at the bound cannot yield the 0, 1 or 2 the tests expect.
std::string commandFor(const std::string& mode, const std::string& arguments, const std::string& outFile)
{
    return "env " + tag() + " VERDLES_HOSTILE_MODE=" + mode + " VERDLES_HOSTILE_DIR='" + workDir() +
           "' timeout -s KILL " + kBound + " '" + VERDLES_HOST_TOOL + "' " + arguments + " '" +
           VERDLES_HOSTILE_PLUGIN + "' >'" + outFile + "' 2>&1";
}

ToolRun runTool(const std::string& mode, const std::string& arguments)
{
    // The mode also names the output file, so rows with the same mode overwrite it; each run is
    // read back before the next starts.
    const std::string outFile = workDir() + "/" + mode + ".out";
    const int status = std::system(commandFor(mode, arguments, outFile).c_str());
    ToolRun run;
    run.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    run.out = readFile(outFile);
    expectNoneLeft(mode + " " + arguments);
    return run;
}

TEST(HostilePlugin, EveryAttackEndsWithTheHonestVerdictAndNoProcessLeft)
{
    // In the expected texts step 1 is initialize and step 2 processMessage. Limits sit below what
    // the plug-in uses: four files of 20 MiB make 80, and none alone reaches 50, so only their sum
    // can pass the limit. The 400 MiB are touched in a forked child, so the limit must cover more
    // than the plug-in's own process. The log count is 20000 - 10000 = 10000, and the reply size
    // 32 * 1048576 = 33554432.
    const struct {
        const char* mode;
        const char* arguments;
        int exitCode;
        const char* shown;
    } attacks[] = {
        {"forge-lines", "", 1, "wrote into the tool's channel during step 2"},
        {"huge-step", "", 1, "wrote into the tool's channel during step 2"},
        {"flood-channel", "--timeout 2", 1, "wrote into the tool's channel during step 2"},
        {"close-descriptors", "", 1, "closed the tool's channel (descriptor 3) during step 1"},
        {"dup-over-channel", "", 1, "replaced the tool's channel (descriptor 3) during step 1"},
        {"setsid-chain", "--timeout 1", 1, "timed out after 1 s during step 2"},
        {"kill-guardian", "--timeout 5", 1, "killed the tool's guardian process during step 2"},
        {"memory-tree", "--memory-limit 200", 1, "exceeded the memory limit of 200 MiB during step 2"},
        {"output-files", "--output-limit 50", 1, "exceeded the output limit of 50 MiB during step 2"},
        {"ignore-sigxcpu", "--cpu-limit 1", 1, "exceeded the CPU-time limit of 1 s during step 2"},
        {"load-crash", "", 1, "while loading"},
        // The channel, the sanitizer's report file and the guard's two /proc
        // files: nothing of the caller's.
        {"count-descriptors", "7</dev/null 9>/dev/null", 0, "descriptors above 2: 4"},
        {"crash-after-send", "", 1, "<applet_relationship_info/>  [releases unknown: the process ended]"},
        {"sanitizer-words", "", 0, "result: PASS"},
        {"control-reply", "", 0, "\\x1b[2J\\x1b[H result: PASS \\x1b[8m"},
        {"huge-reply", "--json", 0, " (33554432 bytes in all)"},
        {"log-flood", "", 0, "10000 more log lines not kept (the first 10000 are)"},
        {"exhaust-descriptors", "validate --check replies-terminated", 0,
         "2 replies, each ending with a NUL inside its memory"},
        {"none", "--scenario /dev/zero", 2, "/dev/zero: larger than a scenario may be"},
        {"--timeout", "--timeout 1e10", 2, "--timeout"},
        {"--memory-limit", "--memory-limit 1e30", 2, "--memory-limit"},
        {"--memory-limit", "--memory-limit 0.5", 2, "--memory-limit"},
    };
    for (const auto& attack : attacks) {
        const ToolRun run = runTool(attack.mode, attack.arguments);
        EXPECT_EQ(run.exitCode, attack.exitCode) << attack.mode << "\n" << run.out;
        EXPECT_NE(run.out.find(attack.shown), std::string::npos) << attack.mode << "\n" << run.out;
        // Replies must be shown with escapes spelled out, as in the control-reply row, so no raw
        // ESC byte may reach the output.
        EXPECT_EQ(run.out.find('\x1b'), std::string::npos) << attack.mode << "\n" << run.out;
#if !defined(VERDLES_SANITIZE)
        // Without a sanitizer built in, a report line the plug-in merely prints must not be taken
        // for a real one.
        EXPECT_EQ(run.out.find("sanitizer stopped it"), std::string::npos) << attack.mode << "\n" << run.out;
#endif
    }
}

TEST(HostilePlugin, AVerdictWrittenWhileLoadingDoesNotCount)
{
    // The constructor writes a "passed" verdict and initialize then raises SIGSEGV, so believing
    // the forged line would turn a crash into a pass.
    const ToolRun run = runTool("load-verdict", "validate --json");
    EXPECT_EQ(run.exitCode, 2) << run.out;
    EXPECT_NE(run.out.find("cannot be loaded: it wrote into the tool's channel while loading"),
              std::string::npos)
        << run.out;
}

TEST(HostilePlugin, OutputFilesAreNeverWrittenThroughALinkOrAFifo)
{
    const std::string target = workDir() + "/target";
    const std::string link = workDir() + "/link";
    const std::string fifo = workDir() + "/fifo";
    std::ofstream(target) << "kept";
    // symlink and mkfifo fail on an existing path, so those of an earlier run go first. Removing
    // the link leaves its target alone.
    std::remove(link.c_str());
    std::remove(fifo.c_str());
    ASSERT_EQ(symlink(target.c_str(), link.c_str()), 0);
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    for (const char* option : {"--report", "--diagram", "--record"}) {
        for (const std::string& path : {link, fifo}) {
            // The plug-in knows no mode "none" and behaves well, so the failure comes from the
            // output path alone.
            const ToolRun run = runTool("none", std::string(option) + " '" + path + "'");
            EXPECT_NE(run.out.find(path + ": not a regular file"), std::string::npos) << option << "\n"
                                                                                      << run.out;
            EXPECT_NE(run.exitCode, 0) << option;
        }
    }
    struct stat info {};
    // lstat does not follow the link, so this shows that the link itself was not replaced by a
    // regular file.
    EXPECT_TRUE(lstat(link.c_str(), &info) == 0 && S_ISLNK(info.st_mode));
    EXPECT_TRUE(lstat(fifo.c_str(), &info) == 0 && S_ISFIFO(info.st_mode));
    EXPECT_EQ(readFile(target), "kept");
}

TEST(HostilePlugin, NothingOutlivesTheToolHoweverItEnds)
{
    const std::string pidFile = workDir() + "/daemon.pid";
    const struct {
        const char* arguments;
        int signal;
    } ends[] = {
        {"--timeout 60", SIGINT},
        {"--timeout 60", SIGTERM},
        {"--timeout 60", SIGHUP},
        {"--timeout 60", SIGKILL},
        {"validate -j 3 --timeout 60", SIGINT},  // three checks under way at once
    };
    for (const auto& end : ends) {
        // A pid left from the previous round would end the wait below before the new daemon
        // exists.
        std::remove(pidFile.c_str());
        const pid_t tool = fork();
        if (tool == 0) {
            const std::string command =
                commandFor("hang-with-daemon", end.arguments, workDir() + "/signal.out");
            // With exec the shell is replaced by env and then by timeout, all under the pid in
            // tool, so the children list read below is that of timeout.
            execl("/bin/sh", "sh", "-c", ("exec " + command).c_str(), static_cast<char*>(nullptr));
            _exit(127);
        }
        // The plug-in's daemon is running once its pid is written.
        for (int look = 0; look < 3000 && readFile(pidFile).empty(); ++look) {
            // Waits up to 3000 * 10 ms = 30 s, as long as kBound lets the run last.
            usleep(10 * 1000);
        }
        ASSERT_FALSE(readFile(pidFile).empty()) << "the plug-in never started its daemon";
        // The tool runs under timeout(1), as its only child: signal the tool itself.
        const std::string children =
            readFile("/proc/" + std::to_string(tool) + "/task/" + std::to_string(tool) + "/children");
        ASSERT_FALSE(children.empty()) << "verdles-host is not running";
        kill(static_cast<pid_t>(std::stol(children)), end.signal);
        int status = 0;
        waitpid(tool, &status, 0);
        // timeout(1) dies of the signal its command died of.
        EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == end.signal) << end.arguments;
        // The daemon sits in a session of its own, so a signal to the tool's process group would
        // miss it; the inherited tag still finds it. SIGKILL cannot be caught, so in that round
        // the clean-up must come from a process other than the one killed.
        expectNoneLeft(std::string(end.arguments) + " after signal " + std::to_string(end.signal));
    }
}

}  // namespace
