// Utf8Validation — whether a byte string is well-formed UTF-8.
//
// Shared by the URL functions of the string utilities and the text-file
// reader of the platform layer, which both refuse malformed text.
#ifndef VERDLES_UTILS_INTERNAL_UTF8VALIDATION_H
#define VERDLES_UTILS_INTERNAL_UTF8VALIDATION_H

#include <string>

namespace PelixUtils::internal {

// True when all of `bytes` is a sequence of valid UTF-8 characters (NUL
// included); false for truncated or overlong sequences and surrogates.
bool IsValidUtf8(const std::string& bytes);

}  // namespace PelixUtils::internal

#endif
