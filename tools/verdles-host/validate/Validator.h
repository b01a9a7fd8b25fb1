// Validator.h — `verdles-host validate PLUGIN.so`: boundary checks that any
// applet plug-in must pass (ValidatorChecks.h lists them). Each check runs
// in a process of its own, in a process group of its own, under limits on
// time, memory, address space, CPU time and output size; checks run in
// parallel and report in a fixed order. A check ends when its process
// exits; then its whole group is killed, so nothing outlives the run.
//
//   ValidatorOptions options;
//   std::string loadError;
//   if (!CheckPluginLoads("libX.so", options.limits, loadError)) fail(loadError);   // exit 2
//   std::vector<CheckResult> results = ValidatePlugin("libX.so", scenario, options, print);
#ifndef VERDLES_TOOLS_VERDLESHOST_VALIDATE_VALIDATOR_H
#define VERDLES_TOOLS_VERDLESHOST_VALIDATE_VALIDATOR_H

#include <functional>
#include <ostream>
#include <string>
#include <vector>

#include "ValidatorChecks.h"
#include "tools/verdles-host/sandbox/ChildProcess.h"
#include "tools/verdles-host/scenario/Scenario.h"

namespace VerdlesHost {

struct ValidatorOptions {
    ChildLimits limits;               // per check (timeoutSeconds per host call of a session)
    std::vector<std::string> checks;  // empty: all
    std::vector<std::string> skips;   // reported as skipped without running
    unsigned jobs = 0;                // checks at once; 0: the number of cores
    bool inProcess = false;           // no forking, for debugging
};

struct CheckResult {
    std::string name;
    CheckOutcome outcome = CheckOutcome::Failed;
    std::string reason;
};

/* The names of every check, in their order. */
std::vector<std::string> CheckNames();

/* Loads the plug-in in a process of its own. False with one line when it
   cannot be loaded; true with `missingExports` set when it loads but lacks
   an export. */
bool CheckPluginLoads(const std::string& pluginPath, const ChildLimits& limits, std::string& error,
                      std::string& missingExports);

/* Runs the selected checks; `onResult` receives each result in check order
   as soon as it and every earlier one are done. */
std::vector<CheckResult> ValidatePlugin(const std::string& pluginPath, const Scenario& scenario,
                                        const ValidatorOptions& options, const std::string& missingExports,
                                        const std::function<void(const CheckResult&)>& onResult);

/* Whether no result failed, crashed or timed out. */
bool ValidationPassed(const std::vector<CheckResult>& results);

void WriteCheckList(std::ostream& out);
/* The table, row by row, then a totals line. */
class CheckTable {
public:
    CheckTable(std::ostream& out, bool colour);
    void header(const std::string& pluginPath, const std::string& session);
    void row(const CheckResult& result);
    void totals(const std::vector<CheckResult>& results);

private:
    std::ostream& out;
    bool colour;
    std::size_t width;
};
void WriteCheckJsonLine(std::ostream& out, const CheckResult& result);
void WriteCheckJsonResult(std::ostream& out, const std::string& pluginPath, const std::string& session,
                          const std::vector<CheckResult>& results);

}  // namespace VerdlesHost

#endif  // VERDLES_TOOLS_VERDLESHOST_VALIDATE_VALIDATOR_H
