// SimplePath — the queries the library asks most, answered by walking the
// tree instead of running the XPath machine.
//
//   verdles::detail::SimplePath path;
//   if (verdles::detail::SimplePath::Parse("/AlertWithList/heading", path)) {
//       xmlNodePtr first = path.first(doc);
//   }
//
// A simple path is "/a/b/c" (from the root element down), where a step may
// carry a position ("/a/b[2]/c": the second b child of each a), or "//a/b"
// (an element a anywhere, then children): child steps of plain names, no
// prefixes, other predicates, wildcards, axes or functions. Such a name test
// selects elements of that local name in no namespace, exactly as XPath
// 1.0 does, and the selection comes in document order. Anything else is
// left to XPath. Answering these directly costs no allocation and a small
// part of an evaluation.
#ifndef VERDLES_UTILS_INTERNAL_SIMPLEPATH_H
#define VERDLES_UTILS_INTERNAL_SIMPLEPATH_H

#include <libxml/tree.h>

#include <string>
#include <vector>

namespace verdles::detail {

class SimplePath {
public:
    // True, with `path` filled, when `query` is a simple path.
    static bool Parse(const std::string& query, SimplePath& path);

    // The first selected element in document order, or null.
    xmlNodePtr first(xmlDocPtr doc) const;

    // Every selected element in document order, appended to `nodes`.
    void all(xmlDocPtr doc, std::vector<xmlNodePtr>& nodes) const;

    // Longer paths are left to XPath.
    static constexpr std::size_t kMaxSteps = 32;

private:
    // Whether `node` is selected: its name and its ancestors' names match
    // the steps (the first step at the root for an anchored path).
    bool selects(xmlNodePtr node) const;

    // Walks the candidates in document order; `found` returns true to stop.
    template <typename Found>
    void walk(xmlDocPtr doc, Found found) const;

    struct Step {
        std::string name;
        std::size_t position = 0;  // 1-based among same-named siblings; 0: any
    };

    bool anchored = true;     // "/a/..." rather than "//a/..."
    std::vector<Step> steps;  // outermost first
};

}  // namespace verdles::detail

#endif
