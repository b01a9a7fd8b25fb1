/*
 * Takes a by-value snapshot of the exported globals, listed in SeenGlobals member order; later
 * changes need a new call.
 */
#include "GlobalsReader.h"

#include <VerdlesPanel/framework/ProcessMessageManager.h>
#include <VerdlesPanel/utils/UtilsLog.h>

SeenGlobals ReadGlobals()
{
    return {kLogMessageFnPtr,
            kModuleName,
            pelixUtilsLogMessageFnPtr,
            pelixUtilsLogger,
            ProcessMessageManager::mFunctionMapper.size(),
            ProcessMessageManager::mInstances.size()};
}
