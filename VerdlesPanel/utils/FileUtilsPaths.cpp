// Well-known directories and path text.

#include <VerdlesPanel/utils/FileUtils.h>

#include <VerdlesPanel/utils/StringUtils.h>
#include <VerdlesPanel/utils/platform/PlatformServices.h>

#include <new>

namespace PelixUtils {
namespace FileUtils {

namespace {

namespace platform = verdles::detail::Platform;
using platform::KnownFolder;

/* What a PathType value is built from. */
enum class Base {
    // Stands for a type locationOf does not list; basePath answers it with false.
    None,
    Folder,  // a known folder of the platform
    Home,
    Temporary,
    Bundle,
    BundleParent,
    // Looking this one up can create directories on disk, see userLogsDirectory.
    UserLogs,
};

// GetDirectoryPath joins base and text without adding a separator, so a non-empty appended text
// has to begin with '/'.
struct Location {
    Base base;
    KnownFolder folder;  // read for Base::Folder only
    const char* appended;
};

// A pure table lookup that does not touch the file system. Entries with a base other than Folder
// carry localSupport as filler, which basePath does not read. A new PathType value needs a case
// here, or GetDirectoryPath returns false for it.
Location locationOf(int type)
{
    const KnownFolder localSupport = KnownFolder::LocalApplicationSupport;
    const KnownFolder userSupport = KnownFolder::UserApplicationSupport;
    const KnownFolder shared = KnownFolder::LocalSharedData;
    const KnownFolder utilities = KnownFolder::LocalUtilities;
    switch (type) {
    case kApplicationsDirectory: return {Base::Folder, KnownFolder::LocalApplications, ""};
    // Both types give the same machine-wide folder; the per-user one has its own type below.
    case kLocalApplicationSupportDirectory:
    case kApplicationSupportDirectory: return {Base::Folder, localSupport, ""};
    case kUserHomeDirectory: return {Base::Home, localSupport, ""};
    case kUserDocumentsDirectory: return {Base::Folder, KnownFolder::UserDocuments, ""};
    case kUserApplicationSupportDirectory: return {Base::Folder, userSupport, ""};
    case kSharedUserDataDirectory: return {Base::Folder, shared, ""};
    case kTemporaryDirectory: return {Base::Temporary, localSupport, ""};
    case kHostApplicationBundle: return {Base::Bundle, localSupport, ""};
    case kHostApplicationParentDirectory: return {Base::BundleParent, localSupport, ""};
    case kLocalVornelDirectory: return {Base::Folder, localSupport, "/Vornel"};
    case kUserVornelDirectory: return {Base::Folder, userSupport, "/Vornel"};
    case kSharedVornelDirectory: return {Base::Folder, shared, "/Vornel"};
    // Adjacent literals join into one, so with a folder of "/base" the result is
    // "/base/Vornel/Pelix".
    case kLocalPelixDirectory:
        return {Base::Folder, localSupport,
                "/Vornel"
                "/Pelix"};
    case kUserPelixDirectory:
        return {Base::Folder, userSupport,
                "/Vornel"
                "/Pelix"};
    case kSharedPelixDirectory:
        return {Base::Folder, shared,
                "/Vornel"
                "/Pelix"};
    // The text ends in '/', unlike the "/Vornel" entries, and callers receive it that way.
    // AppendPath accepts either form.
    case kApplicationManagerDirectory: return {Base::Folder, utilities, "/Vornel Application Manager/"};
    case kLocalKobexDirectory:
        return {Base::Folder, localSupport,
                "/Vornel"
                "/Pelix/Kobex"};
    case kUserKobexDirectory:
        return {Base::Folder, userSupport,
                "/Vornel"
                "/Pelix/Kobex"};
    case kTuvoRefsDirectory:
        return {Base::Folder, localSupport,
                "/Vornel"
                "/VornelApplicationManager/TuvoRefs"};
    case kWembaRefsDirectory:
        return {Base::Folder, localSupport,
                "/Vornel"
                "/WembaRefs"};
    case kDesktopCommonDirectory:
        return {Base::Folder, localSupport,
                "/Vornel"
                "/Vornel Desktop Common"};
    case kHalmoraDirectory: return {Base::Folder, utilities, "/Vornel Halmora/"};
    case kLocalPreferencesDirectory: return {Base::Folder, KnownFolder::LocalPreferences, ""};
    case kUserLogsDirectory: return {Base::UserLogs, localSupport, ""};
    default: return {Base::None, localSupport, ""};
    }
}

/* An existing directory is fine; any other failure is not. */
bool makePrivateDirectory(const std::string& path)
{
    // The mode 0700 is for a directory made here; one that exists already keeps its own.
    // file_exists alone is not enough, because a plain file can hold the name too, so IsDirectory
    // decides.
    const std::error_code error = platform::MakeDirectory(path, 0700);
    return !error || (error == std::errc::file_exists && platform::IsDirectory(path));
}

bool userLogsDirectory(std::string& path)
{
    // An empty home is refused first, otherwise the paths below would start at the root as
    // "/Library/Logs". The parent has to come before the child, and the || chain stops at the
    // first failure.
    std::string home = platform::HomeDirectory();
    if (home.empty() || !makePrivateDirectory(home + "/Library") ||
        !makePrivateDirectory(home + "/Library/Logs")) {
        return false;
    }
    // Set only once both directories are there, so a failure leaves the caller's text alone.
    path = home + "/Library/Logs";
    return true;
}

bool basePath(const Location& location, std::string& path)
{
    switch (location.base) {
    case Base::Folder: return platform::LookUpKnownFolder(location.folder, path);
    case Base::Home: path = platform::HomeDirectory(); return !path.empty();
    case Base::Temporary: path = "/tmp"; return true;
    case Base::Bundle: return platform::HostBundlePath(path);
    // HostBundlePath fills path and GetParentDirectory then shortens it in place; the && keeps the
    // second step from running on a failed lookup.
    case Base::BundleParent: return platform::HostBundlePath(path) && GetParentDirectory(path);
    case Base::UserLogs: return userLogsDirectory(path);
    case Base::None: break;
    }
    return false;
}

}  // namespace

// Chains locationOf and basePath, then adds the fixed text. The base is looked up into a local
// string, so path keeps its old value whenever the result is false. Success does not mean that the
// directory exists: "/tmp", for one, is returned unchecked.
bool GetDirectoryPath(PathType type, std::string& path, void*)
{
    try {
        Location location = locationOf(type);
        std::string found;
        if (!basePath(location, found)) {
            return false;
        }
        path = found + location.appended;
        return true;
    } catch (const std::bad_alloc&) {
        return false;
    }
}

bool ConvertPathToOSPath(std::string& path)
{
    try {
        // Works on a copy so that running out of memory halfway cannot leave a half-converted
        // path. Backslashes are turned first, because StandardizePath has to see them as
        // separators. True is returned even when the path stayed as it was.
        std::string converted = path;
        StringUtils::Replace(converted, "\\", "/");
        path = platform::StandardizePath(converted);
    } catch (const std::bad_alloc&) {
        // The path stays as it was.
    }
    return true;
}

// Joins with one '/' at the seam: "/a" and "b", or "/a/" and "//b", both give "/a/b". An empty
// base or component is refused and base stays unchanged.
bool AppendPath(std::string& base, const std::string& component, void*)
{
    if (base.empty() || component.empty()) {
        return false;
    }
    try {
        // With a component made of slashes only, start is npos and nothing is appended, so "/a"
        // just becomes "/a/".
        size_t start = component.find_first_not_of('/');
        std::string joined = base;
        if (joined.back() != '/') {
            joined += '/';
        }
        if (start != std::string::npos) {
            joined.append(component, start, std::string::npos);
        }
        // swap cannot throw, so base holds either the whole joined path or its old text.
        base.swap(joined);
        return true;
    } catch (const std::bad_alloc&) {
        return false;
    }
}

bool RemoveSeparatorAtEnd(std::string& path)
{
    if (path.empty()) {
        return false;
    }
    // "/a/b//" becomes "/a/b". For a path of slashes only, such as "/", nothing else is found and
    // the path ends up empty, still with a result of true.
    size_t last = path.find_last_not_of('/');
    path.erase(last == std::string::npos ? 0 : last + 1);
    return true;
}

// Edits the path in place, which lets basePath run it directly on the result of HostBundlePath.
bool GetParentDirectory(std::string& path)
{
    if (path.empty()) {
        return false;
    }
    try {
        path = platform::ParentPart(path);
        return true;
    } catch (const std::bad_alloc&) {
        return false;
    }
}

// Takes what follows the last slash: "/a/b.txt" gives "b.txt" and "/a/" gives an empty name.
// Without a slash, name is not written and the result is still true.
bool GetFileNameFromPath(const std::string& path, std::string& name, void*)
{
    size_t slash = path.rfind('/');
    if (slash != std::string::npos) {
        try {
            name = path.substr(slash + 1);
        } catch (const std::bad_alloc&) {
            return false;
        }
    }
    return true;
}

bool getAbsoluteFilePath(const std::string& path, std::string& absolute)
{
    try {
        std::string resolved = platform::ResolvedPath(path);
        if (resolved.empty()) {
            // The unresolved input is handed back together with false, so the return value, not
            // the text, tells whether the path was resolved.
            absolute = path;
            return false;
        }
        absolute.swap(resolved);
        return true;
    } catch (const std::bad_alloc&) {
        return false;
    }
}

}  // namespace FileUtils
}  // namespace PelixUtils
