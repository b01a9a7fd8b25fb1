// TimelineWriter.h — the session in the Chrome trace-event format (JSON
// object form), for Perfetto and chrome://tracing: each host call into the
// plug-in is a complete event ("ph":"X") with its duration on the track of
// the plug-in instance it went to, the messages it caused are complete
// events nested inside it on the same track and again on the track of the
// service that answered them, and log lines, contract faults and replaced
// replies are instant events ("ph":"i") where they happened. Times are
// microseconds from the start of the session's process; events are written
// in the order of their start, an enclosing slice before what it holds.
//
//   std::string error;
//   if (!WriteTimeline(record, "session.json", error)) fail(error);
//
// Tracks (thread ids of process 1, named by "thread_name" metadata): 1 the
// plug-in (initialize, finalize and messages without a target instance),
// then one per target instance id the host addressed, then one per service
// in the order of the diagram's lifelines.
#ifndef VERDLES_TOOLS_VERDLESHOST_OUTPUT_TIMELINEWRITER_H
#define VERDLES_TOOLS_VERDLESHOST_OUTPUT_TIMELINEWRITER_H

#include <string>

#include "tools/verdles-host/session/SessionRecord.h"

namespace VerdlesHost {

std::string SessionTimeline(const SessionRecord& record);
bool WriteTimeline(const SessionRecord& record, const std::string& path, std::string& error);

}  // namespace VerdlesHost

#endif  // VERDLES_TOOLS_VERDLESHOST_OUTPUT_TIMELINEWRITER_H
