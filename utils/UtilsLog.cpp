#include <VerdlesPanel/utils/UtilsLog.h>

#include <cstdarg>
#include <string>

#include <VerdlesPanel/utils/FormatText.h>

HostLogMessageFn pelixUtilsLogMessageFnPtr = nullptr;
void* pelixUtilsLogger = nullptr;

namespace PelixUtils {

UtilsLogger::~UtilsLogger() = default;

bool SetLogger(void* logFunction, void* loggerObject)
{
    // Function and object pointers have the same size on every platform we
    // support (POSIX requires it for dlsym).
    pelixUtilsLogMessageFnPtr = reinterpret_cast<HostLogMessageFn>(logFunction);
    pelixUtilsLogger = loggerObject;
    return true;
}

void UtilsLogMessage(void* logger, int level, const char* component, const char* format, ...)
{
    if (format == nullptr) {
        return;
    }
    auto* caller = static_cast<UtilsLogger*>(logger);
    // Read the globals afresh for every line: SetLogger may run at any time.
    HostLogMessageFn logFunction = pelixUtilsLogMessageFnPtr;
    auto* global = static_cast<UtilsLogger*>(pelixUtilsLogger);
    if (caller == nullptr && logFunction == nullptr && global == nullptr) {
        return;
    }
    if (component == nullptr) {
        component = "";
    }
    try {
        va_list args;
        va_start(args, format);
        const std::string line = FormatText(format, args);
        va_end(args);
        if (caller != nullptr) {
            caller->logMessage(level, "", component, "%s", line.c_str());
        } else if (logFunction != nullptr) {
            logFunction(level, kUtilsModuleName, component, "", "", "%s", line.c_str());
        } else {
            global->logMessage(level, "", component, "%s", line.c_str());
        }
    } catch (...) {
        // A log line is never worth an exception in the caller.
    }
}

}  // namespace PelixUtils
