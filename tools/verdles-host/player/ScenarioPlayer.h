// ScenarioPlayer.h — the half of a session that runs beside the plug-in, in
// the session's own process (ChildProcess.h): loads the plug-in, plays the
// scenario's steps through the simulated host, answers every message from
// the services (or a replay), and writes each observation as one JSON line
// the moment it happens, so that the tool knows everything up to a crash.
// EventReader.h reads the lines back.
//
// Lines, by "kind": "load-error" (text), "loaded", "step" (step), "send"
// (the record as received and the reply given), "injected" (a reply the
// fault plan replaced), "log", "fault", "call" (the host call's result and
// the release counts of its sends), "unloading", "end" (the host's
// counters, the services' notes, the applets still loaded).
//
//   PlaySession(scenario, "libX.so", PlayOptions(), [fd](const std::string& line) { writeLine(fd, line); });
#ifndef VERDLES_TOOLS_VERDLESHOST_PLAYER_SCENARIOPLAYER_H
#define VERDLES_TOOLS_VERDLESHOST_PLAYER_SCENARIOPLAYER_H

#include <functional>
#include <string>
#include <vector>

#include "tools/verdles-host/scenario/Scenario.h"
#include <VerdlesPanel/framework/simhost/SimulatedHost.h>

namespace VerdlesHost {

struct PlayOptions {
    int faultSeed = -1;  // a fault plan's seed, or -1 for none
    /* Answers in place of the scenario's services (a replay), with what it
       noticed; empty for the services. */
    SimulatedHost::Responder answerer;
    std::function<std::vector<std::string>()> answererNotes;
};

using LineOut = std::function<void(const std::string& line)>;

void PlaySession(const Scenario& scenario, const std::string& pluginPath, const PlayOptions& options,
                 const LineOut& out);

/* Writes one line to a descriptor whole (for a child's channel). */
void WriteLine(int fd, const std::string& line);

}  // namespace VerdlesHost

#endif  // VERDLES_TOOLS_VERDLESHOST_PLAYER_SCENARIOPLAYER_H
