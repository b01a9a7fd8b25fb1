/*
 * Converts a sent message record to members of a JSON line and back, and looks up single fields by
 * name. One table of names and member pointers drives the ten text fields in all three functions,
 * while flags and numbers are handled by name in each. A flag or number added to the record
 * therefore has to be added in every function that should know it.
 */
#include "SentMessageJson.h"

namespace VerdlesHost {

using Sent = SimulatedHost::SentMessage;

// The names are the keys of the written lines, so changing one makes older lines read back with
// that field empty. The array's order is the order in which the texts are written.
const SentRecordText kSentRecordTexts[10] = {
    {"targetType", &Sent::targetType},
    {"targetID", &Sent::targetID},
    {"targetVersion", &Sent::targetVersion},
    {"targetInstanceID", &Sent::targetInstanceID},
    {"sourceID", &Sent::sourceID},
    {"sourceVersion", &Sent::sourceVersion},
    {"sourceInstanceID", &Sent::sourceInstanceID},
    {"requestID", &Sent::requestID},
    {"message", &Sent::message},
    {"xmlData", &Sent::xmlData},
};

namespace {

std::string flagText(bool value)
{
    return value ? "true" : "false";
}

}  // namespace

std::string SentRecordField(const Sent& record, const std::string& name)
{
    for (const SentRecordText& text : kSentRecordTexts) {
        if (name == text.name)
            return record.*text.field;
    }
    if (name == "isAsync")
        return flagText(record.isAsync);
    if (name == "enableLog")
        return flagText(record.enableLog);
    if (name == "mainThread")
        return flagText(record.mainThread);
    if (name == "isMsgExternal")
        return flagText(record.isMsgExternal);
    if (name == "structVersion")
        return std::to_string(record.structVersion);
    return std::string();
}

void AddSentRecord(JsonObject& line, const Sent& r)
{
    line.number("index", static_cast<long long>(r.index))
        .number("depth", r.depth)
        .number("structVersion", r.structVersion);
    for (const SentRecordText& text : kSentRecordTexts) {
        // bytes, not text: invalid UTF-8 in a field then survives the trip through ParseJson.
        line.bytes(text.name, r.*text.field);
    }
    line.flag("isAsync", r.isAsync)
        .flag("enableLog", r.enableLog)
        .flag("mainThread", r.mainThread)
        .flag("isMsgExternal", r.isMsgExternal)
        .texts("nullTexts", r.nullTexts);
}

SimulatedHost::SentMessage SentRecordOf(const JsonValue& line)
{
    SimulatedHost::SentMessage r;
    r.index = static_cast<std::size_t>(line.integer("index"));
    r.depth = static_cast<int>(line.integer("depth"));
    // The fallbacks here and for enableLog apply when a line lacks the member or has it with
    // another type.
    r.structVersion = static_cast<int32_t>(line.integer("structVersion", 2));
    for (const SentRecordText& text : kSentRecordTexts) {
        r.*text.field = line.text(text.name);
    }
    r.isAsync = line.flag("isAsync");
    r.enableLog = line.flag("enableLog", true);
    r.mainThread = line.flag("mainThread");
    r.isMsgExternal = line.flag("isMsgExternal");
    r.nullTexts = line.texts("nullTexts");
    // A null reply sets replyNull and leaves reply empty. A missing reply also leaves it empty,
    // but with replyNull false.
    r.replyNull = line.isNull("reply");
    r.reply = line.text("reply");
    r.replyOnHeap = line.flag("replyHeap");
    return r;
}

}  // namespace VerdlesHost
