#include "PayloadMutator.h"

#include <utility>

#include "tools/verdles-host/output/PayloadFormatter.h"
#include "tools/verdles-host/scenario/XmlTree.h"

namespace VerdlesHost {

namespace {

/* A payload as a tree that can be changed: an element's own text stands
   before its children (mixed content is kept as one text). */
struct Node {
    std::string name;
    std::vector<std::pair<std::string, std::string>> attributes;
    std::string text;
    std::vector<Node> children;
};

Node nodeOf(const XmlElement& element)
{
    Node node;
    node.name = element.name;
    node.attributes.assign(element.attributes.begin(), element.attributes.end());
    for (const XmlElement& child : element.children) {
        node.children.push_back(nodeOf(child));
    }
    if (node.children.empty()) {
        node.text = element.text();
    }
    return node;
}

void writeNode(const Node& node, std::string& out)
{
    out += "<" + node.name;
    for (const auto& attribute : node.attributes) {
        out += " " + attribute.first + "=\"" + PayloadFormatter::EscapeMarkup(attribute.second) + "\"";
    }
    if (node.text.empty() && node.children.empty()) {
        out += "/>";
        return;
    }
    out += ">" + PayloadFormatter::EscapeMarkup(node.text);
    for (const Node& child : node.children) {
        writeNode(child, out);
    }
    out += "</" + node.name + ">";
}

std::string markupOf(const Node& node)
{
    std::string out;
    writeNode(node, out);
    return out;
}

bool treeOf(const std::string& payload, Node& root)
{
    XmlElement element;
    std::string error;
    if (payload.empty() || payload.size() > kMaxMutatedPayload || !ParseXmlTree(payload, element, error)) {
        return false;
    }
    root = nodeOf(element);
    return true;
}

/* Where a node is: its parent (null for the root) and its index there. */
struct Place {
    Node* parent;
    std::size_t index;
    Node* node;
};

void collect(Node& node, Node* parent, std::size_t index, std::vector<Place>& places)
{
    places.push_back({parent, index, &node});
    for (std::size_t at = 0; at < node.children.size(); ++at) {
        collect(node.children[at], &node, at, places);
    }
}

std::vector<Place> placesOf(Node& root)
{
    std::vector<Place> places;
    collect(root, nullptr, 0, places);
    return places;
}

std::size_t below(std::mt19937_64& random, std::size_t bound)
{
    return bound == 0 ? 0 : static_cast<std::size_t>(random() % bound);
}

/* Changes one element or attribute of the tree. */
void mutateTree(Node& root, std::mt19937_64& random)
{
    std::vector<Place> places = placesOf(root);
    const Place place = places[below(random, places.size())];
    Node& node = *place.node;
    switch (below(random, 8)) {
    case 0:  // dropped
        if (place.parent != nullptr) {
            place.parent->children.erase(place.parent->children.begin() + static_cast<long>(place.index));
            return;
        }
        node.children.clear();
        return;
    case 1:  // duplicated
        if (place.parent != nullptr) {
            const Node copy = node;
            place.parent->children.insert(place.parent->children.begin() + static_cast<long>(place.index),
                                          copy);
            return;
        }
        {
            const Node copy = node;
            node.children.push_back(copy);
        }
        return;
    case 2: {  // nested one level deeper, in an element of its own name
        Node inner = std::move(node);
        node = Node();
        node.name = inner.name;
        node.children.push_back(std::move(inner));
        return;
    }
    case 3:  // attribute dropped, else the text replaced
        if (!node.attributes.empty()) {
            node.attributes.erase(node.attributes.begin() +
                                  static_cast<long>(below(random, node.attributes.size())));
            return;
        }
        node.text = SubstituteText(random, false);
        return;
    case 4: {  // an attribute copied onto another element
        const Place& from = places[below(random, places.size())];
        if (!from.node->attributes.empty()) {
            const auto attribute = from.node->attributes[below(random, from.node->attributes.size())];
            for (const auto& present : node.attributes) {
                if (present.first == attribute.first) {
                    return;
                }
            }
            node.attributes.push_back(attribute);
            return;
        }
        node.attributes.emplace_back(node.name, SubstituteText(random, true));
        return;
    }
    case 5:  // an attribute's value replaced
        if (!node.attributes.empty()) {
            node.attributes[below(random, node.attributes.size())].second = SubstituteText(random, false);
            return;
        }
        node.text = SubstituteText(random, false);
        return;
    case 6: {  // a child element named like one of the document's
        Node child;
        child.name = places[below(random, places.size())].node->name;
        child.text = SubstituteText(random, false);
        node.children.insert(
            node.children.begin() + static_cast<long>(below(random, node.children.size() + 1)), child);
        return;
    }
    default: node.text = SubstituteText(random, false); return;
    }
}

/* Changes bytes of the text as they are. */
void mutateBytes(std::string& text, std::mt19937_64& random)
{
    const std::size_t at = below(random, text.size() + 1);
    const std::size_t length = 1 + below(random, 16);
    switch (below(random, 6)) {
    case 0:
        if (!text.empty()) {
            text[at % text.size()] = static_cast<char>(text[at % text.size()] ^ (1 << below(random, 8)));
        }
        return;
    case 1: {
        static const char kBytes[] = "<>&\"';=/\\\x01\x7f\x80\xc3\xff ]";
        text.insert(at, 1, kBytes[below(random, sizeof kBytes - 1)]);
        return;
    }
    case 2: text.erase(at, length); return;
    case 3: text.insert(at, text.substr(at, length)); return;
    case 4: text.resize(at); return;
    default: text.insert(at, SubstituteText(random, false)); return;
    }
}

}  // namespace

std::string SubstituteText(std::mt19937_64& random, bool xmlSafe)
{
    static const char* const kSafe[] = {"",
                                        " ",
                                        "0",
                                        "-1",
                                        "2147483648",
                                        "18446744073709551616",
                                        "1e309",
                                        "NaN",
                                        "true",
                                        "null",
                                        "Gr\u00fc\u00dfe, \u4e16\u754c \U0001F642",
                                        "e\u0301\u202e\ufdfd",  // combining, right-to-left override
                                        "<&>\"'",
                                        "]]>",
                                        "%s%s%n",
                                        "../../../../etc/passwd",
                                        "$$$/Key/Missing=default"};
    static const char* const kUnsafe[] = {"\xc3\x28",         "\xff\xfe",   "\xed\xa0\x80", "\xc0\xaf",
                                          "\xf4\x90\x80\x80", "a\001b\037", "\xe2\x82"};
    const std::size_t safeCount = sizeof kSafe / sizeof kSafe[0];
    const std::size_t unsafeCount = xmlSafe ? 0 : sizeof kUnsafe / sizeof kUnsafe[0];
    const std::size_t pick = below(random, safeCount + unsafeCount + 2);
    if (pick < safeCount) {
        return kSafe[pick];
    }
    if (pick < safeCount + unsafeCount) {
        return kUnsafe[pick - safeCount];
    }
    // Long: past any fixed buffer, and as wide characters.
    return pick == safeCount + unsafeCount ? std::string(65536, 'A') : [] {
        std::string wide;
        for (int count = 0; count < 8192; ++count) {
            wide += "\xc3\xa9";
        }
        return wide;
    }();
}

std::string MutatePayload(const std::string& payload, std::mt19937_64& random)
{
    Node root;
    std::string out;
    if (below(random, 4) != 0 && treeOf(payload, root)) {
        mutateTree(root, random);
        out = markupOf(root);
    } else {
        out = payload;
        mutateBytes(out, random);
    }
    if (out.size() > kMaxMutatedPayload) {
        out.resize(kMaxMutatedPayload);
    }
    return out;
}

std::vector<std::string> ShrunkPayloads(const std::string& payload)
{
    std::vector<std::string> smaller;
    if (payload.empty()) {
        return smaller;
    }
    smaller.emplace_back();
    Node root;
    if (!treeOf(payload, root)) {
        smaller.push_back(payload.substr(0, payload.size() / 2));
        smaller.push_back(payload.substr(payload.size() / 2));
        return smaller;
    }
    for (const Node& child : root.children) {
        smaller.push_back(markupOf(child));  // a child in place of the whole
    }
    const std::size_t count = placesOf(root).size();
    for (std::size_t which = 0; which < count; ++which) {
        for (int change = 0; change < 3; ++change) {
            Node copy = root;
            const Place place = placesOf(copy)[which];
            if (change == 0 && place.parent != nullptr) {
                place.parent->children.erase(place.parent->children.begin() + static_cast<long>(place.index));
            } else if (change == 1 && !place.node->attributes.empty()) {
                place.node->attributes.clear();
            } else if (change == 2 && !place.node->text.empty()) {
                place.node->text.resize(place.node->text.size() / 2);
            } else {
                continue;
            }
            smaller.push_back(markupOf(copy));
        }
    }
    return smaller;
}

}  // namespace VerdlesHost
