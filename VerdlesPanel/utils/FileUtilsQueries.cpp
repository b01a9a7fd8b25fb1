// Existence, emptiness, sizes, volumes, listings and reads.

#include <VerdlesPanel/utils/FileUtils.h>

#include <VerdlesPanel/utils/platform/PlatformServices.h>

#include <filesystem>
#include <functional>
#include <new>

namespace PelixUtils {
namespace FileUtils {

namespace {

namespace fs = std::filesystem;
namespace platform = verdles::detail::Platform;

/* Called with each entry's path relative to the listed directory and
   whether it is a directory (links are not). */
using EntryVisitor = std::function<void(const std::string& relative, bool isDirectory)>;

/* Visits the entries below `directory` in the order the system lists them,
   each directory before its contents when `recursive`. Directories that
   cannot be read are skipped. */
void walk(const std::string& directory, const std::string& prefix, bool recursive, const EntryVisitor& visit)
{
    std::error_code error;
    // The error_code forms report a failure instead of throwing. Each level of the recursion has
    // its own error, so a subdirectory that fails ends its own loop while the parent's listing
    // goes on.
    fs::directory_iterator entries(directory, error);
    for (; !error && entries != fs::directory_iterator(); entries.increment(error)) {
        std::string name = entries->path().filename().string();
        // The prefix grows with the depth: "a" at the top level, then "a/b" for an entry inside
        // it.
        std::string relative = prefix.empty() ? name : prefix + "/" + name;
        std::error_code typeError;
        // symlink_status looks at the link itself, so a link to a directory is not entered and
        // cannot lead the recursion in circles. A failed query goes to typeError, which does not
        // end the loop; the entry is then visited as a non-directory.
        bool isDirectory = entries->symlink_status(typeError).type() == fs::file_type::directory;
        visit(relative, isDirectory);
        if (recursive && isDirectory) {
            walk(directory + "/" + name, relative, recursive, visit);
        }
    }
}

/* Entries the listing functions report: everything when recursive, else
   the top level's non-directories. */
void listEntries(const std::string& directory, bool recursive, const EntryVisitor& visit)
{
    // The filter only decides what is reported; walk itself decides where to descend. Capturing by
    // reference is fine because walk has finished calling the lambda when it returns.
    walk(directory, "", recursive, [&](const std::string& relative, bool isDirectory) {
        if (recursive || !isDirectory) {
            visit(relative, isDirectory);
        }
    });
}

bool endsWith(const std::string& text, const std::string& suffix)
{
    // The size test must come first: with a longer suffix the unsigned subtraction would wrap to a
    // huge position and compare would throw.
    return text.size() >= suffix.size() &&
           text.compare(text.size() - suffix.size(), suffix.size(), suffix) == 0;
}

}  // namespace

bool PathExists(const std::string& path, void*)
{
    platform::ItemInfo item;
    // GetItemInfo returns an error, hence the negation. Whatever the reason for a failure, the
    // path counts as not existing.
    return !platform::GetItemInfo(path, true, item);
}

bool PathExists(const std::string& path, bool& isDirectory, void*)
{
    platform::ItemInfo item;
    bool exists = !platform::GetItemInfo(path, true, item);
    // Written in either case, and false when the item was not found; item.kind is read only after
    // a successful query.
    isDirectory = exists && item.kind == platform::ItemInfo::Kind::Directory;
    return exists;
}

// False also covers an empty path and a directory that cannot be listed, so it does not prove that
// there are contents.
bool isDirectoryEmpty(const std::string& path)
{
    if (path.empty()) {
        return false;
    }
    std::vector<std::string> names;
    if (!platform::ListDirectoryNames(path, names)) {
        return false;
    }
    // Finder leaves .DS_Store in folders it shows, so a directory holding nothing else counts as
    // empty. A plain rmdir would still refuse such a directory.
    return names.empty() || (names.size() == 1 && names[0] == ".DS_Store");
}

bool GetFileSize(const std::string& path, unsigned long long& size)
{
    // Cleared first, so a failed query leaves 0. An empty file gives 0 as well, but with true.
    size = 0;
    platform::ItemInfo item;
    if (platform::GetItemInfo(path, true, item)) {
        return false;
    }
    size = item.size;
    return true;
}

bool GetVolumeNameOfPath(const std::string& path, std::string& volumeName, void*)
{
    // Only absolute paths are accepted. volumeName is replaced only on success, and a mount
    // without a name counts as a failure.
    if (path.empty() || path[0] != '/') {
        return false;
    }
    try {
        platform::MountEntry mount;
        if (!platform::FindMountOfPath(path, true, mount)) {
            return false;
        }
        std::string name = platform::VolumeName(mount);
        if (name.empty()) {
            return false;
        }
        volumeName.swap(name);
        return true;
    } catch (const std::bad_alloc&) {
        return false;
    }
}

bool isPathANetworkDrive(const std::string& path)
{
    platform::MountEntry mount;
    // False also when no mount is found for the path.
    return !path.empty() && platform::FindMountOfPath(path, false, mount) && platform::IsNetworkMount(mount);
}

// Adds to paths without clearing it. A directory that cannot be read adds nothing and still gives
// true. When recursive, directories are listed along with files.
bool GetFilePathsAtPath(const std::string& directory, std::vector<std::string>& paths, bool recursive,
                        void* logger)
{
    try {
        listEntries(directory, recursive, [&](const std::string& relative, bool) {
            std::string full = directory;
            AppendPath(full, relative, logger);
            paths.push_back(full);
        });
    } catch (const std::bad_alloc&) {
        // What was listed so far stays.
    }
    return true;
}

bool GetFilePathsWithExtensionAtPath(const std::string& directory, const std::string& extension,
                                     std::vector<std::string>& paths, bool recursive, void* logger)
{
    try {
        // "txt" and ".txt" both become ".txt", so callers may pass either form.
        const std::string suffix = !extension.empty() && extension[0] == '.' ? extension : "." + extension;
        listEntries(directory, recursive, [&](const std::string& relative, bool) {
            // The strict size test leaves out a top-level entry named just ".txt". The comparison
            // is case-sensitive, and in a recursive listing a directory called "b.txt" matches
            // too.
            if (relative.size() > suffix.size() && endsWith(relative, suffix)) {
                std::string full = directory;
                AppendPath(full, relative, logger);
                paths.push_back(full);
            }
        });
    } catch (const std::bad_alloc&) {
        // What was listed so far stays.
    }
    return true;
}

bool LoadContentOfFileAtPath(const std::string& path, std::string& content, void*)
{
    // For a missing path ReadTextFile is not called, so content keeps its old value.
    return PathExists(path) && platform::ReadTextFile(path, content);
}

// A caller that must notice oversized files passes its cap plus one: bundleExecutablePath asks for
// 131073 bytes, and its parse step refuses anything above 131072.
bool LoadContentOfFileAtPath(const std::string& path, unsigned long maxBytes, std::vector<char>& data, void*)
{
    return platform::ReadFileStart(path, maxBytes, data);
}

}  // namespace FileUtils
}  // namespace PelixUtils
