// FuzzMode.h — `verdles-host fuzz PLUGIN.so [--scenario FILE.xml] ...`:
// mutated sessions of the plug-in for a time or a number of runs (Fuzzer.h),
// every distinct fault minimised and written as a scenario that replays it,
// then the runs per second, the faults and the command coverage.
#ifndef VERDLES_TOOLS_VERDLESHOST_MODES_FUZZMODE_H
#define VERDLES_TOOLS_VERDLESHOST_MODES_FUZZMODE_H

#include <string>

#include "SessionChoice.h"
#include "tools/verdles-host/sandbox/ChildProcess.h"

namespace VerdlesHost {

struct FuzzArguments {
    FuzzArguments() { limits.timeoutSeconds = 2; }  // a hang is found sooner

    SessionSelection selection;
    double seconds = 60;
    long long runs = -1;  // -1: as many as the time allows
    int seed = 1;
    std::string findings = "fuzz-findings";  // made absolute
    bool json = false;
    ChildLimits limits;
};

/* The exit status (ExitStatus.h): 1 when a fault was found. */
int RunFuzzMode(const FuzzArguments& arguments);

}  // namespace VerdlesHost

#endif  // VERDLES_TOOLS_VERDLESHOST_MODES_FUZZMODE_H
