// The container client's record commands as they reach a simulated host:
// name, flags and payload of each, the action receiver written into the
// caller's record, and the true-rule on the reply.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "ClientTestSupport.h"
#include <VerdlesPanel/container_client/ActionReceiverClientInfo.h>
#include <VerdlesPanel/container_client/AlertData.h>
#include <VerdlesPanel/container_client/AlertWithListData.h>
#include <VerdlesPanel/container_client/ContainerClient.h>
#include <VerdlesPanel/container_client/DockData.h>
#include <VerdlesPanel/container_client/HeaderBarData.h>
#include <VerdlesPanel/container_client/NotificationIconData.h>
#include <VerdlesPanel/container_client/PinData.h>
#include <VerdlesPanel/container_client/StatusBarData.h>
#include <VerdlesPanel/container_client/TrayNotificationData.h>
#include <VerdlesPanel/framework/simhost/SimulatedHost.h>

namespace {

using Reply = SimulatedHost::Reply;

// Runs the client's record commands from one table against a simulated host. Each row holds a
// callable that prepares a fresh record, makes one call and returns an Outcome with the result and
// the record's XML before and after. The tests choose the host's reply first, then run the rows
// and compare the Outcome with what the host received. Prepared and ReceiverText are overloaded by
// record type, so the same path serves records with and without an action receiver.
ActionReceiverClientInfo Receiver(const char* id, const char* version, const char* instanceId)
{
    ActionReceiverClientInfo receiver;
    receiver.id = id;
    receiver.version = version;
    receiver.instanceId = instanceId;
    return receiver;
}

// Joins the parts in the form kCaller is written in, so that one string comparison checks all
// three: kStale becomes "Other_BL|0.1|old-inst". ReceiverText also takes its return type from this
// function.
std::string Text(const ActionReceiverClientInfo& receiver)
{
    return receiver.id + "|" + receiver.version + "|" + receiver.instanceId;
}

// Differs from kCaller in each part, so a receiver that is filled only partly is caught;
// overwriting the id alone would give "Caller_BL|0.1|old-inst".
const ActionReceiverClientInfo kStale = Receiver("Other_BL", "0.1", "old-inst");
// Has to match the identity the fixture gives its client, whose first part is also expected as the
// sourceID of each message.
const char kCaller[] = "Caller_BL|2.5|inst-9";

/* Records with something set besides their defaults, and a stale receiver
   where they carry one. */
StatusBarData Prepared(StatusBarData record)
{
    record.message = "Syncing";
    record.imageType = StatusBarData::ImageType::spinner;
    record.actionReceiverClientInfo = kStale;
    return record;
}

// Sending picks the overload by the record's type, so a new record type in the table needs one of
// its own. This record has no receiver, hence nothing stale is set.
DockData Prepared(DockData record)
{
    record.count = 7;
    return record;
}

PinData Prepared(PinData record)
{
    record.type = PinData::PinType::error;
    record.index = 2;
    return record;
}

HeaderBarData Prepared(HeaderBarData record)
{
    record.buttonText = "Retry";
    record.data["actionMessage"] = "OnRetry";
    return record;
}

NotificationIconData Prepared(NotificationIconData record)
{
    record.iconType = NotificationIconData::NotificationIconType::offline;
    record.showCount = true;
    return record;
}

AlertData Prepared(AlertData record)
{
    // Contains characters that must be escaped, so the payload comparison also covers escaped
    // text.
    record.alertText = "Connection & <lost>";
    record.actionReceiverClientInfo = kStale;
    return record;
}

AlertWithListData Prepared(AlertWithListData record)
{
    record.title = "Missing fonts";
    record.actionReceiverClientInfo = kStale;
    return record;
}

TrayNotificationData Prepared(TrayNotificationData record)
{
    record.title = "Update ready";
    record.actionReceiverClientInfo = kStale;
    return record;
}

/* The record's receiver as text, or "none" for a record without one (call
   with 0 as the second argument). */
template <typename Record>
auto ReceiverText(const Record& record, int) -> decltype(Text(record.actionReceiverClientInfo))
{
    return Text(record.actionReceiverClientInfo);
}

// Chosen only when the record has no actionReceiverClientInfo: the overload above then drops out,
// because its return type cannot be formed. When both fit, the literal 0 matches int exactly and
// beats the conversion to long.
template <typename Record>
std::string ReceiverText(const Record&, long)
{
    return "none";
}

/* What one call did to the caller's record. */
struct Outcome {
    bool result = false;
    std::string xmlBefore;
    std::string xmlAfter;  // the record's toXmlString() after the call
    std::string receiver;  // after the call; "none" for records without one
};

using Run = std::function<Outcome(ContainerClient&)>;

// Record is named by the caller and Call is deduced. The returned function keeps a copy of the
// call and builds a new record on every run, so a receiver filled in by one test cannot leak into
// the next, although the table is shared.
template <typename Record, typename Call>
Run Sending(Call call)
{
    return [call](ContainerClient& client) {
        Record record = Prepared(Record());
        Outcome outcome;
        // Taken before the call, because the client may write its receiver into this same record.
        outcome.xmlBefore = record.toXmlString();
        outcome.result = call(client, record);
        outcome.xmlAfter = record.toXmlString();
        outcome.receiver = ReceiverText(record, 0);
        return outcome;
    };
}

struct RecordCommand {
    // Serves as the trace label, and is also compared as text in the test that switches the
    // filling off; changing the label of the "showTrayNotification(r, true)" row means changing it
    // there too.
    const char* method;
    Run run;
    const char* message;
    bool isAsync;
    // "none" marks a record without a receiver, and the tests branch on that text.
    std::string receiverAfter;  // what the caller's record names afterwards
};

const std::vector<RecordCommand>& RecordCommands()
{
    // Built on the first call and then shared by the tests. Two rows, showAlert and
    // ShowContinueOfflineBar, expect a synchronous message; the others expect an asynchronous one.
    static const std::vector<RecordCommand> commands = {
        {"showStatusBar",
         Sending<StatusBarData>([](ContainerClient& c, StatusBarData& r) { return c.showStatusBar(r); }),
         "ShowStatusBar", true, kCaller},
        {"updateDock", Sending<DockData>([](ContainerClient& c, DockData& r) { return c.updateDock(r); }),
         "UpdateDock", true, "none"},
        {"pinNavigationTab",
         Sending<PinData>([](ContainerClient& c, PinData& r) { return c.pinNavigationTab(r); }),
         "PinNavigationTab", true, "none"},
        {"showHeaderBar",
         Sending<HeaderBarData>([](ContainerClient& c, HeaderBarData& r) { return c.showHeaderBar(r); }),
         "ShowHeaderBar", true, "none"},
        {"changeNotificationIcon",
         Sending<NotificationIconData>(
             [](ContainerClient& c, NotificationIconData& r) { return c.changeNotificationIcon(r); }),
         "ChangeNotificationIcon", true, "none"},
        {"showAlert", Sending<AlertData>([](ContainerClient& c, AlertData& r) { return c.showAlert(r); }),
         "ShowAlert", false, kCaller},
        {"ShowContinueOfflineBar",
         Sending<AlertData>([](ContainerClient& c, AlertData& r) { return c.ShowContinueOfflineBar(r); }),
         "ShowContinueOfflineBar", false, kCaller},
        {"showAlertWithList", Sending<AlertWithListData>([](ContainerClient& c, AlertWithListData& r) {
             return c.showAlertWithList(r);
         }),
         "ShowAlertWithList", true, kCaller},
        {"showTrayNotification(r, true)",
         Sending<TrayNotificationData>(
             [](ContainerClient& c, TrayNotificationData& r) { return c.showTrayNotification(r, true); }),
         "ShowTrayNotification", true, kCaller},
        // fillActionReceiverInfo alone is enough.
        {"showTrayNotification(r, false)",
         Sending<TrayNotificationData>(
             [](ContainerClient& c, TrayNotificationData& r) { return c.showTrayNotification(r, false); }),
         "ShowTrayNotification", true, kCaller},
    };
    return commands;
}

using RecordCommandsTest = ClientTest::HostedClient;

TEST_F(RecordCommandsTest, EachSendsItsRecordWithNameFlagsAndReceiver)
{
    reply(Reply::Text("true"));
    for (const RecordCommand& command : RecordCommands()) {
        SCOPED_TRACE(command.method);
        // Empties the host's list for each command, so that the count of one below means exactly
        // one message per call.
        host.clearRecords();
        const Outcome outcome = command.run(*client);
        EXPECT_TRUE(outcome.result);
        // Stops the test if nothing was sent, since back() needs at least one element.
        ASSERT_EQ(host.sent().size(), 1u);
        const SimulatedHost::SentMessage& sent = host.sent().back();
        EXPECT_EQ(sent.message, command.message);
        EXPECT_EQ(sent.isAsync, command.isAsync);
        EXPECT_FALSE(sent.mainThread);
        EXPECT_EQ(sent.targetID, "Q4Container_BL");
        EXPECT_EQ(sent.sourceID, "Caller_BL");
        EXPECT_EQ(outcome.receiver, command.receiverAfter);
        // Without this check, the comparison that follows would also pass on two empty strings.
        EXPECT_FALSE(outcome.xmlAfter.empty());
        // The payload equals the record as it stands after the call, so the receiver has to be
        // written into the record before it is turned into XML, and not just into the message.
        EXPECT_EQ(sent.xmlData, outcome.xmlAfter);
        // A record without a receiver must come back untouched. One with a receiver must change,
        // because kStale never equals the caller's identity.
        if (command.receiverAfter == "none") {
            EXPECT_EQ(outcome.xmlAfter, outcome.xmlBefore);
        } else {
            EXPECT_NE(outcome.xmlAfter, outcome.xmlBefore);
        }
    }
}

TEST_F(RecordCommandsTest, TrueRuleAcceptsOnlyTheExactText)
{
    // Wrong case, a leading blank, a trailing newline, an empty text and no reply at all: none of
    // them counts as true, so the reply is neither trimmed nor case-folded.
    const std::vector<Reply> nearMisses = {Reply::Text("True"), Reply::Text(" true"), Reply::Text("true\n"),
                                           Reply::Text(""), Reply::None()};
    for (const Reply& answer : nearMisses) {
        // Set once per answer; the same reply then serves every command in the inner loop.
        reply(answer);
        for (const RecordCommand& command : RecordCommands()) {
            EXPECT_FALSE(command.run(*client).result)
                << command.method << " with reply '" << answer.text << "'";
        }
    }
}

TEST_F(RecordCommandsTest, WithoutFillActionReceiverInfoOnlyTheTrayArgumentFills)
{
    reply(Reply::Text("true"));
    // The first test relies on this flag being on from the start: its tray row with false still
    // expects the caller's identity.
    client->fillActionReceiverInfo = false;
    for (const RecordCommand& command : RecordCommands()) {
        SCOPED_TRACE(command.method);
        const Outcome outcome = command.run(*client);
        const std::string method = command.method;
        if (method == "showTrayNotification(r, true)") {
            EXPECT_EQ(outcome.receiver, kCaller);
        } else if (command.receiverAfter != "none") {
            // The stale receiver is kept and also sent as it was, since the payload equals the XML
            // taken before the call. The host's list is not cleared in this test, so the last
            // entry is the one to read.
            EXPECT_EQ(outcome.receiver, Text(kStale));
            EXPECT_EQ(host.sent().back().xmlData, outcome.xmlBefore);
        }
    }
}

TEST_F(RecordCommandsTest, FillClientInfoWritesTheSourceIdentity)
{
    ActionReceiverClientInfo info = kStale;
    client->fillClientInfo(info);
    EXPECT_EQ(Text(info), kCaller);
    // Filling works from what the client already knows, without a message to the host.
    EXPECT_TRUE(host.sent().empty());
}

}  // namespace
