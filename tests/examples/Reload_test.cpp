// The panel's library and an applet built on the framework kit, each run
// through a whole session, unloaded and loaded again: after finalize and
// dlclose on the host's thread the library is gone from the process, and
// the second load starts from fresh state, with no trace of the first
// session's host callbacks or handler tables.
#include <dlfcn.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <ostream>
#include <string>

#include <VerdlesPanel/framework/PluginInterface.h>

#include "tests/examples/LoadedApplet.h"

namespace {

/* Log lines per session; each session's host has a log callback of its own. */
int logLines[2];

template <int Session>
void hostLog(int /*level*/, const char* /*module*/, const char* /*component*/, const char* /*context1*/,
             const char* /*context2*/, const char* /*format*/, ...)
{
    ++logLines[Session];
}

const char* hostSend(MessageStruct* /*record*/, ReleaseOutputFn* /*releaseOut*/)
{
    return nullptr;
}

struct Case {
    const char* name;
    const char* variable;  // the environment variable naming an installed copy
    const char* built;     // the build tree's library
    const char* arguments;
    const char* targetID;
    const char* command;  // one of the applet's own commands
    const char* payload;
    const char* reply;  // its reply
};

void PrintTo(const Case& c, std::ostream* out)
{
    *out << c.name;
}

class ReloadTest : public ::testing::TestWithParam<Case> {};

TEST_P(ReloadTest, UnloadsAfterFinalizeAndStartsFreshWhenLoadedAgain)
{
    const Case& c = GetParam();
    const std::filesystem::path library = LibraryUnderTest(c.variable, c.built);
    logLines[0] = logLines[1] = 0;
    const HostLogMessageFn logs[2] = {&hostLog<0>, &hostLog<1>};
    for (int session = 0; session < 2; ++session) {
        SCOPED_TRACE("session " + std::to_string(session + 1));
        LoadedApplet applet = LoadedApplet::Open(library, RTLD_LOCAL);
        ASSERT_NE(applet.initialize, nullptr);
        ASSERT_NE(applet.finalize, nullptr);

        // Fresh: no host log callback, no handler registered yet, and the
        // previous session's callback hears nothing.
        auto* exportedLog = applet.variable<HostLogMessageFn>("kLogMessageFnPtr");
        ASSERT_NE(exportedLog, nullptr);
        EXPECT_EQ(*exportedLog, nullptr);
        const int earlierLines = session > 0 ? logLines[0] : 0;
        EXPECT_EQ(applet.send(c.targetID, c.command, c.payload), "");
        if (session > 0) {
            EXPECT_EQ(logLines[0], earlierLines);
        }

        InitializationStructure init = {nullptr, &hostSend, logs[session], nullptr, nullptr};
        ASSERT_EQ(applet.initialize(c.arguments, &init), 1);
        EXPECT_EQ(*exportedLog, logs[session]);
        EXPECT_EQ(applet.send(c.targetID, c.command, c.payload), c.reply);
        applet.finalize("");
        EXPECT_GT(logLines[session], 0);

        ASSERT_EQ(dlclose(applet.handle), 0) << dlerror();
        void* still = dlopen(library.c_str(), RTLD_NOW | RTLD_NOLOAD);
        EXPECT_EQ(still, nullptr) << library << " is still loaded after finalize and dlclose";
        if (still != nullptr) {
            dlclose(still);
            return;  // the next load would not start fresh
        }
    }
}

INSTANTIATE_TEST_SUITE_P(
    Libraries, ReloadTest,
    ::testing::Values(
        Case{"Panel", "PANEL_LIBRARY", PANEL_LIBRARY,
             "<CommandLineArguments><appletID>VerdlesPanel_BL</appletID><appletVersion>3.0</appletVersion>"
             "<appletInstanceID>1</appletInstanceID></CommandLineArguments>",
             "VerdlesPanel_BL", "canSelfUpdate", "<p/>",
             "<response><canSelfUpdate>1</canSelfUpdate></response>"},
        Case{"Greeter", "GREETER_LIBRARY", GREETER_LIBRARY,
             "<CommandLineArguments><appletID>Greeter_BL</appletID><appletVersion>1.0</appletVersion>"
             "<appletInstanceID>1</appletInstanceID></CommandLineArguments>",
             "Greeter_BL", "Greet", "<greet><name>Ada</name></greet>", "<greeting>Hello, Ada</greeting>"}),
    [](const ::testing::TestParamInfo<Case>& param) { return std::string(param.param.name); });

}  // namespace
