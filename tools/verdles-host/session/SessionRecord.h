// SessionRecord.h — what one session showed, in the order it happened: the
// host's calls into the plug-in, the plug-in's messages to the services,
// log lines and contract faults. Every text meant for output is already
// masked (PayloadFormatter); the raw texts stay private to expectations.
#ifndef VERDLES_TOOLS_VERDLESHOST_SESSION_SESSIONRECORD_H
#define VERDLES_TOOLS_VERDLESHOST_SESSION_SESSIONRECORD_H

#include <cstddef>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "tools/verdles-host/output/PayloadFormatter.h"
#include <VerdlesPanel/framework/simhost/SimulatedHost.h>

namespace VerdlesHost {

struct TraceEvent {
    enum class Kind { Call, Send, Log, Fault, Injected };
    Kind kind = Kind::Call;
    std::size_t step = 0;  // index of the host call it happened in
    int depth = 0;         // 0 for host calls, 1 + nesting for the plug-in's sends
    std::string from;      // lifelines
    std::string to;
    std::string function;  // Call: initialize, processMessage or finalize
    std::string stepID;    // Call: the scenario step's id
    std::string command;
    PayloadText payload;
    PayloadText reply;
    bool replyNull = false;
    bool replyHeap = false;  // came with a release function
    int releases = 0;        // Call: host releases of the plug-in's reply; Send: plug-in releases
    // Send: the record as received; Call to processMessage: the record the
    // host sent. Texts raw: show `payload` instead.
    SimulatedHost::SentMessage record;
    // Log: the line; Fault and Injected (a reply the fault plan replaced): `text`.
    int level = 0;
    std::string module;
    std::string component;
    std::string text;
    // Raw texts for expectations and recordings only; never shown.
    std::string rawPayload;
    std::string rawReply;
    bool unfinished = false;       // Call: the plug-in never returned from it
    bool releasesUnknown = false;  // Send: the process ended within the host call it came in
};

struct SessionSummary {
    std::map<std::string, std::size_t> messagesPerTarget;  // lifeline -> count
    std::size_t hostCalls = 0;
    std::size_t hostRepliesHandedOut = 0;
    std::size_t hostRepliesReleased = 0;
    std::size_t hostRepliesOutstanding = 0;
    std::size_t pluginHeapReplies = 0;
    std::size_t pluginRepliesReleased = 0;
    std::vector<std::string> faults;       // contract checks that caught something
    std::vector<std::string> notes;        // what the services noticed
    std::vector<std::string> stillLoaded;  // applets loaded when the session ended
};

struct ExpectationResult {
    std::string name;
    bool passed = false;
    std::string reason;
    // A failed one: what it asked for and what the session showed instead
    // (masked), side by side in every output.
    std::string expected;
    std::string actual;
    std::string step;  // a reply expectation: the id of the step it is about
};

struct SessionRecord {
    std::string scenarioName;
    std::string description;  // which session ran, in words
    std::string pluginPath;
    int faultSeed = -1;  // the fault plan's seed, or -1
    std::string end;     // how the plug-in's process ended, when it did not finish the session
    std::vector<std::string> lifelines;  // diagram order: the host, the plug-in and what a message reached
    std::vector<TraceEvent> events;
    SessionSummary summary;
    std::vector<ExpectationResult> expectations;
    bool expectationsSkipped = false;  // not judged under injected faults

    bool passed() const;
    /* The host calls that went wrong: never returned, caused a contract
       fault, or got a reply an expectation did not accept. */
    std::set<std::size_t> failedSteps() const;
};

/* Receives the events of a session as each host call completes, then the
   whole record. */
class SessionSink {
public:
    virtual ~SessionSink() = default;
    virtual void begin(const SessionRecord& record) = 0;
    virtual void event(const TraceEvent& event) = 0;
    virtual void end(const SessionRecord& record) = 0;
};

}  // namespace VerdlesHost

#endif  // VERDLES_TOOLS_VERDLESHOST_SESSION_SESSIONRECORD_H
