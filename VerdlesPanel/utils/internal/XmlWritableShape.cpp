/*
 * Decides whether a name or one more attribute can go into a libxml2 tree and still be read back,
 * and measures how deep its elements nest. The name checks for elements and attributes share one
 * splitter, then look up the prefix from the given node. Answers describe the tree as it is now,
 * so they hold only until it changes. Nothing here alters the tree or keeps state between calls.
 */
#include <VerdlesPanel/utils/internal/XmlWritableShape.h>

#include <cstring>

#include <VerdlesPanel/utils/XMLParser.h>
#include <VerdlesPanel/utils/internal/XmlNodes.h>

namespace verdles::detail {

namespace {

// `name` split at its one colon; false for a name the reader refuses
// whatever its context (invalid, an empty part, two colons, a part too long).
bool splitName(const std::string& name, std::string& prefix, std::string& local)
{
    if (!IsValidName(name)) {
        return false;
    }
    const std::size_t colon = name.find(':');
    if (colon == std::string::npos) {
        prefix.clear();
        local = name;
    } else {
        prefix = name.substr(0, colon);
        local = name.substr(colon + 1);
    }
    // "a:b:c" leaves "b:c" as the local part and fails the colon test; ":a" has a colon but an
    // empty prefix and fails the last one. Both outputs are filled before this verdict, so they
    // mean nothing after false.
    return !local.empty() && local.find(':') == std::string::npos &&
           local.size() <= PelixUtils::XMLParser::kMaxNameLength &&
           prefix.size() <= PelixUtils::XMLParser::kMaxNameLength &&
           (colon == std::string::npos || !prefix.empty());
}

bool isReservedPrefix(const std::string& prefix)
{
    return prefix == "xml" || prefix == "xmlns";
}

}  // namespace

bool IsWritableUnprefixedName(const char* name)
{
    return std::strchr(name, ':') == nullptr && std::strlen(name) <= PelixUtils::XMLParser::kMaxNameLength &&
           IsValidName(name);
}

WritableName ElementName(xmlNodePtr parent, const std::string& name)
{
    WritableName result;
    std::string prefix;
    if (!splitName(name, prefix, result.local) || isReservedPrefix(prefix)) {
        return result;
    }
    if (!prefix.empty()) {
        result.ns = parent != nullptr ? xmlSearchNs(parent->doc, parent, AsXml(prefix)) : nullptr;
        if (result.ns == nullptr) {
            return result;
        }
    }
    result.ok = true;
    return result;
}

bool IsWritableAttributeName(xmlNodePtr element, const std::string& name)
{
    std::string prefix;
    std::string local;
    if (!splitName(name, prefix, local) || prefix == "xmlns" || (prefix.empty() && local == "xmlns")) {
        return false;
    }
    // An unprefixed name and the "xml" prefix skip the lookup; another prefix needs a non-null
    // `element`.
    return prefix.empty() || prefix == "xml" || xmlSearchNs(element->doc, element, AsXml(prefix)) != nullptr;
}

bool HasRoomForAttribute(xmlNodePtr element, const std::string& name)
{
    std::size_t count = 0;
    for (xmlAttrPtr attribute = element->properties; attribute != nullptr; attribute = attribute->next) {
        if (HasQualifiedName(reinterpret_cast<xmlNodePtr>(attribute), name.c_str())) {
            return true;  // a new value for an attribute it has
        }
        ++count;
    }
    // Reached only when no attribute matched, so `name` would be one more. A replacement has
    // already returned true, even at the limit.
    return count < PelixUtils::XMLParser::kMaxAttributesPerElement;
}

std::size_t DepthOf(xmlNodePtr node)
{
    std::size_t depth = 0;
    for (; node != nullptr; node = node->parent) {
        depth += node->type == XML_ELEMENT_NODE ? 1 : 0;
    }
    return depth;
}

std::size_t HeightOf(xmlNodePtr node)
{
    // A walk of the subtree keeping the depth reached below `node`.
    std::size_t height = 0;
    std::size_t depth = 0;
    xmlNodePtr at = node;
    // For a holding b and c, with d inside c: depth is 1 at a, 2 at b, back to 1, 2 at c and 3 at
    // d, so the height is 3.
    while (at != nullptr) {
        if (at->type == XML_ELEMENT_NODE) {
            ++depth;
            height = depth > height ? depth : height;
            if (at->children != nullptr) {
                at = at->children;
                continue;
            }
            --depth;
        }
        // Only elements are entered, so each step up takes exactly one level off. Stopping at
        // `node` keeps the walk out of its siblings.
        while (at != node && at->next == nullptr) {
            at = at->parent;
            --depth;
        }
        at = at == node ? nullptr : at->next;
    }
    return height;
}

}  // namespace verdles::detail
