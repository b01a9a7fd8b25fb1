/*
 * Turns a session's outcome into a JUnit XML file. JunitCasesOfSession maps the record to cases,
 * JunitDocument counts them and joins their elements, and WriteJunit puts the document on disk.
 * Names, messages and details pass through xmlText on their way in, which is what keeps the
 * document well formed whatever the plug-in returned. The functions share no state, so a caller
 * may also build its own list of cases.
 */
#include "JunitWriter.h"

#include <utf8proc.h>

#include <fstream>

#include "PayloadFormatter.h"

namespace VerdlesHost {

namespace {

const char* const kReplacement = "\xEF\xBF\xBD";

/* The text with every character XML 1.0 cannot carry replaced, escaped. */
std::string xmlText(const std::string& text)
{
    std::string valid;
    valid.reserve(text.size());
    const auto* bytes = reinterpret_cast<const utf8proc_uint8_t*>(text.data());
    std::size_t at = 0;
    while (at < text.size()) {
        utf8proc_int32_t code = -1;
        const utf8proc_ssize_t length =
            utf8proc_iterate(bytes + at, static_cast<utf8proc_ssize_t>(text.size() - at), &code);
        // Not a valid UTF-8 sequence here. Moving on by a single byte finds the next valid
        // character again, at the price of one replacement per bad byte: a three-byte character
        // cut off after two bytes gives two.
        if (length <= 0) {
            valid += kReplacement;
            ++at;
            continue;
        }
        const bool allowed = code == 0x9 || code == 0xA || code == 0xD || (code >= 0x20 && code < 0xFFFE);
        if (allowed) {
            valid.append(text, at, static_cast<std::size_t>(length));
        } else {
            valid += kReplacement;
        }
        at += static_cast<std::size_t>(length);
    }
    return PayloadFormatter::EscapeMarkup(valid);
}

// Starts with a space so that calls can be joined directly behind an element name: "tests" and "3"
// give a space and then tests="3". The name is written as it is, so it must be a valid XML name.
std::string attribute(const char* name, const std::string& value)
{
    return std::string(" ") + name + "=\"" + xmlText(value) + "\"";
}

std::size_t countOf(const std::vector<JunitCase>& cases, JunitCase::Result result)
{
    std::size_t count = 0;
    for (const JunitCase& each : cases) {
        count += each.result == result ? 1 : 0;
    }
    return count;
}

std::string caseElement(const JunitCase& each)
{
    std::string xml = "    <testcase" + attribute("name", each.name) + attribute("classname", each.className);
    if (each.result == JunitCase::Result::Passed) {
        return xml + "/>\n";
    }
    const char* element = each.result == JunitCase::Result::Failed  ? "failure"
                          : each.result == JunitCase::Result::Error ? "error"
                                                                    : "skipped";
    // The inner element's start tag stays open here, because whether it closes itself or holds
    // text depends on the details below.
    xml += ">\n      <" + std::string(element) + attribute("message", each.message);
    // A skipped case carries a message but no type.
    if (each.result != JunitCase::Result::Skipped) {
        xml += attribute("type", each.type);
    }
    xml += each.details.empty() ? "/>\n" : ">" + xmlText(each.details) + "</" + element + ">\n";
    return xml + "    </testcase>\n";
}

}  // namespace

// Returns at least two cases, even for a session without expectations: the contract checks and the
// end are added in any event.
std::vector<JunitCase> JunitCasesOfSession(const SessionRecord& record)
{
    const std::string className = "verdles-host.session." + record.scenarioName;
    std::vector<JunitCase> cases;
    for (const ExpectationResult& result : record.expectations) {
        JunitCase each{result.name, className, JunitCase::Result::Passed, "", "", ""};
        if (!result.passed) {
            // The short reason becomes an attribute and the two-line comparison becomes element
            // text, since XML parsers turn a line break inside an attribute into a space.
            each.result = JunitCase::Result::Failed;
            each.type = "expectation";
            each.message = result.reason;
            each.details = "expected: " + result.expected + "\nactual:   " + result.actual;
        }
        cases.push_back(each);
    }
    JunitCase contract{"contract checks", className, JunitCase::Result::Passed, "", "", ""};
    // All faults fold into one failed case, so three faults count as one failure. The first serves
    // as the message and the details list each on its own line.
    if (!record.summary.faults.empty()) {
        contract.result = JunitCase::Result::Failed;
        contract.type = "contract";
        contract.message = record.summary.faults.front();
        for (const std::string& fault : record.summary.faults) {
            contract.details += fault + "\n";
        }
    }
    cases.push_back(contract);
    JunitCase end{"the session plays to its end", className, JunitCase::Result::Passed, "", "", ""};
    // A non-empty end means the session stopped early. It counts under errors, not failures, and
    // must read on from "the plug-in ".
    if (!record.end.empty()) {
        end.result = JunitCase::Result::Error;
        end.type = "ended-early";
        end.message = "the plug-in " + record.end;
    }
    cases.push_back(end);
    return cases;
}

std::string JunitDocument(const std::string& suite, const std::vector<JunitCase>& cases)
{
    // Used for both the outer and the inner element, whose totals agree because there is one
    // suite. Passed cases have no count of their own: 4 tests with 1 failure and 1 error leave 2
    // passed.
    const std::string counts =
        attribute("tests", std::to_string(cases.size())) +
        attribute("failures", std::to_string(countOf(cases, JunitCase::Result::Failed))) +
        attribute("errors", std::to_string(countOf(cases, JunitCase::Result::Error))) +
        attribute("skipped", std::to_string(countOf(cases, JunitCase::Result::Skipped)));
    std::string xml = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<testsuites" + attribute("name", suite) +
                      counts + ">\n  <testsuite" + attribute("name", suite) + counts + ">\n";
    for (const JunitCase& each : cases) {
        xml += caseElement(each);
    }
    return xml + "  </testsuite>\n</testsuites>\n";
}

bool WriteJunit(const std::string& path, const std::string& suite, const std::vector<JunitCase>& cases,
                std::string& error)
{
    std::ofstream file(path, std::ios::binary | std::ios::trunc);
    file << JunitDocument(suite, cases);
    // Closed before the check because buffered data may not reach the disk until then. A failed
    // open, write or close each leaves the stream in a failed state, so one test covers all three.
    file.close();
    if (!file) {
        error = path + ": cannot be written";
        return false;
    }
    return true;
}

}  // namespace VerdlesHost
