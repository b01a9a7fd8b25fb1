// ProcessTree.h — a child's processes seen whole: every descendant of one
// process, what they use together, and ending all of them. The guardian of
// each child (ChildProcess.h) is the reaper of its orphans, so whatever the
// plug-in forks, daemonises or re-parents stays a descendant of it.
//
//   TreeUsage usage = MeasureTree(guardian);   // memory, CPU time, bytes written
//   EndDescendants();                          // in the guardian: kill and reap them all
#ifndef VERDLES_TOOLS_VERDLESHOST_SANDBOX_PROCESSTREE_H
#define VERDLES_TOOLS_VERDLESHOST_SANDBOX_PROCESSTREE_H

#include <sys/types.h>

#include <cstddef>
#include <vector>

namespace VerdlesHost {

/* Every living descendant of `root` (not `root` itself). */
std::vector<pid_t> Descendants(pid_t root);

struct TreeUsage {
    std::size_t residentMiB = 0;          // resident memory, shared pages counted once per sharer
    double cpuSeconds = 0;                // user and system time, reaped children included
    unsigned long long writtenBytes = 0;  // bytes written to any file, pipe or stream
    bool writtenKnown = false;            // the kernel counts written bytes per process
};

/* What `root` and its descendants use now. */
TreeUsage MeasureTree(pid_t root);
/* Resident memory of `root`'s tree with each shared page divided among its
   sharers (slower than MeasureTree's count; for confirming a limit). */
std::size_t ProportionalMiB(pid_t root);

/* Kills every descendant of this process and reaps its children until none
   is left; `onReaped` sees each reaped child's pid and status. */
void EndDescendants(void (*onReaped)(pid_t pid, int status, long long cpuMicroseconds, void* context),
                    void* context);

}  // namespace VerdlesHost

#endif  // VERDLES_TOOLS_VERDLESHOST_SANDBOX_PROCESSTREE_H
