// The panel processor as the host sees it: its command table and replies,
// "Init", forwarding to the user interface and the children, the proxy
// dialog, and what initialize creates.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "PanelTestSupport.h"
#include "tests/framework/MessageRecords.h"

namespace {

using namespace PanelTestSupport;
using Self = VerdlesBLMessageProcessor;
using MessageMethod = ProcessMessageManager::MessageHandler::Method;

// Names the expected receivers of a command. EveryCommandRepliesAndReachesItsReceivers turns the
// value into the exact list of sends.
enum class Goes { ToChildren, ToUIAndChildren, Init, ToContainer };

// One row serves two tests: the handler is compared with what initialize registered, and the route
// with what is sent when the command arrives.
struct TableEntry {
    const char* command;
    MessageMethod handler;  // null for the one payload-table entry
    Goes goes;
};

// Gives both tests the same list, built on the first call. The casts turn members of the panel
// class into the pointer type held by the registration table, so that the two can be compared. A
// command added to the panel needs a row here and a new count in the tests that expect 18.
const std::vector<TableEntry>& Table()
{
    static const std::vector<TableEntry> table = {
        {"Init", static_cast<MessageMethod>(&Self::Init), Goes::Init},
        {"sylvexLaunched", static_cast<MessageMethod>(&Self::SendMessageToUIAndChildPanels),
         Goes::ToUIAndChildren},
        {"sylvexTerminated", static_cast<MessageMethod>(&Self::SendMessageToUIAndChildPanels),
         Goes::ToUIAndChildren},
        {"freezePanel", static_cast<MessageMethod>(&Self::SendMessageToUIAndChildPanels),
         Goes::ToUIAndChildren},
        {"unFreezePanel", static_cast<MessageMethod>(&Self::SendMessageToUIAndChildPanels),
         Goes::ToUIAndChildren},
        {"UpdateAccessToken", static_cast<MessageMethod>(&Self::SendMessageToUIAndChildPanels),
         Goes::ToUIAndChildren},
        {"ShowingProxyDialog", static_cast<MessageMethod>(&Self::SendMessageToChildPanels), Goes::ToChildren},
        {"proxyCredentialsUpdated", static_cast<MessageMethod>(&Self::SendMessageToChildPanels),
         Goes::ToChildren},
        {"PeriodicRefresh", static_cast<MessageMethod>(&Self::SendMessageToChildPanels), Goes::ToChildren},
        {"UserContextData", static_cast<MessageMethod>(&Self::SendMessageToChildPanels), Goes::ToChildren},
        {"SignInComplete", static_cast<MessageMethod>(&Self::SignInComplete), Goes::ToChildren},
        {"SigningOut", static_cast<MessageMethod>(&Self::SendMessageToChildPanels), Goes::ToChildren},
        {"SignedOut", static_cast<MessageMethod>(&Self::SignedOut), Goes::ToChildren},
        {"OnUIQuit", static_cast<MessageMethod>(&Self::OnUIQuit), Goes::ToChildren},
        {"ShuttingDown", static_cast<MessageMethod>(&Self::SendMessageToChildPanels), Goes::ToChildren},
        {"ShowingPreferences", static_cast<MessageMethod>(&Self::SendMessageToChildPanels), Goes::ToChildren},
        {"canSelfUpdate", static_cast<MessageMethod>(&Self::SendMessageToChildPanels), Goes::ToChildren},
        {"UpdateCloudList", static_cast<MessageMethod>(&Self::SendMessageToChildPanels), Goes::ToChildren},
        {"ShowProxyDialog", nullptr, Goes::ToContainer},
    };
    return table;
}

using PanelProcessorTest = PanelTest;

TEST_F(PanelProcessorTest, InitializeRegistersTheNineteenCommands)
{
    Start();
    // 18 message handlers and one payload handler make the nineteen commands. The exact sizes
    // catch a command that is registered but has no row in Table, which the loop below could not
    // notice. They rely on SetUp having emptied both static tables.
    EXPECT_EQ(ProcessMessageManager::mFunctionMessageObjectMapper.size(), 18u);
    ASSERT_EQ(ProcessMessageManager::mFunctionMapper.size(), 1u);
    for (const TableEntry& entry : Table()) {
        SCOPED_TRACE(entry.command);
        // The payload handler has another signature and lives in its own map, so its row is looked
        // up there and skips the check below.
        if (entry.handler == nullptr) {
            const auto& registered = ProcessMessageManager::mFunctionMapper.at(entry.command);
            EXPECT_TRUE(registered.method ==
                        static_cast<ProcessMessageManager::PayloadHandler::Method>(&Self::ShowProxyDialog));
            EXPECT_EQ(registered.object, nullptr);
            continue;
        }
        // Lookup with at throws for a missing command and so fails the test, whereas operator[]
        // would insert an empty entry.
        const auto& registered = ProcessMessageManager::mFunctionMessageObjectMapper.at(entry.command);
        EXPECT_TRUE(registered.method == entry.handler);
        EXPECT_EQ(registered.object, nullptr);
    }
}

TEST_F(PanelProcessorTest, EveryCommandRepliesAndReachesItsReceivers)
{
    // Two children with orders 1 and 2 make the sequence of the sends visible, not just their
    // number.
    Start({Element("Alpha", "1"), Element("Beta", "2")});
    for (const TableEntry& entry : Table()) {
        SCOPED_TRACE(entry.command);
        // Without this the trace would also hold the sends of the commands before.
        host->clearRecords();
        // The payload has to be well formed, since Init refuses one that cannot be parsed.
        const SimulatedHost::PluginReply reply = host->processMessage(Incoming(entry.command, "<p/>"));
        std::vector<std::string> expected;
        switch (entry.goes) {
        // The user interface is told first and under the upper-case name INIT; the children get
        // Init as it was received.
        case Goes::Init: expected = {"VerdlesPanel_UI:INIT", "Alpha_BL:Init", "Beta_BL:Init"}; break;
        case Goes::ToUIAndChildren:
            // Assigns the first entry, to which the next case appends. For freezePanel the result
            // is VerdlesPanel_UI:freezePanel, Alpha_BL:freezePanel, Beta_BL:freezePanel.
            expected = {"VerdlesPanel_UI:" + std::string(entry.command)};
            [[fallthrough]];  // then the children
        case Goes::ToChildren:
            // Appending matters here: an assignment would drop the user interface's entry when
            // control falls through from the case above.
            expected.push_back("Alpha_BL:" + std::string(entry.command));
            expected.push_back("Beta_BL:" + std::string(entry.command));
            break;
        case Goes::ToContainer: expected = {"Q4Container_BL:ShowProxyDialog"}; break;
        }
        // Compares whole lists, so an extra, missing or reordered send fails the test.
        EXPECT_EQ(Trace(), expected);
        if (entry.goes == Goes::ToContainer) {
            EXPECT_EQ(reply.text, "");
        } else if (std::string(entry.command) == "canSelfUpdate") {
            // The answer is 1 although the test routes no reply from either child for this
            // command.
            EXPECT_EQ(reply.text, "<response><canSelfUpdate>1</canSelfUpdate></response>");
            // A reply with a release function has to be freed through it, while the fixed
            // "Success" text carries a null one because there is nothing to free.
            EXPECT_EQ(reply.release, &releaseOutputString);  // an owned text
        } else {
            EXPECT_EQ(reply.text, "Success");
            EXPECT_EQ(reply.release, nullptr);  // the static literal
            EXPECT_FALSE(reply.slotUntouched);
        }
    }
}

TEST_F(PanelProcessorTest, UnknownCommandGetsEmptyReplyAndWarning)
{
    Start();
    // A command found in neither table is not an error for the host: it gets an empty text,
    // nothing is forwarded, and only the log tells of it.
    const SimulatedHost::PluginReply reply = host->processMessage(Incoming("Bogus"));
    EXPECT_EQ(reply.text, "");
    EXPECT_TRUE(host->sent().empty());
    EXPECT_TRUE(host->logged("MethodNotFound: WARN: Bogus message is not defined"));
}

TEST_F(PanelProcessorTest, InitWithUnparsablePayloadSendsNothing)
{
    Start({Element("Alpha", "1")});
    // Three ways to fail: nothing at all, text without markup, and an element that is never
    // closed.
    for (const char* payload : {"", "not xml", "<init>"}) {
        SCOPED_TRACE(payload);
        host->clearRecords();
        const SimulatedHost::PluginReply reply = host->processMessage(Incoming("Init", payload));
        EXPECT_EQ(reply.text, "<error/>");
        // Like "Success", the error reply has no release function, so the host must not try to
        // free it.
        EXPECT_EQ(reply.release, nullptr);
        EXPECT_TRUE(host->sent().empty());
        EXPECT_TRUE(host->logged("Init message received"));
        // Together the two log checks place the refusal after the receipt of the message and
        // before the first send.
        EXPECT_FALSE(host->logged("Sending Init message to UI"));
    }
}

// The sender's instance goes into the children's Init document: text that
// cannot be written into a well-formed document refuses the whole Init.
TEST_F(PanelProcessorTest, InitFromASenderThatIsNotTextSendsNothing)
{
    Start({Element("Alpha", "1")});
    // A hex escape takes in all hex digits that follow it, so the text after an escape must not
    // start with 0-9 or a-f; the "i" of "id" ends it. Keep that in mind when adding a sender.
    const char* const senders[] = {
        "s\xFF\xFEid",      // bytes that are never UTF-8
        "s\xC0\xAFid",      // overlong encoding
        "s\xED\xA0\x80id",  // surrogate
        "s\xE2\x82",        // truncated sequence
        "s\x01id",          // control character
        "s\xEF\xBF\xBFid",  // U+FFFF
    };
    for (const char* sender : senders) {
        SCOPED_TRACE(sender);
        host->clearRecords();
        // The payload is valid, so the refusal can only come from the sender's instance.
        MessageObject init = Incoming("Init", "<init/>");
        init.sourceInstanceID = sender;
        const SimulatedHost::PluginReply reply = host->processMessage(init);
        EXPECT_EQ(reply.text, "<error/>");
        // The user interface's INIT carries only the title, yet it must be held back too. The
        // children's document therefore has to be known to be good before anything is sent.
        EXPECT_TRUE(host->sent().empty());
    }
    // A sender in any script is text and goes through.
    host->clearRecords();
    MessageObject init = Incoming("Init", "<init/>");
    // A three-byte and a four-byte UTF-8 character around a plain hyphen; both must arrive byte
    // for byte.
    init.sourceInstanceID = "\xE6\x97\xA5-\xF0\x9F\x98\x80";
    host->processMessage(init);
    ASSERT_EQ(host->sentWithCommand("Init").size(), 1u);
    EXPECT_EQ(childrenOf(host->sentWithCommand("Init")[0].xmlData, "/init"),
              (std::vector<std::string>{"sourceInstanceID=\xE6\x97\xA5-\xF0\x9F\x98\x80"}));
}

TEST_F(PanelProcessorTest, InitStartsUserInterfaceWithTitleAndChildrenWithSender)
{
    Start({Element("Alpha", "1")});
    host->processMessage(Incoming("Init", "<init/>"));

    // The lookup by command separates the receivers by spelling: INIT finds the user interface's
    // message, Init further down finds the child's.
    const std::vector<Sent> ui = host->sentWithCommand("INIT");
    ASSERT_EQ(ui.size(), 1u);
    EXPECT_EQ(ui[0].targetType, "Applet");
    EXPECT_EQ(ui[0].targetVersion, "1.0");
    EXPECT_FALSE(ui[0].isAsync);
    // The title was fetched during initialize and kept; Init itself sends no localization request.
    EXPECT_EQ(childrenOf(ui[0].xmlData, "/xmldata"),
              (std::vector<std::string>{"tabDisplayName=Verdles Title"}));

    const std::vector<Sent> children = host->sentWithCommand("Init");
    ASSERT_EQ(children.size(), 1u);
    // The 7 is the instance of the original sender. It travels in the payload because the source
    // fields of the message are taken over by the panel.
    EXPECT_EQ(childrenOf(children[0].xmlData, "/init"), (std::vector<std::string>{"sourceInstanceID=7"}));
    // The child hears from the panel itself.
    EXPECT_EQ(children[0].sourceID, "VerdlesPanel_BL");
    // The panel's version comes from the command-line arguments here, unlike the fixed 1.0 in its
    // localization requests.
    EXPECT_EQ(children[0].sourceVersion, "3.0");
    EXPECT_EQ(children[0].sourceInstanceID, "inst-1");

    EXPECT_TRUE(host->logged("Init message received"));
    EXPECT_TRUE(host->logged("Sending Init message to UI"));
    // The loop passes over other lines and would prove nothing if neither text were logged, so the
    // two checks before it are needed.
    for (const auto& line : host->logLines()) {
        if (line.text == "Init message received" || line.text == "Sending Init message to UI") {
            EXPECT_EQ(line.level, 30);
            EXPECT_EQ(line.module, "VerdlesUI");
            EXPECT_EQ(line.component, "VERDLE_PANEL");
            EXPECT_EQ(line.format, line.text) << "the fixed line stands in the format position";
        }
    }
}

TEST_F(PanelProcessorTest, InitKeepsThePayloadAndAppendsTheSender)
{
    Start({Element("Alpha", "1")});
    host->processMessage(Incoming("Init", "<init><user>u</user></init>"));
    // The order is part of the check: the sender's element goes behind the content that was
    // already there. Lookup with at makes a missing child message fail instead of reading past the
    // end.
    EXPECT_EQ(childrenOf(host->sentWithCommand("Init").at(0).xmlData, "/init"),
              (std::vector<std::string>{"user=u", "sourceInstanceID=7"}));
}

TEST_F(PanelProcessorTest, ForwardedEventKeepsItsFieldsAndGivesTheUIAPayload)
{
    Start({Element("Alpha", "1")});
    MessageObject event = Incoming("freezePanel");
    // The flags are set before the send so that a forward which built a new message, rather than
    // passing these values on, would be noticed in both copies.
    event.isAsync = true;
    event.mainThread = true;
    event.isMsgExternal = true;
    event.enableLog = false;
    host->processMessage(event);
    ASSERT_EQ(host->sent().size(), 2u);
    const Sent& ui = host->sent()[0];
    const Sent& child = host->sent()[1];
    EXPECT_EQ(ui.targetID, "VerdlesPanel_UI");
    EXPECT_EQ(ui.targetVersion, "1.0");
    // The incoming payload is empty. The user interface gets an empty root element in its place
    // while the child still gets the empty text, so the filled-in payload must not leak into the
    // child's copy.
    EXPECT_EQ(ui.xmlData, "<xmldata></xmldata>");
    EXPECT_EQ(child.targetID, "Alpha_BL");
    EXPECT_EQ(child.xmlData, "");
    for (const Sent* sent : {&ui, &child}) {
        SCOPED_TRACE(sent->targetID);
        EXPECT_EQ(sent->targetType, "Applet");
        EXPECT_EQ(sent->targetInstanceID, "inst-1");
        // An event that names its source keeps it on the way through, whereas Init reaches the
        // children with the panel as source.
        EXPECT_EQ(sent->sourceID, "Host_App");
        EXPECT_EQ(sent->sourceVersion, "9.9");
        EXPECT_EQ(sent->sourceInstanceID, "7");
        EXPECT_EQ(sent->requestID, "req-42");
        EXPECT_EQ(sent->message, "freezePanel");
        EXPECT_TRUE(sent->isAsync);
        EXPECT_TRUE(sent->mainThread);
        EXPECT_TRUE(sent->isMsgExternal);
        EXPECT_FALSE(sent->enableLog);
    }
    EXPECT_TRUE(host->logged("Sending 'freezePanel' to child panels"));
    // The check above sees only the finished text. This one shows that the command is passed as an
    // argument to a fixed format, and that the level is 20 rather than the 30 of the Init lines.
    for (const auto& line : host->logLines()) {
        if (line.text == "Sending 'freezePanel' to child panels") {
            EXPECT_EQ(line.level, 20);
            EXPECT_EQ(line.module, "VerdlesUI");
            EXPECT_EQ(line.component, "VERDLE_PANEL");
            EXPECT_EQ(line.format, "Sending '%s' to child panels");
        }
    }
}

TEST_F(PanelProcessorTest, ForwardedEventWithoutSourceIsSentAsThePanel)
{
    Start({Element("Alpha", "1")});
    MessageObject event = Incoming("SignInComplete", "<s/>");
    // All three source fields are emptied, which is the condition under which the panel's own
    // identity appears in the forwarded message.
    event.sourceID.clear();
    event.sourceVersion.clear();
    event.sourceInstanceID.clear();
    host->processMessage(event);
    // SignInComplete does not go to the user interface, so the first message sent is already the
    // child's.
    const Sent& child = host->sent().at(0);
    EXPECT_EQ(child.sourceID, "VerdlesPanel_BL");
    EXPECT_EQ(child.sourceVersion, "3.0");
    EXPECT_EQ(child.sourceInstanceID, "inst-1");
    EXPECT_EQ(child.xmlData, "<s/>");
}

TEST_F(PanelProcessorTest, ShowProxyDialogAsksTheContainerWhateverThePayload)
{
    Start();
    // The container's answer must differ from the expected reply: "true" shows that it is not
    // handed back to the host.
    host->route("Applet", "Q4Container_BL", "ShowProxyDialog", Reply::Text("true"));
    for (const char* payload : {"", "<anything/>", "garbage"}) {
        host->clearRecords();
        const SimulatedHost::PluginReply reply = host->processMessage(Incoming("ShowProxyDialog", payload));
        EXPECT_EQ(reply.text, "");
        ASSERT_EQ(host->sent().size(), 1u);
        const Sent& sent = host->sent()[0];
        // The payload is a fixed document whatever came in. The source version is 1.0 here, not
        // the 3.0 that the children see as the panel's version.
        verdles_test::ExpectRecord(sent, verdles_test::MessageRecord()
                                             .to("Applet", "Q4Container_BL", "1.0")
                                             .from("VerdlesPanel_BL", "1.0", "inst-1")
                                             .command("ShowProxyDialog", "<container/>")
                                             .async());
    }
}

TEST_F(PanelProcessorTest, InitializeAsksForTitleThenLoadsChildren)
{
    // Set by hand, followed by a direct initialize, because Start would clear the very messages
    // this test looks at.
    relationships = Relationships({Element("Alpha", "1")});
    ASSERT_EQ(host->initialize(kArguments), 1);
    // The load message has no target ID, so its trace entry starts with the colon; its target type
    // is checked separately below.
    EXPECT_EQ(Trace(), (std::vector<std::string>{"LocManager_CoreExt:LocalizeData",
                                                 "Core:GetAppletRelationshipInfo", ":LoadApplet"}));
    // Index 0 is the title request, 1 the relationship query and 2 the load of Alpha, as the trace
    // above has established.
    const Sent& query = host->sent()[1];
    EXPECT_EQ(query.targetType, "Core");
    EXPECT_EQ(query.targetVersion, "1.0");
    EXPECT_EQ(query.xmlData, "");
    EXPECT_TRUE(query.mainThread);
    EXPECT_FALSE(query.isAsync);
    EXPECT_EQ(query.sourceID, "VerdlesPanel_BL");
    EXPECT_EQ(query.sourceInstanceID, "inst-1");
    EXPECT_EQ(host->sent()[2].targetType, "Core");
    EXPECT_FALSE(host->sent()[2].isAsync);
}

TEST_F(PanelProcessorTest, SecondInitializeReplacesTheContainerClient)
{
    Start();
    // Kept only to show that a client exists before the second call; the pointer must not be
    // followed once initialize has run again.
    const ContainerClient* first = Panel().containerClient;
    ASSERT_NE(first, nullptr);
    // Swaps the six characters of "inst-1" for "inst-2", so the second set of arguments differs in
    // the instance alone.
    const std::string again =
        std::string(kArguments).replace(std::string(kArguments).find("inst-1"), 6, "inst-2");
    ASSERT_EQ(host->initialize(again), 1);
    ASSERT_NE(Panel().containerClient, nullptr);
    // The instance tells the two clients apart. Comparing addresses would not do, since a new
    // client may be allocated where the old one stood.
    EXPECT_EQ(Panel().containerClient->sourceInstanceID, "inst-2");
    EXPECT_EQ(Panel().containerClient->gateway, Panel().getExternalGateway());
    // Registering again overwrites the same keys, so the count stays at 18.
    EXPECT_EQ(ProcessMessageManager::mFunctionMessageObjectMapper.size(), 18u);
    // The first client was released: the sanitizer configuration reports it otherwise.
}

TEST_F(PanelProcessorTest, CoreAndZavHelpersAddressTheirTargets)
{
    Start();
    MessageObject toCore;
    // A target type that is wrong on purpose: the helper has to replace it with Core. The source
    // is left empty for the same helper to fill in.
    toCore.targetType = "Applet";
    toCore.message = "Ping";
    Panel().sendMessageToCore(toCore);
    Panel().sendSyncMessageToZAV("Show", "<z/>");
    ASSERT_EQ(host->sent().size(), 2u);
    EXPECT_EQ(host->sent()[0].targetType, "Core");
    EXPECT_EQ(host->sent()[0].sourceID, "VerdlesPanel_BL");
    EXPECT_EQ(host->sent()[1].targetType, "Applet");
    EXPECT_EQ(host->sent()[1].targetID, "ZAV_UIX");
    EXPECT_EQ(host->sent()[1].targetVersion, "1.0");
    EXPECT_EQ(host->sent()[1].message, "Show");
    EXPECT_EQ(host->sent()[1].xmlData, "<z/>");
    EXPECT_FALSE(host->sent()[1].isAsync);
}

TEST_F(PanelProcessorTest, GetMessageManagerIsTheSingleProcessor)
{
    // The free function and the class accessor must yield the same object, or commands would reach
    // a processor that initialize never set up.
    EXPECT_EQ(GetMessageManager(), VerdlesBLMessageProcessor::GetInstance());
}

}  // namespace
