// The library stays memory-safe whatever order the host calls it in: its
// three entry points one after another in any order, and nested inside
// the host's send callback while the panel walks its children, asks the
// core or talks to its user interface or container. A nested initialize
// or finalize is refused (0 and a log line); a nested processMessage runs;
// a walk whose map is rebuilt or emptied under it goes on with the keys
// above the child it visited last. Run under the sanitizer build, this
// table is what shows a freed child or client being touched.
#include <gtest/gtest.h>

#include <cctype>
#include <ostream>
#include <string>
#include <vector>

#include "PanelTestSupport.h"

namespace {

using namespace PanelTestSupport;

enum class Call {
    None,
    Initialize,
    Finalize,
    SignIn,       // a forwarded event: the children only
    Freeze,       // a forwarded event: the user interface, then the children
    Init,         // "Init": the user interface, then every child
    ProxyDialog,  // a container command
    Rebuild,      // the map rebuilt from a different answer, called directly
    Clear,        // the map emptied directly
};

const char kRefusedInitialize[] = "initialize refused: another call into the library is still running";
const char kRefusedFinalize[] = "finalize refused: another call into the library is still running";

struct OrderCase {
    const char* what;
    std::vector<Call> before;  // top-level calls made first, in order
    Call outer;
    const char* hookCommand;  // the send during which `nested` runs (null: none)
    const char* hookTarget;   // the child, applet or core it goes to
    Call nested;
    const char* outerResult;
    const char* nestedResult;
    std::vector<std::string> visited;  // who got the outer call's own sends, in order
};

// The children of every case; a rebuild in the middle leaves A and D.
const std::vector<std::string> kChildren = {Element("C", "3"), Element("A", "1"), Element("B", "2")};
const std::vector<std::string> kRebuilt = {Element("D", "4"), Element("A", "1")};

const std::vector<OrderCase> kCases = {
    // Nested inside the forwarding loop.
    {"finalize while forwarding",
     {Call::Initialize},
     Call::SignIn,
     "SignInComplete",
     "B_BL",
     Call::Finalize,
     "Success",
     "0",
     {"A_BL", "B_BL", "C_BL"}},
    {"initialize while forwarding",
     {Call::Initialize},
     Call::SignIn,
     "SignInComplete",
     "B_BL",
     Call::Initialize,
     "Success",
     "0",
     {"A_BL", "B_BL", "C_BL"}},
    {"an event while forwarding",
     {Call::Initialize},
     Call::SignIn,
     "SignInComplete",
     "B_BL",
     Call::SignIn,
     "Success",
     "Success",
     {"A_BL", "B_BL", "C_BL"}},
    {"map rebuilt while forwarding",
     {Call::Initialize},
     Call::SignIn,
     "SignInComplete",
     "B_BL",
     Call::Rebuild,
     "Success",
     "",
     {"A_BL", "B_BL", "D_BL"}},
    {"map emptied while forwarding",
     {Call::Initialize},
     Call::SignIn,
     "SignInComplete",
     "A_BL",
     Call::Clear,
     "Success",
     "",
     {"A_BL"}},
    {"finalize while the user interface gets an event",
     {Call::Initialize},
     Call::Freeze,
     "freezePanel",
     "VerdlesPanel_UI",
     Call::Finalize,
     "Success",
     "0",
     {"VerdlesPanel_UI", "A_BL", "B_BL", "C_BL"}},
    // Nested inside "Init".
    {"finalize while initialising the children",
     {Call::Initialize},
     Call::Init,
     "Init",
     "B_BL",
     Call::Finalize,
     "Success",
     "0",
     {"A_BL", "B_BL", "C_BL"}},
    {"map rebuilt while initialising the children",
     {Call::Initialize},
     Call::Init,
     "Init",
     "A_BL",
     Call::Rebuild,
     "Success",
     "",
     {"A_BL", "D_BL"}},
    {"initialize while the user interface starts",
     {Call::Initialize},
     Call::Init,
     "INIT",
     "VerdlesPanel_UI",
     Call::Initialize,
     "Success",
     "0",
     {"A_BL", "B_BL", "C_BL"}},
    // Nested inside initialize.
    {"finalize while loading",
     {},
     Call::Initialize,
     "LoadApplet",
     "B_BL",
     Call::Finalize,
     "1",
     "0",
     {"A_BL", "B_BL", "C_BL"}},
    {"initialize while loading",
     {},
     Call::Initialize,
     "LoadApplet",
     "B_BL",
     Call::Initialize,
     "1",
     "0",
     {"A_BL", "B_BL", "C_BL"}},
    {"map rebuilt while loading",
     {},
     Call::Initialize,
     "LoadApplet",
     "B_BL",
     Call::Rebuild,
     "1",
     "",
     {"A_BL", "B_BL", "D_BL"}},
    {"an event while loading",
     {},
     Call::Initialize,
     "LoadApplet",
     "A_BL",
     Call::SignIn,
     "1",
     "Success",
     {"A_BL", "B_BL", "C_BL"}},
    {"finalize while the title is fetched",
     {},
     Call::Initialize,
     "LocalizeData",
     "LocManager_CoreExt",
     Call::Finalize,
     "1",
     "0",
     {"A_BL", "B_BL", "C_BL"}},
    {"initialize while the children are asked for",
     {},
     Call::Initialize,
     "GetAppletRelationshipInfo",
     "Core",
     Call::Initialize,
     "1",
     "0",
     {"A_BL", "B_BL", "C_BL"}},
    // Nested inside finalize.
    {"finalize while unloading",
     {Call::Initialize},
     Call::Finalize,
     "UnloadApplet",
     "B_BL",
     Call::Finalize,
     "1",
     "0",
     {"A_BL", "B_BL", "C_BL"}},
    {"initialize while unloading",
     {Call::Initialize},
     Call::Finalize,
     "UnloadApplet",
     "B_BL",
     Call::Initialize,
     "1",
     "0",
     {"A_BL", "B_BL", "C_BL"}},
    {"an event while unloading",
     {Call::Initialize},
     Call::Finalize,
     "UnloadApplet",
     "B_BL",
     Call::SignIn,
     "1",
     "Success",
     {"A_BL", "B_BL", "C_BL"}},
    {"map rebuilt while unloading",
     {Call::Initialize},
     Call::Finalize,
     "UnloadApplet",
     "B_BL",
     Call::Rebuild,
     "1",
     "",
     {"A_BL", "B_BL", "D_BL"}},
    {"finalize while the children are asked for",
     {Call::Initialize},
     Call::Finalize,
     "GetAppletRelationshipInfo",
     "Core",
     Call::Finalize,
     "1",
     "0",
     {"A_BL", "B_BL", "C_BL"}},
    // Nested inside a container command: initialize would replace the client.
    {"initialize while the container client sends",
     {Call::Initialize},
     Call::ProxyDialog,
     "ShowProxyDialog",
     "Q4Container_BL",
     Call::Initialize,
     "",
     "0",
     {}},
    // One after another.
    {"an event before initialize", {}, Call::SignIn, nullptr, nullptr, Call::None, "", "", {}},
    {"finalize before initialize", {}, Call::Finalize, nullptr, nullptr, Call::None, "1", "", {}},
    {"initialize twice",
     {Call::Initialize},
     Call::Initialize,
     nullptr,
     nullptr,
     Call::None,
     "1",
     "",
     {"A_BL", "B_BL", "C_BL"}},
    {"finalize twice",
     {Call::Initialize, Call::Finalize},
     Call::Finalize,
     nullptr,
     nullptr,
     Call::None,
     "1",
     "",
     {"A_BL", "B_BL", "C_BL"}},
    {"an event after finalize",
     {Call::Initialize, Call::Finalize},
     Call::SignIn,
     nullptr,
     nullptr,
     Call::None,
     "Success",
     "",
     {"A_BL", "B_BL", "C_BL"}},
    {"initialize after finalize",
     {Call::Initialize, Call::Finalize},
     Call::Initialize,
     nullptr,
     nullptr,
     Call::None,
     "1",
     "",
     {"A_BL", "B_BL", "C_BL"}},
};

void PrintTo(const OrderCase& c, std::ostream* out)
{
    *out << c.what;
}

/* The command the outer call sends to each child, or null. */
const char* ChildCommand(Call call)
{
    switch (call) {
    case Call::Initialize: return "LoadApplet";
    case Call::Finalize: return "UnloadApplet";
    case Call::SignIn: return "SignInComplete";
    case Call::Freeze: return "freezePanel";
    case Call::Init: return "Init";
    default: return nullptr;
    }
}

/* Who a sent message is for: the child a load or unload names, else the
   target id. */
std::string Recipient(const Sent& sent)
{
    const std::string marker = "appletID=\"";
    const std::size_t start = sent.xmlData.find(marker);
    if (sent.targetType == "Core" && start != std::string::npos) {
        const std::size_t begin = start + marker.size();
        return sent.xmlData.substr(begin, sent.xmlData.find('"', begin) - begin);
    }
    return sent.targetID;
}

class CallOrderTest : public PanelTest, public ::testing::WithParamInterface<OrderCase> {
protected:
    bool hookArmed = false;  // only the outer call's sends can fire it
    bool hookFired = false;

    /* The panel as a fresh process has it: no identity, no children. */
    void SetUp() override
    {
        PanelTest::SetUp();
        Panel().appletID.clear();
        Panel().childPanels.clear();
    }

    std::string Run(Call call)
    {
        switch (call) {
        case Call::Initialize: return std::to_string(host->initialize(kArguments));
        case Call::Finalize: return std::to_string(host->finalize(""));
        case Call::SignIn: return host->processMessage(Incoming("SignInComplete", "<e/>")).text;
        case Call::Freeze: return host->processMessage(Incoming("freezePanel")).text;
        case Call::Init: return host->processMessage(Incoming("Init", "<init/>")).text;
        case Call::ProxyDialog: return host->processMessage(Incoming("ShowProxyDialog")).text;
        case Call::Rebuild:
            relationships = Relationships(kRebuilt);
            Panel().getChildPanelDataFromCore();
            return "";
        case Call::Clear: Panel().childPanels.clear(); return "";
        case Call::None: return "";
        }
        return "";
    }

    /* Answers every send as the fixture does; the first send of the outer
       call that matches the case's hook runs the nested call first. */
    void RouteWithHook(const OrderCase& c, std::string& nestedResult)
    {
        host->route(SimulatedHost::kAny, SimulatedHost::kAny, SimulatedHost::kAny,
                    [this, &c, &nestedResult](const Sent& sent) {
                        if (hookArmed && !hookFired && c.hookCommand != nullptr && sent.depth == 0 &&
                            sent.message == c.hookCommand && Recipient(sent) == c.hookTarget) {
                            hookFired = true;
                            nestedResult = Run(c.nested);
                        }
                        if (sent.message == "GetAppletRelationshipInfo") {
                            return Reply::Text(relationships);
                        }
                        return sent.message == "LocalizeData" ? titleReply : Reply::None();
                    });
    }
};

TEST_P(CallOrderTest, AnyOrderIsSafeAndNestedLifecycleCallsAreRefused)
{
    const OrderCase& c = GetParam();
    relationships = Relationships(kChildren);
    std::string nestedResult;
    RouteWithHook(c, nestedResult);
    for (const Call call : c.before) {
        Run(call);
    }
    host->clearRecords();

    hookArmed = true;
    EXPECT_EQ(Run(c.outer), c.outerResult);
    EXPECT_EQ(hookFired, c.hookCommand != nullptr);
    EXPECT_EQ(nestedResult, c.nestedResult);
    const bool refused = c.nestedResult == std::string("0");
    EXPECT_EQ(host->logged(c.nested == Call::Initialize ? kRefusedInitialize : kRefusedFinalize), refused);

    std::vector<std::string> visited;
    const char* childCommand = ChildCommand(c.outer);
    for (const Sent& sent : host->sent()) {
        if (sent.depth == 0 && childCommand != nullptr && sent.message == childCommand) {
            visited.push_back(Recipient(sent));
        }
    }
    EXPECT_EQ(visited, c.visited);

    // Whatever happened, the next lifecycle runs in full.
    relationships = Relationships(kChildren);
    EXPECT_EQ(host->initialize(kArguments), 1);
    EXPECT_EQ(host->finalize(""), 1);
}

INSTANTIATE_TEST_SUITE_P(Orders, CallOrderTest, ::testing::ValuesIn(kCases),
                         [](const ::testing::TestParamInfo<OrderCase>& row) {
                             std::string name;
                             for (const char* p = row.param.what; *p != '\0'; ++p) {
                                 name += std::isalnum(static_cast<unsigned char>(*p)) ? *p : '_';
                             }
                             return name;
                         });

}  // namespace
