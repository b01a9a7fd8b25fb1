// The three exported functions the host calls. No exception leaves them:
// each returns its failure result instead (0, or the static empty reply).
// initialize and finalize replace or tear down what a running call may be
// using (the container client, the handler tables, the child panels), so
// one that comes while another call is still running — from inside the
// host's send callback — is refused. processMessage may nest: handlers
// send, and a host may deliver a message back before it answers; each
// level costs stack, so a call nested deeper than kMaxNestedCalls is
// refused like an invalid record.
#include <exception>

#include <VerdlesPanel/framework/MessageObject.h>
#include <VerdlesPanel/framework/PluginInterface.h>
#include <VerdlesPanel/framework/PluginLog.h>
#include <VerdlesPanel/framework/ProcessMessageManager.h>
#include <VerdlesPanel/framework/ProcessMessageOutput.h>
#include <VerdlesPanel/framework/ReusableMessageObjects.h>
#include <VerdlesPanel/framework/internal/HostLogInstall.h>
#include <VerdlesPanel/framework/internal/MessageRecordAssign.h>
#include <VerdlesPanel/framework/internal/RecordDispatch.h>
#include <VerdlesPanel/utils/XMLParser.h>

namespace {

const char kInvalidArguments[] = "InvalidArguments";
const char kNoReply[] = "";

// How many calls into the library are running on the host's thread.
int callsRunning = 0;

// Far more than any exchange of messages needs, and a small part of the
// smallest thread stack a host would run the library on.
constexpr int kMaxNestedCalls = 64;

/* Counts one call into the library for as long as it runs. */
class RunningCall {
public:
    RunningCall() { ++callsRunning; }
    ~RunningCall() { --callsRunning; }
    RunningCall(const RunningCall&) = delete;
    RunningCall& operator=(const RunningCall&) = delete;
};

/* Whether a lifecycle call must be refused because it is nested in
   another call; logs the refusal. */
bool refusedAsNested(const char* where)
{
    if (callsRunning == 0) {
        return false;
    }
    VERDLES_LOG(kHostLogError, "", "%s refused: another call into the library is still running", where);
    return true;
}

void logFailure(const char* where, const char* what)
{
    VERDLES_LOG(kHostLogError, "", "%s failed: %s", where, what);
}

void logCurrentException(const char* where)
{
    try {
        throw;
    } catch (const std::exception& error) {
        logFailure(where, error.what());
    } catch (...) {
        logFailure(where, "unknown exception");
    }
}

// The incoming messages, one kept object per nesting depth: a record is
// copied into buffers that are already large enough.
verdles::detail::ReusableMessageObjects& incomingMessages()
{
    static verdles::detail::ReusableMessageObjects kept;
    return kept;
}

const char* dispatch(const MessageStruct& record, ReleaseOutputFn* releaseOut)
{
    ProcessMessageManager* manager = verdles::detail::ManagerForRecord(record);
    if (manager == nullptr) {
        if (releaseOut != nullptr) {
            *releaseOut = nullptr;
        }
        return kNoReply;
    }
    // A command whose handler reads the host's record itself copies nothing.
    const char* reply = nullptr;
    if (verdles::detail::DispatchRecord(*manager, record, releaseOut, reply)) {
        return reply;
    }
    ProcessMessageOutput output;
    verdles::detail::ReusableMessageObjects::Lease lease(incomingMessages());
    MessageObject& message = lease.object();
    verdles::detail::AssignMessageRecord(message, record);
    // An unhandled command leaves the output empty: the host gets "".
    manager->processMessage(message.message, message.xmlData, output, message);
    return output.GetOutput(releaseOut);
}

}  // namespace

int32_t initialize(const char* commandLineArguments, InitializationStructure* init)
{
    if (commandLineArguments == nullptr || init == nullptr || refusedAsNested("initialize")) {
        return 0;
    }
    const RunningCall running;
    // The one place the host's log callback enters the library: an applet
    // whose initialize skips the base's still logs, and so do the utilities.
    verdles::detail::InstallHostLog(init->logMessageFnPtr);
    // A session's messages share the thread's compiled queries; finalize
    // lets them go, so that nothing keeps the library loaded after it.
    PelixUtils::XMLParser::KeepThreadCaches(true);
    VERDLES_LOG(kHostLogNote, "", "Initialize called: %s", commandLineArguments);
    try {
        ProcessMessageManager* manager = GetMessageManager();
        return manager != nullptr && manager->initialize(commandLineArguments, init) ? 1 : 0;
    } catch (...) {
        logCurrentException("initialize");
        return 0;
    }
}

const char* processMessage(const MessageStruct* record, ReleaseOutputFn* releaseOut)
{
    if (!MessageObject::IsValidMessageStruct(record)) {
        return kInvalidArguments;
    }
    if (callsRunning >= kMaxNestedCalls) {
        VERDLES_LOG(kHostLogError, "", "processMessage refused: calls nested more than %d deep",
                    kMaxNestedCalls);
        return kInvalidArguments;
    }
    const RunningCall running;
    try {
        return dispatch(*record, releaseOut);
    } catch (...) {
        // GetOutput is the last step and does not throw, so no heap reply
        // has been handed out when we get here.
        if (releaseOut != nullptr) {
            *releaseOut = nullptr;
        }
        logCurrentException("processMessage");
        return kNoReply;
    }
}

int32_t finalize(const char* finalizeInfo)
{
    if (finalizeInfo == nullptr || refusedAsNested("finalize")) {
        return 0;
    }
    const RunningCall running;
    VERDLES_LOG(kHostLogNote, "", "Finalize called: %s", finalizeInfo);
    int32_t result = 0;
    try {
        ProcessMessageManager* manager = GetMessageManager();
        result = manager != nullptr && manager->finalize(finalizeInfo) ? 1 : 0;
    } catch (...) {
        logCurrentException("finalize");
    }
    PelixUtils::XMLParser::KeepThreadCaches(false);
    return result;
}
