// ValidatorChecks.h — the bodies of the validator's checks. Each runs in a
// child process of its own (Validator.cpp) and returns its verdict.
#ifndef VERDLES_TOOLS_VERDLESHOST_VALIDATORCHECKS_H
#define VERDLES_TOOLS_VERDLESHOST_VALIDATORCHECKS_H

#include <string>
#include <vector>

namespace VerdlesHost {

struct CheckContext {
    std::string pluginPath;
    int stdoutCapture = -1;  // where the child's standard output goes
    int stderrCapture = -1;
    int resultPipe = -1;     // for verdicts written from a signal handler
};

struct CheckVerdict {
    bool passed = false;
    std::string reason;
};

using CheckBody = CheckVerdict (*)(const CheckContext& context);

struct CheckDefinition {
    const char* name;
    CheckBody body;
};

const std::vector<CheckDefinition>& CheckDefinitions();

}  // namespace VerdlesHost

#endif  // VERDLES_TOOLS_VERDLESHOST_VALIDATORCHECKS_H
