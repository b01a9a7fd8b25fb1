// BoundaryGuard.h — stands on the boundary between the simulated host and
// a plug-in, so that what a misbehaving plug-in does is seen and named
// instead of corrupting the tool:
//  - the host's callbacks are reached through one lock, so a thread the
//    plug-in started may call them at any time (the tool takes the same
//    lock while it reads what the host recorded);
//  - a reply of processMessage whose text does not end with a NUL inside
//    the memory it lives in is not read past its end: the host gets ""
//    and the guard reports the reply;
//  - the threads of the process can be counted, to see what a plug-in
//    left running.
//
//   BoundaryGuard guard(library->entryPoints(), [](const std::string& fault) { note(fault); });
//   SimulatedHost host(guard.entryPoints());
//   InitializationStructure init = guard.wrap(host.initializationStructure());
//   host.initialize(arguments.c_str(), &init);
//
// One guard per process (the callbacks carry no context pointer).
#ifndef VERDLES_TOOLS_VERDLESHOST_SANDBOX_BOUNDARYGUARD_H
#define VERDLES_TOOLS_VERDLESHOST_SANDBOX_BOUNDARYGUARD_H

#include <cstddef>
#include <functional>
#include <mutex>
#include <string>

#include <VerdlesPanel/framework/simhost/SimulatedHost.h>

namespace VerdlesHost {

class BoundaryGuard {
public:
    using FaultObserver = std::function<void(const std::string& fault)>;

    BoundaryGuard(const SimulatedHost::EntryPoints& plugin, FaultObserver onFault);
    ~BoundaryGuard();
    BoundaryGuard(const BoundaryGuard&) = delete;
    BoundaryGuard& operator=(const BoundaryGuard&) = delete;

    /* The plug-in's entry points, processMessage's reply checked. */
    SimulatedHost::EntryPoints entryPoints() const;
    /* `host`'s send and log callbacks (and the release function of every
       reply) behind the guard's lock. */
    InitializationStructure wrap(const InitializationStructure& host);
    /* The lock every callback takes. */
    std::unique_lock<std::recursive_mutex> lock();

private:
    static const char* Send(MessageStruct* record, ReleaseOutputFn* releaseOut);
    static bool Release(const void* text);
    static void Log(int level, const char* module, const char* component, const char* context1,
                    const char* context2, const char* format, ...);
    static const char* ProcessMessage(const MessageStruct* record, ReleaseOutputFn* releaseOut);

    SimulatedHost::EntryPoints plugin;
    FaultObserver onFault;
    InitializationStructure host{};
    ReleaseOutputFn hostRelease = nullptr;
    std::recursive_mutex mutex;
};

/* Whether the text at `text` ends with a NUL before its memory ends (or,
   in the sanitizer build, before its heap block ends). */
bool TextEndsWithinMapping(const char* text);

/* The threads of this process now. */
std::size_t ThreadCount();
/* Waits up to `milliseconds` for the thread count to fall to `baseline`;
   the count at the end. */
std::size_t WaitForThreads(std::size_t baseline, int milliseconds);

}  // namespace VerdlesHost

#endif  // VERDLES_TOOLS_VERDLESHOST_SANDBOX_BOUNDARYGUARD_H
