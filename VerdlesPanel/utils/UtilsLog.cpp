#include <VerdlesPanel/utils/UtilsLog.h>

#include <cstdarg>
#include <string>

#include <VerdlesPanel/utils/FormatText.h>
#include <VerdlesPanel/utils/internal/LogForwarding.h>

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
    if (logger == nullptr && pelixUtilsLogMessageFnPtr == nullptr && pelixUtilsLogger == nullptr) {
        return;
    }
    try {
        va_list args;
        va_start(args, format);
        const std::string line = FormatText(format, args);
        va_end(args);
        verdles::detail::forwardLog(logger, level, component != nullptr ? component : "", "%s", line.c_str());
    } catch (...) {
        // A log line is never worth an exception in the caller.
    }
}

}  // namespace PelixUtils
