/*
 * Plays one session and reports it. RunSessionMode chooses the scenario and the plug-in, hands a
 * trace or JSON sink to RunSession, then shows the plug-in's own output, writes the requested
 * files and names the failures on standard error. A load error ends the mode before any file is
 * written. Failed checks and expectations do not, so the files describe a failed session too.
 */
#include "SessionMode.h"

#include <iostream>

#include "ExitStatus.h"
#include "tools/verdles-host/output/DiagramWriter.h"
#include "tools/verdles-host/output/JsonWriter.h"
#include "tools/verdles-host/output/JunitWriter.h"
#include "tools/verdles-host/output/PayloadFormatter.h"
#include "tools/verdles-host/output/ReportWriter.h"
#include "tools/verdles-host/output/TerminalText.h"
#include "tools/verdles-host/output/TraceWriter.h"
#include "tools/verdles-host/recording/RecordedSession.h"
#include "tools/verdles-host/session/SessionRunner.h"

namespace VerdlesHost {

namespace {

void reportPluginOutput(const SessionOutcome& outcome)
{
    if (outcome.pluginOutputBytes == 0) {
        return;
    }
    std::cerr << "verdles-host: the plug-in wrote " << outcome.pluginOutputBytes
              << " bytes to its standard output and error:\n"
              << TerminalSafe(outcome.pluginOutput);
    // The count covers all that was written, the string what was kept of it: with 1000 of 1500
    // bytes kept, this reports 500 more.
    if (outcome.pluginOutputBytes > outcome.pluginOutput.size()) {
        std::cerr << "\n... (" << outcome.pluginOutputBytes - outcome.pluginOutput.size() << " bytes more)";
    }
    // Ends an unfinished last line, so that the next message starts on its own.
    if (!outcome.pluginOutput.empty() && outcome.pluginOutput.back() != '\n') {
        std::cerr << "\n";
    }
}

// Writes the files in turn and stops at the first that fails; those written before it are not
// removed here.
bool writeOutputs(const SessionArguments& arguments, const Scenario& scenario, const SessionRecord& record,
                  const PayloadFormatter& formatter)
{
    std::string error;
    if (!arguments.diagram.empty() && !WriteSequenceDiagram(record, arguments.diagram, error)) {
        std::cerr << "verdles-host: " << error << "\n";
        return false;
    }
    if (!arguments.report.empty() && !WriteReport(record, arguments.report, error)) {
        std::cerr << "verdles-host: " << error << "\n";
        return false;
    }
    if (!arguments.record.empty() && !WriteRecording(record, scenario, formatter, arguments.record, error)) {
        std::cerr << "verdles-host: " << error << "\n";
        return false;
    }
    if (!arguments.junit.empty() &&
        !WriteJunit(arguments.junit, "verdles-host session " + record.scenarioName,
                    JunitCasesOfSession(record), error)) {
        std::cerr << "verdles-host: " << error << "\n";
        return false;
    }
    return true;
}

}  // namespace

// Takes the arguments by value because ChooseSession fills in an empty plug-in path.
int RunSessionMode(SessionArguments arguments)
{
    Scenario scenario;
    if (!ChooseSession(arguments.selection, scenario, std::cerr)) {
        return kExitUsage;
    }
    const PayloadFormatter formatter(arguments.showSecrets);
    TraceWriter trace(std::cout, arguments.verbose, TraceWriter::StdoutTakesColour());
    JsonWriter json(std::cout);
    // Both sinks exist, but the session is given just one, so trace and JSON do not mix on
    // standard output.
    SessionSink* sink = arguments.json ? static_cast<SessionSink*>(&json) : &trace;
    SessionOptions options;
    options.limits = arguments.limits;
    options.inProcess = arguments.inProcess;
    options.play.faultSeed = arguments.faultSeed;
    const SessionOutcome outcome = RunSession(scenario, arguments.selection.plugin, options, formatter, sink);
    // Pushes the trace out before the messages on standard error, which keeps their order when
    // both go to one terminal.
    std::cout.flush();
    reportPluginOutput(outcome);
    if (!outcome.loadError.empty()) {
        std::cerr << "verdles-host: " << outcome.loadError << "\n";
        return kExitUsage;
    }
    const SessionRecord& record = outcome.record;
    if (!writeOutputs(arguments, scenario, record, formatter)) {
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

}  // namespace VerdlesHost
