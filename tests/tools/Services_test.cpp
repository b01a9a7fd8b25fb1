#include <gtest/gtest.h>

#include <fstream>

#include "tools/verdles-host/player/Services.h"
#include "tools/verdles-host/scenario/XmlTree.h"

namespace {

using VerdlesHost::Scenario;
using VerdlesHost::Services;
using Sent = SimulatedHost::SentMessage;

// The target ID may be empty: "Container" and "ProcessExe" are addressed below by type alone.
Sent message(const std::string& targetType, const std::string& targetID, const std::string& command,
             const std::string& xmlData = "")
{
    Sent sent;
    sent.targetType = targetType;
    sent.targetID = targetID;
    sent.message = command;
    sent.xmlData = xmlData;
    return sent;
}

// GoogleTest builds a fresh fixture for each test, so no loaded applet, note or preference leaks
// into the next one.
class ServicesTest : public ::testing::Test {
protected:
    // Must run before ask(), since services is null until then. It returns void because
    // ASSERT_TRUE leaves the function with a plain return. The empty session satisfies the
    // parser's caller: only the declarations matter here.
    void load(const std::string& declarations)
    {
        std::string error;
        // The output directory is passed as the base for relative paths; the localization test
        // counts on dictionary='.' leading there.
        ASSERT_TRUE(VerdlesHost::ParseScenario("<scenario>" + declarations + "<session/></scenario>",
                                               VERDLES_TOOL_TEST_OUTPUT, scenario, error))
            << error;
        this->services = std::make_unique<Services>(scenario);
    }
    // Turns a null reply into "(null)", so a service that gives no answer can be told from one
    // that answers with an empty text.
    std::string ask(const Sent& sent)
    {
        const SimulatedHost::Reply reply = services->answer(sent);
        return reply.isNull ? "(null)" : reply.text;
    }

    // Declared before services, so it is destroyed after it: members go in reverse order of
    // declaration.
    Scenario scenario;
    std::unique_ptr<Services> services;
};

TEST_F(ServicesTest, TheCoreDescribesTheChildrenAsDeclared)
{
    // B leaves out its type and relationship to show the defaults (BL, PanelOf, relative to the
    // plug-in itself), while C spells all of them out. C's order is deliberately not a number.
    load("<children><child name='B' version='2' order='3'/>"
         "<child name='C' type='UI' order='x' relationship='Other' relativeName='P' "
         "relativeType='Q'/></children>");
    VerdlesHost::XmlElement root;
    std::string error;
    ASSERT_TRUE(
        VerdlesHost::ParseXmlTree(ask(message("Core", "Core", "GetAppletRelationshipInfo")), root, error));
    EXPECT_EQ(root.name, "applet_relationship_info");
    // Fatal on purpose: the indexing below would run past the end if a child were absent.
    ASSERT_EQ(root.children.size(), 2u);
    const VerdlesHost::XmlElement& first = root.children[0];
    EXPECT_EQ(first.child("relationship")->text(), "PanelOf");
    EXPECT_EQ(first.child("name")->text(), "B");
    EXPECT_EQ(first.child("type")->text(), "BL");
    EXPECT_EQ(first.child("version")->text(), "2");
    EXPECT_EQ(first.child("relative_name")->text(), "VerdlesPanel");  // the plug-in's own id, split
    EXPECT_EQ(first.child("relative_type")->text(), "BL");
    EXPECT_EQ(first.child("relative_order")->text(), "3");
    const VerdlesHost::XmlElement& second = root.children[1];
    EXPECT_EQ(second.child("relationship")->text(), "Other");
    EXPECT_EQ(second.child("relative_name")->text(), "P");
    // The order is handed through as declared text, so "x" comes back unchanged instead of being
    // refused or turned into 0.
    EXPECT_EQ(second.child("relative_order")->text(), "x");
}

TEST_F(ServicesTest, TheCoreKeepsLoadBookkeepingAndNotesMistakes)
{
    load("<core><parent name='Top' version='3'/><reply command='Ping'>pong</reply></core>"
         "<children><child name='B'/></children>");
    // B_BL is the declared name B joined to the default type BL, which is how the core recognises
    // the child.
    const std::string b = "<applet appletID=\"B_BL\" appletVersion=\"1.0\"/>";
    EXPECT_EQ(ask(message("Core", "Core", "LoadApplet", b)), "true");
    EXPECT_EQ(services->loadedApplets().count("B_BL"), 1u);
    EXPECT_EQ(ask(message("Core", "Core", "LoadApplet", "<applet appletID=\"Z_BL\"/>")), "false");
    EXPECT_EQ(ask(message("Core", "Core", "UnloadApplet", b)), "true");
    // The second unload of the same applet finds nothing loaded, so it answers false and leaves a
    // note.
    EXPECT_EQ(ask(message("Core", "Core", "UnloadApplet", b)), "false");
    EXPECT_TRUE(services->loadedApplets().empty());
    EXPECT_EQ(ask(message("Core", "Core", "GetAppletRelation")),
              "<applet_relation><relative_name>Top</relative_name><relative_version>3</relative_version>"
              "</applet_relation>");
    EXPECT_EQ(ask(message("Core", "Core", "Reboot")), "(null)");
    EXPECT_EQ(ask(message("Core", "Core", "Ping")), "pong");  // scripted: answered, not noted
    const std::vector<std::string> notes = {
        "the core was asked to load \"Z_BL\", which no relationship names",
        "the core was asked to unload \"B_BL\", which is not loaded", "the core does not know \"Reboot\""};
    // Comparing the whole list fixes the wording and the order, and shows that the successful
    // requests and the scripted Ping added nothing.
    EXPECT_EQ(services->notes(), notes);
    // A child addressed while not loaded is noted once.
    ask(message("Applet", "B_BL", "Init"));
    ask(message("Applet", "B_BL", "Init"));
    // Three notes from above plus one for both Init messages makes four; B_BL was unloaded earlier
    // in this test.
    EXPECT_EQ(services->notes().size(), 4u);
}

TEST_F(ServicesTest, AppletsAnswerFromTheScenario)
{
    // Covers each source of an answer: a scripted reply, a default declared on the target, the
    // built-in answers, and no answer at all.
    load("<container><reply command='IsOfflineMode'>false</reply></container>"
         "<ui default='ok'><reply command='INIT' kind='none'/></ui>"
         "<children><child name='A'><reply command='canSelfUpdate'>0</reply></child><child "
         "name='B'/></children>"
         "<applet id='X_BL' default='x'/>");
    // No reply is scripted for this command, so "true" is the container's built-in answer. The
    // container is reached both by this applet ID and by the type "Container".
    EXPECT_EQ(ask(message("Applet", "Q4Container_BL", "ShowProxyDialog")), "true");
    EXPECT_EQ(ask(message("Container", "", "IsOfflineMode")), "false");
    // kind='none' yields a null reply and takes precedence over the default 'ok', which the next
    // command, having no reply of its own, receives.
    EXPECT_EQ(ask(message("Applet", "VerdlesPanel_UI", "INIT")), "(null)");
    EXPECT_EQ(ask(message("Applet", "VerdlesPanel_UI", "sylvexLaunched")), "ok");
    EXPECT_EQ(ask(message("Applet", "A_BL", "canSelfUpdate")), "0");
    // B is declared without replies, so it gives the built-in "1" where A's script says "0".
    EXPECT_EQ(ask(message("Applet", "B_BL", "canSelfUpdate")), "1");
    EXPECT_EQ(ask(message("Applet", "B_BL", "Init")), "Success");
    EXPECT_EQ(ask(message("Applet", "X_BL", "Anything")), "x");
    // Neither a child nor a declared applet, so there is nobody to answer and the reply is null.
    EXPECT_EQ(ask(message("Applet", "Nobody_BL", "Hello")), "(null)");
    // A lifeline is the name a target is shown under: container and process get fixed names, other
    // applets keep their ID.
    EXPECT_EQ(services->lifelineOf(message("Applet", "Q4Container_BL", "a")), "container");
    EXPECT_EQ(services->lifelineOf(message("ProcessExe", "", "a")), "process");
    EXPECT_EQ(services->lifelineOf(message("Applet", "A_BL", "a")), "A_BL");
}

TEST_F(ServicesTest, LocalizationUsesFixedTextsThenTheDictionaryThenTheDefault)
{
    // The temporary stream is closed at the end of this statement, so the dictionary is complete
    // on disk before load() names it. It mixes CRLF and LF line ends and opens with a comment
    // line.
    std::ofstream(std::string(VERDLES_TOOL_TEST_OUTPUT) + "/it_IT.dat")
        << "# comment\r\n$$$/A/Title=Titolo\r\n$$$/A/Other=Altro\n";
    load("<localization locale='it_IT' dictionary='.'><text key='$$$/A/Fixed'>Fisso</text></localization>");
    // A key has the form path=default text. It is pasted into the XML as it is, so callers must
    // escape it themselves.
    auto localize = [this](const std::string& key) {
        return ask(message("Applet", "LocManager_CoreExt", "LocalizeData",
                           "<localize><appletID>P</appletID><localizeData><data>" + key +
                               "</data></localizeData></localize>"));
    };
    EXPECT_EQ(localize("$$$/A/Fixed=Fixed"), "<localizedData><data>Fisso</data></localizedData>");
    // "Titolo" must arrive without the carriage return that ends its line in the file.
    EXPECT_EQ(localize("$$$/A/Title=Title"), "<localizedData><data>Titolo</data></localizedData>");
    // In neither the fixed texts nor the dictionary, so the text after the equals sign is used;
    // its ampersand stays escaped exactly once.
    EXPECT_EQ(localize("$$$/A/Missing=Fallback &amp; more"),
              "<localizedData><data>Fallback &amp; more</data></localizedData>");
    // Without an equals sign there is no default to fall back on.
    EXPECT_EQ(localize("$$$/A/Missing"), "<undefined/>");
    EXPECT_EQ(ask(message("Applet", "LocManager_CoreExt", "GetLocaleForApplet")), "it_IT");
}

TEST_F(ServicesTest, PreferencesStoreValuesAndNameTheConfiguration)
{
    load("<preferences config='/etc/local.xml'><value appID='app' key='seeded'>s</value></preferences>");
    auto prefs = [this](const std::string& command, const std::string& children) {
        return ask(message("Applet", "PrefsManager_CoreExt", command, "<q4prefs>" + children + "</q4prefs>"));
    };
    // The value seeded by the scenario wins over the default sent with the request.
    EXPECT_EQ(prefs("GetValue", "<appID>app</appID><key>seeded</key><default>d</default>"), "s");
    EXPECT_EQ(prefs("GetValue", "<appID>app</appID><key>k</key><default>d</default>"), "d");
    EXPECT_EQ(prefs("SetValue", "<appID>app</appID><key>k</key><value>v</value><persist>true</persist>"),
              "Success");
    EXPECT_EQ(prefs("GetValue", "<appID>app</appID><key>k</key><default>d</default>"), "v");
    // Values are kept per appID and key: "v" was stored for app, so other still gets its own
    // default.
    EXPECT_EQ(prefs("GetValue", "<appID>other</appID><key>k</key><default>d</default>"), "d");
    EXPECT_EQ(prefs("Save", "<appID>app</appID>"), "Success");
    EXPECT_EQ(prefs("ClearPrefCache", "<appID>app</appID>"), "Success");
    EXPECT_EQ(prefs("GetLocalConfigXmlPath", "<appID>app</appID>"),
              "<response><output>/etc/local.xml</output></response>");
}

}  // namespace
