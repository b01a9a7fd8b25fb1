/*
 * Turns a sent-message record into JSON members and back, with one function for each direction.
 * Both sides must use the same member names, so a field added to one belongs in the other as well.
 * The reply travels separately: the reader expects it, the writer leaves it to its caller.
 */
#include "SentRecordJson.h"

namespace VerdlesHost {

// Appends to the caller's line, so members such as "kind" can come before these. The reply,
// replyOnHeap and releaseCount are not among them.
void AddSentRecord(JsonObject& line, const SimulatedHost::SentMessage& r)
{
    line.number("index", static_cast<long long>(r.index)).number("depth", r.depth)
        .number("structVersion", r.structVersion).bytes("targetType", r.targetType).bytes("targetID", r.targetID)
        .bytes("targetVersion", r.targetVersion).bytes("targetInstanceID", r.targetInstanceID)
        .bytes("sourceID", r.sourceID).bytes("sourceVersion", r.sourceVersion)
        .bytes("sourceInstanceID", r.sourceInstanceID).bytes("requestID", r.requestID).bytes("message", r.message)
        .bytes("xmlData", r.xmlData).flag("isAsync", r.isAsync).flag("enableLog", r.enableLog)
        .flag("mainThread", r.mainThread).flag("isMsgExternal", r.isMsgExternal).texts("nullTexts", r.nullTexts);
}

SimulatedHost::SentMessage SentRecordOf(const JsonValue& line)
{
    SimulatedHost::SentMessage r;
    r.index = static_cast<std::size_t>(line.integer("index"));
    r.depth = static_cast<int>(line.integer("depth"));
    // A line without this member is taken as record version 2.
    r.structVersion = static_cast<int32_t>(line.integer("structVersion", 2));
    r.targetType = line.text("targetType");
    r.targetID = line.text("targetID");
    r.targetVersion = line.text("targetVersion");
    r.targetInstanceID = line.text("targetInstanceID");
    r.sourceID = line.text("sourceID");
    r.sourceVersion = line.text("sourceVersion");
    r.sourceInstanceID = line.text("sourceInstanceID");
    r.requestID = line.text("requestID");
    r.message = line.text("message");
    r.xmlData = line.text("xmlData");
    r.isAsync = line.flag("isAsync");
    // The one flag here that defaults to true.
    r.enableLog = line.flag("enableLog", true);
    r.mainThread = line.flag("mainThread");
    r.isMsgExternal = line.flag("isMsgExternal");
    r.nullTexts = line.texts("nullTexts");
    // Keeps a null reply distinct from an empty text.
    r.replyNull = line.isNull("reply");
    r.reply = line.text("reply");
    r.replyOnHeap = line.flag("replyHeap");
    return r;
}

}  // namespace VerdlesHost
