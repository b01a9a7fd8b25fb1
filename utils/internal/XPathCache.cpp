/*
 * Keeps compiled expressions in a list ordered by use, with a map from query text to list position
 * for lookup. Both containers must change together.
 */
#include <VerdlesPanel/utils/internal/XPathCache.h>

namespace PelixUtils::internal {

XPathCache& XPathCache::forThisThread()
{
    thread_local XPathCache cache;
    return cache;
}

XPathCache::~XPathCache()
{
    for (Entry& entry : recent) {
        xmlXPathFreeCompExpr(entry.second);
    }
}

xmlXPathCompExprPtr XPathCache::compile(const std::string& query)
{
    auto found = index.find(query);
    if (found != index.end()) {
        // splice moves the node without invalidating iterators, so the index entry stays correct.
        recent.splice(recent.begin(), recent, found->second);
        return found->second->second;
    }
    xmlXPathCompExprPtr compiled = xmlXPathCompile(reinterpret_cast<const xmlChar*>(query.c_str()));
    if (compiled == nullptr) {
        return nullptr;
    }
    if (recent.size() >= kCapacity) {
        xmlXPathFreeCompExpr(recent.back().second);
        // The key is read from the list entry, so the index is erased before pop_back destroys it.
        index.erase(recent.back().first);
        recent.pop_back();
    }
    recent.emplace_front(query, compiled);
    index.emplace(query, recent.begin());
    return compiled;
}

}  // namespace PelixUtils::internal
