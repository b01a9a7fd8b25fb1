// XPathCache — compiled queries, kept per thread (in the thread's
// XPathEvaluation).
//
// The records query every field by path, so the same few hundred query
// texts are evaluated over and over; compiling once saves about a third of
// each evaluation, and a simple path (see SimplePath) needs no XPath at
// all. A compiled expression writes into itself on evaluation, so each
// thread keeps its own cache; a simple path is never written after parsing
// and goes to the process's SharedSimplePaths while that has room, so that
// it outlives the thread's cache. The cache is bounded: past its capacity
// the least recently used query is dropped.
#ifndef VERDLES_UTILS_INTERNAL_XPATHCACHE_H
#define VERDLES_UTILS_INTERNAL_XPATHCACHE_H

#include <libxml/xpath.h>

#include <cstddef>
#include <list>
#include <string>
#include <unordered_map>

#include <VerdlesPanel/utils/internal/SimplePath.h>

namespace verdles::detail {

// One query, compiled: a simple path, or else an XPath expression. Both
// are owned by a cache and valid until the cache's next compile.
struct CompiledQuery {
    const SimplePath* simple = nullptr;
    xmlXPathCompExprPtr xpath = nullptr;  // when not simple
};

class XPathCache {
public:
    static constexpr std::size_t kCapacity = 512;

    XPathCache() = default;
    ~XPathCache();
    XPathCache(const XPathCache&) = delete;
    XPathCache& operator=(const XPathCache&) = delete;

    // The compiled form of `query`; false, with libxml2's description, when
    // the text is not a valid expression.
    bool compile(const std::string& query, CompiledQuery& compiled, std::string& error);

private:
    // A query of this thread's own: a simple path the shared table had no
    // room for, or an XPath expression (owned here).
    struct Own {
        bool simple = false;
        SimplePath path;
        xmlXPathCompExprPtr xpath = nullptr;
    };
    using Entry = std::pair<std::string, Own>;
    std::list<Entry> recent;  // most recently used first
    std::unordered_map<std::string, std::list<Entry>::iterator> index;
};

}  // namespace verdles::detail

#endif
