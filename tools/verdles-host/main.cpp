// verdles-host — runs an applet plug-in without the container: loads it,
// plays the host and every service behind it, and shows what crosses the
// boundary. `verdles-host validate` checks any plug-in's boundary manners;
// `verdles-host compare` replays a recorded session against a build.
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <iostream>
#include <limits.h>
#include <string>

#include "tools/verdles-host/output/DiagramWriter.h"
#include "tools/verdles-host/output/JsonWriter.h"
#include "tools/verdles-host/output/PayloadFormatter.h"
#include "tools/verdles-host/output/ReportWriter.h"
#include "tools/verdles-host/output/TraceWriter.h"
#include "tools/verdles-host/recording/RecordedSession.h"
#include "tools/verdles-host/sandbox/ChildProcess.h"
#include "tools/verdles-host/scenario/Scenario.h"
#include "tools/verdles-host/session/SessionRunner.h"
#include "tools/verdles-host/validate/Validator.h"

namespace {

using namespace VerdlesHost;

const int kExitPassed = 0;
const int kExitFailed = 1;
const int kExitUsage = 2;

const char* const kUsage =
    "usage: verdles-host [PLUGIN.so] [--scenario FILE.xml | --applet-id ID] [--verbose] [--json]\n"
    "                    [--diagram FILE.svg] [--report FILE.html] [--record FILE.jsonl]\n"
    "                    [--faults SEED] [--show-secrets] [LIMITS]\n"
    "       verdles-host validate PLUGIN.so [--scenario FILE.xml | --applet-id ID] [--json]\n"
    "                    [--check NAME]... [-j N] [--in-process] [LIMITS]\n"
    "       verdles-host validate --list\n"
    "       verdles-host compare FILE.jsonl [PLUGIN.so] [--json] [LIMITS]\n"
    "       verdles-host --print-default-scenario\n"
    "       verdles-host --version\n"
    "\n"
    "Runs an applet plug-in under a simulated container host, in a process of its\n"
    "own: the scenario FILE.xml, or without one the panel's default session (for\n"
    "libVerdlesPanel.so) or a generic session (initialize as the applet id taken\n"
    "from the file name or --applet-id, one unknown command, finalize). PLUGIN.so\n"
    "defaults to the scenario's <plugin>, then to libVerdlesPanel.so beside the\n"
    "tool's folder.\n"
    "  --verbose          full, indented payloads and every record field\n"
    "  --json             the events as JSON Lines instead of the trace\n"
    "  --diagram FILE     an SVG sequence diagram of the session\n"
    "  --report FILE      one self-contained HTML page: diagram, steps, payloads, results\n"
    "  --record FILE      the session as JSON Lines, for `compare`\n"
    "  --faults SEED      replace service replies by the seed's reproducible fault plan\n"
    "  --show-secrets     show passwords, tokens and secrets instead of ***\n"
    "validate runs every check (--list names them) in a process of its own, in\n"
    "parallel, and prints passed, failed, crashed, timed-out or skipped for each:\n"
    "  --check NAME       only this check (repeatable)\n"
    "  -j N               checks at once (default: the number of cores)\n"
    "  --in-process       run the checks in the tool's own process, for debugging\n"
    "compare replays a recording's host calls and service replies against\n"
    "PLUGIN.so (default: the recorded one) and prints what it sent and answered\n"
    "differently.\n"
    "LIMITS, for the plug-in's process (session, compare) or each check (validate):\n"
    "  --timeout SECONDS            wall time per host call, or per check (default 10)\n"
    "  --memory-limit MIB           resident memory (default 2048)\n"
    "  --address-space-limit MIB    address space (default 16384; not in the sanitizer build)\n"
    "  --cpu-limit SECONDS          CPU time (default 60)\n"
    "  --output-limit MIB           what the plug-in writes (default 64)\n"
    "Exit status: 0 passed; 1 an expectation, a contract check or a check failed,\n"
    "crashed or timed out, the plug-in ended the session early, or compare found\n"
    "a difference; 2 a usage, scenario, recording or load error.\n";

enum class Mode { Session, Validate, Compare };

struct Options {
    Mode mode = Mode::Session;
    std::string plugin;
    std::string scenario;
    std::string appletID;
    std::string diagram;
    std::string report;
    std::string record;
    std::string recording;  // compare's input
    bool verbose = false;
    bool json = false;
    bool showSecrets = false;
    bool list = false;
    bool inProcess = false;
    int faultSeed = -1;
    std::vector<std::string> checks;
    unsigned jobs = 0;
    ChildLimits limits;
};

int usageError(const std::string& what)
{
    std::cerr << "verdles-host: " << what << "\n" << kUsage;
    return kExitUsage;
}

/* An output path made absolute now, before any plug-in can change the
   working directory. */
std::string absolute(const std::string& path)
{
    if (path.empty() || path[0] == '/') {
        return path;
    }
    char cwd[PATH_MAX] = {};
    return getcwd(cwd, sizeof cwd) != nullptr ? std::string(cwd) + "/" + path : path;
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

bool positiveNumber(const std::string& text, double& number)
{
    char* end = nullptr;
    number = std::strtod(text.c_str(), &end);
    return end != text.c_str() && *end == '\0' && number > 0;
}

bool parseArguments(int argc, char** argv, Options& options, int& exitCode)
{
    int at = 1;
    if (argc > 1 && std::strcmp(argv[1], "validate") == 0) {
        options.mode = Mode::Validate;
        at = 2;
    } else if (argc > 1 && std::strcmp(argv[1], "compare") == 0) {
        options.mode = Mode::Compare;
        at = 2;
    }
    const bool session = options.mode == Mode::Session;
    const bool validate = options.mode == Mode::Validate;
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
        auto number = [&](double& into) {
            std::string text;
            if (!value(text)) {
                return false;
            }
            if (!positiveNumber(text, into)) {
                exitCode = usageError(argument + " needs a positive number");
                return false;
            }
            return true;
        };
        auto size = [&](std::size_t& into) {
            double count = 0;
            if (!number(count)) {
                return false;
            }
            into = static_cast<std::size_t>(count);
            return true;
        };
        double count = 0;
        if (argument == "--help" || argument == "-h") {
            std::cout << kUsage << "\nThe checks of validate:\n";
            WriteCheckList(std::cout);
            exitCode = kExitPassed;
            return false;
        } else if (argument == "--version") {
            std::cout << "verdles-host " << VERDLES_VERSION << "\n";
            exitCode = kExitPassed;
            return false;
        } else if (argument == "--print-default-scenario" && session) {
            std::cout << DefaultScenarioText();
            exitCode = kExitPassed;
            return false;
        } else if (argument == "--scenario" && options.mode != Mode::Compare) {
            if (!value(options.scenario))
                return false;
        } else if (argument == "--applet-id" && options.mode != Mode::Compare) {
            if (!value(options.appletID))
                return false;
        } else if (argument == "--diagram" && session) {
            if (!value(options.diagram))
                return false;
        } else if (argument == "--report" && session) {
            if (!value(options.report))
                return false;
        } else if (argument == "--record" && session) {
            if (!value(options.record))
                return false;
        } else if (argument == "--faults" && session) {
            std::string text;
            if (!value(text))
                return false;
            char* end = nullptr;
            const long seed = std::strtol(text.c_str(), &end, 10);
            if (end == text.c_str() || *end != '\0' || seed < 0 || seed > 0x7fffffffL) {
                exitCode = usageError("--faults needs a seed, a whole number from 0");
                return false;
            }
            options.faultSeed = static_cast<int>(seed);
        } else if (argument == "--timeout") {
            if (!number(options.limits.timeoutSeconds))
                return false;
        } else if (argument == "--cpu-limit") {
            if (!number(options.limits.cpuSeconds))
                return false;
        } else if (argument == "--memory-limit") {
            if (!size(options.limits.memoryMiB))
                return false;
        } else if (argument == "--address-space-limit") {
            if (!size(options.limits.addressSpaceMiB))
                return false;
        } else if (argument == "--output-limit") {
            if (!size(options.limits.outputMiB))
                return false;
        } else if (argument == "--check" && validate) {
            std::string name;
            if (!value(name))
                return false;
            options.checks.push_back(name);
        } else if (argument == "-j" && validate) {
            if (!number(count))
                return false;
            options.jobs = static_cast<unsigned>(count);
        } else if (argument == "--in-process" && validate) {
            options.inProcess = true;
        } else if (argument == "--list" && validate) {
            options.list = true;
        } else if (argument == "--verbose" && session) {
            options.verbose = true;
        } else if (argument == "--json") {
            options.json = true;
        } else if (argument == "--show-secrets" && session) {
            options.showSecrets = true;
        } else if (!argument.empty() && argument[0] != '-' && options.mode == Mode::Compare &&
                   options.recording.empty()) {
            options.recording = argument;
        } else if (!argument.empty() && argument[0] != '-' && options.plugin.empty()) {
            options.plugin = argument;
        } else {
            exitCode = usageError("unexpected argument \"" + argument + "\"");
            return false;
        }
    }
    if (validate && options.plugin.empty() && !options.list) {
        exitCode = usageError("validate needs the plug-in to check");
        return false;
    }
    if (options.mode == Mode::Compare && options.recording.empty()) {
        exitCode = usageError("compare needs a recorded session");
        return false;
    }
    if (!options.scenario.empty() && !options.appletID.empty()) {
        exitCode = usageError("--scenario and --applet-id exclude each other");
        return false;
    }
    std::string unknown;
    if (!KnownChecks(options.checks, unknown)) {
        exitCode = usageError("no check is named \"" + unknown + "\" (validate --list names them)");
        return false;
    }
    options.diagram = absolute(options.diagram);
    options.report = absolute(options.report);
    options.record = absolute(options.record);
    return true;
}

/* The scenario to play and the plug-in to play it with; false after
   printing why. */
bool chooseSession(Options& options, Scenario& scenario)
{
    std::string error;
    if (!options.scenario.empty()) {
        if (!LoadScenarioFile(options.scenario, scenario, error)) {
            std::cerr << "verdles-host: " << error << "\n";
            return false;
        }
    }
    if (options.plugin.empty()) {
        options.plugin = !scenario.pluginPath.empty() ? scenario.pluginPath : bundledPlugin();
    }
    if (options.plugin.empty()) {
        std::cerr << "verdles-host: no plug-in given, and no libVerdlesPanel.so beside the tool\n";
        return false;
    }
    if (options.scenario.empty()) {
        if (!options.appletID.empty()) {
            scenario = GenericScenario(options.appletID);
        } else if (IsPanelLibrary(options.plugin)) {
            scenario = DefaultScenario();
        } else {
            scenario = GenericScenario(AppletIDFromPath(options.plugin));
        }
    }
    return true;
}

std::string sessionName(const Options& options, const Scenario& scenario)
{
    if (!options.scenario.empty()) {
        return "the scenario \"" + scenario.name + "\" (" + options.scenario + ")";
    }
    if (scenario.name == "generic") {
        return "the generic session (applet id " + scenario.appletID + ")";
    }
    return "the default session";
}

int runValidation(Options options)
{
    if (options.list) {
        WriteCheckList(std::cout);
        return kExitPassed;
    }
    Scenario scenario;
    if (!chooseSession(options, scenario)) {
        return kExitUsage;
    }
    std::string loadError;
    std::string missingExports;
    if (!CheckPluginLoads(options.plugin, options.limits, loadError, missingExports)) {
        std::cerr << "verdles-host: " << loadError << "\n";
        return kExitUsage;
    }
    ValidatorOptions validatorOptions;
    validatorOptions.limits = options.limits;
    validatorOptions.checks = options.checks;
    validatorOptions.jobs = options.jobs;
    validatorOptions.inProcess = options.inProcess;
    const std::string session = sessionName(options, scenario);
    CheckTable table(std::cout, TraceWriter::StdoutTakesColour());
    if (!options.json) {
        table.header(options.plugin, session);
    }
    const std::vector<CheckResult> results = ValidatePlugin(options.plugin, scenario, validatorOptions,
                                                            missingExports, [&](const CheckResult& result) {
                                                                if (options.json) {
                                                                    WriteCheckJsonLine(std::cout, result);
                                                                } else {
                                                                    table.row(result);
                                                                }
                                                            });
    if (options.json) {
        WriteCheckJsonResult(std::cout, options.plugin, session, results);
    } else {
        table.totals(results);
    }
    return ValidationPassed(results) ? kExitPassed : kExitFailed;
}

void reportPluginOutput(const SessionOutcome& outcome)
{
    if (outcome.pluginOutputBytes == 0) {
        return;
    }
    std::cerr << "verdles-host: the plug-in wrote " << outcome.pluginOutputBytes
              << " bytes to its standard output and error:\n"
              << outcome.pluginOutput;
    if (outcome.pluginOutputBytes > outcome.pluginOutput.size()) {
        std::cerr << "\n... (" << outcome.pluginOutputBytes - outcome.pluginOutput.size() << " bytes more)";
    }
    if (!outcome.pluginOutput.empty() && outcome.pluginOutput.back() != '\n') {
        std::cerr << "\n";
    }
}

bool writeOutputs(const Options& options, const Scenario& scenario, const SessionRecord& record,
                  const PayloadFormatter& formatter)
{
    std::string error;
    if (!options.diagram.empty() && !WriteSequenceDiagram(record, options.diagram, error)) {
        std::cerr << "verdles-host: " << error << "\n";
        return false;
    }
    if (!options.report.empty() && !WriteReport(record, options.report, error)) {
        std::cerr << "verdles-host: " << error << "\n";
        return false;
    }
    if (!options.record.empty() && !WriteRecording(record, scenario, formatter, options.record, error)) {
        std::cerr << "verdles-host: " << error << "\n";
        return false;
    }
    return true;
}

int runSession(Options options)
{
    Scenario scenario;
    if (!chooseSession(options, scenario)) {
        return kExitUsage;
    }
    const PayloadFormatter formatter(options.showSecrets);
    TraceWriter trace(std::cout, options.verbose, TraceWriter::StdoutTakesColour());
    JsonWriter json(std::cout);
    SessionSink* sink = options.json ? static_cast<SessionSink*>(&json) : &trace;
    SessionOptions sessionOptions;
    sessionOptions.limits = options.limits;
    sessionOptions.play.faultSeed = options.faultSeed;
    const SessionOutcome outcome = RunSession(scenario, options.plugin, sessionOptions, formatter, sink);
    std::cout.flush();
    reportPluginOutput(outcome);
    if (!outcome.loadError.empty()) {
        std::cerr << "verdles-host: " << outcome.loadError << "\n";
        return kExitUsage;
    }
    const SessionRecord& record = outcome.record;
    if (!writeOutputs(options, scenario, record, formatter)) {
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

int runCompare(const Options& options)
{
    RecordedSession recording;
    std::string error;
    if (!ReadRecording(options.recording, recording, error)) {
        std::cerr << "verdles-host: " << error << "\n";
        return kExitUsage;
    }
    const std::string plugin = options.plugin.empty() ? recording.pluginPath : options.plugin;
    const ComparisonResult result = CompareRecording(recording, plugin, options.limits, error);
    if (!error.empty()) {
        std::cerr << "verdles-host: " << error << "\n";
        return kExitUsage;
    }
    WriteComparison(std::cout, result, options.json);
    return result.same ? kExitPassed : kExitFailed;
}

}  // namespace

int main(int argc, char** argv)
{
    try {
        BecomeSubreaper();
        Options options;
        int exitCode = kExitPassed;
        if (!parseArguments(argc, argv, options, exitCode)) {
            return exitCode;
        }
        switch (options.mode) {
        case Mode::Validate: exitCode = runValidation(options); break;
        case Mode::Compare: exitCode = runCompare(options); break;
        case Mode::Session: exitCode = runSession(options); break;
        }
        KillRemainingChildren();
        return exitCode;
    } catch (const std::exception& error) {
        std::cerr << "verdles-host: " << error.what() << "\n";
    }
    KillRemainingChildren();
    return kExitUsage;
}
