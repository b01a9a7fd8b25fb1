// The one sink of the library's log lines and the exported variables that
// show it.
//
// The sink itself is a variable of this file: every framework, panel and
// applet line reads it through HostLogSink, which binds inside the module
// that calls it, so two applets in one process (each with a copy of the
// framework) keep their own sinks whatever the order and mode in which they
// were loaded.
//
// kLogMessageFnPtr shows the sink to code outside the module. A host
// executable that names it holds a copy of it (a copy relocation), and the
// dynamic loader points the library's references at that copy (the library
// lists the variable in cmake/VerdlesPanel.dynamic), so the write below
// through the name reaches the copy. The library's own definition, which
// dlsym on the library finds, is written as well under the name that binds
// inside it. The name may also resolve to another module's definition: an
// applet loaded earlier with RTLD_GLOBAL exports its own kLogMessageFnPtr.
// That variable is the other applet's, so the write through the name is
// made only when the name resolves to this module or to the main program.
#include <dlfcn.h>
#include <sys/auxv.h>

#include <VerdlesPanel/framework/PluginInterface.h>
#include <VerdlesPanel/framework/PluginLog.h>
#include <VerdlesPanel/framework/internal/HostLogInstall.h>
#include <VerdlesPanel/utils/UtilsLog.h>

// The storage of kLogMessageFnPtr under a name that binds inside the
// module (PluginGlobals.cpp makes kLogMessageFnPtr its alias).
extern "C" __attribute__((visibility("hidden"))) HostLogMessageFn verdlesOwnLogMessageFnPtr;

namespace {

HostLogMessageFn hostLogSink = nullptr;

/* Whether `address` lies in the main program's own mapping. */
bool inMainProgram(const void* address)
{
    Dl_info where = {};
    Dl_info program = {};
    // The program headers of the main program are mapped with its first
    // segment, so their address names the program's mapping.
    const auto* programHeaders = reinterpret_cast<const void*>(getauxval(AT_PHDR));
    return programHeaders != nullptr && dladdr(address, &where) != 0 &&
           dladdr(programHeaders, &program) != 0 && where.dli_fbase == program.dli_fbase;
}

void showInExportedVariable(HostLogMessageFn log)
{
    verdlesOwnLogMessageFnPtr = log;
    HostLogMessageFn* resolved = &kLogMessageFnPtr;
    if (resolved != &verdlesOwnLogMessageFnPtr && inMainProgram(resolved)) {
        *resolved = log;
    }
}

}  // namespace

HostLogMessageFn HostLogSink() noexcept
{
    return hostLogSink;
}

namespace verdles::detail {

void InstallHostLog(HostLogMessageFn log) noexcept
{
    hostLogSink = log;
    showInExportedVariable(log);
    PelixUtils::SetLogger(reinterpret_cast<void*>(log), nullptr);
}

}  // namespace verdles::detail
