// FaultPlan.h — faulty service replies for `--faults SEED` and the
// validator's survives-faulty-services check. From its seed the plan
// decides, reply by reply, whether the service's reply is replaced (the
// first always, each later one with a chance of one half) and by what:
// null, empty, unparsable XML, invalid UTF-8, a 16 MiB text, the reply
// handed out with a release function, or without one, a deeply nested
// document. The kind turns with the seed and the reply's position, so that
// eight consecutive seeds give every reply position every kind. The same
// seed gives the same plan on every machine (the standard's mt19937
// sequence, no library distribution).
//
//   FaultPlan plan(7);
//   std::string what;
//   SimulatedHost::Reply reply = plan.apply(services.answer(message), what);  // what: "null", or empty
#ifndef VERDLES_TOOLS_VERDLESHOST_PLAYER_FAULTPLAN_H
#define VERDLES_TOOLS_VERDLESHOST_PLAYER_FAULTPLAN_H

#include <cstdint>
#include <random>
#include <string>

#include <VerdlesPanel/framework/simhost/SimulatedHost.h>

namespace VerdlesHost {

class FaultPlan {
public:
    enum class Kind {
        Null,
        Empty,
        Unparsable,
        InvalidUtf8,
        Huge,
        WithRelease,
        WithoutRelease,
        DeepNesting,
        Count
    };

    explicit FaultPlan(std::uint32_t seed);

    /* The reply to hand out instead of `reply`; `what` names the fault, or
       is empty when this reply stays as it was. */
    SimulatedHost::Reply apply(const SimulatedHost::Reply& reply, std::string& what);

    /* One line on what the plan does, for the trace. */
    static std::string Describe(std::uint32_t seed);
    static const char* KindName(Kind kind);
    /* The replacement text of a kind (the size and depth named above). */
    static SimulatedHost::Reply Replacement(Kind kind, const SimulatedHost::Reply& reply);

    static constexpr std::size_t kHugeBytes = std::size_t{16} * 1024 * 1024;
    static constexpr int kNestingDepth = 100000;

private:
    std::uint32_t seed;
    std::uint32_t replies = 0;
    std::mt19937 random;
};

}  // namespace VerdlesHost

#endif  // VERDLES_TOOLS_VERDLESHOST_PLAYER_FAULTPLAN_H
