// XPathEvaluation — evaluates a query on a document and hands back the
// selected nodes, with compiled expressions from its XPathCache. Each thread
// has one, in its XmlThreadState.
//
//   verdles::detail::XPathEvaluation& xpath = verdles::detail::XmlThreadState::current().xpath;
//   std::string error;
//   xmlNodePtr first = nullptr;
//   if (xpath.selectFirst(doc, "//command/requestID", first, error) && first != nullptr) ...
//
// Simple paths are answered by walking the tree (SimplePath); for the rest,
// one evaluation context serves every document of its thread: creating one
// registers the whole function library, which costs more than a typical
// query, so it is made once and pointed at the document before each
// evaluation. Its object cache keeps the result objects and node sets of
// earlier evaluations for reuse.
#ifndef VERDLES_UTILS_INTERNAL_XPATHEVALUATION_H
#define VERDLES_UTILS_INTERNAL_XPATHEVALUATION_H

#include <libxml/tree.h>
#include <libxml/xpath.h>

#include <string>
#include <vector>

#include <VerdlesPanel/utils/internal/XPathCache.h>

namespace verdles::detail {

class XPathEvaluation {
public:
    XPathEvaluation() = default;
    ~XPathEvaluation();
    XPathEvaluation(const XPathEvaluation&) = delete;
    XPathEvaluation& operator=(const XPathEvaluation&) = delete;

    // Evaluates `query` with the document node of `doc` as context. False on
    // an evaluation error or a result that is not a node set, with its
    // description; otherwise the selected nodes in document order (namespace
    // nodes, which the result object owns, are left out).
    bool selectNodes(xmlDocPtr doc, const std::string& query, std::vector<xmlNodePtr>& nodes,
                     std::string& error);

    // The same, keeping only the first selected node (null when none).
    bool selectFirst(xmlDocPtr doc, const std::string& query, xmlNodePtr& first, std::string& error);

private:
    // The XPath result of `compiled` on `doc` (a node set), or null with
    // `error`.
    xmlXPathObjectPtr evaluate(xmlDocPtr doc, xmlXPathCompExprPtr compiled, std::string& error);

    XPathCache cache;
    xmlXPathContextPtr context = nullptr;
};

}  // namespace verdles::detail

#endif
