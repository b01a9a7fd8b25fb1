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

#include <cstddef>
#include <cstring>
#include <string>

#include <VerdlesPanel/framework/MessageObject.h>
#include <VerdlesPanel/framework/PluginInterface.h>

namespace verdles::detail {

void AssignMessageRecord(MessageObject& target, const MessageStruct& source);

/* `text` (null as empty) copied into `target`'s buffer: no allocation
   when it is large enough, and no zero-filling when it is not. Resizing
   and copying costs a third of assign()'s general replace, and within the
   text's capacity neither allocates; a text that outgrows the buffer is
   assigned, as resize would fill the new buffer with zeros only to
   overwrite them. */
inline void AssignText(std::string& target, const char* text)
{
    const std::size_t length = text != nullptr ? std::strlen(text) : 0;
    if (length > target.capacity()) {
        target.assign(text, length);
        return;
    }
    if (target.size() != length) {  // resize is a call even when nothing changes
        target.resize(length);
    }
    if (length != 0) {
        std::memcpy(&target[0], text, length);
    }
}

}  // namespace verdles::detail

#endif  // VERDLES_FRAMEWORK_INTERNAL_MESSAGERECORDASSIGN_H
