/*
 * Runs an XPath query in three stages: fetch the compiled form from the thread's cache, evaluate
 * it in a context that is created once and reused, and copy the node pointers out of the result.
 * The nodes still belong to the document, so the pointers are good only while it lives.
 */
#include <VerdlesPanel/utils/internal/XPathEvaluation.h>

#include <VerdlesPanel/utils/internal/XPathCache.h>
#include <VerdlesPanel/utils/internal/XmlErrorCapture.h>

namespace PelixUtils::internal {

XPathEvaluation::~XPathEvaluation()
{
    if (context != nullptr) {
        xmlXPathFreeContext(context);
    }
}

bool XPathEvaluation::selectNodes(xmlDocPtr doc, const std::string& query, std::vector<xmlNodePtr>& nodes,
                                  std::string& error)
{
    nodes.clear();
    // Installed before compiling so that messages from both compilation and evaluation are caught;
    // its destructor restores the handlers on every return path.
    XmlErrorCapture capture;
    xmlXPathCompExprPtr compiled = XPathCache::forThisThread().compile(query);
    if (compiled == nullptr) {
        error = capture.description();
        if (error.empty()) {
            error = "Invalid expression";
        }
        return false;
    }
    if (context == nullptr) {
        context = xmlXPathNewContext(doc);
        if (context == nullptr) {
            error = "out of memory";
            return false;
        }
    }
    // The context may remain from an earlier call on another document, so both fields are set each
    // time.
    context->doc = doc;
    context->node = reinterpret_cast<xmlNodePtr>(doc);
    xmlXPathObjectPtr result = xmlXPathCompiledEval(compiled, context);
    if (result == nullptr) {
        error = capture.description();
        if (error.empty()) {
            error = "XPath evaluation failed";
        }
        return false;
    }
    bool ok = true;
    // An expression such as count(//a) evaluates well but yields a number, which is reported as an
    // error.
    if (result->type != XPATH_NODESET) {
        ok = false;
        error = "expression does not select nodes";
    } else if (result->nodesetval != nullptr) {
        nodes.reserve(static_cast<std::size_t>(result->nodesetval->nodeNr));
        for (int i = 0; i < result->nodesetval->nodeNr; ++i) {
            xmlNodePtr node = result->nodesetval->nodeTab[i];
            // Namespace entries are freed with the result object, so their pointers would dangle
            // after this call.
            if (node != nullptr && node->type != XML_NAMESPACE_DECL) {
                nodes.push_back(node);
            }
        }
    }
    // Free the result at once: freeing it reads every node of its set.
    xmlXPathFreeObject(result);
    return ok;
}

}  // namespace PelixUtils::internal
