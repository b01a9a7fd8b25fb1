// XmlInputLimits — the checks that keep the cost of reading a document
// linear in its size, whatever its shape.
//
//   std::string why;
//   if (!verdles::detail::WithinShapeLimits(data, size, why)) refuse(why);   // before parsing
//   if (!verdles::detail::WithinExpansionLimit(doc, size, why)) refuse(why); // after parsing
//
// libxml2 checks the attribute names of one element against each other and
// looks every prefix up through the namespace declarations in scope, so a
// single element with many attributes or declarations costs quadratic time
// before any callback could stop it. The shape check is one pass over the
// bytes that counts what the parser would see (attributes per element,
// namespace declarations in scope, nesting depth); it follows
// comments, CDATA sections, processing instructions and declarations well
// enough to count right in any well-formed document, and in a malformed one
// it can only miscount markup the parser refuses or repairs anyway.
#ifndef VERDLES_UTILS_INTERNAL_XMLINPUTLIMITS_H
#define VERDLES_UTILS_INTERNAL_XMLINPUTLIMITS_H

#include <libxml/tree.h>

#include <cstddef>
#include <string>

namespace verdles::detail {

// False, with the limit that was passed, when the text exceeds a shape
// limit of XMLParser.
bool WithinShapeLimits(const char* data, std::size_t size, std::string& why);

// Entity references are kept unexpanded in the tree, but reading a value
// expands them. False when the document's text, with every reference
// expanded, would exceed its literal size by more than
// XMLParser::kMaxEntityExpansionBytes.
bool WithinExpansionLimit(xmlDocPtr doc, std::string& why);

}  // namespace verdles::detail

#endif
