// The main() of every benchmark program, its case registry and the counting
// allocator.
//
//   <prog> [Google Benchmark flags]   runs every side of every case
//   <prog> --cases                    one line per case: name, goals, what
//   <prog> --batch=<case>/<side>      one warm-up iteration, then `batch`
//                                     iterations with callgrind collecting
#include "BenchSupport.h"

#include <benchmark/benchmark.h>
#include <valgrind/callgrind.h>

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <malloc.h>
#include <vector>

extern "C" {
void* __libc_malloc(size_t size);
void* __libc_calloc(size_t count, size_t size);
void* __libc_realloc(void* pointer, size_t size);
void* __libc_memalign(size_t alignment, size_t size);
void __libc_free(void* pointer);
}

namespace {

std::atomic<std::uint64_t> allocations{0};

void countOne()
{
    allocations.fetch_add(1, std::memory_order_relaxed);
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

int listCases()
{
    for (const bench::Case& c : registry()) {
        std::printf("%s\t%g\t%g\t%g\t%s\t%s\n", c.name.c_str(), c.goal.timeRatio, c.goal.instructionRatio,
                    c.goal.maxAllocations, c.reference ? c.referenceName.c_str() : "-", c.what.c_str());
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
        bench::Iteration iteration = (*side)();
        iteration();  // warm: caches and compiled queries are not the batch's cost
        CALLGRIND_TOGGLE_COLLECT;
        for (int i = 0; i < c.batch; ++i) {
            iteration();
        }
        CALLGRIND_TOGGLE_COLLECT;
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
    }
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
