/*
 * Checks text by decoding it one character at a time with utf8proc, stopping at the first bad
 * sequence. The XML check additionally refuses characters that decode properly but may not appear
 * in an XML document.
 */
#include <VerdlesPanel/utils/internal/Utf8Validation.h>

#include <utf8proc.h>

namespace PelixUtils::internal {

bool IsValidUtf8(const std::string& bytes)
{
    const auto* data = reinterpret_cast<const utf8proc_uint8_t*>(bytes.data());
    auto remaining = static_cast<utf8proc_ssize_t>(bytes.size());
    while (remaining > 0) {
        utf8proc_int32_t codepoint = 0;
        const utf8proc_ssize_t used = utf8proc_iterate(data, remaining, &codepoint);
        if (used <= 0) {
            return false;
        }
        // Advances by the whole sequence: the bytes C3 A9 decode as one character and move on by
        // 2.
        data += used;
        remaining -= used;
    }
    return true;
}

bool IsXmlText(const std::string& bytes)
{
    const auto* data = reinterpret_cast<const utf8proc_uint8_t*>(bytes.data());
    const auto* const end = data + bytes.size();
    while (data < end) {
        if (*data >= 0x20 && *data < 0x80) {
            ++data;  // printable ASCII, by far the most common
            continue;
        }
        utf8proc_int32_t c = 0;
        const utf8proc_ssize_t used = utf8proc_iterate(data, end - data, &c);
        // Tab, line feed and carriage return are the only control characters below 0x20 let
        // through, so NUL fails here although IsValidUtf8 accepts it.
        if (used <= 0 || (c < 0x20 && c != 0x09 && c != 0x0A && c != 0x0D) || c == 0xFFFE || c == 0xFFFF) {
            return false;
        }
        data += used;
    }
    return true;
}

}  // namespace PelixUtils::internal
