#include <VerdlesPanel/utils/internal/XmlDocumentIO.h>

#include <libxml/parser.h>
#include <libxml/xmlsave.h>

#include <VerdlesPanel/utils/XMLParser.h>
#include <VerdlesPanel/utils/internal/XmlDocumentWriter.h>
#include <VerdlesPanel/utils/internal/XmlErrorCapture.h>
#include <VerdlesPanel/utils/internal/XmlInputLimits.h>
#include <VerdlesPanel/utils/internal/XmlNodes.h>

namespace PelixUtils::internal {

namespace {

// The next node of a depth-first walk of the elements under `root`.
xmlNodePtr nextElement(xmlNodePtr node, xmlNodePtr root)
{
    if (node->children != nullptr && node->type == XML_ELEMENT_NODE) {
        return node->children;
    }
    while (node != root && node->next == nullptr) {
        node = node->parent;
    }
    return node == root ? nullptr : node->next;
}

// Whitespace-only text between elements never becomes a node, except where
// xml:space="preserve" asks for it. CDATA sections are content and stay.
// One walk, freeing as it goes: no list of pending nodes.
void removeBlankTextNodes(xmlNodePtr root)
{
    xmlNodePtr node = root;
    while (node != nullptr) {
        xmlNodePtr next = nextElement(node, root);
        if (node->type == XML_TEXT_NODE && xmlIsBlankNode(node) &&
            xmlNodeGetSpacePreserve(node->parent) != 1) {
            xmlUnlinkNode(node);
            xmlFreeNode(node);
        }
        node = next;
    }
}

}  // namespace

ParsedDocument ParseDocument(const char* data, std::size_t size, bool lenient)
{
    ParsedDocument result;
    if (size > XMLParser::kMaxInputBytes) {
        result.error = "document too large";
        return result;
    }
    if (!WithinShapeLimits(data, size, result.error)) {
        return result;
    }
    XmlErrorCapture capture;
    xmlParserCtxtPtr context = xmlNewParserCtxt();
    if (context == nullptr) {
        result.error = "out of memory";
        return result;
    }
    // Never NOENT, DTDLOAD, XINCLUDE or HUGE: no external entity, DTD or
    // network resource is loaded, and libxml2's expansion limits stay on.
    // Names and short texts live in the document's dictionary: every move
    // out of the document goes through xmlDOMWrapAdoptNode, which re-homes
    // them, so no node ever points into a dictionary it outlives. COMPACT
    // keeps a short text inside its node: one allocation instead of two.
    int options =
        XML_PARSE_NONET | XML_PARSE_NOBLANKS | XML_PARSE_NOERROR | XML_PARSE_NOWARNING | XML_PARSE_COMPACT;
    if (lenient) {
        options |= XML_PARSE_RECOVER;
    }
    xmlDocPtr doc = xmlCtxtReadMemory(context, data, static_cast<int>(size), nullptr, nullptr, options);
    const bool wellFormed = context->wellFormed != 0 && context->nsWellFormed != 0;
    if (doc != nullptr && xmlDocGetRootElement(doc) != nullptr && (lenient || wellFormed) &&
        WithinExpansionLimit(doc, result.error)) {
        removeBlankTextNodes(xmlDocGetRootElement(doc));
        result.doc = doc;
    } else {
        if (result.error.empty()) {
            result.error = capture.description();
        }
        if (result.error.empty()) {
            result.error = doc != nullptr ? "document has no root element" : "document could not be parsed";
        }
        if (doc != nullptr) {
            xmlFreeDoc(doc);
        }
    }
    xmlFreeParserCtxt(context);
    return result;
}

xmlDocPtr NewDocumentWithRoot(const std::string& name)
{
    if (!IsValidName(name)) {
        return nullptr;
    }
    if (name.find(':') == std::string::npos) {
        const std::string text = "<" + name + "/>";
        ParsedDocument parsed = ParseDocument(text.data(), text.size(), false);
        if (parsed.doc != nullptr) {
            return parsed.doc;
        }
    }
    // A prefixed name (its namespace is not declared) or a name the
    // parser's limits refuse: a document of our own, without a dictionary.
    xmlDocPtr doc = xmlNewDoc(BAD_CAST "1.0");
    xmlNodePtr root = doc != nullptr ? NewElement(doc, name, std::string()) : nullptr;
    if (root == nullptr) {
        xmlFreeDoc(doc);
        return nullptr;
    }
    xmlDocSetRootElement(doc, root);
    return doc;
}

bool DumpNode(xmlNodePtr node, std::string& out)
{
    XmlErrorCapture capture;
    xmlBufferPtr buffer = xmlBufferCreate();
    if (buffer == nullptr) {
        return false;
    }
    xmlOutputBufferPtr output = xmlOutputBufferCreateBuffer(buffer, nullptr);
    if (output == nullptr) {
        xmlBufferFree(buffer);
        return false;
    }
    xmlNodeDumpOutput(output, node->doc, node, 0, 0, "UTF-8");
    const bool ok = xmlOutputBufferClose(output) >= 0;
    if (ok) {
        out.assign(reinterpret_cast<const char*>(xmlBufferContent(buffer)),
                   static_cast<std::size_t>(xmlBufferLength(buffer)));
    }
    xmlBufferFree(buffer);
    return ok;
}

bool DumpDocument(xmlDocPtr doc, std::string& out)
{
    // The direct writer gives libxml2's bytes for every common document;
    // libxml2 itself writes the rest.
    if (WriteIndentedDocument(doc, out)) {
        return true;
    }
    XmlErrorCapture capture;
    xmlChar* memory = nullptr;
    int size = 0;
    xmlDocDumpFormatMemoryEnc(doc, &memory, &size, "UTF-8", 1);
    if (memory == nullptr) {
        return false;
    }
    out.assign(reinterpret_cast<const char*>(memory), static_cast<std::size_t>(size));
    xmlFree(memory);
    return true;
}

}  // namespace PelixUtils::internal
