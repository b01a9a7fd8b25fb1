/*
 * Checks the applet's name, settles the folder, has the project written and prints the command
 * line that builds and tests it; a refused name or a failed write ends in the usage status with
 * one line on standard error.
 */
#include "NewAppletMode.h"

#include <iostream>

#include "tools/verdles-host/modes/ExitStatus.h"
#include "tools/verdles-host/newapplet/AppletProject.h"

namespace VerdlesHost {

int RunNewAppletMode(const NewAppletArguments& arguments)
{
    std::string error;
    if (!IsAppletName(arguments.name, error)) {
        std::cerr << "verdles-host: " << error << "\n";
        return kExitUsage;
    }
    // Settled after the name check, since the name itself may become the folder.
    const std::string folder = arguments.folder.empty() ? arguments.name : arguments.folder;
    if (!WriteAppletProject(arguments.name, folder, error)) {
        std::cerr << "verdles-host: " << error << "\n";
        return kExitUsage;
    }
    std::cout << "verdles-host: wrote the applet project " << arguments.name << " in " << folder << "\n"
              << "  cmake -S " << folder << " -B " << folder << "/build && cmake --build " << folder
              << "/build && ctest --test-dir " << folder << "/build\n";
    return kExitPassed;
}

}  // namespace VerdlesHost
