// ValidateMode.h — `verdles-host validate PLUGIN.so`: every boundary check
// (or those chosen), each in a process of its own, printed as a table or as
// JSON Lines as the results come in.
#ifndef VERDLES_TOOLS_VERDLESHOST_MODES_VALIDATEMODE_H
#define VERDLES_TOOLS_VERDLESHOST_MODES_VALIDATEMODE_H

#include <string>
#include <vector>

#include "SessionChoice.h"
#include "tools/verdles-host/sandbox/ChildProcess.h"

namespace VerdlesHost {

struct ValidateArguments {
    SessionSelection selection;
    bool json = false;
    std::string junit;  // a JUnit XML result file, absolute, or empty
    bool list = false;  // print the checks and their descriptions only
    bool inProcess = false;
    std::vector<std::string> checks;  // only these (empty: all)
    std::vector<std::string> skips;   // reported as skipped, not run
    unsigned jobs = 0;                // 0: the number of cores
    ChildLimits limits;
};

int RunValidateMode(ValidateArguments arguments);

}  // namespace VerdlesHost

#endif  // VERDLES_TOOLS_VERDLESHOST_MODES_VALIDATEMODE_H
