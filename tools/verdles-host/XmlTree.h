// XmlTree.h — a small owned copy of an XML document, read through
// PelixUtils::XMLParser, for code that walks a whole document (scenario
// files, the tool's tests).
//
//   XmlElement root;
//   std::string error;
//   if (ParseXmlTree("<a x='1'><b>t</b></a>", root, error)) use(root.child("b")->text);
#ifndef VERDLES_TOOLS_VERDLESHOST_XMLTREE_H
#define VERDLES_TOOLS_VERDLESHOST_XMLTREE_H

#include <map>
#include <string>
#include <vector>

namespace VerdlesHost {

struct XmlElement {
    std::string name;
    std::map<std::string, std::string> attributes;
    std::string text;    // string value: all descendant text
    std::string markup;  // the element itself, compact
    std::vector<XmlElement> children;  // element children only

    const XmlElement* child(const std::string& childName) const;
    /* The attribute's value, or `fallback` when absent. */
    std::string attribute(const std::string& attributeName, const std::string& fallback = "") const;
    bool hasAttribute(const std::string& attributeName) const;
};

/* Parses `text` strictly. False with the parser's message on failure. */
bool ParseXmlTree(const std::string& text, XmlElement& root, std::string& error);

}  // namespace VerdlesHost

#endif  // VERDLES_TOOLS_VERDLESHOST_XMLTREE_H
