#include "PluginLibrary.h"

#include <dlfcn.h>
#include <link.h>

#include <vector>

#include "BoundaryGuard.h"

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

/* Why a shared module built from the applet kit exports none of the entry
   points: they live in the kit's archive, and the linker keeps and exports
   them only with the kit's applet link options. */
const char kNoEntryPointsHint[] =
    " (a module built from the applet kit needs its applet link options: link VerdlesPanel::Framework with "
    "CMake, or add $(pkg-config --variable=applet_ldflags verdles-panel-framework) to the link line)";

/* dlopen searches the library path for a bare file name; a file named on
   the command line is meant as a path. */
std::string asPath(const std::string& path)
{
    return path.find('/') == std::string::npos ? "./" + path : path;
}

/* Whether `address` is where a function symbol starts: a data object
   named initialize is no entry point. */
bool isFunction(void* address)
{
    Dl_info info{};
    ElfW(Sym)* symbol = nullptr;
    if (dladdr1(address, &info, reinterpret_cast<void**>(&symbol), RTLD_DL_SYMENT) == 0 ||
        symbol == nullptr) {
        return true;  // no symbol entry to judge by
    }
    const unsigned type = ELF64_ST_TYPE(symbol->st_info);
    return type == STT_FUNC || type == STT_GNU_IFUNC;
}

std::string lastDlError()
{
    const char* text = dlerror();
    return text != nullptr ? text : "unknown error";
}

}  // namespace

PluginLibrary::PluginLibrary(void* handleIn, std::string path) : handle(handleIn), file(std::move(path)) {}

PluginLibrary::~PluginLibrary()
{
    std::string ignored;
    close(ignored);
}

std::unique_ptr<PluginLibrary> PluginLibrary::Open(const std::string& path, std::string& error)
{
    const std::size_t threads = ThreadCount();
    dlerror();
    void* handle = dlopen(asPath(path).c_str(), RTLD_NOW | RTLD_LOCAL);
    if (handle == nullptr) {
        error = "cannot load the plug-in: " + lastDlError();
        return nullptr;
    }
    std::unique_ptr<PluginLibrary> library(new PluginLibrary(handle, path));
    library->threadsWhenLoaded = threads;
    void* found[3] = {};
    std::vector<std::string> missing;
    for (std::size_t index = 0; index < 3; ++index) {
        found[index] = dlsym(handle, kExports[index].name);
        if (found[index] != nullptr && !isFunction(found[index])) {
            missing.push_back(std::string(kExports[index].name) + " (exported as data, not as a function)");
            found[index] = nullptr;
        } else if (found[index] == nullptr) {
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
        if (missing.size() == 3) {
            error += kNoEntryPointsHint;
        }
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
    if (ThreadCount() > threadsWhenLoaded) {
        handle = nullptr;  // left loaded until the process ends
        return true;
    }
    const int result = dlclose(handle);
    handle = nullptr;
    if (result != 0) {
        error = lastDlError();
        return false;
    }
    return true;
}

}  // namespace VerdlesHost
