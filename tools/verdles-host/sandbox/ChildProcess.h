// ChildProcess.h — runs a piece of the tool in a forked child under limits,
// for everything that touches a plug-in: whatever the plug-in does (exits,
// crashes, hangs, forks, closes its streams, eats memory) the parent sees a
// named end and no process outlives it.
//
//   ChildProcess child;
//   child.start(limits, [](int channel) { /* runs in the child */ return 0; }, error);
//   while (!child.service([](const std::string& line) { use(line); })) {}
//   std::cout << DescribeEnd(child.end(), limits);   // "crashed with signal 11 (...)"
//
// The child runs in a process group of its own with limits on address
// space, CPU time and output size; its standard input is /dev/null and its
// standard output and error go to one capture file. It reports through a
// channel (a pipe) as lines; it has ended when its process has exited, not
// when the channel closes, and then its whole group is killed.
#ifndef VERDLES_TOOLS_VERDLESHOST_SANDBOX_CHILDPROCESS_H
#define VERDLES_TOOLS_VERDLESHOST_SANDBOX_CHILDPROCESS_H

#include <sys/types.h>

#include <chrono>
#include <cstddef>
#include <cstdio>
#include <functional>
#include <string>

namespace VerdlesHost {

struct ChildLimits {
    double timeoutSeconds = 10.0;         // wall time, from start or the last restart of the clock
    std::size_t memoryMiB = 2048;         // resident memory, watched by the parent
    std::size_t addressSpaceMiB = 16384;  // RLIMIT_AS; not applied in the sanitizer build
    double cpuSeconds = 60.0;             // RLIMIT_CPU
    std::size_t outputMiB = 64;           // RLIMIT_FSIZE: the captured output and any file written
};

/* How a child ended. */
struct ChildEnd {
    bool exited = false;
    int exitStatus = 0;
    int signal = 0;
    bool timedOut = false;
    bool overMemory = false;
    std::string report;  // the first sanitizer or runtime report line of its output
};

class ChildProcess {
public:
    /* The code run in the child: gets the channel's descriptor, returns the
       exit status. */
    using Body = std::function<int(int channel)>;

    ChildProcess() = default;
    ~ChildProcess();
    ChildProcess(const ChildProcess&) = delete;
    ChildProcess& operator=(const ChildProcess&) = delete;

    /* Forks. `ownGroup` false keeps the child in the caller's process group
       (a check's own sessions stay in the check's group). */
    bool start(const ChildLimits& limits, const Body& body, std::string& error, bool ownGroup = true);
    /* Reads what the channel holds, hands each complete line to `onLine`,
       and watches the limits; waits up to `waitMs` for something to happen.
       True once the child has ended (and was reaped). */
    bool service(const std::function<void(const std::string&)>& onLine, int waitMs = 20);
    /* Starts the wall clock again (a new host call began). */
    void restartClock();
    /* Stops the child and its group now. */
    void kill();

    int channel() const { return readEnd; }
    bool ended() const { return done; }
    const ChildEnd& end() const { return how; }
    /* Up to `limit` bytes of what the child wrote to its standard streams. */
    std::string output(std::size_t limit) const;
    std::size_t outputSize() const;

private:
    void finish(int status);
    void drain(const std::function<void(const std::string&)>& onLine);
    std::size_t residentMiB() const;

    pid_t pid = -1;
    bool group = true;
    int readEnd = -1;
    std::FILE* capture = nullptr;
    std::string partial;
    ChildLimits limits;
    std::chrono::steady_clock::time_point deadline;
    bool done = false;
    ChildEnd how;
};

/* What ended a child, in words: "timed out after 10 s", "crashed with
   signal 11 (Segmentation fault): <report>", "exceeded the memory limit
   of 64 MiB", "the plug-in ended the process with status 0". */
std::string DescribeEnd(const ChildEnd& end, const ChildLimits& limits);
/* Whether the end was a crash (a signal or a sanitizer's report) rather
   than an exit, a timeout or a limit. */
bool EndIsCrash(const ChildEnd& end);

/* Makes this process the reaper of its orphaned descendants, so that a
   plug-in's daemonised child still counts as ours. */
void BecomeSubreaper();
/* Kills and reaps every child process this process still has. */
void KillRemainingChildren();

/* The sanitizer build reserves a vast address space: no RLIMIT_AS there. */
bool AddressSpaceLimitApplies();

}  // namespace VerdlesHost

#endif  // VERDLES_TOOLS_VERDLESHOST_SANDBOX_CHILDPROCESS_H
