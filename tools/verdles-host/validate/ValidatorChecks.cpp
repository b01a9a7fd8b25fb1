/*
 * Runs each boundary check against a plug-in and lists the checks in the table that fixes their
 * order. Most checks build a Probe, which loads the library, puts a boundary guard between it and
 * a simulated host, and plays the scenario's steps as initialize, messages and finalize. The
 * host-reply check calls the plug-in directly under a host of its own, and three others play whole
 * sessions through RunSession. A step that cannot be carried out, such as a load or an initialize,
 * fills in the verdict and ends the check early. A verdict becomes one JSON line in VerdictLine
 * and is read back by ParseVerdictLine, so both rely on the same outcome names.
 */
#include "ValidatorChecks.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <memory>

#include "tools/verdles-host/json/JsonReader.h"
#include "tools/verdles-host/output/JsonWriter.h"
#include "tools/verdles-host/output/PayloadFormatter.h"
#include "tools/verdles-host/player/Services.h"
#include "tools/verdles-host/sandbox/BoundaryGuard.h"
#include "tools/verdles-host/sandbox/GuardedReplyHost.h"
#include "tools/verdles-host/sandbox/PluginLibrary.h"
#include "tools/verdles-host/session/SessionRunner.h"
#include <VerdlesPanel/utils/StringUtils.h>

#if defined(VERDLES_SANITIZE)
// The sanitizer runtime's allocator query (gcc ships no header for it).
extern "C" int __sanitizer_get_ownership(const volatile void* pointer);
#endif

namespace VerdlesHost {

namespace {

// A command no applet is expected to know. The reply checks append it to the session's messages,
// and the unknown-command check sends it alone.
const char* const kUnknownCommand = "VerdlesHostNoSuchCommand";
// The whole reply that counts as a refusal. It is compared exactly, so a longer text that merely
// contains it does not match.
const char* const kInvalidArguments = "InvalidArguments";

CheckVerdict pass(const std::string& what)
{
    return CheckVerdict{CheckOutcome::Passed, what};
}

CheckVerdict fail(const std::string& why)
{
    return CheckVerdict{CheckOutcome::Failed, why};
}

CheckVerdict skip(const std::string& why)
{
    return CheckVerdict{CheckOutcome::Skipped, why};
}

std::string quoted(const std::string& text)
{
    // Shortened with a limit of 40, so that one long reply cannot swamp a reason that may name
    // several problems.
    return "\"" + PayloadFormatter::Shorten(text, 40) + "\"";
}

std::string plural(std::size_t count, const std::string& one, const std::string& many)
{
    // Zero takes the plural form: 0 gives "0 messages", 1 gives "1 message".
    return std::to_string(count) + " " + (count == 1 ? one : many);
}

/* The first `limit` items joined with `separator`, and how many more
   there were. */
std::string listed(std::vector<std::string> items, const std::string& separator, std::size_t limit)
{
    // The subtraction is made only when there is something to cut, as an unsigned difference would
    // wrap round. Six items with a limit of 4 give more = 2, the list shrinks to four, and the
    // text ends with "and 2 more".
    const std::size_t more = items.size() > limit ? items.size() - limit : 0;
    items.resize(items.size() - more);
    const std::string text = StringUtils::CombineStrings(items, separator);
    return more == 0 ? text : text + separator + "and " + std::to_string(more) + " more";
}

/* A verdict that passes with `seen`, or fails naming every problem. */
CheckVerdict judged(const std::vector<std::string>& problems, const std::string& seen)
{
    // At most four problems are spelled out; the rest are only counted.
    return problems.empty() ? pass(seen) : fail(listed(problems, "; ", 4));
}

/* The arguments and finalize text of the session's own steps. */
std::string initializeArguments(const Scenario& scenario)
{
    // The first Initialize step wins, even if its text is empty. Only a scenario without such a
    // step falls back to its command-line arguments.
    for (const Step& step : scenario.steps) {
        if (step.kind == Step::Kind::Initialize) {
            return step.text;
        }
    }
    return scenario.commandLineArguments;
}

std::string finalizeInfo(const Scenario& scenario)
{
    // As with initialize, the first matching step decides; without one the plug-in gets an empty
    // text, not a null one.
    for (const Step& step : scenario.steps) {
        if (step.kind == Step::Kind::Finalize) {
            return step.text;
        }
    }
    return std::string();
}

/* Threads of the plug-in that still run call the host and read what it
   handed them: while any runs, the host's objects stay until the process
   ends (it ends with _exit, destroying nothing). */
template <typename... Owned>
void keepWhileThreadsRun(std::size_t baselineThreads, std::unique_ptr<Owned>&... owned)
{
    // With a baseline of 1 and 2 threads now, every pointer gives up its object without deleting
    // it. At or below the baseline the pointers keep ownership and their objects are destroyed as
    // usual. Call this only after the session, since the count is taken here.
    if (ThreadCount() > baselineThreads) {
        ((void)owned.release(), ...);
    }
}

/* The plug-in under the simulated host behind the boundary guard,
   answered by the session's services. */
class Probe {
public:
    // The threads are counted before the library is loaded, so that threads it starts while
    // loading also count as the plug-in's. The context is held by reference and must outlive the
    // probe.
    explicit Probe(const CheckContext& contextIn) : context(contextIn), baselineThreads(ThreadCount()) {}

    // Runs before the members are destroyed, which is the last moment at which their objects can
    // still be kept for running threads.
    ~Probe() { keepWhileThreadsRun(baselineThreads, host, guard, services, library); }

    // Builds the chain from the library outwards: the guard wraps the library's entry points, and
    // the host calls the guard's. `failure` is written only when this returns false. Nothing in
    // the plug-in has been initialized yet, so a check can make the first call itself.
    bool open(CheckVerdict& failure)
    {
        std::string error;
        library = PluginLibrary::Open(context.pluginPath, error);
        if (!library) {
            failure = fail(error);
            return false;
        }
        // The callback collects faults rather than ending the check, so that each check decides
        // whether they matter to it.
        guard = std::make_unique<BoundaryGuard>(
            library->entryPoints(), [this](const std::string& fault) { guardFaults.push_back(fault); });
        services = std::make_unique<Services>(context.scenario);
        host = std::make_unique<SimulatedHost>(guard->entryPoints());
        // The services go in before the initialization record is taken and before any call is
        // made, so the plug-in finds them from its first request on.
        services->install(*host);
        // The record is wrapped too, so that calls from the plug-in to the host pass through the
        // guard just like calls in the other direction.
        init = guard->wrap(host->initializationStructure());
        return true;
    }

    bool initialize(CheckVerdict& failure)
    {
        const std::string arguments = initializeArguments(context.scenario);
        const int32_t result = host->initialize(arguments.c_str(), &init);
        // Only 1 is success; any other value, not just 0, ends the check with that value in the
        // reason.
        if (result != 1) {
            failure =
                fail("initialize with the session's argument document returned " + std::to_string(result));
            return false;
        }
        return true;
    }

    // Initialize is not tried when open failed, as there would be no host to call it through.
    bool openAndInitialize(CheckVerdict& failure) { return open(failure) && initialize(failure); }

    /* The host's messages of the session, as records. */
    std::vector<MessageObject> messages() const
    {
        // Only Send steps become messages, in scenario order. Initialize and Finalize steps are
        // read elsewhere, and steps of other kinds have no effect on a probe.
        std::vector<MessageObject> list;
        for (const Step& step : context.scenario.steps) {
            if (step.kind == Step::Kind::Send) {
                list.push_back(MessageOfStep(context.scenario, step));
            }
        }
        return list;
    }

    MessageObject message(const std::string& command) const
    {
        // Only the command is set on the step; everything else in the record is what MessageOfStep
        // makes of it with this scenario.
        Step step;
        step.fields["message"] = command;
        return MessageOfStep(context.scenario, step);
    }

    // Returns the plug-in's own result. Checks that are about something else ignore it, and
    // checkFinalizeSucceeds judges it.
    int32_t finalize() { return host->finalize(finalizeInfo(context.scenario).c_str()); }

    /* initialize, every message of the session and then an unknown
       command, finalize; `onReply` sees each reply. How many messages were
       played, or 0 with `failure` set. */
    std::size_t playMessagesAndUnknown(
        CheckVerdict& failure,
        const std::function<void(const MessageObject&, const SimulatedHost::PluginReply&)>& onReply)
    {
        if (!openAndInitialize(failure)) {
            return 0;
        }
        std::vector<MessageObject> list = messages();
        // The unknown command comes last, so it cannot disturb the session's own messages. It also
        // makes the list at least one long, which is why a return of 0 can only mean failure:
        // three messages give 4.
        list.push_back(message(kUnknownCommand));
        for (const MessageObject& each : list) {
            // The reply is handed on before the next message is sent, so `onReply` sees the
            // replies in the order of the messages.
            onReply(each, host->processMessage(each));
        }
        finalize();
        return list.size();
    }

    /* initialize and every message. */
    bool runMessages(CheckVerdict& failure)
    {
        // Finalize is left to the caller, so that a check can judge its result or set something up
        // just before it.
        if (!openAndInitialize(failure)) {
            return false;
        }
        for (const MessageObject& each : messages()) {
            host->processMessage(each);
        }
        return true;
    }

    /* initialize, every message, finalize. */
    bool runSession(CheckVerdict& failure)
    {
        if (!runMessages(failure)) {
            return false;
        }
        finalize();
        return true;
    }

    const CheckContext& context;
    std::size_t baselineThreads;
    // The order of these members matters. They are destroyed from the bottom up, so the host goes
    // before the services and the guard it was built on, and the library, whose code they call,
    // goes last.
    std::unique_ptr<PluginLibrary> library;
    std::unique_ptr<BoundaryGuard> guard;
    std::unique_ptr<Services> services;
    std::unique_ptr<SimulatedHost> host;
    // Lives in the probe, not in a function, so that the address given to initialize stays valid
    // throughout the session.
    InitializationStructure init{};
    std::vector<std::string> guardFaults;
};

// --- the checks ----------------------------------------------------------------

CheckVerdict checkExports(const CheckContext& context)
{
    std::string error;
    // Whether Open succeeds is the whole test. The library it returns is a temporary that is gone
    // once the condition has been evaluated, and no entry point is called.
    if (!PluginLibrary::Open(context.pluginPath, error)) {
        return fail(error);
    }
    return pass("initialize, processMessage and finalize resolve by their C names");
}

CheckVerdict checkInitializeNull(const CheckContext& context)
{
    Probe probe(context);
    CheckVerdict verdict;
    // Opened but not initialized: the two null calls must be the first the plug-in sees.
    if (!probe.open(verdict)) {
        return verdict;
    }
    const std::string arguments = initializeArguments(context.scenario);
    // Both calls are made before either is judged, so that the reason can give both results. Each
    // has one null and one valid argument, which shows which of the two the plug-in fails to
    // refuse.
    const int32_t nullText = probe.host->initialize(nullptr, &probe.init);
    const int32_t nullRecord = probe.host->initialize(arguments.c_str(), nullptr);
    if (nullText != 0 || nullRecord != 0) {
        return fail("initialize(null, record) returned " + std::to_string(nullText) +
                    ", initialize(arguments, null) returned " + std::to_string(nullRecord));
    }
    return pass("both return 0");
}

CheckVerdict checkFinalizeNull(const CheckContext& context)
{
    Probe probe(context);
    CheckVerdict verdict;
    if (!probe.openAndInitialize(verdict)) {
        return verdict;
    }
    // The null call comes while the plug-in is initialized, then a proper finalize ends the
    // session. The second result is not judged here.
    const int32_t result = probe.host->finalize(nullptr);
    probe.finalize();
    return result == 0 ? pass("finalize(null) returns 0")
                       : fail("finalize(null) returned " + std::to_string(result));
}

CheckVerdict checkFinalizeSucceeds(const CheckContext& context)
{
    Probe probe(context);
    CheckVerdict verdict;
    // The session's messages are played first, so that finalize has real work to shut down rather
    // than a plug-in that was only just started.
    if (!probe.runMessages(verdict)) {
        return verdict;
    }
    const int32_t result = probe.finalize();
    return result == 1 ? pass("finalize returns 1 after the session")
                       : fail("finalize after the session returned " + std::to_string(result) +
                              " (a failed shutdown)");
}

CheckVerdict checkInvalidRecords(const CheckContext& context)
{
    // Indexed by SimulatedHost::Record::Field, so the names must stay in that order: entry 0 is
    // targetType and entry 8, the last, is xmlData.
    static const char* const kFieldNames[] = {"targetType",       "targetID", "targetVersion",
                                              "targetInstanceID", "sourceID", "sourceVersion",
                                              "sourceInstanceID", "message",  "xmlData"};
    Probe probe(context);
    CheckVerdict verdict;
    if (!probe.openAndInitialize(verdict)) {
        return verdict;
    }
    std::vector<std::string> problems;
    // Records one problem at most for each reply. The out-slot is looked at only once the text is
    // right; a null reply is reported as null, without reading its text.
    auto judge = [&problems](const std::string& what, const SimulatedHost::PluginReply& reply) {
        if (reply.isNull || reply.text != kInvalidArguments) {
            problems.push_back(what + ": reply " + (reply.isNull ? std::string("null") : quoted(reply.text)));
        } else if (!reply.slotUntouched) {
            problems.push_back(what + ": the out-slot was written");
        }
    };
    judge("a null record", probe.host->processRecord(nullptr));
    const MessageObject message = probe.message("SignInComplete");
    // The bound is inclusive, which gives nine rounds. The record is built anew in each, so that
    // the nulls do not add up and a wrong reply can be put down to a single field.
    for (int field = 0; field <= SimulatedHost::Record::XmlData; ++field) {
        SimulatedHost::Record record(message);
        record.setNull(static_cast<SimulatedHost::Record::Field>(field));
        judge(std::string("a null ") + kFieldNames[field], probe.host->processRecord(record.get()));
    }
    probe.finalize();
    return judged(problems, "a null record and each of the nine null texts get \"InvalidArguments\"");
}

CheckVerdict checkRepliesNotNull(const CheckContext& context)
{
    Probe probe(context);
    CheckVerdict verdict;
    std::vector<std::string> nulls;
    // Null replies are collected rather than ending the session, so the reason names every command
    // that got one. The count includes the unknown command.
    const std::size_t played = probe.playMessagesAndUnknown(
        verdict, [&nulls](const MessageObject& message, const SimulatedHost::PluginReply& reply) {
            if (reply.isNull) {
                nulls.push_back(quoted(message.message));
            }
        });
    if (played == 0) {
        return verdict;
    }
    return nulls.empty()
               ? pass(plural(played, "message", "messages") + ", every reply a text")
               : fail("processMessage returned null for " + StringUtils::CombineStrings(nulls, ", "));
}

CheckVerdict checkRepliesTerminated(const CheckContext& context)
{
    Probe probe(context);
    CheckVerdict verdict;
    // The replies themselves are ignored: the guard looks at them as they pass and leaves what it
    // finds in guardFaults.
    const std::size_t played =
        probe.playMessagesAndUnknown(verdict, [](const MessageObject&, const SimulatedHost::PluginReply&) {});
    if (played == 0) {
        return verdict;
    }
    std::vector<std::string> problems = probe.guardFaults;
    // Sorting brings equal faults together, which unique needs, as it removes only neighbours. A
    // fault repeated for ten messages is then named once and does not use up the four places in
    // the reason.
    std::sort(problems.begin(), problems.end());
    problems.erase(std::unique(problems.begin(), problems.end()), problems.end());
    return judged(problems,
                  plural(played, "reply", "replies") + ", each ending with a NUL inside its memory");
}

/* Whether `pointer` is a live block of the process heap, when the build
   can tell. */
int heapOwnership(const void* pointer)
{
#if defined(VERDLES_SANITIZE)
    // Non-zero while the sanitizer's allocator holds the pointer as a live block, so asking before
    // and after a release shows whether it was freed. The pointer is not dereferenced.
    return __sanitizer_get_ownership(pointer) ? 1 : 0;
#else
    (void)pointer;
    // Cannot tell. Callers must treat this as neither yes nor no; they also ask with a null
    // pointer just to learn which build this is.
    return -1;
#endif
}

CheckVerdict checkHeapReplies(const CheckContext& context)
{
    Probe probe(context);
    CheckVerdict verdict;
    if (!probe.openAndInitialize(verdict)) {
        return verdict;
    }
    std::vector<std::string> problems;
    std::size_t released = 0;
    for (const MessageObject& message : probe.messages()) {
        SimulatedHost::Record record(message);
        // The false leaves the reply unreleased, so that its ownership can be queried on both
        // sides of the release made below.
        SimulatedHost::PluginReply reply = probe.host->processRecord(record.get(), false);
        // A reply without a release function is not the caller's to free, so it is left out of the
        // count.
        if (reply.release == nullptr) {
            continue;
        }
        const int before = heapOwnership(reply.pointer);
        probe.host->releasePluginReply(reply);
        // After the release only the address is used; the text may no longer be read.
        const int after = heapOwnership(reply.pointer);
        // The order picks the most telling reason: a refused release, then a block that was never
        // on the heap, then one still allocated. Without the sanitizer both queries give -1, so
        // only the function's own result is judged.
        if (!reply.releaseResult) {
            problems.push_back(quoted(message.message) + ": its release function returned false");
        } else if (before == 0) {
            problems.push_back(quoted(message.message) +
                               ": a release function came with a reply that is not a heap block");
        } else if (after == 1) {
            problems.push_back(quoted(message.message) + ": the release function left the reply allocated");
        } else {
            ++released;
        }
    }
    probe.finalize();
    // Skipped only if nothing went wrong. With a problem and no successful release, the check
    // still goes on to fail.
    if (problems.empty() && released == 0) {
        return skip("no reply of the session came with a release function");
    }
    std::string seen = plural(released, "heap reply", "heap replies") + ", each released by its function";
    if (heapOwnership(nullptr) < 0) {
        seen += " (that the block is freed is checked in the sanitizer build)";
    }
    return judged(problems, seen);
}

CheckVerdict checkUnknownCommand(const CheckContext& context)
{
    Probe probe(context);
    CheckVerdict verdict;
    if (!probe.openAndInitialize(verdict)) {
        return verdict;
    }
    const SimulatedHost::PluginReply reply = probe.host->processMessage(probe.message(kUnknownCommand));
    probe.finalize();
    // Null and empty are told apart here: only a non-null reply with an empty text passes.
    if (reply.isNull) {
        return fail("the reply was null");
    }
    return reply.text.empty() ? pass("empty reply") : fail("the reply was " + quoted(reply.text));
}

/* A session under the guarded-page host; the record of what the plug-in
   did with the host's replies is closed when finalize returns. */
CheckVerdict hostRepliesVerdict(const CheckContext& context, const PluginLibrary& library,
                                GuardedReplyHost& host)
{
    InitializationStructure init = host.initializationStructure();
    const SimulatedHost::EntryPoints plugin = library.entryPoints();
    const std::string arguments = initializeArguments(context.scenario);
    // Called directly, with no guard in between. If it fails, the loop below sends nothing and
    // finalize is not called, but the host's session is still closed.
    const bool initialized = plugin.initialize(arguments.c_str(), &init) == 1;
    for (const Step& step : context.scenario.steps) {
        if (!initialized || step.kind != Step::Kind::Send) {
            continue;
        }
        const MessageObject message = MessageOfStep(context.scenario, step);
        // Set to null before each call, so that a function left from an earlier message can never
        // be applied to this reply.
        ReleaseOutputFn release = nullptr;
        const char* reply = plugin.processMessage(message.convertToMessageStruct(), &release);
        if (reply != nullptr && release != nullptr) {
            // Released at once and unread, since this check is about the host's replies and not
            // the plug-in's.
            release(reply);
        }
    }
    if (initialized) {
        plugin.finalize(finalizeInfo(context.scenario).c_str());
    }
    host.endSession();
    if (!initialized) {
        return fail("initialize with the session's argument document did not return 1");
    }
    // With no reply handed out, a pass would claim something that was never tried.
    if (host.replyCount() == 0) {
        return skip("the plug-in asked the host nothing");
    }
    std::vector<std::string> problems = host.problems();
    const std::vector<std::string> unreleased = host.unreleased();
    if (!unreleased.empty()) {
        // Put in front, so that it stays among the three problems spelled out below. With two of
        // five replies kept, it starts "2 of 5 host replies never released" and then lists them.
        problems.insert(problems.begin(), std::to_string(unreleased.size()) + " of " +
                                              std::to_string(host.replyCount()) +
                                              " host replies never released (" +
                                              StringUtils::CombineStrings(unreleased, ", ") + ")");
    }
    if (!problems.empty()) {
        return fail(listed(problems, "; ", 3));
    }
    return pass(plural(host.replyCount(), "host reply", "host replies") +
                ", each read, then released once, none touched afterwards");
}

CheckVerdict checkHostRepliesReleased(const CheckContext& context)
{
    // Counted before the library is opened, for the same reason as in Probe.
    const std::size_t baselineThreads = ThreadCount();
    std::string error;
    std::unique_ptr<PluginLibrary> library = PluginLibrary::Open(context.pluginPath, error);
    if (!library) {
        return fail(error);
    }
    auto services = std::make_unique<Services>(context.scenario);
    // The host gets the channel's descriptor and a way to turn a reason into a framed verdict of
    // this check. Without a channel these are -1 and an empty string.
    auto host =
        std::make_unique<GuardedReplyHost>(*services, context.channel != nullptr ? context.channel->fd() : -1,
                                           [&context](const std::string& why) {
                                               return context.channel != nullptr
                                                          ? context.channel->frame(VerdictLine(fail(why)))
                                                          : std::string();
                                           });
    CheckVerdict verdict = hostRepliesVerdict(context, *library, *host);
    // The verdict is complete by now, so keeping or destroying the host cannot change it. The host
    // is built on the services, so both are kept together.
    keepWhileThreadsRun(baselineThreads, host, services);
    return verdict;
}

std::string capturedStart(int fd, off_t size)
{
    char start[64] = {};
    // Reads from offset 0 whatever the file position is, which the captured writes have moved to
    // the end. At most 63 bytes are taken, and a failed read gives an empty text.
    const ssize_t got = pread(fd, start, sizeof start - 1, 0);
    std::string text(start, got > 0 ? static_cast<std::size_t>(got) : 0u);
    for (char& c : text) {
        // Line breaks become spaces, so that the reason stays on one line.
        if (c == '\n' || c == '\r') {
            c = ' ';
        }
    }
    // A file of 200 bytes shows its first 63 followed by "..."; one of 5 bytes is shown whole,
    // without the dots.
    return std::to_string(size) + " bytes: \"" + text + (size > got ? "...\"" : "\"");
}

CheckVerdict checkSilentOutput(const CheckContext& context)
{
    // The check's own process: its standard streams become two files of
    // their own for the session.
    std::FILE* out = std::tmpfile();
    std::FILE* err = std::tmpfile();
    if (out == nullptr || err == nullptr) {
        return fail("could not capture the standard streams");
    }
    // Text already waiting in the stdio buffers is written out first; otherwise it would land in
    // the captured files and be blamed on the plug-in.
    std::fflush(stdout);
    std::fflush(stderr);
    // Copies of the real streams, needed to put them back after the session.
    const int checkOut = dup(STDOUT_FILENO);
    const int checkErr = dup(STDERR_FILENO);
    dup2(fileno(out), STDOUT_FILENO);
    dup2(fileno(err), STDERR_FILENO);
    // Made after the streams were switched, so that output written while the library loads is
    // captured as well.
    Probe probe(context);
    CheckVerdict verdict;
    const bool played = probe.runSession(verdict);
    // Output the plug-in left in this process's stdio buffers must reach the files before the
    // streams are put back, or it would go unnoticed.
    std::fflush(stdout);
    std::fflush(stderr);
    // The session is over: what a thread the plug-in left running writes
    // from now on goes where the check's own output goes, and the two files
    // judged below stay as the session left them.
    dup2(checkOut, STDOUT_FILENO);
    dup2(checkErr, STDERR_FILENO);
    // Judged only after the streams are restored, so that a failed start does not leave them
    // pointing at the files.
    if (!played) {
        return verdict;
    }
    struct stat outInfo {};
    struct stat errInfo {};
    fstat(fileno(out), &outInfo);
    fstat(fileno(err), &errInfo);
    std::vector<std::string> problems;
    if (outInfo.st_size > 0) {
        problems.push_back("wrote to standard output " + capturedStart(fileno(out), outInfo.st_size));
    }
    if (errInfo.st_size > 0) {
        problems.push_back("wrote to standard error " + capturedStart(fileno(err), errInfo.st_size));
    }
    return judged(problems, "nothing written during a whole session");
}

CheckVerdict checkStreamsOpen(const CheckContext& context)
{
    static const char* const kNames[] = {"standard input", "standard output", "standard error"};
    struct stat before[3]{};
    // Taken before the library is loaded, as the picture to compare with after the session.
    for (int fd = 0; fd < 3; ++fd) {
        fstat(fd, &before[fd]);
    }
    Probe probe(context);
    CheckVerdict verdict;
    if (!probe.runSession(verdict)) {
        return verdict;
    }
    std::vector<std::string> problems;
    for (int fd = 0; fd < 3; ++fd) {
        struct stat now {};
        // An open descriptor is not enough: a plug-in that closes one and opens another file gets
        // the lowest free number, often the same one. Device and inode together tell whether it is
        // still the same file.
        if (fcntl(fd, F_GETFD) < 0 || fstat(fd, &now) != 0) {
            problems.push_back(std::string("closed ") + kNames[fd]);
        } else if (now.st_dev != before[fd].st_dev || now.st_ino != before[fd].st_ino) {
            // Writing zero bytes tests the descriptor without putting anything on the stream.
            // Standard input is left out, as it need not be writable.
            problems.push_back(std::string("replaced ") + kNames[fd]);
        } else if (fd > 0 && write(fd, "", 0) != 0) {
            problems.push_back(std::string("left ") + kNames[fd] + " unusable");
        }
    }
    return judged(problems, "standard input, output and error still open and the same after a session");
}

CheckVerdict checkThreadsEnded(const CheckContext& context)
{
    Probe probe(context);
    CheckVerdict verdict;
    if (!probe.runSession(verdict)) {
        return verdict;
    }
    // Threads get up to half a second to end, as one that was told to stop may still be on its way
    // out. A baseline of 1 and 3 threads left give "2 threads".
    const std::size_t threads = WaitForThreads(probe.baselineThreads, 500);
    if (threads > probe.baselineThreads) {
        return fail(plural(threads - probe.baselineThreads, "thread", "threads") +
                    " of the plug-in still running 0.5 s after finalize returned");
    }
    return pass("no thread of the plug-in outlives finalize");
}

CheckVerdict checkNoCallsAfterFinalize(const CheckContext& context)
{
    Probe probe(context);
    CheckVerdict verdict;
    if (!probe.runMessages(verdict)) {
        return verdict;
    }
    std::vector<std::string> late;
    bool finalized =
        false;  // set the moment finalize returns, so that a call is late or not alike on every run
    {
        // The guard's lock keeps a plug-in thread from calling the host while the observer is
        // being changed.
        std::unique_lock<std::recursive_mutex> held = probe.guard->lock();
        probe.host->setObserver([&late, &finalized, &probe](const SimulatedHost::Event& event) {
            // Called with the guard's lock held, from whichever thread called.
            if (!finalized) {
                return;
            }
            // Only messages and log lines count as late calls; other events are ignored. The event
            // holds an index into the host's own lists, and the lock keeps those still while the
            // entry is read.
            if (event.kind == SimulatedHost::EventKind::MessageSent) {
                late.push_back("sent " + quoted(probe.host->sent()[event.index].message));
            } else if (event.kind == SimulatedHost::EventKind::LogLine) {
                late.push_back("logged " + quoted(probe.host->logLines()[event.index].text));
            }
        });
    }
    // The lock is not held during this call. A plug-in that joins its threads in finalize could
    // otherwise wait for one that is itself waiting for the lock.
    probe.finalize();
    {
        std::unique_lock<std::recursive_mutex> held = probe.guard->lock();
        finalized = true;
    }
    // Room for a thread the plug-in left running to call.
    const bool threadsLeft = WaitForThreads(probe.baselineThreads, 300) > probe.baselineThreads;
    // Unloading would take the code away from under a running thread, so the library stays and the
    // threads get another 0.3 s to call. Without threads it is closed here, while the observer
    // still listens, which catches calls made during unloading.
    if (threadsLeft) {
        usleep(300 * 1000);
    } else {
        std::string error;
        probe.library->close(error);
    }
    // Held until the function returns, so `late` can be read without a thread adding to it. The
    // observer refers to local variables and must be removed before they go.
    std::unique_lock<std::recursive_mutex> held = probe.guard->lock();
    probe.host->setObserver(nullptr);
    if (late.empty()) {
        return pass(threadsLeft ? "nothing reached the host after finalize (its threads still run)"
                                : "silent after finalize and while unloaded");
    }
    return fail("after finalize returned it " + listed(late, ", ", 3));
}

SessionOptions subsessionOptions(const CheckContext& context)
{
    SessionOptions options;
    // The check's own limits and process mode carry over to the session; all other options keep
    // their defaults.
    options.limits = context.limits;
    options.inProcess = context.inProcess;
    return options;
}

/* The problem a session showed, or empty. */
std::string sessionProblem(const SessionOutcome& outcome)
{
    // Gives one problem only, the most basic first: a library that did not load, then the first
    // fault, then the first expectation not met. An empty text means the session was good.
    if (!outcome.loadError.empty()) {
        return outcome.loadError;
    }
    if (!outcome.record.summary.faults.empty()) {
        return outcome.record.summary.faults.front();
    }
    for (const ExpectationResult& result : outcome.record.expectations) {
        if (!result.passed) {
            return "expectation failed: " + result.name + ": " + result.reason;
        }
    }
    return std::string();
}

CheckOutcome outcomeOf(const SessionOutcome& outcome)
{
    // Used only once a problem is known, hence Failed when the session neither crashed nor timed
    // out. A crash takes precedence over a timeout.
    return outcome.crashed    ? CheckOutcome::Crashed
           : outcome.timedOut ? CheckOutcome::TimedOut
                              : CheckOutcome::Failed;
}

CheckVerdict checkSession(const CheckContext& context)
{
    const PayloadFormatter formatter(false);
    const SessionOutcome outcome =
        RunSession(context.scenario, context.pluginPath, subsessionOptions(context), formatter, nullptr);
    const std::string problem = sessionProblem(outcome);
    if (!problem.empty()) {
        return CheckVerdict{outcomeOf(outcome), problem};
    }
    return pass("session \"" + context.scenario.name +
                "\": " + plural(outcome.record.summary.hostCalls, "host call", "host calls") + ", " +
                plural(outcome.record.expectations.size(), "expectation", "expectations") +
                " met, no contract fault");
}

/* The scenario with every record of `version` (version 1 records carry no
   request id) and no expectations: only the replies are compared. */
Scenario withRecordVersion(const Scenario& scenario, int32_t version)
{
    // Works on a copy, as the context's scenario is shared with the rest of the check.
    Scenario copy = scenario;
    copy.expectations.clear();
    for (Step& step : copy.steps) {
        step.structVersion = version;
    }
    return copy;
}

/* The plug-in's replies to the session's messages, in order. */
std::vector<std::pair<std::string, std::string>> messageReplies(const SessionRecord& record)
{
    std::vector<std::pair<std::string, std::string>> replies;
    for (const TraceEvent& event : record.events) {
        if (event.kind == TraceEvent::Kind::Call && event.function == "processMessage") {
            // A null reply is stored as an empty text, so the comparison treats null and empty
            // alike; null replies are judged by a check of their own.
            replies.emplace_back(event.command, event.replyNull ? std::string() : event.rawReply);
        }
    }
    return replies;
}

CheckVerdict checkRecordVersions(const CheckContext& context)
{
    // Two fresh sessions, so that an applet whose replies depend on what
    // came before answers both alike; each in a process of its own, as a
    // library loaded twice into one process may keep its state.
    const PayloadFormatter formatter(false);
    std::vector<std::pair<std::string, std::string>> replies[2];
    for (int32_t version = 1; version <= 2; ++version) {
        const SessionOutcome outcome =
            RunSession(withRecordVersion(context.scenario, version), context.pluginPath,
                       subsessionOptions(context), formatter, nullptr);
        // Only the replies are judged here: contract faults and expectations
        // are the business of session-passes.
        const std::string problem = !outcome.loadError.empty() ? outcome.loadError : outcome.record.end;
        if (!problem.empty()) {
            return CheckVerdict{outcomeOf(outcome),
                                "with records of version " + std::to_string(version) + ": " + problem};
        }
        // Version 1 goes to entry 0 and version 2 to entry 1.
        replies[version - 1] = messageReplies(outcome.record);
    }
    std::vector<std::string> problems;
    // Goes only as far as the shorter list; a difference in length is reported after the loop.
    for (std::size_t index = 0; index < replies[0].size() && index < replies[1].size(); ++index) {
        const std::string& command = replies[0][index].first;
        const std::string& first = replies[0][index].second;
        const std::string& second = replies[1][index].second;
        // Tested before the comparison, because two equal refusals would otherwise pass as
        // agreement. When both were refused, version 1 is the one named.
        if (first == kInvalidArguments || second == kInvalidArguments) {
            problems.push_back(quoted(command) + " version " + (first == kInvalidArguments ? "1" : "2") +
                               " was refused");
        } else if (first != second) {
            problems.push_back(quoted(command) + ": version 1 got " + quoted(first) + ", version 2 got " +
                               quoted(second));
        }
    }
    if (replies[0].size() != replies[1].size()) {
        problems.push_back("the two sessions played " + std::to_string(replies[0].size()) + " and " +
                           std::to_string(replies[1].size()) + " messages");
    }
    return judged(problems, "two sessions, one of version 1 records and one of version 2, got the same " +
                                plural(replies[1].size(), "reply", "replies"));
}

CheckVerdict checkFaultyServices(const CheckContext& context)
{
    const PayloadFormatter formatter(false);
    std::size_t injected = 0;
    // Each seed gets a session of its own, and the first one with a problem ends the check. The
    // seed is part of the reason, so that the same run can be repeated.
    for (int seed = 1; seed <= kFaultSeeds; ++seed) {
        SessionOptions options = subsessionOptions(context);
        options.play.faultSeed = seed;
        const SessionOutcome outcome =
            RunSession(context.scenario, context.pluginPath, options, formatter, nullptr);
        const std::string problem = sessionProblem(outcome);
        if (!problem.empty()) {
            return CheckVerdict{outcomeOf(outcome), "with --faults " + std::to_string(seed) + ": " + problem};
        }
        for (const TraceEvent& event : outcome.record.events) {
            // Added up over all seeds, so one session with a faulted reply is enough to make the
            // check count.
            injected += event.kind == TraceEvent::Kind::Injected ? 1 : 0;
        }
    }
    if (injected == 0) {
        return skip("the session asked the services nothing, so there was nothing to fault");
    }
    return pass(plural(static_cast<std::size_t>(kFaultSeeds), "session", "sessions") + " with " +
                plural(injected, "faulty reply", "faulty replies") + ": no crash, every reply released" +
                (heapOwnership(nullptr) < 0 ? "" : ", no leak"));
}

}  // namespace

// These names are written into verdict lines and compared when they are read back, so changing one
// changes the format on both sides.
const char* CheckOutcomeName(CheckOutcome outcome)
{
    switch (outcome) {
    case CheckOutcome::Passed: return "passed";
    case CheckOutcome::Failed: return "failed";
    case CheckOutcome::Crashed: return "crashed";
    case CheckOutcome::TimedOut: return "timed-out";
    case CheckOutcome::Skipped: return "skipped";
    }
    // Reached only by a value outside the enumeration; it is then named as a failure, never as a
    // pass.
    return "failed";
}

std::string VerdictLine(const CheckVerdict& verdict)
{
    return JsonObject()
        .text("outcome", CheckOutcomeName(verdict.outcome))
        .text("reason", verdict.reason)
        .str();
}

// Returns false for text that is not JSON, for a missing outcome and for an unknown outcome name.
// `verdict` is left as it was in all three cases.
bool ParseVerdictLine(const std::string& line, CheckVerdict& verdict)
{
    JsonValue value;
    std::string error;
    if (!ParseJson(line, value, error) || value.find("outcome") == nullptr) {
        return false;
    }
    const std::string outcome = value.text("outcome");
    // Compares with the names VerdictLine writes rather than with a second list of texts. A new
    // outcome has to be added here as well as to the switch, or its lines will be rejected.
    for (CheckOutcome each : {CheckOutcome::Passed, CheckOutcome::Failed, CheckOutcome::Crashed,
                              CheckOutcome::TimedOut, CheckOutcome::Skipped}) {
        if (outcome == CheckOutcomeName(each)) {
            verdict.outcome = each;
            verdict.reason = value.text("reason");
            return true;
        }
    }
    return false;
}

const std::vector<CheckDefinition>& CheckDefinitions()
{
    // Built on the first call and then shared, so the returned reference stays valid. The order of
    // the rows is the order of the checks. The descriptions are fixed text: the 8 fault plans
    // named in the last row do not follow kFaultSeeds.
    static const std::vector<CheckDefinition> checks = {
        {"exports", "initialize, processMessage and finalize resolve by their unmangled C names",
         &checkExports, false, 1},
        {"initialize-null-arguments", "initialize with a null text or a null record returns 0",
         &checkInitializeNull, false, 1},
        {"finalize-null-argument", "finalize(NULL) returns 0", &checkFinalizeNull, false, 1},
        {"finalize-succeeds", "finalize returns 1 after a normal session", &checkFinalizeSucceeds, false, 1},
        {"invalid-records",
         "a null record, and a record with each of its nine texts null, get \"InvalidArguments\" with the "
         "out-slot untouched",
         &checkInvalidRecords, false, 1},
        {"replies-never-null", "no reply to the session's messages or an unknown command is null",
         &checkRepliesNotNull, false, 1},
        {"replies-terminated", "every reply's text ends with a NUL inside the memory it lives in",
         &checkRepliesTerminated, false, 1},
        {"heap-replies-release",
         "every reply with a release function is released by it (the sanitizer build also checks the block "
         "is "
         "freed)",
         &checkHeapReplies, false, 1},
        {"record-versions",
         "two fresh sessions, one with every record of version 1 (no request id) and one of version 2, get "
         "the same replies",
         &checkRecordVersions, true, 2},
        {"unknown-command-empty", "an unknown command gets an empty reply", &checkUnknownCommand, false, 1},
        {"host-replies-released-once",
         "every host reply is read, then released exactly once, and never touched afterwards",
         &checkHostRepliesReleased, true, 1},
        {"silent-stdio", "nothing is written to standard output or standard error during a session",
         &checkSilentOutput, true, 1},
        {"standard-streams-open", "standard input, output and error are left open, usable and the same",
         &checkStreamsOpen, true, 1},
        {"no-threads-after-finalize", "no thread of the plug-in is still running after finalize",
         &checkThreadsEnded, false, 1},
        {"no-calls-after-finalize",
         "nothing reaches the host after finalize returns, from any thread, nor while the library is "
         "unloaded",
         &checkNoCallsAfterFinalize, false, 1},
        {"session-passes", "the session plays to its end with every expectation met and no contract fault",
         &checkSession, false, 2},
        {"survives-faulty-services",
         "under 8 fault plans of service replies the plug-in does not crash, releases every reply it was "
         "handed "
         "and leaks nothing (leaks: sanitizer build)",
         &checkFaultyServices, false, kFaultSeeds + 1},
    };
    return checks;
}

}  // namespace VerdlesHost
