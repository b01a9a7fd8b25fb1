/*
 * Answers a query with nodes of a document. Both select methods get the compiled form from the
 * cache, then either walk the tree for a simple path or run the expression through evaluate, copy
 * out the node pointers and free the result. One libxml2 context, made by the first query that
 * needs XPath, serves later documents too. The nodes handed back belong to the document.
 */
#include <VerdlesPanel/utils/internal/XPathEvaluation.h>

#include <VerdlesPanel/utils/internal/XmlErrorCapture.h>

namespace verdles::detail {

namespace {

// libxml2 puts namespace nodes in a set as xmlNs structures cast to xmlNodePtr, and they are freed
// with the result. Passing one on would leave the caller a dangling pointer to something that is
// no xmlNode.
bool isSelectable(xmlNodePtr node)
{
    return node != nullptr && node->type != XML_NAMESPACE_DECL;
}

}  // namespace

XPathEvaluation::~XPathEvaluation()
{
    if (context != nullptr) {
        xmlXPathFreeContext(context);
    }
}

xmlXPathObjectPtr XPathEvaluation::evaluate(xmlDocPtr doc, xmlXPathCompExprPtr compiled, std::string& error)
{
    XmlErrorCapture capture;
    if (context == nullptr) {
        context = xmlXPathNewContext(doc);
        if (context == nullptr) {
            error = "out of memory";
            return nullptr;
        }
        xmlXPathContextSetCache(context, 1, -1, 0);
    }
    // What an evaluation reads of the context besides its function library.
    context->doc = doc;
    // Starting at the document node makes a relative query such as "a/b" begin at the root
    // element, whatever the previous evaluation left here.
    context->node = reinterpret_cast<xmlNodePtr>(doc);
    context->contextSize = -1;
    context->proximityPosition = -1;
    xmlXPathObjectPtr result = xmlXPathCompiledEval(compiled, context);
    if (result == nullptr) {
        error = capture.description();
        if (error.empty()) {
            error = "XPath evaluation failed";
        }
        return nullptr;
    }
    // A valid expression can still yield a number, string or boolean: "count(//a)" compiles and
    // runs but is refused here.
    if (result->type != XPATH_NODESET) {
        xmlXPathFreeObject(result);
        error = "expression does not select nodes";
        return nullptr;
    }
    return result;
}

bool XPathEvaluation::selectNodes(xmlDocPtr doc, const std::string& query, std::vector<xmlNodePtr>& nodes,
                                  std::string& error)
{
    // Needed because SimplePath::all appends to the vector.
    nodes.clear();
    CompiledQuery compiled;
    if (!cache.compile(query, compiled, error)) {
        return false;
    }
    if (compiled.simple != nullptr) {
        compiled.simple->all(doc, nodes);
        return true;
    }
    xmlXPathObjectPtr result = evaluate(doc, compiled.xpath, error);
    if (result == nullptr) {
        return false;
    }
    // The set may be null when nothing matched; that is success with no nodes, not an error.
    if (result->nodesetval != nullptr) {
        nodes.reserve(static_cast<std::size_t>(result->nodesetval->nodeNr));
        for (int i = 0; i < result->nodesetval->nodeNr; ++i) {
            if (isSelectable(result->nodesetval->nodeTab[i])) {
                nodes.push_back(result->nodesetval->nodeTab[i]);
            }
        }
    }
    // Free the result at once: freeing it reads every node of its set.
    xmlXPathFreeObject(result);
    return true;
}

bool XPathEvaluation::selectFirst(xmlDocPtr doc, const std::string& query, xmlNodePtr& first,
                                  std::string& error)
{
    first = nullptr;
    CompiledQuery compiled;
    if (!cache.compile(query, compiled, error)) {
        return false;
    }
    if (compiled.simple != nullptr) {
        first = compiled.simple->first(doc);
        return true;
    }
    xmlXPathObjectPtr result = evaluate(doc, compiled.xpath, error);
    if (result == nullptr) {
        return false;
    }
    // Stops at the first entry that is a real node: with a namespace node at index 0, index 1 is
    // tried next.
    if (result->nodesetval != nullptr) {
        for (int i = 0; i < result->nodesetval->nodeNr && first == nullptr; ++i) {
            if (isSelectable(result->nodesetval->nodeTab[i])) {
                first = result->nodesetval->nodeTab[i];
            }
        }
    }
    xmlXPathFreeObject(result);
    return true;
}

}  // namespace verdles::detail
