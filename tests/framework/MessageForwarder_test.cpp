// Forwarding a received message: a manager that keeps the base sendMessage
// and one that overrides it (and calls the base) put the same records in
// front of the host, field for field.
#include <gtest/gtest.h>

#include <optional>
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

/* The host's record of `message`: version `structVersion`, and a null
   requestID with `nullRequestID`. It points into `message`. */
MessageStruct RecordOf(const MessageObject& message, int32_t structVersion, bool nullRequestID = false)
{
    MessageStruct record = *message.convertToMessageStruct();
    record.structVersion = structVersion;
    if (nullRequestID) {
        record.requestID = nullptr;
    }
    return record;
}

// A target id too long for the forwarder's copy on the stack.
const std::string kLongID = std::string(300, 'L') + "_BL";

/* What the host receives when `manager` forwards the received message
   (`message`, or the record `record` when not null) to A, B and the long
   id, and the replies as read back ("A|B|long"). */
template <typename Manager>
std::vector<std::string> Forwarded(Manager& manager, const MessageObject& message,
                                   const MessageStruct* record, std::string& replies)
{
    SimulatedHost host;
    host.route("Applet", "B_BL", "SignInComplete", Reply::Text("0"));
    host.route("Applet", kLongID, "SignInComplete", Reply::Text("long"));
    InitializationStructure init = host.initializationStructure();
    manager.gateway.registerHost(&init);
    manager.appletID = "Parent_BL";
    manager.appletVersion = "3.1";
    manager.appletInstanceID = "own-inst";
    {
        MessageForwarder forwarder;
        const bool direct = MessageForwarder::SendsThroughBase(manager);
        std::optional<MessageForwarder::Event> event;
        if (record != nullptr) {
            event.emplace(forwarder, manager, *record, direct);
        } else {
            event.emplace(forwarder, manager, message, direct);
        }
        std::string replyOfA = "stale";
        event->sendToApplet("A_BL", "1.0", replyOfA);  // no route: no reply
        std::string replyOfB = "stale";
        const std::string idOfB = "B_BL";
        const std::string versionOfB = "2.0";
        event->sendToAppletAndRead(idOfB, versionOfB, [&replyOfB](const char* text) { replyOfB = text; });
        std::string replyOfLong;
        event->sendToApplet(kLongID, "9.9", replyOfLong);  // its targets copied on the heap
        replies = replyOfA + "|" + replyOfB + "|" + replyOfLong;
    }
    std::vector<std::string> records;
    for (const SentMessage& sent : host.sent()) {
        records.push_back(Describe(sent));
    }
    EXPECT_EQ(host.outstandingReplies(), 0u);
    EXPECT_TRUE(host.faults().empty());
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
        std::string plainReplies;
        std::string observingReplies;
        const std::vector<std::string> direct = Forwarded(plain, message, nullptr, plainReplies);
        const std::vector<std::string> throughOverride =
            Forwarded(observing, message, nullptr, observingReplies);
        EXPECT_EQ(observing.sends, 3);
        ASSERT_EQ(direct.size(), 3u);
        EXPECT_EQ(direct, throughOverride);
        EXPECT_EQ(direct[0], "2|Applet|A_BL|1.0|inst-7|Host_Core|3.1|own-inst|SignInComplete|" + payload +
                                 "|req-3|1011|0");
        EXPECT_EQ(plainReplies, "|0|long");
        EXPECT_EQ(observingReplies, "|0|long");
    }
}

struct RecordCase {
    const char* what;
    int32_t structVersion;
    bool nullRequestID;
};

TEST(MessageForwarder, TheHostsRecordIsForwardedAsTheMessageCopiedFromIt)
{
    const RecordCase cases[] = {
        {"version 2", 2, false},
        {"version 1: no requestID", 1, false},
        {"a null requestID", 2, true},
    };
    const MessageObject message = Received("<signIn/>");
    for (const RecordCase& c : cases) {
        SCOPED_TRACE(c.what);
        const MessageStruct record = RecordOf(message, c.structVersion, c.nullRequestID);
        const MessageObject copied(record);
        PlainApplet plain;
        ObservingApplet observing;
        std::string replies;
        const std::vector<std::string> expected = Forwarded(plain, copied, nullptr, replies);
        ASSERT_EQ(expected.size(), 3u);
        EXPECT_EQ(Forwarded(plain, copied, &record, replies), expected);
        EXPECT_EQ(Forwarded(observing, copied, &record, replies), expected);
        EXPECT_EQ(replies, "|0|long");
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
