#include <VerdlesPanel/utils/internal/XmlNodes.h>

#include <libxml/xpath.h>

#include <cstddef>
#include <cstring>
#include <memory>

namespace verdles::detail {

namespace {

bool isNamelessKind(xmlNodePtr node)
{
    switch (node->type) {
    case XML_ELEMENT_NODE:
    case XML_ATTRIBUTE_NODE:
    case XML_PI_NODE:
    case XML_ENTITY_REF_NODE: return false;
    default: return true;
    }
}

}  // namespace

std::string TakeXmlString(xmlChar* text)
{
    std::string result = text != nullptr ? reinterpret_cast<const char*>(text) : "";
    xmlFree(text);
    return result;
}

void AssignXmlString(xmlChar* text, std::string& out)
{
    std::unique_ptr<xmlChar, decltype(xmlFree)> owned(text, xmlFree);
    out.assign(text != nullptr ? reinterpret_cast<const char*>(text) : "");
}

std::string QualifiedName(xmlNodePtr node)
{
    if (isNamelessKind(node) || node->name == nullptr) {
        return std::string();
    }
    std::string name;
    if ((node->type == XML_ELEMENT_NODE || node->type == XML_ATTRIBUTE_NODE) && node->ns != nullptr &&
        node->ns->prefix != nullptr) {
        name = reinterpret_cast<const char*>(node->ns->prefix);
        name += ':';
    }
    name += reinterpret_cast<const char*>(node->name);
    return name;
}

bool HasQualifiedName(xmlNodePtr node, const char* name)
{
    if (isNamelessKind(node) || node->name == nullptr) {
        return false;
    }
    if ((node->type == XML_ELEMENT_NODE || node->type == XML_ATTRIBUTE_NODE) && node->ns != nullptr &&
        node->ns->prefix != nullptr) {
        const std::size_t length = std::strlen(reinterpret_cast<const char*>(node->ns->prefix));
        if (std::strncmp(name, reinterpret_cast<const char*>(node->ns->prefix), length) != 0 ||
            name[length] != ':') {
            return false;
        }
        name += length + 1;
    }
    return std::strcmp(name, reinterpret_cast<const char*>(node->name)) == 0;
}

std::string StringValue(xmlNodePtr node)
{
    return TakeXmlString(xmlXPathCastNodeToString(node));
}

void AssignStringValue(xmlNodePtr node, std::string& out)
{
    if (node->type == XML_ELEMENT_NODE) {
        xmlNodePtr only = node->children;
        if (only == nullptr) {
            out.clear();
            return;
        }
        if (only->next == nullptr && (only->type == XML_TEXT_NODE || only->type == XML_CDATA_SECTION_NODE)) {
            out.assign(only->content != nullptr ? reinterpret_cast<const char*>(only->content) : "");
            return;
        }
    }
    AssignXmlString(xmlXPathCastNodeToString(node), out);
}

bool IsMovableKind(xmlNodePtr node)
{
    switch (node->type) {
    case XML_ELEMENT_NODE:
    case XML_TEXT_NODE:
    case XML_CDATA_SECTION_NODE:
    case XML_COMMENT_NODE:
    case XML_PI_NODE:
    case XML_ENTITY_REF_NODE: return true;
    default: return false;
    }
}

bool IsAncestorOrSelf(xmlNodePtr candidate, xmlNodePtr node)
{
    for (xmlNodePtr walk = node; walk != nullptr; walk = walk->parent) {
        if (walk == candidate) {
            return true;
        }
    }
    return false;
}

void LinkAsLastChild(xmlNodePtr parent, xmlNodePtr child)
{
    child->parent = parent;
    child->next = nullptr;
    child->prev = parent->last;
    if (parent->last != nullptr) {
        parent->last->next = child;
    } else {
        parent->children = child;
    }
    parent->last = child;
}

namespace {

// A text node holding `value`. A short text is kept in the node itself, in
// the fields a text node never uses (properties, nsDef), as libxml2's own
// compact parsing mode keeps it: one allocation instead of two. libxml2
// recognises that form wherever it frees, copies or changes a text.
xmlNodePtr newText(xmlDocPtr doc, const std::string& value)
{
    constexpr std::size_t kInline = 2 * sizeof(void*);
    if (value.size() >= kInline) {
        return xmlNewDocTextLen(doc, AsXml(value), static_cast<int>(value.size()));
    }
    xmlNodePtr text = xmlNewDocTextLen(doc, nullptr, 0);
    if (text != nullptr) {
        auto* inside = reinterpret_cast<xmlChar*>(&text->properties);
        static_assert(offsetof(xmlNode, nsDef) == offsetof(xmlNode, properties) + sizeof(void*),
                      "the compact text form fills properties and nsDef");
        std::memcpy(inside, value.data(), value.size());
        inside[value.size()] = 0;
        text->content = inside;
    }
    return text;
}

}  // namespace

xmlNodePtr NewElement(xmlDocPtr doc, const std::string& name, const std::string& value)
{
    if (doc == nullptr || !IsValidName(name)) {
        return nullptr;
    }
    xmlNodePtr element = nullptr;
    if (doc->dict != nullptr) {
        // The name's length is known: the dictionary need not measure it again.
        const xmlChar* interned = xmlDictLookup(doc->dict, AsXml(name), static_cast<int>(name.size()));
        if (interned == nullptr) {
            return nullptr;
        }
        element = xmlNewDocNodeEatName(doc, nullptr, const_cast<xmlChar*>(interned), nullptr);
    } else {
        element = xmlNewDocNode(doc, nullptr, AsXml(name), nullptr);
    }
    if (element == nullptr) {
        return nullptr;
    }
    if (!value.empty()) {
        xmlNodePtr text = newText(doc, value);
        if (text == nullptr) {
            xmlFreeNode(element);
            return nullptr;
        }
        LinkAsLastChild(element, text);
    }
    return element;
}

namespace {

// What a byte may be in a plain ASCII name: 2 first or later, 1 later only.
struct PlainNameBytes {
    unsigned char kind[256] = {};
    constexpr PlainNameBytes()
    {
        for (int c = 0; c < 256; ++c) {
            const bool letter = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_';
            const bool later = (c >= '0' && c <= '9') || c == '-' || c == '.';
            kind[c] = letter ? 2 : later ? 1 : 0;
        }
    }
};
constexpr PlainNameBytes kPlainNameBytes;

}  // namespace

bool IsValidName(const std::string& name)
{
    // The names the library writes are plain ASCII: those are decided here,
    // anything else by libxml2's full check.
    const auto* bytes = reinterpret_cast<const unsigned char*>(name.data());
    bool plain = !name.empty() && kPlainNameBytes.kind[bytes[0]] == 2;
    for (std::size_t i = 1; plain && i < name.size(); ++i) {
        plain = kPlainNameBytes.kind[bytes[i]] != 0;
    }
    return plain || (!name.empty() && xmlValidateName(AsXml(name), 0) == 0);
}

}  // namespace verdles::detail
