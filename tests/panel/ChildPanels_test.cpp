// Which child panels the panel keeps from the core's relationship answer,
// the order every walk visits them in, the applet documents that load and
// unload them, and the "canSelfUpdate" answer built from theirs.
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "PanelTestSupport.h"

namespace {

using namespace PanelTestSupport;

using ChildPanelsTest = PanelTest;

// Concatenates without escaping, so it suits plain ids only; the test with quotes in its names
// spells its expected document out. The default version matches elements declared without one.
std::string Document(const std::string& appletID, const std::string& version = "1.0")
{
    return "<applet appletID=\"" + appletID + "\" appletVersion=\"" + version + "\"/>";
}

// `elements` stand in the order the core declares them, while `loaded` and `keys` stand in
// ascending key order, one id per key.
struct OrderCase {
    const char* what;
    std::vector<std::string> elements;
    std::vector<std::string> loaded;  // child applet ids, in the order loaded
    std::vector<int> keys;
};

TEST_F(ChildPanelsTest, ChildrenAreKeptAndVisitedInKeyOrder)
{
    // A child's key is its parsed order, except that BrindlePanel takes 1 whatever it declares,
    // and a later child on a taken key replaces the earlier one. In the non-numeric case "abc" and
    // "" both give 0, so Q displaces P, while " 4x" gives 4 and "-1" gives -1: the keys are -1, 0,
    // 4. "Glued" shows that the parent's name and type are compared separately, since its name
    // alone already reads VerdlesPanel_BL.
    const std::vector<OrderCase> cases = {
        {"declared 3, 1, 2",
         {Element("C", "3"), Element("A", "1"), Element("B", "2")},
         {"A_BL", "B_BL", "C_BL"},
         {1, 2, 3}},
        {"BrindlePanel sits at key 1",
         {Element("Late", "5"), Element("BrindlePanel", "5"), Element("Zero", "0")},
         {"Zero_BL", "BrindlePanel_BL", "Late_BL"},
         {0, 1, 5}},
        {"a later order 1 displaces BrindlePanel",
         {Element("BrindlePanel", "5"), Element("One", "1")},
         {"One_BL"},
         {1}},
        {"a later BrindlePanel displaces order 1",
         {Element("One", "1"), Element("BrindlePanel", "5")},
         {"BrindlePanel_BL"},
         {1}},
        {"duplicate keys keep the last", {Element("First", "2"), Element("Second", "2")}, {"Second_BL"}, {2}},
        {"non-numeric orders share key 0",
         {Element("P", "abc"), Element("Q", ""), Element("R", " 4x"), Element("S", "-1")},
         {"S_BL", "Q_BL", "R_BL"},
         {-1, 0, 4}},
        {"other relationships and parents are ignored",
         {Element("Kept", "2"), Element("Sibling", "1", "1.0", "SiblingOf"),
          Element("Foreign", "1", "1.0", "PanelOf", "OtherPanel"),
          Element("WrongType", "1", "1.0", "PanelOf", "VerdlesPanel", "UI"),
          Element("Glued", "1", "1.0", "PanelOf", "VerdlesPanel_BL", "")},
         {"Kept_BL"},
         {2}},
        {"no relationship answer", {}, {}, {}},
    };
    for (const OrderCase& c : cases) {
        SCOPED_TRACE(c.what);
        Start(c.elements);
        std::vector<int> keys;
        for (const auto& entry : Panel().childPanels) {
            keys.push_back(entry.first);
        }
        // Comparing the whole list also catches a displaced child that stayed under some other
        // key.
        EXPECT_EQ(keys, c.keys);

        // Load order, as initialize's core requests showed it: re-run it.
        host->clearRecords();
        Panel().loadChildPanels();
        std::vector<std::string> expectedDocuments;
        for (const std::string& id : c.loaded) {
            expectedDocuments.push_back(Document(id));
        }
        EXPECT_EQ(AppletDocuments("LoadApplet"), expectedDocuments);

        host->clearRecords();
        host->processMessage(Incoming("Init", "<init/>"));
        std::vector<std::string> initialised;
        // Filtered by command, because "Init" also makes the panel send to its user interface;
        // only the sends to children carry this exact name.
        for (const Sent& sent : host->sentWithCommand("Init")) {
            initialised.push_back(sent.targetID);
        }
        EXPECT_EQ(initialised, c.loaded);

        host->clearRecords();
        host->processMessage(Incoming("PeriodicRefresh"));
        std::vector<std::string> forwarded;
        // Unfiltered on purpose: this event goes to the children alone, so a send to anyone else,
        // or any send when there are no children, fails the comparison.
        for (const Sent& sent : host->sent()) {
            forwarded.push_back(sent.targetID);
        }
        EXPECT_EQ(forwarded, c.loaded);
    }
}

TEST_F(ChildPanelsTest, ChildRecordComesFromItsElement)
{
    Start({Element("Foo", "2", "2.1")});
    // Must stop the test here when the key is missing, because at() below would throw.
    ASSERT_EQ(Panel().childPanels.count(2), 1u);
    const ChildPanel& child = Panel().childPanels.at(2);
    EXPECT_EQ(child.appletID, "Foo_BL");
    EXPECT_EQ(child.name, "Foo");
    EXPECT_EQ(child.type, "BL");
    EXPECT_EQ(child.version, "2.1");
    EXPECT_EQ(child.relativeName, "VerdlesPanel");
    EXPECT_EQ(child.relativeOrder, 2);

    host->processMessage(Incoming("SignedOut"));
    ASSERT_EQ(host->sent().size(), 1u);
    EXPECT_EQ(host->sent()[0].targetID, "Foo_BL");
    // The version comes from the child's record, not from the incoming event, so each child is
    // addressed with the version the core declared for it.
    EXPECT_EQ(host->sent()[0].targetVersion, "2.1");
}

TEST_F(ChildPanelsTest, LoadAndUnloadSendTheAppletDocumentToTheCore)
{
    relationships = Relationships({Element("Foo", "1", "2.1")});
    ASSERT_EQ(host->initialize(kArguments), 1);
    const std::vector<Sent> loads = host->sentWithCommand("LoadApplet");
    ASSERT_EQ(loads.size(), 1u);
    EXPECT_EQ(loads[0].xmlData, "<applet appletID=\"Foo_BL\" appletVersion=\"2.1\"/>");
    EXPECT_EQ(loads[0].targetType, "Core");
    EXPECT_FALSE(loads[0].isAsync);

    host->clearRecords();
    EXPECT_EQ(host->finalize(""), 1);
    // Finalize asks for the relationships again before it unloads. The unload has an empty target
    // id, hence the leading colon; only its target type says that it is for the core.
    EXPECT_EQ(Trace(), (std::vector<std::string>{"Core:GetAppletRelationshipInfo", ":UnloadApplet"}));
    EXPECT_EQ(host->sent()[1].xmlData, "<applet appletID=\"Foo_BL\" appletVersion=\"2.1\"/>");
    EXPECT_EQ(host->sent()[1].targetType, "Core");
}

TEST_F(ChildPanelsTest, FinalizeUnloadsTheChildrenTheCoreNamesNow)
{
    Start({Element("Old", "1")});
    // Finalize replaces the map from this answer, so Old gets no unload although it was the child
    // at start. Two is declared first but has key 2, so One is unloaded before it.
    relationships = Relationships({Element("Two", "2"), Element("One", "1")});
    EXPECT_EQ(host->finalize(""), 1);
    EXPECT_EQ(AppletDocuments("UnloadApplet"),
              (std::vector<std::string>{Document("One_BL"), Document("Two_BL")}));

    // An answer that does not parse leaves no children: finalize still returns 1, sends no unload
    // and keeps nothing of the earlier map.
    relationships = "not xml";
    host->clearRecords();
    EXPECT_EQ(host->finalize(""), 1);
    EXPECT_TRUE(AppletDocuments("UnloadApplet").empty());
    EXPECT_TRUE(Panel().childPanels.empty());
}

TEST_F(ChildPanelsTest, NamesAndVersionsCannotChangeTheAppletDocument)
{
    // The entities decode to quotes, an ampersand and angle brackets when the answer is parsed.
    // Put into the document unescaped, the first quote would end appletID and the rest would
    // become a second attribute.
    Start({Element("A&amp;&quot;x&quot; evil=&quot;1", "1", "2&lt;/&gt;")});
    ASSERT_EQ(Panel().childPanels.at(1).name, "A&\"x\" evil=\"1");
    host->clearRecords();
    Panel().loadChildPanels();
    relationships = Relationships({Element("A&amp;&quot;x&quot; evil=&quot;1", "1", "2&lt;/&gt;")});
    host->finalize("");
    for (const char* command : {"LoadApplet", "UnloadApplet"}) {
        SCOPED_TRACE(command);
        const std::vector<std::string> documents = AppletDocuments(command);
        ASSERT_EQ(documents.size(), 1u);
        EXPECT_EQ(documents[0],
                  "<applet appletID=\"A&amp;&quot;x&quot; evil=&quot;1_BL\" appletVersion=\"2&lt;/&gt;\"/>");
        PelixUtils::XMLParser document;
        void* root = nullptr;
        ASSERT_TRUE(document.initWithXMLString(documents[0]));
        ASSERT_TRUE(document.getRootNode(root));
        // Parsing the document back must give exactly two attributes holding the decoded text;
        // comparing the whole map makes an added attribute fail as well as a changed value.
        EXPECT_EQ(document.getAttrsMapOfNode(root),
                  (std::map<std::string, std::string>{{"appletID", "A&\"x\" evil=\"1_BL"},
                                                      {"appletVersion", "2</>"}}));
    }
}

struct SelfUpdateCase {
    const char* what;
    // Answer i belongs to the child named "Child" plus i, which is declared with order i + 1, so
    // keys are distinct and no child displaces another.
    std::vector<Reply> answers;  // one child per answer
    const char* response;
};

TEST_F(ChildPanelsTest, CanSelfUpdateIsZeroOnlyWhenAChildAnswersZero)
{
    const char* yes = "<response><canSelfUpdate>1</canSelfUpdate></response>";
    const char* no = "<response><canSelfUpdate>0</canSelfUpdate></response>";
    // Only the exact text "0" counts as a refusal. An empty reply, no reply, "false", "00" and "0
    // " with its trailing blank all leave the result at 1, as does having no children.
    const std::vector<SelfUpdateCase> cases = {
        {"1 and 0", {Reply::Text("1"), Reply::Text("0")}, no},
        {"0 first", {Reply::Text("0"), Reply::Text("1")}, no},
        {"1, empty, false", {Reply::Text("1"), Reply::Text(""), Reply::Text("false")}, yes},
        {"no reply, 0 with a blank", {Reply::None(), Reply::Text("0 "), Reply::Text("00")}, yes},
        {"no children", {}, yes},
    };
    for (const SelfUpdateCase& c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<std::string> elements;
        for (std::size_t i = 0; i < c.answers.size(); ++i) {
            const std::string name = "Child" + std::to_string(i);
            elements.push_back(Element(name, std::to_string(i + 1)));
            // Names repeat from case to case, so the newest route has to win: Child1 answers "0"
            // in the first case and an empty text in the third, which expects 1.
            host->route("Applet", name + "_BL", "canSelfUpdate", c.answers[i]);
        }
        Start(elements);
        const SimulatedHost::PluginReply reply = host->processMessage(Incoming("canSelfUpdate", "<q/>"));
        EXPECT_EQ(reply.text, c.response);
        EXPECT_EQ(reply.release, &releaseOutputString);
        // The walk does not stop at the first "0": in "0 first" the second child is still asked.
        // The count also relies on Start leaving no records behind.
        EXPECT_EQ(host->sent().size(), c.answers.size());  // every child is asked
    }
}

}  // namespace

namespace {

/* A panel whose sendMessage is overridden: it records what it is given. */
class OverridingPanel : public VerdlesBLMessageProcessor {
public:
    std::vector<std::string> sends;  // "targetType:targetID:targetVersion:requestID"

    // Never calls the base method, so no host is needed. Only B answers "0", which lets the
    // combined result show that the override's return values are used.
    std::string sendMessage(MessageObject& message) override
    {
        sends.push_back(message.targetType + ":" + message.targetID + ":" + message.targetVersion + ":" +
                        message.requestID);
        return message.targetID == "B_BL" ? "0" : "1";
    }
};

TEST(ChildPanelsOverride, ForwardingGoesThroughAnOverriddenSendMessage)
{
    OverridingPanel panel;
    ChildPanel a;
    a.appletID = "A_BL";
    a.version = "1.0";
    ChildPanel b = a;
    b.appletID = "B_BL";
    b.version = "2.0";
    // Inserted in reverse, so that A coming first in the recorded sends is due to the map's key
    // order and not to insertion.
    panel.childPanels[2] = b;
    panel.childPanels[1] = a;
    // No target is set: forwarding has to fill in type, id and version for each child, while the
    // request id passes through unchanged.
    MessageObject question;
    question.message = "canSelfUpdate";
    question.requestID = "req-1";
    // A answers "1" and B "0", and one "0" is enough to make the combined answer 0.
    EXPECT_EQ(panel.SendMessageToChildPanels(question).GetOutputStr(),
              "<response><canSelfUpdate>0</canSelfUpdate></response>");
    EXPECT_EQ(panel.sends, (std::vector<std::string>{"Applet:A_BL:1.0:req-1", "Applet:B_BL:2.0:req-1"}));
}

}  // namespace
