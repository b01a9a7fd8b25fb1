/*
 * Plays a scenario against one plug-in and reports everything as JSON lines. The plug-in's entry
 * points are wrapped by the guard, and the simulated host is built on the wrapped ones. While a
 * step runs, the host calls back into answer for messages and observe for log lines and faults,
 * possibly from the plug-in's own threads, so lines are written under the guard's lock. After the
 * last step the session waits for leftover threads, unloads the library if there are none, checks
 * the standard streams and writes the closing totals.
 */
#include "ScenarioPlayer.h"

#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <memory>

#include "FaultPlan.h"
#include "Services.h"
#include "tools/verdles-host/json/SentMessageJson.h"
#include "tools/verdles-host/output/JsonWriter.h"
#include "tools/verdles-host/output/PayloadFormatter.h"
#include "tools/verdles-host/sandbox/BoundaryGuard.h"
#include "tools/verdles-host/sandbox/PluginLibrary.h"
#include "tools/verdles-host/session/SessionRunner.h"

#if defined(VERDLES_SANITIZE)
// Supplied by the leak sanitizer's runtime. It returns non-zero when it finds leaks and, unlike
// the plain check, lets the process go on.
extern "C" int __lsan_do_recoverable_leak_check(void);
#endif

namespace VerdlesHost {

namespace {

using Event = SimulatedHost::Event;
using EventKind = SimulatedHost::EventKind;
using Sent = SimulatedHost::SentMessage;

/* The identity of the three standard streams, to see whether a plug-in
   closed or replaced one. */
struct StreamIdentity {
    // The defaults describe a closed stream, which is what identityOf returns when fstat fails.
    bool open = false;
    dev_t device = 0;
    ino_t inode = 0;
};

// Device and inode together name the file behind a descriptor, so another file put on the same
// number by dup2 is noticed although the number stays open.
StreamIdentity identityOf(int fd)
{
    StreamIdentity identity;
    struct stat info {};
    if (fstat(fd, &info) == 0) {
        identity.open = true;
        identity.device = info.st_dev;
        identity.inode = info.st_ino;
    }
    return identity;
}

// The most of one text (a payload, a reply, a log line) the tool keeps.
const std::size_t kKeptTextBytes = 1u << 20;

// Indexed by descriptor number, 0 to 2.
const char* const kStreamNames[] = {"standard input", "standard output", "standard error"};

class Player {
public:
    // A negative faultSeed means no faults. The plan is then built with seed 0 but not consulted,
    // because answer tests the option first.
    Player(const Scenario& scenarioIn, const PlayOptions& optionsIn, const LineOut& outIn)
        : scenario(scenarioIn),
          options(optionsIn),
          out(outIn),
          services(scenarioIn),
          plan(static_cast<std::uint32_t>(optionsIn.faultSeed < 0 ? 0 : optionsIn.faultSeed))
    {}

    void play(const std::string& pluginPath)
    {
        // Taken before the library is opened, since loading already runs its static constructors,
        // which could touch the streams.
        for (int fd = 0; fd < 3; ++fd) {
            streams[fd] = identityOf(fd);
        }
        // Counted before loading for the same reason: a thread started by a static constructor
        // must count as the plug-in's.
        const std::size_t baseline = ThreadCount();
        std::string error;
        library = PluginLibrary::Open(pluginPath, error);
        if (!library) {
            // A failed load ends the trace here, without an "end" line.
            emit(JsonObject().text("kind", "load-error").bytes("text", error));
            return;
        }
        emit(JsonObject().text("kind", "loaded"));
        guard = std::make_unique<BoundaryGuard>(library->entryPoints(),
                                                [this](const std::string& fault) { emitFault(fault); });
        host = std::make_unique<SimulatedHost>(guard->entryPoints());
        // A single route that matches everything, so every message is answered and traced in one
        // place.
        host->route(SimulatedHost::kAny, SimulatedHost::kAny, SimulatedHost::kAny,
                    [this](const Sent& message) { return answer(message); });
        host->setObserver([this](const Event& event) { observe(event); });
        for (std::size_t index = 0; index < scenario.steps.size(); ++index) {
            runStep(index, scenario.steps[index]);
        }
        finishSession(baseline);
    }

private:
    /* A text as the tool keeps it: up to a size, the rest counted, so that
       a reply of hundreds of megabytes costs the tool no more than that. */
    static std::string kept(const std::string& text)
    {
        // A text of exactly 1048576 bytes is kept whole. One of 3000000 bytes is shortened and
        // followed by "(3000000 bytes in all)", so the result may run slightly over the limit.
        if (text.size() <= kKeptTextBytes) {
            return text;
        }
        return PayloadFormatter::Shorten(text, kKeptTextBytes) + " (" + std::to_string(text.size()) +
               " bytes in all)";
    }

    static Sent keptRecord(const Sent& message)
    {
        Sent copy = message;
        copy.xmlData = kept(message.xmlData);
        return copy;
    }

    void emit(const JsonObject& object)
    {
        // Holds nothing until play has created the guard, as for the load-error and loaded lines.
        // The mutex is recursive, so a thread that already has it can still emit.
        std::unique_lock<std::recursive_mutex> held;
        if (guard) {
            held = guard->lock();
        }
        out(object.str());
    }

    void emitFault(const std::string& text)
    {
        emit(JsonObject()
                 .text("kind", "fault")
                 .number("step", static_cast<long long>(step.load()))
                 .bytes("text", text));
    }

    SimulatedHost::Reply answer(const Sent& message)
    {
        // A caller's answerer replaces the built-in services completely; they are not asked as a
        // fallback.
        SimulatedHost::Reply reply = options.answerer ? options.answerer(message) : services.answer(message);
        std::string injected;
        if (options.faultSeed >= 0) {
            reply = plan.apply(reply, injected);
        }
        JsonObject line;
        line.text("kind", "send").number("step", static_cast<long long>(step.load()));
        // The message is copied only when its payload is too long to keep whole.
        AddSentRecord(line, message.xmlData.size() <= kKeptTextBytes ? message : keptRecord(message));
        if (reply.isNull) {
            line.null("reply");
        } else {
            line.bytes("reply", kept(reply.text));
        }
        line.flag("replyHeap", !reply.isNull && reply.onHeap);
        emit(line);
        // Written after the send line it refers to. The reply in that line is already the replaced
        // one, as the plug-in receives it.
        if (!injected.empty()) {
            emit(JsonObject()
                     .text("kind", "injected")
                     .number("step", static_cast<long long>(step.load()))
                     .bytes("text", "the reply to \"" + message.message + "\" was replaced: " + injected));
        }
        // The plug-in gets the full text; only the traced copy was shortened.
        return reply;
    }

    void observe(const Event& event)
    {
        if (event.kind == EventKind::LogLine) {
            const SimulatedHost::LogLine& line = host->logLines()[event.index];
            // A late log line is reported as a fault in place of its usual line, not in addition
            // to it.
            if (late) {
                emitFault("plugin misbehaving: logged " + lateWhen() + ": " + line.text);
            } else {
                emit(JsonObject()
                         .text("kind", "log")
                         .number("step", static_cast<long long>(step.load()))
                         .number("level", line.level)
                         .bytes("module", line.module)
                         .bytes("component", line.component)
                         .bytes("text", kept(line.text)));
            }
        } else if (event.kind == EventKind::MessageSent && late) {
            // Messages sent in time need nothing here, because answer writes their line.
            emitFault("plugin misbehaving: sent \"" + host->sent()[event.index].message + "\" " + lateWhen());
        } else if (event.kind == EventKind::Fault) {
            emitFault(host->faults()[event.index]);
        }
    }

    std::string lateWhen() const
    {
        // Tested first, because late is still set while the library is being unloaded.
        if (unloading) {
            return "while being unloaded";
        }
        // The wording depends on the last step alone: a finalize followed by other steps gives
        // "after the last step". The empty test protects back().
        const bool finalized = !scenario.steps.empty() && scenario.steps.back().kind == Step::Kind::Finalize;
        return finalized ? "after finalize" : "after the last step";
    }

    void runStep(std::size_t index, const Step& stepToRun)
    {
        // Set before anything is emitted, so that lines caused by the call carry this step's
        // number.
        step = index;
        // Messages from this position on were sent during the step; addReleases lists them once
        // the call is over.
        const std::size_t firstSend = host->sent().size();
        // Written before the call, so that a crash inside it leaves a trace naming the step that
        // was running.
        emit(JsonObject().text("kind", "step").number("step", static_cast<long long>(index)));
        JsonObject call;
        call.text("kind", "call").number("step", static_cast<long long>(index));
        switch (stepToRun.kind) {
        case Step::Kind::Initialize: {
            InitializationStructure init = guard->wrap(host->initializationStructure());
            call.text("reply", std::to_string(host->initialize(stepToRun.text.c_str(), &init)));
            break;
        }
        case Step::Kind::Finalize:
            call.text("reply", std::to_string(host->finalize(stepToRun.text.c_str())));
            // A finalize in the middle of a scenario does not make later calls late, since further
            // steps are still to come.
            if (index + 1 == scenario.steps.size()) {
                // From the moment finalize returns, not after the bookkeeping
                // below: a thread's call then is late on every run alike.
                std::unique_lock<std::recursive_mutex> held = guard->lock();
                late = true;
            }
            break;
        case Step::Kind::Send: {
            SimulatedHost::Record plain(MessageOfStep(scenario, stepToRun), stepToRun.structVersion);
            if (stepToRun.structVersion < 2) {
                plain.setNull(SimulatedHost::Record::RequestID);  // not part of a version 1 record
            }
            const SimulatedHost::PluginReply reply = host->processRecord(plain.get());
            if (reply.isNull) {
                call.null("reply");
            } else {
                call.bytes("reply", kept(reply.text));
            }
            call.flag("replyHeap", reply.release != nullptr).flag("released", reply.released);
            break;
        }
        }
        // What the plug-in printed during the call reaches its output before
        // the call's line (and before a crash in the next one).
        std::fflush(stdout);
        std::fflush(stderr);
        // Gathered after the call returned, so the counts include releases made during it. A reply
        // released later shows in the totals of the "end" line.
        addReleases(call, firstSend);
        emit(call);
    }

    // Lists how often each reply was released, in the order of sending. With firstSend 3 and two
    // messages since, released once and not at all, it adds "firstSend" 3 and "releases" [1,0].
    void addReleases(JsonObject& object, std::size_t firstSend)
    {
        std::unique_lock<std::recursive_mutex> held = guard->lock();
        std::string list = "[";
        for (std::size_t index = firstSend; index < host->sent().size(); ++index) {
            // A length of 1 means the list holds just its bracket, so the first number takes no
            // comma.
            list += (list.size() == 1 ? "" : ",") + std::to_string(host->sent()[index].releaseCount);
        }
        object.number("firstSend", static_cast<long long>(firstSend)).raw("releases", list + "]");
    }

    void finishSession(std::size_t baselineThreads)
    {
        {
            // Released before the wait below: a plug-in thread blocked on this lock could not
            // finish and would be counted as left running.
            std::unique_lock<std::recursive_mutex> held = guard->lock();
            late = true;
            // One past the last index, so late lines after a scenario of four steps carry step 4.
            step = scenario.steps.size();
        }
        const std::size_t threads = WaitForThreads(baselineThreads, 300);
        bool unloaded = false;
        if (threads > baselineThreads) {
            const std::size_t extra = threads - baselineThreads;
            emitFault("plugin misbehaving: " + std::to_string(extra) + (extra == 1 ? " thread" : " threads") +
                      " of the plug-in still running " + lateWhen() + " (the plug-in was not unloaded)");
            // Its threads run the plug-in's code and call the host: the
            // library, the guard and the host stay for as long as they do.
            keepForRunningThreads = true;
        } else {
            // Announced first, so a crash in the plug-in's static destructors can be told from one
            // in a step.
            emit(JsonObject().text("kind", "unloading"));
            {
                // Sets the wording for calls made by those destructors. The lock is given up again
                // before the library is closed.
                std::unique_lock<std::recursive_mutex> held = guard->lock();
                unloading = true;
            }
            std::string error;
            if (!library->close(error)) {
                emitFault("unloading the plug-in failed: " + error);
            }
            unloaded = true;
        }
        // Compared after unloading, so that a stream closed by a static destructor is found as
        // well.
        checkStreams();
#if defined(VERDLES_SANITIZE)
        if (unloaded && __lsan_do_recoverable_leak_check() != 0) {
            emitFault(
                "plugin misbehaving: memory leaked (the sanitizer's report is in the plug-in's output)");
        }
#else
        (void)unloaded;
#endif
        // Kept to the end of the function so that the totals and the release list describe one
        // moment. addReleases takes the same recursive lock again, and out is called directly
        // because emit would only lock once more.
        std::unique_lock<std::recursive_mutex> held = guard->lock();
        JsonObject end;
        end.text("kind", "end")
            .number("hostRepliesHandedOut", static_cast<long long>(host->heapRepliesHandedOut()))
            .number("hostRepliesReleased", static_cast<long long>(host->releases()))
            .number("hostRepliesOutstanding", static_cast<long long>(host->outstandingReplies()))
            .number("pluginRepliesReleased", static_cast<long long>(host->pluginReleases()))
            .texts("notes", options.answerer ? (options.answererNotes ? options.answererNotes()
                                                                      : std::vector<std::string>())
                                             : services.notes())
            .texts("stillLoaded", std::vector<std::string>(services.loadedApplets().begin(),
                                                           services.loadedApplets().end()));
        // Starting at 0 covers the whole session, including replies released after the step that
        // received them.
        addReleases(end, 0);
        out(end.str());
    }

public:
    ~Player()
    {
        if (keepForRunningThreads) {
            // Left to the process on purpose: a thread of the plug-in may
            // still use the host, the guard and the library's code.
            static_cast<void>(host.release());
            static_cast<void>(guard.release());
            static_cast<void>(library.release());
        }
    }

private:
    void checkStreams()
    {
        for (int fd = 0; fd < 3; ++fd) {
            const StreamIdentity now = identityOf(fd);
            // A stream that was already closed at the start is not compared. For an open one,
            // closed and replaced are told apart by whether fstat still works.
            if (streams[fd].open && !now.open) {
                emitFault(std::string("plugin misbehaving: closed ") + kStreamNames[fd]);
            } else if (streams[fd].open &&
                       (now.device != streams[fd].device || now.inode != streams[fd].inode)) {
                emitFault(std::string("plugin misbehaving: replaced ") + kStreamNames[fd]);
            }
        }
    }

    // These three are references, so the caller's objects must outlive the player.
    const Scenario& scenario;
    const PlayOptions& options;
    const LineOut& out;
    Services services;
    FaultPlan plan;
    // Declared in this order because members are destroyed in reverse: the host goes first, then
    // the guard it calls through, and the library's code last.
    std::unique_ptr<PluginLibrary> library;
    std::unique_ptr<BoundaryGuard> guard;
    std::unique_ptr<SimulatedHost> host;
    StreamIdentity streams[3];
    // Atomic because lines caused by plug-in threads read it while the main thread moves to the
    // next step.
    std::atomic<std::size_t> step{0};
    bool keepForRunningThreads = false;
    // This flag and the next are set under the guard's lock.
    bool late = false;
    bool unloading = false;
};

}  // namespace

void PlaySession(const Scenario& scenario, const std::string& pluginPath, const PlayOptions& options,
                 const LineOut& out)
{
    Player player(scenario, options, out);
    player.play(pluginPath);
}

// Appends the newline first, so that text and line end go out from one buffer.
void WriteLine(int fd, const std::string& line)
{
    const std::string text = line + "\n";
    std::size_t written = 0;
    while (written < text.size()) {
        // write may take less than asked. If it accepts 6 of 10 bytes, the next round sends the
        // remaining 4 from offset 6.
        const ssize_t got = write(fd, text.data() + written, text.size() - written);
        // A signal interrupted the call before any byte was written, so the same part is tried
        // again.
        if (got < 0 && errno == EINTR) {
            continue;
        }
        if (got <= 0) {
            return;  // the tool went away, or the plug-in closed the channel
        }
        written += static_cast<std::size_t>(got);
    }
}

}  // namespace VerdlesHost
