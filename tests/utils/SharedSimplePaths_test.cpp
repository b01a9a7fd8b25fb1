// Simple paths are parsed once for the whole process and read by every
// thread: parsers on separate threads still answer each from its own
// document, and a path the shared table cannot take is answered all the
// same.
#include <VerdlesPanel/utils/internal/SharedSimplePaths.h>

#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <vector>

#include <VerdlesPanel/utils/XMLParser.h>

namespace {

using PelixUtils::XMLParser;
using verdles::detail::SharedSimplePaths;

std::string valueOf(const std::string& document, const std::string& query)
{
    XMLParser parser;
    std::string value = "<none>";
    if (parser.initWithXMLString(document)) {
        parser.stringValueForXQuery(query, value);
    }
    return value;
}

TEST(SharedSimplePathsTest, ParsersOnManyThreadsReadTheirOwnDocumentsThroughSharedPaths)
{
    constexpr int kThreads = 8;
    constexpr int kRounds = 200;
    std::vector<int> wrong(kThreads, 0);
    std::vector<std::thread> threads;
    threads.reserve(kThreads);
    for (int t = 0; t < kThreads; ++t) {
        threads.emplace_back([t, &wrong] {
            const std::string own = "t" + std::to_string(t);
            for (int round = 0; round < kRounds; ++round) {
                // Shared queries, and one of this thread's own, new on
                // the first round.
                const std::string doc = "<r><n>" + std::to_string(round) + "</n><" + own + ">" + own + "</" +
                                        own + "><l><i>a</i><i>b</i></l></r>";
                wrong[t] += valueOf(doc, "/r/n") != std::to_string(round);
                wrong[t] += valueOf(doc, "//l/i") != "a";
                wrong[t] += valueOf(doc, "/r/l/i[2]") != "b";
                wrong[t] += valueOf(doc, "/r/" + own) != own;
            }
        });
    }
    for (std::thread& thread : threads) {
        thread.join();
    }
    for (int t = 0; t < kThreads; ++t) {
        EXPECT_EQ(wrong[t], 0) << "thread " << t;
    }
}

TEST(SharedSimplePathsTest, PathsBeyondTheTableAreAnsweredAllTheSame)
{
    for (std::size_t i = 0; i <= SharedSimplePaths::kMaxEntries; ++i) {
        ASSERT_EQ(valueOf("<r><e1>v</e1></r>", "/r/f" + std::to_string(i)), "<none>");
    }
    EXPECT_EQ(valueOf("<r><late>v</late></r>", "/r/late"), "v");
    const std::string longName(SharedSimplePaths::kMaxQueryBytes, 'x');
    EXPECT_EQ(valueOf("<r><" + longName + ">w</" + longName + "></r>", "/r/" + longName), "w");
    EXPECT_EQ(SharedSimplePaths::Find("/r/" + longName), nullptr);
}

}  // namespace
