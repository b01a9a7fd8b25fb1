/*
 * Plays a scenario's steps against a plug-in and builds the record of what happened. Each step
 * makes one host call; what the plug-in sends or logs meanwhile reaches the observer, waits in a
 * pending list and is turned into trace events once the call returns. After the last step the
 * plug-in is unloaded under observation, and then the summary, the lifelines and the expectations
 * are worked out, in that order. The sink, when there is one, gets the events call by call, before
 * those final corrections.
 */
#include "SessionRunner.h"

#include <algorithm>
#include <set>
#include <string>
#include <vector>

#include "Expectations.h"
#include "Services.h"

namespace VerdlesHost {

namespace {

using Event = SimulatedHost::Event;
using EventKind = SimulatedHost::EventKind;

// A field that the step names wins even when its text is empty; the fallback applies only when the
// name is absent. A scenario can therefore send an empty targetID on purpose.
std::string fieldOr(const Step& step, const std::string& name, const std::string& fallback)
{
    const auto found = step.fields.find(name);
    return found != step.fields.end() ? found->second : fallback;
}

/* The record the host hands to processMessage, kept in the form of the
   plug-in's own sends so that every output shows both alike. */
SimulatedHost::SentMessage recordOf(const MessageObject& message, int32_t structVersion)
{
    // Index, depth and the reply fields keep their defaults: they describe a plug-in's send, and
    // the reply to a host call is stored in the trace event itself.
    SimulatedHost::SentMessage record;
    record.structVersion = structVersion;
    record.targetType = message.targetType;
    record.targetID = message.targetID;
    record.targetVersion = message.targetVersion;
    record.targetInstanceID = message.targetInstanceID;
    record.sourceID = message.sourceID;
    record.sourceVersion = message.sourceVersion;
    record.sourceInstanceID = message.sourceInstanceID;
    record.message = message.message;
    record.xmlData = message.xmlData;
    record.requestID = message.requestID;
    record.isAsync = message.isAsync;
    record.enableLog = message.enableLog;
    record.mainThread = message.mainThread;
    record.isMsgExternal = message.isMsgExternal;
    return record;
}

/* Runs the steps and turns the simulated host's observations into events. */
class Session {
public:
    // The references are kept, so scenario, plug-in and formatter must outlive the session. The
    // observer captures this, which ties the host to this very object: a copied or moved Session
    // would leave it writing to the old one.
    Session(const Scenario& scenarioIn, PluginLibrary& pluginIn, const PayloadFormatter& formatterIn,
            SessionSink* sinkIn)
        : scenario(scenarioIn), plugin(pluginIn), formatter(formatterIn), sink(sinkIn),
          services(scenarioIn), host(pluginIn.entryPoints())
    {
        services.install(host);
        // Releases are dropped here because their counts are read from the host's own records, in
        // takePending and again in finish.
        host.setObserver([this](const Event& event) {
            if (event.kind != EventKind::ReplyReleased) {
                pending.push_back(event);
            }
        });
        record.scenarioName = scenario.name;
        record.pluginPath = plugin.path();
    }

    SessionRecord run()
    {
        // The sink starts with the complete list of lifelines, since nobody knows yet which will
        // be used. finish replaces it with the trimmed list.
        record.lifelines = services.lifelines();
        if (sink != nullptr) {
            sink->begin(record);
        }
        for (std::size_t index = 0; index < scenario.steps.size(); ++index) {
            runStep(index, scenario.steps[index]);
        }
        // Unloading comes before finish, which copies what the unload turned up into the summary's
        // faults.
        unload();
        finish();
        if (sink != nullptr) {
            sink->end(record);
        }
        return record;
    }

private:
    // Makes one host call and records it together with everything that it caused. The call event
    // is appended first and the pending events after it, so in the record a cause stands before
    // its effects although it is completed later.
    void runStep(std::size_t index, const Step& step)
    {
        TraceEvent call;
        call.kind = TraceEvent::Kind::Call;
        call.step = index;
        call.from = Services::kHost;
        call.to = services.pluginLifeline();
        call.stepID = step.id;
        call.payload = formatter.format(step.text);
        switch (step.kind) {
        case Step::Kind::Initialize: {
            call.function = "initialize";
            call.command = "initialize";
            const int32_t result = host.initialize(step.text);
            setIntegerReply(call, result);
            // Exactly 1 means started; 0 and every other value count as a failure. The remaining
            // steps still run, and finish adds a note.
            if (result != 1) {
                initializeFailed = true;
            }
            break;
        }
        case Step::Kind::Finalize: {
            call.function = "finalize";
            call.command = "finalize";
            setIntegerReply(call, host.finalize(step.text.c_str()));
            break;
        }
        case Step::Kind::Send: {
            const MessageObject message = MessageOfStep(scenario, step);
            SimulatedHost::Record plain(message, step.structVersion);
            const SimulatedHost::PluginReply reply = host.processRecord(plain.get());
            call.function = "processMessage";
            call.command = message.message;
            call.record = recordOf(message, step.structVersion);
            // A null reply and an empty one both show as empty text, so this flag is what tells
            // them apart.
            call.replyNull = reply.isNull;
            call.rawReply = reply.text;
            call.reply = formatter.format(reply.text);
            // A release function that came with the reply marks it as a heap reply; finish counts
            // these.
            call.replyHeap = reply.release != nullptr;
            call.releases = reply.released ? 1 : 0;
            break;
        }
        }
        ++record.summary.hostCalls;
        // Marks where this step's events begin. With 7 events recorded so far, the call lands at 7
        // and its sends and logs at 8 onwards, and the sink gets exactly those.
        const std::size_t first = record.events.size();
        record.events.push_back(call);
        takePending(index);
        // The sink is served after the call has returned, so that the call event already carries
        // its reply. Release counts of sends are those known at this moment; a later release
        // changes the record but not what the sink was given.
        if (sink != nullptr) {
            for (std::size_t at = first; at < record.events.size(); ++at) {
                sink->event(record.events[at]);
            }
        }
    }

    // Stores the result as decimal text, so that integer replies go through the same formatter as
    // message replies.
    void setIntegerReply(TraceEvent& call, int32_t result)
    {
        call.rawReply = std::to_string(result);
        call.reply = formatter.format(call.rawReply);
    }

    // Converts the queued observations in the order they arrived. An observation carries just a
    // kind and an index into the host's list of sends, log lines or faults, so the details are
    // looked up here, after the call, when the replies have been filled in.
    void takePending(std::size_t step)
    {
        for (const Event& event : pending) {
            TraceEvent out;
            out.step = step;
            if (event.kind == EventKind::MessageSent) {
                const SimulatedHost::SentMessage& sent = host.sent()[event.index];
                out.kind = TraceEvent::Kind::Send;
                // The plug-in's own sends sit one level below the host call: a send of depth 0
                // becomes 1, and one nested inside its answer becomes 2. Logs and faults are put
                // at 1.
                out.depth = sent.depth + 1;
                out.from = services.pluginLifeline();
                out.to = services.lifelineOf(sent);
                out.command = sent.message;
                out.payload = formatter.format(sent.xmlData);
                out.reply = formatter.format(sent.reply);
                out.rawReply = sent.reply;
                out.replyNull = sent.replyNull;
                out.replyHeap = sent.replyOnHeap;
                out.releases = sent.releaseCount;
                out.record = sent;
                // Taken before the push_back below, so the size is the position that this event is
                // about to get. finish uses it to find the sends again.
                sendEvents.push_back(record.events.size());
            } else if (event.kind == EventKind::LogLine) {
                const SimulatedHost::LogLine& line = host.logLines()[event.index];
                out.kind = TraceEvent::Kind::Log;
                out.depth = 1;
                out.level = line.level;
                out.module = line.module;
                out.component = line.component;
                out.text = formatter.maskLine(line.text);
            } else {
                out.kind = TraceEvent::Kind::Fault;
                out.depth = 1;
                out.text = formatter.maskLine(host.faults()[event.index]);
            }
            record.events.push_back(out);
        }
        pending.clear();
    }

    /* A host unloads the library after finalize; nothing may reach the host
       from then on. */
    void unload()
    {
        // Starts from an empty queue, so that whatever is found after the close must have come
        // from the unload.
        pending.clear();
        std::string error;
        // Closing can run the library's static destructors, and the observer is still installed,
        // so a send or a log line from them lands in pending. A failed close is reported as a
        // fault as well.
        if (!plugin.close(error)) {
            afterFinalize.push_back("unloading the plug-in failed: " + error);
        }
        // Faults that the host itself noticed are not repeated here, because finish copies the
        // host's complete fault list.
        for (const Event& event : pending) {
            if (event.kind == EventKind::MessageSent) {
                afterFinalize.push_back("plugin misbehaving: sent \"" + host.sent()[event.index].message +
                                        "\" after finalize, while being unloaded");
            } else if (event.kind == EventKind::LogLine) {
                afterFinalize.push_back("plugin misbehaving: logged after finalize, while being unloaded: " +
                                        formatter.maskLine(host.logLines()[event.index].text));
            }
        }
        pending.clear();
    }

    // Completes the record from the host's final state. The expectations come last because they
    // are evaluated against the record, including the summary and lifelines set above them.
    void finish()
    {
        SessionSummary& summary = record.summary;
        std::set<std::string> used;
        for (std::size_t at : sendEvents) {
            // The record index leads back to the host's entry for this send. A reply released two
            // calls later was stored with a count of 0 and gets 1 here.
            TraceEvent& event = record.events[at];
            // Releases may come later than the call that got the reply.
            event.releases = host.sent()[event.record.index].releaseCount;
            ++summary.messagesPerTarget[event.to];
            used.insert(event.to);
        }
        for (const TraceEvent& event : record.events) {
            if (event.kind == TraceEvent::Kind::Call && event.replyHeap) {
                ++summary.pluginHeapReplies;
            }
        }
        summary.hostRepliesHandedOut = host.heapRepliesHandedOut();
        summary.hostRepliesReleased = host.releases();
        summary.hostRepliesOutstanding = host.outstandingReplies();
        summary.pluginRepliesReleased = host.pluginReleases();
        summary.faults = host.faults();
        // Masks the summary's copy; the host's own list keeps the full text.
        for (std::string& fault : summary.faults) {
            fault = formatter.maskLine(fault);
        }
        // Replies still held after the unload can no longer be released by the plug-in, so a count
        // above 0 is a fault and makes passed() false.
        if (summary.hostRepliesOutstanding != 0) {
            summary.faults.push_back("plugin misbehaving: " + std::to_string(summary.hostRepliesOutstanding) +
                                     " host replies were never released");
        }
        summary.faults.insert(summary.faults.end(), afterFinalize.begin(), afterFinalize.end());
        if (initializeFailed) {
            summary.notes.push_back("initialize did not return 1: the plug-in did not start");
        }
        summary.notes.insert(summary.notes.end(), services.notes().begin(), services.notes().end());
        summary.stillLoaded.assign(services.loadedApplets().begin(), services.loadedApplets().end());
        keepLifelines(used);
        record.expectations = EvaluateExpectations(scenario.expectations, record, formatter);
    }

    /* The fixed lifelines always; preferences and the scenario's further
       applets only when a message reached them; then, in the order they
       were reached, the targets nobody declared. */
    void keepLifelines(const std::set<std::string>& used)
    {
        // A name in this set has to earn its place by being used. With lifelines host, plug-in,
        // preferences and applet A, and sends to A alone, preferences is dropped and the other
        // three stay.
        std::set<std::string> optional = {Services::kPreferences};
        for (const AppletSpec& applet : scenario.applets) {
            optional.insert(applet.id);
        }
        std::vector<std::string> kept;
        for (const std::string& name : services.lifelines()) {
            if (optional.count(name) == 0 || used.count(name) != 0) {
                kept.push_back(name);
            }
        }
        // Whatever is missing at this point was declared nowhere, since declared targets that were
        // reached are already kept. The search also stops a second send to the same target from
        // adding it twice.
        for (const TraceEvent& event : record.events) {
            if (event.kind == TraceEvent::Kind::Send &&
                std::find(kept.begin(), kept.end(), event.to) == kept.end()) {
                kept.push_back(event.to);
            }
        }
        record.lifelines = kept;
    }

    const Scenario& scenario;
    PluginLibrary& plugin;
    const PayloadFormatter& formatter;
    SessionSink* sink;
    // Declared before the host, so it is built first and destroyed after it; the host is answered
    // by these services.
    Services services;
    SimulatedHost host;
    SessionRecord record;
    std::vector<Event> pending;
    std::vector<std::size_t> sendEvents;
    std::vector<std::string> afterFinalize;
    bool initializeFailed = false;
};

}  // namespace

// Any fault fails the session even when every expectation holds. A scenario without expectations
// passes when there are no faults, and notes have no influence.
bool SessionRecord::passed() const
{
    for (const ExpectationResult& result : expectations) {
        if (!result.passed) {
            return false;
        }
    }
    return summary.faults.empty();
}

// Fills a message from the step's named fields; what the step leaves out makes a message from the
// scenario's container to its applet. A step without a "message" field sends an empty command, and
// the body is always the step's text.
MessageObject MessageOfStep(const Scenario& scenario, const Step& step)
{
    MessageObject message;
    message.targetType = fieldOr(step, "targetType", "Applet");
    message.targetID = fieldOr(step, "targetID", scenario.appletID);
    message.targetVersion = fieldOr(step, "targetVersion", scenario.appletVersion);
    message.targetInstanceID = fieldOr(step, "targetInstanceID", "");
    message.sourceID = fieldOr(step, "sourceID", scenario.container.id);
    message.sourceVersion = fieldOr(step, "sourceVersion", "1.0");
    message.sourceInstanceID = fieldOr(step, "sourceInstanceID", "1");
    message.requestID = fieldOr(step, "requestID", "");
    message.message = fieldOr(step, "message", "");
    message.xmlData = step.text;
    message.isAsync = step.isAsync;
    message.enableLog = step.enableLog;
    message.mainThread = step.mainThread;
    message.isMsgExternal = step.isMsgExternal;
    return message;
}

SessionRunner::SessionRunner(const Scenario& scenarioIn, std::unique_ptr<PluginLibrary> pluginIn,
                             const PayloadFormatter& formatterIn)
    : scenario(scenarioIn), plugin(std::move(pluginIn)), formatter(formatterIn)
{
}

// Good for one run per runner: the session closes the plug-in at its end, which also clears its
// entry points.
SessionRecord SessionRunner::run(SessionSink* sink)
{
    Session session(scenario, *plugin, formatter, sink);
    return session.run();
}

}  // namespace VerdlesHost
