#include "ScenarioMutator.h"

#include "PayloadMutator.h"

namespace VerdlesHost {

namespace {

/* A session's messages stay below this many, so that repeating them cannot
   grow an input without bound. */
constexpr std::size_t kMaxSteps = 64;

const char* const kRecordFields[] = {"targetType", "targetID",      "targetVersion",    "targetInstanceID",
                                     "sourceID",   "sourceVersion", "sourceInstanceID", "requestID"};

std::size_t below(std::mt19937_64& random, std::size_t bound)
{
    return bound == 0 ? 0 : static_cast<std::size_t>(random() % bound);
}

std::vector<std::size_t> sendsOf(const Scenario& scenario)
{
    std::vector<std::size_t> sends;
    for (std::size_t at = 0; at < scenario.steps.size(); ++at) {
        if (scenario.steps[at].kind == Step::Kind::Send) {
            sends.push_back(at);
        }
    }
    return sends;
}

/* Where a new message may go: after initialize, before finalize. */
std::size_t insertionPoint(const Scenario& scenario, std::mt19937_64& random)
{
    std::size_t first = 0;
    std::size_t last = scenario.steps.size();
    if (first < last && scenario.steps[first].kind == Step::Kind::Initialize) {
        ++first;
    }
    if (first < last && scenario.steps[last - 1].kind == Step::Kind::Finalize) {
        --last;
    }
    return first + below(random, last - first + 1);
}

void addListedCommand(Scenario& scenario, std::mt19937_64& random)
{
    const CommandSpec& command = scenario.commands[below(random, scenario.commands.size())];
    Step step;
    step.kind = Step::Kind::Send;
    step.fields["message"] = command.name;
    step.id = command.name;
    step.text = command.payload;
    scenario.steps.insert(scenario.steps.begin() + static_cast<long>(insertionPoint(scenario, random)), step);
}

void mutateRecord(Step& step, std::mt19937_64& random)
{
    switch (below(random, 4)) {
    case 0: step.structVersion = step.structVersion == 1 ? 2 : 1; return;
    case 1: {
        bool* const flags[] = {&step.isAsync, &step.enableLog, &step.mainThread, &step.isMsgExternal};
        bool& flag = *flags[below(random, 4)];
        flag = !flag;
        return;
    }
    case 2:
        step.fields.erase(kRecordFields[below(random, sizeof kRecordFields / sizeof kRecordFields[0])]);
        return;
    default:
        // Texts a scenario file can hold, so that a finding can be written.
        step.fields[kRecordFields[below(random, sizeof kRecordFields / sizeof kRecordFields[0])]] =
            SubstituteText(random, true);
        return;
    }
}

void mutateOnce(Scenario& scenario, std::mt19937_64& random)
{
    const std::vector<std::size_t> sends = sendsOf(scenario);
    const std::size_t kind = below(random, 16);
    const bool canAdd = !scenario.commands.empty() && scenario.steps.size() < kMaxSteps;
    if (sends.empty() || (kind == 0 && canAdd)) {
        if (canAdd) {
            addListedCommand(scenario, random);
        }
        return;
    }
    const std::size_t at = sends[below(random, sends.size())];
    if (kind == 1 && scenario.steps.size() < kMaxSteps) {
        const Step copy = scenario.steps[at];
        scenario.steps.insert(scenario.steps.begin() + static_cast<long>(insertionPoint(scenario, random)),
                              copy);
    } else if (kind == 2 && sends.size() > 1) {
        scenario.steps.erase(scenario.steps.begin() + static_cast<long>(at));
    } else if (kind <= 4) {
        mutateRecord(scenario.steps[at], random);
    } else {
        scenario.steps[at].text = MutatePayload(scenario.steps[at].text, random);
    }
}

}  // namespace

bool CanMutate(const Scenario& scenario)
{
    return !scenario.commands.empty() || !sendsOf(scenario).empty();
}

Scenario MutateScenario(const Scenario& parent, std::mt19937_64& random)
{
    Scenario input = parent;
    input.expectations.clear();
    const std::size_t changes = 1 + below(random, 4);
    for (std::size_t change = 0; change < changes; ++change) {
        mutateOnce(input, random);
    }
    return input;
}

}  // namespace VerdlesHost
