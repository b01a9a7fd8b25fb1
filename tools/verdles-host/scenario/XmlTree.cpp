/*
 * Parses XML text with libxml2 and exposes it as a tree of XmlElement values. ParseXmlTree refuses
 * oversized, malformed or DTD-bearing input, removes layout whitespace, then has buildTree copy
 * names and attributes. Each element also holds a raw node pointer and a shared reference to the
 * XmlDocument that owns the node, so a copied element stays usable after the root is gone. text()
 * and markup() go back to that node when called.
 */
#include "XmlTree.h"

#include <libxml/globals.h>
#include <libxml/parser.h>
#include <libxml/tree.h>

#include <vector>

namespace VerdlesHost {

/* Owns the libxml2 document the elements point into. */
class XmlDocument {
public:
    // Takes ownership of the parsed document. The destructor frees it with its nodes, so a node
    // pointer is good only while some shared_ptr holds this object; copying is deleted because two
    // owners would free it twice.
    explicit XmlDocument(xmlDocPtr parsed) : doc(parsed) {}
    ~XmlDocument() { xmlFreeDoc(doc); }
    XmlDocument(const XmlDocument&) = delete;
    XmlDocument& operator=(const XmlDocument&) = delete;
    xmlDocPtr get() const { return doc; }

private:
    xmlDocPtr doc;
};

namespace {

void ignoreGenericError(void*, const char*, ...) {}

/* Keeps libxml2's generic messages (encoding and save errors, which bypass
   the context's NOERROR) off the tool's standard error while it lives;
   the handlers are per thread, so no other thread's are touched. */
class QuietXml {
public:
    // Both old values are saved before the handler is replaced. Scopes can therefore nest: an
    // inner one puts back the silent handler, the outermost one the original.
    QuietXml() : previous(xmlGenericError), previousContext(xmlGenericErrorContext)
    {
        xmlSetGenericErrorFunc(nullptr, &ignoreGenericError);
    }
    ~QuietXml()
    {
        xmlGenericError = previous;
        xmlGenericErrorContext = previousContext;
    }
    QuietXml(const QuietXml&) = delete;
    QuietXml& operator=(const QuietXml&) = delete;

private:
    xmlGenericErrorFunc previous;
    void* previousContext;
};

std::string fromXml(const xmlChar* text)
{
    return text != nullptr ? std::string(reinterpret_cast<const char*>(text)) : std::string();
}

// Uses the prefix as written, not the namespace URI it stands for, so lookups must spell the same
// prefix. An element in a default namespace has no prefix and gets its bare local name.
std::string qualifiedName(const xmlNode* node)
{
    std::string local = fromXml(node->name);
    if (node->ns != nullptr && node->ns->prefix != nullptr) {
        return fromXml(node->ns->prefix) + ":" + local;
    }
    return local;
}

/* Whitespace-only text between elements is layout, not content. */
void removeBlankText(xmlNodePtr root)
{
    std::vector<xmlNodePtr> pending{root};
    std::vector<xmlNodePtr> blanks;
    while (!pending.empty()) {
        xmlNodePtr node = pending.back();
        pending.pop_back();
        for (xmlNodePtr child = node->children; child != nullptr; child = child->next) {
            // Blank text goes even when it is an element's whole content, so an element holding
            // one space has an empty text(). Setting xml:space to preserve, on the parent or an
            // ancestor, keeps it, and CDATA sections are not touched.
            if (child->type == XML_TEXT_NODE && xmlIsBlankNode(child) && xmlNodeGetSpacePreserve(node) != 1) {
                blanks.push_back(child);
            } else if (child->type == XML_ELEMENT_NODE) {
                pending.push_back(child);
            }
        }
    }
    // Removal waits until the walk is over, because freeing a node during it would destroy the
    // next pointer the loop needs. xmlFreeNode does not detach the node, so it is unlinked first.
    for (xmlNodePtr blank : blanks) {
        xmlUnlinkNode(blank);
        xmlFreeNode(blank);
    }
}

/* Names and attributes of every element, breadth by breadth; an explicit
   stack, so that depth costs no call frames. */
void buildTree(const std::shared_ptr<const XmlDocument>& document, xmlNodePtr top, XmlElement& out)
{
    std::vector<std::pair<xmlNodePtr, XmlElement*>> pending{{top, &out}};
    while (!pending.empty()) {
        const auto item = pending.back();
        pending.pop_back();
        XmlElement& element = *item.second;
        element.document = document;
        element.node = item.first;
        element.name = qualifiedName(item.first);
        for (xmlAttrPtr attribute = item.first->properties; attribute != nullptr;
             attribute = attribute->next) {
            // The returned string is a fresh allocation that must be freed here. It can be null
            // for an empty attribute, which fromXml turns into an empty string.
            xmlChar* value = xmlNodeListGetString(item.first->doc, attribute->children, 1);
            // The cast works because xmlAttr and xmlNode share their leading fields, including the
            // name and ns that qualifiedName reads.
            element.attributes.emplace(qualifiedName(reinterpret_cast<xmlNodePtr>(attribute)),
                                       fromXml(value));
            xmlFree(value);
        }
        std::size_t count = 0;
        for (xmlNodePtr child = item.first->children; child != nullptr; child = child->next) {
            count += child->type == XML_ELEMENT_NODE ? 1 : 0;
        }
        element.children.resize(count);  // sized once: the pointers below stay valid
        std::size_t index = 0;
        for (xmlNodePtr child = item.first->children; child != nullptr; child = child->next) {
            if (child->type == XML_ELEMENT_NODE) {
                pending.emplace_back(child, &element.children[index++]);
            }
        }
    }
}

/* The first error of a parse: later ones follow from it ("Premature end
   of data" after a mismatched tag) and would hide where it went wrong. */
struct FirstError {
    std::string message;
    int line = 0;
};

void keepFirstError(void* userData, xmlErrorPtr error)
{
    // libxml2 passes the parser context as user data by default; ParseXmlTree has stored its
    // FirstError in the context's _private field. An empty message there means no error has been
    // kept yet.
    auto* context = static_cast<xmlParserCtxtPtr>(userData);
    auto* first = context != nullptr ? static_cast<FirstError*>(context->_private) : nullptr;
    if (first == nullptr || error == nullptr || !first->message.empty() || error->message == nullptr) {
        return;
    }
    first->message = error->message;
    first->line = error->line;
    // libxml2 ends its messages with a newline, which would break the single-line error text.
    while (!first->message.empty() && (first->message.back() == '\n' || first->message.back() == ' ')) {
        first->message.pop_back();
    }
}

/* The first error libxml2 reported while parsing, with its line. */
std::string parserMessage(xmlParserCtxtPtr context, const FirstError& first)
{
    std::string message = first.message;
    int line = first.line;
    if (message.empty()) {
        const xmlError* last = xmlCtxtGetLastError(context);
        message = last != nullptr && last->message != nullptr ? last->message : "";
        line = last != nullptr ? last->line : 0;
        while (!message.empty() && (message.back() == '\n' || message.back() == ' ')) {
            message.pop_back();
        }
    }
    if (message.empty()) {
        return "not a well-formed XML document";
    }
    return line > 0 ? "line " + std::to_string(line) + ": " + message : message;
}

}  // namespace

int XmlElement::line() const
{
    return node != nullptr ? static_cast<int>(xmlGetLineNo(static_cast<const xmlNode*>(node))) : 0;
}

std::string XmlElement::text() const
{
    if (node == nullptr) {
        return std::string();
    }
    xmlChar* content = xmlNodeGetContent(static_cast<const xmlNode*>(node));
    std::string value = fromXml(content);
    xmlFree(content);
    return value;
}

std::string XmlElement::markup() const
{
    if (node == nullptr || document == nullptr) {
        return std::string();
    }
    // The dump uses no indentation and is libxml2's own spelling, not the source text: attribute
    // quotes and empty elements may look different. The buffer owns its content, so the string is
    // copied before the buffer is freed.
    xmlBufferPtr buffer = xmlBufferCreate();
    if (buffer == nullptr) {
        return std::string();
    }
    const QuietXml quiet;
    xmlNodeDump(buffer, document->get(), const_cast<xmlNodePtr>(static_cast<const xmlNode*>(node)), 0, 0);
    std::string value = fromXml(xmlBufferContent(buffer));
    xmlBufferFree(buffer);
    return value;
}

const XmlElement* XmlElement::child(const std::string& childName) const
{
    // Returns the first match among direct children. The pointer leads into this element's vector
    // and is valid only as long as that vector is neither changed nor destroyed.
    for (const XmlElement& element : children) {
        if (element.name == childName) {
            return &element;
        }
    }
    return nullptr;
}

std::string XmlElement::attribute(const std::string& attributeName, const std::string& fallback) const
{
    // The fallback covers absence only: an attribute that is present but empty gives an empty
    // string.
    const auto found = attributes.find(attributeName);
    return found != attributes.end() ? found->second : fallback;
}

bool XmlElement::hasAttribute(const std::string& attributeName) const
{
    return attributes.count(attributeName) != 0;
}

bool ParseXmlTree(const std::string& text, XmlElement& root, std::string& error)
{
    // The limit, 67108864 bytes, also keeps the size within the int that xmlCtxtReadMemory takes.
    if (text.size() > kMaxXmlTreeBytes) {
        error = "the document is larger than " + std::to_string(kMaxXmlTreeBytes >> 20) + " MiB";
        return false;
    }
    xmlInitParser();
    const QuietXml quiet;
    xmlParserCtxtPtr context = xmlNewParserCtxt();
    if (context == nullptr) {
        error = "out of memory";
        return false;
    }
    FirstError first;
    context->_private = &first;
    if (context->sax != nullptr) {
        context->sax->serror = &keepFirstError;
    }
    // Never NOENT, DTDLOAD, XINCLUDE or HUGE: nothing outside the text is
    // loaded and libxml2's depth limit stays on.
    const int options =
        XML_PARSE_NONET | XML_PARSE_NOBLANKS | XML_PARSE_NOERROR | XML_PARSE_NOWARNING | XML_PARSE_NODICT;
    xmlDocPtr doc =
        xmlCtxtReadMemory(context, text.data(), static_cast<int>(text.size()), nullptr, nullptr, options);
    std::string refusal;
    // Namespace faults, such as an undeclared prefix, can leave a document behind, so a non-null
    // doc is not enough and both flags are tested.
    if (doc == nullptr || context->wellFormed == 0 || context->nsWellFormed == 0 ||
        xmlDocGetRootElement(doc) == nullptr) {
        refusal = text.empty() ? std::string("the file is empty") : parserMessage(context, first);
    } else if (doc->intSubset != nullptr || doc->extSubset != nullptr) {
        refusal = "a document type declaration is not accepted (entities are not needed here)";
    }
    // The refusal text is made before this point because parserMessage reads the last error from
    // the context.
    xmlFreeParserCtxt(context);
    if (!refusal.empty()) {
        xmlFreeDoc(doc);
        error = refusal;
        return false;
    }
    removeBlankText(xmlDocGetRootElement(doc));
    // From here the shared_ptr owns doc. root is reset only now, so a failed parse leaves the
    // caller's tree as it was.
    auto document = std::make_shared<const XmlDocument>(doc);
    root = XmlElement();
    buildTree(document, xmlDocGetRootElement(doc), root);
    return true;
}

}  // namespace VerdlesHost
