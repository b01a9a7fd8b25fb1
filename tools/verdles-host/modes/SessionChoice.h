// SessionChoice.h — which plug-in a session or a validation runs and which
// session it plays: the scenario file, else the panel's default session for
// the panel's library, else the generic session of the applet id (given, or
// taken from the file name). The plug-in defaults to the scenario's
// <plugin>, then to libVerdlesPanel.so of the build folder the tool lives in.
//
//   SessionSelection selection;   // from the command line
//   Scenario scenario;
//   if (!ChooseSession(selection, scenario, std::cerr)) return kExitUsage;
//   std::cout << SessionName(selection, scenario);   // "the default session"
#ifndef VERDLES_TOOLS_VERDLESHOST_MODES_SESSIONCHOICE_H
#define VERDLES_TOOLS_VERDLESHOST_MODES_SESSIONCHOICE_H

#include <ostream>
#include <string>

#include "tools/verdles-host/scenario/Scenario.h"

namespace VerdlesHost {

struct SessionSelection {
    std::string plugin;    // empty: the scenario's, else the bundled panel
    std::string scenario;  // a scenario file, or empty
    std::string appletID;  // the generic session's applet id, or empty
};

/* Fills `scenario` and, when it was empty, `selection.plugin`. False after
   writing why to `err`. */
bool ChooseSession(SessionSelection& selection, Scenario& scenario, std::ostream& err);

/* The session in words: "the scenario \"x\" (file)", "the default
   session", "the generic session (applet id X)". */
std::string SessionName(const SessionSelection& selection, const Scenario& scenario);

/* Empty when the plug-in's file can be handed to the loader, else one line
   saying what it is instead ("cannot load the plug-in: x.so is a folder,
   not a file"). A bare name is the loader's to search for. */
std::string PluginPathProblem(const std::string& plugin);

/* A path made absolute against the working directory now, before any
   plug-in can change it; an empty path stays empty. */
std::string AbsolutePath(const std::string& path);

}  // namespace VerdlesHost

#endif  // VERDLES_TOOLS_VERDLESHOST_MODES_SESSIONCHOICE_H
