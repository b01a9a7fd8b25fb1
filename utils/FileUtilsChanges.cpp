// Creating, copying, renaming and removing; whole-file writes, modes, the
// hidden flag and the file browser.

#include <VerdlesPanel/utils/FileUtils.h>

#include <VerdlesPanel/utils/UtilsLog.h>
#include <VerdlesPanel/utils/internal/LogForwarding.h>
#include <VerdlesPanel/utils/platform/PlatformServices.h>
#include <VerdlesPanel/utils/platform/linux/LinuxSupport.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <memory>
#include <new>

namespace PelixUtils {
namespace FileUtils {

namespace {

namespace fs = std::filesystem;
namespace platform = PelixUtils::Platform;

constexpr const char* kComponent = "FileUtils";

// False both for an empty directory and for one whose names ListDirectoryNames fails to list, so
// DeleteDirectoryAtPath goes on to the removal in either case.
bool hasEntries(const std::string& path)
{
    std::vector<std::string> names;
    return platform::ListDirectoryNames(path, names) && !names.empty();
}

/* Whether deleting the non-directory at `path` would succeed: its
   directory is writable and searchable, and a sticky directory lets us. */
bool couldUnlink(const std::string& path, const struct stat& item)
{
    std::string parent = platform::ParentPart(path);
    struct stat directory;
    // Unlinking needs rights on the directory, not on the item. AT_EACCESS asks for the effective
    // ids, which the kernel also uses for the unlink; plain access would test the real ones. stat
    // follows a symlinked parent to the directory that really holds the item.
    if (::faccessat(AT_FDCWD, parent.c_str(), W_OK | X_OK, AT_EACCESS) != 0 ||
        ::stat(parent.c_str(), &directory) != 0) {
        return false;
    }
    uid_t self = ::geteuid();
    // With the sticky bit set, only root, the item's owner or the directory's owner may unlink. In
    // a directory of mode 1777 owned by uid 0, uid 1001 gets false for a file of uid 1000, and uid
    // 1000 gets true.
    return !(directory.st_mode & S_ISVTX) || self == 0 || self == item.st_uid ||
           self == directory.st_uid;
}

/* The copy keeps the old destination until it is complete. This checks,
   beforehand, what removing the destination first would have found: an
   existing directory is removed (only an empty one can be), anything else
   must be removable. */
bool destinationCanBeReplaced(const std::string& destination)
{
    struct stat item;
    // lstat looks at a symlink itself, so a dangling link counts as an existing item. A missing
    // destination needs no replacing; another error, such as EACCES, refuses the copy.
    if (::lstat(destination.c_str(), &item) != 0) {
        return errno == ENOENT;
    }
    if (S_ISDIR(item.st_mode)) {
        // DeleteFileAtPath ends in ::remove, which acts as rmdir on a directory and so fails on
        // one with entries.
        return DeleteFileAtPath(destination, false, nullptr);
    }
    return couldUnlink(destination, item);
}

}  // namespace

// Works from the top down: the call recurses to the deepest existing ancestor, then makes each
// level on the way back. With only /a present, /a/b/c makes /a/b first. With inheritOwner each new
// level copies its parent's owner, so the owner of /a reaches c through b.
bool CreateDirectoryAtPath(const std::string& path, bool inheritOwner, void* logger)
{
    if (path.empty()) {
        return false;
    }
    bool isDirectory = false;
    if (PathExists(path, isDirectory)) {
        return isDirectory;
    }
    std::string parent = path;
    if (!GetParentDirectory(parent) || !CreateDirectoryAtPath(parent, inheritOwner, logger)) {
        return false;
    }
    if (::mkdir(path.c_str(), 0775) != 0) {
        return false;
    }
    if (inheritOwner) {
        // mkdir masks its mode with the umask: 0775 under umask 022 becomes 0755. The chmod
        // restores the group write bit, and if it fails the new directory is taken away again.
        if (::chmod(path.c_str(), 0775) != 0) {
            ::rmdir(path.c_str());
            return false;
        }
        struct stat owner;
        // For a symlinked parent lstat reports the owner of the link, not of the directory behind
        // it, so no owner is copied then.
        if (::lstat(parent.c_str(), &owner) == 0 && !S_ISLNK(owner.st_mode) &&
            ::chown(path.c_str(), owner.st_uid, owner.st_gid) != 0) {
            // Best effort: the directory exists and is usable without it.
        }
    }
    return true;
}

bool DeleteDirectoryAtPath(const std::string& path, std::string&, bool recursive, bool,
                           void* logger, bool logSuccess)
{
    if (path.empty() || (!recursive && hasEntries(path))) {
        return false;
    }
    std::error_code error;
    struct stat st;
    // remove_all reports no error for a path that does not exist. The lstat before it turns a
    // missing directory into a logged failure.
    if (::lstat(path.c_str(), &st) != 0) {
        error.assign(errno, std::generic_category());
    } else {
        // The error_code overload may still throw bad_alloc, which is folded into the same error
        // path.
        try {
            fs::remove_all(path, error);
        } catch (const std::bad_alloc&) {
            error = std::make_error_code(std::errc::not_enough_memory);
        }
    }
    if (error) {
        PELIX_UTILS_LOG(logger, kHostLogError, kComponent, "Failed to remove file. Error: %s",
                        std::strerror(error.value()));
        return false;
    }
    if (logSuccess) {
        PELIX_UTILS_LOG(logger, kHostLogNote, kComponent,
                        "Successfully deleted directory from path: %s. Recursive: %d",
                        path.c_str(), recursive ? 1 : 0);
    }
    return true;
}

// A missing path counts as deleted, so a repeated call succeeds. Other lstat errors fall through
// to ::remove, whose result decides. An empty directory is removed too, which
// destinationCanBeReplaced relies on.
bool DeleteFileAtPath(const std::string& path, bool, void*)
{
    struct stat st;
    if (::lstat(path.c_str(), &st) != 0 && errno == ENOENT) {
        return true;
    }
    return ::remove(path.c_str()) == 0;
}

// rename swaps an existing destination file in one step, whatever the unnamed flag says. It cannot
// cross file systems: that fails with EXDEV and is logged.
bool RenamePathToPath(const std::string& from, const std::string& to, bool, void* logger)
{
    if (::rename(from.c_str(), to.c_str()) == 0) {
        return true;
    }
    // Saved at once, because later calls may change errno.
    int error = errno;
    PELIX_UTILS_LOG(logger, kHostLogFailure, kComponent,
                    "Failed to rename Error code (%d:%s) the directory from %s to %s.", error,
                    std::strerror(error), from.c_str(), to.c_str());
    return false;
}

bool CopyFileFromSourceToDestination(const std::string& source, const std::string& destination,
                                     bool overwrite, bool, bool, void* logger)
{
    try {
        bool sourceIsDirectory = false;
        // The source is looked at before the destination, because destinationCanBeReplaced may
        // already remove an empty directory. A missing source therefore leaves the destination
        // alone.
        bool replace = overwrite && PathExists(source, sourceIsDirectory) && !sourceIsDirectory;
        if (replace && !destinationCanBeReplaced(destination)) {
            PELIX_UTILS_LOG(logger, kHostLogFailure, kComponent, "Unable to delete destination file '%s'.",
                            destination.c_str());
            return false;
        }
        std::string parent = destination;
        if (GetParentDirectory(parent)) {
            // The result is not used: whether the copy worked is decided by CopyItem alone.
            CreateDirectoryAtPath(parent, false, logger);
        }
        if (platform::CopyItem(source, destination, replace)) {
            return true;
        }
    } catch (const std::bad_alloc&) {
        // Reported as a failed copy below.
    }
    PELIX_UTILS_LOG(logger, kHostLogFailure, kComponent, "Error Failed to copy src file '%s' to dst file '%s'.",
                    source.c_str(), destination.c_str());
    return false;
}

bool utilCopySrcFolderToDstFolder(const std::string& source, const std::string& destination,
                                  bool)
{
    try {
        const std::string& ditto = platform::CurrentSettings().dittoPath;
        // Both the tool and the source directory must be there before a process is started; its
        // exit result of 0 is the only success.
        if (!platform::IsRegularFile(ditto) || !platform::IsDirectory(source)) {
            return false;
        }
        return platform::RunTool(ditto, {"--noqtn", platform::ToolPathArgument(source),
                                         platform::ToolPathArgument(destination)}) == 0;
    } catch (const std::bad_alloc&) {
        return false;
    }
}

bool CreateFileWithContentAtPath(const std::string& path, const std::string& content, void*)
{
    return !path.empty() && platform::WriteFileAtomically(path, content);
}

bool FlushFileBuffers(const std::string&)
{
    return true;
}

bool SetMode(const std::string& path, int mode)
{
    return ::chmod(path.c_str(), static_cast<mode_t>(mode)) == 0;
}

bool HideDirectoryAtPath(const std::string& path, void* logger)
{
    if (!platform::IsDirectory(path)) {
        PELIX_UTILS_LOG(logger, kHostLogError, kComponent, "Directory to hide not present at location '%s'",
                        path.c_str());
        return false;
    }
    return platform::SetHiddenFlag(path, true);
}

bool UnHideDirectoryAtPath(const std::string& path, void* logger)
{
    if (!platform::IsDirectory(path)) {
        PELIX_UTILS_LOG(logger, kHostLogError, kComponent,
                        "Directory to unhide not present at location '%s'", path.c_str());
        return false;
    }
    return platform::SetHiddenFlag(path, false);
}

bool OpenDirectoryAtPath(const std::string& path, void* logger)
{
    if (!platform::IsDirectory(path)) {
        PELIX_UTILS_LOG(logger, kHostLogError, kComponent, "Directory to open not present at location '%s'",
                        path.c_str());
        return false;
    }
    // The result says that the directory was there and the request was passed on, not that a
    // window opened.
    platform::OpenInFileBrowser(path);
    return true;
}

}  // namespace FileUtils
}  // namespace PelixUtils
