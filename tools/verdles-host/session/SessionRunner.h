// SessionRunner.h — runs one scenario against a plug-in in a process of its
// own: the session's process loads the plug-in and plays the steps
// (ScenarioPlayer.h), the tool records and shows every event as it arrives
// (EventReader.h). Whatever the plug-in does, the tool keeps what
// happened up to then and names the end ("crashed with signal 11 ... during
// step 3 (SignInComplete)", "timed out after 10 s in ..."). A host call may
// take `limits.timeoutSeconds`.
//
//   SessionOptions options;
//   SessionOutcome outcome = RunSession(scenario, "libX.so", options, formatter, &traceWriter);
//   if (!outcome.loadError.empty()) fail(outcome.loadError);
//   bool passed = outcome.record.passed();
#ifndef VERDLES_TOOLS_VERDLESHOST_SESSION_SESSIONRUNNER_H
#define VERDLES_TOOLS_VERDLESHOST_SESSION_SESSIONRUNNER_H

#include <string>

#include "SessionRecord.h"
#include "tools/verdles-host/output/PayloadFormatter.h"
#include "tools/verdles-host/player/ScenarioPlayer.h"
#include "tools/verdles-host/sandbox/ChildProcess.h"
#include "tools/verdles-host/scenario/Scenario.h"
#include <VerdlesPanel/framework/MessageObject.h>

namespace VerdlesHost {

struct SessionOptions {
    ChildLimits limits;
    PlayOptions play;        // the fault seed, a replay's answers
    bool inProcess = false;  // play in this process (no isolation: for debugging)
};

struct SessionOutcome {
    std::string loadError;  // the plug-in could not be loaded: nothing ran
    SessionRecord record;
    std::string pluginOutput;  // what the plug-in wrote to its standard streams
    std::size_t pluginOutputBytes = 0;
    bool crashed = false;   // the session's process ended on a signal or a sanitizer's report
    bool timedOut = false;  // ... on the time or the CPU-time limit
};

SessionOutcome RunSession(const Scenario& scenario, const std::string& pluginPath,
                          const SessionOptions& options, const PayloadFormatter& formatter,
                          SessionSink* sink);

/* The record a scenario's send step hands to processMessage. */
MessageObject MessageOfStep(const Scenario& scenario, const Step& step);
/* A message object as the host's record of it, in the form of the
   plug-in's own sends, so that every output shows both alike. */
SimulatedHost::SentMessage RecordOfMessage(const MessageObject& message, int32_t structVersion);

}  // namespace VerdlesHost

#endif  // VERDLES_TOOLS_VERDLESHOST_SESSION_SESSIONRUNNER_H
