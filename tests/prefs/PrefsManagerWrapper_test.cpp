// The preferences client through the simulated host: payloads, envelope,
// reply rules.
#include <VerdlesPanel/prefs/PrefsManagerWrapper.h>

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "PrefsTestService.h"
#include "tests/framework/MessageRecords.h"

namespace {

using Operation = std::function<bool(PrefsManagerWrapper&)>;

// One call and the message it must send. The children leave out the payload's root, which the test
// loop puts in front.
struct PayloadCase {
    const char* name;
    bool encrypted;
    Operation operation;
    const char* message;
    Children children;
};

class PrefsManagerWrapperTest : public PrefsTest {};

TEST_F(PrefsManagerWrapperTest, EveryOperationSendsItsChildrenInOrder)
{
    // The reading operations capture this string by reference, so it must outlive the cases. Its
    // content is not checked here, only the payload and the return value.
    std::string out;
    // The pairs of cases show which children depend on the arguments. "global" is sent only when
    // true, while "persist" and "encrypted" are written out for either value. An empty default
    // still gets its element. "Save" carries the appID alone, whatever its flag or the encrypted
    // setting. The value "a&b" is compared as "a&amp;b" because PayloadChildren returns the XML
    // text of a node, not the decoded text.
    const std::vector<PayloadCase> cases = {
        {"getValue",
         false,
         [&](PrefsManagerWrapper& p) { return p.getValue("k", "d", out, false); },
         "GetValue",
         {{"appID", "com.verdles.panel.app"}, {"key", "k"}, {"default", "d"}, {"encrypted", "false"}}},
        {"getValue global",
         true,
         [&](PrefsManagerWrapper& p) { return p.getValue("k", "", out, true); },
         "GetValue",
         {{"appID", "com.verdles.panel.app"},
          {"key", "k"},
          {"default", ""},
          {"encrypted", "true"},
          {"global", "true"}}},
        {"setValue",
         false,
         [](PrefsManagerWrapper& p) { return p.setValue("k", "v", false, false); },
         "SetValue",
         {{"appID", "com.verdles.panel.app"},
          {"key", "k"},
          {"value", "v"},
          {"encrypted", "false"},
          {"persist", "false"}}},
        {"setValue persist global",
         true,
         [](PrefsManagerWrapper& p) { return p.setValue("k", "a&b", true, true); },
         "SetValue",
         {{"appID", "com.verdles.panel.app"},
          {"key", "k"},
          {"value", "a&amp;b"},
          {"encrypted", "true"},
          {"persist", "true"},
          {"global", "true"}}},
        {"save",
         true,
         [](PrefsManagerWrapper& p) { return p.save(true); },
         "Save",
         {{"appID", "com.verdles.panel.app"}}},
        {"save flag clear",
         false,
         [](PrefsManagerWrapper& p) { return p.save(false); },
         "Save",
         {{"appID", "com.verdles.panel.app"}}},
        {"clearPrefCache",
         true,
         [](PrefsManagerWrapper& p) { return p.clearPrefCache(false); },
         "ClearPrefCache",
         {{"appID", "com.verdles.panel.app"}, {"encrypted", "true"}}},
        {"clearPrefCache global",
         false,
         [](PrefsManagerWrapper& p) { return p.clearPrefCache(true); },
         "ClearPrefCache",
         {{"appID", "com.verdles.panel.app"}, {"encrypted", "false"}, {"global", "true"}}},
        {"getQLMCConfigXmlPath",
         true,
         [&](PrefsManagerWrapper& p) { return p.getQLMCConfigXmlPath(out); },
         "GetLocalConfigXmlPath",
         {{"appID", "com.verdles.panel.app"}}},
    };
    for (const PayloadCase& c : cases) {
        SCOPED_TRACE(c.name);
        host->clearRecords();
        // Set before the wrapper is built, so each case's client starts out with its own encrypted
        // setting.
        info.encrypted = c.encrypted;
        PrefsManagerWrapper prefs(&gateway, info);
        EXPECT_TRUE(c.operation(prefs));
        ASSERT_EQ(host->sent().size(), 1u);
        const SimulatedHost::SentMessage& sent = host->sent()[0];
        EXPECT_EQ(sent.message, c.message);
        // PayloadChildren reports the root first, as "root:" and its tag with an empty text, so
        // the expected list has to begin the same way.
        Children expected{{"root:q4prefs", ""}};
        expected.insert(expected.end(), c.children.begin(), c.children.end());
        EXPECT_EQ(PayloadChildren(sent.xmlData), expected) << sent.xmlData;
    }
}

TEST_F(PrefsManagerWrapperTest, EnvelopeAddressesThePreferencesApplet)
{
    PrefsManagerWrapper prefs(&gateway, info);
    EXPECT_TRUE(host->sent().empty());  // the constructor sends nothing
    std::string reply = "old";
    // The service has no route for "Custom", so no reply comes. Starting from "old" shows that the
    // out string is emptied rather than left alone.
    prefs.sendMessageFromClient("Custom", "<q4prefs/>", reply);
    ASSERT_EQ(host->sent().size(), 1u);
    const SimulatedHost::SentMessage& sent = host->sent()[0];
    // Target and source come from the client info that the fixture fills in, while the command and
    // payload are passed on as given.
    verdles_test::ExpectRecord(sent, verdles_test::MessageRecord()
                                         .to("Applet", "com.verdles.prefs", "3.0")
                                         .from("com.verdles.panel", "2.1", "panel-1")
                                         .command("Custom", "<q4prefs/>"));
    EXPECT_TRUE(sent.nullTexts.empty());
    EXPECT_EQ(reply, "");  // unrouted: no reply came
}

TEST_F(PrefsManagerWrapperTest, OnlyTheExactTextSuccessConfirmsSetAndSave)
{
    struct Case {
        Reply reply;
        bool confirmed;
    };
    // The comparison is exact: a different case, a space at either end or markup around the word
    // all leave the operation unconfirmed, just as an empty or null reply does.
    const std::vector<Case> cases = {
        {Reply::Text("Success"), true},   {Reply::StaticText("Success"), true},
        {Reply::Text("success"), false},  {Reply::Text("Success "), false},
        {Reply::Text(" Success"), false}, {Reply::Text("<r>Success</r>"), false},
        {Reply::Text("true"), false},     {Reply::Text(""), false},
        {Reply::None(), false},
    };
    PrefsManagerWrapper prefs(&gateway, info);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.reply.isNull ? "<null>" : "'" + c.reply.text + "'");
        // Both routes are replaced in each round, since the service itself answers "Success" to
        // both messages and would hide the case's reply.
        host->route("Applet", PrefsTestService::kAppletID, "SetValue", c.reply);
        host->route("Applet", PrefsTestService::kAppletID, "Save", c.reply);
        EXPECT_EQ(prefs.setValue("k", "v", true, false), c.confirmed);
        EXPECT_EQ(prefs.save(true), c.confirmed);
    }
}

TEST_F(PrefsManagerWrapperTest, GetValueHandsBackTheWholeReplyAndCachesNothing)
{
    PrefsManagerWrapper prefs(&gateway, info);
    std::string value = "old";
    EXPECT_TRUE(prefs.getValue("tips", "1", value, false));
    EXPECT_EQ(value, "1");  // the service's default
    // The spaces and the markup must survive the trip: the value is escaped in the payload, stored
    // decoded by the service and returned as plain reply text.
    EXPECT_TRUE(prefs.setValue("tips", " 0 <x/>", true, false));
    EXPECT_TRUE(prefs.getValue("tips", "1", value, false));
    EXPECT_EQ(value, " 0 <x/>");
    // The second read reached the host as well, so the new value came from the service and not
    // from a copy in the client.
    EXPECT_EQ(host->sentWithCommand("GetValue").size(), 2u);

    // No reply: the out string becomes empty; the default is not substituted.
    host->route("Applet", PrefsTestService::kAppletID, "GetValue", Reply::None());
    value = "old";
    // The call returns true even though nothing came back. A caller can't tell a missing reply by
    // the return value, only by the empty string.
    EXPECT_TRUE(prefs.getValue("tips", "1", value, false));
    EXPECT_EQ(value, "");

    // The reply is handed back with its markup. Taking the path out of the output element is left
    // to the caller of getQLMCConfigXmlPath.
    host->route("Applet", PrefsTestService::kAppletID, "GetLocalConfigXmlPath",
                Reply::Text("<r><output>/x</output></r>"));
    std::string path = "old";
    EXPECT_TRUE(prefs.getQLMCConfigXmlPath(path));
    EXPECT_EQ(path, "<r><output>/x</output></r>");
}

TEST_F(PrefsManagerWrapperTest, WithoutAHostSendEveryReplyIsEmpty)
{
    ExternalGatewayBase unregistered;
    // Two ways of having nowhere to send: a gateway with no host registered, and no gateway at
    // all. The cast gives both list entries one type; with a bare nullptr the list's type could
    // not be deduced.
    for (ExternalGatewayBase* noSend : {&unregistered, static_cast<ExternalGatewayBase*>(nullptr)}) {
        PrefsManagerWrapper prefs(noSend, info);
        std::string value = "old";
        // With no reply, the reading calls and clearPrefCache still return true, while setValue
        // and save return false because an empty reply is not "Success".
        EXPECT_TRUE(prefs.getValue("k", "1", value, true));
        EXPECT_EQ(value, "");
        EXPECT_FALSE(prefs.setValue("k", "v", true, true));
        EXPECT_FALSE(prefs.save(true));
        EXPECT_TRUE(prefs.clearPrefCache(true));
        // Reset because getValue has already emptied it; otherwise the check below would pass
        // without the path call touching the string.
        value = "old";
        EXPECT_TRUE(prefs.getQLMCConfigXmlPath(value));
        EXPECT_EQ(value, "");
        EXPECT_FALSE(prefs.initLocalConfig());
    }
    // The fixture's gateway is registered with this host but was not handed to the wrappers, so
    // nothing may arrive here.
    EXPECT_TRUE(host->sent().empty());
}

}  // namespace
