#include <VerdlesPanel/utils/internal/SharedSimplePaths.h>

#include <mutex>
#include <unordered_map>

namespace verdles::detail {

namespace {

// Made on first use and destroyed when the library is unloaded (a plain
// static, not a thread's). Nodes of an unordered_map keep their place when
// it grows, so a found entry stays where it is.
struct Table {
    std::mutex lock;
    std::unordered_map<std::string, SimplePath> paths;
};

Table& table()
{
    static Table shared;
    return shared;
}

}  // namespace

const SimplePath* SharedSimplePaths::Find(const std::string& query)
{
    if (query.size() > kMaxQueryBytes) {
        return nullptr;
    }
    Table& shared = table();
    const std::lock_guard<std::mutex> hold(shared.lock);
    auto found = shared.paths.find(query);
    return found != shared.paths.end() ? &found->second : nullptr;
}

const SimplePath* SharedSimplePaths::Add(const std::string& query, const SimplePath& path)
{
    if (query.size() > kMaxQueryBytes) {
        return nullptr;
    }
    Table& shared = table();
    const std::lock_guard<std::mutex> hold(shared.lock);
    auto found = shared.paths.find(query);
    if (found != shared.paths.end()) {
        return &found->second;  // another thread added it first
    }
    if (shared.paths.size() >= kMaxEntries) {
        return nullptr;
    }
    return &shared.paths.emplace(query, path).first->second;
}

}  // namespace verdles::detail
