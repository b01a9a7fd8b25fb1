// verdles-host — runs an applet plug-in without the container: loads it,
// plays the host and every service behind it, and shows what crosses the
// boundary. `verdles-host validate` checks any plug-in's boundary manners;
// `verdles-host compare` replays a recorded session against a build;
// `verdles-host fuzz` sends an applet's commands mutated payloads;
// `verdles-host shell` drives it by hand.
//
// This file reads the command line (cli/) and hands over to one mode
// (modes/).
#include <exception>
#include <iostream>

#include "tools/verdles-host/cli/CommandLine.h"
#include "tools/verdles-host/modes/ExitStatus.h"
#include "tools/verdles-host/sandbox/ChildProcess.h"

int main(int argc, char** argv)
{
    using namespace VerdlesHost;
    int exitStatus = kExitUsage;
    try {
        StartContainment();
        const Invocation invocation = ParseCommandLine(argc, argv, std::cout, std::cerr);
        switch (invocation.mode) {
        case Mode::Exit: exitStatus = invocation.exitStatus; break;
        case Mode::Session: exitStatus = RunSessionMode(invocation.session); break;
        case Mode::Validate: exitStatus = RunValidateMode(invocation.validate); break;
        case Mode::Compare: exitStatus = RunCompareMode(invocation.compare); break;
        case Mode::Fuzz: exitStatus = RunFuzzMode(invocation.fuzz); break;
        case Mode::Shell: exitStatus = RunShellMode(invocation.shell); break;
        case Mode::NewApplet: exitStatus = RunNewAppletMode(invocation.newApplet); break;
        }
    } catch (const std::exception& error) {
        std::cerr << "verdles-host: " << error.what() << "\n";
        exitStatus = kExitUsage;
    }
    KillRemainingChildren();
    return exitStatus;
}
