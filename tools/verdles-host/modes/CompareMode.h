// CompareMode.h — `verdles-host compare FILE.jsonl [PLUGIN.so]`: a recorded
// session replayed against a build, and what it sent and answered
// differently.
#ifndef VERDLES_TOOLS_VERDLESHOST_MODES_COMPAREMODE_H
#define VERDLES_TOOLS_VERDLESHOST_MODES_COMPAREMODE_H

#include <string>

#include "tools/verdles-host/sandbox/ChildProcess.h"

namespace VerdlesHost {

struct CompareArguments {
    std::string recording;
    std::string plugin;  // empty: the recorded one
    bool json = false;
    bool inProcess = false;
    ChildLimits limits;
};

int RunCompareMode(const CompareArguments& arguments);

}  // namespace VerdlesHost

#endif  // VERDLES_TOOLS_VERDLESHOST_MODES_COMPAREMODE_H
