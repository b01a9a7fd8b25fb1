#include "SessionRunner.h"

#include <signal.h>

#include <cstdio>

#include "EventReader.h"
#include "tools/verdles-host/json/SentMessageJson.h"

namespace VerdlesHost {

namespace {

const std::size_t kKeptOutputBytes = 64 * 1024;

std::string fieldOr(const Step& step, const std::string& name, const std::string& fallback)
{
    const auto found = step.fields.find(name);
    return found != step.fields.end() ? found->second : fallback;
}

bool restartsClock(const std::string& line)
{
    for (const char* kind :
         {"{\"kind\":\"step\"", "{\"kind\":\"call\"", "{\"kind\":\"loaded\"", "{\"kind\":\"unloading\""}) {
        if (line.compare(0, std::char_traits<char>::length(kind), kind) == 0) {
            return true;
        }
    }
    return false;
}

}  // namespace

bool SessionRecord::passed() const
{
    for (const ExpectationResult& result : expectations) {
        if (!result.passed) {
            return false;
        }
    }
    return summary.faults.empty() && end.empty();
}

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
        PlaySession(scenario, pluginPath, options.play,
                    [&recorder](const std::string& line) { recorder.line(line); });
    } else {
        ChildProcess child;
        std::string error;
        const bool started = child.start(
            options.limits,
            [&](int channel) {
                // The plug-in shares this process's C streams: unbuffered,
                // what it printed is out before whatever ends the process.
                std::fflush(stdout);
                std::setvbuf(stdout, nullptr, _IONBF, 0);
                PlaySession(scenario, pluginPath, options.play,
                            [channel](const std::string& line) { WriteLine(channel, line); });
                return 0;
            },
            error, options.ownGroup);
        if (!started) {
            outcome.loadError = error;
            return outcome;
        }
        const auto onLine = [&](const std::string& line) {
            if (restartsClock(line)) {
                child.restartClock();
            }
            recorder.line(line);
        };
        while (!child.service(onLine)) {
        }
        const ChildEnd& end = child.end();
        const bool cleanExit = end.exited && end.exitStatus == 0 && end.report.empty();
        if (recorder.loadError().empty() && (!recorder.complete() || !cleanExit)) {
            recorder.abort(DescribeEnd(end, options.limits));
            outcome.crashed = EndIsCrash(end);
            outcome.timedOut = end.timedOut || end.signal == SIGXCPU;
        }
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
