/*
 * Exercises the manager through the shared test applet: dispatch to handlers, outgoing messages
 * and the static registry of instances. Tests change the static maps directly and leave them
 * changed, which works because the fixture rebuilds the handler tables before a test and empties
 * the registry after it. Outgoing messages are checked in the records the simulated host keeps of
 * them.
 */
#include <gtest/gtest.h>

#include <string>

#include "TestApplet.h"

namespace {

using Reply = SimulatedHost::Reply;

class ManagerTest : public FrameworkTest {
protected:
    // The one applet shared by the tests; SetUp resets its state, as it is not constructed anew.
    TestApplet& applet = TheApplet();
};

/* Counts its destructions, to show who destroys registered managers. */
class CountedManager : public ProcessMessageManager {
public:
    explicit CountedManager(int& counter) : destroyed(counter) {}
    ~CountedManager() override { ++destroyed; }

private:
    // Refers to a local of the test body, so a counted manager has to be destroyed before that
    // body returns; waiting for TearDown would be too late.
    int& destroyed;
};

TEST_F(ManagerTest, DispatchPrefersThePayloadTableAndReportsMisses)
{
    ProcessMessageOutput output;
    // "Both" stands in both tables; the message table's handler would have answered "message".
    EXPECT_TRUE(applet.processMessage("Both", "<x/>", output, Incoming("Both")));
    EXPECT_STREQ(output.staticOutput, "payload");

    ProcessMessageOutput untouched("before");
    // A miss is told by the false return alone: the output keeps what it held before.
    EXPECT_FALSE(applet.processMessage("both", "", untouched, Incoming("both")));  // case matters
    EXPECT_STREQ(untouched.staticOutput, "before");
}

TEST_F(ManagerTest, BoundObjectsRunPayloadHandlersOnly)
{
    TestApplet bound;
    bound.appletID = "bound-applet";
    // The applet still does the dispatching, but the handler runs on the bound object, so identity
    // returns that object's appletID instead of "com.test.applet".
    ProcessMessageManager::mFunctionMapper["Identity"].object = &bound;
    ProcessMessageOutput output;
    ASSERT_TRUE(applet.processMessage("Identity", "", output, Incoming("Identity")));
    EXPECT_EQ(output.outputText, "bound-applet");

    // The same binding in the message table makes the command count as not handled.
    ProcessMessageManager::mFunctionMessageObjectMapper["WholeMessage"].object = &bound;
    EXPECT_FALSE(applet.processMessage("WholeMessage", "", output, Incoming("WholeMessage")));

    // A second registration replaces the first.
    ProcessMessageManager::mFunctionMapper["Identity"] = ProcessMessageManager::mFunctionMapper["Literal"];
    ProcessMessageOutput replaced;
    ASSERT_TRUE(applet.processMessage("Identity", "", replaced, Incoming("Identity")));
    EXPECT_STREQ(replaced.staticOutput, "Success");
}

TEST_F(ManagerTest, SendFamilyAddressesAndFlagsEachMessage)
{
    host->setDefaultReply(Reply::Text("ack"));
    struct Case {
        // Lambdas without captures convert to plain function pointers, which keeps the table a
        // constant array.
        std::string (*send)(ProcessMessageManager&);
        const char* targetType;
        const char* targetID;
        const char* targetVersion;
        bool isAsync;
    };
    const Case cases[] = {
        {[](ProcessMessageManager& m) { return m.sendSyncMessageToCore("Ping", "<p/>"); }, "Core", "", "",
         false},
        {[](ProcessMessageManager& m) { return m.sendAsyncMessageToCore("Ping", "<p/>"); }, "Core", "", "",
         true},
        {[](ProcessMessageManager& m) { return m.sendSyncMessageToContainer("Ping", "<p/>"); }, "Container",
         "", "", false},
        {[](ProcessMessageManager& m) { return m.sendAsyncMessageToContainer("Ping", "<p/>"); }, "Container",
         "", "", true},
        {[](ProcessMessageManager& m) { return m.sendSyncMessageToApplet("X", "2.0", "Ping", "<p/>"); },
         "Applet", "X", "2.0", false},
        {[](ProcessMessageManager& m) { return m.sendAsyncMessageToApplet("X", "2.0", "Ping", "<p/>"); },
         "Applet", "X", "2.0", true},
    };
    for (const Case& c : cases) {
        // Without this, sent()[0] would still be the first case's message.
        host->clearRecords();
        // The asynchronous variants hand back the host's reply as well.
        EXPECT_EQ(c.send(applet), "ack");
        ASSERT_EQ(host->sent().size(), 1u);
        const SimulatedHost::SentMessage& sent = host->sent()[0];
        EXPECT_EQ(sent.targetType, c.targetType);
        EXPECT_EQ(sent.targetID, c.targetID);
        EXPECT_EQ(sent.targetVersion, c.targetVersion);
        EXPECT_EQ(sent.isAsync, c.isAsync) << c.targetType;
        EXPECT_EQ(sent.message, "Ping");
        EXPECT_EQ(sent.xmlData, "<p/>");
        // The source fields come from the arguments the fixture initialised the applet with.
        EXPECT_EQ(sent.sourceID, "com.test.applet");
        EXPECT_EQ(sent.sourceVersion, "1.2");
        EXPECT_EQ(sent.sourceInstanceID, "inst-7");
        EXPECT_EQ(sent.targetInstanceID, "");
        EXPECT_FALSE(sent.mainThread);
        EXPECT_TRUE(sent.enableLog);
    }
}

TEST_F(ManagerTest, SendMessageFillsOnlyEmptySourceFields)
{
    MessageObject message;
    message.targetType = "Applet";
    message.sourceID = "someone.else";
    // The defaults are written into the caller's own object, field by field: the given sourceID
    // stays, while the empty version and instance id become "1.2" and "inst-7".
    applet.sendMessage(message);
    EXPECT_EQ(message.sourceID, "someone.else");
    EXPECT_EQ(message.sourceVersion, "1.2");
    EXPECT_EQ(message.sourceInstanceID, "inst-7");
    ASSERT_EQ(host->sent().size(), 1u);
    EXPECT_EQ(host->sent()[0].sourceID, "someone.else");
    EXPECT_EQ(host->sent()[0].sourceVersion, "1.2");
}

TEST_F(ManagerTest, RegistryLooksUpRemovesAndFinalizes)
{
    EXPECT_EQ(ProcessMessageManager::getInstance("absent", false), nullptr);
    EXPECT_EQ(ProcessMessageManager::getInstance("absent", true), nullptr);  // no factory
    // The failed creation above must not leave a null entry behind under "absent".
    EXPECT_TRUE(ProcessMessageManager::mInstances.empty());
    EXPECT_FALSE(ProcessMessageManager::removeInstance("absent"));
    // The cast selects the overload that takes a manager pointer.
    EXPECT_FALSE(ProcessMessageManager::removeInstance(static_cast<ProcessMessageManager*>(nullptr)));
    EXPECT_FALSE(applet.finalize(""));

    int destroyed = 0;
    auto* a = new CountedManager(destroyed);
    a->appletInstanceID = "a";
    // Putting a manager into the map hands it to the registry, which deletes it on removal or
    // finalize.
    ProcessMessageManager::mInstances["a"] = a;
    ProcessMessageManager::mInstances["b"] = new CountedManager(destroyed);
    // An entry without a manager must not upset finalize.
    ProcessMessageManager::mInstances["c"] = nullptr;
    EXPECT_EQ(ProcessMessageManager::getInstance("a", false), a);
    EXPECT_TRUE(ProcessMessageManager::removeInstance(a));
    EXPECT_EQ(destroyed, 1);
    EXPECT_EQ(ProcessMessageManager::getInstance("a", false), nullptr);

    // False is the expected result even though the registry is emptied. "a" is already gone, so
    // only "b" adds to the counter: 1 + 1 = 2.
    EXPECT_FALSE(applet.finalize(""));
    EXPECT_EQ(destroyed, 2);
    EXPECT_TRUE(ProcessMessageManager::mInstances.empty());
}

TEST_F(ManagerTest, GatewayIsTheManagersOwn)
{
    EXPECT_EQ(applet.getExternalGateway(), &applet.gateway);
    EXPECT_NE(applet.gateway.sendMessageFnPtr, nullptr);
    // SetUp leaves the factory unset, so this reaches the base class, which creates nothing.
    EXPECT_EQ(applet.createInstance(), nullptr);
}

}  // namespace
