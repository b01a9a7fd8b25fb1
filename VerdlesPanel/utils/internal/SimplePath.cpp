#include <VerdlesPanel/utils/internal/SimplePath.h>

#include <cstring>

namespace verdles::detail {

namespace {

// Bytes of a plain name step: ASCII letters, digits, '_', '-', '.'. Other
// names (non-ASCII ones included) and steps that start with a digit, '-'
// or '.' go to XPath, which decides what they mean.
bool isStepByte(unsigned char c)
{
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' ||
           c == '-' || c == '.';
}

bool startsName(unsigned char c)
{
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_';
}

// An element whose name test `name` (no prefix, never empty) selects it.
// Most elements a walk passes differ in the first byte already.
bool isNamed(xmlNodePtr node, const std::string& name)
{
    return node->type == XML_ELEMENT_NODE && node->ns == nullptr &&
           node->name[0] == static_cast<unsigned char>(name[0]) &&
           std::strcmp(reinterpret_cast<const char*>(node->name), name.c_str()) == 0;
}

// The next element after `node` in document order, below `top`.
xmlNodePtr nextElement(xmlNodePtr node, xmlNodePtr top, bool descend)
{
    if (descend) {
        for (xmlNodePtr child = node->children; child != nullptr; child = child->next) {
            if (child->type == XML_ELEMENT_NODE) {
                return child;
            }
        }
    }
    while (node != top) {
        for (xmlNodePtr sibling = node->next; sibling != nullptr; sibling = sibling->next) {
            if (sibling->type == XML_ELEMENT_NODE) {
                return sibling;
            }
        }
        node = node->parent;
    }
    return nullptr;
}

}  // namespace

bool SimplePath::Parse(const std::string& query, SimplePath& path)
{
    std::size_t at = 0;
    path.steps.clear();
    path.anchored = query.compare(0, 2, "//") != 0;
    at = path.anchored ? 1 : 2;
    if (query.empty() || query[0] != '/') {
        return false;
    }
    while (at <= query.size()) {
        const std::size_t start = at;
        while (at < query.size() && isStepByte(static_cast<unsigned char>(query[at]))) {
            ++at;
        }
        if (at == start || !startsName(static_cast<unsigned char>(query[start]))) {
            return false;
        }
        if (path.steps.size() == kMaxSteps) {
            return false;
        }
        path.steps.push_back(Step{query.substr(start, at - start), 0});
        if (path.anchored && at < query.size() && query[at] == '[') {
            // A position: digits only, from 1, no leading zero.
            std::size_t position = 0;
            const std::size_t digits = ++at;
            while (at < query.size() && query[at] >= '0' && query[at] <= '9' && at - digits < 9) {
                position = position * 10 + static_cast<std::size_t>(query[at] - '0');
                ++at;
            }
            if (at == digits || query[digits] == '0' || at >= query.size() || query[at] != ']') {
                return false;
            }
            path.steps.back().position = position;
            ++at;
        }
        if (at == query.size()) {
            return true;
        }
        if (query[at] != '/') {
            return false;
        }
        ++at;
    }
    return false;
}

bool SimplePath::selects(xmlNodePtr node) const
{
    for (std::size_t i = steps.size(); i-- > 0;) {
        if (node == nullptr || !isNamed(node, steps[i].name)) {
            return false;
        }
        node = node->parent;
    }
    return !anchored || (node != nullptr && node->type == XML_DOCUMENT_NODE);
}

template <typename Found>
void SimplePath::walk(xmlDocPtr doc, Found found) const
{
    xmlNodePtr root = xmlDocGetRootElement(doc);
    if (root == nullptr) {
        return;
    }
    // Anchored, the walk descends only into elements that match the step
    // of their depth, and never below the last step; otherwise it visits
    // every element.
    // A step's position counts the same-named elements seen so far among
    // the current siblings of its depth.
    std::size_t seen[kMaxSteps] = {};
    std::size_t depth = 0;
    xmlNodePtr node = root;
    while (node != nullptr) {
        bool descend = true;
        if (anchored) {
            const Step& step = steps[depth];
            bool matches = isNamed(node, step.name);
            if (matches && step.position != 0) {
                matches = ++seen[depth] == step.position;
            }
            if (matches && depth + 1 == steps.size() && found(node)) {
                return;
            }
            descend = matches && depth + 1 < steps.size();
        } else if (selects(node) && found(node)) {
            return;
        }
        // Track the depth of the next element for the anchored walk, which
        // never descends below its last step (the others go to any depth,
        // far past the steps `seen` has room for).
        xmlNodePtr next = nextElement(node, root, descend);
        if (anchored && next != nullptr && next->parent == node) {
            ++depth;
            seen[depth] = 0;
        } else if (anchored && next != nullptr) {
            for (xmlNodePtr up = node; up->parent != next->parent; up = up->parent) {
                --depth;
            }
        }
        node = next;
    }
}

xmlNodePtr SimplePath::first(xmlDocPtr doc) const
{
    xmlNodePtr selected = nullptr;
    walk(doc, [&](xmlNodePtr node) {
        selected = node;
        return true;
    });
    return selected;
}

void SimplePath::all(xmlDocPtr doc, std::vector<xmlNodePtr>& nodes) const
{
    walk(doc, [&](xmlNodePtr node) {
        nodes.push_back(node);
        return false;
    });
}

}  // namespace verdles::detail
