/* Helpers shared by the record tests: a record document's root as one
 * compact line, so that element order, texts and nesting compare at once. */
#ifndef VERDLES_TESTS_RECORDTESTSUPPORT_H
#define VERDLES_TESTS_RECORDTESTSUPPORT_H

#include <string>

#include "utils/XMLParser.h"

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

}  // namespace RecordTest

#endif  // VERDLES_TESTS_RECORDTESTSUPPORT_H
