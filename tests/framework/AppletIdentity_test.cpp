/*
 * Checks how an applet takes its identity from the argument document given to initialize, and how
 * that identity and its parent's address the messages it sends. A test routes the replies it needs
 * on the simulated host, lets the applet send, then reads the host's record of sent messages.
 * Order in that record matters: the question about the parent goes out before the message that
 * depends on it, so it is the first entry and the message is the last.
 */
#include <gtest/gtest.h>

#include <string>

#include "TestApplet.h"

namespace {

using Reply = SimulatedHost::Reply;

class IdentityTest : public FrameworkTest {
protected:
    TestApplet& applet = TheApplet();
    // The relation document names the parent: relative_name becomes the targetID "P" and
    // relative_version the targetVersion "3" of messages sent to it.
    static constexpr const char* kParentReply =
        "<AppletRelation><relative_name>P</relative_name><relative_version>3</relative_version>"
        "</AppletRelation>";

    // Clears what an earlier initialize stored, so that a value seen afterwards can only come from
    // `arguments`. isHighDPI is set to true instead, because false is the result most cases expect
    // and must be seen to be written. The ASSERT ends only this helper, not the calling test.
    void Reinitialize(const std::string& arguments)
    {
        applet.appletID.clear();
        applet.appletVersion.clear();
        applet.appletInstanceID.clear();
        applet.appletDIR.clear();
        applet.isHighDPI = true;
        ASSERT_EQ(host->initialize(arguments), 1);
    }
};

TEST_F(IdentityTest, ReadsEveryFieldOfTheArguments)
{
    EXPECT_EQ(applet.appletID, "com.test.applet");
    EXPECT_EQ(applet.appletVersion, "1.2");
    EXPECT_EQ(applet.appletInstanceID, "inst-7");
    EXPECT_EQ(applet.appletDIR, "/opt/test");
    EXPECT_TRUE(applet.isHighDPI);
}

// The text is compared exactly, without trimming: " 1" and "true" both give false. A missing
// element also gives false, so unlike the text fields this flag is overwritten even when the
// arguments do not mention it.
TEST_F(IdentityTest, HighDpiOnlyForExactlyOne)
{
    const struct {
        const char* element;
        bool expected;
    } cases[] = {{"<isHighDPI>1</isHighDPI>", true},
                 {"<isHighDPI>true</isHighDPI>", false},
                 {"<isHighDPI> 1</isHighDPI>", false},
                 {"<isHighDPI>0</isHighDPI>", false},
                 {"", false}};
    for (const auto& c : cases) {
        Reinitialize(std::string("<CommandLineArguments>") + c.element + "</CommandLineArguments>");
        EXPECT_EQ(applet.isHighDPI, c.expected) << c.element;
    }
}

TEST_F(IdentityTest, MissingElementsAndBadDocumentsLeaveFieldsAlone)
{
    Reinitialize("<CommandLineArguments><appletID>only</appletID></CommandLineArguments>");
    EXPECT_EQ(applet.appletID, "only");
    EXPECT_EQ(applet.appletVersion, "");
    EXPECT_EQ(applet.appletInstanceID, "");
    EXPECT_EQ(applet.appletDIR, "");

    // A document that cannot be parsed still lets initialize return 1, and the earlier ID
    // survives. The last one holds a complete appletID but an unclosed root, so nothing is taken
    // from it.
    for (const char* bad : {"", "not xml", "<CommandLineArguments><appletID>x</appletID>"}) {
        applet.appletID = "kept";
        ASSERT_EQ(host->initialize(bad), 1) << bad;
        EXPECT_EQ(applet.appletID, "kept") << bad;
    }
}

TEST_F(IdentityTest, IdentityBecomesTheSourceOfSentMessages)
{
    MessageObject message;
    message.targetType = "Container";
    applet.sendMessage(message);
    ASSERT_EQ(host->sent().size(), 1u);
    EXPECT_EQ(host->sent()[0].sourceID, "com.test.applet");
    EXPECT_EQ(host->sent()[0].sourceVersion, "1.2");
    EXPECT_EQ(host->sent()[0].sourceInstanceID, "inst-7");
}

TEST_F(IdentityTest, ParentIsAskedOnceThenCached)
{
    host->route("Core", "", "GetAppletRelation", Reply::Text(kParentReply));
    MessageObject message;
    message.targetType = "Applet";
    message.message = "ToParent";
    message.requestID = "r-2";
    applet.sendMessageToParent(message);
    applet.sendMessageToParent(message);

    // Two sends give one question and two messages, so the second send used the remembered parent.
    EXPECT_EQ(host->sentWithCommand("GetAppletRelation").size(), 1u);
    const std::vector<SimulatedHost::SentMessage> toParent = host->sentWithCommand("ToParent");
    ASSERT_EQ(toParent.size(), 2u);
    for (const SimulatedHost::SentMessage& sent : toParent) {
        EXPECT_EQ(sent.targetType, "Applet");
        EXPECT_EQ(sent.targetID, "P");
        EXPECT_EQ(sent.targetVersion, "3");
        EXPECT_EQ(sent.requestID, "r-2");
        EXPECT_EQ(sent.sourceID, "com.test.applet");
    }
    EXPECT_EQ(message.targetID, "");  // the caller's message is not changed
    const SimulatedHost::SentMessage& query = host->sent()[0];
    EXPECT_EQ(query.targetType, "Core");
    EXPECT_EQ(query.xmlData, "");
    EXPECT_FALSE(query.isAsync);
}

// A reply without relative_name does not count as an answer, even with a version in it, so nothing
// is remembered and each send asks again. The message still goes out, with an empty targetID.
TEST_F(IdentityTest, ParentIsAskedAgainWhileUnknown)
{
    const char* const replies[] = {"<AppletRelation><relative_version>3</relative_version></AppletRelation>",
                                   "not xml"};
    for (const char* reply : replies) {
        host->clearRecords();
        host->route("Core", "", "GetAppletRelation", Reply::Text(reply));
        applet.sendMessageToParent("ToParent", "", false);
        applet.sendMessageToParent("ToParent", "", false);
        EXPECT_EQ(host->sentWithCommand("GetAppletRelation").size(), 2u) << reply;
        ASSERT_EQ(host->sentWithCommand("ToParent").size(), 2u);
        EXPECT_EQ(host->sentWithCommand("ToParent")[0].targetID, "");
    }
    host->clearRecords();
    host->setDefaultReply(Reply::None());
    host->clearRoutes();
    applet.sendMessageToParent("ToParent", "", false);
    EXPECT_EQ(host->sentWithCommand("GetAppletRelation").size(), 1u);
}

TEST_F(IdentityTest, ThreeArgumentFormTargetsAnApplet)
{
    host->route("Core", "", "GetAppletRelation", Reply::Text(kParentReply));
    // This reply is routed for target "P" only, so getting "parent-ack" back also shows that the
    // parent was looked up before the send.
    host->route("Applet", "P", "Notify", Reply::Text("parent-ack"));
    EXPECT_EQ(applet.sendMessageToParent("Notify", "", true), "parent-ack");
    const SimulatedHost::SentMessage& sent = host->sent().back();
    EXPECT_EQ(sent.targetType, "Applet");
    EXPECT_EQ(sent.message, "Notify");
    EXPECT_TRUE(sent.isAsync);
    EXPECT_EQ(sent.targetID, "P");
    EXPECT_EQ(sent.targetVersion, "3");
}

}  // namespace
