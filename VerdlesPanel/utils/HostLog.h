/* HostLog.h — the one way the library's lines reach a host log function
 * (HostLogMessageFn): the utilities' PELIX_UTILS_LOG and the framework's
 * VERDLES_LOG both end here.
 *
 *   VERDLES_CHECK_LOG_FORMAT("Finalize called: %s", info);   // compile time only
 *   PelixUtils::LogToHost(sink, kHostLogNote, "VerdlesUI", "", "Finalize called: %s", info);
 *
 * The sink receives the format and the arguments exactly as written and
 * formats them itself. A C variadic function cannot check or pass on its
 * arguments, so LogToHost is a template, and a macro of the caller checks
 * the format and its arguments as printf's are checked before the call.
 */
#ifndef VERDLES_UTILS_HOSTLOG_H
#define VERDLES_UTILS_HOSTLOG_H

#include <VerdlesPanel/framework/PluginInterface.h>
#include <VerdlesPanel/utils/VerdlesExport.h>

namespace PelixUtils {

/* Never defined: named only in the unevaluated operand of
   VERDLES_CHECK_LOG_FORMAT, for the compiler's format check (the int is
   there so that the call can be the operand of sizeof). */
int CheckLogFormat(const char* format, ...) VERDLES_PRINTF(1, 2);

/* Calls `sink` with (level, module, component, "", "", format, args...);
   nothing while `sink` is null. A throwing sink is ignored: a log line is
   never worth an exception in the caller. */
template <typename... Args>
void LogToHost(HostLogMessageFn sink, int level, const char* module, const char* component,
               const char* format, Args... args) noexcept
{
    if (sink == nullptr) {
        return;
    }
    try {
        sink(level, module, component, "", "", format, args...);
    } catch (...) {
    }
}

}  // namespace PelixUtils

/* Checks a format and its arguments at compile time, as printf's; evaluates
   nothing. */
#define VERDLES_CHECK_LOG_FORMAT(...) ((void)sizeof(::PelixUtils::CheckLogFormat(__VA_ARGS__)))

#endif  // VERDLES_UTILS_HOSTLOG_H
