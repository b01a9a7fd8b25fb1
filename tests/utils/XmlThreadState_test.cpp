// The XML layer's per-thread state (compiled queries, evaluation context):
// made for the thread's parsers and released by the library when the last
// of them goes, unless the thread keeps it, so that no thread holds
// anything that the C runtime would have to destroy.
#include <VerdlesPanel/utils/internal/XmlThreadState.h>

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <thread>

#include <VerdlesPanel/utils/XMLParser.h>

namespace {

using PelixUtils::XMLParser;
using verdles::detail::XmlThreadState;

// A query that needs XPath proper (not a plain child path), so that it
// goes through the evaluation context and the compiled-query cache.
const char kQuery[] = "//item[@id = '2']";

std::string valueOf(XMLParser& parser)
{
    std::string value;
    parser.stringValueForXQuery(kQuery, value);
    return value;
}

std::unique_ptr<XMLParser> loaded()
{
    auto parser = std::make_unique<XMLParser>();
    EXPECT_TRUE(parser->initWithXMLString("<list><item id='1'>a</item><item id='2'>b</item></list>"));
    return parser;
}

TEST(XmlThreadStateTest, LivesWithTheThreadsParsersAndGoesWithTheLast)
{
    ASSERT_FALSE(XmlThreadState::existsOnThisThread());
    auto first = loaded();
    auto second = loaded();
    EXPECT_EQ(valueOf(*first), "b");
    EXPECT_TRUE(XmlThreadState::existsOnThisThread());
    first.reset();
    EXPECT_EQ(valueOf(*second), "b");
    EXPECT_TRUE(XmlThreadState::existsOnThisThread());
    second.reset();
    EXPECT_FALSE(XmlThreadState::existsOnThisThread());
}

TEST(XmlThreadStateTest, AKeepingThreadHoldsItBetweenParsersUntilItLetsGo)
{
    XMLParser::KeepThreadCaches(true);
    for (int round = 0; round < 3; ++round) {
        auto parser = loaded();
        EXPECT_EQ(valueOf(*parser), "b");
    }
    EXPECT_TRUE(XmlThreadState::existsOnThisThread());
    XMLParser::KeepThreadCaches(false);
    EXPECT_FALSE(XmlThreadState::existsOnThisThread());
}

TEST(XmlThreadStateTest, AParserUsedOnAnotherThreadLeavesNothingOnEither)
{
    auto parser = loaded();
    bool stateAfterwards = true;
    std::string value;
    std::thread other([&] {
        value = valueOf(*parser);
        stateAfterwards = XmlThreadState::existsOnThisThread();
    });
    other.join();
    EXPECT_EQ(value, "b");
    EXPECT_FALSE(stateAfterwards);
    parser.reset();
    EXPECT_FALSE(XmlThreadState::existsOnThisThread());
}

}  // namespace
