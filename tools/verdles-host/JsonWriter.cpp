/*
 * Turns a session's records into lines of JSON on a stream that the caller owns. Each line is put
 * together in a JsonObject, whose adding methods all end in raw and whose str joins the stored
 * members in order. Keys and text values pass through jsonLiteral, which does the escaping; what
 * is given to raw goes out as it stands. A session is written by begin, then event for each thing
 * that happens, then end. Calls and sends share one running number, so the order of the event
 * calls decides it.
 */
#include "JsonWriter.h"

#include <utf8proc.h>

#include <cstdio>

#include "FaultPlan.h"

namespace VerdlesHost {

namespace {

std::string jsonLiteral(const std::string& text, bool keepBytes)
{
    std::string out = "\"";
    out.reserve(text.size() + 2);
    const auto* bytes = reinterpret_cast<const utf8proc_uint8_t*>(text.data());
    utf8proc_ssize_t at = 0;
    const auto size = static_cast<utf8proc_ssize_t>(text.size());
    while (at < size) {
        // A run of printable ASCII needs no look at all.
        const utf8proc_ssize_t runStart = at;
        while (at < size && bytes[at] >= 0x20 && bytes[at] < 0x7f && bytes[at] != '"' && bytes[at] != '\\') {
            ++at;
        }
        out.append(text, static_cast<std::size_t>(runStart), static_cast<std::size_t>(at - runStart));
        // Without this stop a text ending in plain characters would be decoded with no bytes left,
        // which gives length 0 and would add an escape for a byte past the end.
        if (at == size) {
            break;
        }
        utf8proc_int32_t codepoint = 0;
        const utf8proc_ssize_t length = utf8proc_iterate(bytes + at, size - at, &codepoint);
        if (length <= 0) {
            if (keepBytes) {
                char escape[8];
                std::snprintf(escape, sizeof escape, "\\udc%02x", static_cast<unsigned>(bytes[at]));
                out += escape;
            } else {
                out += "\\ufffd";
            }
            // Steps over one byte only, so decoding starts afresh at the next one and a valid
            // character after a broken sequence is not lost.
            ++at;
            continue;
        }
        if (codepoint == '"' || codepoint == '\\') {
            out += '\\';
            out += static_cast<char>(codepoint);
        } else if (codepoint == '\n') {
            out += "\\n";
        } else if (codepoint == '\r') {
            out += "\\r";
        } else if (codepoint == '\t') {
            out += "\\t";
        } else if (codepoint < 0x20 || codepoint == 0x7f) {
            char escape[8];
            std::snprintf(escape, sizeof escape, "\\u%04x", static_cast<unsigned>(codepoint));
            out += escape;
        } else {
            // Valid characters beyond ASCII keep their own UTF-8 bytes instead of being escaped.
            out.append(text, static_cast<std::size_t>(at), static_cast<std::size_t>(length));
        }
        at += length;
    }
    return out + "\"";
}

}  // namespace

std::string JsonString(const std::string& text)
{
    return jsonLiteral(text, false);
}

std::string JsonBytes(const std::string& text)
{
    return jsonLiteral(text, true);
}

JsonObject& JsonObject::bytes(const std::string& key, const std::string& value)
{
    return raw(key, JsonBytes(value));
}

JsonObject& JsonObject::text(const std::string& key, const std::string& value)
{
    return raw(key, JsonString(value));
}

JsonObject& JsonObject::number(const std::string& key, long long value)
{
    return raw(key, std::to_string(value));
}

JsonObject& JsonObject::flag(const std::string& key, bool value)
{
    return raw(key, value ? "true" : "false");
}

JsonObject& JsonObject::null(const std::string& key)
{
    return raw(key, "null");
}

JsonObject& JsonObject::raw(const std::string& key, const std::string& json)
{
    // The value must already be JSON, as nothing checks or quotes it. A key added twice appears
    // twice.
    members.emplace_back(key, json);
    return *this;
}

JsonObject& JsonObject::texts(const std::string& key, const std::vector<std::string>& values)
{
    // An empty list gives [], since the comma is put before each entry but the first.
    std::string list = "[";
    for (std::size_t index = 0; index < values.size(); ++index) {
        list += (index == 0 ? "" : ",") + JsonString(values[index]);
    }
    return raw(key, list + "]");
}

std::string JsonObject::str() const
{
    std::string out = "{";
    for (std::size_t index = 0; index < members.size(); ++index) {
        // Only the key is escaped here; the value was made JSON when it was added. An object
        // without members gives {}.
        out += (index == 0 ? "" : ",") + JsonString(members[index].first) + ":" + members[index].second;
    }
    return out + "}";
}

namespace {

/* The record's fields but its texts shown elsewhere (command, payload). */
void addRecordFields(JsonObject& object, const SimulatedHost::SentMessage& r)
{
    object.number("structVersion", r.structVersion).text("targetType", r.targetType)
        .text("targetID", r.targetID).text("targetVersion", r.targetVersion)
        .text("targetInstanceID", r.targetInstanceID).text("sourceID", r.sourceID)
        .text("sourceVersion", r.sourceVersion).text("sourceInstanceID", r.sourceInstanceID)
        .text("requestID", r.requestID).flag("isAsync", r.isAsync).flag("enableLog", r.enableLog)
        .flag("mainThread", r.mainThread).flag("isMsgExternal", r.isMsgExternal)
        .texts("nullTexts", r.nullTexts);
}

}  // namespace

// Keeps a reference, so the stream has to outlive the writer.
JsonWriter::JsonWriter(std::ostream& stream) : out(stream) {}

void JsonWriter::begin(const SessionRecord& record)
{
    JsonObject session;
    session.text("kind", "session").text("scenario", record.scenarioName).text("description", record.description)
        .text("plugin", record.pluginPath);
    // A negative seed means that the session has no fault plan, and both keys are left out; 0 is a
    // seed like others.
    if (record.faultSeed >= 0) {
        session.number("faultSeed", record.faultSeed)
            .text("faultPlan", FaultPlan::Describe(static_cast<std::uint32_t>(record.faultSeed)));
    }
    out << session.str() << "\n";
    out.flush();
}

void JsonWriter::event(const TraceEvent& event)
{
    JsonObject object;
    // Calls and sends leave the switch with their object still open, to receive the reply fields
    // below. The other kinds write their whole line and return, without taking a sequence number.
    switch (event.kind) {
    case TraceEvent::Kind::Call:
        // Incremented before use, so the first call or send is number 1.
        object.text("kind", "call").number("seq", static_cast<long long>(++sequence))
            .number("step", static_cast<long long>(event.step)).text("stepID", event.stepID)
            .text("function", event.function).text("from", event.from).text("to", event.to)
            .text("command", event.command);
        // For other functions the line goes without the record's fields.
        if (event.function == "processMessage") {
            addRecordFields(object, event.record);
        }
        object.text("payload", event.payload.full);
        break;
    case TraceEvent::Kind::Send:
        object.text("kind", "send").number("seq", static_cast<long long>(++sequence))
            .number("step", static_cast<long long>(event.step)).number("depth", event.depth)
            .text("from", event.from).text("to", event.to).text("command", event.command);
        addRecordFields(object, event.record);
        object.text("payload", event.payload.full);
        break;
    case TraceEvent::Kind::Log:
        out << JsonObject().text("kind", "log").number("step", static_cast<long long>(event.step))
                   .number("level", event.level).text("module", event.module)
                   .text("component", event.component).text("text", event.text).str()
            << "\n";
        out.flush();
        return;
    case TraceEvent::Kind::Fault:
    case TraceEvent::Kind::Injected:
        out << JsonObject().text("kind", event.kind == TraceEvent::Kind::Fault ? "fault" : "injected")
                   .number("step", static_cast<long long>(event.step)).text("text", event.text).str()
            << "\n";
        out.flush();
        return;
    }
    if (event.unfinished) {
        // Written only when true, so a reader must take a missing key as finished.
        object.flag("unfinished", true);
    }
    // Keeps a null reply apart from an empty one, which is written as "".
    if (event.replyNull) {
        object.null("reply");
    } else {
        object.text("reply", event.reply.full);
    }
    object.flag("replyHeap", event.replyHeap);
    // A call says only whether its reply was released, while a send gives the count.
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
    std::string perTarget = "{";
    for (const auto& entry : summary.messagesPerTarget) {
        // A size of 1 means that only the brace is there, so the first entry gets no comma:
        // {"a":2,"b":1}.
        perTarget += (perTarget.size() == 1 ? "" : ",") + JsonString(entry.first) + ":" +
                     std::to_string(entry.second);
    }
    perTarget += "}";
    out << JsonObject().text("kind", "summary").number("hostCalls", static_cast<long long>(summary.hostCalls))
               .raw("messagesPerTarget", perTarget)
               .number("hostRepliesHandedOut", static_cast<long long>(summary.hostRepliesHandedOut))
               .number("hostRepliesReleased", static_cast<long long>(summary.hostRepliesReleased))
               .number("hostRepliesOutstanding", static_cast<long long>(summary.hostRepliesOutstanding))
               .number("pluginHeapReplies", static_cast<long long>(summary.pluginHeapReplies))
               .number("pluginRepliesReleased", static_cast<long long>(summary.pluginRepliesReleased))
               .texts("faults", summary.faults).texts("notes", summary.notes)
               .texts("stillLoaded", summary.stillLoaded).texts("lifelines", record.lifelines).str()
        << "\n";
    for (const ExpectationResult& result : record.expectations) {
        out << JsonObject().text("kind", "expectation").text("name", result.name)
                   .flag("passed", result.passed).text("reason", result.reason).str()
            << "\n";
    }
    JsonObject result;
    result.text("kind", "result").flag("passed", record.passed());
    // An empty end text leaves the key out. This result is the last line of the session.
    if (!record.end.empty()) {
        result.text("end", record.end);
    }
    if (record.expectationsSkipped) {
        result.flag("expectationsSkipped", true);
    }
    out << result.str() << "\n";
    // One flush covers the summary, the expectations and the result.
    out.flush();
}

}  // namespace VerdlesHost
