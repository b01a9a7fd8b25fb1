// The exported globals of the boundary and the library's release function.
#include <cstdlib>

#include <VerdlesPanel/framework/PluginInterface.h>

// The framework's default module name, weak: an applet built on the
// framework defines kModuleName in its own code (the panel does too), and
// that definition takes the place of this one at link time.
extern "C" __attribute__((weak)) const char* const kModuleName = "VerdlesUI";
HostLogMessageFn kLogMessageFnPtr = nullptr;

bool releaseOutputString(const void* text)
{
    std::free(const_cast<void*>(text));
    return true;
}
