// The container client's commands as they reach a simulated host: one
// message per method with its exact name, payload and flags, and the rules
// that turn the host's reply into each method's result.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "ClientTestSupport.h"
#include "RecordTestSupport.h"

namespace {

using Reply = SimulatedHost::Reply;

// The payload of most commands that have no data of their own. A few send an empty string instead,
// so the table spells the payload out in each row.
const char kContainer[] = "<container/>";

// Through HostedClient, every test here also ends with the check that the host saw no fault and
// got every reply back.
class ContainerClientTest : public ClientTest::HostedClient {
protected:
    /* The one message the last call sent. */
    const SimulatedHost::SentMessage& onlySent() const
    {
        // Counts everything recorded since the last clearRecords(), so a test that has already
        // sent something must clear first.
        EXPECT_EQ(host.sent().size(), 1u);
        return host.sent().back();
    }
};

using RecordTest::childrenOf;

// TrueRule marks methods that return true exactly when the reply is the text "true". Other marks
// methods with a rule of their own or with no result; those that have a rule get their own tests
// below.
enum class Rule { TrueRule, Other };

// One row: how to call a client method, and the message the host must then receive. Overloads get
// a row each, so method is a label for failure messages and not a unique function name.
struct Command {
    const char* method;
    std::function<bool(ContainerClient&)> call;  // the true-rule result, where there is one
    const char* message;
    // Left empty and not compared for the two messages named in HasDocumentPayload.
    std::string payload;
    bool isAsync;
    bool mainThread;
    Rule rule;
};

// The shared table behind the send test and the true-rule test. A new client method added here is
// covered by both, the second only if its rule is TrueRule.
const std::vector<Command>& Commands()
{
    // Static, so the table is built on the first call and the returned reference stays valid.
    static const std::vector<Command> commands = {
        {"hideStatusBar", [](ContainerClient& c) { return c.hideStatusBar(); }, "HideStatusBar", kContainer,
         true, false, Rule::TrueRule},
        {"ShowFileOpenDialog()", [](ContainerClient& c) { return c.ShowFileOpenDialog(); },
         "ShowFileOpenDialog", kContainer, true, true, Rule::TrueRule},
        {"ShowFileOpenDialog(data)", [](ContainerClient& c) { return c.ShowFileOpenDialog("<f/>"); },
         "ShowFileOpenDialogWithData", "<f/>", true, true, Rule::TrueRule},
        {"ShowFileOpenDialog(\"\")", [](ContainerClient& c) { return c.ShowFileOpenDialog(""); },
         "ShowFileOpenDialogWithData", "", true, true, Rule::TrueRule},
        {"ShowProxyDialog", [](ContainerClient& c) { return c.ShowProxyDialog(); }, "ShowProxyDialog",
         kContainer, true, false, Rule::TrueRule},
        {"showNavigationBar", [](ContainerClient& c) { return c.showNavigationBar(); }, "ShowNavigationBar",
         kContainer, true, false, Rule::TrueRule},
        {"showBottomBarWithClose", [](ContainerClient& c) { return c.showBottomBarWithClose("b"); },
         "ShowBottomBarWithClose", "b", true, false, Rule::TrueRule},
        {"removeBottomBarWithClose", [](ContainerClient& c) { return c.removeBottomBarWithClose("r"); },
         "RemoveBottomBarWithClose", "r", true, false, Rule::TrueRule},
        {"hideNavigationBar", [](ContainerClient& c) { return c.hideNavigationBar(); }, "HideNavigationBar",
         kContainer, true, false, Rule::TrueRule},
        {"hideHeaderBar", [](ContainerClient& c) { return c.hideHeaderBar(); }, "HideHeaderBar", kContainer,
         true, false, Rule::TrueRule},
        {"showWaitingSpinnerToUI", [](ContainerClient& c) { return c.showWaitingSpinnerToUI(); },
         "ShowWaitingSpinner", "", false, false, Rule::TrueRule},
        {"enableSignOut", [](ContainerClient& c) { return c.enableSignOut(); }, "EnableSignOut", kContainer,
         true, false, Rule::TrueRule},
        {"disableSignOut", [](ContainerClient& c) { return c.disableSignOut(); }, "DisableSignOut",
         kContainer, true, false, Rule::TrueRule},
        {"enableMainWindowToHide", [](ContainerClient& c) { return c.enableMainWindowToHide(); },
         "EnableMainWindowToHide", kContainer, true, false, Rule::TrueRule},
        {"disableMainWindowToHide", [](ContainerClient& c) { return c.disableMainWindowToHide(); },
         "DisableMainWindowToHide", kContainer, true, false, Rule::TrueRule},
        {"doHostFileSanityCheckAndShowErrorIfAny",
         [](ContainerClient& c) {
             // The method's result is not used. The lambda's true only fits the common signature,
             // and Rule::Other keeps it from being checked.
             c.doHostFileSanityCheckAndShowErrorIfAny("<h/>");
             return true;
         },
         "DoHostFileSanityCheckAndShowErrorIfAny", "<h/>", true, false, Rule::Other},
        {"removeHostFileIssueUIBar",
         [](ContainerClient& c) {
             c.removeHostFileIssueUIBar();
             return true;
         },
         "RemoveHostFileIssueUIBar", "", true, false, Rule::Other},
        {"launchKetraJumpUrl", [](ContainerClient& c) { return !c.launchKetraJumpUrl("<j/>").empty(); },
         "LaunchKetraJumpURL", "<j/>", false, false, Rule::Other},
        {"openHelpLink", [](ContainerClient& c) { return c.openHelpLink(); }, "OpenHelpLink", kContainer,
         true, false, Rule::TrueRule},
        {"enableQuit", [](ContainerClient& c) { return c.enableQuit(); }, "EnableQuit", kContainer, true,
         false, Rule::TrueRule},
        {"disableQuit", [](ContainerClient& c) { return c.disableQuit(); }, "DisableQuit", kContainer, true,
         false, Rule::TrueRule},
        {"enablePreferences", [](ContainerClient& c) { return c.enablePreferences(); }, "EnablePreferences",
         kContainer, true, false, Rule::TrueRule},
        {"disablePreferences", [](ContainerClient& c) { return c.disablePreferences(); },
         "DisablePreferences", kContainer, true, false, Rule::TrueRule},
        {"getProfileDataXml",
         [](ContainerClient& c) {
             // Receives the output and is dropped; only the message sent matters in this table.
             std::string x;
             return c.getProfileDataXml(x);
         },
         "GetUserProfileXml", "", false, false, Rule::Other},
        {"restartSylvex", [](ContainerClient& c) { return c.restartSylvex(); }, "RestartSylvex", kContainer,
         true, false, Rule::TrueRule},
        {"getProxyCredentials",
         [](ContainerClient& c) {
             ProxyCredentials p;
             return c.getProxyCredentials(p);
         },
         "GetProxyCredentials", kContainer, false, false, Rule::Other},
        {"isOfflineMode", [](ContainerClient& c) { return c.isOfflineMode(); }, "IsOfflineMode", kContainer,
         false, false, Rule::TrueRule},
        {"showPII", [](ContainerClient& c) { return c.showPII(); }, "showPII", kContainer, false, false,
         Rule::Other},
        {"ShowContainerWindow", [](ContainerClient& c) { return c.ShowContainerWindow(); },
         "ShowContainerWindow", kContainer, false, false, Rule::TrueRule},
        // The two payload documents are checked in detail below.
        {"openKetraJumpUrl", [](ContainerClient& c) { return c.openKetraJumpUrl(KetraJumpUrlData()) != 0; },
         "OpenKetraJumpURL", "", false, false, Rule::Other},
        {"doSelfUpdate", [](ContainerClient& c) { return c.doSelfUpdate(SelfUpdateData()); }, "DoSelfUpdate",
         "", false, false, Rule::TrueRule},
    };
    return commands;
}

// Goes by message name, not method name. LaunchKetraJumpURL is not listed, since it passes the
// caller's text through and its payload can be compared directly.
bool HasDocumentPayload(const Command& command)
{
    // A std::string, so that == compares the text and not two pointers.
    const std::string message = command.message;
    return message == "OpenKetraJumpURL" || message == "DoSelfUpdate";
}

// Runs each row against the host and compares every part of the message. The identity fields must
// match what the fixture's SetUp put into ContainerClientInfo.
TEST_F(ContainerClientTest, EveryMethodSendsOneCommandWithItsNamePayloadAndFlags)
{
    // One answer for all rows: it makes the true-rule methods succeed, and the others still send
    // their message whatever their result.
    reply(Reply::Text("true"));
    for (const Command& command : Commands()) {
        SCOPED_TRACE(command.method);
        // Without this, onlySent() would count the messages of earlier rows too.
        host.clearRecords();
        const bool result = command.call(*client);
        const SimulatedHost::SentMessage& sent = onlySent();
        EXPECT_EQ(sent.message, command.message);
        if (!HasDocumentPayload(command)) {
            EXPECT_EQ(sent.xmlData, command.payload);
        }
        EXPECT_EQ(sent.isAsync, command.isAsync);
        EXPECT_EQ(sent.mainThread, command.mainThread);
        EXPECT_EQ(sent.targetType, "Applet");
        EXPECT_EQ(sent.targetID, "Q4Container_BL");
        EXPECT_EQ(sent.targetVersion, "1.0");
        // The fixture never sets a target instance, so it must go out empty and not borrow the
        // source's "inst-9".
        EXPECT_EQ(sent.targetInstanceID, "");
        EXPECT_EQ(sent.sourceID, "Caller_BL");
        EXPECT_EQ(sent.sourceVersion, "2.5");
        EXPECT_EQ(sent.sourceInstanceID, "inst-9");
        EXPECT_EQ(sent.requestID, "");
        EXPECT_TRUE(sent.enableLog);
        EXPECT_FALSE(sent.isMsgExternal);
        // The reply must be handed back exactly once, also for asynchronous commands: 0 would leak
        // it and 2 would release it twice.
        EXPECT_EQ(sent.releaseCount, 1);
        if (command.rule == Rule::TrueRule) {
            EXPECT_TRUE(result);
        }
    }
}

// Tries each near miss on every true-rule method, so a method that compared loosely or ignored its
// reply would show up by name.
TEST_F(ContainerClientTest, TrueRuleAcceptsOnlyTheExactText)
{
    // Covers other letter case, leading and trailing white space, a different word for yes, an
    // empty reply and no reply. None of them may be trimmed or converted into "true".
    const std::vector<Reply> nearMisses = {Reply::Text("TRUE"), Reply::Text(" true"), Reply::Text("true\n"),
                                           Reply::Text("1"),    Reply::Text(""),      Reply::None()};
    for (const Reply& answer : nearMisses) {
        // Routes every message anew. These loops rely on the latest answer taking the place of the
        // one before.
        reply(answer);
        for (const Command& command : Commands()) {
            if (command.rule == Rule::TrueRule) {
                EXPECT_FALSE(command.call(*client))
                    << command.method << " with reply '" << answer.text << "'";
            }
        }
    }
}

// White space and a sign may lead, and reading stops at the first character that is not a digit:
// "12abc" gives 12 and "  -7" gives -7. With no leading number the result is 0, so a caller cannot
// tell a missing reply from the reply "0".
TEST_F(ContainerClientTest, JumpUrlReplyIsReadAsLeadingInteger)
{
    const std::vector<std::pair<Reply, int>> cases = {{Reply::Text("12abc"), 12},
                                                      {Reply::Text("  -7"), -7},
                                                      {Reply::Text("abc12"), 0},
                                                      {Reply::Text(""), 0},
                                                      {Reply::None(), 0}};
    for (const auto& c : cases) {
        reply(c.first);
        EXPECT_EQ(client->openKetraJumpUrl(KetraJumpUrlData()), c.second) << "reply '" << c.first.text << "'";
    }
}

// Comparing the whole list checks names, order and count at once. The default-constructed data
// shows that empty fields keep their elements.
TEST_F(ContainerClientTest, JumpUrlPayloadHoldsSevenFieldsInOrder)
{
    reply(Reply::Text("0"));
    client->openKetraJumpUrl(KetraJumpUrlData());
    EXPECT_EQ(childrenOf(host.sent().back().xmlData, "/JumpUrlData"),
              (std::vector<std::string>{"clientId=", "redirectURI=", "scope=", "responseType=",
                                        "proxyUserName=", "proxyPassword=", "errorHandlingEnabled="}));

    KetraJumpUrlData data;
    data.clientId = "id";
    // The & and < must be escaped for the payload to parse at all, and childrenOf then gives the
    // original characters back.
    data.redirectURI = "https://x/?a=1&b=<2>";
    data.scope = "s";
    data.responseType = "code";
    data.proxyUserName = "u";
    data.proxyPassword = "p";
    // Neither "true" nor "false", to show that the field travels as plain text and is not
    // converted to a boolean.
    data.errorHandlingEnabled = "TRUE-ish";
    client->openKetraJumpUrl(data);
    EXPECT_EQ(childrenOf(host.sent().back().xmlData, "/JumpUrlData"),
              (std::vector<std::string>{"clientId=id", "redirectURI=https://x/?a=1&b=<2>", "scope=s",
                                        "responseType=code", "proxyUserName=u", "proxyPassword=p",
                                        "errorHandlingEnabled=TRUE-ish"}));
}

// The arguments element is written even for an empty map; it then has no children. With entries,
// each becomes an argument element holding a key and a value.
TEST_F(ContainerClientTest, SelfUpdatePayloadListsArgumentsInKeyOrder)
{
    reply(Reply::Text("true"));
    SelfUpdateData empty;
    EXPECT_TRUE(client->doSelfUpdate(empty));
    EXPECT_EQ(childrenOf(host.sent().back().xmlData, "/SelfUpdateData"),
              (std::vector<std::string>{"arguments="}));
    EXPECT_EQ(childrenOf(host.sent().back().xmlData, "/SelfUpdateData/arguments"),
              std::vector<std::string>{});

    SelfUpdateData data;
    // Inserted as b, then a, so that output in insertion order would fail the check below.
    data.arguments["b"] = "2";
    data.arguments["a"] = "1";
    client->doSelfUpdate(data);
    const std::string payload = host.sent().back().xmlData;
    // The text of an argument is its key and value run together, hence "a1" for key a and value 1.
    // The two checks after this one look at the parts separately.
    EXPECT_EQ(childrenOf(payload, "/SelfUpdateData/arguments"),
              (std::vector<std::string>{"argument=a1", "argument=b2"}));
    EXPECT_EQ(childrenOf(payload, "/SelfUpdateData/arguments/argument[1]"),
              (std::vector<std::string>{"key=a", "value=1"}));
    EXPECT_EQ(childrenOf(payload, "/SelfUpdateData/arguments/argument[2]"),
              (std::vector<std::string>{"key=b", "value=2"}));
}

// No trimming or number parsing here: openKetraJumpUrl would read " 42 ok\n" as 42, while this
// method hands back all of the text, with its space and newline. No reply gives an empty string,
// the same as an empty reply would.
TEST_F(ContainerClientTest, LaunchJumpUrlReturnsTheReplyItself)
{
    reply(Reply::Text(" 42 ok\n"));
    EXPECT_EQ(client->launchKetraJumpUrl("<j/>"), " 42 ok\n");
    reply(Reply::None());
    EXPECT_EQ(client->launchKetraJumpUrl("<j/>"), "");
}

// The true rule turned round: just the exact text "PII_ShowingNow" gives false, and anything else
// gives true. So a reply of "false", one with a trailing space and even a missing reply all count
// as true.
TEST_F(ContainerClientTest, ShowPIIIsFalseOnlyWhileShowing)
{
    const std::vector<std::pair<Reply, bool>> cases = {{Reply::Text("PII_ShowingNow"), false},
                                                       {Reply::Text("true"), true},
                                                       {Reply::Text(""), true},
                                                       {Reply::None(), true},
                                                       {Reply::Text("PII_ShowingNow "), true},
                                                       {Reply::Text("false"), true}};
    for (const auto& c : cases) {
        reply(c.first);
        EXPECT_EQ(client->showPII(), c.second) << "reply '" << c.first.text << "'";
    }
}

// The result tells whether the profile arrived, and the string is overwritten in both cases, so a
// caller never keeps an old profile after a failure.
TEST_F(ContainerClientTest, ProfileXmlIsTheReplyAndEmptiedWhenNoneCame)
{
    std::string profile = "stale";
    reply(Reply::Text("<profile><name>n</name></profile>"));
    EXPECT_TRUE(client->getProfileDataXml(profile));
    EXPECT_EQ(profile, "<profile><name>n</name></profile>");
    reply(Reply::None());
    // profile still holds the first reply here, so the empty string below proves that the call
    // cleared it.
    EXPECT_FALSE(client->getProfileDataXml(profile));
    EXPECT_EQ(profile, "");
}

// The result says that the reply was XML, not that credentials were found: the <other> document
// returns true and changes nothing. Each field is replaced only if its element is there under
// proxy-preferences.
TEST_F(ContainerClientTest, ProxyCredentialsTakeOnlyThePresentElements)
{
    // userName and password are the values expected after the call; "old-user" and "old-pass" in a
    // row mean that the field was left untouched.
    struct Case {
        Reply answer;
        bool result;
        const char* userName;
        const char* password;
    };
    // An element that is present but empty still counts: an empty proxy-user clears the name,
    // while a missing proxy-password keeps the old one. Escapes are resolved, so "s&amp;cret"
    // arrives as "s&cret".
    const std::vector<Case> cases = {
        {Reply::None(), false, "old-user", "old-pass"},
        {Reply::Text("not xml"), false, "old-user", "old-pass"},
        {Reply::Text("<proxy-preferences><proxy-user>alice</proxy-user></proxy-preferences>"), true, "alice",
         "old-pass"},
        {Reply::Text(
             "<proxy-preferences><proxy-user>bob</proxy-user><proxy-password>s&amp;cret</proxy-password>"
             "</proxy-preferences>"),
         true, "bob", "s&cret"},
        {Reply::Text("<proxy-preferences><proxy-user></proxy-user></proxy-preferences>"), true, "",
         "old-pass"},
        {Reply::Text("<other><proxy-user>eve</proxy-user></other>"), true, "old-user", "old-pass"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.answer.text);
        reply(c.answer);
        ProxyCredentials credentials;
        // Set to something other than empty, so that an untouched field can be told from a cleared
        // one.
        credentials.userName = "old-user";
        credentials.password = "old-pass";
        EXPECT_EQ(client->getProxyCredentials(credentials), c.result);
        EXPECT_EQ(credentials.userName, c.userName);
        EXPECT_EQ(credentials.password, c.password);
    }
}

/* Sees every command instead of the host. */
class RecordingClient : public ContainerClient {
public:
    using ContainerClient::ContainerClient;
    // One line of text per command, in the order they were sent.
    std::vector<std::string> commands;
    std::string sendMessageFromClient(const std::string& message, const std::string& xmlData, bool isAsync,
                                      bool mainThread) override
    {
        // Joins name, payload and flags with "|", where "a" stands for asynchronous, "m" for the
        // main thread and "-" for a flag that is off. An asynchronous main-thread command ends in
        // "|am".
        commands.push_back(message + "|" + xmlData + "|" + (isAsync ? "a" : "-") + (mainThread ? "m" : "-"));
        // The exact text that the true-rule methods accept, so they report success without any
        // host.
        return "true";
    }
};

// Subclasses can intercept commands because the methods send through the virtual
// sendMessageFromClient and judge whatever it returns.
TEST_F(ContainerClientTest, CommandsGoThroughTheOverridableSend)
{
    // Given a working gateway on purpose: the host's empty record below then shows that the
    // override took the commands, not that there was no way to send them.
    RecordingClient recording(ContainerClientInfo(), &gateway);
    // Calls through the base type, as code that knows nothing of the subclass would.
    ContainerClient& asBase = recording;
    EXPECT_TRUE(asBase.ShowFileOpenDialog());
    EXPECT_TRUE(asBase.showWaitingSpinnerToUI());
    EXPECT_EQ(recording.commands,
              (std::vector<std::string>{"ShowFileOpenDialog|<container/>|am", "ShowWaitingSpinner||--"}));
    EXPECT_TRUE(host.sent().empty());
    // The flag is on by default, and the calls above leave it so.
    EXPECT_TRUE(recording.fillActionReceiverInfo);
}

// A client may be built with a null gateway. Its commands then act as if no reply came: a
// true-rule method returns false and the text-returning one an empty string.
TEST_F(ContainerClientTest, WithoutGatewayEveryCommandGetsNoReply)
{
    ContainerClient detached(ContainerClientInfo(), nullptr);
    EXPECT_FALSE(detached.hideStatusBar());
    EXPECT_EQ(detached.launchKetraJumpUrl("x"), "");
    // The fixture's own client and gateway are connected to this host but unused here, so a
    // recorded message could only have come from the detached client.
    EXPECT_TRUE(host.sent().empty());
}

}  // namespace
