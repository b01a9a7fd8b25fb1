// Fuzzer.h — runs mutated sessions of a plug-in, each in a process of its
// own under the limits, and keeps every distinct fault: a crash (a signal
// or a sanitizer's report), a time-out, a contract fault or an early end.
// Each fault is minimised (FaultMinimiser.h) and written as a scenario file
// that replays it (`verdles-host fault-1.xml`). Inputs come from the
// scenario and from earlier inputs that showed something new (a reply of
// a new kind, a new message sent, a new log line); the run is the same for
// the same seed and number of runs.
//
//   FuzzOptions options;
//   options.seed = 7;
//   options.maxRuns = 500;
//   Fuzzer fuzzer(scenario, "libX.so", options, std::cout);
//   const FuzzResult result = fuzzer.run();   // result.findings, result.runs
#ifndef VERDLES_TOOLS_VERDLESHOST_FUZZ_FUZZER_H
#define VERDLES_TOOLS_VERDLESHOST_FUZZ_FUZZER_H

#include <cstdint>
#include <ostream>
#include <set>
#include <string>
#include <vector>

#include "tools/verdles-host/coverage/CommandCoverage.h"
#include "tools/verdles-host/sandbox/ChildProcess.h"
#include "tools/verdles-host/scenario/Scenario.h"
#include "tools/verdles-host/session/SessionRunner.h"

namespace VerdlesHost {

struct FuzzOptions {
    std::uint64_t seed = 1;
    double seconds = 60;     // wall time for the runs (minimising not counted)
    long long maxRuns = -1;  // stop after this many runs; -1: only the time counts
    ChildLimits limits;
    std::string findingsDir;  // where the minimised scenarios go, absolute
    std::size_t minimiseBudget = 300;
};

struct FuzzFinding {
    std::string signature;  // the fault with its numbers and addresses left out
    std::string what;       // as the session named it
    std::string path;       // the minimised scenario, or empty when it could not be written
    std::string writeError;
    std::size_t steps = 0;  // in the minimised scenario
    long long run = 0;      // the run that found it
    double seconds = 0;     // since the start
};

struct FuzzResult {
    explicit FuzzResult(const std::vector<CommandSpec>& listed) : coverage(listed) {}

    std::string loadError;  // the plug-in could not be loaded: nothing ran
    long long runs = 0;
    double seconds = 0;  // the runs' wall time
    std::size_t corpus = 0;
    std::vector<FuzzFinding> findings;
    CommandCoverage coverage;
};

/* What a session's fault is, stable across runs: the end or the first
   contract fault, with every number and address as "#"; empty when the
   session had none. */
std::string FaultSignature(const SessionRecord& record);

class Fuzzer {
public:
    Fuzzer(const Scenario& scenario, const std::string& pluginPath, const FuzzOptions& options,
           std::ostream& progress);

    FuzzResult run();

private:
    SessionOutcome play(const Scenario& input) const;
    void learn(const Scenario& input, const SessionRecord& record);
    void keep(const Scenario& input, const SessionRecord& record, double seconds);

    Scenario base;
    std::string plugin;
    FuzzOptions options;
    std::ostream& progress;
    std::vector<Scenario> corpus;
    std::set<std::string> behaviours;
    FuzzResult result;
};

}  // namespace VerdlesHost

#endif  // VERDLES_TOOLS_VERDLESHOST_FUZZ_FUZZER_H
