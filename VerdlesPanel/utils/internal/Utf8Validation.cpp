#include <VerdlesPanel/utils/internal/Utf8Validation.h>

#include <utf8proc.h>

#include <cstdint>
#include <cstring>

namespace verdles::detail {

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
        data += used;
        remaining -= used;
    }
    return true;
}

namespace {

// True when all eight bytes of `word` are printable ASCII (0x20 to 0x7F).
bool isPrintableAscii(std::uint64_t word)
{
    constexpr std::uint64_t kHigh = 0x8080808080808080ull;
    constexpr std::uint64_t kSpaces = 0x2020202020202020ull;
    // With no high bit set, a byte below 0x20 borrows into its high bit.
    return (word & kHigh) == 0 && ((word - kSpaces) & ~word & kHigh) == 0;
}

}  // namespace

bool IsXmlText(const std::string& bytes)
{
    const auto* data = reinterpret_cast<const utf8proc_uint8_t*>(bytes.data());
    const auto* const end = data + bytes.size();
    while (data < end) {
        std::uint64_t word = 0;
        if (end - data >= 8 && (std::memcpy(&word, data, 8), isPrintableAscii(word))) {
            data += 8;
            continue;
        }
        if (*data >= 0x20 && *data < 0x80) {
            ++data;  // printable ASCII, by far the most common
            continue;
        }
        utf8proc_int32_t c = 0;
        const utf8proc_ssize_t used = utf8proc_iterate(data, end - data, &c);
        if (used <= 0 || (c < 0x20 && c != 0x09 && c != 0x0A && c != 0x0D) || c == 0xFFFE || c == 0xFFFF) {
            return false;
        }
        data += used;
    }
    return true;
}

}  // namespace verdles::detail
