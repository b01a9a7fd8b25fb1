// LoadedApplet.h — an applet library loaded with dlopen, driven through its
// three exports as a host drives it, for the tests that put libraries into
// one process or load them more than once.
//
//   LoadedApplet panel = LoadedApplet::Open(LibraryUnderTest("PANEL_LIBRARY", PANEL_LIBRARY), RTLD_LOCAL);
//   panel.initialize(arguments, &init);
//   EXPECT_EQ(panel.send("VerdlesPanel_BL", "canSelfUpdate", "<p/>"), "...");
#ifndef VERDLES_TESTS_EXAMPLES_LOADEDAPPLET_H
#define VERDLES_TESTS_EXAMPLES_LOADEDAPPLET_H

#include <dlfcn.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include <VerdlesPanel/framework/PluginInterface.h>

/* One loaded applet library and its entry points. */
struct LoadedApplet {
    void* handle = nullptr;
    PluginInitializeFn initialize = nullptr;
    PluginProcessMessageFn processMessage = nullptr;
    PluginFinalizeFn finalize = nullptr;

    /* Loads `path` with RTLD_NOW and `mode`; a failure is a test failure
       and leaves the entry points null. */
    static LoadedApplet Open(const std::filesystem::path& path, int mode)
    {
        LoadedApplet applet;
        applet.handle = dlopen(path.c_str(), RTLD_NOW | mode);
        if (applet.handle == nullptr) {
            ADD_FAILURE() << dlerror();
            return applet;
        }
        applet.initialize = reinterpret_cast<PluginInitializeFn>(dlsym(applet.handle, "initialize"));
        applet.processMessage =
            reinterpret_cast<PluginProcessMessageFn>(dlsym(applet.handle, "processMessage"));
        applet.finalize = reinterpret_cast<PluginFinalizeFn>(dlsym(applet.handle, "finalize"));
        return applet;
    }

    /* The address of the exported variable `name`, or null. */
    template <typename T>
    T* variable(const char* name) const
    {
        return static_cast<T*>(dlsym(handle, name));
    }

    /* The reply to `command` sent to `targetID`, released as the host must. */
    std::string send(const char* targetID, const char* command, const char* payload = "") const
    {
        MessageStruct record = {2,     "Applet", targetID, "1.0",   "1",   "Q4Container_BL",
                                "1.0", "1",      command,  payload, false, false,
                                false, "",       false};
        ReleaseOutputFn release = nullptr;
        const char* reply = processMessage(&record, &release);
        std::string text = reply != nullptr ? reply : "(null)";
        if (release != nullptr) {
            release(reply);
        }
        return text;
    }
};

/* The library to load: the environment's `variable` (an installed copy, as
   the install tests give it), else the build tree's `built`. */
inline std::filesystem::path LibraryUnderTest(const char* variable, const char* built)
{
    const char* given = std::getenv(variable);
    return given != nullptr && *given != '\0' ? std::filesystem::path(given) : std::filesystem::path(built);
}

#endif  // VERDLES_TESTS_EXAMPLES_LOADEDAPPLET_H
