/* RecordDispatch.h — the exported processMessage's way to a record
 * handler (ProcessMessageManager::registerRecordHandler): the manager a
 * record is for and, where a record handler stands for the handler that
 * would run, that handler run on the host's record, with nothing copied.
 *
 *   ProcessMessageManager* manager = verdles::detail::ManagerForRecord(*record);
 *   const char* reply = nullptr;
 *   if (manager != nullptr && verdles::detail::DispatchRecord(*manager, *record, releaseOut, reply)) {
 *       return reply;
 *   }
 *   // otherwise: a MessageObject copied from the record, and manager->processMessage
 *
 * Both take a record valid by MessageObject::IsValidMessageStruct.
 * [host thread] Not locked.
 */
#ifndef VERDLES_FRAMEWORK_INTERNAL_RECORDDISPATCH_H
#define VERDLES_FRAMEWORK_INTERNAL_RECORDDISPATCH_H

#include <VerdlesPanel/framework/PluginInterface.h>
#include <VerdlesPanel/framework/ProcessMessageManager.h>

namespace verdles::detail {

/* The manager registered under the record's targetInstanceID, else the
   applet's one manager (null when there is none). */
ProcessMessageManager* ManagerForRecord(const MessageStruct& record);

/* Runs the record handler that stands for the handler `manager`'s
   processMessage would run for the record's command and sets `reply` to
   its reply for the host (ProcessMessageOutput::GetOutput(releaseOut));
   false (nothing ran) when there is none. */
bool DispatchRecord(ProcessMessageManager& manager, const MessageStruct& record, ReleaseOutputFn* releaseOut,
                    const char*& reply);

}  // namespace verdles::detail

#endif  // VERDLES_FRAMEWORK_INTERNAL_RECORDDISPATCH_H
