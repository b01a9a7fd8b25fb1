/*
 * Settles which plug-in and which scenario a mode works with. ChooseSession loads the scenario
 * file first, because the file may name the plug-in, then falls back to a library found near the
 * running tool and checks the path. A scenario is built last, when no file was given, since that
 * choice depends on the plug-in. SessionName describes the outcome from the same two objects, so
 * it needs them as ChooseSession left them.
 */
#include "SessionChoice.h"

#include <limits.h>
#include <unistd.h>

#include "tools/verdles-host/scenario/InputFile.h"

namespace VerdlesHost {

namespace {

/* The folder of the running tool. */
std::string toolFolder()
{
    // readlink writes no terminating zero, so the string below is built from the returned length.
    char self[PATH_MAX] = {};
    const ssize_t length = readlink("/proc/self/exe", self, sizeof self - 1);
    if (length <= 0) {
        return std::string();
    }
    const std::string path(self, static_cast<std::size_t>(length));
    const std::size_t slash = path.rfind('/');
    return slash == std::string::npos ? std::string() : path.substr(0, slash);
}

/* The panel library that goes with the tool: the installed one, in the
   library folder of the tool's own prefix (VERDLES_HOST_BIN_TO_LIB is the
   installed bin folder's path to it), or, in a build tree, the one in the
   build folder whose tools/ holds the tool. */
std::string bundledPlugin()
{
    const std::string dir = toolFolder();
    if (dir.empty()) {
        return std::string();
    }
    const std::size_t slash = dir.rfind('/');
    // For a tool in /b/tools this is /b, which makes the second candidate /b/libVerdlesPanel.so;
    // the installed library is tried first.
    const std::string buildFolder = slash == std::string::npos ? std::string() : dir.substr(0, slash);
    const std::string candidates[] = {dir + "/" VERDLES_HOST_BIN_TO_LIB "/libVerdlesPanel.so.1",
                                      buildFolder + "/libVerdlesPanel.so"};
    for (const std::string& candidate : candidates) {
        if (access(candidate.c_str(), R_OK) == 0) {
            return candidate;
        }
    }
    return std::string();
}

}  // namespace

std::string PluginPathProblem(const std::string& plugin)
{
    if (plugin.find('/') == std::string::npos) {
        return std::string();
    }
    const std::string problem = PluginFileProblem(plugin);
    return problem.empty() ? problem : "cannot load the plug-in: " + plugin + " " + problem;
}

std::string AbsolutePath(const std::string& path)
{
    if (path.empty() || path[0] == '/') {
        return path;
    }
    char cwd[PATH_MAX] = {};
    // When getcwd fails the path comes back still relative.
    return getcwd(cwd, sizeof cwd) != nullptr ? std::string(cwd) + "/" + path : path;
}

bool ChooseSession(SessionSelection& selection, Scenario& scenario, std::ostream& err)
{
    std::string error;
    if (!selection.scenario.empty()) {
        if (!LoadScenarioFile(selection.scenario, scenario, error)) {
            err << "verdles-host: " << error << "\n";
            return false;
        }
    }
    if (selection.plugin.empty()) {
        // Written back into the selection, where the callers read the plug-in they are to load.
        selection.plugin = !scenario.pluginPath.empty() ? scenario.pluginPath : bundledPlugin();
    }
    if (selection.plugin.empty()) {
        err << "verdles-host: no plug-in given, and no libVerdlesPanel.so beside the tool\n";
        return false;
    }
    const std::string problem = PluginPathProblem(selection.plugin);
    if (!problem.empty()) {
        err << "verdles-host: " << problem << "\n";
        return false;
    }
    if (selection.scenario.empty()) {
        // A given applet id comes first, so it selects the generic session even for the panel's
        // own library.
        if (!selection.appletID.empty()) {
            scenario = GenericScenario(selection.appletID);
        } else if (IsPanelLibrary(selection.plugin)) {
            scenario = DefaultScenario();
        } else {
            scenario = GenericScenario(AppletIDFromPath(selection.plugin));
        }
    }
    return true;
}

std::string SessionName(const SessionSelection& selection, const Scenario& scenario)
{
    // Tested before the name, so a scenario file whose scenario is called "generic" is still
    // reported as a file.
    if (!selection.scenario.empty()) {
        return "the scenario \"" + scenario.name + "\" (" + selection.scenario + ")";
    }
    if (scenario.name == "generic") {
        return "the generic session (applet id " + scenario.appletID + ")";
    }
    return "the default session";
}

}  // namespace VerdlesHost
