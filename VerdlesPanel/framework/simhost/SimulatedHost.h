/* SimulatedHost.h — an in-process stand-in for the container host, for
 * tests, the host simulator tool and applet developers.
 *
 *   SimulatedHost host;                                  // drives the linked-in library
 *   host.route("Core", "", "GetAppletRelation", SimulatedHost::Reply::Text(
 *       "<r><relative_name>P</relative_name></r>"));
 *   host.initialize("<CommandLineArguments><appletID>A</appletID></CommandLineArguments>");
 *   SimulatedHost::PluginReply reply = host.processMessage(message);  // copied, then released
 *   EXPECT_EQ(host.sent().at(0).message, "GetAppletRelation");
 *   EXPECT_TRUE(host.faults().empty());
 *   EXPECT_EQ(host.outstandingReplies(), 0u);
 *
 * What it does:
 *  - hands the library an InitializationStructure with its own send, log
 *    and reserved callbacks (either of the first two can be left null);
 *  - answers each message the library sends from its routes: per (target
 *    type, target id, command), a fixed reply or a function of the received
 *    message; the newest matching route wins; kAny matches any value; an
 *    unrouted message gets the default reply (initially a null reply);
 *  - records every sent message as a deep copy of every record field, with
 *    the reply it got, and every log line, formatted;
 *  - hands replies out as heap texts with a release function of its own,
 *    counts releases, poisons a block before freeing it, and notes every
 *    misbehaviour it can see in faults() ("plugin misbehaving: ...");
 *  - calls the library's three entry points, builds records from message
 *    objects (any structVersion, any text pointer null), copies the
 *    library's replies and releases them with the function handed back.
 *
 * One active host per process: the library's callbacks carry no context
 * pointer, so they reach whichever SimulatedHost is alive. Constructing a
 * second one while another is alive throws std::logic_error. After the host
 * is destroyed the callbacks the library still holds answer nothing and log
 * nowhere. Not thread-safe (neither is the library).
 *
 * A route's function may re-enter the library (for example call
 * processMessage); records are kept by index, so that is safe.
 */
#ifndef VERDLES_FRAMEWORK_SIMHOST_SIMULATEDHOST_H
#define VERDLES_FRAMEWORK_SIMHOST_SIMULATEDHOST_H

#include <array>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include <VerdlesPanel/framework/MessageObject.h>
#include <VerdlesPanel/framework/PluginInterface.h>

class SimulatedHost {
public:
    /* Matches any target type, target id or command in a route. */
    static constexpr const char* kAny = "*";

    /* One message the library sent, copied when it arrived. */
    struct SentMessage {
        std::size_t index = 0;         // position in sent()
        int depth = 0;                 // 0, or how many sends were still being answered when it came
        int32_t structVersion = 0;     // the record's version
        std::string targetType;        // the receiver's kind
        std::string targetID;          // the receiving applet
        std::string targetVersion;     // its version
        std::string targetInstanceID;  // its instance
        std::string sourceID;          // the sending applet
        std::string sourceVersion;     // its version
        std::string sourceInstanceID;  // its instance
        std::string message;           // the command
        std::string xmlData;           // the payload
        std::string requestID;         // empty before version 2
        bool isAsync = false;          // the sender waits for no reply
        bool enableLog = false;        // the host may log the message
        bool mainThread = false;       // to be delivered on the main thread
        bool isMsgExternal = false;    // it came from outside the container
        /* Names of the text fields whose pointer was null ("requestID"...). */
        std::vector<std::string> nullTexts;
        bool replyNull = true;     // no reply text was handed back
        std::string reply;         // the reply text handed back
        bool replyOnHeap = false;  // handed back with the host's release function
        int releaseCount = 0;      // how often the library released that reply
    };

    /* One call of the log callback. */
    struct LogLine {
        int level = 0;          // a HostLogLevel
        std::string module;     // the module name ("VerdlesUI", "PelixUtils", an applet's own)
        std::string component;  // the component within the module
        std::string context1;   // empty from the library
        std::string context2;   // empty from the library
        std::string format;     // the text in the format position
        /* The finished line. A call whose format position holds a tag
           ("MethodNotFound") followed by a real format and its arguments
           reads "MethodNotFound: WARN: X message is not defined". */
        std::string text;
    };

    /* What the host answers to one message. */
    struct Reply {
        /* A heap text handed out with the host's release function. */
        static Reply Text(std::string text);
        /* A text the host keeps itself: no release function. */
        static Reply StaticText(std::string text);
        /* A null reply pointer. */
        static Reply None();

        bool isNull = true;  // a null reply pointer
        bool onHeap = true;  // handed out with the host's release function
        std::string text;    // the reply text
    };
    /* Computes the reply to one received message. */
    using Responder = std::function<Reply(const SentMessage& received)>;

    /* A reply of the library's processMessage, copied at once. */
    struct PluginReply {
        const char* pointer = nullptr;      // as returned (dangling once released)
        bool isNull = true;                 // the library returned null
        std::string text;                   // the reply text, copied
        bool slotUntouched = false;         // the library did not write the out-slot
        ReleaseOutputFn release = nullptr;  // what the library stored in the out-slot
        bool released = false;              // released through releasePluginReply
        bool releaseResult = false;         // what that release returned
    };

    /* The library's exported functions (linked in, or looked up). */
    struct EntryPoints {
        PluginInitializeFn initialize = nullptr;          // the library's initialize
        PluginProcessMessageFn processMessage = nullptr;  // its processMessage
        PluginFinalizeFn finalize = nullptr;              // its finalize
    };

    /* A message record that owns its texts; build it from a message object,
       then change the version or null single pointers for odd records. */
    class Record {
    public:
        /* The record's text fields, for setNull. */
        enum Field {
            TargetType,
            TargetID,
            TargetVersion,
            TargetInstanceID,
            SourceID,
            SourceVersion,
            SourceInstanceID,
            Message,
            XmlData,
            RequestID,
            FieldCount
        };
        /* A record of `message`'s fields. */
        explicit Record(const MessageObject& message, int32_t structVersion = 2);
        /* Makes that text pointer null. */
        void setNull(Field field);
        /* Sets the record's structVersion. */
        void setStructVersion(int32_t version);
        /* The record, pointing into this object's texts; valid until this
           object is changed or destroyed. */
        MessageStruct* get();

    private:
        std::array<std::string, FieldCount> texts;
        std::array<bool, FieldCount> nulls{};
        MessageStruct record{};
    };

    /* Events for a live trace; `index` points into sent(), logLines() or
       faults() according to the kind. */
    enum class EventKind { MessageSent, ReplyReleased, LogLine, Fault };
    /* One event of the live trace. */
    struct Event {
        EventKind kind;     // what happened
        std::size_t index;  // where in sent(), logLines() or faults()
    };
    /* Called with each event as it happens. */
    using Observer = std::function<void(const Event&)>;

    /* The library linked into this program. */
    static EntryPoints LinkedEntryPoints()
    {
        EntryPoints entryPoints;
        entryPoints.initialize = &::initialize;
        entryPoints.processMessage = &::processMessage;
        entryPoints.finalize = &::finalize;
        return entryPoints;
    }

    SimulatedHost() : SimulatedHost(LinkedEntryPoints()) {}
    /* Drives the library whose entry points are given (one looked up with dlsym). */
    explicit SimulatedHost(const EntryPoints& plugin);
    ~SimulatedHost();
    SimulatedHost(const SimulatedHost&) = delete;
    SimulatedHost& operator=(const SimulatedHost&) = delete;

    /* The host the callbacks reach now, or null. */
    static SimulatedHost* Active();

    // --- the callbacks handed to the library -------------------------------
    /* Whether initializationStructure() carries the send / log callback. */
    void setSendCallbackEnabled(bool enabled);
    void setLogCallbackEnabled(bool enabled);
    InitializationStructure initializationStructure() const;

    // --- answers ------------------------------------------------------------
    void route(const std::string& targetType, const std::string& targetID, const std::string& command,
               const Reply& reply);
    void route(const std::string& targetType, const std::string& targetID, const std::string& command,
               Responder responder);
    void setDefaultReply(const Reply& reply);
    void clearRoutes();

    // --- driving the library ------------------------------------------------
    /* initialize with this host's InitializationStructure. */
    int32_t initialize(const std::string& commandLineArguments);
    /* initialize with exactly these arguments. */
    int32_t initialize(const char* commandLineArguments, InitializationStructure* init);
    /* Sends a record built from `message` with that structVersion. */
    PluginReply processMessage(const MessageObject& message, int32_t structVersion = 2);
    /* Calls processMessage with the out-slot preset to a marker, copies the
       reply and, with `releaseNow`, releases it with the function handed
       back (if any). */
    PluginReply processRecord(const MessageStruct* record, bool releaseNow = true);
    /* Calls the reply's release function once; false when there is none or
       it was called already. */
    bool releasePluginReply(PluginReply& reply);
    int32_t finalize(const char* finalizeInfo);

    // --- what happened --------------------------------------------------------
    const std::vector<SentMessage>& sent() const;
    /* Copies of the sent messages with that command, in order. */
    std::vector<SentMessage> sentWithCommand(const std::string& command) const;
    const std::vector<LogLine>& logLines() const;
    /* Whether some log line's text equals `text`. */
    bool logged(const std::string& text) const;
    /* Misbehaviour seen so far, one line each. */
    const std::vector<std::string>& faults() const;
    /* Heap replies handed out, and releases of them. */
    std::size_t heapRepliesHandedOut() const;
    std::size_t releases() const;
    /* Heap replies not released yet. */
    std::size_t outstandingReplies() const;
    /* Releases made through releasePluginReply. */
    std::size_t pluginReleases() const;
    /* Forgets messages, log lines and faults (outstanding replies stay
       outstanding). */
    void clearRecords();
    void setObserver(Observer observer);

private:
    struct Route {
        std::string targetType;
        std::string targetID;
        std::string command;
        Responder responder;
    };

    static const char* SendThunk(MessageStruct* record, ReleaseOutputFn* releaseOut);
    static bool ReleaseThunk(const void* text);
    static void LogThunk(int level, const char* module, const char* component, const char* context1,
                         const char* context2, const char* format, ...);
    static void ReservedThunk();
    static bool MarkerRelease(const void* text);

    const char* receive(const MessageStruct* record, ReleaseOutputFn* releaseOut);
    Responder responderFor(const SentMessage& message) const;
    const char* handOut(std::size_t index, const Reply& reply, ReleaseOutputFn* releaseOut);
    bool release(const void* text);
    void addLogLine(LogLine line);
    void addFault(const std::string& what);
    void notify(EventKind kind, std::size_t index);

    EntryPoints plugin;
    bool sendEnabled = true;
    bool logEnabled = true;
    std::vector<Route> routes;
    Responder defaultResponder;
    std::vector<SentMessage> sentMessages;
    std::vector<LogLine> lines;
    std::vector<std::string> faultLines;
    std::map<const void*, std::size_t> outstanding;  // heap reply -> index in sentMessages
    std::deque<std::string> keptReplies;             // texts of StaticText replies
    std::size_t handedOut = 0;
    std::size_t releaseCount = 0;
    std::size_t pluginReleaseCount = 0;
    int sendDepth = 0;
    Observer observer;
};

#endif  // VERDLES_FRAMEWORK_SIMHOST_SIMULATEDHOST_H
