// RecordedSession.h — a session kept as JSON Lines (`--record FILE.jsonl`) and
// replayed against a build (`verdles-host compare FILE.jsonl [PLUGIN.so]`):
// the recorded host calls are made again, every message the plug-in sends
// is answered with the reply recorded for the same target and command, and
// what the plug-in sent and answered is compared line by line with the
// recording. A recorded session thereby works as a regression test.
//
// The file holds one "recording" line (scenario, plug-in, whether secrets
// are masked), then per host call a "call" line (the step and the reply)
// followed by a "send" line per message the plug-in sent (the record and
// the reply it got). Secrets are masked as in every output unless the
// session ran with --show-secrets.
//
//   WriteRecording(record, scenario, formatter, "/tmp/s.jsonl", error);
//   RecordedSession recording;
//   ReadRecording("/tmp/s.jsonl", recording, error);
//   ComparisonResult result = CompareRecording(recording, "libX.so", SessionOptions(), error);
//   WriteComparison(std::cout, result, /*json=*/false);   // result.same
#ifndef VERDLES_TOOLS_VERDLESHOST_RECORDING_RECORDEDSESSION_H
#define VERDLES_TOOLS_VERDLESHOST_RECORDING_RECORDEDSESSION_H

#include <ostream>
#include <string>
#include <vector>

#include "tools/verdles-host/output/PayloadFormatter.h"
#include "tools/verdles-host/sandbox/ChildProcess.h"
#include "tools/verdles-host/scenario/Scenario.h"
#include "tools/verdles-host/session/SessionRecord.h"
#include "tools/verdles-host/session/SessionRunner.h"

namespace VerdlesHost {

bool WriteRecording(const SessionRecord& record, const Scenario& scenario, const PayloadFormatter& formatter,
                    const std::string& path, std::string& error);

struct RecordedSession {
    std::string scenarioName;
    std::string pluginPath;
    bool masked = true;
    Scenario replay;                                // the recorded host calls as steps
    std::vector<SimulatedHost::SentMessage> sends;  // what the plug-in sent, with the replies it got
    std::vector<std::string> lines;                 // the comparable lines of the recorded session
    std::vector<std::size_t> lineSteps;             // the host call each of them belongs to
};

bool ReadRecording(const std::string& path, RecordedSession& recording, std::string& error);

struct ComparisonLine {
    char op = ' ';  // ' ' the same, '-' only in the recording, '+' only in the replay
    std::string text;
};

struct ComparisonResult {
    std::string recordingName;
    std::string pluginPath;
    bool same = true;
    std::size_t differences = 0;
    std::vector<ComparisonLine> lines;
    std::vector<std::string> notes;  // replies the recording did not have, contract faults of the replay
};

/* Replays the recording against `pluginPath` with `options`' limits (and in
   the tool's own process with `options.inProcess`); `error` is set when the
   plug-in cannot be loaded. */
ComparisonResult CompareRecording(const RecordedSession& recording, const std::string& pluginPath,
                                  SessionOptions options, std::string& error);
void WriteComparison(std::ostream& out, const ComparisonResult& result, bool json);

}  // namespace VerdlesHost

#endif  // VERDLES_TOOLS_VERDLESHOST_RECORDING_RECORDEDSESSION_H
