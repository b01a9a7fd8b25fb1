// ExitStatus.h — the tool's exit status, alike in every mode.
#ifndef VERDLES_TOOLS_VERDLESHOST_MODES_EXITSTATUS_H
#define VERDLES_TOOLS_VERDLESHOST_MODES_EXITSTATUS_H

namespace VerdlesHost {

/* The session, every check or the comparison passed (or help was asked for). */
constexpr int kExitPassed = 0;
/* An expectation, a contract check or a check failed, crashed or timed out,
   the plug-in ended the session early, or compare found a difference. */
constexpr int kExitFailed = 1;
/* A usage, scenario, recording or load error: nothing was judged. */
constexpr int kExitUsage = 2;

}  // namespace VerdlesHost

#endif  // VERDLES_TOOLS_VERDLESHOST_MODES_EXITSTATUS_H
