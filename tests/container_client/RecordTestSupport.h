/* XML helpers shared by the tests of the records and of the commands that
 * send documents: a record document's root as one compact line, so that
 * element order, texts and nesting compare at once, and the children of one
 * element as "name=text" lines. */
#ifndef VERDLES_TESTS_RECORDTESTSUPPORT_H
#define VERDLES_TESTS_RECORDTESTSUPPORT_H

#include <string>
#include <vector>

#include <VerdlesPanel/utils/XMLParser.h>

namespace RecordTest {

/* The root element of `xml` without indentation, e.g.
   "<Dock><showCount>true</showCount><count>0</count></Dock>". */
inline std::string compact(const std::string& xml)
{
    PelixUtils::XMLParser parser;
    void* root = nullptr;
    std::string text;
    if (!parser.initWithXMLString(xml) || !parser.getRootNode(root) ||
        !parser.getXMLStringOfNode(root, text)) {
        return "not XML: " + xml;
    }
    return text;
}

/* The receiver block as written, with its three texts. */
inline std::string receiverBlock(const std::string& id, const std::string& version,
                                 const std::string& instanceId)
{
    auto element = [](const char* name, const std::string& text) {
        return text.empty() ? "<" + std::string(name) + "/>"
                            : "<" + std::string(name) + ">" + text + "</" + name + ">";
    };
    return "<ActionReceiverClientInfo>" + element("id", id) + element("version", version) +
           element("instanceId", instanceId) + "</ActionReceiverClientInfo>";
}

/* The children of the node `path` selects, as "name=text", in document
   order; one "<no ...>" entry when the text is not XML or selects nothing. */
inline std::vector<std::string> childrenOf(const std::string& xml, const std::string& path)
{
    PelixUtils::XMLParser document;
    void* node = nullptr;
    if (!document.initWithXMLString(xml) || (node = document.getNodeForXQuery(path)) == nullptr) {
        return {"<no " + path + ">"};
    }
    std::vector<std::string> children;
    int count = 0;
    void* list = document.getChildrenNodeList(node, &count);
    for (int i = 0; i < count; ++i) {
        std::string name;
        document.getNodeTag(document.getNodeAtIndexFromNodeList(list, i), name);
        std::string text;
        document.getNodeValueAtIndexFromNodeList(list, i, text);
        children.push_back(name + "=" + text);
    }
    return children;
}

}  // namespace RecordTest

#endif  // VERDLES_TESTS_RECORDTESTSUPPORT_H
