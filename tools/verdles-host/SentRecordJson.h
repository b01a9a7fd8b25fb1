// SentRecordJson.h — a message record the plug-in sent, as members of a
// JSON line and back, byte for byte: how a session's child process reports
// each send to the tool, and how a recording keeps the sends and calls.
//
//   JsonObject line;
//   AddSentRecord(line.text("kind", "send"), sent);
//   ... SimulatedHost::SentMessage again = SentRecordOf(parsedLine);
#ifndef VERDLES_TOOLS_VERDLESHOST_SENTRECORDJSON_H
#define VERDLES_TOOLS_VERDLESHOST_SENTRECORDJSON_H

#include "JsonReader.h"
#include "JsonWriter.h"
#include <VerdlesPanel/framework/simhost/SimulatedHost.h>

namespace VerdlesHost {

/* Every field of the record but its reply. */
void AddSentRecord(JsonObject& line, const SimulatedHost::SentMessage& record);

/* The record of a line written by AddSentRecord, with the reply the line
   carries: "reply" (a text, or null) and "replyHeap". */
SimulatedHost::SentMessage SentRecordOf(const JsonValue& line);

}  // namespace VerdlesHost

#endif  // VERDLES_TOOLS_VERDLESHOST_SENTRECORDJSON_H
