/*
 * Writes a session as JSON Lines while it runs. The begin method puts out the session line, event
 * adds one line per trace event, and end closes with the summary, the expectations and the result.
 * Each line is built in a JsonObject, whose calls chain, and goes out followed by a newline. The
 * state kept between calls is the stream and a sequence number that calls and sends share. A
 * reader can follow the output live, because it is flushed after each event.
 */
#include "JsonWriter.h"

#include "tools/verdles-host/player/FaultPlan.h"

namespace VerdlesHost {

namespace {

/* The record's fields but its texts shown elsewhere (command, payload). */
void addRecordFields(JsonObject& object, const SimulatedHost::SentMessage& r)
{
    object.number("structVersion", r.structVersion)
        .text("targetType", r.targetType)
        .text("targetID", r.targetID)
        .text("targetVersion", r.targetVersion)
        .text("targetInstanceID", r.targetInstanceID)
        .text("sourceID", r.sourceID)
        .text("sourceVersion", r.sourceVersion)
        .text("sourceInstanceID", r.sourceInstanceID)
        .text("requestID", r.requestID)
        .flag("isAsync", r.isAsync)
        .flag("enableLog", r.enableLog)
        .flag("mainThread", r.mainThread)
        .flag("isMsgExternal", r.isMsgExternal)
        .texts("nullTexts", r.nullTexts);
}

}  // namespace

// The stream is held by reference, so it must outlive the writer.
JsonWriter::JsonWriter(std::ostream& stream) : out(stream) {}

void JsonWriter::begin(const SessionRecord& record)
{
    JsonObject session;
    session.text("kind", "session")
        .text("scenario", record.scenarioName)
        .text("description", record.description)
        .text("plugin", record.pluginPath);
    // A negative seed means the session has no fault plan, and both fields are then left out. Seed
    // 0 is a real seed and is written.
    if (record.faultSeed >= 0) {
        session.number("faultSeed", record.faultSeed)
            .text("faultPlan", FaultPlan::Describe(static_cast<std::uint32_t>(record.faultSeed)));
    }
    // Flushed before the first event, so the session line is already out if the plug-in ends the
    // process in its first call.
    out << session.str() << "\n";
    out.flush();
}

void JsonWriter::event(const TraceEvent& event)
{
    JsonObject object;
    // Call and Send fill the object and break to the shared reply part below. Log, Fault and
    // Injected write their own short line and return, so they carry no sequence number and no
    // reply.
    switch (event.kind) {
    case TraceEvent::Kind::Call:
        object.text("kind", "call")
            .number("seq", static_cast<long long>(++sequence))
            .number("step", static_cast<long long>(event.step))
            .text("stepID", event.stepID)
            .text("function", event.function)
            .text("from", event.from)
            .text("to", event.to)
            .text("command", event.command);
        // Among the host's calls, just processMessage gets the message fields; for other functions
        // the line goes straight on to the payload. A Send adds them without a condition.
        if (event.function == "processMessage") {
            addRecordFields(object, event.record);
        }
        object.text("payload", event.payload.full);
        break;
    case TraceEvent::Kind::Send:
        object.text("kind", "send")
            .number("seq", static_cast<long long>(++sequence))
            .number("step", static_cast<long long>(event.step))
            .number("depth", event.depth)
            .text("from", event.from)
            .text("to", event.to)
            .text("command", event.command);
        addRecordFields(object, event.record);
        object.text("payload", event.payload.full);
        break;
    case TraceEvent::Kind::Log:
        out << JsonObject()
                   .text("kind", "log")
                   .number("step", static_cast<long long>(event.step))
                   .number("level", event.level)
                   .text("module", event.module)
                   .text("component", event.component)
                   .text("text", event.text)
                   .str()
            << "\n";
        out.flush();
        return;
    // Both kinds have the same shape and differ in the value of "kind" alone.
    case TraceEvent::Kind::Fault:
    case TraceEvent::Kind::Injected:
        out << JsonObject()
                   .text("kind", event.kind == TraceEvent::Kind::Fault ? "fault" : "injected")
                   .number("step", static_cast<long long>(event.step))
                   .text("text", event.text)
                   .str()
            << "\n";
        out.flush();
        return;
    }
    // Written only when true, so a reader must take a missing "unfinished" as false.
    if (event.unfinished) {
        object.flag("unfinished", true);
    }
    // A null reply becomes JSON null and an empty one becomes an empty string, which keeps the two
    // apart for the reader.
    if (event.replyNull) {
        object.null("reply");
    } else {
        object.text("reply", event.reply.full);
    }
    object.flag("replyHeap", event.replyHeap);
    // A call reports whether its reply was released at all, so one release and two both give true.
    // A send keeps the number, so 0, 1 and 2 stay distinct.
    if (event.kind == TraceEvent::Kind::Call) {
        object.flag("replyReleased", event.releases != 0);
    } else {
        object.number("releases", event.releases);  // by the end of the host call
    }
    out << object.str() << "\n";
    out.flush();  // the plug-in may end the session at any moment
}

void JsonWriter::end(const SessionRecord& record)
{
    const SessionSummary& summary = record.summary;
    // Built by hand because the keys are target names known only at run time. It goes in through
    // raw, which must receive finished JSON; text would turn it into a quoted string.
    std::string perTarget = "{";
    for (const auto& entry : summary.messagesPerTarget) {
        // A length of 1 means just the opening brace is there, so the first entry gets no comma.
        // Two targets with 2 and 1 messages give {"a":2,"b":1}, and no targets give {}.
        perTarget +=
            (perTarget.size() == 1 ? "" : ",") + JsonString(entry.first) + ":" + std::to_string(entry.second);
    }
    perTarget += "}";
    out << JsonObject()
               .text("kind", "summary")
               .number("hostCalls", static_cast<long long>(summary.hostCalls))
               .raw("messagesPerTarget", perTarget)
               .number("hostRepliesHandedOut", static_cast<long long>(summary.hostRepliesHandedOut))
               .number("hostRepliesReleased", static_cast<long long>(summary.hostRepliesReleased))
               .number("hostRepliesOutstanding", static_cast<long long>(summary.hostRepliesOutstanding))
               .number("pluginHeapReplies", static_cast<long long>(summary.pluginHeapReplies))
               .number("pluginRepliesReleased", static_cast<long long>(summary.pluginRepliesReleased))
               .texts("faults", summary.faults)
               .texts("notes", summary.notes)
               .texts("stillLoaded", summary.stillLoaded)
               .texts("lifelines", record.lifelines)
               .str()
        << "\n";
    // One line per expectation, passed or not, in the order of the record; a session without
    // expectations adds none.
    for (const ExpectationResult& result : record.expectations) {
        out << JsonObject()
                   .text("kind", "expectation")
                   .text("name", result.name)
                   .flag("passed", result.passed)
                   .text("reason", result.reason)
                   .text("expected", result.expected)
                   .text("actual", result.actual)
                   .str()
            << "\n";
    }
    // The result comes last, so a reader that finds no such line knows the output was cut short.
    // Its "end" and "expectationsSkipped" appear only when they apply.
    JsonObject result;
    result.text("kind", "result").flag("passed", record.passed());
    if (!record.end.empty()) {
        result.text("end", record.end);
    }
    if (record.expectationsSkipped) {
        result.flag("expectationsSkipped", true);
    }
    out << result.str() << "\n";
    out.flush();
}

}  // namespace VerdlesHost
