/* A small applet plug-in written straight against the boundary header, for
 * the host simulator's tests. Built once as it should be and once per
 * fault (VERDLES_TEST_FAULT_...), each a separate shared library:
 *   NULL_REPLY      processMessage returns null
 *   CRASH           processMessage dereferences a null pointer
 *   NEVER_RELEASE   never releases the replies the host hands it
 *   READ_RELEASED   reads a host reply after releasing it
 *   RELEASE_UNREAD  releases host replies without reading them
 *   KEEP_REPLIES    its release function frees nothing
 *   STDOUT          writes to standard output
 *   HANG            finalize never returns
 *   NO_FINALIZE     does not export finalize
 */
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include <VerdlesPanel/framework/PluginInterface.h>

static HostSendMessageFn hostSend;
static HostLogMessageFn hostLog;
/* Kept so that no read of a reply is optimised away. */
static volatile size_t lastReplyLength;

static const char* const kHandled[] = {"Init", "sylvexLaunched", "SignInComplete", "SignedOut",
                                       "ShowProxyDialog", "canSelfUpdate", "Echo", NULL};

static bool releaseText(const void* text)
{
#if !defined(VERDLES_TEST_FAULT_KEEP_REPLIES)
    free((void*)text);
#else
    (void)text;
#endif
    return true;
}

static char* copyText(const char* text)
{
    const size_t length = strlen(text);
    char* copy = malloc(length + 1);
    if (copy != NULL) {
        memcpy(copy, text, length + 1);
    }
    return copy;
}

/* Sends one message and reads the whole reply before releasing it. */
static size_t sendToHost(const char* targetType, const char* targetID, const char* command,
                         const char* xmlData)
{
    MessageStruct record;
    ReleaseOutputFn release = NULL;
    const char* reply;
    size_t length = 0;
    if (hostSend == NULL) {
        return 0;
    }
    memset(&record, 0, sizeof record);
    record.structVersion = 2;
    record.targetType = targetType;
    record.targetID = targetID;
    record.targetVersion = "1.0";
    record.targetInstanceID = "";
    record.sourceID = "TestPlugin_BL";
    record.sourceVersion = "1.0";
    record.sourceInstanceID = "1";
    record.message = command;
    record.xmlData = xmlData;
    record.requestID = "";
    record.enableLog = true;
    reply = hostSend(&record, &release);
    if (reply != NULL) {
#if !defined(VERDLES_TEST_FAULT_RELEASE_UNREAD)
        length = strlen(reply);
        lastReplyLength = length;
#endif
#if !defined(VERDLES_TEST_FAULT_NEVER_RELEASE)
        if (release != NULL) {
            release(reply);
        }
#endif
#if defined(VERDLES_TEST_FAULT_READ_RELEASED)
        lastReplyLength = strlen(reply);
#endif
    }
    return length;
}

static bool isValid(const MessageStruct* record)
{
    return record != NULL && record->targetType != NULL && record->targetID != NULL &&
           record->targetVersion != NULL && record->targetInstanceID != NULL &&
           record->sourceID != NULL && record->sourceVersion != NULL &&
           record->sourceInstanceID != NULL && record->message != NULL && record->xmlData != NULL;
}

static bool handles(const char* command)
{
    for (size_t index = 0; kHandled[index] != NULL; ++index) {
        if (strcmp(kHandled[index], command) == 0) {
            return true;
        }
    }
    return false;
}

VERDLES_PLUGIN_EXPORT int32_t initialize(const char* commandLineArguments, InitializationStructure* init)
{
    if (commandLineArguments == NULL || init == NULL) {
        return 0;
    }
    hostSend = init->sendMessageFnPtr;
    hostLog = init->logMessageFnPtr;
    if (hostLog != NULL) {
        hostLog(30, "TestPlugin", "", "", "", "Initialize called: %s", commandLineArguments);
    }
    sendToHost("Core", "Core", "GetAppletRelationshipInfo", "");
    return 1;
}

VERDLES_PLUGIN_EXPORT const char* processMessage(const MessageStruct* record, ReleaseOutputFn* releaseOut)
{
#if defined(VERDLES_TEST_FAULT_CRASH)
    volatile int* nowhere = NULL;
    *nowhere = 1;
#endif
    if (!isValid(record)) {
        return "InvalidArguments";
    }
#if defined(VERDLES_TEST_FAULT_NULL_REPLY)
    return NULL;
#endif
#if defined(VERDLES_TEST_FAULT_STDOUT)
    printf("processing %s\n", record->message);
#endif
    *releaseOut = NULL;
    if (hostLog != NULL) {
        hostLog(20, "TestPlugin", "", "", "", "processMessage %s: %s", record->message, record->xmlData);
    }
    if (!handles(record->message)) {
        return "";
    }
    sendToHost("Applet", "VerdlesPanel_UI", record->message, record->xmlData);
    if (strcmp(record->message, "canSelfUpdate") == 0 || strcmp(record->message, "Echo") == 0) {
        char* reply = copyText(strcmp(record->message, "Echo") == 0
                                   ? record->xmlData
                                   : "<response><canSelfUpdate>1</canSelfUpdate></response>");
        if (reply != NULL) {
            *releaseOut = releaseText;
            return reply;
        }
    }
    return "Success";
}

#if !defined(VERDLES_TEST_FAULT_NO_FINALIZE)
VERDLES_PLUGIN_EXPORT int32_t finalize(const char* finalizeInfo)
{
    if (finalizeInfo == NULL) {
        return 0;
    }
#if defined(VERDLES_TEST_FAULT_HANG)
    for (;;) {
    }
#endif
    return 1;
}
#endif
