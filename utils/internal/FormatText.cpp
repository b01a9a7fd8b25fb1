/*
 * Formats in two passes: one measures the length, the next prints into a string of that size.
 */
#include <VerdlesPanel/utils/internal/FormatText.h>

#include <cstdio>

namespace PelixUtils::internal {

std::string FormatText(const char* format, va_list args)
{
    va_list measure;
    // The first pass uses up its va_list, so it gets a copy.
    va_copy(measure, args);
    const int length = std::vsnprintf(nullptr, 0, format, measure);
    va_end(measure);
    if (length <= 0) {
        return std::string();
    }
    std::string text(static_cast<std::size_t>(length), '\0');
    std::vsnprintf(&text[0], text.size() + 1, format, args);
    return text;
}

}  // namespace PelixUtils::internal
