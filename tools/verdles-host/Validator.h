// Validator.h — `verdles-host validate PLUGIN.so`: boundary checks that any
// plug-in built on the framework must pass. Each check runs in a forked
// child with a time limit, so a plug-in that crashes or hangs fails that
// check (with the signal, the sanitizer's report or the timeout) and the
// others still run.
//
//   ValidatorOptions options;
//   std::vector<CheckResult> results = ValidatePlugin("libVerdlesPanel.so", options);
//   WriteCheckTable(std::cout, "libVerdlesPanel.so", results, /*colour=*/false);
#ifndef VERDLES_TOOLS_VERDLESHOST_VALIDATOR_H
#define VERDLES_TOOLS_VERDLESHOST_VALIDATOR_H

#include <ostream>
#include <string>
#include <vector>

namespace VerdlesHost {

struct ValidatorOptions {
    double timeoutSeconds = 10.0;  // per check
};

struct CheckResult {
    std::string name;
    bool passed = false;
    std::string reason;  // why it failed, or what was seen when it passed
};

/* The names of the checks, in the order they run. */
std::vector<std::string> CheckNames();

std::vector<CheckResult> ValidatePlugin(const std::string& pluginPath, const ValidatorOptions& options);

void WriteCheckTable(std::ostream& out, const std::string& pluginPath,
                     const std::vector<CheckResult>& results, bool colour);
void WriteCheckJson(std::ostream& out, const std::string& pluginPath,
                    const std::vector<CheckResult>& results);

}  // namespace VerdlesHost

#endif  // VERDLES_TOOLS_VERDLESHOST_VALIDATOR_H
