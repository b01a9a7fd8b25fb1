// The greeter applet driven in-process by the simulated host, through the
// framework's exported entry points, as the container host would drive it.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include <VerdlesPanel/container_client/TrayNotificationData.h>
#include <VerdlesPanel/framework/MessageObject.h>
#include <VerdlesPanel/framework/simhost/SimulatedHost.h>

#include "../GreeterApplet.h"

namespace {

// The identity that initialize reads: the tests below expect Greeter_BL as sender and 7 as the one
// manager's instance id.
const char kArguments[] =
    "<CommandLineArguments><appletID>Greeter_BL</appletID><appletVersion>1.0</appletVersion>"
    "<appletInstanceID>7</appletInstanceID></CommandLineArguments>";

// Gives each test a fresh host, but the applet itself is a function-local static that lives
// through the whole run. Tests stay independent because initialize sets its click count back to 0
// and finalize destroys the instance registry.
class GreeterTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        host = std::make_unique<SimulatedHost>();
        // A failed assertion here makes googletest skip the test body, though TearDown still runs.
        ASSERT_EQ(host->initialize(kArguments), 1);
    }

    void TearDown() override
    {
        // Expects 1 because the applet's finalize returns true after the base's clean-up, which
        // itself returns false.
        EXPECT_EQ(host->finalize(""), 1);
        EXPECT_TRUE(host->faults().empty());
        // Heap replies must have been released by now; one left over would show up in this count.
        EXPECT_EQ(host->outstandingReplies(), 0u);
    }

    // Plays the container sending one command to the applet. An empty instance, the default,
    // reaches the one manager; an id reaches the instance registered under it, or the one manager
    // when there is none.
    SimulatedHost::PluginReply send(const std::string& command, const std::string& payload = "",
                                    const std::string& instance = "")
    {
        MessageObject message;
        message.targetInstanceID = instance;
        message.targetType = "Applet";
        message.targetID = "Greeter_BL";
        // The click handler logs this id, which is why the log test looks for "from
        // Q4Container_BL".
        message.sourceID = GreeterApplet::kContainerID;
        message.message = command;
        message.xmlData = payload;
        return host->processMessage(message);
    }

    std::unique_ptr<SimulatedHost> host;
};

TEST_F(GreeterTest, GreetsByNameWithAHeapReply)
{
    // The second row shows the entity decoded on reading and escaped again on writing. The last
    // two rows reach the same default by different ways: no name element, and a payload that does
    // not parse.
    const struct {
        const char* payload;
        const char* reply;
    } cases[] = {
        {"<greet><name>Ada</name></greet>", "<greeting>Hello, Ada</greeting>"},
        {"<greet><name>Tom &amp; Jerry</name></greet>", "<greeting>Hello, Tom &amp; Jerry</greeting>"},
        {"<greet/>", "<greeting>Hello, stranger</greeting>"},
        {"not xml", "<greeting>Hello, stranger</greeting>"},
    };
    for (const auto& c : cases) {
        SimulatedHost::PluginReply reply = send("Greet", c.payload);
        EXPECT_EQ(reply.text, c.reply) << c.payload;
        // An owned text travels as a heap copy with the applet's release function.
        EXPECT_NE(reply.release, nullptr) << c.payload;
        EXPECT_TRUE(reply.released) << c.payload;
    }
    // Greeting is answered by the applet alone, with no message to the container.
    EXPECT_TRUE(host->sent().empty());
}

TEST_F(GreeterTest, NotifiesThroughTheContainerWithARecordNamingTheApplet)
{
    // The applet answers "true" only if the container does; a refusal and no answer at all both
    // end as "false".
    const struct {
        SimulatedHost::Reply containerAnswer;
        const char* reply;
    } cases[] = {
        {SimulatedHost::Reply::Text("true"), "true"},
        {SimulatedHost::Reply::Text("false"), "false"},
        {SimulatedHost::Reply::None(), "false"},
    };
    for (const auto& c : cases) {
        // Drops the previous round's message, so that the count of one below holds in each round.
        host->clearRecords();
        host->route("Applet", GreeterApplet::kContainerID, "ShowTrayNotification", c.containerAnswer);
        SimulatedHost::PluginReply reply =
            send("Notify", "<notify><title>Hello</title><message>Ada was greeted</message></notify>");
        EXPECT_EQ(reply.text, c.reply);

        ASSERT_EQ(host->sent().size(), 1u);
        const SimulatedHost::SentMessage& sent = host->sent().front();
        EXPECT_EQ(sent.message, "ShowTrayNotification");
        EXPECT_EQ(sent.targetID, GreeterApplet::kContainerID);
        EXPECT_EQ(sent.sourceID, "Greeter_BL");
        EXPECT_EQ(sent.sourceInstanceID, "7");
        EXPECT_TRUE(sent.isAsync);
        // Parses the sent XML back with the record's own constructor, so writer and reader are
        // checked together.
        const TrayNotificationData note(sent.xmlData);
        EXPECT_EQ(note.title, "Hello");
        EXPECT_EQ(note.message, "Ada was greeted");
        EXPECT_EQ(note.onActionMessage, "GreetingClicked");
        EXPECT_EQ(note.actionReceiverClientInfo.id, "Greeter_BL");
        // The 7 from the start arguments has to reach the receiver, or a click could not find its
        // way back to this instance.
        EXPECT_EQ(note.actionReceiverClientInfo.instanceId, "7");
    }
}

TEST_F(GreeterTest, CountsClicksAndLogsThemUnderItsOwnModuleName)
{
    EXPECT_EQ(send("GreetingClicked").text, "Success");
    SimulatedHost::PluginReply second = send("GreetingClicked");
    EXPECT_EQ(second.text, "Success");
    EXPECT_EQ(second.release, nullptr);  // a literal needs no release
    // The cast is valid because GetMessageManager returns the static GreeterApplet.
    EXPECT_EQ(static_cast<GreeterApplet*>(GetMessageManager())->clicks, 2);

    ASSERT_TRUE(host->logged("Greeting clicked (2 so far), from Q4Container_BL"));
    // Covers the framework's lines too, since the applet's module name replaces the framework's
    // default.
    for (const SimulatedHost::LogLine& line : host->logLines()) {
        if (line.module != "PelixUtils") {  // the utilities' own lines
            EXPECT_EQ(line.module, "Greeter") << line.text;
        }
    }
}

TEST_F(GreeterTest, EachInstanceCountsTheClicksOnItsOwnNotifications)
{
    // Asserted, because without the instance the messages to "2" would fall through to the one
    // manager and the counts would mean nothing.
    ASSERT_EQ(send("OpenGreeter", "<open><instance>2</instance></open>").text, "Success");

    // The second instance sends with the applet's identity through the
    // host's callbacks, and names itself as the receiver of the click.
    host->route("Applet", GreeterApplet::kContainerID, "ShowTrayNotification",
                SimulatedHost::Reply::Text("true"));
    EXPECT_EQ(send("Notify", "<notify><title>T</title><message>M</message></notify>", "2").text, "true");
    ASSERT_EQ(host->sent().size(), 1u);
    EXPECT_EQ(host->sent().front().sourceID, "Greeter_BL");
    EXPECT_EQ(host->sent().front().sourceInstanceID, "2");
    EXPECT_EQ(TrayNotificationData(host->sent().front().xmlData).actionReceiverClientInfo.instanceId, "2");

    send("GreetingClicked", "", "2");
    send("GreetingClicked", "", "2");
    send("GreetingClicked", "", "7");  // the one manager's own id
    send("GreetingClicked", "", "3");  // no such instance: the one manager
    EXPECT_EQ(send("Clicks", "", "2").text, "<clicks>2</clicks>");
    // The clicks sent to 7 and to the unknown 3 both landed here, which makes 2, the same figure
    // as instance 2 by its own two clicks.
    EXPECT_EQ(send("Clicks").text, "<clicks>2</clicks>");

    ASSERT_EQ(send("CloseGreeter", "<close><instance>2</instance></close>").text, "Success");
    EXPECT_EQ(send("Clicks", "", "2").text, "<clicks>2</clicks>");  // now the one manager's
    send("GreetingClicked", "", "2");
    // Since both counts were 2, this click settles who answers for the closed id: the one manager
    // goes from 2 to 3.
    EXPECT_EQ(send("Clicks").text, "<clicks>3</clicks>");
    EXPECT_TRUE(host->logged("Greeter instance 2 opened"));
    EXPECT_TRUE(host->logged("Greeter instance 2 closed"));
}

TEST_F(GreeterTest, OnlyTheOneManagerOpensAndClosesInstancesUnderNewIds)
{
    // Instance 2 must exist first, as two rows below are sent to it and refused because it is not
    // the one manager.
    ASSERT_EQ(send("OpenGreeter", "<open><instance>2</instance></open>").text, "Success");
    const struct {
        const char* command;
        const char* payload;
        const char* instance;
    } refused[] = {
        {"OpenGreeter", "<open/>", ""},                                  // no id
        {"OpenGreeter", "<open><instance>7</instance></open>", ""},      // the one manager's id
        {"OpenGreeter", "<open><instance>3</instance></open>", "2"},     // sent to an instance
        {"CloseGreeter", "<close><instance>2</instance></close>", "2"},  // closing itself
        {"CloseGreeter", "<close><instance>3</instance></close>", ""},   // none under that id
    };
    for (const auto& c : refused) {
        EXPECT_EQ(send(c.command, c.payload, c.instance).text, "Failure") << c.command << " " << c.payload;
    }
    // Passing false only looks the id up without creating it, so this shows that the refused open
    // left nothing behind.
    EXPECT_EQ(ProcessMessageManager::getInstance("3", false), nullptr);
    // The attempt of instance 2 to close itself must not have removed it.
    EXPECT_NE(ProcessMessageManager::getInstance("2", false), nullptr);
    // finalize destroys the instances still open (TearDown checks it succeeds).
}

TEST_F(GreeterTest, AnUnknownCommandGetsTheEmptyReply)
{
    // Init has no registered handler; the reply is empty and comes without a release function, so
    // the host has nothing to free.
    SimulatedHost::PluginReply reply = send("Init", "<init/>");
    EXPECT_EQ(reply.text, "");
    EXPECT_EQ(reply.release, nullptr);
}

}  // namespace
