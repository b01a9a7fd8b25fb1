/* PluginInterface.h — everything that crosses the boundary between the
 * container host and this plug-in library: the two plain records, the
 * callback types and the exported functions and globals. Plain C; a host
 * written in C or C++ includes it as it is.
 *
 *   InitializationStructure init = {0};
 *   init.sendMessageFnPtr = hostSend;
 *   init.logMessageFnPtr = hostLog;
 *   if (initialize(commandLineArgumentsXml, &init)) {
 *       ReleaseOutputFn release = NULL;
 *       const char* reply = processMessage(&record, &release);
 *       use(reply);
 *       if (release != NULL) release(reply);
 *   }
 *   finalize("");
 *
 * Calling rules: [host thread] every function and callback runs on the
 * host's calling thread; the host never overlaps calls into the library,
 * and the library starts no threads. Order: initialize once, then any
 * number of processMessage calls, then finalize. A host that breaks the
 * order does no harm: calls out of order run, and an initialize or
 * finalize made while another call is still running (from inside the
 * send callback) is refused with 0 and a log line. processMessage may be
 * called from inside the send callback.
 *
 * The field order and types of both records are part of the binary
 * interface and are checked at compile time below. Do not reorder them.
 *
 * Self-contained: this header includes only the C library and carries its
 * own export macro, so that a host needs nothing else of the library. It
 * compiles as C99, C11, C17 and C++11 to C++20.
 */
#ifndef VERDLES_FRAMEWORK_PLUGININTERFACE_H
#define VERDLES_FRAMEWORK_PLUGININTERFACE_H

#include <stddef.h>
#include <stdint.h>
#ifndef __cplusplus
#include <stdbool.h>
#endif

/* Marks the names the library exports to its host (the library is built
   with hidden visibility). */
#if defined(__GNUC__) || defined(__clang__)
#define VERDLES_PLUGIN_EXPORT __attribute__((visibility("default")))
#else
#define VERDLES_PLUGIN_EXPORT
#endif

#ifdef __cplusplus
/* Defines kModuleName (see below), at namespace scope, once per applet. */
#define VERDLES_MODULE_NAME(name) extern "C" VERDLES_PLUGIN_EXPORT const char* const kModuleName = (name)
#else
#define VERDLES_MODULE_NAME(name) VERDLES_PLUGIN_EXPORT const char* const kModuleName = (name)
#endif

#ifdef __cplusplus
extern "C" {
#endif

/* One message as a plain record. Every text is NUL-terminated UTF-8.
 *
 * Ownership: a record handed to processMessage belongs to the host and is
 * read only during that call (the library copies what it keeps). A record
 * the library hands to the host's send callback points into the library's
 * own message object and is valid only until the callback returns. */
typedef struct MessageStruct {
    int32_t structVersion;        /* 2 in records the library writes; requestID is read only from 2 on */
    const char* targetType;       /* "Core", "Container", "Applet" or "ProcessExe" */
    const char* targetID;         /* receiving applet id */
    const char* targetVersion;    /* receiving applet version */
    const char* targetInstanceID; /* receiving instance id */
    const char* sourceID;         /* sending applet id */
    const char* sourceVersion;    /* sending applet version */
    const char* sourceInstanceID; /* sending instance id */
    const char* message;          /* command name */
    const char* xmlData;          /* XML payload, may be empty */
    bool isAsync;                 // the sender waits for no reply
    bool enableLog;               // the host may log the message
    bool mainThread;              // to be delivered on the host's main thread
    const char* requestID;        /* request correlation id (version 2 and later) */
    bool isMsgExternal;           // it came from outside the container
} MessageStruct;

/* Releases a text that crossed the boundary; returns true. Whoever hands
 * out a text together with a release function expects it to be called
 * exactly once with that text, after the receiver has finished reading. */
typedef bool (*ReleaseOutputFn)(const void* text);

/* The host's send entry. Delivers `record` and returns the reply text
 * (may be null). It may store into `*releaseOut` a function to be called
 * with the reply once the caller has copied it. */
typedef const char* (*HostSendMessageFn)(MessageStruct* record, ReleaseOutputFn* releaseOut);

/* The host's log sink: (level, module, component, context1, context2,
   printf-style format, arguments...). The library passes both context
   texts empty, and a level of HostLogLevel. */
typedef void (*HostLogMessageFn)(int level, const char* module, const char* component, const char* context1,
                                 const char* context2, const char* format, ...);

/* The levels of the library's log lines; higher is more severe. Hosts
   filter on these numbers: they never change. */
typedef enum HostLogLevel {
    kHostLogDetail = 20, /* warnings, per-message traces, details of failed lookups */
    kHostLogNote = 30,   /* lifecycle events and notes of success */
    kHostLogError = 40,  /* bad arguments, failed loads and decodes, failures reported to the caller */
    kHostLogFailure = 50 /* failed file-system and disk-image operations */
} HostLogLevel;

/* A host entry the library only stores. */
typedef void (*HostReservedFn)(void);

/* The host's callbacks, passed to initialize. Owned by the host; the
 * library copies the entries it needs and keeps no pointer to the record.
 * Five pointer-sized entries. */
typedef struct InitializationStructure {
    void* hostWord0;                    /* the host's own; never read */
    HostSendMessageFn sendMessageFnPtr; /* may be null: every send then gets no reply */
    HostLogMessageFn logMessageFnPtr;   /* may be null: nothing is logged */
    HostReservedFn hostFnPtr3;          /* stored, never called */
    HostReservedFn hostFnPtr4;          /* stored, never called */
} InitializationStructure;

/* Reads the applet identity from `commandLineArguments` (an XML
 * <CommandLineArguments/> document) and keeps the host's callbacks.
 * 1 on success; 0 when either argument is null or the applet failed. */
VERDLES_PLUGIN_EXPORT int32_t initialize(const char* commandLineArguments, InitializationStructure* init);

/* Dispatches one message. Never returns null. The reply is either a static
 * text (`*releaseOut` is set to null) or a heap text (`*releaseOut` is set
 * to releaseOutputString, which the host calls once with the reply).
 * An invalid record (null, or a null text among targetType..xmlData) gets
 * the static "InvalidArguments" and `*releaseOut` is not written, so set it
 * to null before the call. Calls may nest (a host may deliver a message
 * from inside its send callback), at most 64 deep: a call nested deeper
 * is refused the same way, with a log line. */
VERDLES_PLUGIN_EXPORT const char* processMessage(const MessageStruct* record, ReleaseOutputFn* releaseOut);

/* Shuts the applet down. The applet's result, or 0 for a null argument. */
VERDLES_PLUGIN_EXPORT int32_t finalize(const char* finalizeInfo);

/* The library's release function for the heap replies of processMessage:
   frees a non-null text; always returns true. */
VERDLES_PLUGIN_EXPORT bool releaseOutputString(const void* text);

/* The module name of every log line of the framework and the applet:
   "VerdlesUI" for the panel. An applet built on the framework names its own
   once in its code, which replaces the framework's default:
       VERDLES_MODULE_NAME("ExampleApplet");
   The macro gives the definition the C linkage and visibility that the
   framework's default has; a plain `const char* const kModuleName = ...`
   without this header in scope would be a file-local constant instead,
   and the lines would silently keep the default. */
VERDLES_PLUGIN_EXPORT extern const char* const kModuleName;

/* The host's log callback, null until initialize stores it. Every log call
   of the framework and the applet goes through it, and is skipped while
   it is null. */
VERDLES_PLUGIN_EXPORT extern HostLogMessageFn kLogMessageFnPtr;

/* The exported functions as pointer types, for hosts that look them up. */
typedef int32_t (*PluginInitializeFn)(const char* commandLineArguments, InitializationStructure* init);
typedef const char* (*PluginProcessMessageFn)(const MessageStruct* record, ReleaseOutputFn* releaseOut);
typedef int32_t (*PluginFinalizeFn)(const char* finalizeInfo);

#ifdef __cplusplus
} /* extern "C" */
#endif

/* Layout checks: a record that drifts breaks every host built against it. */
#if defined(__cplusplus)
#define VERDLES_LAYOUT_ASSERT(condition, what) static_assert(condition, what)
#elif defined(__STDC_VERSION__) && __STDC_VERSION__ >= 201112L
#define VERDLES_LAYOUT_ASSERT(condition, what) _Static_assert(condition, what)
#else
#define VERDLES_LAYOUT_ASSERT_JOIN2(a, b) a##b
#define VERDLES_LAYOUT_ASSERT_JOIN(a, b) VERDLES_LAYOUT_ASSERT_JOIN2(a, b)
#define VERDLES_LAYOUT_ASSERT(condition, what) \
    typedef char VERDLES_LAYOUT_ASSERT_JOIN(verdles_layout_check_, __LINE__)[(condition) ? 1 : -1]
#endif

#define VERDLES_PTR_SLOT(n) ((n) * sizeof(void*))

VERDLES_LAYOUT_ASSERT(sizeof(bool) == 1, "bool must be one byte");
VERDLES_LAYOUT_ASSERT(sizeof(void (*)(void)) == sizeof(void*), "function pointers must be pointer-sized");

VERDLES_LAYOUT_ASSERT(offsetof(MessageStruct, structVersion) == 0, "MessageStruct.structVersion");
VERDLES_LAYOUT_ASSERT(offsetof(MessageStruct, targetType) == VERDLES_PTR_SLOT(1), "MessageStruct.targetType");
VERDLES_LAYOUT_ASSERT(offsetof(MessageStruct, targetID) == VERDLES_PTR_SLOT(2), "MessageStruct.targetID");
VERDLES_LAYOUT_ASSERT(offsetof(MessageStruct, targetVersion) == VERDLES_PTR_SLOT(3),
                      "MessageStruct.targetVersion");
VERDLES_LAYOUT_ASSERT(offsetof(MessageStruct, targetInstanceID) == VERDLES_PTR_SLOT(4),
                      "MessageStruct.targetInstanceID");
VERDLES_LAYOUT_ASSERT(offsetof(MessageStruct, sourceID) == VERDLES_PTR_SLOT(5), "MessageStruct.sourceID");
VERDLES_LAYOUT_ASSERT(offsetof(MessageStruct, sourceVersion) == VERDLES_PTR_SLOT(6),
                      "MessageStruct.sourceVersion");
VERDLES_LAYOUT_ASSERT(offsetof(MessageStruct, sourceInstanceID) == VERDLES_PTR_SLOT(7),
                      "MessageStruct.sourceInstanceID");
VERDLES_LAYOUT_ASSERT(offsetof(MessageStruct, message) == VERDLES_PTR_SLOT(8), "MessageStruct.message");
VERDLES_LAYOUT_ASSERT(offsetof(MessageStruct, xmlData) == VERDLES_PTR_SLOT(9), "MessageStruct.xmlData");
VERDLES_LAYOUT_ASSERT(offsetof(MessageStruct, isAsync) == VERDLES_PTR_SLOT(10), "MessageStruct.isAsync");
VERDLES_LAYOUT_ASSERT(offsetof(MessageStruct, enableLog) == VERDLES_PTR_SLOT(10) + 1,
                      "MessageStruct.enableLog");
VERDLES_LAYOUT_ASSERT(offsetof(MessageStruct, mainThread) == VERDLES_PTR_SLOT(10) + 2,
                      "MessageStruct.mainThread");
VERDLES_LAYOUT_ASSERT(offsetof(MessageStruct, requestID) == VERDLES_PTR_SLOT(11), "MessageStruct.requestID");
VERDLES_LAYOUT_ASSERT(offsetof(MessageStruct, isMsgExternal) == VERDLES_PTR_SLOT(12),
                      "MessageStruct.isMsgExternal");
VERDLES_LAYOUT_ASSERT(sizeof(MessageStruct) == VERDLES_PTR_SLOT(13), "MessageStruct size");

VERDLES_LAYOUT_ASSERT(offsetof(InitializationStructure, hostWord0) == 0, "InitializationStructure.hostWord0");
VERDLES_LAYOUT_ASSERT(offsetof(InitializationStructure, sendMessageFnPtr) == VERDLES_PTR_SLOT(1),
                      "InitializationStructure.sendMessageFnPtr");
VERDLES_LAYOUT_ASSERT(offsetof(InitializationStructure, logMessageFnPtr) == VERDLES_PTR_SLOT(2),
                      "InitializationStructure.logMessageFnPtr");
VERDLES_LAYOUT_ASSERT(offsetof(InitializationStructure, hostFnPtr3) == VERDLES_PTR_SLOT(3),
                      "InitializationStructure.hostFnPtr3");
VERDLES_LAYOUT_ASSERT(offsetof(InitializationStructure, hostFnPtr4) == VERDLES_PTR_SLOT(4),
                      "InitializationStructure.hostFnPtr4");
VERDLES_LAYOUT_ASSERT(sizeof(InitializationStructure) == VERDLES_PTR_SLOT(5), "InitializationStructure size");

#if UINTPTR_MAX == 0xFFFFFFFFFFFFFFFFu
/* The figures on 64-bit hosts, spelled out for readers. */
VERDLES_LAYOUT_ASSERT(sizeof(MessageStruct) == 104, "MessageStruct is 104 bytes on 64-bit");
VERDLES_LAYOUT_ASSERT(sizeof(InitializationStructure) == 40, "InitializationStructure is 40 bytes on 64-bit");
#endif

#endif /* VERDLES_FRAMEWORK_PLUGININTERFACE_H */
