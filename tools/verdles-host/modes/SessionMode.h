// SessionMode.h — `verdles-host [PLUGIN.so] ...`: one session of the plug-in,
// shown as a trace (or JSON Lines) while it runs, then its diagram, report
// and recording written, the failed checks and expectations named on
// standard error.
#ifndef VERDLES_TOOLS_VERDLESHOST_MODES_SESSIONMODE_H
#define VERDLES_TOOLS_VERDLESHOST_MODES_SESSIONMODE_H

#include <string>

#include "SessionChoice.h"
#include "tools/verdles-host/sandbox/ChildProcess.h"

namespace VerdlesHost {

struct SessionArguments {
    SessionSelection selection;
    std::string diagram;  // output files, absolute, or empty
    std::string report;
    std::string record;
    std::string junit;  // a JUnit XML result file
    bool verbose = false;
    bool json = false;
    bool showSecrets = false;
    bool inProcess = false;  // play in the tool's own process, for a debugger
    int faultSeed = -1;
    ChildLimits limits;
};

/* The exit status (ExitStatus.h). */
int RunSessionMode(SessionArguments arguments);

}  // namespace VerdlesHost

#endif  // VERDLES_TOOLS_VERDLESHOST_MODES_SESSIONMODE_H
