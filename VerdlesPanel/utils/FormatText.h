/* FormatText.h — printf-style formatting of a va_list into a std::string
 * of whatever length the result needs: what a log destination does with
 * the format and arguments it is handed (a PelixUtils::UtilsLogger, a host
 * log function).
 *
 *   void logMessage(int level, const char*, const char* component, const char* format, ...)
 *   {
 *       va_list args;
 *       va_start(args, format);
 *       std::string line = PelixUtils::FormatText(format, args);
 *       va_end(args);
 *   }
 *
 * Header-only: it is compiled into its caller and is not part of the
 * library's exported names.
 */
#ifndef VERDLES_UTILS_FORMATTEXT_H
#define VERDLES_UTILS_FORMATTEXT_H

#include <cstdarg>
#include <cstddef>
#include <cstdio>
#include <string>

namespace PelixUtils {

/* The formatted text; empty when formatting fails. `args` is consumed.
   May throw std::bad_alloc. */
inline std::string FormatText(const char* format, va_list args)
{
    va_list measure;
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

}  // namespace PelixUtils

#endif  // VERDLES_UTILS_FORMATTEXT_H
