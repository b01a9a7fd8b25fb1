/*
 * Compares two texts as XML trees when they parse, and as plain strings otherwise. SameXml walks
 * both trees in step and wants them equal, while ContainsXml looks for one element of the actual
 * document that holds the expected one, which may name fewer attributes and children than it
 * finds. Both start from parsed(), whose failure selects the plain text comparison and is not
 * reported as an error.
 */
#include "XmlCompare.h"

#include <vector>

#include "tools/verdles-host/scenario/XmlTree.h"

namespace VerdlesHost {

namespace {

// A text without '<' is turned down before the parser sees it. The parser's message is dropped,
// because a failure here only means "compare as text".
bool parsed(const std::string& text, XmlElement& root)
{
    std::string ignored;
    return text.find('<') != std::string::npos && ParseXmlTree(text, root, ignored);
}

/* The text of an element without element children; elements with
   children are compared by those. */
bool sameLeafText(const XmlElement& actual, const XmlElement& expected)
{
    return !expected.children.empty() || !actual.children.empty() || actual.text() == expected.text();
}

/* libxml2 bounds the depth of what it parses, and so the recursion here. */
bool sameElement(const XmlElement& actual, const XmlElement& expected)
{
    if (actual.name != expected.name || actual.attributes != expected.attributes ||
        actual.children.size() != expected.children.size() || !sameLeafText(actual, expected)) {
        return false;
    }
    for (std::size_t index = 0; index < actual.children.size(); ++index) {
        if (!sameElement(actual.children[index], expected.children[index])) {
            return false;
        }
    }
    return true;
}

bool holds(const XmlElement& actual, const XmlElement& expected)
{
    if (actual.name != expected.name) {
        return false;
    }
    for (const auto& attribute : expected.attributes) {
        const auto found = actual.attributes.find(attribute.first);
        if (found == actual.attributes.end() || found->second != attribute.second) {
            return false;
        }
    }
    // An expected leaf without text asks for the name and attributes alone: <a/> is held by
    // <a>x</a> and by <a><b/></a>. With text it needs a childless element of equal text.
    if (expected.children.empty()) {
        return actual.children.empty() ? actual.text() == expected.text() || expected.text().empty()
                                       : expected.text().empty();
    }
    // The expected children in their order, other children between them allowed.
    std::size_t next = 0;
    // Taking the first child that fits is enough, since a later one would only leave fewer for the
    // rest. Expected b, c against b, x, c brings next to 2 and holds; against c, b it stops at 1
    // and fails.
    for (const XmlElement& child : actual.children) {
        if (next < expected.children.size() && holds(child, expected.children[next])) {
            ++next;
        }
    }
    return next == expected.children.size();
}

bool holdsAnywhere(const XmlElement& root, const XmlElement& expected)
{
    std::vector<const XmlElement*> pending{&root};
    while (!pending.empty()) {
        const XmlElement* element = pending.back();
        pending.pop_back();
        if (holds(*element, expected)) {
            return true;
        }
        for (const XmlElement& child : element->children) {
            pending.push_back(&child);
        }
    }
    return false;
}

}  // namespace

bool SameXml(const std::string& actual, const std::string& expected)
{
    XmlElement actualRoot;
    XmlElement expectedRoot;
    if (parsed(actual, actualRoot) && parsed(expected, expectedRoot)) {
        return sameElement(actualRoot, expectedRoot);
    }
    return actual == expected;
}

bool ContainsXml(const std::string& actual, const std::string& expected)
{
    XmlElement expectedRoot;
    XmlElement actualRoot;
    // Once the expected text is XML there is no way back to the substring search: an actual text
    // that does not parse gives false.
    if (parsed(expected, expectedRoot)) {
        return parsed(actual, actualRoot) && holdsAnywhere(actualRoot, expectedRoot);
    }
    return actual.find(expected) != std::string::npos;
}

}  // namespace VerdlesHost
