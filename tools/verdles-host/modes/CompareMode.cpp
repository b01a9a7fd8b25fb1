/*
 * Reads a recording, settles which plug-in to run it against, replays it and prints the
 * comparison, turning any failure before a verdict into kExitUsage with a message on std::cerr.
 */
#include "CompareMode.h"

#include <iostream>

#include "ExitStatus.h"
#include "SessionChoice.h"
#include "tools/verdles-host/recording/RecordedSession.h"

namespace VerdlesHost {

int RunCompareMode(const CompareArguments& arguments)
{
    RecordedSession recording;
    std::string error;
    if (!ReadRecording(arguments.recording, recording, error)) {
        std::cerr << "verdles-host: " << error << "\n";
        return kExitUsage;
    }
    // A plug-in named in the arguments wins over the recorded path. Whichever is chosen goes
    // through the same path check before anything is replayed.
    const std::string plugin = arguments.plugin.empty() ? recording.pluginPath : arguments.plugin;
    const std::string problem = PluginPathProblem(plugin);
    if (!problem.empty()) {
        std::cerr << "verdles-host: " << problem << "\n";
        return kExitUsage;
    }
    SessionOptions options;
    options.limits = arguments.limits;
    options.inProcess = arguments.inProcess;
    const ComparisonResult result = CompareRecording(recording, plugin, options, error);
    // Tested before the result is used, so a comparison that could not be made is not reported as
    // a difference.
    if (!error.empty()) {
        std::cerr << "verdles-host: " << error << "\n";
        return kExitUsage;
    }
    WriteComparison(std::cout, result, arguments.json);
    return result.same ? kExitPassed : kExitFailed;
}

}  // namespace VerdlesHost
