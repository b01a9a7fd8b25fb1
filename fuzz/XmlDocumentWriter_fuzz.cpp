// Parses arbitrary bytes with XMLParser and checks its indented text
// against libxml2's own writer: libxml2 reading that text back (blank text
// between elements dropped) and writing it indented must give the same
// bytes. A difference in escaping, indentation, declaration or namespaces
// shows there. Documents under xml:space="preserve" keep blank text that
// the check would drop, so they are only written.
#include <cstddef>
#include <cstdint>
#include <string>

#include <libxml/parser.h>

#include "FuzzInput.h"
#include <VerdlesPanel/utils/XMLParser.h>

namespace {

std::string libxmlRewrite(const std::string& text)
{
    xmlDocPtr doc =
        xmlReadMemory(text.data(), static_cast<int>(text.size()), nullptr, nullptr,
                      XML_PARSE_NONET | XML_PARSE_NOBLANKS | XML_PARSE_NOERROR | XML_PARSE_NOWARNING);
    fuzzinput::check(doc != nullptr, "the written text parses");
    xmlChar* memory = nullptr;
    int size = 0;
    xmlDocDumpFormatMemoryEnc(doc, &memory, &size, "UTF-8", 1);
    std::string rewritten(reinterpret_cast<const char*>(memory), static_cast<std::size_t>(size));
    xmlFree(memory);
    xmlFreeDoc(doc);
    return rewritten;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string input(reinterpret_cast<const char*>(data), size);
    PelixUtils::XMLParser xml;
    std::string written;
    if (!xml.initWithXMLString(input) || !xml.getXMLString(written)) {
        return 0;
    }
    if (input.find("xml:space") == std::string::npos && input.find("<!DOCTYPE") == std::string::npos) {
        fuzzinput::check(libxmlRewrite(written) == written, "libxml2 writes the written text the same");
    }
    return 0;
}
