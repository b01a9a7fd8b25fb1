// XmlDocumentWriter — the indented text of a document, written straight
// from the tree into one string, byte for byte what libxml2's
// xmlDocDumpFormatMemoryEnc(doc, ..., "UTF-8", 1) writes: the declaration,
// two spaces per level, elements that hold text written as they are, the
// same escaping in text and attribute values.
//
//   std::string text;
//   if (!verdles::detail::WriteIndentedDocument(doc, text)) { /* let libxml2 write it */ }
//
// Only the common kinds of node are covered: elements, attributes, text,
// CDATA, comments, processing instructions and namespace declarations.
// For anything else (a DTD, entity references, text that must not be
// escaped, serialiser settings changed from their defaults) it writes
// nothing and returns false, and the caller lets libxml2 write the
// document.
#ifndef VERDLES_UTILS_INTERNAL_XMLDOCUMENTWRITER_H
#define VERDLES_UTILS_INTERNAL_XMLDOCUMENTWRITER_H

#include <libxml/tree.h>

#include <cstddef>
#include <string>

namespace verdles::detail {

// The document's indented UTF-8 text into `out`; false (out unspecified)
// when the document holds something this writer does not cover.
// `expectedBytes`, when known, is about how long the text will be (the
// size of the text the document was read from), so that the result is
// allocated once instead of grown step by step.
bool WriteIndentedDocument(xmlDocPtr doc, std::string& out, std::size_t expectedBytes = 0);

}  // namespace verdles::detail

#endif
