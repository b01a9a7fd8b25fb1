/* HostLogInstall.h — where the host's log callback enters the library: the
 * exported initialize hands it over here, and nothing else sets it.
 *
 *   verdles::detail::InstallHostLog(init->logMessageFnPtr);
 *
 * It becomes the one sink of every framework, panel and applet line
 * (HostLogSink, framework/PluginLog.h), the utilities' log function
 * (PelixUtils::SetLogger(callback, null)), and the value of the exported
 * kLogMessageFnPtr, which code outside the library reads.
 */
#ifndef VERDLES_FRAMEWORK_INTERNAL_HOSTLOGINSTALL_H
#define VERDLES_FRAMEWORK_INTERNAL_HOSTLOGINSTALL_H

#include <VerdlesPanel/framework/PluginInterface.h>

namespace verdles::detail {

/* Installs `log` (null as well) as described above. [host thread] */
void InstallHostLog(HostLogMessageFn log) noexcept;

}  // namespace verdles::detail

#endif  // VERDLES_FRAMEWORK_INTERNAL_HOSTLOGINSTALL_H
