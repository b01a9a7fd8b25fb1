// verdles-host — runs an applet plug-in without the container: loads it,
// plays the host and every service behind it, and shows what crosses the
// boundary. `verdles-host validate` checks any plug-in's boundary manners.
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <iostream>
#include <limits.h>
#include <string>

#include "DiagramWriter.h"
#include "JsonWriter.h"
#include "PayloadFormatter.h"
#include "PluginLibrary.h"
#include "Scenario.h"
#include "SessionRunner.h"
#include "TraceWriter.h"
#include "Validator.h"

namespace {

using namespace VerdlesHost;

const int kExitPassed = 0;
const int kExitFailed = 1;
const int kExitUsage = 2;

const char* const kUsage =
    "usage: verdles-host [PLUGIN.so] [--scenario FILE.xml] [--verbose] [--json]\n"
    "                    [--diagram FILE.svg] [--show-secrets]\n"
    "       verdles-host validate PLUGIN.so [--json] [--timeout SECONDS]\n"
    "       verdles-host --print-default-scenario\n"
    "       verdles-host --version\n"
    "\n"
    "Runs an applet plug-in under a simulated container host: the built-in\n"
    "default session, or the scenario FILE.xml. PLUGIN.so defaults to the\n"
    "scenario's <plugin>, then to libVerdlesPanel.so beside the tool's folder.\n"
    "  --verbose       full, indented payloads and every record field\n"
    "  --json          the events as JSON Lines instead of the trace\n"
    "  --diagram FILE  an SVG sequence diagram of the session\n"
    "  --show-secrets  show passwords, tokens and secrets instead of ***\n"
    "Exit status: 0 passed, 1 an expectation or contract check failed, 2 usage or load error.\n";

struct Options {
    bool validate = false;
    std::string plugin;
    std::string scenario;
    std::string diagram;
    bool verbose = false;
    bool json = false;
    bool showSecrets = false;
    double timeout = 10.0;
};

int usageError(const std::string& what)
{
    std::cerr << "verdles-host: " << what << "\n" << kUsage;
    return kExitUsage;
}

/* libVerdlesPanel.so in the build folder that holds tools/verdles-host. */
std::string bundledPlugin()
{
    char self[PATH_MAX] = {};
    const ssize_t length = readlink("/proc/self/exe", self, sizeof self - 1);
    if (length <= 0) {
        return std::string();
    }
    std::string dir(self, static_cast<std::size_t>(length));
    for (int up = 0; up < 2; ++up) {
        const std::size_t slash = dir.rfind('/');
        dir = slash == std::string::npos ? std::string() : dir.substr(0, slash);
    }
    const std::string candidate = dir + "/libVerdlesPanel.so";
    return access(candidate.c_str(), R_OK) == 0 ? candidate : std::string();
}

bool parseArguments(int argc, char** argv, Options& options, int& exitCode)
{
    int at = 1;
    if (argc > 1 && std::strcmp(argv[1], "validate") == 0) {
        options.validate = true;
        at = 2;
    }
    for (; at < argc; ++at) {
        const std::string argument = argv[at];
        auto value = [&](std::string& into) {
            if (at + 1 >= argc) {
                exitCode = usageError(argument + " needs a value");
                return false;
            }
            into = argv[++at];
            return true;
        };
        if (argument == "--help" || argument == "-h") {
            std::cout << kUsage;
            exitCode = kExitPassed;
            return false;
        } else if (argument == "--version") {
            std::cout << "verdles-host " << VERDLES_VERSION << "\n";
            exitCode = kExitPassed;
            return false;
        } else if (argument == "--print-default-scenario") {
            std::cout << DefaultScenarioText();
            exitCode = kExitPassed;
            return false;
        } else if (argument == "--scenario" && !options.validate) {
            if (!value(options.scenario)) return false;
        } else if (argument == "--diagram" && !options.validate) {
            if (!value(options.diagram)) return false;
        } else if (argument == "--timeout" && options.validate) {
            std::string text;
            if (!value(text)) return false;
            char* end = nullptr;
            options.timeout = std::strtod(text.c_str(), &end);
            if (end == text.c_str() || *end != '\0' || !(options.timeout > 0)) {
                exitCode = usageError("--timeout needs a number of seconds");
                return false;
            }
        } else if (argument == "--verbose" && !options.validate) {
            options.verbose = true;
        } else if (argument == "--json") {
            options.json = true;
        } else if (argument == "--show-secrets" && !options.validate) {
            options.showSecrets = true;
        } else if (!argument.empty() && argument[0] != '-' && options.plugin.empty()) {
            options.plugin = argument;
        } else {
            exitCode = usageError("unexpected argument \"" + argument + "\"");
            return false;
        }
    }
    if (options.validate && options.plugin.empty()) {
        exitCode = usageError("validate needs the plug-in to check");
        return false;
    }
    return true;
}

int runValidation(const Options& options)
{
    ValidatorOptions validatorOptions;
    validatorOptions.timeoutSeconds = options.timeout;
    const std::vector<CheckResult> results = ValidatePlugin(options.plugin, validatorOptions);
    if (options.json) {
        WriteCheckJson(std::cout, options.plugin, results);
    } else {
        WriteCheckTable(std::cout, options.plugin, results, TraceWriter::StdoutTakesColour());
    }
    for (const CheckResult& result : results) {
        if (!result.passed) {
            return kExitFailed;
        }
    }
    return kExitPassed;
}

int runSession(Options options)
{
    Scenario scenario;
    std::string error;
    if (options.scenario.empty()) {
        scenario = DefaultScenario();
    } else if (!LoadScenarioFile(options.scenario, scenario, error)) {
        std::cerr << "verdles-host: " << error << "\n";
        return kExitUsage;
    }
    if (options.plugin.empty()) {
        options.plugin = !scenario.pluginPath.empty() ? scenario.pluginPath : bundledPlugin();
    }
    if (options.plugin.empty()) {
        return usageError("no plug-in given, and no libVerdlesPanel.so beside the tool");
    }
    std::unique_ptr<PluginLibrary> plugin = PluginLibrary::Open(options.plugin, error);
    if (!plugin) {
        std::cerr << "verdles-host: " << error << "\n";
        return kExitUsage;
    }
    const PayloadFormatter formatter(options.showSecrets);
    TraceWriter trace(std::cout, options.verbose, TraceWriter::StdoutTakesColour());
    JsonWriter json(std::cout);
    SessionSink* sink = options.json ? static_cast<SessionSink*>(&json) : &trace;
    SessionRunner runner(scenario, std::move(plugin), formatter);
    const SessionRecord record = runner.run(sink);
    std::cout.flush();
    if (!options.diagram.empty() && !WriteSequenceDiagram(record, options.diagram, error)) {
        std::cerr << "verdles-host: " << error << "\n";
        return kExitUsage;
    }
    for (const std::string& fault : record.summary.faults) {
        std::cerr << "verdles-host: contract check failed: " << fault << "\n";
    }
    for (const ExpectationResult& result : record.expectations) {
        if (!result.passed) {
            std::cerr << "verdles-host: expectation failed: " << result.name << ": " << result.reason << "\n";
        }
    }
    return record.passed() ? kExitPassed : kExitFailed;
}

}  // namespace

int main(int argc, char** argv)
{
    try {
        Options options;
        int exitCode = kExitPassed;
        if (!parseArguments(argc, argv, options, exitCode)) {
            return exitCode;
        }
        return options.validate ? runValidation(options) : runSession(options);
    } catch (const std::exception& error) {
        std::cerr << "verdles-host: " << error.what() << "\n";
    }
    return kExitUsage;
}
