/*
 * Checks that the gateway turns a message into the record a host receives, returns the host's
 * reply as text, and gives a heap reply back exactly once. The fixture registers a simulated host,
 * tests set its answers with route() and then read what it recorded through sent() and releases().
 * Teardown turns an unreleased reply or a fault noted by the host into a failure, so a test need
 * not check for these itself.
 */
#include <gtest/gtest.h>

#include <string>

#include <VerdlesPanel/framework/ExternalGatewayBase.h>
#include <VerdlesPanel/framework/MessageObject.h>
#include <VerdlesPanel/framework/simhost/SimulatedHost.h>

#include "tests/framework/MessageRecords.h"

namespace {

using Reply = SimulatedHost::Reply;

class GatewayTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The structure dies when SetUp returns, yet the gateway is used for the whole test, so
        // registerHost has to copy the callbacks rather than keep this pointer.
        InitializationStructure init = host.initializationStructure();
        ASSERT_TRUE(gateway.registerHost(&init));
    }
    void TearDown() override
    {
        EXPECT_EQ(host.outstandingReplies(), 0u);
        for (const std::string& fault : host.faults()) {
            ADD_FAILURE() << fault;
        }
    }

    static MessageObject Ping() { return verdles_test::EveryFieldSet("<p/>"); }

    // Declared before the gateway and therefore destroyed after it.
    SimulatedHost host;
    ExternalGatewayBase gateway;
};

TEST_F(GatewayTest, RegisterHostCopiesTheFourHostEntries)
{
    ExternalGatewayBase fresh;
    EXPECT_EQ(fresh.sendMessageFnPtr, nullptr);
    EXPECT_FALSE(fresh.registerHost(nullptr));
    EXPECT_EQ(fresh.sendMessageFnPtr, nullptr);

    const InitializationStructure init = host.initializationStructure();
    ASSERT_TRUE(fresh.registerHost(&init));
    EXPECT_EQ(fresh.sendMessageFnPtr, init.sendMessageFnPtr);
    EXPECT_EQ(fresh.logMessageFnPtr, init.logMessageFnPtr);
    EXPECT_EQ(fresh.hostFnPtr3, init.hostFnPtr3);
    EXPECT_EQ(fresh.hostFnPtr4, init.hostFnPtr4);
}

TEST_F(GatewayTest, HeapReplyIsCopiedThenReleasedOnce)
{
    host.route("Applet", "tid", "Ping", Reply::Text("<pong>\xE2\x9C\x93</pong>"));
    EXPECT_EQ(gateway.sendMessageToHost(Ping()), "<pong>\xE2\x9C\x93</pong>");
    ASSERT_EQ(host.sent().size(), 1u);
    const SimulatedHost::SentMessage& sent = host.sent()[0];
    EXPECT_TRUE(sent.replyOnHeap);
    EXPECT_EQ(sent.releaseCount, 1);
    EXPECT_EQ(host.releases(), 1u);
}

TEST_F(GatewayTest, RecordCarriesEveryFieldOfTheMessage)
{
    gateway.sendMessage(Ping());
    ASSERT_EQ(host.sent().size(), 1u);
    const SimulatedHost::SentMessage& sent = host.sent()[0];
    EXPECT_EQ(sent.structVersion, 2);
    verdles_test::ExpectRecord(sent, Ping());
    EXPECT_TRUE(sent.nullTexts.empty());
}

TEST_F(GatewayTest, NoCallbackNullReplyAndHostOwnedReplies)
{
    ExternalGatewayBase silent;
    EXPECT_EQ(silent.sendMessage(Ping()), "");
    // The second way to have no callback: registration succeeds without one, and a send still
    // gives an empty string and leaves no record with the host.
    host.setSendCallbackEnabled(false);
    InitializationStructure noSend = host.initializationStructure();
    ASSERT_TRUE(silent.registerHost(&noSend));
    EXPECT_EQ(silent.sendMessage(Ping()), "");
    EXPECT_TRUE(host.sent().empty());

    EXPECT_EQ(gateway.sendMessage(Ping()), "");  // default reply: null
    host.route("Applet", SimulatedHost::kAny, "Ping", Reply::StaticText("kept"));
    EXPECT_EQ(gateway.sendMessage(Ping()), "kept");
    // Neither the null reply nor the static one may be handed back, so two sends leave the count
    // at 0.
    EXPECT_EQ(host.releases(), 0u);
    EXPECT_EQ(host.sent().size(), 2u);
}

struct ReadCase {
    const char* what;
    Reply reply;
    const char* read;  // what the reader saw
    std::size_t releases;
};

TEST_F(GatewayTest, AReplyReadInPlaceIsHandedBackOnceAfterTheRead)
{
    const ReadCase cases[] = {
        {"heap reply", Reply::Text("<pong/>"), "<pong/>", 1},
        {"host-owned reply", Reply::StaticText("kept"), "kept", 0},
        {"no reply", Reply::None(), "", 0},
    };
    for (const ReadCase& c : cases) {
        SCOPED_TRACE(c.what);
        host.clearRecords();
        host.route("Applet", "tid", "Ping", c.reply);
        const std::size_t releasedBefore = host.releases();
        // With no reply the reader must still be called, and with "" rather than null: a skipped
        // call would leave "unread" here, and assigning a null pointer to a string is undefined.
        std::string read = "unread";
        std::size_t releasedWhileRead = 0;
        gateway.sendRecordAndRead(Ping().convertToMessageStruct(), [&](const char* text) {
            read = text;
            // Measured inside the reader: a heap reply must still count 0 releases here and reach
            // 1 only after the reader returns.
            releasedWhileRead = host.releases() - releasedBefore;
        });
        EXPECT_EQ(read, c.read);
        EXPECT_EQ(releasedWhileRead, 0u);
        EXPECT_EQ(host.releases() - releasedBefore, c.releases);
        ASSERT_EQ(host.sent().size(), 1u);
    }
}

TEST_F(GatewayTest, CoreAndProcessTargetsChangeTheCallersMessage)
{
    MessageObject m = Ping();
    gateway.sendMessageToCore(m);
    EXPECT_EQ(m.targetType, "Core");
    gateway.sendMessageToProcContainer(m);
    EXPECT_EQ(m.targetType, "ProcessExe");
    ASSERT_EQ(host.sent().size(), 2u);
    // The host's first record still says Core although the same message has since been changed to
    // ProcessExe.
    EXPECT_EQ(host.sent()[0].targetType, "Core");
    EXPECT_EQ(host.sent()[1].targetType, "ProcessExe");
}

TEST_F(GatewayTest, ARouteMaySendAgainBeforeItAnswers)
{
    host.route("Core", "", "Inner", Reply::Text("inner-reply"));
    host.route("Applet", "tid", "Ping", [this](const SimulatedHost::SentMessage&) {
        MessageObject inner;
        inner.targetType = "Core";
        inner.message = "Inner";
        return Reply::Text("outer+" + gateway.sendMessage(inner));
    });
    EXPECT_EQ(gateway.sendMessage(Ping()), "outer+inner-reply");
    // The outer message is recorded before its route runs, so it is entry 0; the inner one, sent
    // from within that route, is entry 1 at depth 1.
    ASSERT_EQ(host.sent().size(), 2u);
    EXPECT_EQ(host.sent()[1].depth, 1);
    EXPECT_EQ(host.sent()[0].releaseCount, 1);
    EXPECT_EQ(host.sent()[1].releaseCount, 1);
}

}  // namespace
