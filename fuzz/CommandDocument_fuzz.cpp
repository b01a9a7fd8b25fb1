// Reads arbitrary text as a <command/> document, writes the message, reads
// that document again and writes it: both writes must be the same. Also
// converts the message to the boundary record.
#include <cstddef>
#include <cstdint>
#include <string>

#include "FuzzInput.h"
#include <VerdlesPanel/framework/MessageObject.h>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string document(reinterpret_cast<const char*>(data), size);
    const MessageObject first(document);
    const std::string written = first.ConvertToXMLString();
    const MessageObject second(written);
    fuzzinput::check(second.ConvertToXMLString() == written, "a written command reads back unchanged");
    fuzzinput::check(MessageObject::IsValidMessageStruct(second.convertToMessageStruct()),
                     "a message converts to a complete record");
    return 0;
}
