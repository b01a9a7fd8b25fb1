// XmlTree.h — an XML document as a walkable tree of elements, for code that
// reads a whole document (scenario files, the tool's tests).
//
//   XmlElement root;
//   std::string error;
//   if (ParseXmlTree("<a x='1'><b>t</b></a>", root, error)) use(root.child("b")->text());
//
// The tree keeps the parsed document and copies only names and attributes:
// an element's text and markup are made when asked for, so a deeply nested
// document costs memory in proportion to its size, not to size times depth.
#ifndef VERDLES_TOOLS_VERDLESHOST_SCENARIO_XMLTREE_H
#define VERDLES_TOOLS_VERDLESHOST_SCENARIO_XMLTREE_H

#include <cstddef>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace VerdlesHost {

class XmlDocument;

struct XmlElement {
    std::string name;
    std::map<std::string, std::string> attributes;
    std::vector<XmlElement> children;  // element children only

    /* String value: all descendant text. */
    std::string text() const;
    /* The line of the document it starts on (0 when unknown). */
    int line() const;
    /* The element itself, compact. */
    std::string markup() const;

    const XmlElement* child(const std::string& childName) const;
    /* The attribute's value, or `fallback` when absent. */
    std::string attribute(const std::string& attributeName, const std::string& fallback = "") const;
    bool hasAttribute(const std::string& attributeName) const;

    std::shared_ptr<const XmlDocument> document;  // keeps `node` alive
    const void* node = nullptr;
};

/* Largest document ParseXmlTree reads. */
constexpr std::size_t kMaxXmlTreeBytes = std::size_t{64} * 1024 * 1024;

/* Parses `text` strictly: no DTD (so no entities), no network, whitespace
   between elements dropped. False with the parser's message on failure. */
bool ParseXmlTree(const std::string& text, XmlElement& root, std::string& error);

}  // namespace VerdlesHost

#endif  // VERDLES_TOOLS_VERDLESHOST_SCENARIO_XMLTREE_H
