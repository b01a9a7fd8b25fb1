/*
 * Turns query text into a form ready to run, trying the process-wide table first, then this
 * cache's own entries, then a simple parse, and libxml2's compiler last. The list keeps entries in
 * order of use and the index maps query text to list positions. Both must change together.
 */
#include <VerdlesPanel/utils/internal/XPathCache.h>

#include <VerdlesPanel/utils/internal/SharedSimplePaths.h>
#include <VerdlesPanel/utils/internal/XmlErrorCapture.h>

namespace verdles::detail {

// Own has no destructor, so expressions are freed by hand; simple entries hold null here.
XPathCache::~XPathCache()
{
    for (Entry& entry : recent) {
        xmlXPathFreeCompExpr(entry.second.xpath);
    }
}

bool XPathCache::compile(const std::string& query, CompiledQuery& compiled, std::string& error)
{
    compiled = CompiledQuery{};
    if ((compiled.simple = SharedSimplePaths::Find(query)) != nullptr) {
        return true;
    }
    auto found = index.find(query);
    if (found != index.end()) {
        // Splicing relinks the node without copying it, so the iterator kept in the index stays
        // valid.
        recent.splice(recent.begin(), recent, found->second);
        const Own& own = found->second->second;
        compiled.simple = own.simple ? &own.path : nullptr;
        compiled.xpath = own.xpath;
        return true;
    }
    Own own;
    own.simple = SimplePath::Parse(query, own.path);
    if (own.simple && (compiled.simple = SharedSimplePaths::Add(query, own.path)) != nullptr) {
        return true;
    }
    if (!own.simple) {
        XmlErrorCapture capture;
        own.xpath = xmlXPathCompile(reinterpret_cast<const xmlChar*>(query.c_str()));
        if (own.xpath == nullptr) {
            error = capture.description();
            if (error.empty()) {
                error = "Invalid expression";
            }
            return false;
        }
    }
    if (recent.size() >= kCapacity) {
        xmlXPathFreeCompExpr(recent.back().second.xpath);
        // The key is read from the entry itself, so this must come before pop_back.
        index.erase(recent.back().first);
        recent.pop_back();
    }
    try {
        recent.emplace_front(query, own);
        index.emplace(query, recent.begin());
    } catch (...) {
        if (!recent.empty() && recent.front().second.xpath == own.xpath) {
            recent.pop_front();
        }
        xmlXPathFreeCompExpr(own.xpath);
        throw;
    }
    // The result must point into the list entry, because the local own ends with this call.
    const Own& kept = recent.front().second;
    compiled.simple = kept.simple ? &kept.path : nullptr;
    compiled.xpath = kept.xpath;
    return true;
}

}  // namespace verdles::detail
