// FormatText — printf-style formatting of a va_list into a std::string of
// whatever length the result needs.
#ifndef VERDLES_UTILS_INTERNAL_FORMATTEXT_H
#define VERDLES_UTILS_INTERNAL_FORMATTEXT_H

#include <cstdarg>
#include <string>

namespace PelixUtils::internal {

// The formatted text; empty when formatting fails. `args` is consumed.
// May throw std::bad_alloc.
std::string FormatText(const char* format, va_list args);

}  // namespace PelixUtils::internal

#endif
