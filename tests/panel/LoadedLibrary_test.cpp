// libVerdlesPanel.so loaded with dlopen, as the host loads it: the panel
// answers through the library's own exported entry points.
#include <dlfcn.h>
#include <gtest/gtest.h>

#include <string>

#include "PanelTestSupport.h"

namespace {

using namespace PanelTestSupport;

TEST(LoadedLibraryTest, PanelRunsFromTheSharedLibrary)
{
    void* library = dlopen(VERDLES_LIBRARY_PATH, RTLD_NOW | RTLD_LOCAL);
    ASSERT_NE(library, nullptr) << dlerror();
    SimulatedHost::EntryPoints entryPoints;
    entryPoints.initialize = reinterpret_cast<PluginInitializeFn>(dlsym(library, "initialize"));
    entryPoints.processMessage = reinterpret_cast<PluginProcessMessageFn>(dlsym(library, "processMessage"));
    entryPoints.finalize = reinterpret_cast<PluginFinalizeFn>(dlsym(library, "finalize"));
    ASSERT_NE(entryPoints.initialize, nullptr);
    ASSERT_NE(entryPoints.processMessage, nullptr);
    ASSERT_NE(entryPoints.finalize, nullptr);
    {
        SimulatedHost host(entryPoints);
        host.route("Core", "Core", "GetAppletRelationshipInfo",
                   Reply::Text(Relationships({Element("Foo", "1", "2.1")})));
        host.route("Applet", "Foo_BL", "canSelfUpdate", Reply::Text("0"));
        ASSERT_EQ(host.initialize(kArguments), 1);

        MessageObject question;
        question.targetType = "Applet";
        question.message = "canSelfUpdate";
        SimulatedHost::PluginReply reply = host.processMessage(question);
        EXPECT_EQ(reply.text, "<response><canSelfUpdate>0</canSelfUpdate></response>");
        // Released by the library's own function, not by this program's copy.
        EXPECT_EQ(reinterpret_cast<void*>(reply.release), dlsym(library, "releaseOutputString"));
        EXPECT_NE(reply.release, &releaseOutputString);
        EXPECT_TRUE(reply.released);
        EXPECT_TRUE(reply.releaseResult);

        EXPECT_EQ(host.finalize(""), 1);
        EXPECT_EQ(host.sentWithCommand("LoadApplet").size(), 1u);
        EXPECT_EQ(host.sentWithCommand("UnloadApplet").size(), 1u);
        EXPECT_TRUE(host.faults().empty());
        EXPECT_EQ(host.outstandingReplies(), 0u);
    }
    // The library stays loaded: its processor lives until the process ends.
}

}  // namespace
