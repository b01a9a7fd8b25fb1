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
 *   EXIT            ends the process with exit(0) at "canSelfUpdate"
 *   ABORT           calls abort() at "canSelfUpdate"
 *   KILL            sends itself SIGKILL at "canSelfUpdate"
 *   HANG_INITIALIZE initialize never returns
 *   THREAD          leaves a busy thread running after finalize
 *   LATE_SEND       a thread of its own sends "LateHello" after finalize
 *   FORK            every processMessage forks a child that outlives it in a
 *                   session of its own (its pid appended to the file named
 *                   by VERDLES_TEST_PID_FILE)
 *   CLOSE_STDIO     initialize closes standard input, output and error
 *   HOG_MEMORY      processMessage allocates and touches up to 20 GiB
 *   UNTERMINATED    replies with a text that has no NUL before its page ends
 *   CHDIR           initialize changes the working directory to /
 *   FRAGILE         reads a host reply without looking for null first
 *   FLOOD           processMessage writes to standard output without end
 *   CHANGED         answers "canSelfUpdate" with 0 (a planted change)
 *   FINALIZE_FAILS  finalize returns 0 after a session (a failed shutdown)
 *   V1_REFUSED      refuses records of version 1 as invalid
 *   NULL_INIT_OK    initialize succeeds on a null argument text
 *   NULL_FINAL_OK   finalize succeeds on a null text
 *   UNKNOWN_ANSWERED answers a command it does not know with a text
 *   DATA_INITIALIZE exports initialize as a data object, not a function
 *   PLANTED         "Echo" crashes when its payload nests an <item> in an
 *                   <item> (a planted fault for the fuzzer to find)
 *   HIDDEN          exports none of its entry points (linked with
 *                   NoExports.map, as a module of the applet kit linked
 *                   without the kit's link options)
 * and once not as a fault but as an applet that keeps state:
 *   STATEFUL        answers every handled command with a running count of
 *                   the messages before it (<added id="N" count="N"/>)
 */
#include <fcntl.h>
#include <pthread.h>
#include <signal.h>
#include <stdatomic.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/mman.h>
#include <unistd.h>

#include <VerdlesPanel/framework/PluginInterface.h>

static HostSendMessageFn hostSend;
static HostLogMessageFn hostLog;
/* Kept so that no read of a reply is optimised away (written, never read:
   `used` says that is meant). */
static volatile size_t lastReplyLength __attribute__((used));

static const char* const kHandled[] = {
    "Init", "sylvexLaunched", "SignInComplete", "SignedOut", "ShowProxyDialog", "canSelfUpdate", "Echo",
    NULL};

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
#if defined(VERDLES_TEST_FAULT_FRAGILE)
    length = strlen(reply);
#endif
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
           record->targetVersion != NULL && record->targetInstanceID != NULL && record->sourceID != NULL &&
           record->sourceVersion != NULL && record->sourceInstanceID != NULL && record->message != NULL &&
           record->xmlData != NULL;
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

#if defined(VERDLES_TEST_FAULT_THREAD) || defined(VERDLES_TEST_FAULT_LATE_SEND)
static atomic_int finalized;

static volatile unsigned long spins __attribute__((used));

static void* threadBody(void* unused)
{
    (void)unused;
#if defined(VERDLES_TEST_FAULT_LATE_SEND)
    while (!atomic_load(&finalized)) {
        usleep(1000);
    }
    usleep(20 * 1000);
    sendToHost("Core", "Core", "LateHello", "");
#else
    for (;;) {
        ++spins;
    }
#endif
    return NULL;
}
#endif

#if defined(VERDLES_TEST_FAULT_FORK)
static void forkAChild(void)
{
    const pid_t child = fork();
    if (child == 0) {
        const char* file = getenv("VERDLES_TEST_PID_FILE");
        setsid();
        if (file != NULL) {
            char line[32];
            const int fd = open(file, O_WRONLY | O_APPEND | O_CREAT, 0644);
            const int length = snprintf(line, sizeof line, "%d\n", (int)getpid());
            if (fd >= 0 && write(fd, line, (size_t)length) < 0) {
                _exit(1);
            }
        }
        sleep(30);
        _exit(0);
    }
}
#endif

#if defined(VERDLES_TEST_FAULT_UNTERMINATED)
/* The last bytes of a page that the next, unreadable page follows. */
static const char* unterminatedText(void)
{
    const size_t page = (size_t)sysconf(_SC_PAGESIZE);
    char* block = mmap(NULL, 2 * page, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (block == MAP_FAILED) {
        return "";
    }
    memset(block, 'x', page);
    mprotect(block + page, page, PROT_NONE);
    return block + page - 16;
}
#endif

#if defined(VERDLES_TEST_FAULT_DATA_INITIALIZE)
/* The header declares the function; the symbol is taken by an object. */
VERDLES_PLUGIN_EXPORT const char initializeAsData[] __asm__("initialize") = "not code";
#else
VERDLES_PLUGIN_EXPORT int32_t initialize(const char* commandLineArguments, InitializationStructure* init)
{
#if defined(VERDLES_TEST_FAULT_NULL_INIT_OK)
    if (commandLineArguments == NULL && init != NULL) {
        hostSend = init->sendMessageFnPtr;
        hostLog = init->logMessageFnPtr;
        return 1;
    }
#endif
    if (commandLineArguments == NULL || init == NULL) {
        return 0;
    }
#if defined(VERDLES_TEST_FAULT_HANG_INITIALIZE)
    for (;;) {
    }
#endif
#if defined(VERDLES_TEST_FAULT_THREAD) || defined(VERDLES_TEST_FAULT_LATE_SEND)
    {
        pthread_t thread;
        pthread_create(&thread, NULL, threadBody, NULL);
        pthread_detach(thread);
    }
#endif
#if defined(VERDLES_TEST_FAULT_CLOSE_STDIO)
    close(0);
    close(1);
    close(2);
#endif
#if defined(VERDLES_TEST_FAULT_CHDIR)
    if (chdir("/") != 0) {
        return 0;
    }
#endif
    hostSend = init->sendMessageFnPtr;
    hostLog = init->logMessageFnPtr;
    if (hostLog != NULL) {
        hostLog(30, "TestPlugin", "", "", "", "Initialize called: %s", commandLineArguments);
    }
    sendToHost("Core", "Core", "GetAppletRelationshipInfo", "");
    return 1;
}
#endif

VERDLES_PLUGIN_EXPORT const char* processMessage(const MessageStruct* record, ReleaseOutputFn* releaseOut)
{
#if defined(VERDLES_TEST_FAULT_CRASH)
    volatile int* nowhere = NULL;
    *nowhere = 1;
#endif
    if (!isValid(record)) {
        return "InvalidArguments";
    }
#if defined(VERDLES_TEST_FAULT_PLANTED)
    if (strcmp(record->message, "Echo") == 0 && strstr(record->xmlData, "<item><item>") != NULL) {
        volatile int* nowhere = NULL;
        *nowhere = 1;
    }
#endif
#if defined(VERDLES_TEST_FAULT_V1_REFUSED)
    if (record->structVersion < 2) {
        return "InvalidArguments";
    }
#endif
#if defined(VERDLES_TEST_FAULT_EXIT)
    if (strcmp(record->message, "canSelfUpdate") == 0) {
        exit(0);
    }
#endif
#if defined(VERDLES_TEST_FAULT_ABORT)
    if (strcmp(record->message, "canSelfUpdate") == 0) {
        /* Still in the C library's buffer when abort ends the process. */
        printf("last words before abort");
        abort();
    }
#endif
#if defined(VERDLES_TEST_FAULT_KILL)
    if (strcmp(record->message, "canSelfUpdate") == 0) {
        raise(SIGKILL);
    }
#endif
#if defined(VERDLES_TEST_FAULT_FORK)
    forkAChild();
#endif
#if defined(VERDLES_TEST_FAULT_HOG_MEMORY)
    for (int block = 0; block < 320; ++block) {
        char* memory = malloc(64u << 20);
        if (memory == NULL) {
            break;
        }
        memset(memory, 1, 64u << 20);
    }
#endif
#if defined(VERDLES_TEST_FAULT_FLOOD)
    {
        static char chunk[65536];
        memset(chunk, 'f', sizeof chunk);
        for (;;) {
            if (write(1, chunk, sizeof chunk) < 0) {
                break;
            }
        }
    }
#endif
#if defined(VERDLES_TEST_FAULT_UNTERMINATED)
    *releaseOut = NULL;
    return unterminatedText();
#endif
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
#if defined(VERDLES_TEST_FAULT_UNKNOWN_ANSWERED)
        return "UnknownCommand";
#else
        return "";
#endif
    }
    sendToHost("Applet", "VerdlesPanel_UI", record->message, record->xmlData);
#if defined(VERDLES_TEST_FAULT_STATEFUL)
    {
        static unsigned handledSoFar;
        char text[64];
        ++handledSoFar;
        snprintf(text, sizeof text, "<added id=\"%u\" count=\"%u\"/>", handledSoFar, handledSoFar);
        *releaseOut = releaseText;
        return copyText(text);
    }
#endif
    if (strcmp(record->message, "canSelfUpdate") == 0 || strcmp(record->message, "Echo") == 0) {
#if defined(VERDLES_TEST_FAULT_CHANGED)
        const char* const canSelfUpdate = "<response><canSelfUpdate>0</canSelfUpdate></response>";
#else
        const char* const canSelfUpdate = "<response><canSelfUpdate>1</canSelfUpdate></response>";
#endif
        char* reply = copyText(strcmp(record->message, "Echo") == 0 ? record->xmlData : canSelfUpdate);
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
#if defined(VERDLES_TEST_FAULT_NULL_FINAL_OK)
        return 1;
#else
        return 0;
#endif
    }
#if defined(VERDLES_TEST_FAULT_THREAD) || defined(VERDLES_TEST_FAULT_LATE_SEND)
    atomic_store(&finalized, 1);
#endif
#if defined(VERDLES_TEST_FAULT_HANG)
    for (;;) {
    }
#endif
#if defined(VERDLES_TEST_FAULT_FINALIZE_FAILS)
    return 0;
#endif
    return 1;
}
#endif
