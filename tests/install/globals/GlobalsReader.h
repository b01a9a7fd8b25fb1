// What a library of the host, linked with libVerdlesPanel.so like the host
// itself, sees of the library's exported variables.
#ifndef VERDLES_TESTS_INSTALL_GLOBALS_GLOBALSREADER_H
#define VERDLES_TESTS_INSTALL_GLOBALS_GLOBALSREADER_H

#include <cstddef>

#include <VerdlesPanel/framework/PluginInterface.h>

struct SeenGlobals {
    HostLogMessageFn kLogMessageFnPtr;
    const char* kModuleName;
    HostLogMessageFn pelixUtilsLogMessageFnPtr;
    void* pelixUtilsLogger;
    std::size_t payloadHandlers;  // entries of ProcessMessageManager::mFunctionMapper
    std::size_t instances;        // entries of ProcessMessageManager::mInstances
};

__attribute__((visibility("default"))) SeenGlobals ReadGlobals();

#endif
