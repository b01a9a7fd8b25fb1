// The exported globals of the boundary and the library's release function.
#include <cstdlib>

#include <VerdlesPanel/framework/PluginInterface.h>

// The framework's default module name, weak: an applet built on the
// framework defines kModuleName in its own code (the panel does too), and
// that definition takes the place of this one at link time.
extern "C" __attribute__((weak)) const char* const kModuleName = "VerdlesUI";
// The exported kLogMessageFnPtr, with a second name for the same storage
// that binds inside the module (HostLogSink.cpp writes the variable).
extern "C" {
__attribute__((visibility("hidden"))) HostLogMessageFn verdlesOwnLogMessageFnPtr = nullptr;
extern HostLogMessageFn kLogMessageFnPtr __attribute__((alias("verdlesOwnLogMessageFnPtr")));
}

bool releaseOutputString(const void* text)
{
    std::free(const_cast<void*>(text));
    return true;
}
