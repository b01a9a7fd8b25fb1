/*
 * Keeps a session as a list of steps and replays that list, plus the new step, for each send or
 * finalize. execute() splits a typed line and hands it to a command; send() and finalize() build a
 * step and give it to play(), which adopts it only when the run came to its end. reply() changes
 * the scripted services inside the same session, so its effect shows at the next play. The replies
 * that play() records by step index are what listSteps() prints and save() writes as expectations.
 */
#include "ShellSession.h"

#include <algorithm>
#include <sstream>

#include "tools/verdles-host/modes/SessionChoice.h"
#include "tools/verdles-host/player/Services.h"
#include "tools/verdles-host/scenario/NearestName.h"
#include "tools/verdles-host/scenario/ScenarioWriter.h"
#include "tools/verdles-host/session/SessionRunner.h"

namespace VerdlesHost {

namespace {

// Used both for Tab on the first word and for the suggestion after an unknown command. A new
// command needs an entry here as well as a branch in execute().
const std::vector<std::string> kShellCommands = {"send",     "reply", "save", "steps",
                                                 "finalize", "help",  "quit"};

/* The first word of `text` and what follows it, blanks around the word
   dropped. */
std::pair<std::string, std::string> splitWord(const std::string& text)
{
    // For "  send Foo <a b/>" the result is "send" and "Foo <a b/>": the rest keeps its inner and
    // trailing blanks, so a payload comes through as typed.
    const std::size_t start = text.find_first_not_of(" \t");
    if (start == std::string::npos) {
        return {std::string(), std::string()};
    }
    const std::size_t end = text.find_first_of(" \t", start);
    const std::string word = text.substr(start, end == std::string::npos ? std::string::npos : end - start);
    const std::size_t rest =
        end == std::string::npos ? std::string::npos : text.find_first_not_of(" \t", end);
    return {word, rest == std::string::npos ? std::string() : text.substr(rest)};
}

/* Shows the events of the steps from `first` on, as each host call ends,
   on the shell's one trace (its numbering goes on from line to line). */
class NewStepsSink : public SessionSink {
public:
    NewStepsSink(TraceWriter& traceIn, std::size_t firstIn) : trace(traceIn), first(firstIn) {}

    void begin(const SessionRecord&) override {}
    void event(const TraceEvent& event) override
    {
        // A play repeats the steps already shown. With three steps kept, first is 3 and the events
        // of steps 0 to 2 are left out.
        if (event.step >= first) {
            trace.event(event);
        }
    }
    void end(const SessionRecord&) override {}

private:
    TraceWriter& trace;
    std::size_t first;
};

}  // namespace

ShellSession::ShellSession(const Scenario& scenario, const std::string& pluginPath,
                           const ChildLimits& limitsIn, std::ostream& outIn)
    : initial(scenario),
      session(scenario),
      plugin(pluginPath),
      limits(limitsIn),
      out(outIn),
      trace(outIn, false, false)
{
    // The session takes over the scenario's services but none of its expectations, as save()
    // writes those from the replies seen. The steps wait in initial until start() has played them.
    session.expectations.clear();
    session.steps.clear();
    for (const CommandSpec& command : scenario.commands) {
        commandsSeen.insert(command.name);
    }
    for (const Step& step : scenario.steps) {
        if (step.kind == Step::Kind::Send) {
            // at() throws when a send step has no "message" field, so the scenario must have been
            // given one for each send.
            commandsSeen.insert(step.fields.at("message"));
        }
    }
}

// True means only that the plug-in could be loaded. Steps that crashed or ran out of time have
// been reported by play(), and the shell goes on with an empty session.
bool ShellSession::start()
{
    std::vector<Step> steps = initial.steps;
    // Only a finalize in last place is taken off; one left in would end the session before the
    // user's first line.
    if (!steps.empty() && steps.back().kind == Step::Kind::Finalize) {
        steps.pop_back();  // the shell's user finalizes
    }
    play(steps);
    return !loadFailed;
}

bool ShellSession::play(const std::vector<Step>& steps)
{
    // The run works on a copy, and session.steps changes only at the end. The new steps are
    // therefore kept or dropped together: if the second of start()'s four steps crashes, the first
    // is not kept either.
    Scenario candidate = session;
    candidate.steps.insert(candidate.steps.end(), steps.begin(), steps.end());
    // The index of the first new step: events below it belong to the replay.
    const std::size_t first = session.steps.size();
    NewStepsSink sink(trace, first);
    SessionOptions options;
    options.limits = limits;
    const PayloadFormatter formatter(false);
    const SessionOutcome outcome = RunSession(candidate, plugin, options, formatter, &sink);
    if (!outcome.loadError.empty()) {
        out << "the plug-in cannot be loaded: " << outcome.loadError << "\n";
        loadFailed = true;
        return false;
    }
    // A text in end says how the plug-in's run was cut short. Returning here leaves replies and
    // nullReplies as long as session.steps, which listSteps() and save() rely on when they index
    // them.
    if (!outcome.record.end.empty()) {
        out << "the plug-in " << outcome.record.end << "; the session goes on without "
            << (steps.size() == 1 ? "this step" : "these steps") << "\n";
        return false;
    }
    // This must come before noteReply(), which indexes both lists by step. The entries of earlier
    // steps survive the resize, so that their old replies can be compared with the new ones.
    replies.resize(candidate.steps.size());
    nullReplies.resize(candidate.steps.size());
    // Messages sent by the plug-in count only from the new steps and feed the completion of "reply
    // SERVICE". Calls are looked at from the replayed steps too, since a reply scripted meanwhile
    // may have changed their answers.
    for (const TraceEvent& event : outcome.record.events) {
        if (event.kind == TraceEvent::Kind::Send && event.step >= first) {
            commandsSentTo[event.to].insert(event.command);
        } else if (event.kind == TraceEvent::Kind::Call && event.step < candidate.steps.size()) {
            noteReply(event, first);
        }
    }
    session.steps = candidate.steps;
    return true;
}

/* Keeps the reply a step got. A scripted reply holds for the whole
   session, as a scenario's replies do, so an earlier step may now get
   another: that is said, and what is saved expects the new one. */
void ShellSession::noteReply(const TraceEvent& call, std::size_t first)
{
    // A null reply is stored as an empty text with its flag set; the flag is what tells it from a
    // reply that really was empty.
    const std::string reply = call.replyNull ? std::string() : call.rawReply;
    if (call.step < first && (reply != replies[call.step] || call.replyNull != nullReplies[call.step])) {
        out << "note: step " << call.step + 1 << " (" << session.steps[call.step].id << ") now gets "
            << (call.replyNull ? std::string("(null)") : PayloadFormatter::Shorten(reply, 60)) << ", was "
            << (nullReplies[call.step] ? std::string("(null)")
                                       : PayloadFormatter::Shorten(replies[call.step], 60))
            << "\n";
    }
    replies[call.step] = reply;
    nullReplies[call.step] = call.replyNull;
}

// Only quit and exit give false. What send, reply, save or finalize return is not looked at, so a
// failed command does not end the shell, and a finalized session can still be saved. Empty lines
// and lines starting with '#' do nothing, which lets a script hold comments.
bool ShellSession::execute(const std::string& line)
{
    const auto parts = splitWord(line);
    const std::string& command = parts.first;
    bool keepGoing = true;
    if (command.empty() || command[0] == '#') {
        return true;
    } else if (command == "quit" || command == "exit") {
        keepGoing = false;
    } else if (command == "send") {
        send(parts.second);
    } else if (command == "reply") {
        reply(parts.second);
    } else if (command == "save") {
        save(parts.second);
    } else if (command == "steps") {
        listSteps();
    } else if (command == "finalize") {
        finalize();
    } else if (command == "help") {
        help();
    } else {
        out << "no shell command is named \"" << command << "\"" << DidYouMean(command, kShellCommands)
            << "; help lists them\n";
    }
    out.flush();
    return keepGoing;
}

bool ShellSession::send(const std::string& arguments)
{
    if (finished) {
        out << "the session is finalized: save it, or quit\n";
        return false;
    }
    const auto parts = splitWord(arguments);
    if (parts.first.empty()) {
        out << "send needs a command: send COMMAND [payload]\n";
        return false;
    }
    Step step;
    step.kind = Step::Kind::Send;
    step.fields["message"] = parts.first;
    step.id = uniqueID(parts.first);
    step.text = parts.second;
    // Noted before the play, so that Tab offers the command again even when this step crashes and
    // is dropped.
    commandsSeen.insert(parts.first);
    return play({step});
}

std::vector<std::string> ShellSession::services() const
{
    // These fixed names are the ones repliesOf() understands; a scenario's own ids for container,
    // localization, preferences and ui work there as well but are not offered.
    std::vector<std::string> names = {Services::kCore, Services::kContainer, Services::kLocalization,
                                      Services::kPreferences, Services::kUi};
    for (const ChildSpec& child : session.children) {
        names.push_back(child.applet.id);
    }
    for (const AppletSpec& applet : session.applets) {
        names.push_back(applet.id);
    }
    return names;
}

/* The replies by command of a service, named as the trace names it; an
   applet id the scenario does not know becomes an applet of its own. */
std::map<std::string, ReplySpec>* ShellSession::repliesOf(const std::string& service)
{
    // The pointer returned leads into session. It is meant for use at once: adding another applet
    // may move the elements of session.applets and leave an older pointer dangling.
    if (service == Services::kCore) {
        return &session.core.replies;
    }
    if (service == Services::kContainer || service == session.container.id) {
        return &session.container.replies;
    }
    if (service == Services::kLocalization || service == session.localization.id) {
        return &session.localization.replies;
    }
    if (service == Services::kPreferences || service == session.preferences.id) {
        return &session.preferences.replies;
    }
    if (service == Services::kUi || service == session.ui.id) {
        return &session.ui.replies;
    }
    for (ChildSpec& child : session.children) {
        if (child.applet.id == service) {
            return &child.applet.replies;
        }
    }
    for (AppletSpec& applet : session.applets) {
        if (applet.id == service) {
            return &applet.replies;
        }
    }
    if (service.find('_') == std::string::npos) {
        return nullptr;  // no applet id (Name_TYPE): a service misspelt
    }
    // For example "Clock_APP", if unknown, gets an entry without replies, and the caller then
    // fills in the first one.
    AppletSpec applet;
    applet.id = service;
    session.applets.push_back(applet);
    return &session.applets.back().replies;
}

bool ShellSession::reply(const std::string& arguments)
{
    const auto service = splitWord(arguments);
    const auto command = splitWord(service.second);
    if (service.first.empty() || command.first.empty()) {
        out << "reply needs a service and a command: reply SERVICE COMMAND [text]\n";
        return false;
    }
    // Nothing is played here. A second reply for the same service and command replaces the first,
    // and the next play runs the whole session with it, where noteReply() names the earlier steps
    // it changed.
    std::map<std::string, ReplySpec>* scripted = repliesOf(service.first);
    if (scripted == nullptr) {
        out << "no service is named \"" << service.first << "\"" << DidYouMean(service.first, services())
            << "; an applet is named by its id (Name_TYPE)\n";
        return false;
    }
    (*scripted)[command.first] = ReplySpec{ReplySpec::Kind::Heap, command.second};
    out << service.first << " answers \"" << command.first << "\" with "
        << (command.second.empty() ? std::string("an empty text")
                                   : PayloadFormatter::Shorten(command.second, 60))
        << "\n";
    return true;
}

bool ShellSession::save(const std::string& arguments)
{
    const std::string path = splitWord(arguments).first;
    if (path.empty()) {
        out << "save needs a file: save FILE.xml\n";
        return false;
    }
    // The finalize step and the expectations go into a copy, so the session stays open and can be
    // continued and saved again.
    Scenario saved = session;
    saved.pluginPath = plugin;
    // A finished session already has its finalize as a kept step; adding another would write two.
    if (!finished) {
        Step finalizeStep;
        finalizeStep.kind = Step::Kind::Finalize;
        finalizeStep.id = "finalize";
        saved.steps.push_back(finalizeStep);
    }
    std::size_t expectations = 0;
    // The loop runs over session.steps, not saved.steps, because the finalize just added has no
    // entry in replies. Three sends, one of them answered with null, in an open session are
    // reported as 4 steps and 2 expected replies.
    for (std::size_t at = 0; at < session.steps.size(); ++at) {
        if (session.steps[at].kind != Step::Kind::Send || nullReplies[at]) {
            continue;  // a null reply is no text to expect
        }
        Expectation expectation;
        expectation.kind = Expectation::Kind::Reply;
        expectation.name = "the reply to " + session.steps[at].id;
        expectation.step = session.steps[at].id;
        expectation.text = replies[at];
        saved.expectations.push_back(expectation);
        ++expectations;
    }
    std::string error;
    const std::string absolute = AbsolutePath(path);
    if (!SaveScenarioFile(saved, absolute, error)) {
        out << "not saved: " << error << "\n";
        return false;
    }
    out << "saved " << saved.steps.size() << " steps and " << expectations << " expected replies to "
        << absolute << "\n";
    return true;
}

bool ShellSession::finalize()
{
    if (finished) {
        out << "the session is finalized already\n";
        return false;
    }
    Step step;
    step.kind = Step::Kind::Finalize;
    step.id = "finalize";
    // Set only when the step was kept: if the plug-in crashes in its finalize, the step is dropped
    // and the session still accepts sends.
    finished = play({step});
    if (finished) {
        out << "the session is over: save it, or quit\n";
    }
    return finished;
}

void ShellSession::listSteps() const
{
    for (std::size_t at = 0; at < session.steps.size(); ++at) {
        const Step& step = session.steps[at];
        out << "  " << at + 1 << ". " << step.id;
        if (step.kind == Step::Kind::Send) {
            out << "  " << step.fields.at("message") << "  "
                << (step.text.empty() ? std::string("\"\"") : PayloadFormatter::Shorten(step.text, 50));
        }
        out << "  => "
            << (nullReplies[at] ? std::string("(null)") : PayloadFormatter::Shorten(replies[at], 50)) << "\n";
    }
}

void ShellSession::help() const
{
    out << "  send COMMAND [payload]        send the plug-in a message (Tab completes the command)\n"
           "  reply SERVICE COMMAND [text]  what SERVICE (core, container, localization, preferences,\n"
           "                                ui or an applet id) answers COMMAND from now on\n"
           "  save FILE.xml                 the session so far as a scenario, its replies expected\n"
           "  steps                         the session so far\n"
           "  finalize                      end the session\n"
           "  quit                          leave the shell\n";
}

std::string ShellSession::uniqueID(const std::string& command) const
{
    // Counts the kept ids that are the command itself or start with it and a dash. After "Get" and
    // "Get-2" the count is 2 and the next id "Get-3"; a dropped step does not count, so its id is
    // used again.
    std::size_t same = 0;
    for (const Step& step : session.steps) {
        if (step.id == command || step.id.rfind(command + "-", 0) == 0) {
            ++same;
        }
    }
    return same == 0 ? command : command + "-" + std::to_string(same + 1);
}

std::vector<std::string> ShellSession::completions(const std::string& lineBefore) const
{
    std::istringstream in(lineBefore);
    std::vector<std::string> words;
    for (std::string word; in >> word;) {
        words.push_back(word);
    }
    const bool inWord = !lineBefore.empty() && lineBefore.back() != ' ' && lineBefore.back() != '\t';
    // The index of the word under the cursor. "reply co" has two words and ends inside the second,
    // giving 1; "reply " has one word and a blank after it, also 1; an empty line gives 0. The
    // candidates are returned whatever letters were typed, and the line editor filters them.
    const std::size_t position = words.size() - (inWord && !words.empty() ? 1 : 0);  // the word completed
    std::vector<std::string> candidates;
    if (position == 0) {
        candidates = kShellCommands;
    } else if (position == 1 && words[0] == "send") {
        candidates.assign(commandsSeen.begin(), commandsSeen.end());
    } else if (position == 1 && words[0] == "reply") {
        candidates = services();
    } else if (position == 2 && words[0] == "reply") {
        // The service must be spelled as the trace names it. Until a kept step has made the
        // plug-in send it something, there is nothing to offer.
        const auto sent = commandsSentTo.find(words[1]);
        if (sent != commandsSentTo.end()) {
            candidates.assign(sent->second.begin(), sent->second.end());
        }
    }
    return candidates;
}

}  // namespace VerdlesHost
