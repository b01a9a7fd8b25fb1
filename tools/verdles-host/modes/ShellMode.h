// ShellMode.h — `verdles-host shell PLUGIN.so [--scenario FILE.xml]`: the
// plug-in driven by hand, one typed command at a time (ShellSession.h),
// with completion and history on a terminal (LineEditor.h).
#ifndef VERDLES_TOOLS_VERDLESHOST_MODES_SHELLMODE_H
#define VERDLES_TOOLS_VERDLESHOST_MODES_SHELLMODE_H

#include "SessionChoice.h"
#include "tools/verdles-host/sandbox/ChildProcess.h"

namespace VerdlesHost {

struct ShellArguments {
    SessionSelection selection;
    ChildLimits limits;
};

/* The exit status (ExitStatus.h): 0 when the shell was left, 2 when the
   plug-in or the scenario could not be loaded. */
int RunShellMode(const ShellArguments& arguments);

}  // namespace VerdlesHost

#endif  // VERDLES_TOOLS_VERDLESHOST_MODES_SHELLMODE_H
