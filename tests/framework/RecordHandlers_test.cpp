// Record handlers: processMessage runs one on the host's record where it
// stands for the handler the manager would run, with the same reply, and
// dispatches exactly as before wherever it does not.
#include <gtest/gtest.h>

#include <string>

#include "TestApplet.h"

namespace {

using RecordHandlersTest = FrameworkTest;

/* A manager of a class derived from the test applet: the record handler
   is registered for TestApplet objects only. */
class DerivedApplet : public TestApplet {
public:
    int dispatched = 0;
    bool processMessage(const std::string& message, const std::string& xmlData, ProcessMessageOutput& output,
                        const MessageObject& messageObject) override
    {
        ++dispatched;
        return TestApplet::processMessage(message, xmlData, output, messageObject);
    }
};

TEST_F(RecordHandlersTest, TheRecordHandlerRepliesAsTheHandlerItStandsFor)
{
    MessageObject message = Incoming("WholeMessage", "<x/>");
    message.requestID = "r-1";
    EXPECT_EQ(host->processMessage(message).text, "r-1|WholeMessage|<x/>");
    EXPECT_EQ(TheApplet().recordCalls, 1);

    // Registering the same pair again adds nothing: it still runs once.
    TestApplet::RegisterHandlers();
    EXPECT_EQ(host->processMessage(message).text, "r-1|WholeMessage|<x/>");
    EXPECT_EQ(TheApplet().recordCalls, 2);
}

struct TableCase {
    const char* what;
    void (*change)();  // what is done to the tables after registration
    const char* reply;
};

TEST_F(RecordHandlersTest, OnlyTheHandlerTheTablesNameIsStoodFor)
{
    using Manager = ProcessMessageManager;
    const TableCase cases[] = {
        {"a payload handler for the command comes first",
         [] { Manager::registerHandler("WholeMessage", &TestApplet::payloadTable); }, "payload"},
        {"another message handler replaced it",
         [] { Manager::registerHandler("WholeMessage", &TestApplet::messageTable); }, "message"},
        {"an entry with an object bound is never dispatched",
         [] { Manager::mFunctionMessageObjectMapper["WholeMessage"].object = &TheApplet(); }, ""},
        {"the command is gone", [] { Manager::mFunctionMessageObjectMapper.erase("WholeMessage"); }, ""},
    };
    for (const TableCase& c : cases) {
        SCOPED_TRACE(c.what);
        Manager::mFunctionMapper.clear();
        Manager::mFunctionMessageObjectMapper.clear();
        TestApplet::RegisterHandlers();
        c.change();
        TheApplet().recordCalls = 0;
        EXPECT_EQ(host->processMessage(Incoming("WholeMessage", "<x/>")).text, c.reply);
        EXPECT_EQ(TheApplet().recordCalls, 0);
    }
}

TEST_F(RecordHandlersTest, AManagerOfADerivedClassIsDispatchedAsBefore)
{
    auto* derived = new DerivedApplet();
    ProcessMessageManager::mInstances["derived"] = derived;  // the registry owns it
    MessageObject message = Incoming("WholeMessage", "<x/>");
    message.targetInstanceID = "derived";
    EXPECT_EQ(host->processMessage(message).text, "|WholeMessage|<x/>");
    EXPECT_EQ(derived->dispatched, 1);
    EXPECT_EQ(derived->recordCalls, 0);
    EXPECT_EQ(TheApplet().recordCalls, 0);

    // A TestApplet instance registered under an id is stood for like the applet.
    auto* instance = new TestApplet();
    ProcessMessageManager::mInstances["plain"] = instance;
    message.targetInstanceID = "plain";
    EXPECT_EQ(host->processMessage(message).text, "|WholeMessage|<x/>");
    EXPECT_EQ(instance->recordCalls, 1);
    EXPECT_EQ(TheApplet().recordCalls, 0);
}

}  // namespace
