/*
 * Runs the interactive shell: it chooses the session, starts a ShellSession on it and feeds it the
 * lines a LineEditor reads, until execute returns false or the input ends. A session that cannot
 * be chosen or started gives the usage status.
 */
#include "ShellMode.h"

#include <iostream>

#include "ExitStatus.h"
#include "tools/verdles-host/shell/LineEditor.h"
#include "tools/verdles-host/shell/ShellSession.h"

namespace VerdlesHost {

int RunShellMode(const ShellArguments& arguments)
{
    // A copy, because the arguments are const and ChooseSession may fill in the plug-in.
    SessionSelection selection = arguments.selection;
    Scenario scenario;
    if (!ChooseSession(selection, scenario, std::cerr)) {
        return kExitUsage;
    }
    ShellSession shell(scenario, selection.plugin, arguments.limits, std::cout);
    LineEditor editor("verdles> ", [&shell](const std::string& before) { return shell.completions(before); });
    if (editor.interactive()) {
        std::cout << "verdles-host shell: " << selection.plugin << " with "
                  << SessionName(selection, scenario) << "; help lists the commands\n";
    }
    if (!shell.start()) {
        return kExitUsage;
    }
    std::cout.flush();
    for (std::string line; editor.readLine(line);) {
        if (!shell.execute(line)) {
            break;
        }
    }
    return kExitPassed;
}

}  // namespace VerdlesHost
