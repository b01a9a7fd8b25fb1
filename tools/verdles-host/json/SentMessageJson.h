// SentMessageJson.h — a message record the plug-in sent, as members of a
// JSON line and back, byte for byte: how a session's child process reports
// each send to the tool, and how a recording keeps the sends and calls.
//
//   JsonObject line;
//   AddSentRecord(line.text("kind", "send"), sent);
//   ... SimulatedHost::SentMessage again = SentRecordOf(parsedLine);
#ifndef VERDLES_TOOLS_VERDLESHOST_JSON_SENTMESSAGEJSON_H
#define VERDLES_TOOLS_VERDLESHOST_JSON_SENTMESSAGEJSON_H

#include "JsonReader.h"
#include "tools/verdles-host/output/JsonWriter.h"
#include <string>

#include <VerdlesPanel/framework/simhost/SimulatedHost.h>

namespace VerdlesHost {

/* One of the record's ten texts: its name in a JSON line, a scenario and an
   expectation, and its member. kSentRecordTexts lists them in the order of
   the boundary record. */
struct SentRecordText {
    const char* name;
    std::string SimulatedHost::SentMessage::*field;
};
extern const SentRecordText kSentRecordTexts[10];

/* A field of the record by its name, as text: the ten texts as they are,
   the four flags as "true"/"false", structVersion in decimal; the empty
   text for any other name. */
std::string SentRecordField(const SimulatedHost::SentMessage& record, const std::string& name);

/* Copies the four flags between the tool's forms of a message: a
   MessageObject, a sent record, a scenario step. */
template <typename From, typename To>
void CopyMessageFlags(const From& from, To& to)
{
    to.isAsync = from.isAsync;
    to.enableLog = from.enableLog;
    to.mainThread = from.mainThread;
    to.isMsgExternal = from.isMsgExternal;
}

/* Every field of the record but its reply. */
void AddSentRecord(JsonObject& line, const SimulatedHost::SentMessage& record);

/* The record of a line written by AddSentRecord, with the reply the line
   carries: "reply" (a text, or null) and "replyHeap". */
SimulatedHost::SentMessage SentRecordOf(const JsonValue& line);

}  // namespace VerdlesHost

#endif  // VERDLES_TOOLS_VERDLESHOST_JSON_SENTMESSAGEJSON_H
