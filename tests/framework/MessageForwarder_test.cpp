// Forwarding a received message: a manager that keeps the base sendMessage
// and one that overrides it (and calls the base) put the same records in
// front of the host, field for field.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include <VerdlesPanel/framework/MessageForwarder.h>
#include <VerdlesPanel/framework/simhost/SimulatedHost.h>

namespace {

using Reply = SimulatedHost::Reply;
using SentMessage = SimulatedHost::SentMessage;

class PlainApplet : public ProcessMessageManager {};

/* Overrides sendMessage the way applets do: looks, then sends with the base. */
class ObservingApplet : public ProcessMessageManager {
public:
    int sends = 0;
    std::string sendMessage(MessageObject& message) override
    {
        ++sends;
        return ProcessMessageManager::sendMessage(message);
    }
};

class DerivedFromPlain : public PlainApplet {
public:
    std::string sendMessage(MessageObject& message) override { return PlainApplet::sendMessage(message); }
};

/* "SignInComplete" as a host delivers it; the source texts are empty
   where the manager is to fill them in. */
MessageObject Received(const std::string& payload)
{
    MessageObject m;
    m.targetType = "Applet";
    m.targetID = "Parent_BL";
    m.targetVersion = "1.0";
    m.targetInstanceID = "inst-7";
    m.sourceID = "Host_Core";
    m.requestID = "req-3";
    m.message = "SignInComplete";
    m.xmlData = payload;
    m.isAsync = true;
    m.enableLog = false;
    m.mainThread = true;
    m.isMsgExternal = true;
    return m;
}

std::string Describe(const SentMessage& s)
{
    return std::to_string(s.structVersion) + "|" + s.targetType + "|" + s.targetID + "|" + s.targetVersion +
           "|" + s.targetInstanceID + "|" + s.sourceID + "|" + s.sourceVersion + "|" + s.sourceInstanceID +
           "|" + s.message + "|" + s.xmlData + "|" + s.requestID + "|" + std::to_string(s.isAsync) +
           std::to_string(s.enableLog) + std::to_string(s.mainThread) + std::to_string(s.isMsgExternal) +
           "|" + std::to_string(s.nullTexts.size());
}

/* What the host receives when `manager` forwards `message` to A and B,
   and B's reply as read back. */
template <typename Manager>
std::vector<std::string> Forwarded(Manager& manager, const MessageObject& message, std::string& replyOfB)
{
    SimulatedHost host;
    host.route("Applet", "B_BL", "SignInComplete", Reply::Text("0"));
    InitializationStructure init = host.initializationStructure();
    manager.gateway.registerHost(&init);
    manager.appletID = "Parent_BL";
    manager.appletVersion = "3.1";
    manager.appletInstanceID = "own-inst";
    {
        MessageForwarder forwarder;
        MessageForwarder::Event event(forwarder, manager, message,
                                      MessageForwarder::SendsThroughBase(manager));
        std::string replyOfA = "stale";
        event.sendToApplet("A_BL", "1.0", replyOfA);
        EXPECT_EQ(replyOfA, "");  // no route: no reply
        event.sendToApplet("B_BL", "2.0", replyOfB);
    }
    std::vector<std::string> records;
    for (const SentMessage& sent : host.sent()) {
        records.push_back(Describe(sent));
    }
    EXPECT_EQ(host.outstandingReplies(), 0u);
    return records;
}

TEST(MessageForwarder, OverridingSendMessageOrNotSendsTheSameRecords)
{
    for (const std::string& payload :
         {std::string("<signIn><user>u</user></signIn>"), std::string(), std::string(200000, 'p')}) {
        SCOPED_TRACE(payload.size());
        const MessageObject message = Received(payload);
        PlainApplet plain;
        ObservingApplet observing;
        std::string plainReply = "stale";
        std::string observingReply = "stale";
        const std::vector<std::string> direct = Forwarded(plain, message, plainReply);
        const std::vector<std::string> throughOverride = Forwarded(observing, message, observingReply);
        EXPECT_EQ(observing.sends, 2);
        ASSERT_EQ(direct.size(), 2u);
        EXPECT_EQ(direct, throughOverride);
        EXPECT_EQ(direct[0], "2|Applet|A_BL|1.0|inst-7|Host_Core|3.1|own-inst|SignInComplete|" + payload +
                                 "|req-3|1011|0");
        EXPECT_EQ(plainReply, "0");
        EXPECT_EQ(observingReply, "0");
    }
}

TEST(MessageForwarder, OnlyAnObjectOfAClassKeepingTheBaseSendMessageGoesDirect)
{
    PlainApplet plain;
    ObservingApplet observing;
    DerivedFromPlain derived;
    const PlainApplet& derivedAsPlain = derived;
    EXPECT_TRUE(MessageForwarder::SendsThroughBase(plain));
    EXPECT_FALSE(MessageForwarder::SendsThroughBase(observing));
    EXPECT_FALSE(MessageForwarder::SendsThroughBase(derivedAsPlain));  // the object's class overrides
}

}  // namespace
