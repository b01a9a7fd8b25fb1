/*
 * Gives the XML layer one way to read names and values from libxml2 nodes, to compare them, and to
 * create and link nodes without losing any to text merging. Reading functions either return a new
 * string or refill the caller's. NewElement accepts only names that IsValidName passes and returns
 * an unlinked element, which AppendChild can then place under a parent.
 */
#include <VerdlesPanel/utils/internal/XmlNodes.h>

#include <libxml/xpath.h>

#include <cstddef>
#include <cstring>
#include <memory>

namespace verdles::detail {

namespace {

// libxml2 gives text and comment nodes internal names such as "text", so a non-null `name` alone
// does not show that a node has a name of its own.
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
    // The guard frees `text` even if the assignment throws for lack of memory.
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
        // For prefix `p`, `p:item` passes and `name` moves on by 2 to `item`. A `name` shorter
        // than the prefix already differs at its closing null, so `name[length]` is not read
        // beyond the string.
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
        // Only a single text or CDATA child can be copied directly. Mixed content such as
        // `a<b>c</b>`, or a lone entity reference, needs the XPath cast to gather and expand its
        // parts.
        if (only->next == nullptr && (only->type == XML_TEXT_NODE || only->type == XML_CDATA_SECTION_NODE)) {
            out.assign(only->content != nullptr ? reinterpret_cast<const char*>(only->content) : "");
            return;
        }
    }
    AssignXmlString(xmlXPathCastNodeToString(node), out);
}

bool IsMovableKind(xmlNodePtr node)
{
    // Attributes, documents and declarations fall to the default: they are not ordinary children
    // of an element.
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
    // Climbs from `node` to the root, so the cost is its depth. A node counts as its own ancestor,
    // which lets a caller rule out moving an element into itself.
    for (xmlNodePtr walk = node; walk != nullptr; walk = walk->parent) {
        if (walk == candidate) {
            return true;
        }
    }
    return false;
}

xmlNodePtr AppendChild(xmlNodePtr parent, xmlNodePtr child)
{
    xmlNodePtr last = parent->last;
    // libxml2 merges only a text that follows a text, so every other pairing, a text after a CDATA
    // section included, can be linked directly.
    if (child->type != XML_TEXT_NODE || last == nullptr || last->type != XML_TEXT_NODE) {
        return xmlAddChild(parent, child);
    }
    // xmlAddChild would merge the text into the last one and free `child`:
    // link a stand-in instead and put the text in its place, which
    // xmlReplaceNode does without merging.
    xmlNodePtr standIn = xmlNewDocComment(parent->doc, nullptr);
    // xmlFreeNode ignores null, so one call serves both failures, and `child` has not been touched
    // yet.
    if (standIn == nullptr || xmlAddChild(parent, standIn) == nullptr) {
        xmlFreeNode(standIn);
        return nullptr;
    }
    xmlReplaceNode(standIn, child);
    xmlFreeNode(standIn);
    return child;
}

xmlNodePtr NewElement(xmlDocPtr doc, const std::string& name, const std::string& value)
{
    // The name is checked here because xmlNewDocNode would take an invalid one as it is.
    if (doc == nullptr || !IsValidName(name)) {
        return nullptr;
    }
    // In a document with a dictionary (a parsed one) the name is interned there.
    xmlNodePtr element = xmlNewDocNode(doc, nullptr, AsXml(name), nullptr);
    if (element == nullptr) {
        return nullptr;
    }
    if (!value.empty()) {
        // Added as a separate text node because the content argument of xmlNewDocNode interprets
        // entity references, while this keeps `a&b` literal.
        xmlNodePtr text = xmlNewDocTextLen(doc, AsXml(value), static_cast<int>(value.size()));
        if (text == nullptr || xmlAddChild(element, text) == nullptr) {
            // The text was not linked, so freeing the element would not free it.
            xmlFreeNode(text);
            xmlFreeNode(element);
            return nullptr;
        }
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
            // A digit, '-' or '.' gets 1 and cannot start a name: `x-1` is plain, `1x` is not. A
            // colon gets 0, so `p:item` is left to the full check.
            kind[c] = letter ? 2 : later ? 1 : 0;
        }
    }
};
constexpr PlainNameBytes kPlainNameBytes;

}  // namespace

bool IsValidName(const char* name)
{
    // The names the library writes are plain ASCII: those are decided here,
    // anything else by libxml2's full check.
    const auto* bytes = reinterpret_cast<const unsigned char*>(name);
    // `name` must not be null. An empty name fails here, and `plain` then keeps the loop from
    // reading the byte after the terminator.
    bool plain = bytes[0] != 0 && kPlainNameBytes.kind[bytes[0]] == 2;
    std::size_t length = 1;
    for (; plain && bytes[length] != 0; ++length) {
        plain = kPlainNameBytes.kind[bytes[length]] != 0;
    }
    // Not being plain is no refusal: names with a colon or non-ASCII letters are decided by
    // xmlValidateName, which returns 0 for a valid name. Its second argument 0 allows no
    // surrounding blanks.
    return plain || (bytes[0] != 0 && xmlValidateName(reinterpret_cast<const xmlChar*>(name), 0) == 0);
}

bool IsValidName(const std::string& name)
{
    // The names the library writes are plain ASCII: those are decided here,
    // anything else by libxml2's full check.
    const auto* bytes = reinterpret_cast<const unsigned char*>(name.data());
    // The table is read once per byte, and the first byte is held to the stricter kind 2.
    bool plain = !name.empty() && kPlainNameBytes.kind[bytes[0]] == 2;
    for (std::size_t i = 1; plain && i < name.size(); ++i) {
        plain = kPlainNameBytes.kind[bytes[i]] != 0;
    }
    return plain || (!name.empty() && xmlValidateName(AsXml(name), 0) == 0);
}

}  // namespace verdles::detail
