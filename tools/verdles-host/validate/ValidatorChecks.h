// ValidatorChecks.h — the validator's checks: a stable kebab-case name, a
// one-line description and a body that returns the verdict. Each body runs
// in a process of its own (Validator.cpp), or in the tool's with
// --in-process; the checks that play a session play the one the validator
// was given (the applet's scenario, the panel's default session or the
// generic session).
#ifndef VERDLES_TOOLS_VERDLESHOST_VALIDATE_VALIDATORCHECKS_H
#define VERDLES_TOOLS_VERDLESHOST_VALIDATE_VALIDATORCHECKS_H

#include <string>
#include <vector>

#include "tools/verdles-host/sandbox/ChildProcess.h"
#include "tools/verdles-host/scenario/Scenario.h"

namespace VerdlesHost {

enum class CheckOutcome { Passed, Failed, Crashed, TimedOut, Skipped };

/* "passed", "failed", "crashed", "timed-out", "skipped". */
const char* CheckOutcomeName(CheckOutcome outcome);

struct CheckContext {
    std::string pluginPath;
    Scenario scenario;                 // the session the checks play
    ChildLimits limits;                // for the sessions a check starts
    ChannelWriter* channel = nullptr;  // the check's channel, for a verdict written from a signal handler
    bool inProcess = false;
};

struct CheckVerdict {
    CheckOutcome outcome = CheckOutcome::Failed;
    std::string reason;  // why it failed, or what was seen when it passed
};

using CheckBody = CheckVerdict (*)(const CheckContext& context);

struct CheckDefinition {
    const char* name;
    const char* description;
    CheckBody body;
    bool needsOwnProcess;  // skipped with --in-process
    int timeoutFactor;     // how many time limits the check may take
};

const std::vector<CheckDefinition>& CheckDefinitions();

/* The line a check's process writes for its verdict, and its reading. */
std::string VerdictLine(const CheckVerdict& verdict);
bool ParseVerdictLine(const std::string& line, CheckVerdict& verdict);

/* How many seeds survives-faulty-services plays. */
constexpr int kFaultSeeds = 8;

}  // namespace VerdlesHost

#endif  // VERDLES_TOOLS_VERDLESHOST_VALIDATE_VALIDATORCHECKS_H
