// The home directory, the standard form of a path and its parts, the
// working directory, and the layer's settings.

#include <VerdlesPanel/utils/platform/PlatformServices.h>

#include <pwd.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <new>
#include <vector>

namespace verdles::detail {
namespace Platform {

// Handles paths as text and holds the layer's settings, one object made on first use and shared by
// reference, so a change reaches later callers. StandardizePath expands a tilde through
// HomeDirectory, filters the components and joins them again. ParentPart and LastComponent ignore
// trailing slashes alike, so they split a path at the same place. The text functions do not
// consult symbolic links: "/a/link/.." becomes "/a" wherever the link points.
Settings& CurrentSettings()
{
    static Settings settings;
    return settings;
}

// A non-empty HOME wins over the effective user's password entry; the result is empty when neither
// gives a directory.
std::string HomeDirectory()
{
    try {
        const char* home = std::getenv("HOME");
        if (home && *home) {
            return home;
        }
        // Backs the strings `entry` points to, so it must live until pw_dir has been copied into
        // the result.
        std::vector<char> buffer(16384);
        struct passwd entry;
        struct passwd* found = nullptr;
        if (::getpwuid_r(::geteuid(), &entry, buffer.data(), buffer.size(), &found) == 0 && found &&
            found->pw_dir) {
            return found->pw_dir;
        }
    } catch (const std::bad_alloc&) {
    }
    return std::string();
}

namespace {

std::string expandTilde(const std::string& path)
{
    // Only "~" and "~/..." are expanded; "~name" is returned unchanged.
    if (path.empty() || path[0] != '~' || (path.size() > 1 && path[1] != '/')) {
        return path;
    }
    std::string home = HomeDirectory();
    return home.empty() ? path : home + path.substr(1);
}

std::vector<std::string> standardComponents(const std::string& path, bool absolute)
{
    std::vector<std::string> kept;
    size_t begin = 0;
    while (begin <= path.size()) {
        size_t end = path.find('/', begin);
        if (end == std::string::npos) {
            end = path.size();
        }
        std::string component = path.substr(begin, end - begin);
        begin = end + 1;
        if (component.empty() || component == ".") {
            continue;
        }
        // In an absolute path ".." drops the component before it, and at the root it vanishes. A
        // relative path keeps it, so "a/../b" stays as it is.
        if (component == ".." && absolute) {
            if (!kept.empty()) {
                kept.pop_back();
            }
            continue;
        }
        kept.push_back(component);
    }
    return kept;
}

}  // namespace

// "/a//b/./../c/" becomes "/a/c" and "./" becomes ".", but an empty path stays empty.
std::string StandardizePath(const std::string& path)
{
    if (path.empty()) {
        return path;
    }
    std::string expanded = expandTilde(path);
    bool absolute = expanded[0] == '/';
    std::string result = absolute ? "/" : "";
    for (const std::string& component : standardComponents(expanded, absolute)) {
        if (!result.empty() && result.back() != '/') {
            result += '/';
        }
        result += component;
    }
    return result.empty() ? "." : result;
}

namespace {

size_t endWithoutTrailingSlashes(const std::string& path)
{
    size_t end = path.size();
    // Stops at one character so that "/" and "//" still leave the root.
    while (end > 1 && path[end - 1] == '/') {
        --end;
    }
    return end;
}

}  // namespace

std::string ParentPart(const std::string& path)
{
    size_t end = endWithoutTrailingSlashes(path);
    // Starts before the trailing slashes: "/a/b/" has end 4, the slash found is at 2, and the
    // parent is "/a".
    size_t slash = path.rfind('/', end == 0 ? 0 : end - 1);
    if (slash == std::string::npos) {
        return ".";
    }
    // Skips repeated separators, so "a//b" gives "a" and not "a/".
    while (slash > 0 && path[slash - 1] == '/') {
        --slash;
    }
    return slash == 0 ? "/" : path.substr(0, slash);
}

std::string LastComponent(const std::string& path)
{
    size_t end = endWithoutTrailingSlashes(path);
    // The root has no last component.
    if (end == 1 && path[0] == '/') {
        return "";
    }
    size_t slash = path.rfind('/', end == 0 ? 0 : end - 1);
    size_t begin = slash == std::string::npos ? 0 : slash + 1;
    return path.substr(begin, end - begin);
}

std::string CurrentDirectory()
{
    std::vector<char> buffer(4096);
    while (!::getcwd(buffer.data(), buffer.size())) {
        // ERANGE means the buffer is too small, so it doubles, 4096 to 8192 and on; other errors
        // give an empty string.
        if (errno != ERANGE) {
            return std::string();
        }
        buffer.resize(buffer.size() * 2);
    }
    return std::string(buffer.data());
}

}  // namespace Platform
}  // namespace verdles::detail
