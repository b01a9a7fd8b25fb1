#include "FaultMinimiser.h"

#include "PayloadMutator.h"

namespace VerdlesHost {

namespace {

class Minimiser {
public:
    Minimiser(const Scenario& failing, const FailsAlike& failsAlikeIn, std::size_t budgetIn)
        : best(failing), failsAlike(failsAlikeIn), budget(budgetIn)
    {}

    Scenario run()
    {
        dropSteps();
        for (std::size_t at = 0; at < best.steps.size(); ++at) {
            if (best.steps[at].kind == Step::Kind::Send) {
                shrinkPayload(at);
                resetRecord(at);
            }
        }
        return best;
    }

private:
    /* Keeps `candidate` when it still fails alike. */
    bool tryCandidate(const Scenario& candidate)
    {
        if (budget == 0) {
            return false;
        }
        --budget;
        if (!failsAlike(candidate)) {
            return false;
        }
        best = candidate;
        return true;
    }

    void dropSteps()
    {
        for (std::size_t at = best.steps.size(); at-- > 0;) {
            Scenario candidate = best;
            candidate.steps.erase(candidate.steps.begin() + static_cast<long>(at));
            tryCandidate(candidate);
        }
    }

    /* Shrinks until no smaller payload fails alike. */
    void shrinkPayload(std::size_t at)
    {
        bool shrunk = true;
        while (shrunk && budget > 0) {
            shrunk = false;
            for (const std::string& smaller : ShrunkPayloads(best.steps[at].text)) {
                Scenario candidate = best;
                candidate.steps[at].text = smaller;
                if (tryCandidate(candidate)) {
                    shrunk = true;
                    break;
                }
            }
        }
    }

    void resetRecord(std::size_t at)
    {
        const Step defaults;
        const std::map<std::string, std::string> fields = best.steps[at].fields;
        for (const auto& field : fields) {
            if (field.first != "message") {
                Scenario candidate = best;
                candidate.steps[at].fields.erase(field.first);
                tryCandidate(candidate);
            }
        }
        Step& step = best.steps[at];
        if (step.structVersion != defaults.structVersion || step.isAsync != defaults.isAsync ||
            step.enableLog != defaults.enableLog || step.mainThread != defaults.mainThread ||
            step.isMsgExternal != defaults.isMsgExternal) {
            Scenario candidate = best;
            Step& reset = candidate.steps[at];
            reset.structVersion = defaults.structVersion;
            reset.isAsync = defaults.isAsync;
            reset.enableLog = defaults.enableLog;
            reset.mainThread = defaults.mainThread;
            reset.isMsgExternal = defaults.isMsgExternal;
            tryCandidate(candidate);
        }
    }

    Scenario best;
    const FailsAlike& failsAlike;
    std::size_t budget;
};

}  // namespace

Scenario MinimiseFault(const Scenario& failing, const FailsAlike& failsAlike, std::size_t budget)
{
    return Minimiser(failing, failsAlike, budget).run();
}

}  // namespace VerdlesHost
