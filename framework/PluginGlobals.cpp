// The exported globals of the boundary and the library's release function.
#include <cstdlib>

#include <VerdlesPanel/framework/PluginInterface.h>

const char* const kModuleName = "VerdlesUI";
HostLogMessageFn kLogMessageFnPtr = nullptr;

bool releaseOutputString(const void* text)
{
    std::free(const_cast<void*>(text));
    return true;
}
