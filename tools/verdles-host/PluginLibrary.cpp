#include "PluginLibrary.h"

#include <dlfcn.h>

#include "BoundaryGuard.h"

#include <vector>

namespace VerdlesHost {

namespace {

struct Export {
    const char* name;
    const char* mangled;  // the name a C++ declaration without extern "C" gets
};

const Export kExports[] = {
    {"initialize", "_Z10initializePKcP23InitializationStructure"},
    {"processMessage", "_Z14processMessagePK13MessageStructPPFbPKvE"},
    {"finalize", "_Z8finalizePKc"},
};

/* dlopen searches the library path for a bare file name; a file named on
   the command line is meant as a path. */
std::string asPath(const std::string& path)
{
    return path.find('/') == std::string::npos ? "./" + path : path;
}

std::string lastDlError()
{
    const char* text = dlerror();
    return text != nullptr ? text : "unknown error";
}

}  // namespace

PluginLibrary::PluginLibrary(void* handleIn, std::string path, std::size_t threadsBefore)
    : handle(handleIn), file(std::move(path)), threadsAtLoad(threadsBefore)
{
}

PluginLibrary::~PluginLibrary()
{
    // A thread that appeared since the load may be running the plug-in's
    // code: unmapping it under that thread would crash the process at a
    // random point. Such a library stays loaded until the process ends.
    if (ThreadCount() > threadsAtLoad) {
        return;
    }
    std::string ignored;
    close(ignored);
}

std::unique_ptr<PluginLibrary> PluginLibrary::Open(const std::string& path, std::string& error)
{
    dlerror();
    const std::size_t threadsBefore = ThreadCount();
    void* handle = dlopen(asPath(path).c_str(), RTLD_NOW | RTLD_LOCAL);
    if (handle == nullptr) {
        error = "cannot load the plug-in: " + lastDlError();
        return nullptr;
    }
    std::unique_ptr<PluginLibrary> library(new PluginLibrary(handle, path, threadsBefore));
    void* found[3] = {};
    std::vector<std::string> missing;
    for (std::size_t index = 0; index < 3; ++index) {
        found[index] = dlsym(handle, kExports[index].name);
        if (found[index] == nullptr) {
            std::string why = kExports[index].name;
            if (dlsym(handle, kExports[index].mangled) != nullptr) {
                why += " (exported with C++ linkage: declare it extern \"C\")";
            }
            missing.push_back(why);
        }
    }
    if (!missing.empty()) {
        error = path + " does not export ";
        for (std::size_t index = 0; index < missing.size(); ++index) {
            error += (index == 0 ? "" : index + 1 == missing.size() ? " and " : ", ") + missing[index];
        }
        error += "; an applet plug-in exports initialize, processMessage and finalize with C linkage";
        return nullptr;
    }
    library->entries.initialize = reinterpret_cast<PluginInitializeFn>(found[0]);
    library->entries.processMessage = reinterpret_cast<PluginProcessMessageFn>(found[1]);
    library->entries.finalize = reinterpret_cast<PluginFinalizeFn>(found[2]);
    return library;
}

bool PluginLibrary::close(std::string& error)
{
    if (handle == nullptr) {
        return true;
    }
    entries = SimulatedHost::EntryPoints();
    const int result = dlclose(handle);
    handle = nullptr;
    if (result != 0) {
        error = lastDlError();
        return false;
    }
    return true;
}

}  // namespace VerdlesHost
