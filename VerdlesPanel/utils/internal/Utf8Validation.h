// Utf8Validation — whether a byte string is well-formed UTF-8.
//
// Shared by the URL functions of the string utilities and the text-file
// reader of the platform layer, which both refuse malformed text, and by
// the XML layer, which refuses to put text into a document that would not
// be well-formed.
#ifndef VERDLES_UTILS_INTERNAL_UTF8VALIDATION_H
#define VERDLES_UTILS_INTERNAL_UTF8VALIDATION_H

#include <string>

namespace verdles::detail {

// True when all of `bytes` is a sequence of valid UTF-8 characters (NUL
// included); false for truncated or overlong sequences and surrogates.
bool IsValidUtf8(const std::string& bytes);

// True when `bytes` is valid UTF-8 and every character may appear in an
// XML 1.0 document: no C0 control other than tab, line feed and carriage
// return, no NUL, no U+FFFE or U+FFFF.
bool IsXmlText(const std::string& bytes);

}  // namespace verdles::detail

#endif
