// SharedSimplePaths — the simple paths (SimplePath) of the whole process,
// each parsed once and kept until the library is unloaded.
//
//   const verdles::detail::SimplePath* path = verdles::detail::SharedSimplePaths::Find(query);
//   if (path == nullptr) { /* parse it; SharedSimplePaths::Add(query, parsed) */ }
//
// A parsed simple path is never written again, so every thread can read
// the same one: a program that makes one short-lived parser after another,
// each on a fresh thread state, still finds its paths parsed. Entries are
// never removed while the library is loaded, so a path handed out stays
// valid without a lock; only finding and adding take one. The table is
// bounded (kMaxEntries paths of at most kMaxQueryBytes each); past that,
// paths stay with the thread's own cache (XPathCache).
#ifndef VERDLES_UTILS_INTERNAL_SHAREDSIMPLEPATHS_H
#define VERDLES_UTILS_INTERNAL_SHAREDSIMPLEPATHS_H

#include <cstddef>
#include <string>

#include <VerdlesPanel/utils/internal/SimplePath.h>

namespace verdles::detail {

class SharedSimplePaths {
public:
    static constexpr std::size_t kMaxEntries = 1024;
    static constexpr std::size_t kMaxQueryBytes = 256;

    // The shared parsed form of `query`, or null when it is not kept here.
    static const SimplePath* Find(const std::string& query);

    // Keeps `path` as the parsed form of `query` (which it must be); the
    // kept entry, or null when the table has no room for it. Throws
    // std::bad_alloc when memory runs out.
    static const SimplePath* Add(const std::string& query, const SimplePath& path);
};

}  // namespace verdles::detail

#endif
