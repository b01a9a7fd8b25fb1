/* UtilsLog.h — where the utility code (XML, strings, files, disk images)
 * sends its diagnostic lines.
 *
 * A line goes to the logger object the caller handed in; failing that, to
 * the process-wide log function, then to the process-wide logger object;
 * failing all three it is dropped. The plug-in framework installs the host's
 * log callback as the log function when it is initialised.
 *
 *   PelixUtils::SetLogger(reinterpret_cast<void*>(hostLog), nullptr);
 *   PelixUtils::UtilsLogMessage(nullptr, kHostLogError, "FileUtils", "Failed: %s", why);
 */
#ifndef VERDLES_UTILS_UTILSLOG_H
#define VERDLES_UTILS_UTILSLOG_H

// The host's log callback type, HostLogMessageFn, and the levels.
#include <VerdlesPanel/framework/PluginInterface.h>
#include <VerdlesPanel/utils/VerdlesExport.h>

/* The log function used when a utility is given no logger object; null
   until SetLogger stores one. */
VERDLES_EXPORT_C HostLogMessageFn pelixUtilsLogMessageFnPtr;
/* The global logger object (a PelixUtils::UtilsLogger*), used when neither a
   caller's logger nor the log function is set; null by default. */
VERDLES_EXPORT_C void* pelixUtilsLogger;

namespace PelixUtils {

/* What the utilities need of a logger object. Objects are made and freed by
   the embedding application, never by this library; pass them as a
   UtilsLogger* converted to void*. */
class VERDLES_EXPORT UtilsLogger {
public:
    virtual ~UtilsLogger();
    /* One formatted line; the utilities always pass `context` empty. */
    virtual void logMessage(int level, const char* context, const char* component, const char* format,
                            ...) = 0;
};

/* The module name of every utility line. */
inline constexpr const char* kUtilsModuleName = "PelixUtils";

/* Stores the log function (a HostLogMessageFn) and the global logger object,
   overwriting both; null clears. Always true. */
VERDLES_EXPORT bool SetLogger(void* logFunction, void* loggerObject);

/* Writes one line: to `logger` when it is non-null, else to
   pelixUtilsLogMessageFnPtr, else to pelixUtilsLogger, else nowhere. A C
   variadic function cannot pass its own arguments on to another variadic
   one, so the line is formatted here once and handed to the destination as
   "%s" with the finished text, which reaches it intact. (The library's own
   utilities hand their destinations the format and arguments unchanged.)
   Never throws. */
VERDLES_EXPORT void UtilsLogMessage(void* logger, int level, const char* component, const char* format, ...)
    VERDLES_PRINTF(4, 5);

}  // namespace PelixUtils

#endif  // VERDLES_UTILS_UTILSLOG_H
