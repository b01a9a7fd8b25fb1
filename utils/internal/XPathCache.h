// XPathCache — compiled XPath expressions, kept per thread.
//
// The records query every field by path, so the same few hundred query
// texts are evaluated over and over; compiling once saves about a third of
// each evaluation. A compiled expression writes into itself on evaluation,
// so each thread keeps its own cache. The cache is bounded: past its
// capacity the least recently used expression is dropped.
#ifndef VERDLES_UTILS_INTERNAL_XPATHCACHE_H
#define VERDLES_UTILS_INTERNAL_XPATHCACHE_H

#include <libxml/xpath.h>

#include <cstddef>
#include <list>
#include <string>
#include <unordered_map>

namespace PelixUtils::internal {

class XPathCache {
public:
    static constexpr std::size_t kCapacity = 512;

    static XPathCache& forThisThread();

    XPathCache() = default;
    ~XPathCache();
    XPathCache(const XPathCache&) = delete;
    XPathCache& operator=(const XPathCache&) = delete;

    // The compiled form of `query`, owned by the cache; null when the text
    // is not a valid expression (libxml2 reports why to the error handler).
    xmlXPathCompExprPtr compile(const std::string& query);

private:
    using Entry = std::pair<std::string, xmlXPathCompExprPtr>;
    std::list<Entry> recent;  // most recently used first
    std::unordered_map<std::string, std::list<Entry>::iterator> index;
};

}  // namespace PelixUtils::internal

#endif
