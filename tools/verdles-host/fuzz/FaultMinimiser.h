// FaultMinimiser.h — the smallest input found that still fails the same
// way: steps dropped one at a time, then each message's payload shrunk
// (elements dropped, attributes dropped, texts halved) and its record
// fields, flags and version put back to their defaults, each change kept
// only when the input still fails. At most `budget` sessions are run.
//
//   Scenario small = MinimiseFault(input, [&](const Scenario& s) { return signatureOf(run(s)) == wanted; }, 300);
#ifndef VERDLES_TOOLS_VERDLESHOST_FUZZ_FAULTMINIMISER_H
#define VERDLES_TOOLS_VERDLESHOST_FUZZ_FAULTMINIMISER_H

#include <cstddef>
#include <functional>

#include "tools/verdles-host/scenario/Scenario.h"

namespace VerdlesHost {

using FailsAlike = std::function<bool(const Scenario&)>;

Scenario MinimiseFault(const Scenario& failing, const FailsAlike& failsAlike, std::size_t budget);

}  // namespace VerdlesHost

#endif  // VERDLES_TOOLS_VERDLESHOST_FUZZ_FAULTMINIMISER_H
