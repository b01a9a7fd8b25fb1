// JunitWriter.h — a result file in the JUnit XML form that CI servers read
// (`--junit FILE.xml`): one <testsuite> in a <testsuites>, one <testcase>
// per check or expectation; a failed one holds a <failure> (an expectation
// or a check that did not hold), an <error> (a crash, a time limit, a
// session that ended early) or a <skipped>, each with its reason as the
// message and the details (expected against actual) as its text.
//
//   std::vector<JunitCase> cases = JunitCasesOfSession(record);
//   WriteJunit("/tmp/r.xml", "verdles-host session", record.scenarioName, cases, error);
#ifndef VERDLES_TOOLS_VERDLESHOST_OUTPUT_JUNITWRITER_H
#define VERDLES_TOOLS_VERDLESHOST_OUTPUT_JUNITWRITER_H

#include <string>
#include <vector>

#include "tools/verdles-host/session/SessionRecord.h"

namespace VerdlesHost {

struct JunitCase {
    enum class Result { Passed, Failed, Error, Skipped };
    std::string name;
    std::string className;
    Result result = Result::Passed;
    std::string type;     // failure or error: "failed", "crashed", "timed-out", ...
    std::string message;  // why
    std::string details;  // the element's text: expected and actual, faults
};

/* The session's expectations, then a case for its contract checks and one
   for its end. */
std::vector<JunitCase> JunitCasesOfSession(const SessionRecord& record);

/* The document; texts that XML cannot hold (control characters, invalid
   UTF-8) become U+FFFD. */
std::string JunitDocument(const std::string& suite, const std::vector<JunitCase>& cases);

bool WriteJunit(const std::string& path, const std::string& suite, const std::vector<JunitCase>& cases,
                std::string& error);

}  // namespace VerdlesHost

#endif  // VERDLES_TOOLS_VERDLESHOST_OUTPUT_JUNITWRITER_H
