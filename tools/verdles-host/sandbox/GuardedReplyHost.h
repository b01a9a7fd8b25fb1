// GuardedReplyHost.h — a host whose every reply lives in pages of its own,
// to catch a plug-in that touches a reply it has released. The pages start
// unreadable: the first read faults, the fault handler notes that the reply
// was read and opens the pages for reading. Releasing the reply closes them
// again, so a read after the release faults at once and the handler names
// the reply; so does a write into it. The handler writes the verdict line
// made beforehand (`failureLine`) to `resultFd` and ends the process.
// Once the session is over (`endSession`, right after finalize returns)
// what the host recorded no longer changes, whatever a thread the plug-in
// left running does: a later send gets null, a later release is not
// counted, a later touch of a reply's pages opens them and goes on. So the
// verdict made from the record is the same on every run.
//
//   GuardedReplyHost host(services, resultFd, [](const std::string& why) { return verdictLine(why); });
//   InitializationStructure init = host.initializationStructure();
//   plugin.initialize(arguments, &init);
//   ... plugin.finalize(info); host.endSession();
//   ... host.unreleased(), host.problems()
//
// One per process (it installs the process's SIGSEGV handler).
#ifndef VERDLES_TOOLS_VERDLESHOST_SANDBOX_GUARDEDREPLYHOST_H
#define VERDLES_TOOLS_VERDLESHOST_SANDBOX_GUARDEDREPLYHOST_H

#include <signal.h>

#include <atomic>
#include <cstddef>
#include <functional>
#include <mutex>
#include <string>
#include <vector>

#include "tools/verdles-host/player/Services.h"

namespace VerdlesHost {

class GuardedReplyHost {
public:
    using FailureLine = std::function<std::string(const std::string& reason)>;

    GuardedReplyHost(Services& services, int resultFd, FailureLine failureLine);
    ~GuardedReplyHost();
    GuardedReplyHost(const GuardedReplyHost&) = delete;
    GuardedReplyHost& operator=(const GuardedReplyHost&) = delete;

    InitializationStructure initializationStructure() const;
    /* From now on nothing the plug-in does changes the record below. */
    void endSession();
    std::size_t replyCount() const { return replies.size(); }
    /* The commands whose replies were never released. */
    std::vector<std::string> unreleased() const;
    /* Releases of the wrong kind: twice, unread, of a text never handed out. */
    const std::vector<std::string>& problems() const { return faults; }

private:
    struct Reply {
        char* base = nullptr;
        std::size_t size = 0;
        int releases = 0;
        int read = 0;  // set by the fault handler
        std::string command;
        // What the fault handler writes, made beforehand.
        std::string readAfterRelease;
        std::string writtenInto;
    };

    static const char* Send(MessageStruct* record, ReleaseOutputFn* releaseOut);
    static bool Release(const void* text);
    static void Log(int, const char*, const char*, const char*, const char*, const char*, ...);
    static void OnFault(int signal, siginfo_t* info, void* context);

    Services& services;
    int resultFd;
    FailureLine failureLine;
    std::vector<Reply> replies;
    std::vector<std::string> faults;
    std::mutex mutex;  // Send and Release may come from any thread
    std::atomic<bool> over{false};
};

}  // namespace VerdlesHost

#endif  // VERDLES_TOOLS_VERDLESHOST_SANDBOX_GUARDEDREPLYHOST_H
