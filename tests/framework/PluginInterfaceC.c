/* The boundary header as a host written in C sees it. */
#include <VerdlesPanel/framework/PluginInterface.h>

#include <stddef.h>

/* This prototype repeats the declaration the C++ test makes inside its extern "C" block; the two
   have to stay identical, because no shared header ties them together. */
size_t verdles_c_message_offsets(size_t* offsets, size_t capacity);

size_t verdles_c_message_offsets(size_t* offsets, size_t capacity)
{
    /* The order matters: the C++ test builds the same sequence and compares element by element, so
       a field added here goes at the same position there. The last entry is the record's size. */
    const size_t all[] = {
        offsetof(MessageStruct, structVersion),    offsetof(MessageStruct, targetType),
        offsetof(MessageStruct, targetID),         offsetof(MessageStruct, targetVersion),
        offsetof(MessageStruct, targetInstanceID), offsetof(MessageStruct, sourceID),
        offsetof(MessageStruct, sourceVersion),    offsetof(MessageStruct, sourceInstanceID),
        offsetof(MessageStruct, message),          offsetof(MessageStruct, xmlData),
        offsetof(MessageStruct, isAsync),          offsetof(MessageStruct, enableLog),
        offsetof(MessageStruct, mainThread),       offsetof(MessageStruct, requestID),
        offsetof(MessageStruct, isMsgExternal),    sizeof(MessageStruct)};
    size_t i;
    /* With 16 entries, a capacity of 32 writes 16 and returns 16, while a capacity of 4 writes 4. */
    for (i = 0; i < capacity && i < sizeof(all) / sizeof(all[0]); ++i) {
        offsets[i] = all[i];
    }
    return i;
}
