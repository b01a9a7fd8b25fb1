// CommandCoverage.h — which of the applet's commands a session (or every
// session of a fuzz run) sent, and what the applet answered each time: an
// empty reply, an error, or a text. The scenario's <commands> list names
// the commands that should be sent; a command the list names and no session
// sent is "never sent", which `--min-coverage` turns into a failure.
//
//   CommandCoverage coverage(scenario.commands);
//   coverage.add(outcome.record);
//   WriteCoverage(std::cout, coverage);         // a table, one command a line
//   if (!coverage.neverSent().empty()) fail();
//
// An error reply is a null reply, a call that never returned, one of the
// framework's failure texts ("InvalidArguments", "Undefined") or an XML
// document whose root element is <error> or <undefined>.
#ifndef VERDLES_TOOLS_VERDLESHOST_COVERAGE_COMMANDCOVERAGE_H
#define VERDLES_TOOLS_VERDLESHOST_COVERAGE_COMMANDCOVERAGE_H

#include <cstddef>
#include <ostream>
#include <string>
#include <vector>

#include "tools/verdles-host/scenario/Scenario.h"
#include "tools/verdles-host/session/SessionRecord.h"

namespace VerdlesHost {

enum class ReplyClass { Empty, Error, Text };

/* What kind of answer a host call into the plug-in got. */
ReplyClass ClassifyReply(const TraceEvent& call);

struct CommandTally {
    std::string command;
    bool listed = false;  // named by the scenario's <commands>
    std::size_t sent = 0;
    std::size_t empty = 0;
    std::size_t error = 0;
    std::size_t text = 0;
};

class CommandCoverage {
public:
    explicit CommandCoverage(const std::vector<CommandSpec>& listed);

    /* Counts every processMessage call of the session. */
    void add(const SessionRecord& record);

    /* The listed commands in their order, then the others in the order they
       were first sent. */
    const std::vector<CommandTally>& tallies() const { return commands; }
    std::size_t listedCount() const { return listed; }
    std::vector<std::string> neverSent() const;

private:
    CommandTally& tallyOf(const std::string& command);

    std::vector<CommandTally> commands;
    std::size_t listed = 0;
};

/* The table: how many listed commands were sent, then one line per
   command with its replies by kind. */
void WriteCoverage(std::ostream& out, const CommandCoverage& coverage);
/* The same as one JSON line of kind "coverage". */
std::string CoverageJson(const CommandCoverage& coverage);

}  // namespace VerdlesHost

#endif  // VERDLES_TOOLS_VERDLESHOST_COVERAGE_COMMANDCOVERAGE_H
