// The three exported functions the host calls. No exception leaves them:
// each returns its failure result instead (0, or the static empty reply).
#include <exception>

#include <VerdlesPanel/framework/MessageObject.h>
#include <VerdlesPanel/framework/PluginInterface.h>
#include <VerdlesPanel/framework/PluginLog.h>
#include <VerdlesPanel/framework/ProcessMessageManager.h>
#include <VerdlesPanel/framework/ProcessMessageOutput.h>

namespace {

const char kInvalidArguments[] = "InvalidArguments";
// Static storage, so the pointer stays good after the call and needs no release function.
const char kNoReply[] = "";

void logFailure(const char* where, const char* what)
{
    VERDLES_LOG(kHostLogError, "", "%s failed: %s", where, what);
}

// Call this only from inside a catch block: it rethrows the exception in flight to learn its type,
// and a bare throw with none active ends the process.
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

// Prefers the manager found for the record's targetInstanceID and falls back to the general one.
// The record must already have passed the null checks, and releaseOut may be null.
const char* dispatch(const MessageStruct& record, ReleaseOutputFn* releaseOut)
{
    // Owned copies, so the strings passed to the manager do not point into the host's record.
    const MessageObject message(record);
    ProcessMessageOutput output;
    ProcessMessageManager* manager = ProcessMessageManager::getInstance(message.targetInstanceID, false);
    if (manager == nullptr) {
        manager = GetMessageManager();
    }
    if (manager == nullptr) {
        if (releaseOut != nullptr) {
            *releaseOut = nullptr;
        }
        return kNoReply;
    }
    // An unhandled command leaves the output empty: the host gets "".
    manager->processMessage(message.message, message.xmlData, output, message);
    return output.GetOutput(releaseOut);
}

}  // namespace

int32_t initialize(const char* commandLineArguments, InitializationStructure* init)
{
    if (commandLineArguments == nullptr || init == nullptr) {
        return 0;
    }
    // Stored before the manager is asked for, so it stays set even when initialization then fails.
    kLogMessageFnPtr = init->logMessageFnPtr;
    VERDLES_LOG(kHostLogNote, "", "Initialize called: %s", commandLineArguments);
    try {
        ProcessMessageManager* manager = GetMessageManager();
        // The && binds before the ?:, so the result is 1 only if a manager exists and its own
        // initialize returns true.
        return manager != nullptr && manager->initialize(commandLineArguments, init) ? 1 : 0;
    } catch (...) {
        logCurrentException("initialize");
        return 0;
    }
}

const char* processMessage(const MessageStruct* record, ReleaseOutputFn* releaseOut)
{
    // Has to come before the dereference below. A record whose xmlData is null, for example, gets
    // "InvalidArguments" and never reaches a manager, while a null requestID passes.
    if (!MessageObject::IsValidMessageStruct(record)) {
        return kInvalidArguments;
    }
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
    if (finalizeInfo == nullptr) {
        return 0;
    }
    VERDLES_LOG(kHostLogNote, "", "Finalize called: %s", finalizeInfo);
    try {
        // Finalizes the general manager only; managers that dispatch finds by instance ID are not
        // looked up here.
        ProcessMessageManager* manager = GetMessageManager();
        return manager != nullptr && manager->finalize(finalizeInfo) ? 1 : 0;
    } catch (...) {
        logCurrentException("finalize");
        return 0;
    }
}
