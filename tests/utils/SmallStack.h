/* Runs a piece of a test on a thread with a small stack, as a host may
 * call the library from one: a recursion that the code fails to bound
 * crashes the test instead of passing on the main thread's 8 MB. */
#ifndef VERDLES_TESTS_UTILS_SMALLSTACK_H
#define VERDLES_TESTS_UTILS_SMALLSTACK_H

#include <gtest/gtest.h>
#include <pthread.h>

#include <cstddef>
#include <functional>

namespace testsupport {

/* The smallest stack the library is meant to work on. */
inline constexpr std::size_t kSmallStackBytes = std::size_t{256} * 1024;

/* Runs `body` to its end on a new thread with `stackBytes` of stack. */
inline void runOnSmallStack(const std::function<void()>& body, std::size_t stackBytes = kSmallStackBytes)
{
    pthread_attr_t attributes;
    ASSERT_EQ(pthread_attr_init(&attributes), 0);
    ASSERT_EQ(pthread_attr_setstacksize(&attributes, stackBytes), 0);
    auto run = [](void* argument) -> void* {
        (*static_cast<const std::function<void()>*>(argument))();
        return nullptr;
    };
    pthread_t thread;
    const int created = pthread_create(&thread, &attributes, run, const_cast<std::function<void()>*>(&body));
    pthread_attr_destroy(&attributes);
    ASSERT_EQ(created, 0);
    ASSERT_EQ(pthread_join(thread, nullptr), 0);
}

}  // namespace testsupport

#endif
