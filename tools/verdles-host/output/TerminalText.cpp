/*
 * Copies text byte by byte and replaces terminal control characters with visible ASCII escapes,
 * leaving other bytes alone.
 */
#include "TerminalText.h"

namespace VerdlesHost {

namespace {

const char kHex[] = "0123456789abcdef";

void appendEscape(std::string& out, const char* prefix, unsigned char value)
{
    out += prefix;
    // High digit first: 0x1b gives "1", then "b".
    out += kHex[value >> 4];
    out += kHex[value & 0xf];
}

}  // namespace

std::string TerminalSafe(const std::string& text)
{
    std::string out;
    out.reserve(text.size());
    for (std::size_t at = 0; at < text.size(); ++at) {
        const auto byte = static_cast<unsigned char>(text[at]);
        const auto next = at + 1 < text.size() ? static_cast<unsigned char>(text[at + 1]) : 0u;
        if ((byte < 0x20 && byte != '\n' && byte != '\t') || byte == 0x7f) {
            appendEscape(out, "\\x", byte);
        } else if (byte == 0xc2 && next >= 0x80 && next <= 0x9f) {
            appendEscape(out, "\\u00", static_cast<unsigned char>(next));
            ++at;
        } else {
            out += text[at];
        }
    }
    return out;
}

}  // namespace VerdlesHost
