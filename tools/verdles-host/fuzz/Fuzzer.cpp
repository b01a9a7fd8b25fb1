#include "Fuzzer.h"

#include <sys/stat.h>

#include <cerrno>
#include <chrono>
#include <random>
#include <regex>

#include "FaultMinimiser.h"
#include "ScenarioMutator.h"
#include "tools/verdles-host/scenario/ScenarioWriter.h"

namespace VerdlesHost {

namespace {

/* The corpus keeps at most this many inputs; a newer one then takes the
   place of a random older one (never the scenario itself). */
constexpr std::size_t kMaxCorpus = 256;
constexpr double kProgressEverySeconds = 10;

using Clock = std::chrono::steady_clock;

double secondsSince(Clock::time_point start)
{
    return std::chrono::duration<double>(Clock::now() - start).count();
}

/* What the session showed, as names: each command's kind of reply, each
   message it caused, each log line's format, the fault. */
std::vector<std::string> behavioursOf(const SessionRecord& record)
{
    std::vector<std::string> seen;
    std::string command;
    for (const TraceEvent& event : record.events) {
        switch (event.kind) {
        case TraceEvent::Kind::Call:
            command = event.function == "processMessage" ? event.command : event.function;
            seen.push_back("reply " + command + " " + std::to_string(static_cast<int>(ClassifyReply(event))));
            break;
        case TraceEvent::Kind::Send:
            seen.push_back("send " + command + " " + event.to + " " + event.command);
            break;
        case TraceEvent::Kind::Log: seen.push_back("log " + command + " " + event.format); break;
        case TraceEvent::Kind::Fault:
        case TraceEvent::Kind::Injected: break;
        }
    }
    return seen;
}

bool makeFolder(const std::string& path, std::string& error)
{
    for (std::size_t slash = path.find('/', 1);; slash = path.find('/', slash + 1)) {
        const std::string prefix = path.substr(0, slash);
        if (mkdir(prefix.c_str(), 0755) != 0 && errno != EEXIST) {
            error = prefix + ": cannot be made a folder";
            return false;
        }
        if (slash == std::string::npos) {
            return true;
        }
    }
}

}  // namespace

std::string FaultSignature(const SessionRecord& record)
{
    std::string what = !record.end.empty()              ? record.end
                       : !record.summary.faults.empty() ? record.summary.faults.front()
                                                        : std::string();
    if (what.size() > 300) {
        what.resize(300);
    }
    static const std::regex kNumbers("0x[0-9a-fA-F]+|[0-9]+");
    return std::regex_replace(what, kNumbers, "#");
}

Fuzzer::Fuzzer(const Scenario& scenario, const std::string& pluginPath, const FuzzOptions& optionsIn,
               std::ostream& progressIn)
    : base(scenario), plugin(pluginPath), options(optionsIn), progress(progressIn), result(scenario.commands)
{
    base.expectations.clear();
    base.pluginPath = plugin;
    corpus.push_back(base);
}

SessionOutcome Fuzzer::play(const Scenario& input) const
{
    SessionOptions session;
    session.limits = options.limits;
    const PayloadFormatter formatter(true);
    return RunSession(input, plugin, session, formatter, nullptr);
}

/* Keeps the input in the corpus when it showed something new. */
void Fuzzer::learn(const Scenario& input, const SessionRecord& record)
{
    bool fresh = false;
    for (const std::string& behaviour : behavioursOf(record)) {
        fresh = behaviours.insert(behaviour).second || fresh;
    }
    if (!fresh) {
        return;
    }
    if (corpus.size() < kMaxCorpus) {
        corpus.push_back(input);
    } else {
        std::mt19937_64 pick(static_cast<std::uint64_t>(result.runs));
        corpus[1 + pick() % (corpus.size() - 1)] = input;
    }
}

/* A new fault: minimised, written, named. */
void Fuzzer::keep(const Scenario& input, const SessionRecord& record, double seconds)
{
    FuzzFinding finding;
    finding.signature = FaultSignature(record);
    finding.what = record.end.empty() ? record.summary.faults.front() : "the plug-in " + record.end;
    finding.run = result.runs;
    finding.seconds = seconds;
    const std::string wanted = finding.signature;
    Scenario smallest = MinimiseFault(
        input, [&](const Scenario& candidate) { return FaultSignature(play(candidate).record) == wanted; },
        options.minimiseBudget);
    const std::size_t number = result.findings.size() + 1;
    smallest.name = "fuzz-fault-" + std::to_string(number);
    smallest.description = finding.signature;
    smallest.pluginPath = plugin;
    finding.steps = smallest.steps.size();
    const std::string path = options.findingsDir + "/fault-" + std::to_string(number) + ".xml";
    if (makeFolder(options.findingsDir, finding.writeError) &&
        SaveScenarioFile(smallest, path, finding.writeError)) {
        finding.path = path;
    }
    progress << "fuzz: fault " << number << " in run " << finding.run << ": " << finding.what << "\n"
             << "  minimised to " << finding.steps
             << " steps: " << (finding.path.empty() ? "not written: " + finding.writeError : finding.path)
             << "\n";
    progress.flush();
    result.findings.push_back(finding);
}

FuzzResult Fuzzer::run()
{
    std::mt19937_64 random(options.seed);
    std::set<std::string> known;
    const Clock::time_point start = Clock::now();
    double runSeconds = 0;
    double nextProgress = kProgressEverySeconds;
    while ((options.maxRuns < 0 || result.runs < options.maxRuns) && runSeconds < options.seconds) {
        // The scenario unchanged first, then mutants of the corpus.
        const Scenario input =
            result.runs == 0 ? base : MutateScenario(corpus[random() % corpus.size()], random);
        const Clock::time_point runStart = Clock::now();
        const SessionOutcome outcome = play(input);
        runSeconds += secondsSince(runStart);
        ++result.runs;
        if (!outcome.loadError.empty()) {
            result.loadError = outcome.loadError;
            break;
        }
        result.coverage.add(outcome.record);
        const std::string signature = FaultSignature(outcome.record);
        if (!signature.empty() && known.insert(signature).second) {
            keep(input, outcome.record, secondsSince(start));
        } else if (signature.empty()) {
            learn(input, outcome.record);
        }
        if (runSeconds >= nextProgress) {
            progress << "fuzz: " << result.runs << " runs, "
                     << static_cast<long long>(static_cast<double>(result.runs) / runSeconds) << " runs/s, "
                     << result.findings.size() << " faults, corpus " << corpus.size() << "\n";
            progress.flush();
            nextProgress += kProgressEverySeconds;
        }
    }
    result.seconds = runSeconds;
    result.corpus = corpus.size();
    return result;
}

}  // namespace VerdlesHost
