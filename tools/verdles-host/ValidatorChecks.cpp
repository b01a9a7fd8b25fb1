/*
 * Holds the eleven checks that exercise a plug-in's boundary, and the table that names and orders
 * them. Most of them load the plug-in through a Probe, which puts it under the simulated host,
 * drive it with the default session's messages and collect problems into one verdict. The check of
 * host replies brings its own send function and a fault handler instead, so that it notices reads
 * and writes the simulated host could not see. Each check counts on a process of its own, because
 * some change signal handlers, leave memory mapped or may crash.
 */
#include "ValidatorChecks.h"

#include <signal.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <memory>

#include "PayloadFormatter.h"
#include "PluginLibrary.h"
#include "Scenario.h"
#include "Services.h"
#include "SessionRunner.h"
#include <VerdlesPanel/utils/StringUtils.h>

#if defined(VERDLES_SANITIZE)
// The sanitizer runtime's allocator query (gcc ships no header for it).
extern "C" int __sanitizer_get_ownership(const volatile void* pointer);
#endif

namespace VerdlesHost {

namespace {

// Has to stay a command that no plug-in handles, since the checks expect the treatment of an
// unknown one.
const char* const kUnknownCommand = "VerdlesHostNoSuchCommand";
// Compared for equality with the reply, so a different spelling counts as a failure.
const char* const kInvalidArguments = "InvalidArguments";

CheckVerdict pass(const std::string& what)
{
    return CheckVerdict{true, what};
}

CheckVerdict fail(const std::string& why)
{
    return CheckVerdict{false, why};
}

// Shortens the text with a limit of 40, so that a large reply does not swamp the reason column.
std::string quoted(const std::string& text)
{
    return "\"" + PayloadFormatter::Shorten(text, 40) + "\"";
}

/* The first `limit` items joined with `separator`, and how many more
   there were. */
std::string listed(std::vector<std::string> items, const std::string& separator, std::size_t limit)
{
    // With 5 items and a limit of 3, more is 2, the list is cut to 3 and the result reads "a; b;
    // c; and 2 more". With 3 or fewer, nothing is cut and no tail is added.
    const std::size_t more = items.size() > limit ? items.size() - limit : 0;
    items.resize(items.size() - more);
    const std::string text = StringUtils::CombineStrings(items, separator);
    return more == 0 ? text : text + separator + "and " + std::to_string(more) + " more";
}

/* A verdict that passes with `seen`, or fails naming every problem. */
CheckVerdict judged(const std::vector<std::string>& problems, const std::string& seen)
{
    return problems.empty() ? pass(seen) : fail(StringUtils::CombineStrings(problems, "; "));
}

/* The plug-in under the simulated host, answered by the default session's
   services. */
class Probe {
public:
    // Sets up everything a check needs, in order: the library gives the host its entry points, and
    // the scenario must be filled before the services are made from it. The failure is written
    // just when the result is false, so callers can return it directly.
    bool open(const CheckContext& context, CheckVerdict& failure)
    {
        std::string error;
        library = PluginLibrary::Open(context.pluginPath, error);
        if (!library) {
            failure = fail(error);
            return false;
        }
        scenario = DefaultScenario();
        services = std::make_unique<Services>(scenario);
        host = std::make_unique<SimulatedHost>(library->entryPoints());
        services->install(*host);
        return true;
    }

    // Every check that sends messages starts here, so a plug-in that refuses the default arguments
    // fails those checks with this reason.
    bool initialize(CheckVerdict& failure)
    {
        const int32_t result = host->initialize(scenario.commandLineArguments);
        if (result != 1) {
            failure = fail("initialize with a valid argument document returned " + std::to_string(result));
            return false;
        }
        return true;
    }

    /* The host's messages of the default session, as records. */
    std::vector<MessageObject> messages() const
    {
        std::vector<MessageObject> list;
        for (const Step& step : scenario.steps) {
            if (step.kind == Step::Kind::Send) {
                list.push_back(MessageOfStep(scenario, step));
            }
        }
        return list;
    }

    MessageObject message(const std::string& command) const
    {
        // A step that names nothing but its command, so MessageOfStep supplies the scenario's
        // usual sender and target.
        Step step;
        step.fields["message"] = command;
        return MessageOfStep(scenario, step);
    }

    /* initialize, every message, finalize; the replies' problems. */
    bool runSession(CheckVerdict& failure)
    {
        if (!initialize(failure)) {
            return false;
        }
        // The replies are ignored: the callers are interested in side effects, such as output or
        // late calls.
        for (const MessageObject& each : messages()) {
            host->processMessage(each);
        }
        host->finalize("");
        return true;
    }

    // Declared first, so it is destroyed last: the host and the services are gone before the
    // plug-in may be unloaded.
    std::unique_ptr<PluginLibrary> library;
    Scenario scenario;
    std::unique_ptr<Services> services;
    std::unique_ptr<SimulatedHost> host;
};

// --- the checks ----------------------------------------------------------------

CheckVerdict checkExports(const CheckContext& context)
{
    std::string error;
    // The opened library is a temporary and is let go at once; being able to open it is the whole
    // check, and the error already names each missing export.
    if (!PluginLibrary::Open(context.pluginPath, error)) {
        return fail(error);
    }
    return pass("initialize, processMessage and finalize resolve by their C names");
}

CheckVerdict checkInitializeNull(const CheckContext& context)
{
    Probe probe;
    CheckVerdict verdict;
    if (!probe.open(context, verdict)) {
        return verdict;
    }
    // A valid record, so that the null text is the one thing wrong in the first call. The second
    // call swaps the roles: valid text, null record.
    InitializationStructure init = probe.host->initializationStructure();
    const int32_t nullText = probe.host->initialize(nullptr, &init);
    const int32_t nullRecord = probe.host->initialize(probe.scenario.commandLineArguments.c_str(), nullptr);
    if (nullText != 0 || nullRecord != 0) {
        return fail("initialize(null, record) returned " + std::to_string(nullText) +
                    ", initialize(arguments, null) returned " + std::to_string(nullRecord));
    }
    return pass("both return 0");
}

CheckVerdict checkFinalizeNull(const CheckContext& context)
{
    Probe probe;
    CheckVerdict verdict;
    if (!probe.open(context, verdict) || !probe.initialize(verdict)) {
        return verdict;
    }
    const int32_t result = probe.host->finalize(nullptr);
    // Ends the session properly after the null call; its result does not count towards the
    // verdict.
    probe.host->finalize("");
    return result == 0 ? pass("finalize(null) returns 0")
                       : fail("finalize(null) returned " + std::to_string(result));
}

CheckVerdict checkInvalidRecords(const CheckContext& context)
{
    // Indexed by the Record::Field values, so the order must follow that enumeration from 0 to
    // XmlData. RequestID is left out, as a version 1 record has none.
    static const char* const kFieldNames[] = {"targetType", "targetID", "targetVersion",
                                              "targetInstanceID", "sourceID", "sourceVersion",
                                              "sourceInstanceID", "message", "xmlData"};
    Probe probe;
    CheckVerdict verdict;
    if (!probe.open(context, verdict) || !probe.initialize(verdict)) {
        return verdict;
    }
    std::vector<std::string> problems;
    auto judge = [&problems](const std::string& what, const SimulatedHost::PluginReply& reply) {
        // The reply is judged first. A written out-slot is reported only when the reply was right,
        // so each record adds at most one problem.
        if (reply.isNull || reply.text != kInvalidArguments) {
            problems.push_back(what + ": reply " + (reply.isNull ? std::string("null") : quoted(reply.text)));
        } else if (!reply.slotUntouched) {
            problems.push_back(what + ": the out-slot was written");
        }
    };
    judge("a null record", probe.host->processRecord(nullptr));
    const MessageObject message = probe.message("SignInComplete");
    for (int field = 0; field <= SimulatedHost::Record::XmlData; ++field) {
        // A new record each time, so that exactly one text is null: in round 0 targetType, in
        // round 8 xmlData.
        SimulatedHost::Record record(message);
        record.setNull(static_cast<SimulatedHost::Record::Field>(field));
        judge(std::string("a null ") + kFieldNames[field], probe.host->processRecord(record.get()));
    }
    probe.host->finalize("");
    return judged(problems, "a null record and each of the nine null texts get \"InvalidArguments\"");
}

CheckVerdict checkRepliesNotNull(const CheckContext& context)
{
    Probe probe;
    CheckVerdict verdict;
    if (!probe.open(context, verdict) || !probe.initialize(verdict)) {
        return verdict;
    }
    std::vector<MessageObject> messages = probe.messages();
    // The unknown command joins the list because a handler for known commands alone might leave
    // its reply null.
    messages.push_back(probe.message(kUnknownCommand));
    std::vector<std::string> nulls;
    for (const MessageObject& message : messages) {
        if (probe.host->processMessage(message).isNull) {
            nulls.push_back(quoted(message.message));
        }
    }
    probe.host->finalize("");
    return nulls.empty() ? pass(std::to_string(messages.size()) + " messages, every reply a text")
                         : fail("processMessage returned null for " + StringUtils::CombineStrings(nulls, ", "));
}

/* Whether `pointer` is a live block of the process heap, when the build
   can tell. */
int heapOwnership(const void* pointer)
{
#if defined(VERDLES_SANITIZE)
    // The answers are 1 for a live heap block, 0 for anything else and, in the other branch, -1
    // for unknown.
    return __sanitizer_get_ownership(pointer) ? 1 : 0;
#else
    (void)pointer;
    // Matches neither the test for 0 before the release nor the test for 1 after it, so such
    // builds judge by the release function's result alone.
    return -1;
#endif
}

// Tests each reply that comes with a release function: it must be a heap block before the release
// and no longer one afterwards, and the function must return true.
CheckVerdict checkHeapReplies(const CheckContext& context)
{
    Probe probe;
    CheckVerdict verdict;
    if (!probe.open(context, verdict) || !probe.initialize(verdict)) {
        return verdict;
    }
    std::vector<std::string> problems;
    std::size_t released = 0;
    for (const MessageObject& message : probe.messages()) {
        SimulatedHost::Record record(message);
        // The false leaves the reply unreleased, so that the block can be examined on both sides
        // of the release below.
        SimulatedHost::PluginReply reply = probe.host->processRecord(record.get(), false);
        // A reply without a release function is not the host's to free, so there is nothing to
        // test.
        if (reply.release == nullptr) {
            continue;
        }
        const int before = heapOwnership(reply.pointer);
        probe.host->releasePluginReply(reply);
        // Uses the pointer as an address and does not read through it, since the block should be
        // gone by now.
        const int after = heapOwnership(reply.pointer);
        // One problem per reply, the most basic first. A reply that passes all three tests is
        // counted for the passing reason.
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
    probe.host->finalize("");
    std::string seen = std::to_string(released) + (released == 1 ? " heap reply" : " heap replies") +
                       ", each released by its function";
    // Asks which build this is, not about the null pointer: -1 is returned for every pointer when
    // the sanitizer is absent. The reason then says what was not checked.
    if (heapOwnership(nullptr) < 0) {
        seen += " (that the block is freed is checked in the sanitizer build)";
    }
    return judged(problems, seen);
}

// Sends each message twice, as version 2 and then as version 1, and compares the replies. It suits
// messages whose reply does not depend on having been sent before.
CheckVerdict checkRecordVersions(const CheckContext& context)
{
    Probe probe;
    CheckVerdict verdict;
    if (!probe.open(context, verdict) || !probe.initialize(verdict)) {
        return verdict;
    }
    std::vector<std::string> problems;
    for (const MessageObject& message : probe.messages()) {
        const SimulatedHost::PluginReply second = probe.host->processMessage(message, 2);
        SimulatedHost::Record first(message, 1);
        first.setNull(SimulatedHost::Record::RequestID);  // a version 1 record has no request id
        const SimulatedHost::PluginReply firstReply = probe.host->processRecord(first.get());
        // Iterates over addresses, so that comparing with &second tells which version was refused.
        for (const auto* reply : {&second, &firstReply}) {
            if (!reply->isNull && reply->text == kInvalidArguments) {
                problems.push_back(quoted(message.message) + " version " + (reply == &second ? "2" : "1") +
                                   " was refused");
            }
        }
        // Reported only while there are no other problems: a refusal already explains a
        // difference, and of several differences the first is enough.
        if (second.text != firstReply.text && problems.empty()) {
            problems.push_back(quoted(message.message) + ": version 1 got " + quoted(firstReply.text) +
                               ", version 2 got " + quoted(second.text));
        }
    }
    probe.host->finalize("");
    return judged(problems, "versions 1 and 2 get the same replies");
}

CheckVerdict checkUnknownCommand(const CheckContext& context)
{
    Probe probe;
    CheckVerdict verdict;
    if (!probe.open(context, verdict) || !probe.initialize(verdict)) {
        return verdict;
    }
    // Null and empty are different outcomes here: an empty text is the expected reply, while null
    // fails with its own reason.
    const SimulatedHost::PluginReply reply = probe.host->processMessage(probe.message(kUnknownCommand));
    probe.host->finalize("");
    if (reply.isNull) {
        return fail("the reply was null");
    }
    return reply.text.empty() ? pass("empty reply") : fail("the reply was " + quoted(reply.text));
}

// --- host replies in guarded pages ---------------------------------------------------
//
// Each reply the host hands out lives in pages of its own that start
// unreadable: the first read faults, the fault handler notes that the reply
// was read and opens the pages for reading. Releasing the reply closes them
// again, so a read after the release faults at once and the handler names
// the reply; so does a write into it.

struct GuardedReply {
    // The address handed to the plug-in, at the start of a page because mprotect works on whole
    // pages.
    char* base = nullptr;
    // The mapped length in bytes, a multiple of the page size; onFault uses it to find the reply
    // that an address belongs to.
    std::size_t size = 0;
    int releases = 0;
    // Also records the protection before the first release: 0 means the pages are closed, 1 that
    // they are open for reading.
    int read = 0;  // set by the fault handler
    std::string command;
    // Written by the fault handler, so prepared beforehand.
    std::string readAfterRelease;
    // Complete verdicts, because building a string inside a signal handler could allocate memory
    // while the interrupted code is in the middle of doing so.
    std::string writtenInto;
};

// What the guarded functions share during one check. Entries in replies stay there after their
// release, so that a late access can still be matched to its command.
struct GuardedHost {
    Services* services = nullptr;
    std::vector<GuardedReply> replies;
    std::vector<std::string> problems;
    int resultPipe = -1;
};

// The send and release functions and the signal handler are plain functions without a context
// argument, so they find the current host through this pointer. It must be set before the plug-in
// is initialized.
GuardedHost* guarded = nullptr;

// Constructing a std::string from a null pointer is undefined, so a null text is turned into an
// empty one.
std::string textOrEmpty(const char* text)
{
    return text != nullptr ? text : "";
}

// Finds the reply by address alone, because reading the text here would fault and look like a read
// by the plug-in.
bool guardedRelease(const void* text)
{
    for (GuardedReply& reply : guarded->replies) {
        if (reply.base == text) {
            // Tests for exactly 2, so that a third or fourth release does not repeat the problem.
            if (++reply.releases == 2) {
                guarded->problems.push_back("released the reply to " + quoted(reply.command) + " twice");
            }
            // Judged at the first release, when read still tells whether the plug-in had touched
            // the text.
            if (reply.read == 0 && reply.releases == 1) {
                guarded->problems.push_back("released the reply to " + quoted(reply.command) +
                                            " without reading it");
            }
            // Closed but not unmapped: the address range stays reserved, so a late read is certain
            // to fault and cannot hit newer memory instead.
            mprotect(reply.base, reply.size, PROT_NONE);
            return true;
        }
    }
    guarded->problems.push_back(text == nullptr ? "released a null reply"
                                                : "released a text the host never handed out");
    return false;
}

// Answers a send like a host would, but puts the text into guarded pages. The release slot is
// written just when a block is returned; on a null reply it is left as it was.
const char* guardedSend(MessageStruct* record, ReleaseOutputFn* releaseOut)
{
    if (record == nullptr || releaseOut == nullptr) {
        guarded->problems.push_back("sent without a record or a release slot");
        return nullptr;
    }
    // Copies the fields that are passed on to the services for choosing an answer; the others keep
    // their defaults.
    SimulatedHost::SentMessage message;
    message.targetType = textOrEmpty(record->targetType);
    message.targetID = textOrEmpty(record->targetID);
    message.message = textOrEmpty(record->message);
    message.xmlData = textOrEmpty(record->xmlData);
    const SimulatedHost::Reply reply = guarded->services->answer(message);
    if (reply.isNull) {
        return nullptr;
    }
    const std::size_t page = static_cast<std::size_t>(sysconf(_SC_PAGESIZE));
    // Rounds the text and its closing zero up to whole pages. With pages of 4096 bytes, 10
    // characters need 11 bytes and get 4096, while 4096 characters need 4097 and get 8192.
    const std::size_t size = (reply.text.size() + 1 + page - 1) / page * page;
    void* block = mmap(nullptr, size, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (block == MAP_FAILED) {
        return nullptr;
    }
    // The copy has to come before the pages are closed, or this function would set off the fault
    // handler itself.
    std::memcpy(block, reply.text.c_str(), reply.text.size() + 1);
    mprotect(block, size, PROT_NONE);
    GuardedReply kept;
    kept.base = static_cast<char*>(block);
    kept.size = size;
    kept.command = message.message;
    // The leading F is the failure letter that the parent expects at the start of a verdict, as
    // these texts go into the pipe unchanged.
    kept.readAfterRelease = "Fread the host's reply to " + quoted(message.message) + " after releasing it";
    kept.writtenInto = "Fwrote into the host's reply to " + quoted(message.message);
    guarded->replies.push_back(std::move(kept));
    *releaseOut = &guardedRelease;
    return static_cast<const char*>(block);
}

// Accepts and drops log lines: this check is about replies, but the plug-in still needs a log
// function to call.
void guardedLog(int, const char*, const char*, const char*, const char*, const char*, ...) {}

// Reports from inside the signal handler and ends the child at once. write and _exit may be called
// there, while returning a verdict through the interrupted plug-in code is impossible.
[[noreturn]] void faultVerdict(const std::string& verdict)
{
    ssize_t ignored = write(guarded->resultPipe, verdict.data(), verdict.size());
    (void)ignored;
    _exit(0);
}

// Decides from the reply's state what a fault means. A first access that is a write passes through
// twice: the first fault marks the reply as read and opens it for reading, the repeated write
// faults again and is then reported as a write.
void onFault(int, siginfo_t* info, void*)
{
    const char* address = static_cast<const char*>(info->si_addr);
    if (guarded != nullptr) {
        for (GuardedReply& reply : guarded->replies) {
            // The end is exclusive. An address outside every reply falls through to the default
            // handling below.
            if (address < reply.base || address >= reply.base + reply.size) {
                continue;
            }
            // Tested before read, because a released reply was normally read as well and would
            // otherwise be reported as written into.
            if (reply.releases > 0) {
                faultVerdict(reply.readAfterRelease);
            }
            if (reply.read != 0) {
                faultVerdict(reply.writtenInto);  // readable already: the fault was a write
            }
            reply.read = 1;
            mprotect(reply.base, reply.size, PROT_READ);
            return;  // the read runs again and succeeds
        }
    }
    // After the return the same instruction faults again, now with the default action, so the
    // child dies of the signal and the parent reports a crash.
    signal(SIGSEGV, SIG_DFL);  // any other fault: die of it as usual
}

// Plays the default session with guarded replies and expects each of them to be read, then
// released once, then left alone. Accesses at the wrong time end the child inside onFault; the
// remaining problems are gathered in host.problems and judged at the end.
CheckVerdict checkHostRepliesReleased(const CheckContext& context)
{
    std::string error;
    std::unique_ptr<PluginLibrary> library = PluginLibrary::Open(context.pluginPath, error);
    if (!library) {
        return fail(error);
    }
    const Scenario scenario = DefaultScenario();
    Services services(scenario);
    GuardedHost host;
    host.services = &services;
    host.resultPipe = context.resultPipe;
    // Set before the handler and the plug-in come into play, since a send may already happen
    // during initialize.
    guarded = &host;
    struct sigaction action;
    std::memset(&action, 0, sizeof action);
    action.sa_sigaction = &onFault;
    // Needed for the handler to receive the faulting address, by which it finds the reply.
    action.sa_flags = SA_SIGINFO;
    sigaction(SIGSEGV, &action, nullptr);

    InitializationStructure init{};
    init.sendMessageFnPtr = &guardedSend;
    init.logMessageFnPtr = &guardedLog;
    const SimulatedHost::EntryPoints plugin = library->entryPoints();
    if (plugin.initialize(scenario.commandLineArguments.c_str(), &init) != 1) {
        return fail("initialize with a valid argument document did not return 1");
    }
    for (const Step& step : scenario.steps) {
        if (step.kind != Step::Kind::Send) {
            continue;
        }
        const MessageObject message = MessageOfStep(scenario, step);
        ReleaseOutputFn release = nullptr;
        const char* reply = plugin.processMessage(message.convertToMessageStruct(), &release);
        // Releases the plug-in's own reply straight away, as a host does; one without a release
        // function is left alone.
        if (reply != nullptr && release != nullptr) {
            release(reply);
        }
    }
    // Finalize comes before the count, so that replies the plug-in releases while shutting down
    // are not reported.
    plugin.finalize("");
    std::vector<std::string> unreleased;
    for (const GuardedReply& reply : host.replies) {
        if (reply.releases == 0) {
            unreleased.push_back(quoted(reply.command));
        }
    }
    if (!unreleased.empty()) {
        // Goes to the front because the reason lists three problems at most, and this one must not
        // be cut off.
        host.problems.insert(host.problems.begin(),
                             std::to_string(unreleased.size()) + " of " + std::to_string(host.replies.size()) +
                                 " host replies never released (" +
                                 StringUtils::CombineStrings(unreleased, ", ") + ")");
    }
    // The host is a local object that ends with this function, so the handler must stop using it;
    // a later fault then counts as an ordinary crash.
    guarded = nullptr;
    if (!host.problems.empty()) {
        return fail(listed(host.problems, "; ", 3));
    }
    // Follows from the empty problem list: an unread, repeated or missing release would have added
    // an entry, and a forbidden access would have ended the child earlier.
    return pass(std::to_string(host.replies.size()) +
                " host replies, each read, then released once, none touched afterwards");
}

// Describes captured output by its size and its first 63 bytes at most. Line breaks become spaces
// so that the reason stays on one line, and the dots show that there was more: 200 bytes give 63
// characters and "...".
std::string capturedStart(int fd, off_t size)
{
    char start[64] = {};
    const ssize_t got = pread(fd, start, sizeof start - 1, 0);
    std::string text(start, got > 0 ? static_cast<std::size_t>(got) : 0u);
    for (char& c : text) {
        if (c == '\n' || c == '\r') {
            c = ' ';
        }
    }
    return std::to_string(size) + " bytes: \"" + text + (size > got ? "...\"" : "\"");
}

CheckVerdict checkSilentOutput(const CheckContext& context)
{
    Probe probe;
    CheckVerdict verdict;
    if (!probe.open(context, verdict) || !probe.runSession(verdict)) {
        return verdict;
    }
    // Text that the plug-in printed through this process's stdio may still be in the buffers;
    // without the flush the files could look empty.
    std::fflush(stdout);
    std::fflush(stderr);
    struct stat out {};
    struct stat err {};
    // The size covers everything since the child started, so output while loading or initializing
    // counts too.
    fstat(context.stdoutCapture, &out);
    fstat(context.stderrCapture, &err);
    std::vector<std::string> problems;
    if (out.st_size > 0) {
        problems.push_back("wrote to standard output " + capturedStart(context.stdoutCapture, out.st_size));
    }
    if (err.st_size > 0) {
        problems.push_back("wrote to standard error " + capturedStart(context.stderrCapture, err.st_size));
    }
    return judged(problems, "nothing written during a whole session");
}

CheckVerdict checkNoCallsAfterFinalize(const CheckContext& context)
{
    Probe probe;
    CheckVerdict verdict;
    if (!probe.open(context, verdict) || !probe.runSession(verdict)) {
        return verdict;
    }
    std::vector<std::string> late;
    // Installed after finalize has returned, so the session's regular sends and log lines do not
    // count as late.
    probe.host->setObserver([&late, &probe](const SimulatedHost::Event& event) {
        if (event.kind == SimulatedHost::EventKind::MessageSent) {
            late.push_back("sent " + quoted(probe.host->sent()[event.index].message));
        } else if (event.kind == SimulatedHost::EventKind::LogLine) {
            late.push_back("logged " + quoted(probe.host->logLines()[event.index].text));
        }
    });
    usleep(200 * 1000);  // room for a thread the plug-in left running
    std::string error;
    // Closes explicitly, because the destructor leaves the library loaded when a thread has
    // appeared since the load. The observer is still active and catches calls made by the
    // library's static destructors.
    probe.library->close(error);
    // The observer refers to late, which is destroyed before the probe and its host, so it is
    // taken out first.
    probe.host->setObserver(nullptr);
    if (late.empty()) {
        return pass("silent after finalize and while unloaded");
    }
    return fail("after finalize returned it " + listed(late, ", ", 3));
}

}  // namespace

// The order of this table is the order in which checks run and are reported. The names appear in
// the output, so renaming one changes what users and scripts see.
const std::vector<CheckDefinition>& CheckDefinitions()
{
    static const std::vector<CheckDefinition> checks = {
        {"exports", &checkExports},
        {"initialize-null-arguments", &checkInitializeNull},
        {"finalize-null-argument", &checkFinalizeNull},
        {"invalid-records", &checkInvalidRecords},
        {"replies-never-null", &checkRepliesNotNull},
        {"heap-replies-release", &checkHeapReplies},
        {"record-versions", &checkRecordVersions},
        {"unknown-command-empty", &checkUnknownCommand},
        {"host-replies-released-once", &checkHostRepliesReleased},
        {"silent-stdio", &checkSilentOutput},
        {"no-calls-after-finalize", &checkNoCallsAfterFinalize},
    };
    return checks;
}

}  // namespace VerdlesHost
