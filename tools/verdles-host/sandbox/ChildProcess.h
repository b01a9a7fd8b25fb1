// ChildProcess.h — runs a piece of the tool in a child under limits, for
// everything that touches a plug-in: whatever the plug-in does (exits,
// crashes, hangs, forks, daemonises, closes its descriptors, eats memory,
// writes into the channel) the tool sees a named end and no process of the
// child outlives it.
//
//   ChildProcess child;
//   child.start(limits, [](ChannelWriter& channel) { /* runs in the child */ return 0; }, error);
//   while (!child.service([](const std::string& json) { use(json); })) {}
//   std::cout << DescribeEnd(child.end(), limits);   // "crashed with signal 11 (...)"
//
// A child is two processes. The guardian, which never runs plug-in code,
// is the reaper of every orphan below it; the player, its child, runs the
// body with standard input /dev/null, standard output and error going to
// one capture file, the channel (Channel.h) and no other descriptor, in a
// process group of its own, under limits on address space, CPU time and
// file size. The guardian ends every process below it when the player
// ends, when the tool asks, and when the tool goes away however it ends
// (it holds the read end of a pipe only the tool can write to). The tool
// watches the whole tree: its resident memory, CPU time and bytes written,
// and the wall time of each phase.
#ifndef VERDLES_TOOLS_VERDLESHOST_SANDBOX_CHILDPROCESS_H
#define VERDLES_TOOLS_VERDLESHOST_SANDBOX_CHILDPROCESS_H

#include <sys/types.h>

#include <chrono>
#include <cstddef>
#include <cstdio>
#include <functional>
#include <memory>
#include <string>

#include "Channel.h"

namespace VerdlesHost {

struct ChildLimits {
    double timeoutSeconds = 10.0;  // wall time of each phase: from start or the last restart of the clock
    std::size_t memoryMiB = 2048;  // resident memory of the whole tree, watched by the tool
    std::size_t addressSpaceMiB = 16384;  // RLIMIT_AS of each process; not applied in the sanitizer build
    double cpuSeconds = 60.0;             // CPU time of the whole tree
    std::size_t outputMiB = 64;           // bytes the tree writes to its streams and any file, together
};

/* How a child ended. */
struct ChildEnd {
    bool exited = false;
    int exitStatus = 0;
    int signal = 0;
    bool timedOut = false;
    bool overMemory = false;
    bool overCpu = false;
    bool overOutput = false;
    std::string channelFault;  // what the plug-in did to the channel
    std::string report;        // the first line of the sanitizer's report (sanitizer build)
};

class ChildProcess {
public:
    /* The code run in the child: gets the channel, returns the exit status. */
    using Body = std::function<int(ChannelWriter& channel)>;

    ChildProcess();
    ~ChildProcess();
    ChildProcess(const ChildProcess&) = delete;
    ChildProcess& operator=(const ChildProcess&) = delete;

    bool start(const ChildLimits& limits, const Body& body, std::string& error);
    /* Reads what the channel holds (a bounded amount per call), hands each
       line to `onLine`, and watches the limits; waits up to `waitMs` for
       something to happen. True once the child has ended. */
    bool service(const std::function<void(const std::string&)>& onLine, int waitMs = 20);
    /* Starts the wall clock again (a new phase of the session began). */
    void restartClock();
    /* Ends the child and every process below it now; `why` is the channel
       fault that made the tool stop it, if one did. */
    void stop(const std::string& why = std::string());

    /* The tool's end of the channel, to wait for it with poll(). */
    int channelFd() const { return readEnd; }
    bool ended() const { return done; }
    const ChildEnd& end() const { return how; }
    /* Up to `limit` bytes of what the child wrote to its standard streams. */
    std::string output(std::size_t limit) const;
    std::size_t outputSize() const;
    /* The sanitizer's report, up to `limit` bytes (sanitizer build). */
    std::string sanitizerReport(std::size_t limit) const;

private:
    [[noreturn]] void runGuardian(const Body& body, int channelEnd, int lifelineEnd, int lifelineKeep,
                                  int channelRead);
    [[noreturn]] void runPlayer(const Body& body, int channelEnd, int lifelineEnd, pid_t guardianPid);
    void finish();
    void drain(const std::function<void(const std::string&)>& onLine, std::size_t budget);
    void watchLimits();
    void letGo();
    void awaitGuardian();

    pid_t guardian = -1;
    int readEnd = -1;
    int lifeline = -1;  // the write end; closing it tells the guardian to end everything
    std::FILE* capture = nullptr;
    std::FILE* reportFile = nullptr;
    ChildMailbox* mailbox = nullptr;
    std::unique_ptr<ChannelKey> key;
    std::unique_ptr<ChannelReader> reader;
    ChildLimits limits;
    std::chrono::steady_clock::time_point deadline;
    std::chrono::steady_clock::time_point nextMeasure;
    bool done = false;
    ChildEnd how;
};

/* What ended a child, in words: "timed out after 10 s", "crashed with
   signal 11 (Segmentation fault): <report>", "exceeded the memory limit
   of 64 MiB", "closed the tool's channel (descriptor 3)", "the plug-in
   ended the process with status 0". */
std::string DescribeEnd(const ChildEnd& end, const ChildLimits& limits);
/* Whether the end was a crash (a signal or a sanitizer's report) rather
   than an exit, a timeout, a limit or a channel fault. */
bool EndIsCrash(const ChildEnd& end);
/* Whether it was the time or the CPU-time limit. */
bool EndIsTimeout(const ChildEnd& end);

/* Run once at the start of the tool: makes it the reaper of its orphaned
   descendants, and on SIGINT, SIGTERM or SIGHUP ends every child's
   processes before the tool dies of the signal. */
void StartContainment();
/* Kills and reaps every child process this process still has. */
void KillRemainingChildren();

/* The sanitizer build reserves a vast address space: no RLIMIT_AS there. */
bool AddressSpaceLimitApplies();

}  // namespace VerdlesHost

#endif  // VERDLES_TOOLS_VERDLESHOST_SANDBOX_CHILDPROCESS_H
