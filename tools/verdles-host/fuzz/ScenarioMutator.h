// ScenarioMutator.h — a fuzzer's input made from a scenario: one to four
// changes to the messages the host sends (a payload mutated, a record field
// replaced or back to its default, a flag or the record version changed, a
// message repeated, dropped, or one of the <commands> list added with its
// sample payload). Initialize, finalize and the services stay as they are;
// the expectations are dropped, since a changed message changes the
// replies they describe.
//
//   std::mt19937_64 random(seed);
//   if (!CanMutate(scenario)) fail("nothing to mutate");
//   Scenario input = MutateScenario(scenario, random);
#ifndef VERDLES_TOOLS_VERDLESHOST_FUZZ_SCENARIOMUTATOR_H
#define VERDLES_TOOLS_VERDLESHOST_FUZZ_SCENARIOMUTATOR_H

#include <random>

#include "tools/verdles-host/scenario/Scenario.h"

namespace VerdlesHost {

/* Whether the scenario sends a message or lists a command. */
bool CanMutate(const Scenario& scenario);

Scenario MutateScenario(const Scenario& parent, std::mt19937_64& random);

}  // namespace VerdlesHost

#endif  // VERDLES_TOOLS_VERDLESHOST_FUZZ_SCENARIOMUTATOR_H
