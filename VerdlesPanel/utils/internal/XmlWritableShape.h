// XmlWritableShape — what the document builder may add, so that every
// document the library writes reads back with its own reader.
//
//   verdles::detail::WritableName name = verdles::detail::ElementName(parent, "p:item");
//   if (!name.ok) refuse();   // else create name.local, in name.ns
//
// The builder writes no namespace declarations of its own: a prefixed name
// is written only where its prefix is already bound. It also stays within
// the reader's shape limits (attributes per element, nesting depth, name
// length), which a document past them would not pass on its way back in.
#ifndef VERDLES_UTILS_INTERNAL_XMLWRITABLESHAPE_H
#define VERDLES_UTILS_INTERNAL_XMLWRITABLESHAPE_H

#include <libxml/tree.h>

#include <cstddef>
#include <string>

namespace verdles::detail {

struct WritableName {
    bool ok = false;
    std::string local;      // the name without its prefix
    xmlNsPtr ns = nullptr;  // the binding of its prefix, null without one
};

// An element name under `parent` (null for a root or a loose element, where
// no prefix is bound): a valid name whose parts are at most
// XMLParser::kMaxNameLength bytes; a prefix must be bound at `parent` and
// be neither "xml" nor "xmlns".
WritableName ElementName(xmlNodePtr parent, const std::string& name);

// ElementName(nullptr, name).ok without building anything: a name written
// where no prefix is bound.
bool IsWritableUnprefixedName(const char* name);

// An attribute name on `element`, by the same rules; the "xml" prefix is
// always bound, and "xmlns" or an "xmlns:" name (a namespace declaration,
// not an attribute) is refused.
bool IsWritableAttributeName(xmlNodePtr element, const std::string& name);

// False when `element` already carries XMLParser::kMaxAttributesPerElement
// attributes and `name` is not one of them.
bool HasRoomForAttribute(xmlNodePtr element, const std::string& name);

// Elements from the root element down to `node` (the root is 1; a node
// outside any element is 0).
std::size_t DepthOf(xmlNodePtr node);

// Levels of elements in the subtree of `node` (a childless element is 1).
std::size_t HeightOf(xmlNodePtr node);

}  // namespace verdles::detail

#endif
