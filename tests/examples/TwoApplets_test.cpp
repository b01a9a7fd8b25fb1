// The panel's library and an applet built on the framework kit (the
// example greeter) loaded into one host process, in either order, with
// RTLD_LOCAL and with RTLD_GLOBAL: each answers only its own commands,
// sends only through the callback its host gave it, under its own identity,
// logs under its own module name and shows its own host's log callback.
#include <dlfcn.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <ostream>
#include <string>
#include <vector>

#include <VerdlesPanel/framework/PluginInterface.h>

#include "tests/examples/LoadedApplet.h"

namespace {

namespace fs = std::filesystem;

/* What one applet's host saw: "sourceID>targetID:message" per send, and the
   module of each log line. */
struct HostRecord {
    std::vector<std::string> sends;
    std::vector<std::string> logModules;
};

enum { kGreeterHost, kPanelHost };
HostRecord records[2];

template <int Host>
const char* hostSend(MessageStruct* record, ReleaseOutputFn* /*releaseOut*/)
{
    records[Host].sends.push_back(std::string(record->sourceID) + ">" + record->targetID + ":" +
                                  record->message);
    return nullptr;
}

template <int Host>
void hostLog(int /*level*/, const char* module, const char* /*component*/, const char* /*context1*/,
             const char* /*context2*/, const char* /*format*/, ...)
{
    records[Host].logModules.emplace_back(module != nullptr ? module : "(null)");
}

/* A fresh copy of `library`: the copies of one case must not be the
   libraries another case already has loaded, and each case starts from clean
   state. */
LoadedApplet Load(const fs::path& library, const fs::path& copy, int mode)
{
    fs::copy_file(library, copy, fs::copy_options::overwrite_existing);
    return LoadedApplet::Open(copy, mode);
}

struct Case {
    const char* name;
    bool panelFirst;
    int mode;
};

void PrintTo(const Case& c, std::ostream* out)
{
    *out << c.name;
}

class TwoAppletsTest : public ::testing::TestWithParam<Case> {
protected:
    void SetUp() override
    {
        records[kGreeterHost] = {};
        records[kPanelHost] = {};
        dir = fs::temp_directory_path() / ("two-applets-" + std::to_string(getpid()) + "-" + GetParam().name);
        fs::create_directories(dir);
    }

    void TearDown() override { fs::remove_all(dir); }

    fs::path dir;
};

TEST_P(TwoAppletsTest, EachAnswersItsOwnCommandsThroughItsOwnHost)
{
    const Case& c = GetParam();
    LoadedApplet panel;
    LoadedApplet greeter;
    InitializationStructure panelInit = {nullptr, &hostSend<kPanelHost>, &hostLog<kPanelHost>, nullptr,
                                         nullptr};
    InitializationStructure greeterInit = {nullptr, &hostSend<kGreeterHost>, &hostLog<kGreeterHost>, nullptr,
                                           nullptr};
    const char* panelArguments =
        "<CommandLineArguments><appletID>VerdlesPanel_BL</appletID><appletVersion>3.0</appletVersion>"
        "<appletInstanceID>1</appletInstanceID></CommandLineArguments>";
    const char* greeterArguments =
        "<CommandLineArguments><appletID>Greeter_BL</appletID><appletVersion>1.0</appletVersion>"
        "<appletInstanceID>1</appletInstanceID></CommandLineArguments>";
    // Loaded and initialised in the case's order.
    for (int step = 0; step < 2; ++step) {
        if ((step == 0) == c.panelFirst) {
            panel = Load(LibraryUnderTest("PANEL_LIBRARY", PANEL_LIBRARY), dir / "libPanelCopy.so", c.mode);
            ASSERT_NE(panel.initialize, nullptr);
            ASSERT_EQ(panel.initialize(panelArguments, &panelInit), 1);
        } else {
            greeter =
                Load(LibraryUnderTest("GREETER_LIBRARY", GREETER_LIBRARY), dir / "GreeterCopy.so", c.mode);
            ASSERT_NE(greeter.initialize, nullptr);
            ASSERT_EQ(greeter.initialize(greeterArguments, &greeterInit), 1);
        }
    }
    EXPECT_NE(panel.initialize, greeter.initialize);
    EXPECT_NE(panel.processMessage, greeter.processMessage);
    // Each shows its own host's log callback in its exported variable, even
    // when the name resolves to the other's (RTLD_GLOBAL, loaded first).
    EXPECT_EQ(*panel.variable<HostLogMessageFn>("kLogMessageFnPtr"), panelInit.logMessageFnPtr);
    EXPECT_EQ(*greeter.variable<HostLogMessageFn>("kLogMessageFnPtr"), greeterInit.logMessageFnPtr);
    // The panel's initialize asks for its title and children through its
    // own host; the greeter's sends nothing.
    EXPECT_FALSE(records[kPanelHost].sends.empty());
    EXPECT_TRUE(records[kGreeterHost].sends.empty());
    records[kGreeterHost] = {};
    records[kPanelHost] = {};

    // Each knows its own commands only ("" is the reply to an unknown one).
    EXPECT_EQ(greeter.send("Greeter_BL", "Greet", "<greet><name>Ada</name></greet>"),
              "<greeting>Hello, Ada</greeting>");
    EXPECT_EQ(panel.send("VerdlesPanel_BL", "Greet", "<greet><name>Ada</name></greet>"), "");
    EXPECT_EQ(panel.send("VerdlesPanel_BL", "canSelfUpdate", "<p/>"),
              "<response><canSelfUpdate>1</canSelfUpdate></response>");
    EXPECT_EQ(greeter.send("Greeter_BL", "canSelfUpdate", "<p/>"), "");

    // Each sends through its own host, as itself.
    EXPECT_EQ(greeter.send("Greeter_BL", "Notify", "<notify><title>T</title><message>M</message></notify>"),
              "false");  // this host shows no notification
    EXPECT_EQ(panel.send("VerdlesPanel_BL", "ShowProxyDialog"), "");
    EXPECT_EQ(records[kGreeterHost].sends,
              (std::vector<std::string>{"Greeter_BL>Q4Container_BL:ShowTrayNotification"}));
    EXPECT_EQ(records[kPanelHost].sends,
              (std::vector<std::string>{"VerdlesPanel_BL>Q4Container_BL:ShowProxyDialog"}));

    EXPECT_EQ(greeter.finalize(""), 1);
    panel.finalize("");
    // Unloaded, so that the next case's copies meet none of this case's
    // (a panel loaded with RTLD_GLOBAL would lend its exported tables to
    // another copy of itself).
    EXPECT_EQ(dlclose(greeter.handle), 0);
    EXPECT_EQ(dlclose(panel.handle), 0);

    // Each logs through its own callback under its own module name (the
    // utilities name themselves).
    const struct {
        int host;
        const char* module;
    } logs[] = {{kGreeterHost, "Greeter"}, {kPanelHost, "VerdlesUI"}};
    for (const auto& log : logs) {
        const std::vector<std::string>& modules = records[log.host].logModules;
        EXPECT_FALSE(modules.empty()) << log.module;
        for (const std::string& module : modules) {
            EXPECT_TRUE(module == log.module || module == "PelixUtils")
                << log.module << " logged as " << module;
        }
    }
}

INSTANTIATE_TEST_SUITE_P(OrdersAndModes, TwoAppletsTest,
                         ::testing::Values(Case{"PanelFirstLocal", true, RTLD_LOCAL},
                                           Case{"PanelFirstGlobal", true, RTLD_GLOBAL},
                                           Case{"GreeterFirstLocal", false, RTLD_LOCAL},
                                           Case{"GreeterFirstGlobal", false, RTLD_GLOBAL}),
                         [](const ::testing::TestParamInfo<Case>& param) {
                             return std::string(param.param.name);
                         });

}  // namespace
