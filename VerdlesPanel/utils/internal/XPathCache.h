// XPathCache — compiled queries, kept per thread (in the thread's
// XPathEvaluation).
//
// The records query every field by path, so the same few hundred query
// texts are evaluated over and over; compiling once saves about a third of
// each evaluation, and a simple path (see SimplePath) needs no XPath at
// all. A compiled expression writes into itself on evaluation, so each
// thread keeps its own cache. The cache is bounded: past its capacity the
// least recently used query is dropped.
#ifndef VERDLES_UTILS_INTERNAL_XPATHCACHE_H
#define VERDLES_UTILS_INTERNAL_XPATHCACHE_H

#include <libxml/xpath.h>

#include <cstddef>
#include <list>
#include <string>
#include <unordered_map>

#include <VerdlesPanel/utils/internal/SimplePath.h>

namespace verdles::detail {

// One query, compiled: a simple path, or else an XPath expression.
struct CompiledQuery {
    bool simple = false;
    SimplePath path;                      // when simple
    xmlXPathCompExprPtr xpath = nullptr;  // otherwise; owned by the cache
};

class XPathCache {
public:
    static constexpr std::size_t kCapacity = 512;

    XPathCache() = default;
    ~XPathCache();
    XPathCache(const XPathCache&) = delete;
    XPathCache& operator=(const XPathCache&) = delete;

    // The compiled form of `query`, owned by the cache and valid until the
    // next call; null, with libxml2's description, when the text is not a
    // valid expression.
    const CompiledQuery* compile(const std::string& query, std::string& error);

private:
    using Entry = std::pair<std::string, CompiledQuery>;
    std::list<Entry> recent;  // most recently used first
    std::unordered_map<std::string, std::list<Entry>::iterator> index;
};

}  // namespace verdles::detail

#endif
