// SessionRunner.h — plays one scenario against a loaded plug-in: the
// simulated host calls initialize, processMessage and finalize as the
// scenario's steps say, the services answer every message the plug-in
// sends, and every event is recorded (and handed to a sink as each host
// call completes). Ends by unloading the plug-in.
//
//   SessionRunner runner(scenario, std::move(plugin), formatter);
//   SessionRecord record = runner.run(&traceWriter);
#ifndef VERDLES_TOOLS_VERDLESHOST_SESSIONRUNNER_H
#define VERDLES_TOOLS_VERDLESHOST_SESSIONRUNNER_H

#include <memory>

#include "PayloadFormatter.h"
#include "PluginLibrary.h"
#include "Scenario.h"
#include "SessionRecord.h"

namespace VerdlesHost {

class SessionRunner {
public:
    /* Takes ownership of the plug-in: it is unloaded at the end of run(). */
    SessionRunner(const Scenario& scenario, std::unique_ptr<PluginLibrary> plugin,
                  const PayloadFormatter& formatter);
    SessionRecord run(SessionSink* sink);

private:
    const Scenario& scenario;
    std::unique_ptr<PluginLibrary> plugin;
    const PayloadFormatter& formatter;
};

/* The record a scenario's send step hands to processMessage. */
MessageObject MessageOfStep(const Scenario& scenario, const Step& step);

}  // namespace VerdlesHost

#endif  // VERDLES_TOOLS_VERDLESHOST_SESSIONRUNNER_H
