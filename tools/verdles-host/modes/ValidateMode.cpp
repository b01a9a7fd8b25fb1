/*
 * Runs the boundary checks on a plug-in and reports them. RunValidateMode chooses the session,
 * tries whether the plug-in loads, then lets ValidatePlugin run the checks and prints each result
 * from a callback, as a table row or a JSON line. The collected results then give the totals, the
 * optional JUnit file and the exit status.
 */
#include "ValidateMode.h"

#include <iostream>

#include "ExitStatus.h"
#include "tools/verdles-host/output/JunitWriter.h"
#include "tools/verdles-host/output/TraceWriter.h"
#include "tools/verdles-host/validate/Validator.h"

namespace VerdlesHost {

namespace {

/* A check as a JUnit test case: a check that did not hold is a failure, one
   that crashed or ran out of time an error. */
JunitCase junitCaseOf(const CheckResult& result)
{
    JunitCase each{result.name, "verdles-host.validate", JunitCase::Result::Passed, "", "", ""};
    switch (result.outcome) {
    // Returns at once, so a passed case keeps its empty type and message; the other outcomes go on
    // to fill them.
    case CheckOutcome::Passed: return each;
    case CheckOutcome::Failed: each.result = JunitCase::Result::Failed; break;
    case CheckOutcome::Crashed:
    case CheckOutcome::TimedOut: each.result = JunitCase::Result::Error; break;
    case CheckOutcome::Skipped: each.result = JunitCase::Result::Skipped; break;
    }
    each.type = CheckOutcomeName(result.outcome);
    each.message = result.reason;
    return each;
}

bool writeJunit(const std::string& path, const std::string& session, const std::vector<CheckResult>& results)
{
    std::vector<JunitCase> cases;
    cases.reserve(results.size());
    for (const CheckResult& result : results) {
        cases.push_back(junitCaseOf(result));
    }
    std::string error;
    if (!WriteJunit(path, "verdles-host validate with " + session, cases, error)) {
        std::cerr << "verdles-host: " << error << "\n";
        return false;
    }
    return true;
}

}  // namespace

int RunValidateMode(ValidateArguments arguments)
{
    // Answered before a session is chosen, so listing the checks needs no plug-in.
    if (arguments.list) {
        WriteCheckList(std::cout);
        return kExitPassed;
    }
    Scenario scenario;
    if (!ChooseSession(arguments.selection, scenario, std::cerr)) {
        return kExitUsage;
    }
    const std::string& plugin = arguments.selection.plugin;
    std::string loadError;
    std::string missingExports;
    // A plug-in that does not load is a usage error here, not a row of failed checks. Missing
    // exports are collected separately and passed on to ValidatePlugin.
    if (!CheckPluginLoads(plugin, arguments.limits, loadError, missingExports)) {
        std::cerr << "verdles-host: " << loadError << "\n";
        return kExitUsage;
    }
    ValidatorOptions options;
    options.limits = arguments.limits;
    options.checks = arguments.checks;
    options.skips = arguments.skips;
    options.jobs = arguments.jobs;
    options.inProcess = arguments.inProcess;
    const std::string session = SessionName(arguments.selection, scenario);
    CheckTable table(std::cout, TraceWriter::StdoutTakesColour());
    if (!arguments.json) {
        table.header(plugin, session);
    }
    // The callback prints while the checks run; the returned list serves the summary afterwards.
    const std::vector<CheckResult> results =
        ValidatePlugin(plugin, scenario, options, missingExports, [&](const CheckResult& result) {
            if (arguments.json) {
                WriteCheckJsonLine(std::cout, result);
            } else {
                table.row(result);
            }
        });
    if (arguments.json) {
        WriteCheckJsonResult(std::cout, plugin, session, results);
    } else {
        table.totals(results);
    }
    // A JUnit file that cannot be written gives the usage status, even when the checks passed.
    if (!arguments.junit.empty() && !writeJunit(arguments.junit, session, results)) {
        return kExitUsage;
    }
    return ValidationPassed(results) ? kExitPassed : kExitFailed;
}

}  // namespace VerdlesHost
