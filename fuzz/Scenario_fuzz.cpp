// Feeds arbitrary bytes to the host simulator's scenario loader as a
// scenario document, then turns every step it accepts into the record the
// tool would hand the plug-in, and builds the services the scenario
// declares.
#include <cstddef>
#include <cstdint>
#include <string>

// The tool's headers by their path from here, which every build can follow.
#include "tools/verdles-host/player/Services.h"
#include "tools/verdles-host/scenario/Scenario.h"
#include "tools/verdles-host/session/SessionRunner.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string input(reinterpret_cast<const char*>(data), size);
    VerdlesHost::Scenario scenario;
    std::string error;
    if (!VerdlesHost::ParseScenario(input, "/nonexistent/scenarios", scenario, error)) {
        return 0;
    }
    for (const VerdlesHost::Step& step : scenario.steps) {
        if (step.kind == VerdlesHost::Step::Kind::Send) {
            (void)VerdlesHost::MessageOfStep(scenario, step);
        }
    }
    const VerdlesHost::Services services(scenario);
    (void)services.lifelines();
    return 0;
}
