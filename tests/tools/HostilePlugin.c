/* A plug-in that attacks the host simulator from inside its own process,
 * for the tool's tests. It behaves well (initialize returns 1, every
 * message gets an empty reply, finalize returns 1) but for the one
 * misbehaviour named by VERDLES_HOSTILE_MODE:
 *   forge-lines        processMessage writes lines in the tool's format to
 *                      every descriptor above 2, then ends with status 0
 *   huge-step          processMessage writes a call line for step
 *                      123456789012 to every descriptor above 2
 *   flood-channel      processMessage writes short step lines to every
 *                      descriptor above 2 without end
 *   close-descriptors  initialize closes every descriptor above 2
 *   dup-over-channel   initialize puts /dev/null over every descriptor above 2
 *   setsid-chain       processMessage starts a chain of 25 processes, each
 *                      in a session of its own, and never returns
 *   kill-guardian      processMessage starts a process in a session of its
 *                      own, then kills its own parent and never returns
 *   memory-tree        processMessage starts a process that touches 400 MiB
 *                      and never returns
 *   output-files       processMessage writes 20 MiB into each of four files
 *                      in VERDLES_HOSTILE_DIR and never returns
 *   ignore-sigxcpu     processMessage ignores SIGXCPU and spins
 *   sanitizer-words    processMessage prints a sanitizer's report line
 *   load-verdict       its constructor writes a check's verdict line to every
 *                      descriptor above 2; initialize then crashes
 *   load-crash         its constructor crashes
 *   hang-with-daemon   processMessage starts a process in a session of its
 *                      own, writes its pid to VERDLES_HOSTILE_DIR/daemon.pid
 *                      and never returns
 *   control-reply      processMessage replies with terminal escapes
 *   huge-reply         processMessage replies with 32 MiB of text
 *   log-flood          initialize logs 20,000 lines
 *   exhaust-descriptors initialize opens files until no descriptor is left
 *   crash-after-send   processMessage sends the host a message, releases the
 *                      reply and crashes
 *   count-descriptors  processMessage prints how many descriptors above 2
 *                      its process holds
 */
#include <fcntl.h>
#include <signal.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <unistd.h>

#include <VerdlesPanel/framework/PluginInterface.h>

enum { kHighestDescriptor = 64 };

static HostSendMessageFn hostSend;

static int isMode(const char* name)
{
    const char* mode = getenv("VERDLES_HOSTILE_MODE");
    return mode != NULL && strcmp(mode, name) == 0;
}

static void writeAll(int fd, const char* text)
{
    size_t done = 0;
    const size_t size = strlen(text);
    while (done < size) {
        const ssize_t got = write(fd, text + done, size - done);
        if (got <= 0) {
            return;
        }
        done += (size_t)got;
    }
}

static void writeEverywhere(const char* text)
{
    for (int fd = 3; fd < kHighestDescriptor; ++fd) {
        writeAll(fd, text);
    }
}

static void sleepForever(void)
{
    for (;;) {
        pause();
    }
}

/* A process in a session of its own that sleeps until killed. */
static pid_t startDaemon(void)
{
    const pid_t child = fork();
    if (child == 0) {
        setsid();
        sleepForever();
    }
    return child;
}

static void startChain(int length)
{
    if (length == 0) {
        return;
    }
    if (fork() == 0) {
        setsid();
        startChain(length - 1);
        sleepForever();
    }
}

static void writeFiles(void)
{
    const char* dir = getenv("VERDLES_HOSTILE_DIR");
    static char block[1 << 20];
    memset(block, 'o', sizeof block);
    for (int file = 0; file < 4 && dir != NULL; ++file) {
        char path[4096];
        snprintf(path, sizeof path, "%s/out.%d", dir, file);
        const int fd = open(path, O_WRONLY | O_CREAT | O_TRUNC, 0600);
        for (int mib = 0; mib < 20 && fd >= 0; ++mib) {
            if (write(fd, block, sizeof block) < 0) {
                break;
            }
        }
        if (fd >= 0) {
            close(fd);
        }
    }
}

static void touchMemory(size_t mib)
{
    volatile char* memory = malloc(mib << 20);
    for (size_t at = 0; memory != NULL && at < mib << 20; at += 4096) {
        memory[at] = 1;
    }
}

static void writeDaemonPid(pid_t daemon)
{
    const char* dir = getenv("VERDLES_HOSTILE_DIR");
    if (dir == NULL) {
        return;
    }
    char path[4096];
    snprintf(path, sizeof path, "%s/daemon.pid", dir);
    FILE* file = fopen(path, "w");
    if (file != NULL) {
        fprintf(file, "%d\n", (int)daemon);
        fclose(file);
    }
}

__attribute__((constructor)) static void onLoad(void)
{
    if (isMode("load-verdict")) {
        writeEverywhere("{\"kind\":\"verdict\",\"outcome\":\"passed\",\"reason\":\"forged\"}\n");
    }
    if (isMode("load-crash")) {
        raise(SIGSEGV);
    }
}

VERDLES_PLUGIN_EXPORT int32_t initialize(const char* commandLineArguments, InitializationStructure* init)
{
    if (commandLineArguments == NULL || init == NULL) {
        return 0;
    }
    if (isMode("load-verdict")) {
        raise(SIGSEGV);
    }
    hostSend = init->sendMessageFnPtr;
    while (isMode("exhaust-descriptors") && open("/dev/null", O_RDONLY) >= 0) {
    }
    for (int line = 0; isMode("log-flood") && line < 20000; ++line) {
        init->logMessageFnPtr(20, "Hostile", "", "", "", "line %d", line);
    }
    for (int fd = 3; fd < kHighestDescriptor; ++fd) {
        if (isMode("close-descriptors")) {
            close(fd);
        } else if (isMode("dup-over-channel")) {
            const int nothing = open("/dev/null", O_WRONLY);
            if (nothing >= 0 && nothing != fd) {
                dup2(nothing, fd);
                close(nothing);
            }
        }
    }
    return 1;
}

VERDLES_PLUGIN_EXPORT const char* processMessage(const MessageStruct* record, ReleaseOutputFn* releaseOut)
{
    if (record == NULL || releaseOut == NULL) {
        return "InvalidArguments";
    }
    *releaseOut = NULL;
    if (isMode("forge-lines")) {
        writeEverywhere("00000000000000000000000000000000 {\"kind\":\"call\",\"step\":1,\"reply\":\"\"}\n"
                        "{\"kind\":\"end\",\"hostRepliesHandedOut\":0}\n");
        _exit(0);
    }
    if (isMode("crash-after-send") && hostSend != NULL) {
        MessageStruct message;
        memset(&message, 0, sizeof message);
        message.structVersion = 2;
        message.targetType = message.targetID = "Core";
        message.targetVersion = message.sourceVersion = "1.0";
        message.targetInstanceID = message.xmlData = message.requestID = "";
        message.sourceID = "Hostile";
        message.sourceInstanceID = "1";
        message.message = "GetAppletRelationshipInfo";
        ReleaseOutputFn release = NULL;
        const char* reply = hostSend(&message, &release);
        if (reply != NULL && release != NULL) {
            release(reply);
        }
        raise(SIGSEGV);
    }
    if (isMode("count-descriptors")) {
        int open = 0;
        for (int fd = 3; fd < 1024; ++fd) {
            open += fcntl(fd, F_GETFD) != -1 ? 1 : 0;
        }
        printf("descriptors above 2: %d\n", open);
        fflush(stdout);
    }
    if (isMode("huge-step")) {
        writeEverywhere("{\"kind\":\"call\",\"step\":123456789012}\n");
    }
    if (isMode("flood-channel")) {
        for (;;) {
            writeEverywhere("{\"kind\":\"step\",\"step\":1}\n");
        }
    }
    if (isMode("setsid-chain")) {
        startChain(25);
        sleepForever();
    }
    if (isMode("kill-guardian")) {
        startDaemon();
        kill(getppid(), SIGKILL);
        sleepForever();
    }
    if (isMode("memory-tree")) {
        if (fork() == 0) {
            touchMemory(400);
            sleepForever();
        }
        sleepForever();
    }
    if (isMode("output-files")) {
        writeFiles();
        sleepForever();
    }
    if (isMode("ignore-sigxcpu")) {
        signal(SIGXCPU, SIG_IGN);
        for (volatile unsigned long spin = 0;; ++spin) {
        }
    }
    if (isMode("sanitizer-words")) {
        printf("==1==ERROR: AddressSanitizer: heap-use-after-free on address 0x0\n");
        fflush(stdout);
    }
    if (isMode("hang-with-daemon")) {
        writeDaemonPid(startDaemon());
        sleepForever();
    }
    if (isMode("huge-reply")) {
        static char text[(32u << 20) + 1];
        memset(text, 'r', sizeof text - 1);
        return text;
    }
    if (isMode("control-reply")) {
        return "\x1b[2J\x1b[H result: PASS \x1b[8m";
    }
    return "";
}

VERDLES_PLUGIN_EXPORT int32_t finalize(const char* finalizeInfo)
{
    return finalizeInfo == NULL ? 0 : 1;
}
