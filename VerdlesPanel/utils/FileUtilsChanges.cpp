// Creating, copying, renaming and removing; whole-file writes, modes, the
// hidden flag and the file browser.

#include <VerdlesPanel/utils/FileUtils.h>

#include <VerdlesPanel/utils/UtilsLog.h>
#include <VerdlesPanel/utils/internal/LogForwarding.h>
#include <VerdlesPanel/utils/platform/PlatformServices.h>

#include <cstring>
#include <filesystem>
#include <new>
#include <system_error>

namespace PelixUtils {
namespace FileUtils {

namespace {

namespace fs = std::filesystem;
namespace platform = verdles::detail::Platform;

// FileUtils.h promises this component name for the log lines, so changing it changes what readers
// of the log see.
constexpr const char* kComponent = "FileUtils";

// False for a path that cannot be listed as well as for an empty directory, so false does not
// prove that a directory is there.
bool hasEntries(const std::string& path)
{
    std::vector<std::string> names;
    return platform::ListDirectoryNames(path, names) && !names.empty();
}

/* The copy keeps the old destination until it is complete. This checks,
   beforehand, what removing the destination first would have found: an
   existing directory is removed (only an empty one can be), anything else
   must be removable. */
bool destinationCanBeReplaced(const std::string& destination)
{
    platform::ItemInfo item;
    if (std::error_code error = platform::GetItemInfo(destination, false, item)) {
        // Nothing at the destination means nothing to replace, which is fine; another lookup error
        // refuses the copy because the state of the destination is unknown.
        return error == std::errc::no_such_file_or_directory;
    }
    if (item.kind == platform::ItemInfo::Kind::Directory) {
        // Unlike the check below, this really removes the empty directory, before the copy starts.
        // A directory with entries makes the removal fail and so the whole copy.
        return DeleteFileAtPath(destination, false, nullptr);
    }
    // Only asks whether removal would work; the old item stays in place until CopyItem swaps the
    // finished copy in.
    return platform::CouldRemoveItem(destination, item);
}

}  // namespace

// Works upwards by recursion until it meets something that exists, then creates downwards. For
// /a/b/c with only /a present, the call for /a returns true, then /a/b is made, then /a/b/c. The
// climb ends at "/" or ".", which GetParentDirectory gives for paths without further parents. A
// failure part way leaves the parents already made.
bool CreateDirectoryAtPath(const std::string& path, bool inheritOwner, void* logger)
{
    if (path.empty()) {
        return false;
    }
    bool isDirectory = false;
    if (PathExists(path, isDirectory)) {
        // An existing directory is accepted as it is, with its mode and owner unchanged even when
        // inheritOwner is set; an existing file stops the recursion with false.
        return isDirectory;
    }
    std::string parent = path;
    if (!GetParentDirectory(parent) || !CreateDirectoryAtPath(parent, inheritOwner, logger)) {
        return false;
    }
    if (platform::MakeDirectory(path, 0775)) {
        return false;
    }
    if (inheritOwner) {
        // The umask has already cut the mode given to MakeDirectory: with umask 022, 0775 becomes
        // 0755. Setting it again restores the group's write bit; if that fails, the new directory
        // is removed so that no directory with the wrong mode stays behind.
        if (!platform::SetMode(path, 0775)) {
            platform::RemoveDirectory(path);
            return false;
        }
        platform::ItemInfo owner;
        if (!platform::GetItemInfo(parent, false, owner) &&
            owner.kind != platform::ItemInfo::Kind::SymbolicLink &&
            !platform::SetOwner(path, owner.ownerID, owner.groupID)) {
            // Best effort: the directory exists and is usable without it.
        }
    }
    return true;
}

bool DeleteDirectoryAtPath(const std::string& path, std::string&, bool recursive, bool, void* logger,
                           bool logSuccess)
{
    if (path.empty() || (!recursive && hasEntries(path))) {
        return false;
    }
    platform::ItemInfo item;
    // Only the error matters here, not the item. remove_all treats a missing path as success with
    // nothing removed, so without this lookup deleting a missing directory would return true.
    std::error_code error = platform::GetItemInfo(path, false, item);
    if (!error) {
        try {
            fs::remove_all(path, error);
        } catch (const std::bad_alloc&) {
            // The error_code form of remove_all can still throw when memory runs out. Turning that
            // into an error code lets the branch below log and report it like other failures.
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
                        "Successfully deleted directory from path: %s. Recursive: %d", path.c_str(),
                        recursive ? 1 : 0);
    }
    return true;
}

bool DeleteFileAtPath(const std::string& path, bool, void*)
{
    platform::ItemInfo item;
    // Only "no such file" counts as already deleted. After another lookup error the removal is
    // still tried, and its result decides.
    if (platform::GetItemInfo(path, false, item) == std::errc::no_such_file_or_directory) {
        return true;
    }
    return platform::RemoveItem(path);
}

bool RenamePathToPath(const std::string& from, const std::string& to, bool, void* logger)
{
    const std::error_code error = platform::RenameItem(from, to);
    if (!error) {
        return true;
    }
    PELIX_UTILS_LOG(logger, kHostLogFailure, kComponent,
                    "Failed to rename Error code (%d:%s) the directory from %s to %s.", error.value(),
                    std::strerror(error.value()), from.c_str(), to.c_str());
    return false;
}

bool CopyFileFromSourceToDestination(const std::string& source, const std::string& destination,
                                     bool overwrite, bool, bool, void* logger)
{
    try {
        bool sourceIsDirectory = false;
        // The order of the operands matters: PathExists fills sourceIsDirectory before it is read.
        // A missing source or a directory gives false, so the destination is not touched on behalf
        // of a copy that could not replace it.
        bool replace = overwrite && PathExists(source, sourceIsDirectory) && !sourceIsDirectory;
        if (replace && !destinationCanBeReplaced(destination)) {
            PELIX_UTILS_LOG(logger, kHostLogFailure, kComponent, "Unable to delete destination file '%s'.",
                            destination.c_str());
            return false;
        }
        std::string parent = destination;
        // The result of creating the parent is not checked, as CopyItem decides success. A
        // destination without a parent path, such as an empty one, skips the step.
        if (GetParentDirectory(parent)) {
            CreateDirectoryAtPath(parent, false, logger);
        }
        if (platform::CopyItem(source, destination, replace)) {
            return true;
        }
    } catch (const std::bad_alloc&) {
        // Reported as a failed copy below.
    }
    // Reached both when CopyItem fails and when memory ran out above, so either case logs one line
    // and returns false.
    PELIX_UTILS_LOG(logger, kHostLogFailure, kComponent,
                    "Error Failed to copy src file '%s' to dst file '%s'.", source.c_str(),
                    destination.c_str());
    return false;
}

bool utilCopySrcFolderToDstFolder(const std::string& source, const std::string& destination, bool)
{
    try {
        const std::string& ditto = platform::CurrentSettings().dittoPath;
        if (!platform::IsRegularFile(ditto) || !platform::IsDirectory(source)) {
            return false;
        }
        // Success is exit status 0; other results of the tool count as failure. An existing
        // destination may already hold part of the contents by then.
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
    // The qualifier is needed: a plain SetMode would find this function again and recurse. The
    // cast keeps modes from 0 up unchanged, while a negative one wraps to a large unsigned value.
    return platform::SetMode(path, static_cast<unsigned int>(mode));
}

bool HideDirectoryAtPath(const std::string& path, void* logger)
{
    if (!platform::IsDirectory(path)) {
        PELIX_UTILS_LOG(logger, kHostLogError, kComponent, "Directory to hide not present at location '%s'",
                        path.c_str());
        return false;
    }
    // Same call as in UnHideDirectoryAtPath, where the flag is false; keep the two in step.
    return platform::SetHiddenFlag(path, true);
}

bool UnHideDirectoryAtPath(const std::string& path, void* logger)
{
    if (!platform::IsDirectory(path)) {
        PELIX_UTILS_LOG(logger, kHostLogError, kComponent, "Directory to unhide not present at location '%s'",
                        path.c_str());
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
    platform::OpenInFileBrowser(path);
    return true;
}

}  // namespace FileUtils
}  // namespace PelixUtils
