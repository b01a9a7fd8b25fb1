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
        data += used;
        remaining -= used;
    }
    return true;
}

}  // namespace PelixUtils::internal
