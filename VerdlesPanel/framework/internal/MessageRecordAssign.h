/* MessageRecordAssign.h — a record's texts and flags copied into an existing
 * message object, by the rules of MessageObject(const MessageStruct&), into
 * the object's own text buffers (no allocation when they are large enough).
 *
 *   verdles::detail::AssignMessageRecord(kept, *record);   // record validated by the caller
 *   verdles::detail::AssignText(key, record->message);
 *
 * The object's conversion record is left as it is.
 */
#ifndef VERDLES_FRAMEWORK_INTERNAL_MESSAGERECORDASSIGN_H
#define VERDLES_FRAMEWORK_INTERNAL_MESSAGERECORDASSIGN_H

#include <string>

#include <VerdlesPanel/framework/MessageObject.h>
#include <VerdlesPanel/framework/PluginInterface.h>

namespace verdles::detail {

void AssignMessageRecord(MessageObject& target, const MessageStruct& source);

/* `text` (null as empty) copied into `target`'s buffer: no allocation
   when it is large enough, and no zero-filling when it is not. */
void AssignText(std::string& target, const char* text);

}  // namespace verdles::detail

#endif  // VERDLES_FRAMEWORK_INTERNAL_MESSAGERECORDASSIGN_H
