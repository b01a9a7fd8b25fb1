/* Compares what two inputs cost to process, as a ratio of the CPU time of
 * the calling thread, so that a test can show that a worst-case shape
 * costs about what a plain input of the same size does (a quadratic one
 * would be hundreds of times dearer) without asserting any duration. */
#ifndef VERDLES_TESTS_UTILS_COSTRATIO_H
#define VERDLES_TESTS_UTILS_COSTRATIO_H

#include <time.h>

#include <algorithm>
#include <functional>

namespace testsupport {

/* The least CPU time of three runs of `work`, in seconds. */
inline double cpuSeconds(const std::function<void()>& work)
{
    double best = 0;
    for (int run = 0; run < 3; ++run) {
        timespec start{};
        timespec end{};
        clock_gettime(CLOCK_THREAD_CPUTIME_ID, &start);
        work();
        clock_gettime(CLOCK_THREAD_CPUTIME_ID, &end);
        const double seconds = static_cast<double>(end.tv_sec - start.tv_sec) +
                               static_cast<double>(end.tv_nsec - start.tv_nsec) / 1e9;
        best = run == 0 ? seconds : std::min(best, seconds);
    }
    return best;
}

/* How many times dearer `worst` is than `plain` (each measured as above;
   a floor of a millisecond keeps noise on tiny runs from deciding). */
inline double costRatio(const std::function<void()>& worst, const std::function<void()>& plain)
{
    return std::max(cpuSeconds(worst), 1e-3) / std::max(cpuSeconds(plain), 1e-3);
}

}  // namespace testsupport

#endif
