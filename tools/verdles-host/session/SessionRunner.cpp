/*
 * Runs a scenario against a plug-in and turns what happened into a SessionOutcome. RunSession
 * feeds the lines PlaySession emits to an EventReader, either directly in this process or over a
 * channel from a child process that can be timed and stopped. When the child ends early, abort
 * notes it before finish yields the record. The SessionRecord methods draw the verdict from a
 * filled record, and MessageOfStep and RecordOfMessage build a step's message and its recorded
 * form.
 */
#include "SessionRunner.h"

#include <signal.h>

#include <cstdio>

#include "EventReader.h"
#include "tools/verdles-host/json/SentMessageJson.h"

namespace VerdlesHost {

namespace {

const std::size_t kKeptOutputBytes = std::size_t{64} * 1024;

// The fallback stands in only for an absent field; one present but empty stays empty.
std::string fieldOr(const Step& step, const std::string& name, const std::string& fallback)
{
    const auto found = step.fields.find(name);
    return found != step.fields.end() ? found->second : fallback;
}

}  // namespace

// A session without expectations can still fail, through a contract fault or an early end of the
// process.
bool SessionRecord::passed() const
{
    for (const ExpectationResult& result : expectations) {
        if (!result.passed) {
            return false;
        }
    }
    return summary.faults.empty() && end.empty();
}

// Holds step indexes, each once. A failed expectation without a step id, such as a missing
// message, marks no step, so this can be empty although passed() is false.
std::set<std::size_t> SessionRecord::failedSteps() const
{
    std::set<std::size_t> failed;
    for (const TraceEvent& event : events) {
        if ((event.kind == TraceEvent::Kind::Call && event.unfinished) ||
            event.kind == TraceEvent::Kind::Fault) {
            failed.insert(event.step);
        }
    }
    for (const ExpectationResult& result : expectations) {
        for (const TraceEvent& event : events) {
            if (!result.passed && !result.step.empty() && event.kind == TraceEvent::Kind::Call &&
                event.stepID == result.step) {
                failed.insert(event.step);
            }
        }
    }
    return failed;
}

// Fields the step leaves out default to a message from the scenario's container to its applet.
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
    CopyMessageFlags(step, message);
    return message;
}

SimulatedHost::SentMessage RecordOfMessage(const MessageObject& message, int32_t structVersion)
{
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
    CopyMessageFlags(message, record);
    return record;
}

SessionOutcome RunSession(const Scenario& scenario, const std::string& pluginPath,
                          const SessionOptions& options, const PayloadFormatter& formatter, SessionSink* sink)
{
    SessionOutcome outcome;
    EventReader recorder(scenario, pluginPath, formatter, sink, options.play.faultSeed);
    if (options.inProcess) {
        // In this process the options' time limits play no part, and a crash of the plug-in takes
        // the tool down with it.
        PlaySession(scenario, pluginPath, options.play,
                    [&recorder](const std::string& line) { recorder.line(line); });
    } else {
        ChildProcess child;
        std::string error;
        const bool started = child.start(
            options.limits,
            [&](ChannelWriter& channel) {
                // The plug-in shares this process's C streams: unbuffered,
                // what it printed is out before whatever ends the process.
                std::fflush(stdout);
                std::setvbuf(stdout, nullptr, _IONBF, 0);
                PlaySession(scenario, pluginPath, options.play,
                            [&channel](const std::string& line) { channel.write(line); });
                return 0;
            },
            error);
        if (!started) {
            outcome.loadError = error;
            return outcome;
        }
        // Each phase of the session (loading, each host call, unloading)
        // has the time limit to itself; the phases come in order, once each.
        std::size_t phases = recorder.phasesBegun();
        const auto onLine = [&](const std::string& line) {
            // After a contract fault, lines still arriving are dropped, so the recorder keeps the
            // first fault.
            if (!recorder.contractFault().empty()) {
                return;
            }
            recorder.line(line);
            if (!recorder.contractFault().empty()) {
                child.stop(recorder.contractFault());
            } else if (recorder.phasesBegun() != phases) {
                // Restarting only when the phase count changes keeps a plug-in from extending its
                // time by writing many lines within one phase.
                phases = recorder.phasesBegun();
                child.restartClock();
            }
        };
        while (!child.service(onLine)) {
        }
        const ChildEnd& end = child.end();
        const bool cleanExit =
            end.exited && end.exitStatus == 0 && end.report.empty() && end.channelFault.empty();
        // A load failure is reported through loadError, not as a crash. Otherwise both a finished
        // session and a clean exit are needed: a process that dies after its last line still
        // counts as ended early.
        if (recorder.loadError().empty() && (!recorder.complete() || !cleanExit)) {
            recorder.abort(DescribeEnd(end, options.limits));
            outcome.crashed = EndIsCrash(end);
            outcome.timedOut = EndIsTimeout(end);
        }
        // Taken before the load check below, so a plug-in that failed to load still has its output
        // reported.
        outcome.pluginOutput = child.output(kKeptOutputBytes);
        outcome.pluginOutputBytes = child.outputSize();
    }
    outcome.loadError = recorder.loadError();
    if (outcome.loadError.empty()) {
        outcome.record = recorder.finish();
    }
    return outcome;
}

}  // namespace VerdlesHost
