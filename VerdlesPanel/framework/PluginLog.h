/* PluginLog.h — the log lines of the framework and of the applet built on
 * it: module kModuleName, through the host's log callback (skipped while
 * the host has installed none), with the format and its arguments checked
 * at compile time as printf's.
 *
 *   VERDLES_LOG(kHostLogNote, "VERDLE_PANEL", "Init message received");
 *   VERDLES_LOG(kHostLogDetail, "VERDLE_PANEL", "Sending '%s' to child panels", name.c_str());
 */
#ifndef VERDLES_FRAMEWORK_PLUGINLOG_H
#define VERDLES_FRAMEWORK_PLUGINLOG_H

#include <VerdlesPanel/framework/PluginInterface.h>
#include <VerdlesPanel/utils/HostLog.h>
#include <VerdlesPanel/utils/VerdlesExport.h>

/* The host's log callback as the exported initialize received it; null
   before (and when the host gave none). The one sink of every line of the
   framework and of the applet, which no manager override can bypass;
   kLogMessageFnPtr shows the same value to code outside the applet.
   Each applet built on the framework kit has its own. */
VERDLES_EXPORT HostLogMessageFn HostLogSink() noexcept;

/* One line: (level, kModuleName, component, "", "", format, arguments...). */
#define VERDLES_LOG(level, component, ...)  \
    (VERDLES_CHECK_LOG_FORMAT(__VA_ARGS__), \
     ::PelixUtils::LogToHost(::HostLogSink(), (level), kModuleName, (component), __VA_ARGS__))

/* A line whose format position holds a tag the host's log files it under,
   followed by the real format and its arguments: (level, kModuleName,
   component, "", "", tag, format, arguments...). The real format is the
   one checked. */
#define VERDLES_LOG_TAGGED(level, component, tag, ...) \
    (VERDLES_CHECK_LOG_FORMAT(__VA_ARGS__),            \
     ::PelixUtils::LogToHost(::HostLogSink(), (level), kModuleName, (component), (tag), __VA_ARGS__))

#endif  // VERDLES_FRAMEWORK_PLUGINLOG_H
