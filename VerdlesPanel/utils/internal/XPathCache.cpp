#include <VerdlesPanel/utils/internal/XPathCache.h>

#include <VerdlesPanel/utils/internal/XmlErrorCapture.h>

namespace verdles::detail {

XPathCache::~XPathCache()
{
    for (Entry& entry : recent) {
        xmlXPathFreeCompExpr(entry.second.xpath);
    }
}

const CompiledQuery* XPathCache::compile(const std::string& query, std::string& error)
{
    auto found = index.find(query);
    if (found != index.end()) {
        recent.splice(recent.begin(), recent, found->second);
        return &found->second->second;
    }
    CompiledQuery compiled;
    compiled.simple = SimplePath::Parse(query, compiled.path);
    if (!compiled.simple) {
        XmlErrorCapture capture;
        compiled.xpath = xmlXPathCompile(reinterpret_cast<const xmlChar*>(query.c_str()));
        if (compiled.xpath == nullptr) {
            error = capture.description();
            if (error.empty()) {
                error = "Invalid expression";
            }
            return nullptr;
        }
    }
    if (recent.size() >= kCapacity) {
        xmlXPathFreeCompExpr(recent.back().second.xpath);
        index.erase(recent.back().first);
        recent.pop_back();
    }
    try {
        recent.emplace_front(query, compiled);
        index.emplace(query, recent.begin());
    } catch (...) {
        if (!recent.empty() && recent.front().second.xpath == compiled.xpath) {
            recent.pop_front();
        }
        xmlXPathFreeCompExpr(compiled.xpath);
        throw;
    }
    return &recent.front().second;
}

}  // namespace verdles::detail
