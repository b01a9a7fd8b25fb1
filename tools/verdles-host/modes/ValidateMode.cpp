#include "ValidateMode.h"

#include <iostream>

#include "ExitStatus.h"
#include "tools/verdles-host/output/TraceWriter.h"
#include "tools/verdles-host/validate/Validator.h"

namespace VerdlesHost {

int RunValidateMode(ValidateArguments arguments)
{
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
    return ValidationPassed(results) ? kExitPassed : kExitFailed;
}

}  // namespace VerdlesHost
