// BenchSupport — the comparison cases every *_bench.cpp registers, and the
// one main() that runs them for scripts/bench.sh.
//
//   const bench::Registration kRecord({
//       "record_2.4KB", "parse + 16 field queries + pretty dump",
//       bench::Goal{0.95, 0.95},
//       [] { return bench::Iteration([] { /* our code, once */ }); },
//       [] { return bench::Iteration([] { /* the same work on the baseline */ }); },
//   });
//
// A side is a setup function that returns one iteration: whatever the setup
// builds (a loaded document, compiled queries) is captured by the iteration
// and not measured. Each side becomes the Google Benchmark "<case>/ours",
// "<case>/baseline" or "<case>/reference", with the counter "allocs": heap
// allocations (malloc, calloc, realloc, aligned; C++ new included) per unit
// of work. See bench/README.md for the conventions and the table.
#ifndef VERDLES_BENCH_BENCHSUPPORT_H
#define VERDLES_BENCH_BENCHSUPPORT_H

#include <cstdint>
#include <functional>
#include <string>
#include <utility>

namespace bench {

using Iteration = std::function<void()>;
using Side = std::function<Iteration()>;

// What "met" means for a case: ours/baseline at most `timeRatio` in time and
// `instructionRatio` in instructions (0: no goal), at most `maxAllocations`
// allocations of ours per unit (negative: no goal), and ours/reference at
// most `referenceRatio` in time (0: no goal).
struct Goal {
    double timeRatio = 0;
    double instructionRatio = 0;
    double maxAllocations = -1;
    double referenceRatio = 0;
};

struct Case {
    Case(std::string caseName, std::string description, Goal caseGoal, Side oursSide, Side baselineSide)
        : name(std::move(caseName)),
          what(std::move(description)),
          goal(caseGoal),
          ours(std::move(oursSide)),
          baseline(std::move(baselineSide))
    {}

    std::string name;  // no '/' or whitespace
    std::string what;  // one line for the table
    Goal goal;
    Side ours;
    Side baseline;
    Side reference = nullptr;   // optional outside reference
    std::string referenceName;  // its column label, e.g. "pugixml"
    int units = 1;              // allocations are reported per unit (e.g. per query)
    int batch = 100;            // iterations measured under callgrind
};

// Registers a case at static-initialisation time.
struct Registration {
    explicit Registration(Case c);
};

// Heap allocations made by this process so far.
std::uint64_t AllocationCount();
// Heap blocks freed by this process so far (a realloc that moves a block
// counts as one allocation and one free).
std::uint64_t FreeCount();

// Keeps the compiler from dropping a computed value.
void Consume(const void* pointer);

}  // namespace bench

#endif
