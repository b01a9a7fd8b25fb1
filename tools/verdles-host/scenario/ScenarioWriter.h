// ScenarioWriter.h — a scenario written back as a scenario file: what the
// fuzzer keeps of an input that failed and what the shell saves. Reading
// the text again gives the same scenario: every payload as the element or
// text it is when XML holds it unchanged, else as base64 (encoding="base64"),
// and every path absolute, so that the file works from any folder.
//
//   std::string text, error;
//   if (!WriteScenario(scenario, text, error)) fail(error);
//   SaveScenarioFile(scenario, "repro.xml", error);   // `verdles-host repro.xml` replays it
#ifndef VERDLES_TOOLS_VERDLESHOST_SCENARIO_SCENARIOWRITER_H
#define VERDLES_TOOLS_VERDLESHOST_SCENARIO_SCENARIOWRITER_H

#include <string>

#include "Scenario.h"

namespace VerdlesHost {

/* The scenario as the text of a scenario file. False, with why, when a
   value cannot be written so that it reads back the same (a record field
   or a name that XML cannot hold). */
bool WriteScenario(const Scenario& scenario, std::string& text, std::string& error);
/* WriteScenario into `path`, replaced atomically. */
bool SaveScenarioFile(const Scenario& scenario, const std::string& path, std::string& error);

/* Whether two scenarios play the same steps (kind, id, texts, record fields,
   flags and versions) and list the same commands. */
bool SameSteps(const Scenario& left, const Scenario& right);

}  // namespace VerdlesHost

#endif  // VERDLES_TOOLS_VERDLESHOST_SCENARIO_SCENARIOWRITER_H
