// The main() of every benchmark program, its case registry and the counting
// allocator.
//
//   <prog> [Google Benchmark flags]   runs every side of every case alone
//                                     ("<case>/<side>") and all sides of each
//                                     case in alternating rounds ("<case>/paired")
//   <prog> --cases                    one line per case: name, goals, what
//   <prog> --batch=<case>/<side>      one warm-up iteration, then `batch`
//                                     iterations with callgrind collecting
#include "BenchSupport.h"

#include <benchmark/benchmark.h>
#include <valgrind/callgrind.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <malloc.h>
#include <vector>

// glibc's own allocator entry points, which the counting allocator below
// forwards to; their names are glibc's to choose.
extern "C" {
void* __libc_malloc(size_t size);                      // NOLINT(bugprone-reserved-identifier): glibc's name
void* __libc_calloc(size_t count, size_t size);        // NOLINT(bugprone-reserved-identifier): glibc's name
void* __libc_realloc(void* pointer, size_t size);      // NOLINT(bugprone-reserved-identifier): glibc's name
void* __libc_memalign(size_t alignment, size_t size);  // NOLINT(bugprone-reserved-identifier): glibc's name
void __libc_free(void* pointer);                       // NOLINT(bugprone-reserved-identifier): glibc's name
}

namespace {

std::atomic<std::uint64_t> allocations{0};
std::atomic<std::uint64_t> frees{0};

void countOne()
{
    allocations.fetch_add(1, std::memory_order_relaxed);
}

void countFree(const void* pointer)
{
    if (pointer != nullptr) {
        frees.fetch_add(1, std::memory_order_relaxed);
    }
}

std::vector<bench::Case>& registry()
{
    static std::vector<bench::Case> cases;
    return cases;
}

const bench::Side* findSide(const bench::Case& c, const std::string& side)
{
    if (side == "ours") {
        return &c.ours;
    }
    if (side == "baseline") {
        return &c.baseline;
    }
    if (side == "reference" && c.reference) {
        return &c.reference;
    }
    return nullptr;
}

void registerSide(const bench::Case& c, const char* label, const bench::Side& side)
{
    const int units = c.units;
    benchmark::RegisterBenchmark((c.name + "/" + label).c_str(), [side, units](benchmark::State& state) {
        bench::Iteration iteration = side();
        iteration();  // warm
        const std::uint64_t before = bench::AllocationCount();
        for (auto _ : state) {
            iteration();
        }
        const double made = static_cast<double>(bench::AllocationCount() - before);
        state.counters["allocs"] = made / static_cast<double>(state.iterations()) / units;
    });
}

// Every side of a case in alternating rounds: each round runs each side for
// one chunk of iterations, the sides in turn first, so that a change in the
// machine's load falls on all of them. The counters are per iteration.
void registerPaired(const bench::Case& c)
{
    benchmark::RegisterBenchmark((c.name + "/paired").c_str(), [c](benchmark::State& state) {
        std::vector<bench::Iteration> sides{c.ours(), c.baseline()};
        if (c.reference) {
            sides.push_back(c.reference());
        }
        const std::size_t n = sides.size();
        using Clock = std::chrono::steady_clock;
        const Clock::time_point start = Clock::now();
        for (const bench::Iteration& side : sides) {
            side();  // warm
        }
        // A chunk of about 50 us per side keeps the clock's cost out of it.
        const double once =
            std::chrono::duration<double, std::nano>(Clock::now() - start).count() / static_cast<double>(n);
        const long chunk = std::max(1L, static_cast<long>(50000.0 / std::max(once, 1.0)));
        std::vector<double> nanoseconds(n, 0.0);
        std::vector<double> made(n, 0.0);
        long rounds = 0;
        for (auto _ : state) {
            for (std::size_t k = 0; k < n; ++k) {
                const std::size_t s = (k + static_cast<std::size_t>(rounds)) % n;
                const std::uint64_t madeBefore = bench::AllocationCount();
                const Clock::time_point before = Clock::now();
                for (long i = 0; i < chunk; ++i) {
                    sides[s]();
                }
                nanoseconds[s] += std::chrono::duration<double, std::nano>(Clock::now() - before).count();
                made[s] += static_cast<double>(bench::AllocationCount() - madeBefore);
            }
            ++rounds;
        }
        const double iterations = static_cast<double>(rounds) * static_cast<double>(chunk);
        state.counters["ours_ns"] = nanoseconds[0] / iterations;
        state.counters["baseline_ns"] = nanoseconds[1] / iterations;
        state.counters["time_ratio"] = nanoseconds[0] / nanoseconds[1];
        state.counters["ours_allocs"] = made[0] / iterations / c.units;
        state.counters["baseline_allocs"] = made[1] / iterations / c.units;
        state.counters["reference_ratio"] = n > 2 ? nanoseconds[0] / nanoseconds[2] : 0.0;
    });
}

int listCases()
{
    for (const bench::Case& c : registry()) {
        std::printf("%s\t%g\t%g\t%g\t%s\t%g\t%s\n", c.name.c_str(), c.goal.timeRatio, c.goal.instructionRatio,
                    c.goal.maxAllocations, c.reference ? c.referenceName.c_str() : "-", c.goal.referenceRatio,
                    c.what.c_str());
    }
    return 0;
}

int runBatch(const std::string& which)
{
    const std::size_t slash = which.rfind('/');
    for (const bench::Case& c : registry()) {
        if (slash == std::string::npos || c.name != which.substr(0, slash)) {
            continue;
        }
        const bench::Side* side = findSide(c, which.substr(slash + 1));
        if (side == nullptr) {
            break;
        }
        // The measured side alternates with the other, as in the timed
        // rounds, so that both columns see the same heap history; only the
        // measured side's iterations are collected.
        bench::Iteration iteration = (*side)();
        bench::Iteration other = side == &c.ours ? c.baseline() : c.ours();
        iteration();  // warm: caches and compiled queries are not the batch's cost
        other();
        for (int i = 0; i < c.batch; ++i) {
            other();
            CALLGRIND_TOGGLE_COLLECT;
            iteration();
            CALLGRIND_TOGGLE_COLLECT;
        }
        std::printf("batch %d\n", c.batch);
        return 0;
    }
    std::fprintf(stderr, "no such case or side: %s\n", which.c_str());
    return 2;
}

}  // namespace

// Counting allocator: every heap allocation of the process passes here.
extern "C" {
void* malloc(size_t size)
{
    countOne();
    return __libc_malloc(size);
}
void* calloc(size_t count, size_t size)
{
    countOne();
    return __libc_calloc(count, size);
}
void* realloc(void* pointer, size_t size)
{
    countOne();
    countFree(pointer);
    return __libc_realloc(pointer, size);
}
void* memalign(size_t alignment, size_t size)
{
    countOne();
    return __libc_memalign(alignment, size);
}
void* aligned_alloc(size_t alignment, size_t size)
{
    countOne();
    return __libc_memalign(alignment, size);
}
int posix_memalign(void** out, size_t alignment, size_t size)
{
    countOne();
    *out = __libc_memalign(alignment, size);
    return *out != nullptr ? 0 : ENOMEM;
}
void free(void* pointer)
{
    countFree(pointer);
    __libc_free(pointer);
}
}

namespace bench {

Registration::Registration(Case c)
{
    registry().push_back(std::move(c));
}

std::uint64_t AllocationCount()
{
    return allocations.load(std::memory_order_relaxed);
}

std::uint64_t FreeCount()
{
    return frees.load(std::memory_order_relaxed);
}

void Consume(const void* pointer)
{
    benchmark::DoNotOptimize(pointer);
}

}  // namespace bench

int main(int argc, char** argv)
{
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--cases") == 0) {
            return listCases();
        }
        if (std::strncmp(argv[i], "--batch=", 8) == 0) {
            return runBatch(argv[i] + 8);
        }
    }
    for (const bench::Case& c : registry()) {
        registerSide(c, "ours", c.ours);
        registerSide(c, "baseline", c.baseline);
        if (c.reference) {
            registerSide(c, "reference", c.reference);
        }
        registerPaired(c);
    }
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
