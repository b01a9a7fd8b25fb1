#include <VerdlesPanel/utils/internal/XmlDocumentIO.h>

#include <libxml/parser.h>
#include <libxml/xmlsave.h>

#include <vector>

#include <VerdlesPanel/utils/XMLParser.h>
#include <VerdlesPanel/utils/internal/XmlBuildLimits.h>
#include <VerdlesPanel/utils/internal/XmlDocumentWriter.h>
#include <VerdlesPanel/utils/internal/XmlEncoding.h>
#include <VerdlesPanel/utils/internal/XmlEntityExpansion.h>
#include <VerdlesPanel/utils/internal/XmlErrorCapture.h>
#include <VerdlesPanel/utils/internal/XmlInputLimits.h>
#include <VerdlesPanel/utils/internal/XmlNodes.h>
#include <VerdlesPanel/utils/internal/XmlWritableShape.h>

namespace verdles::detail {

namespace {

// What xml:space on `element` says: 1 preserve, 0 default, -1 nothing.
int ownSpacePreserve(xmlNodePtr element)
{
    for (xmlAttrPtr attribute = element->properties; attribute != nullptr; attribute = attribute->next) {
        if (attribute->ns != nullptr && xmlStrEqual(attribute->ns->href, XML_XML_NAMESPACE) &&
            xmlStrEqual(attribute->name, BAD_CAST "space")) {
            const xmlChar* value = attribute->children != nullptr ? attribute->children->content : nullptr;
            return xmlStrEqual(value, BAD_CAST "preserve")  ? 1
                   : xmlStrEqual(value, BAD_CAST "default") ? 0
                                                            : -1;
        }
    }
    return -1;
}

// Whitespace-only text between elements never becomes a node, except where
// xml:space="preserve" asks for it. CDATA sections are content and stay.
// One walk, freeing as it goes; the xml:space state is carried down with
// the walk, so each element's attributes are read once.
void removeBlankTextNodes(xmlNodePtr root)
{
    std::vector<bool> preserving{ownSpacePreserve(root) == 1};  // inside each open element
    xmlNodePtr node = root->children;
    while (node != nullptr) {
        xmlNodePtr parent = node->parent;
        xmlNodePtr next = node->next;
        if (node->type == XML_ELEMENT_NODE && node->children != nullptr) {
            const int own = ownSpacePreserve(node);
            preserving.push_back(own == -1 ? bool(preserving.back()) : own == 1);
            parent = node;
            next = node->children;
        } else if (node->type == XML_TEXT_NODE && !preserving.back() && xmlIsBlankNode(node)) {
            xmlUnlinkNode(node);
            xmlFreeNode(node);
        }
        // Past an element's last child: on to the next sibling of the
        // nearest ancestor that has one.
        while (next == nullptr && parent != root) {
            preserving.pop_back();
            next = parent->next;
            parent = parent->parent;
        }
        node = next;
    }
}

}  // namespace

namespace {

// The parser asks its input for more bytes whenever fewer than a few
// hundred are left before the end, which for a small document means at
// almost every step of its last few hundred bytes. So a small text is
// parsed with this many NUL bytes appended: the parser reads a NUL where
// the input ends (its buffers end in one), and after the root element it
// stops at the first NUL without looking further, so they cost nothing to
// read and change nothing a document holds. They never make a text that is
// not well-formed well-formed (a NUL is no character of XML anywhere); a
// text refused that way is parsed again as it is, so that the reason given
// is about the text itself.
constexpr std::size_t kTrailingNuls = 256;
constexpr std::size_t kMostPaddedBytes = std::size_t{64} * 1024;

// Parses UTF-8 (or converted) text; see ParseDocument.
ParsedDocument parseText(const XmlText& text, bool lenient)
{
    ParsedDocument result;
    XmlErrorCapture capture;
    xmlParserCtxtPtr context = xmlNewParserCtxt();
    if (context == nullptr) {
        result.error = "out of memory";
        return result;
    }
    const XmlBuildLimits limits(context);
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
    if (text.converted) {
        options |= XML_PARSE_IGNORE_ENC;  // the declaration names what it was
    }
    xmlDocPtr doc = xmlCtxtReadMemory(context, text.data, static_cast<int>(text.size), nullptr,
                                      text.converted ? "UTF-8" : nullptr, options);
    const bool wellFormed = context->wellFormed != 0 && context->nsWellFormed != 0;
    if (limits.refused()) {
        result.error = limits.why();
    }
    if (doc != nullptr && !limits.refused() && xmlDocGetRootElement(doc) != nullptr &&
        (lenient || wellFormed) && WithinExpansionLimit(doc, result.error)) {
        if (limits.sawBlankText()) {
            removeBlankTextNodes(xmlDocGetRootElement(doc));
        }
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

// A strict parse of a small text with NULs after it (see
// kTrailingNuls); null doc when that does not give a document.
ParsedDocument parseWithTrailingNuls(const XmlText& text)
{
    std::string padded;
    padded.reserve(text.size + kTrailingNuls);
    padded.append(text.data, text.size);
    padded.append(kTrailingNuls, '\0');
    XmlText paddedText = text;
    paddedText.data = padded.data();
    paddedText.size = padded.size();
    return parseText(paddedText, false);
}

}  // namespace

ParsedDocument ParseDocument(const char* data, std::size_t size, bool lenient)
{
    ParsedDocument result;
    if (size > PelixUtils::XMLParser::kMaxInputBytes) {
        result.error = "document too large";
        return result;
    }
    std::string converted;
    const XmlText text = AsUtf8Document(data, size, converted, result.error);
    if (text.data == nullptr || !WithinShapeLimits(text.data, text.size, result.error)) {
        return result;
    }
    if (!lenient && text.size <= kMostPaddedBytes) {
        ParsedDocument padded = parseWithTrailingNuls(text);
        if (padded.doc != nullptr) {
            return padded;
        }
    }
    return parseText(text, lenient);
}

xmlDocPtr NewDocumentWithRoot(const std::string& name)
{
    // No prefix: nothing above the root could bind it.
    if (!ElementName(nullptr, name).ok) {
        return nullptr;
    }
    if (name.find(':') == std::string::npos) {
        const std::string text = "<" + name + "/>";
        ParsedDocument parsed = ParseDocument(text.data(), text.size(), false);
        if (parsed.doc != nullptr) {
            return parsed.doc;
        }
    }
    // A name the parser's limits refuse: a document of our own, without a
    // dictionary.
    xmlDocPtr doc = xmlNewDoc(BAD_CAST "1.0");
    xmlNodePtr root = doc != nullptr ? NewElement(doc, name, std::string()) : nullptr;
    if (root == nullptr) {
        xmlFreeDoc(doc);
        return nullptr;
    }
    xmlDocSetRootElement(doc, root);
    return doc;
}

namespace {

// The node's text as libxml2 writes it, UTF-8 as is.
bool dumpNodeAsIs(xmlNodePtr node, std::string& out)
{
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

}  // namespace

bool DumpNode(xmlNodePtr node, std::string& out)
{
    XmlErrorCapture capture;
    bool failed = false;
    xmlNodePtr expanded = ExpandedCopy(node, failed);
    if (failed) {
        return false;
    }
    const bool ok = dumpNodeAsIs(expanded != nullptr ? expanded : node, out);
    if (expanded != nullptr) {
        xmlFreeNode(expanded);
    }
    return ok;
}

bool DumpDocument(xmlDocPtr doc, std::string& out, std::size_t expectedBytes)
{
    // The direct writer gives libxml2's bytes for every common document;
    // libxml2 itself writes the rest.
    if (WriteIndentedDocument(doc, out, expectedBytes)) {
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

}  // namespace verdles::detail
