// XmlNodes — small helpers over libxml2 nodes that the XML layer shares:
// names, string values, node kinds and linking.
//
//   std::string tag = verdles::detail::QualifiedName(node);      // "p:item"
//   verdles::detail::AppendChild(parent, child);                 // never merges text
#ifndef VERDLES_UTILS_INTERNAL_XMLNODES_H
#define VERDLES_UTILS_INTERNAL_XMLNODES_H

#include <libxml/tree.h>

#include <string>

namespace verdles::detail {

inline const xmlChar* AsXml(const std::string& text)
{
    return reinterpret_cast<const xmlChar*>(text.c_str());
}

// The text as a std::string; frees it with xmlFree (null gives "").
std::string TakeXmlString(xmlChar* text);

// The same into `out`, reusing its storage (no allocation when it fits).
void AssignXmlString(xmlChar* text, std::string& out);

// The name as written: prefix included; empty for text, comments and the
// document node.
std::string QualifiedName(xmlNodePtr node);

// QualifiedName(node) == name, without building the name.
bool HasQualifiedName(xmlNodePtr node, const char* name);

// The XPath string value: all descendant text of an element, the value of
// an attribute, the content of any other node.
std::string StringValue(xmlNodePtr node);

// The same into `out`, reusing its storage: an element holding one text (the
// common case) or nothing costs no allocation.
void AssignStringValue(xmlNodePtr node, std::string& out);

// Kinds of node that may be unlinked and appended under an element.
bool IsMovableKind(xmlNodePtr node);

bool IsAncestorOrSelf(xmlNodePtr candidate, xmlNodePtr node);

// Links `child` (already unlinked, same document) as the last child of
// `parent` and returns it (null when memory runs out; `child` is then
// still unlinked). Unlike a plain xmlAddChild it never merges a text into
// the text before it, which would free `child` behind its handle.
xmlNodePtr AppendChild(xmlNodePtr parent, xmlNodePtr child);

// A new element `name` in `doc` holding the text `value` (no text child
// when `value` is empty); null when the name is not a valid XML name or
// memory runs out.
xmlNodePtr NewElement(xmlDocPtr doc, const std::string& name, const std::string& value);

// True when `name` is a valid XML name (an element or attribute name).
bool IsValidName(const std::string& name);
bool IsValidName(const char* name);

}  // namespace verdles::detail

#endif
