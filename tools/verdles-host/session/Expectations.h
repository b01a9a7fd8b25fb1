// Expectations.h — checks a session against what its scenario expects: that
// messages with given fields reached a service (anywhere, a number of
// times, or in a given order), that the plug-in answered a step with a
// given text, that nothing reached a service.
#ifndef VERDLES_TOOLS_VERDLESHOST_SESSION_EXPECTATIONS_H
#define VERDLES_TOOLS_VERDLESHOST_SESSION_EXPECTATIONS_H

#include <vector>

#include "SessionRecord.h"
#include "tools/verdles-host/output/PayloadFormatter.h"
#include "tools/verdles-host/scenario/Scenario.h"

namespace VerdlesHost {

/* One result per expectation, in order; each failed one says why (with
   secrets masked by `formatter`). */
std::vector<ExpectationResult> EvaluateExpectations(const std::vector<Expectation>& expectations,
                                                    const SessionRecord& record,
                                                    const PayloadFormatter& formatter);

/* The default name of an expectation: what it asks for, in words. */
std::string DescribeExpectation(const Expectation& expectation);

}  // namespace VerdlesHost

#endif  // VERDLES_TOOLS_VERDLESHOST_SESSION_EXPECTATIONS_H
