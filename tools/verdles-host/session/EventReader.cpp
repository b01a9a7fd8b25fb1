/*
 * Turns the JSON lines sent by the process that ran a plug-in into a SessionRecord. line() parses
 * each one, has checkLine verify its kind, order and numbers, and then updates the state. Sends
 * and logs wait in pending until the host call that caused them returns, because the call is
 * recorded ahead of them with a reply known only at its end. abort() closes a session that ended
 * early; finish() comes last, once, and adds summary, lifelines and expectations. A sink, when
 * given, receives events as they enter the record.
 */
#include "EventReader.h"

#include <algorithm>
#include <set>

#include "Expectations.h"
#include "SessionRunner.h"
#include "tools/verdles-host/json/SentMessageJson.h"

namespace VerdlesHost {

namespace {

// Indexes into counters, filled by the end line and read by summarize.
enum Counter { HandedOut, Released, Outstanding, PluginReleased };

// Log lines kept in a session's record; the rest are counted.
const std::size_t kMostLogLines = 10000;

long long countIn(const JsonValue& line, const char* name)
{
    // Clamps negatives to 0, since summarize casts these values to size_t, where -1 would become
    // an enormous count.
    const long long value = line.integer(name);
    return value < 0 ? 0 : value;
}

}  // namespace

EventReader::EventReader(const Scenario& scenarioIn, const std::string& pluginPath,
                         const PayloadFormatter& formatterIn, SessionSink* sinkIn, int faultSeed)
    : scenario(scenarioIn), formatter(formatterIn), sink(sinkIn), naming(scenarioIn)
{
    record.scenarioName = scenario.name;
    record.description = scenario.description;
    record.pluginPath = pluginPath;
    record.faultSeed = faultSeed;
    // The full list of lifelines for now, so the sink has it at begin; keepLifelines later narrows
    // it to those used.
    record.lifelines = naming.lifelines();
}

void EventReader::begin()
{
    // Runs its body once, whether the loaded line or abort() comes first. finish() uses the same
    // flag, so the sink's end follows only if its begin was called.
    if (!sawLoaded) {
        sawLoaded = true;
        if (sink != nullptr) {
            sink->begin(record);
        }
    }
}

std::string EventReader::phase() const
{
    if (!sawLoaded) {
        return "while loading";
    }
    // An open step outranks the other states, because whatever goes wrong then happens inside that
    // call. Steps are shown counted from 1: openStep 0 with id initialize gives "during step 1
    // (initialize)".
    if (openStep >= 0 && static_cast<std::size_t>(openStep) < scenario.steps.size()) {
        const Step& step = scenario.steps[static_cast<std::size_t>(openStep)];
        return "during step " + std::to_string(openStep + 1) + " (" + step.id + ")";
    }
    if (unloading) {
        return "while being unloaded";
    }
    if (sawEnd) {
        return "after the session";
    }
    const bool finalized = !scenario.steps.empty() && scenario.steps.back().kind == Step::Kind::Finalize;
    return finalized ? "after finalize" : "after the last step";
}

TraceEvent EventReader::callOf(std::size_t index) const
{
    // The call is rebuilt from the scenario; the process supplies only the index. That index must
    // be a valid step, which checkLine ensures by accepting a call only for the open step.
    const Step& step = scenario.steps[index];
    TraceEvent call;
    call.kind = TraceEvent::Kind::Call;
    call.step = index;
    call.from = Services::kHost;
    call.to = naming.pluginLifeline();
    call.stepID = step.id;
    call.rawPayload = step.text;
    call.payload = formatter.format(step.text);
    switch (step.kind) {
    case Step::Kind::Initialize: call.function = call.command = "initialize"; break;
    case Step::Kind::Finalize: call.function = call.command = "finalize"; break;
    case Step::Kind::Send: {
        const MessageObject message = MessageOfStep(scenario, step);
        call.function = "processMessage";
        call.command = message.message;
        call.record = RecordOfMessage(message, step.structVersion);
        break;
    }
    }
    return call;
}

TraceEvent EventReader::sendOf(const JsonValue& line) const
{
    TraceEvent out;
    out.kind = TraceEvent::Kind::Send;
    out.step = static_cast<std::size_t>(line.integer("step"));
    out.record = SentRecordOf(line);
    // Sends sit one level below the host call: a record depth of 0 becomes 1, the same depth that
    // log and fault events get.
    out.depth = out.record.depth + 1;
    out.from = naming.pluginLifeline();
    out.to = naming.lifelineOf(out.record);
    out.command = out.record.message;
    out.rawPayload = out.record.xmlData;
    out.payload = formatter.format(out.record.xmlData);
    out.replyNull = out.record.replyNull;
    out.rawReply = out.record.reply;
    out.reply = formatter.format(out.record.reply);
    out.replyHeap = out.record.replyOnHeap;
    return out;
}

void EventReader::updateReleases(const JsonValue& line)
{
    const JsonValue* list = line.find("releases");
    if (list == nullptr) {
        return;
    }
    // The list covers consecutive sends starting at firstSend. With firstSend 3 and the list 1, 0,
    // the vector grows to five entries, send 3 gets 1 and send 4 gets 0. Values replace earlier
    // ones and are not added up.
    const auto first = static_cast<std::size_t>(line.integer("firstSend"));
    for (std::size_t at = 0; at < list->items.size(); ++at) {
        if (releases.size() <= first + at) {
            releases.resize(first + at + 1, 0);
        }
        releases[first + at] = list->items[at].asInteger();
    }
    auto apply = [this](TraceEvent& event) {
        if (event.kind == TraceEvent::Kind::Send && event.record.index < releases.size()) {
            event.releases = static_cast<int>(releases[event.record.index]);
        }
    };
    std::for_each(pending.begin(), pending.end(), apply);
    // A reply can be released in a later call, so sends already in the record are updated too.
    // sendEvents holds positions, which stay right when the events vector grows; pointers would
    // not.
    for (std::size_t at : sendEvents) {
        apply(record.events[at]);
    }
}

void EventReader::completeCall(const JsonValue& line)
{
    TraceEvent call = callOf(static_cast<std::size_t>(line.integer("step")));
    call.replyNull = line.isNull("reply");
    call.rawReply = line.text("reply");
    call.reply = formatter.format(call.rawReply);
    call.replyHeap = line.flag("replyHeap");
    call.releases = line.flag("released") ? 1 : 0;
    // Comes before the flush, so the sink sees this call's sends with their release counts.
    updateReleases(line);
    // The call goes in front of what was collected while it ran, so the record reads as cause,
    // then effects.
    pending.insert(pending.begin(), call);
    openStep = -1;
    flushPending();
}

void EventReader::flushPending()
{
    const std::size_t first = record.events.size();
    for (TraceEvent& event : pending) {
        if (event.kind == TraceEvent::Kind::Send) {
            // Noted before the push, when the size is still the position the event is about to
            // take.
            sendEvents.push_back(record.events.size());
        }
        record.events.push_back(std::move(event));
    }
    pending.clear();
    if (sink != nullptr) {
        for (std::size_t at = first; at < record.events.size(); ++at) {
            sink->event(record.events[at]);
        }
    }
}

bool EventReader::breaks(const std::string& why)
{
    // Returns false so that checkLine can report and refuse in one statement. Once broken is set,
    // line() ignores all further input.
    broken = "broke the order of the tool's channel: " + why;
    return false;
}

/* Every number is checked before it is used: the line came from a process
   the plug-in ran in. */
bool EventReader::checkLine(const std::string& kind, const JsonValue& line)
{
    if (sawEnd) {
        return breaks("a line after the end");
    }
    const long long steps = static_cast<long long>(scenario.steps.size());
    if (kind == "step") {
        const long long step = line.integer("step", -1);
        // Steps must rise and must not overlap: the plug-in has to be loaded, and the previous
        // call closed. Gaps are allowed, so step 2 may follow step 0.
        if (!sawLoaded || openStep >= 0 || step <= lastStep || step >= steps) {
            return breaks("a step out of order");
        }
        return true;
    }
    if (kind == "call") {
        return openStep >= 0 && line.integer("step", -1) == openStep ? true
                                                                     : breaks("a call that is not open");
    }
    if (kind == "send" || kind == "log" || kind == "fault" || kind == "injected") {
        const long long step = line.integer("step", -1);
        // An index equal to the number of steps is valid and means after the last one: with three
        // steps, 0 to 2 name a step and 3 the time after. abort() uses the same value.
        if (step < 0 || step > steps) {
            return breaks("a step index out of range");
        }
    }
    const JsonValue* list = line.find("releases");
    if (list != nullptr) {
        const long long first = line.integer("firstSend", -1);
        // Sends from the plug-in's threads may be counted before their lines come.
        const std::size_t inFlight = 1024;
        // Bounds the vector that updateReleases grows: after 5 sends, the list may reach no
        // further than entry 1029. The unsigned sum cannot overflow, since first is known to be
        // non-negative.
        if (first < 0 || static_cast<unsigned long long>(first) + list->items.size() > sendsSeen + inFlight) {
            return breaks("releases of sends never made");
        }
    }
    if (kind == "loaded" && sawLoaded) {
        return breaks("loaded twice");
    }
    return kind == "load-error" || kind == "loaded" || kind == "send" || kind == "log" || kind == "fault" ||
                   kind == "injected" || kind == "call" || kind == "unloading" || kind == "end"
               ? true
               : breaks("a line of an unknown kind");
}

void EventReader::line(const std::string& text)
{
    JsonValue line;
    std::string error;
    // After a break in the protocol later lines have no reliable meaning, so the first reason is
    // kept and the rest dropped.
    if (!broken.empty()) {
        return;
    }
    if (!ParseJson(text, line, error) || line.type != JsonValue::Type::Object) {
        breaks("a line that is not a JSON object");
        return;
    }
    const std::string kind = line.text("kind");
    if (!checkLine(kind, line)) {
        return;
    }
    if (kind == "load-error") {
        loadFailure = line.text("text");
    } else if (kind == "loaded") {
        ++phases;
        begin();
    } else if (kind == "step") {
        ++phases;
        openStep = lastStep = line.integer("step", -1);
    } else if (kind == "send") {
        ++sendsSeen;
        // Held back even if no step is open; the next flush moves it into the record.
        pending.push_back(sendOf(line));
    } else if (kind == "log" && logsKept >= kMostLogLines) {
        // Only the number of surplus log lines is kept, for a note in the summary. Faults and
        // injected events have no such limit.
        ++logsDropped;
    } else if (kind == "log" || kind == "fault" || kind == "injected") {
        logsKept += kind == "log" ? 1 : 0;
        TraceEvent event;
        event.kind = kind == "log"     ? TraceEvent::Kind::Log
                     : kind == "fault" ? TraceEvent::Kind::Fault
                                       : TraceEvent::Kind::Injected;
        event.step = static_cast<std::size_t>(line.integer("step"));
        event.depth = 1;
        event.level = static_cast<int>(line.integer("level"));
        event.module = line.text("module");
        event.component = line.text("component");
        event.text = formatter.maskLine(line.text("text"));
        pending.push_back(event);
        if (openStep < 0) {
            flushPending();  // between host calls (after the last one): nothing to wait for
        }
    } else if (kind == "call" && openStep >= 0) {
        completeCall(line);
    } else if (kind == "unloading") {
        ++phases;
        unloading = true;
    } else if (kind == "end") {
        // Releases may still change after the last call, so the end line is the final correction.
        // Setting sawEnd makes checkLine refuse whatever follows.
        updateReleases(line);
        counters[HandedOut] = countIn(line, "hostRepliesHandedOut");
        counters[Released] = countIn(line, "hostRepliesReleased");
        counters[Outstanding] = countIn(line, "hostRepliesOutstanding");
        counters[PluginReleased] = countIn(line, "pluginRepliesReleased");
        endNotes = line.texts("notes");
        stillLoaded = line.texts("stillLoaded");
        unloading = false;
        sawEnd = true;
    }
}

void EventReader::abort(const std::string& how)
{
    const std::string where = phase();  // before begin(): an end while loading stays that
    begin();
    if (openStep >= 0) {
        // The call that never returned still gets an event, placed ahead of its sends as
        // completeCall would do, and marked unfinished with a null reply.
        TraceEvent call = callOf(static_cast<std::size_t>(openStep));
        call.unfinished = true;
        call.replyNull = true;
        pending.insert(pending.begin(), call);
        // Releases are counted when a host call returns: this one never did.
        for (TraceEvent& event : pending) {
            event.releasesUnknown = event.kind == TraceEvent::Kind::Send;
        }
    }
    TraceEvent fault;
    fault.kind = TraceEvent::Kind::Fault;
    // Without an open step the fault is filed under the index past the last step.
    fault.step = openStep >= 0 ? static_cast<std::size_t>(openStep) : scenario.steps.size();
    fault.depth = 1;
    fault.text = formatter.maskLine("plugin misbehaving: " + how + " " + where);
    pending.push_back(fault);
    record.end = formatter.maskLine(how + " " + where);
    openStep = -1;
    flushPending();
}

void EventReader::summarize()
{
    SessionSummary& summary = record.summary;
    bool initializeFailed = false;
    for (const TraceEvent& event : record.events) {
        switch (event.kind) {
        case TraceEvent::Kind::Call:
            ++summary.hostCalls;
            summary.pluginHeapReplies += event.replyHeap ? 1 : 0;
            // Only an initialize that returned something other than 1 counts as failed. One that
            // never returned is unfinished, and abort() has already recorded a fault for it.
            initializeFailed = initializeFailed ||
                               (event.function == "initialize" && !event.unfinished && event.rawReply != "1");
            break;
        case TraceEvent::Kind::Send: ++summary.messagesPerTarget[event.to]; break;
        case TraceEvent::Kind::Fault: summary.faults.push_back(event.text); break;
        case TraceEvent::Kind::Log:
        case TraceEvent::Kind::Injected: break;
        }
    }
    summary.hostRepliesHandedOut = static_cast<std::size_t>(counters[HandedOut]);
    summary.hostRepliesReleased = static_cast<std::size_t>(counters[Released]);
    summary.hostRepliesOutstanding = static_cast<std::size_t>(counters[Outstanding]);
    summary.pluginRepliesReleased = static_cast<std::size_t>(counters[PluginReleased]);
    // A reply still outstanding at the end is listed as a fault of its own. The figure comes from
    // the end line, not from counting the events.
    if (summary.hostRepliesOutstanding != 0) {
        summary.faults.push_back("plugin misbehaving: " + std::to_string(summary.hostRepliesOutstanding) +
                                 " host replies were never released");
    }
    if (initializeFailed) {
        summary.notes.emplace_back("initialize did not return 1: the plug-in did not start");
    }
    if (logsDropped != 0) {
        summary.notes.push_back(std::to_string(logsDropped) + " more log lines not kept (the first " +
                                std::to_string(kMostLogLines) + " are)");
    }
    for (const std::string& note : endNotes) {
        summary.notes.push_back(formatter.maskLine(note));
    }
    summary.stillLoaded = stillLoaded;
}

/* The host and the plug-in always; a service or applet only when a
   message reached it, in the services' order; then, in the order they
   were reached, the targets nobody declared. */
void EventReader::keepLifelines()
{
    // The host and the plug-in are put in beforehand, so they are kept even in a session without a
    // single send.
    std::set<std::string> used = {Services::kHost, naming.pluginLifeline()};
    for (const TraceEvent& event : record.events) {
        if (event.kind == TraceEvent::Kind::Send) {
            used.insert(event.to);
        }
    }
    std::vector<std::string> kept;
    for (const std::string& name : naming.lifelines()) {
        if (used.count(name) != 0) {
            kept.push_back(name);
        }
    }
    for (const TraceEvent& event : record.events) {
        // Searching kept both skips declared targets already listed and stops an undeclared one
        // from being added twice.
        if (event.kind == TraceEvent::Kind::Send &&
            std::find(kept.begin(), kept.end(), event.to) == kept.end()) {
            kept.push_back(event.to);
        }
    }
    record.lifelines = kept;
}

SessionRecord EventReader::finish()
{
    // Events still waiting must enter the record first, since the summary, the lifelines and the
    // expectations are all worked out from it. A second call would count every event again.
    flushPending();
    summarize();
    keepLifelines();
    // With a fault seed the expectations are not evaluated. The record says they were skipped only
    // if the scenario has some.
    if (record.faultSeed >= 0) {
        record.expectationsSkipped = !scenario.expectations.empty();
    } else {
        record.expectations = EvaluateExpectations(scenario.expectations, record, formatter);
    }
    if (sink != nullptr && sawLoaded) {
        sink->end(record);
    }
    return record;
}

}  // namespace VerdlesHost
