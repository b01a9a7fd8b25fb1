// PluginLibrary.h — one applet plug-in loaded with dlopen and its three
// exported entry points looked up by their C names.
//
//   std::string error;
//   std::unique_ptr<PluginLibrary> plugin = PluginLibrary::Open("build/release/libVerdlesPanel.so", error);
//   if (!plugin) { std::cerr << error; }   // names the file, or each missing export
//   SimulatedHost host(plugin->entryPoints());
#ifndef VERDLES_TOOLS_VERDLESHOST_SANDBOX_PLUGINLIBRARY_H
#define VERDLES_TOOLS_VERDLESHOST_SANDBOX_PLUGINLIBRARY_H

#include <cstddef>
#include <memory>
#include <string>

#include <VerdlesPanel/framework/simhost/SimulatedHost.h>

namespace VerdlesHost {

class PluginLibrary {
public:
    /* Loads the file (RTLD_NOW | RTLD_LOCAL) and resolves initialize,
       processMessage and finalize. Null with the reason when the file does
       not load or an export is missing. */
    static std::unique_ptr<PluginLibrary> Open(const std::string& path, std::string& error);

    ~PluginLibrary();
    PluginLibrary(const PluginLibrary&) = delete;
    PluginLibrary& operator=(const PluginLibrary&) = delete;

    const SimulatedHost::EntryPoints& entryPoints() const { return entries; }
    const std::string& path() const { return file; }
    /* Unloads the library now (its static objects are destroyed); the entry
       points are unusable afterwards. False with dlerror's text. While the
       process runs more threads than it did when the library was loaded,
       the library stays mapped instead: those threads may be running its
       code, and unloading it under them would crash the process at a
       moment of their choosing. */
    bool close(std::string& error);

private:
    PluginLibrary(void* handle, std::string path);

    void* handle;
    std::size_t threadsWhenLoaded = 0;
    std::string file;
    SimulatedHost::EntryPoints entries;
};

}  // namespace VerdlesHost

#endif  // VERDLES_TOOLS_VERDLESHOST_SANDBOX_PLUGINLIBRARY_H
