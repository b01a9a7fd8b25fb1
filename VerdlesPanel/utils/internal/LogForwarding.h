// PELIX_UTILS_LOG — how the utilities write their lines.
//
//   PELIX_UTILS_LOG(logger, kHostLogError, "FileUtils", "Failed to remove file. Error: %s", why);
//
// The destination (the caller's logger object, else the log function, else
// the global logger object, else nowhere) receives the format and the
// arguments exactly as written here and formats them itself; the format and
// its arguments are checked at compile time like printf's. The exported
// PelixUtils::UtilsLogMessage, a C variadic function, cannot pass its own
// arguments on and hands over the finished text instead.
#ifndef VERDLES_UTILS_INTERNAL_LOGFORWARDING_H
#define VERDLES_UTILS_INTERNAL_LOGFORWARDING_H

#include <VerdlesPanel/utils/HostLog.h>
#include <VerdlesPanel/utils/UtilsLog.h>

namespace verdles::detail {

template <typename... Args>
void forwardLog(void* logger, int level, const char* component, const char* format, Args... args) noexcept
{
    try {
        // The globals are read afresh for every line: SetLogger may run at any time.
        HostLogMessageFn logFunction = pelixUtilsLogMessageFnPtr;
        if (logger != nullptr) {
            static_cast<PelixUtils::UtilsLogger*>(logger)->logMessage(level, "", component, format, args...);
        } else if (logFunction != nullptr) {
            PelixUtils::LogToHost(logFunction, level, PelixUtils::kUtilsModuleName, component, format,
                                  args...);
        } else if (pelixUtilsLogger != nullptr) {
            static_cast<PelixUtils::UtilsLogger*>(pelixUtilsLogger)
                ->logMessage(level, "", component, format, args...);
        }
    } catch (...) {
        // A log line is never worth an exception in the caller.
    }
}

}  // namespace verdles::detail

#define PELIX_UTILS_LOG(logger, level, component, ...) \
    (VERDLES_CHECK_LOG_FORMAT(__VA_ARGS__),            \
     ::verdles::detail::forwardLog((logger), (level), (component), __VA_ARGS__))

#endif
