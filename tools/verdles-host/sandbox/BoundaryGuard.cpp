#include "BoundaryGuard.h"

#include <dirent.h>
#include <fcntl.h>
#include <unistd.h>

#include <cerrno>

#include <cstdarg>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <sstream>
#include <stdexcept>
#include <vector>

#if defined(VERDLES_SANITIZE)
// The sanitizer runtime's shadow query (gcc ships no header for it).
extern "C" int __asan_address_is_poisoned(const volatile void* address);
#endif

namespace VerdlesHost {

namespace {

// Set by the constructor and cleared by the destructor. The static callbacks have no other way to
// their guard, so the guard must outlive the calls made through them.
BoundaryGuard* active = nullptr;

/* Log calls whose format position holds a tag, with the real format as
   the first variadic argument (as the simulated host reads them). */
const char* const kTaggedFormat = "MethodNotFound";

// Renders into a stack buffer first and goes to the heap only when the text is too long for it. An
// encoding error gives an empty string.
std::string formatted(const char* format, va_list args)
{
    // A va_list cannot be used again once vsnprintf has consumed it, so the first pass works on a
    // copy and leaves args for the second.
    va_list copy;
    va_copy(copy, args);
    char small[512];
    const int length = std::vsnprintf(small, sizeof small, format, copy);
    va_end(copy);
    if (length < 0) {
        return std::string();
    }
    // The length excludes the NUL: 511 characters still fit the 512 bytes, while 512 would have
    // been cut and take the second pass.
    if (static_cast<std::size_t>(length) < sizeof small) {
        return std::string(small, static_cast<std::size_t>(length));
    }
    // One character more than the text, because vsnprintf writes a NUL as well; the resize drops
    // it again.
    std::string text(static_cast<std::size_t>(length) + 1, '\0');
    std::vsnprintf(&text[0], text.size(), format, args);
    text.resize(static_cast<std::size_t>(length));
    return text;
}

// One line of the memory map; end is the first address past the mapping.
struct Mapping {
    std::uintptr_t start = 0;
    std::uintptr_t end = 0;
    bool readable = false;
};

/* The process's own /proc files, opened once per process (the first use
   comes before the plug-in is loaded) and read again from the start on
   each use, so that a plug-in that used up every descriptor cannot blind
   the guard. A forked child opens its own. */
struct OwnProcFiles {
    pid_t owner = 0;
    int maps = -1;
    DIR* tasks = nullptr;
};

OwnProcFiles& ownProcFiles()
{
    static OwnProcFiles files;
    if (files.owner != getpid()) {
        // Whatever the parent had open is not this process's (and may be
        // closed or reused already): open anew, leave the old alone.
        files.owner = getpid();
        files.maps = open("/proc/self/maps", O_RDONLY | O_CLOEXEC);
        files.tasks = opendir("/proc/self/task");
    }
    return files;
}

// Gives the map as it is at this moment, so memory mapped since the last check is seen. The result
// is empty when the file could not be opened or rewound.
std::string readMaps()
{
    std::string text;
    const int fd = ownProcFiles().maps;
    // The descriptor stays open between uses and stands at the end of the last read, hence the
    // rewind.
    if (fd < 0 || lseek(fd, 0, SEEK_SET) != 0) {
        return text;
    }
    char buffer[16384];
    for (;;) {
        const ssize_t got = read(fd, buffer, sizeof buffer);
        if (got < 0 && errno == EINTR) {
            continue;
        }
        if (got <= 0) {
            return text;
        }
        text.append(buffer, static_cast<std::size_t>(got));
    }
}

// Lists unreadable mappings too, with the flag unset, so that the caller can tell where readable
// memory stops. The kernel lists them by rising address, and TextEndsWithinMapping relies on that
// order.
std::vector<Mapping> readableMappings()
{
    std::vector<Mapping> mappings;
    std::istringstream maps(readMaps());
    std::string line;
    while (std::getline(maps, line)) {
        Mapping mapping;
        // Four permission characters such as "r-xp" and the NUL that %4s adds.
        char permissions[5] = {};
        unsigned long start = 0;
        unsigned long end = 0;
        if (std::sscanf(line.c_str(), "%lx-%lx %4s", &start, &end, permissions) == 3) {
            mapping.start = start;
            mapping.end = end;
            mapping.readable = permissions[0] == 'r';
            mappings.push_back(mapping);
        }
    }
    return mappings;
}

/* The scan reads memory the sanitizer may hold poisoned: it must not be
   instrumented itself. */
__attribute__((no_sanitize_address)) bool nulBefore(const char* from, const char* end, bool& leftBlock)
{
    for (const char* at = from; at < end; ++at) {
#if defined(VERDLES_SANITIZE)
        // Asked before the byte is read: a poisoned byte means the text has run out of its heap
        // block, even though the page itself is readable.
        if (__asan_address_is_poisoned(at)) {
            leftBlock = true;
            return false;
        }
#endif
        if (*at == '\0') {
            return true;
        }
    }
    (void)leftBlock;
    return false;
}

}  // namespace

// Walks the mappings from the text's address until a NUL turns up. With readable mappings
// 0x1000-0x2000 and 0x2000-0x3000, a text at 0x1ff0 is scanned for 16 bytes and then on from
// 0x2000; if the second began at 0x3000, the gap would end the walk with false. A null pointer is
// never dereferenced.
bool TextEndsWithinMapping(const char* text)
{
    const auto address = reinterpret_cast<std::uintptr_t>(text);
    const std::vector<Mapping> mappings = readableMappings();
    std::uintptr_t from = address;
    for (const Mapping& mapping : mappings) {
        // Mappings that end at or below the current address cannot hold the text.
        if (mapping.end <= from) {
            continue;
        }
        if (mapping.start > from || !mapping.readable) {
            return false;  // a gap or an unreadable page before any NUL
        }
        bool leftBlock = false;
        if (nulBefore(reinterpret_cast<const char*>(from), reinterpret_cast<const char*>(mapping.end),
                      leftBlock)) {
            return true;
        }
        if (leftBlock) {
            return false;
        }
        from = mapping.end;  // the text runs on into the next mapping, if it adjoins
    }
    return false;
}

std::size_t ThreadCount()
{
    std::size_t count = 0;
    DIR* tasks = ownProcFiles().tasks;
    if (tasks == nullptr) {
        return 0;
    }
    // Without the rewind the stream would stay at its end and later counts would find nothing.
    rewinddir(tasks);
    while (const struct dirent* entry = readdir(tasks)) {
        // Each thread has one numeric entry; "." and ".." are skipped.
        count += entry->d_name[0] != '.' ? 1 : 0;
    }
    return count;
}

// Polls in steps of 10 ms, so the wait is rounded up: 25 allows three sleeps, at 0, 10 and 20.
// With zero or less it counts once and returns at once.
std::size_t WaitForThreads(std::size_t baseline, int milliseconds)
{
    std::size_t count = ThreadCount();
    for (int waited = 0; count > baseline && waited < milliseconds; waited += 10) {
        usleep(10 * 1000);
        count = ThreadCount();
    }
    return count;
}

BoundaryGuard::BoundaryGuard(const SimulatedHost::EntryPoints& pluginIn, FaultObserver observer)
    : plugin(pluginIn), onFault(std::move(observer))
{
    if (active != nullptr) {
        throw std::logic_error("BoundaryGuard: another guard is active in this process");
    }
    active = this;
}

BoundaryGuard::~BoundaryGuard()
{
    // Lets a callback that holds the lock finish before the pointer goes. The lock is released at
    // the end of this body, before the mutex member is destroyed.
    std::lock_guard<std::recursive_mutex> held(mutex);
    active = nullptr;
}

SimulatedHost::EntryPoints BoundaryGuard::entryPoints() const
{
    SimulatedHost::EntryPoints guarded = plugin;
    // A missing entry point stays null, so the host can still see that the plug-in lacks it.
    if (plugin.processMessage != nullptr) {
        guarded.processMessage = &ProcessMessage;
    }
    return guarded;
}

InitializationStructure BoundaryGuard::wrap(const InitializationStructure& hostCallbacks)
{
    host = hostCallbacks;
    InitializationStructure guarded = hostCallbacks;
    guarded.sendMessageFnPtr = hostCallbacks.sendMessageFnPtr != nullptr ? &Send : nullptr;
    guarded.logMessageFnPtr = hostCallbacks.logMessageFnPtr != nullptr ? &Log : nullptr;
    return guarded;
}

std::unique_lock<std::recursive_mutex> BoundaryGuard::lock()
{
    return std::unique_lock<std::recursive_mutex>(mutex);
}

const char* BoundaryGuard::Send(MessageStruct* record, ReleaseOutputFn* releaseOut)
{
    BoundaryGuard* guard = active;
    if (guard == nullptr) {
        return nullptr;
    }
    std::lock_guard<std::recursive_mutex> held(guard->mutex);
    if (guard->host.sendMessageFnPtr == nullptr) {
        return nullptr;
    }
    ReleaseOutputFn release = nullptr;
    // The host is asked for a release function only if the plug-in asked for one. The plug-in then
    // receives Release instead, so that freeing a reply takes the lock too.
    const char* reply = guard->host.sendMessageFnPtr(record, releaseOut != nullptr ? &release : nullptr);
    if (releaseOut != nullptr) {
        if (release != nullptr) {
            guard->hostRelease = release;
        }
        *releaseOut = release != nullptr ? &Release : nullptr;
    }
    return reply;
}

bool BoundaryGuard::Release(const void* text)
{
    BoundaryGuard* guard = active;
    if (guard == nullptr) {
        return false;
    }
    std::lock_guard<std::recursive_mutex> held(guard->mutex);
    return guard->hostRelease != nullptr && guard->hostRelease(text);
}

// Renders the text here and passes it on as the argument of "%s", so that a percent sign in the
// finished text is not read as a format again.
void BoundaryGuard::Log(int level, const char* module, const char* component, const char* context1,
                        const char* context2, const char* format, ...)
{
    BoundaryGuard* guard = active;
    if (guard == nullptr || format == nullptr) {
        return;
    }
    std::lock_guard<std::recursive_mutex> held(guard->mutex);
    if (guard->host.logMessageFnPtr == nullptr) {
        return;
    }
    va_list args;
    va_start(args, format);
    if (std::strcmp(format, kTaggedFormat) == 0) {
        // Taking the real format moves args on to the first of that format's own arguments.
        const char* realFormat = va_arg(args, const char*);
        const std::string text = realFormat != nullptr ? formatted(realFormat, args) : std::string();
        guard->host.logMessageFnPtr(level, module, component, context1, context2, kTaggedFormat, "%s",
                                    text.c_str());
    } else {
        const std::string text = formatted(format, args);
        guard->host.logMessageFnPtr(level, module, component, context1, context2, "%s", text.c_str());
    }
    va_end(args);
}

// The lock is not held while the plug-in runs; otherwise a plug-in thread that calls back would
// wait for this call to end, and the two could block each other.
const char* BoundaryGuard::ProcessMessage(const MessageStruct* record, ReleaseOutputFn* releaseOut)
{
    BoundaryGuard* guard = active;
    const ReleaseOutputFn before = releaseOut != nullptr ? *releaseOut : nullptr;
    const char* reply = guard->plugin.processMessage(record, releaseOut);
    if (reply == nullptr || TextEndsWithinMapping(reply)) {
        return reply;
    }
    // The command is only used in the report. Copying it reads up to its NUL, so it passes the
    // same check first and is left empty if it fails.
    const std::string command =
        record != nullptr && record->message != nullptr && TextEndsWithinMapping(record->message)
            ? record->message
            : "";
    if (guard->onFault) {
        // The mutex is recursive, so the observer may take the guard's lock again on this thread.
        std::lock_guard<std::recursive_mutex> held(guard->mutex);
        guard->onFault("plugin misbehaving: the reply to \"" + command +
                       "\" does not end with a NUL inside the memory it lives in");
    }
    if (releaseOut != nullptr) {
        *releaseOut = before;  // the text is not handed on, so neither is its release
    }
    // A string literal, so the caller has nothing to release.
    return "";
}

}  // namespace VerdlesHost
