// CommandLine.h — the tool's command line, read with CLI11: a session (no
// mode named), `validate` and `compare`, each with its own options and its
// own --help. Every value is typed and range-checked (OptionNumber.h), every
// name checked against what exists, with the nearest valid one suggested.
// A usage error is one line on standard error that points to --help, and
// exit status 2.
//
//   const Invocation invocation = ParseCommandLine(argc, argv, std::cout, std::cerr);
//   switch (invocation.mode) {
//   case Mode::Exit: return invocation.exitStatus;          // help, version, usage error
//   case Mode::Session: return RunSessionMode(invocation.session);
//   ...
//
// A new mode is a Mode value, its arguments in Invocation, and one function
// in CommandLine.cpp that declares its subcommand and options.
#ifndef VERDLES_TOOLS_VERDLESHOST_CLI_COMMANDLINE_H
#define VERDLES_TOOLS_VERDLESHOST_CLI_COMMANDLINE_H

#include <ostream>

#include "tools/verdles-host/modes/CompareMode.h"
#include "tools/verdles-host/modes/FuzzMode.h"
#include "tools/verdles-host/modes/NewAppletMode.h"
#include "tools/verdles-host/modes/SessionMode.h"
#include "tools/verdles-host/modes/ShellMode.h"
#include "tools/verdles-host/modes/ValidateMode.h"

namespace VerdlesHost {

enum class Mode {
    Exit,  // nothing to run: exit with `exitStatus`
    Session,
    Validate,
    Compare,
    Fuzz,
    Shell,
    NewApplet
};

struct Invocation {
    Mode mode = Mode::Exit;
    int exitStatus = 0;
    SessionArguments session;
    ValidateArguments validate;
    CompareArguments compare;
    FuzzArguments fuzz;
    ShellArguments shell;
    NewAppletArguments newApplet;
};

/* Reads the command line. Help, the version and the default scenario go to
   `out`, a usage error as one line to `err`; both leave mode Exit. Output
   paths come back absolute. */
Invocation ParseCommandLine(int argc, const char* const* argv, std::ostream& out, std::ostream& err);

}  // namespace VerdlesHost

#endif  // VERDLES_TOOLS_VERDLESHOST_CLI_COMMANDLINE_H
