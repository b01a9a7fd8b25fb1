// XmlEscaping — text made safe to write into a document, escaped exactly
// as libxml2 escapes it when it writes UTF-8: in element text < > & and
// carriage return; in attribute values also the double quote, line feed
// and tab. Other bytes, non-ASCII ones included, are written as they are.
//
//   out += '>';
//   verdles::detail::AppendEscapedText(value, out);
#ifndef VERDLES_UTILS_INTERNAL_XMLESCAPING_H
#define VERDLES_UTILS_INTERNAL_XMLESCAPING_H

#include <string>

namespace verdles::detail {

// Appends the NUL-terminated `text`, escaped as element text.
void AppendEscapedText(const char* text, std::string& out);

// Appends the NUL-terminated `text`, escaped as an attribute value.
void AppendEscapedAttribute(const char* text, std::string& out);

}  // namespace verdles::detail

#endif
