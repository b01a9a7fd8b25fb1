// XmlDocumentIO — reading text into a libxml2 document and writing
// documents and nodes back to text, with the options and checks the XML
// layer relies on.
//
//   verdles::detail::ParsedDocument parsed = verdles::detail::ParseDocument(text.data(), text.size(), false);
//   if (parsed.doc != nullptr) { ... xmlFreeDoc(parsed.doc); } else { log(parsed.error); }
#ifndef VERDLES_UTILS_INTERNAL_XMLDOCUMENTIO_H
#define VERDLES_UTILS_INTERNAL_XMLDOCUMENTIO_H

#include <libxml/tree.h>

#include <cstddef>
#include <string>

namespace verdles::detail {

struct ParsedDocument {
    xmlDocPtr doc = nullptr;  // owned by the caller; null on failure
    std::string error;        // why, when doc is null
};

// Parses `size` bytes. Strict: the text must be well-formed, namespaces
// included. Lenient (files): libxml2 repairs what it can. Either way the
// result has a root element, and whitespace-only text between elements is
// gone. Never loads an external entity, DTD or network resource.
ParsedDocument ParseDocument(const char* data, std::size_t size, bool lenient);

// A new document holding only the element `name`, or null when `name` is
// not a valid element name or memory runs out. Made as a parsed document
// is, with the parser's dictionary, so that the names a record repeats are
// kept once instead of copied per element.
xmlDocPtr NewDocumentWithRoot(const std::string& name);

// Compact serialisation of one node, UTF-8 text as is; entity references
// in it are spelled out (see XmlEntityExpansion), so the text reads apart
// from its document.
bool DumpNode(xmlNodePtr node, std::string& out);

// Indented serialisation of a document, declared and written as UTF-8;
// `expectedBytes` as for WriteIndentedDocument.
bool DumpDocument(xmlDocPtr doc, std::string& out, std::size_t expectedBytes = 0);

}  // namespace verdles::detail

#endif
