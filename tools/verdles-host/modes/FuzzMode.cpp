/*
 * Runs the fuzzer on one plug-in and scenario and reports what it found. RunFuzzMode picks the
 * session, refuses a scenario that offers nothing to mutate, fills the options and lets Fuzzer
 * run. The FuzzResult then goes to one of two writers, a readable summary or JSON lines. Problems
 * that prevent a run give kExitUsage, and faults found give kExitFailed.
 */
#include "FuzzMode.h"

#include <iomanip>
#include <iostream>

#include "ExitStatus.h"
#include "tools/verdles-host/fuzz/Fuzzer.h"
#include "tools/verdles-host/fuzz/ScenarioMutator.h"
#include "tools/verdles-host/json/JsonObject.h"

namespace VerdlesHost {

namespace {

void writeSummary(const FuzzResult& result)
{
    // A run that took no measurable time shows a rate of 0 instead of dividing by zero. For 300
    // runs in 1.5 seconds the rate is 200.
    const double perSecond = result.seconds > 0 ? static_cast<double>(result.runs) / result.seconds : 0;
    std::cout << "fuzz: " << result.runs << " runs in " << std::fixed << std::setprecision(1)
              << result.seconds << " s (" << perSecond << " runs/s), " << result.findings.size()
              << " distinct faults, corpus " << result.corpus << "\n";
    // std::fixed stays set on std::cout until it is cleared, and would otherwise apply to later
    // floating-point output as well.
    std::cout.unsetf(std::ios::floatfield);
    for (std::size_t at = 0; at < result.findings.size(); ++at) {
        const FuzzFinding& finding = result.findings[at];
        // Faults are numbered from 1. An empty path means that no scenario file was written, and
        // the reason is shown in place of the replay command.
        std::cout << "  fault " << at + 1 << " (run " << finding.run << ", after " << std::fixed
                  << std::setprecision(1) << finding.seconds << " s): " << finding.what << "\n    replay: "
                  << (finding.path.empty() ? "not written: " + finding.writeError
                                           : "verdles-host " + finding.path)
                  << "\n";
        std::cout.unsetf(std::ios::floatfield);
    }
    WriteCoverage(std::cout, result.coverage);
}

// Writes one line per fault, then the coverage, then the totals, so a reader can take the line of
// kind "fuzz" as the end. Time is in whole milliseconds with the rest cut off: 1.2345 seconds
// gives 1234.
void writeJson(const FuzzResult& result)
{
    for (const FuzzFinding& finding : result.findings) {
        std::cout << JsonObject()
                         .text("kind", "fault")
                         .text("signature", finding.signature)
                         .text("what", finding.what)
                         .text("scenario", finding.path)
                         .number("steps", static_cast<long long>(finding.steps))
                         .number("run", finding.run)
                         .str()
                  << "\n";
    }
    std::cout << CoverageJson(result.coverage) << "\n"
              << JsonObject()
                     .text("kind", "fuzz")
                     .number("runs", result.runs)
                     .number("milliseconds", static_cast<long long>(result.seconds * 1000))
                     .number("faults", static_cast<long long>(result.findings.size()))
                     .number("corpus", static_cast<long long>(result.corpus))
                     .str()
              << "\n";
}

}  // namespace

int RunFuzzMode(const FuzzArguments& arguments)
{
    // A copy, since the arguments are const. The plug-in path and session name used below come
    // from this copy, after ChooseSession has had it.
    SessionSelection selection = arguments.selection;
    Scenario scenario;
    if (!ChooseSession(selection, scenario, std::cerr)) {
        return kExitUsage;
    }
    // Checked before the Fuzzer is built, so a scenario without material ends as a usage error and
    // not as a run that found no faults.
    if (!CanMutate(scenario)) {
        std::cerr << "verdles-host: fuzz: " << SessionName(selection, scenario)
                  << " sends no message and lists no <commands>: nothing to mutate\n";
        return kExitUsage;
    }
    FuzzOptions options;
    options.seed = static_cast<std::uint64_t>(arguments.seed);
    options.seconds = arguments.seconds;
    options.maxRuns = arguments.runs;
    options.limits = arguments.limits;
    options.findingsDir = AbsolutePath(arguments.findings);
    // With JSON asked for, progress moves to std::cerr so that this function's progress text does
    // not mix with the JSON lines on std::cout.
    std::ostream& progress = arguments.json ? std::cerr : std::cout;
    progress << "fuzz: " << selection.plugin << " with " << SessionName(selection, scenario) << ", seed "
             << arguments.seed << "\n";
    // Shows the opening line, with the seed, before the run begins.
    progress.flush();
    Fuzzer fuzzer(scenario, selection.plugin, options, progress);
    const FuzzResult result = fuzzer.run();
    // A load error means that nothing was judged, so neither writer runs and the status is not
    // that of a found fault.
    if (!result.loadError.empty()) {
        std::cerr << "verdles-host: " << result.loadError << "\n";
        return kExitUsage;
    }
    if (arguments.json) {
        writeJson(result);
    } else {
        writeSummary(result);
    }
    return result.findings.empty() ? kExitPassed : kExitFailed;
}

}  // namespace VerdlesHost
