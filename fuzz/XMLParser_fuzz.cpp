// Feeds arbitrary bytes to the XML layer: strict and lenient loading, the
// queries the records use, node reading, moving nodes between parsers and
// serialisation, with both destruction orders.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>
#include <unistd.h>

#include <VerdlesPanel/utils/XMLParser.h>

namespace {

const char* const kQueries[] = {
    "//command/message",
    "/AlertData/showIcon",
    "//ActionReceiverClientInfo/id",
    "//applet_relationship_info/applet_relationship_element[relationship='PanelOf']",
    "//Q4Config/config/namespace",
    "//Q4Config/redirections/hostRedirections/link[1]/from",
    "//*",
    "/*/*[2]"};

// Reads come first and changes last, because the changes move or delete nodes that the query lists
// may still refer to. What is moved into other stays there after this returns.
void exercise(PelixUtils::XMLParser& xml, PelixUtils::XMLParser& other)
{
    std::string text;
    for (const char* query : kQueries) {
        xml.stringValueForXQuery(query, text);
        int count = 0;
        void* list = xml.getNodeListForXQuery(query, &count);
        for (int i = 0; i < count && i < 8; ++i) {
            void* node = xml.getNodeAtIndexFromNodeList(list, i);
            xml.getMapFromNode(node);
            xml.getAttrsMapOfNode(node);
            xml.getNodeXMLString(node, text);
            xml.getXMLStringOfNode(node, text);
            int children = 0;
            xml.getChildrenNodeList(node, &children);
        }
    }
    void* root = nullptr;
    if (xml.getRootNode(root)) {
        void* target = nullptr;
        if (other.getRootNode(target)) {
            // The root may have no child element; the query's result is passed on unchecked to
            // cover that case too.
            void* first = xml.getNodeForXQuery("/*/*[1]");
            other.addChildToNode(first, target);
        }
        // If the first child was moved away above, this addresses the former second one: in
        // <r><a/><b/></r>, a moves and b gets the text.
        xml.setValueForXQuery("/*/*[1]", "replaced & <escaped>");
        xml.addChildToNode("added", "value", root);
        xml.deleteNode(xml.getNodeForXQuery("/*/*[last()]"));
    }
    xml.getXMLString(text);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string input(reinterpret_cast<const char*>(data), size);
    // Declared before target, so at scope exit target is destroyed first and strict second.
    auto strict = std::make_unique<PelixUtils::XMLParser>();
    auto target = std::make_unique<PelixUtils::XMLParser>();
    target->initWithXMLString("<target><slot/></target>");
    if (strict->initWithXMLString(input)) {
        exercise(*strict, *target);
    }

    // The lenient load takes a path, hence a real file. mkstemp writes the chosen name over the
    // X's, so this must be a writable array.
    char path[] = "/tmp/xmlparser_fuzz.XXXXXX";
    const int fd = mkstemp(path);
    if (fd >= 0) {
        const bool written = write(fd, data, size) == static_cast<ssize_t>(size);
        close(fd);
        PelixUtils::XMLParser lenient;
        // After a short write the file would hold other bytes than the input, so it is not loaded.
        if (written && lenient.initWithXMLPath(path)) {
            exercise(lenient, *target);
        }
        unlink(path);
    }
    // The low bit of the first byte picks the destruction order. '<' is 0x3C, even, so strict
    // outlives target; a leading tab, 0x09, destroys strict first.
    if (size > 0 && (data[0] & 1) != 0) {
        strict.reset();
    }
    std::string text;
    // Walks the nodes moved in from the other parsers. The lenient one is already gone here, and
    // strict may be.
    target->getXMLString(text);
    return 0;
}
