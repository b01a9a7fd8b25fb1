// ShellSession.h — the session of `verdles-host shell`, one typed line at a
// time: `send COMMAND [payload]` sends the plug-in a message and shows its
// reply and every message it caused, `reply SERVICE COMMAND [text]` scripts
// what a service answers from then on, `save FILE.xml` writes the session so
// far as a scenario with the replies seen as its expectations, `steps`
// lists the session, `finalize` ends it, `help` and `quit`.
//
// The plug-in runs in a process of its own, as in every session: each
// command plays the session so far again in a fresh process, with the new
// step last, and shows what the new step did. A crash or a hang thus ends
// one step, never the shell; the step that failed is left out of the
// session (an applet whose answers depend on more than the messages it got
// may answer differently on the replay). A scripted reply holds for the
// whole session, as a scenario's replies do: an earlier step that now gets
// another reply is named.
//
//   ShellSession shell(scenario, "libX.so", limits, std::cout);
//   shell.start();                                  // the scenario's steps, shown
//   while (shell.execute(line)) { ... }             // false after quit or finalize
#ifndef VERDLES_TOOLS_VERDLESHOST_SHELL_SHELLSESSION_H
#define VERDLES_TOOLS_VERDLESHOST_SHELL_SHELLSESSION_H

#include <map>
#include <ostream>
#include <set>
#include <string>
#include <vector>

#include "tools/verdles-host/output/TraceWriter.h"
#include "tools/verdles-host/sandbox/ChildProcess.h"
#include "tools/verdles-host/scenario/Scenario.h"

namespace VerdlesHost {

class ShellSession {
public:
    ShellSession(const Scenario& scenario, const std::string& pluginPath, const ChildLimits& limits,
                 std::ostream& out);

    /* Plays the scenario's steps (all but its finalize) and shows them;
       false when the plug-in could not be loaded. A crash in them leaves
       the session empty. */
    bool start();
    /* Runs one line; false when the shell should end. */
    bool execute(const std::string& line);

    /* What the line editor completes: the shell's commands, or after
       "send " the commands of the scenario and those sent so far, or after
       "reply " the services. */
    std::vector<std::string> completions(const std::string& lineBefore) const;

private:
    bool send(const std::string& arguments);
    bool reply(const std::string& arguments);
    bool save(const std::string& arguments);
    bool finalize();
    void listSteps() const;
    void help() const;
    /* Plays the session with `steps` after it and shows what they did;
       keeps them when the plug-in ran through them. */
    bool play(const std::vector<Step>& steps);
    void noteReply(const TraceEvent& call, std::size_t first);
    std::string uniqueID(const std::string& command) const;
    std::vector<std::string> services() const;
    std::map<std::string, ReplySpec>* repliesOf(const std::string& service);

    Scenario initial;  // as given: its steps are played by start()
    Scenario session;  // the steps so far, the services as scripted
    std::string plugin;
    ChildLimits limits;
    std::ostream& out;
    TraceWriter trace;
    std::vector<std::string> replies;  // the reply each step got, by step
    std::vector<bool> nullReplies;
    std::set<std::string> commandsSeen;                           // for completion
    std::map<std::string, std::set<std::string>> commandsSentTo;  // by service
    bool finished = false;
    bool loadFailed = false;
};

}  // namespace VerdlesHost

#endif  // VERDLES_TOOLS_VERDLESHOST_SHELL_SHELLSESSION_H
