/*
 * Copies an XML document into a tree of plain XmlElement values that needs no parser afterwards,
 * and answers lookups on it. ParseXmlTree runs the parser with a logger that keeps one message for
 * the error text, then copyElement walks the nodes depth first. A failed parse returns before root
 * is touched.
 */
#include "XmlTree.h"

#include <cstdarg>
#include <cstdio>

#include <VerdlesPanel/utils/UtilsLog.h>
#include <VerdlesPanel/utils/XMLParser.h>

namespace VerdlesHost {

namespace {

/* Keeps the parser's first complaint, so that the error names the cause. */
class CapturingLogger : public PelixUtils::UtilsLogger {
public:
    void logMessage(int /*level*/, const char* /*context*/, const char* /*component*/,
                    const char* format, ...) override
    {
        // An empty message leaves `first` empty, so the next one can still fill it.
        if (!first.empty() || format == nullptr) {
            return;
        }
        char line[512];
        va_list args;
        va_start(args, format);
        // Text beyond 511 characters is cut to fit.
        std::vsnprintf(line, sizeof line, format, args);
        va_end(args);
        first = line;
    }
    std::string first;
};

bool isElementMarkup(const std::string& markup)
{
    // "<b>" passes; "<!-- x -->", "<?p?>" and plain text do not. The size test guards index 1.
    return markup.size() > 1 && markup[0] == '<' && markup[1] != '!' && markup[1] != '?';
}

void copyElement(PelixUtils::XMLParser& xml, void* node, XmlElement& out)
{
    xml.getNodeTag(node, out.name);
    out.attributes = xml.getAttrsMapOfNode(node);
    const auto value = xml.getMapOfNode(node);
    if (!value.empty()) {
        out.text = value.begin()->second;
    }
    xml.getXMLStringOfNode(node, out.markup);
    int count = 0;
    void* list = xml.getChildrenNodeList(node, &count);
    for (int index = 0; index < count; ++index) {
        void* child = xml.getNodeAtIndexFromNodeList(list, index);
        std::string markup;
        if (child == nullptr || !xml.getXMLStringOfNode(child, markup) || !isElementMarkup(markup)) {
            continue;
        }
        // Appended before the recursion, which fills it in place and grows only the child's own
        // list.
        out.children.emplace_back();
        copyElement(xml, child, out.children.back());
    }
}

}  // namespace

const XmlElement* XmlElement::child(const std::string& childName) const
{
    // With several children of that name, the first in document order wins.
    for (const XmlElement& element : children) {
        if (element.name == childName) {
            return &element;
        }
    }
    return nullptr;
}

std::string XmlElement::attribute(const std::string& attributeName, const std::string& fallback) const
{
    const auto found = attributes.find(attributeName);
    return found != attributes.end() ? found->second : fallback;
}

bool XmlElement::hasAttribute(const std::string& attributeName) const
{
    return attributes.count(attributeName) != 0;
}

bool ParseXmlTree(const std::string& text, XmlElement& root, std::string& error)
{
    CapturingLogger logger;
    PelixUtils::XMLParser xml(static_cast<PelixUtils::UtilsLogger*>(&logger));
    void* node = nullptr;
    if (!xml.initWithXMLString(text) || !xml.getRootNode(node) || node == nullptr) {
        error = logger.first.empty() ? "not a well-formed XML document" : logger.first;
        return false;
    }
    // copyElement appends children, so a reused root would otherwise keep its old ones.
    root = XmlElement();
    copyElement(xml, node, root);
    return true;
}

}  // namespace VerdlesHost
