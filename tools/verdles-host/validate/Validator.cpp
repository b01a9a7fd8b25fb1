/*
 * Runs the chosen checks against a plug-in, several processes at a time, and writes what came of
 * them as a table or as JSON. ValidatePlugin settles at once the checks that are skipped or run in
 * this process, then starts the others and collects one verdict line from each over its channel.
 * Results may arrive in any order; InOrder holds them back so that the callback sees them in the
 * order of the check definitions. CheckPluginLoads is a probe of its own, and the missing exports
 * it reports are meant to be passed to ValidatePlugin.
 */
#include "Validator.h"

#include <poll.h>
#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <iomanip>
#include <memory>
#include <thread>

#include "tools/verdles-host/json/JsonReader.h"
#include "tools/verdles-host/output/JsonWriter.h"
#include "tools/verdles-host/output/TerminalText.h"
#include "tools/verdles-host/player/ScenarioPlayer.h"
#include "tools/verdles-host/sandbox/PluginLibrary.h"

namespace VerdlesHost {

namespace {

// CheckPluginLoads tells a failed load from missing exports by this beginning of the error text
// alone, so it has to agree with the wording PluginLibrary::Open uses.
const char* const kLoadFailurePrefix = "cannot load the plug-in";

/* One check under way in its own process. */
struct RunningCheck {
    // The place in the list of chosen checks, and so in the results; it is not the place in the
    // list of running ones, which shrinks as checks end.
    std::size_t index = 0;
    const CheckDefinition* check = nullptr;
    // This check's own limits, its timeout already multiplied, kept so that DescribeEnd names the
    // time that really applied.
    ChildLimits limits;
    std::unique_ptr<ChildProcess> child;
    bool gotVerdict = false;
    CheckVerdict verdict;
};

// An exception becomes a failed verdict: in a child there is still a line to send, and in this
// process the remaining checks still run.
CheckVerdict runBody(const CheckDefinition& check, const CheckContext& context)
{
    try {
        return check.body(context);
    } catch (const std::exception& error) {
        return CheckVerdict{CheckOutcome::Failed, std::string("the check stopped: ") + error.what()};
    } catch (...) {
        return CheckVerdict{CheckOutcome::Failed, "the check stopped on an exception"};
    }
}

CheckResult resultOf(const RunningCheck& running)
{
    CheckResult result;
    result.name = running.check->name;
    const ChildEnd& end = running.child->end();
    // A verdict counts only from a check whose process then ended cleanly.
    const bool clean = end.exited && end.exitStatus == 0 && end.report.empty() && end.channelFault.empty();
    if (running.gotVerdict && clean) {
        result.outcome = running.verdict.outcome;
        result.reason = running.verdict.reason;
        return result;
    }
    // Here the way the process ended decides, even over a verdict of "passed" already received. A
    // process that ended cleanly but sent no verdict is neither a crash nor a timeout and counts
    // as failed.
    result.reason = DescribeEnd(end, running.limits);
    if (EndIsCrash(end)) {
        result.outcome = CheckOutcome::Crashed;
    } else if (EndIsTimeout(end)) {
        result.outcome = CheckOutcome::TimedOut;
    } else {
        result.outcome = CheckOutcome::Failed;
    }
    return result;
}

// The order is that of the definitions, whatever the order of names, and a name that fits no
// definition selects nothing. The pointers lead into what CheckDefinitions() gives, which must
// outlive the run.
std::vector<const CheckDefinition*> selected(const std::vector<std::string>& names)
{
    std::vector<const CheckDefinition*> checks;
    for (const CheckDefinition& check : CheckDefinitions()) {
        if (names.empty() || std::find(names.begin(), names.end(), check.name) != names.end()) {
            checks.push_back(&check);
        }
    }
    return checks;
}

/* Hands results on in order: each once it and all before it are known. */
class InOrder {
public:
    InOrder(std::size_t count, const std::function<void(const CheckResult&)>& onResultIn)
        : results(count), known(count, false), onResult(onResultIn)
    {}
    // With three checks, set(1) hands nothing on, set(0) then hands on 0 and 1, and set(2) the
    // last. Each index must be set once, or the results behind it are held back.
    void set(std::size_t index, CheckResult result)
    {
        results[index] = std::move(result);
        known[index] = true;
        while (next < known.size() && known[next]) {
            if (onResult) {
                onResult(results[next]);
            }
            ++next;
        }
    }
    std::vector<CheckResult> results;

private:
    std::vector<bool> known;
    std::size_t next = 0;
    // A reference, not a copy: the caller's function must live as long as this object. An empty
    // function is allowed, and results are then only collected.
    const std::function<void(const CheckResult&)>& onResult;
};

}  // namespace

std::vector<std::string> CheckNames()
{
    std::vector<std::string> names;
    for (const CheckDefinition& check : CheckDefinitions()) {
        names.emplace_back(check.name);
    }
    return names;
}

// There are three outcomes: false with error filled when the plug-in does not load; true with
// missingExports filled when it loads but lacks entry points; true with missingExports left as it
// was when nothing is wrong.
bool CheckPluginLoads(const std::string& pluginPath, const ChildLimits& limits, std::string& error,
                      std::string& missingExports)
{
    ChildProcess child;
    // The plug-in is opened in the child, so that code it runs while loading can crash or hang
    // without ending the tool.
    if (!child.start(
            limits,
            [&pluginPath](ChannelWriter& channel) {
                std::string why;
                const bool loaded = PluginLibrary::Open(pluginPath, why) != nullptr;
                channel.write(JsonObject().flag("loaded", loaded).text("error", why).str());
                return 0;
            },
            error)) {
        return false;
    }
    std::string answer;
    // Serves the child until it has ended and keeps the first line that is not empty; output after
    // it cannot replace the answer.
    while (!child.service([&answer](const std::string& line) {
        if (answer.empty()) {
            answer = line;
        }
    })) {
    }
    JsonValue value;
    std::string ignored;
    const ChildEnd& end = child.end();
    const bool clean = end.exited && end.exitStatus == 0 && end.report.empty() && end.channelFault.empty();
    // An answer from a process that then ended badly is not used, just as resultOf() ignores such
    // a verdict.
    if (!clean || !ParseJson(answer, value, ignored)) {
        error = "the plug-in cannot be loaded: it " + DescribeEnd(child.end(), limits) + " while loading";
        return false;
    }
    const std::string why = value.text("error");
    if (value.flag("loaded")) {
        return true;
    }
    if (why.compare(0, std::char_traits<char>::length(kLoadFailurePrefix), kLoadFailurePrefix) == 0) {
        error = why;
        return false;
    }
    missingExports = why;
    return true;
}

std::vector<CheckResult> ValidatePlugin(const std::string& pluginPath, const Scenario& scenario,
                                        const ValidatorOptions& options, const std::string& missingExports,
                                        const std::function<void(const CheckResult&)>& onResult)
{
    const std::vector<const CheckDefinition*> checks = selected(options.checks);
    InOrder order(checks.size(), onResult);
    CheckContext context;
    context.pluginPath = pluginPath;
    context.scenario = scenario;
    context.limits = options.limits;
    context.inProcess = options.inProcess;
    std::vector<std::size_t> waiting;
    for (std::size_t index = 0; index < checks.size(); ++index) {
        // The first condition that fits gives the reason, so --skip wins over the others. With
        // exports missing, only the check named "exports" goes on, since it is the one that
        // reports them.
        const CheckDefinition& check = *checks[index];
        if (std::find(options.skips.begin(), options.skips.end(), check.name) != options.skips.end()) {
            order.set(index, CheckResult{check.name, CheckOutcome::Skipped, "left out with --skip"});
        } else if (!missingExports.empty() && std::string(check.name) != "exports") {
            order.set(index, CheckResult{check.name, CheckOutcome::Skipped, "needs the three entry points"});
        } else if (options.inProcess && check.needsOwnProcess) {
            order.set(index, CheckResult{check.name, CheckOutcome::Skipped, "needs a process of its own"});
        } else if (options.inProcess) {
            const CheckVerdict verdict = runBody(check, context);
            order.set(index, CheckResult{check.name, verdict.outcome, verdict.reason});
        } else {
            waiting.push_back(index);
        }
    }
    // Zero asks for one job per hardware thread. That count may itself be 0 when unknown, and with
    // 0 jobs the loop below would start nothing and not end.
    const unsigned jobs =
        options.jobs != 0 ? options.jobs : std::max(1u, std::thread::hardware_concurrency());
    std::vector<RunningCheck> running;
    std::size_t nextWaiting = 0;
    // Each round fills the free places, waits briefly for output and then serves the running
    // checks, until none is waiting or running.
    while (nextWaiting < waiting.size() || !running.empty()) {
        while (nextWaiting < waiting.size() && running.size() < jobs) {
            RunningCheck started;
            started.index = waiting[nextWaiting++];
            started.check = checks[started.index];
            started.limits = options.limits;
            // A check may need longer than a single host call: a limit of 10 s and a factor of 3
            // give it 30 s.
            started.limits.timeoutSeconds *= started.check->timeoutFactor;
            started.child = std::make_unique<ChildProcess>();
            const CheckDefinition* check = started.check;
            std::string error;
            // A process that cannot be started is a failed check, not the end of the run; its
            // place goes to the next one waiting.
            if (!started.child->start(
                    started.limits,
                    [check, &context](ChannelWriter& channel) {
                        // The channel belongs to this check alone, so it is set in a copy and the
                        // shared context stays without one.
                        CheckContext own = context;
                        own.channel = &channel;
                        channel.write(VerdictLine(runBody(*check, own)));
                        return 0;
                    },
                    error)) {
                order.set(started.index, CheckResult{check->name, CheckOutcome::Failed, error});
                continue;
            }
            running.push_back(std::move(started));
        }
        std::vector<struct pollfd> channels;
        channels.reserve(running.size());
        for (const RunningCheck& each : running) {
            channels.push_back({each.child->channelFd(), POLLIN, 0});
        }
        // Waits at most 20 ms and less when a child writes. What poll returns is not used: each
        // child is served in any case, so one that ended without writing is noticed too.
        poll(channels.data(), channels.size(), 20);
        for (auto each = running.begin(); each != running.end();) {
            RunningCheck& check = *each;
            // The first verdict stands: whatever a thread the plug-in left
            // running does while the check's process ends changes nothing.
            const bool ended = check.child->service(
                [&check](const std::string& line) {
                    // A line that does not parse as a verdict leaves the flag unset, and a later
                    // line can still bring it.
                    if (!check.gotVerdict) {
                        check.gotVerdict = ParseVerdictLine(line, check.verdict);
                    }
                },
                0);
            if (ended) {
                // The result has to be taken before the erase, which destroys the child and its
                // end and leaves the reference check pointing at another element or past the last.
                order.set(check.index, resultOf(check));
                each = running.erase(each);
            } else {
                ++each;
            }
        }
    }
    return order.results;
}

bool ValidationPassed(const std::vector<CheckResult>& results)
{
    // Skipped checks do not spoil the result, and an empty list passes.
    return std::all_of(results.begin(), results.end(), [](const CheckResult& result) {
        return result.outcome == CheckOutcome::Passed || result.outcome == CheckOutcome::Skipped;
    });
}

void WriteCheckList(std::ostream& out)
{
    std::size_t width = 0;
    for (const CheckDefinition& check : CheckDefinitions()) {
        width = std::max(width, std::string(check.name).size());
    }
    for (const CheckDefinition& check : CheckDefinitions()) {
        out << std::left << std::setw(static_cast<int>(width)) << check.name << "  " << check.description
            << "\n";
    }
}

// The width starts at 5, the length of the heading "CHECK", and grows to the longest name of all
// definitions, not just the chosen ones, because rows are written before later results are known.
CheckTable::CheckTable(std::ostream& stream, bool useColour) : out(stream), colour(useColour), width(5)
{
    for (const CheckDefinition& check : CheckDefinitions()) {
        width = std::max(width, std::string(check.name).size());
    }
}

void CheckTable::header(const std::string& pluginPath, const std::string& session)
{
    out << "validate " << pluginPath << " with " << session << "\n";
    out << "  " << std::left << std::setw(static_cast<int>(width)) << "CHECK"
        << "  RESULT     REASON\n";
    out.flush();
}

void CheckTable::row(const CheckResult& result)
{
    const char* code = result.outcome == CheckOutcome::Passed    ? "32"
                       : result.outcome == CheckOutcome::Skipped ? "33"
                                                                 : "31";
    // Padded by hand before the colour codes go around it, as setw would count their bytes as
    // well. Nine characters and the two blanks after them match the heading, where "RESULT" is
    // followed by five blanks.
    std::string name = CheckOutcomeName(result.outcome);
    name.resize(9, ' ');
    out << "  " << std::left << std::setw(static_cast<int>(width)) << result.name << "  "
        << (colour ? "\x1b[" + std::string(code) + "m" + name + "\x1b[0m" : name) << "  "
        << TerminalSafe(result.reason) << "\n";
    out.flush();
}

void CheckTable::totals(const std::vector<CheckResult>& results)
{
    // Indexed by the numeric value of the outcome, so the enum must keep the order passed, failed,
    // crashed, timed out, skipped from 0 on. A sixth outcome would need a larger array and a text
    // of its own below.
    std::size_t counts[5] = {};
    for (const CheckResult& result : results) {
        ++counts[static_cast<int>(result.outcome)];
    }
    out << results.size() << (results.size() == 1 ? " check: " : " checks: ") << counts[0] << " passed, "
        << counts[1] << " failed, " << counts[2] << " crashed, " << counts[3] << " timed out, " << counts[4]
        << " skipped\n";
}

void WriteCheckJsonLine(std::ostream& out, const CheckResult& result)
{
    out << JsonObject()
               .text("kind", "check")
               .text("name", result.name)
               .text("result", CheckOutcomeName(result.outcome))
               .flag("passed",
                     result.outcome == CheckOutcome::Passed || result.outcome == CheckOutcome::Skipped)
               .text("reason", result.reason)
               .str()
        << "\n";
    // Flushed line by line, so that a program reading the output gets each check as soon as it is
    // known.
    out.flush();
}

void WriteCheckJsonResult(std::ostream& out, const std::string& pluginPath, const std::string& session,
                          const std::vector<CheckResult>& results)
{
    JsonObject object;
    object.text("kind", "result")
        .text("plugin", pluginPath)
        .text("session", session)
        .flag("passed", ValidationPassed(results))
        .number("checks", static_cast<long long>(results.size()));
    // The counts by outcome in an object of their own: "passed" above is
    // the verdict of the whole run.
    JsonObject counts;
    // Outcomes that did not occur are written with 0, so a reader finds the same five keys in each
    // result.
    for (CheckOutcome outcome : {CheckOutcome::Passed, CheckOutcome::Failed, CheckOutcome::Crashed,
                                 CheckOutcome::TimedOut, CheckOutcome::Skipped}) {
        const auto count =
            std::count_if(results.begin(), results.end(),
                          [outcome](const CheckResult& result) { return result.outcome == outcome; });
        counts.number(CheckOutcomeName(outcome), static_cast<long long>(count));
    }
    // raw() puts the counts in as an object; text() would make a quoted string of them.
    out << object.raw("counts", counts.str()).str() << "\n";
}

}  // namespace VerdlesHost
