// XPathEvaluation — evaluates a query on a document and hands back the
// selected nodes, with compiled expressions from the thread's XPathCache.
//
//   internal::XPathEvaluation xpath;
//   std::vector<xmlNodePtr> nodes;
//   std::string error;
//   if (xpath.selectNodes(doc, "//command/requestID", nodes, error)) ...
#ifndef VERDLES_UTILS_INTERNAL_XPATHEVALUATION_H
#define VERDLES_UTILS_INTERNAL_XPATHEVALUATION_H

#include <libxml/tree.h>
#include <libxml/xpath.h>

#include <string>
#include <vector>

namespace PelixUtils::internal {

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

private:
    xmlXPathContextPtr context = nullptr;
};

}  // namespace PelixUtils::internal

#endif
