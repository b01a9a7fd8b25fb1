/* FileUtils.h — stateless functions over the file system: well-known
 * directories, path text, existence and emptiness, volumes and network
 * drives, creating, listing, copying, renaming and deleting, whole-file
 * reads and writes, permissions, the hidden flag, and opening a directory
 * in the desktop's file browser.
 *
 * Paths are UTF-8 with "/" as separator. Functions return true on success
 * and false on failure and never throw. The trailing `void* logger` is a
 * PelixUtils::UtilsLogger* or null (see utils/UtilsLog.h); only the
 * functions that say so write lines, with component "FileUtils". Outputs
 * are changed only on success unless a function says otherwise. Arguments
 * documented as "no effect" are kept for callers written against them.
 *
 *   std::string dir;
 *   if (PelixUtils::FileUtils::GetDirectoryPath(
 *           PelixUtils::FileUtils::kUserVornelDirectory, dir, nullptr))
 *       PelixUtils::FileUtils::AppendPath(dir, "cache", nullptr);
 */
#ifndef VERDLES_UTILS_FILEUTILS_H
#define VERDLES_UTILS_FILEUTILS_H

#include <VerdlesPanel/utils/VerdlesExport.h>

#include <string>
#include <vector>

namespace PelixUtils {
namespace FileUtils {

/* Well-known directories. Values are stable; 1, 4-8, 11 and 14 name
   nothing. Where each lies on Linux: README.md, "Known folders on Linux". */
enum PathType : int {
    kApplicationsDirectory = 0,
    kLocalApplicationSupportDirectory = 2,
    kApplicationSupportDirectory = 3,
    kUserHomeDirectory = 9,
    kUserDocumentsDirectory = 10,           // console user's
    kUserApplicationSupportDirectory = 12,  // console user's
    kSharedUserDataDirectory = 13,
    kTemporaryDirectory = 15,
    kHostApplicationBundle = 16,
    kHostApplicationParentDirectory = 17,
    kLocalVornelDirectory = 18,
    kUserVornelDirectory = 19,
    kSharedVornelDirectory = 20,
    kLocalPelixDirectory = 21,
    kUserPelixDirectory = 22,
    kSharedPelixDirectory = 23,
    kApplicationManagerDirectory = 24,
    kLocalKobexDirectory = 25,
    kUserKobexDirectory = 26,
    kTuvoRefsDirectory = 27,
    kWembaRefsDirectory = 28,
    kDesktopCommonDirectory = 29,
    kHalmoraDirectory = 30,
    kLocalPreferencesDirectory = 31,
    kUserLogsDirectory = 32,
};

/* ---- Locations and path text ---- */

/* Sets `path` to the directory `type` names, creating a missing standard
   folder. False, `path` untouched, for a value that names nothing or a
   folder that cannot be found or created. */
VERDLES_EXPORT bool GetDirectoryPath(PathType type, std::string& path, void* logger = nullptr);

/* Backslashes become "/", then the path is standardised: a leading "~" is
   the home directory, empty and "." components go, ".." in an absolute path
   removes the component before it, a trailing "/" goes. Always true. */
VERDLES_EXPORT bool ConvertPathToOSPath(std::string& path);

/* base + "/" + component, with every leading "/" of the component dropped
   and no "/" doubled at the join. False when either is empty. */
VERDLES_EXPORT bool AppendPath(std::string& base, const std::string& component, void* logger = nullptr);

/* Drops every trailing "/" ("/" becomes empty). False for an empty path. */
VERDLES_EXPORT bool RemoveSeparatorAtEnd(std::string& path);

/* Replaces the path by its POSIX dirname: /a/b gives /a, a gives ".", "/"
   stays, /a/b/ gives /a. False for an empty path. */
VERDLES_EXPORT bool GetParentDirectory(std::string& path);

/* `name` = the text after the last "/" (empty when the path ends with "/");
   a path without "/" leaves `name` as it was. Always true. */
VERDLES_EXPORT bool GetFileNameFromPath(const std::string& path, std::string& name, void* logger = nullptr);

/* The path with symbolic links, "." and ".." resolved (realpath). On
   failure `absolute` = `path` and the result is false. */
VERDLES_EXPORT bool getAbsoluteFilePath(const std::string& path, std::string& absolute);

/* ---- Tests and queries ---- */

/* A file or directory exists at `path` (symbolic links followed). */
VERDLES_EXPORT bool PathExists(const std::string& path, void* logger = nullptr);
/* As above; `isDirectory` = it exists and is a directory. */
VERDLES_EXPORT bool PathExists(const std::string& path, bool& isDirectory, void* logger = nullptr);

/* True for a directory with no entries, or only ".DS_Store"; false for an
   empty path, one that cannot be listed, or any other content. */
VERDLES_EXPORT bool isDirectoryEmpty(const std::string& path);

/* `size` = 0, then the item's size in bytes when it can be read. */
VERDLES_EXPORT bool GetFileSize(const std::string& path, unsigned long long& size);

/* The name of the volume holding an absolute path: its file-system label,
   else the last component of its mount point. A missing path is looked up
   through its nearest existing parent. */
VERDLES_EXPORT bool GetVolumeNameOfPath(const std::string& path, std::string& volumeName,
                                        void* logger = nullptr);

/* True when the existing `path` lies on a network file system. */
VERDLES_EXPORT bool isPathANetworkDrive(const std::string& path);

/* ---- Creating, changing and removing ---- */

/* Creates the directory and its missing parents with mode 0775 (less the
   umask). True when a directory is there at the end; false when something
   else is. With `inheritOwner`, each new directory gets mode 0775 exactly
   and its parent's owner and group (unless the parent is a symbolic link). */
VERDLES_EXPORT bool CreateDirectoryAtPath(const std::string& path, bool inheritOwner, void* logger = nullptr);

/* Removes the directory with everything below it; without `recursive` only
   when it is empty (a non-empty one gives false, silently). Logs a failed
   removal (40) and, with `logSuccess`, a success (30). The second and fourth
   arguments have no effect. */
VERDLES_EXPORT bool DeleteDirectoryAtPath(const std::string& path, std::string& unused, bool recursive,
                                          bool unusedFlag, void* logger = nullptr, bool logSuccess = false);

/* True when nothing is at `path`; else removes the file, link or empty
   directory there and returns whether that worked. The flag has no effect. */
VERDLES_EXPORT bool DeleteFileAtPath(const std::string& path, bool unusedFlag = false,
                                     void* logger = nullptr);

/* rename(2); a failure is logged (50). The flag has no effect. */
VERDLES_EXPORT bool RenamePathToPath(const std::string& from, const std::string& to, bool unusedFlag = false,
                                     void* logger = nullptr);

/* Copies a file, link or directory tree, creating the destination's parent.
   The copy is built beside the destination and moved into place only when
   complete, so a failed copy never leaves a partial item nor loses the old
   one. With `overwrite` an existing file destination is replaced (a source
   directory never replaces anything); otherwise an existing destination
   fails the copy. Failures are logged (50). The fourth and fifth arguments
   have no effect. */
VERDLES_EXPORT bool CopyFileFromSourceToDestination(const std::string& source, const std::string& destination,
                                                    bool overwrite, bool unusedFlag1 = false,
                                                    bool unusedFlag2 = false, void* logger = nullptr);

/* Copies the contents of the directory `source` into `destination` with
   the system's ditto tool; false when the tool or the source directory is
   missing, or the tool fails. The flag has no effect. */
VERDLES_EXPORT bool utilCopySrcFolderToDstFolder(const std::string& source, const std::string& destination,
                                                 bool unusedFlag = false);

/* Writes `content` to `path` atomically (a temporary beside it, flushed,
   renamed over it); on failure any old file is left as it was. False for
   an empty path. */
VERDLES_EXPORT bool CreateFileWithContentAtPath(const std::string& path, const std::string& content,
                                                void* logger = nullptr);

/* Does nothing: whole-file writes are already flushed. True. */
VERDLES_EXPORT bool FlushFileBuffers(const std::string& path);

/* chmod(2); true when it worked. */
VERDLES_EXPORT bool SetMode(const std::string& path, int mode);

/* Hides or shows an existing directory in the desktop's file manager (the
   ".hidden" list of its parent). True when the list could be read; a
   missing directory is logged (40) and gives false. */
VERDLES_EXPORT bool HideDirectoryAtPath(const std::string& path, void* logger = nullptr);
VERDLES_EXPORT bool UnHideDirectoryAtPath(const std::string& path, void* logger = nullptr);

/* Asks the desktop to open an existing directory in its file browser; true
   without waiting for the desktop's verdict. A missing directory is logged
   (40) and gives false. */
VERDLES_EXPORT bool OpenDirectoryAtPath(const std::string& path, void* logger = nullptr);

/* ---- Listing and reading ---- */

/* Appends directory + "/" + entry for the entries below `directory`: with
   `recursive` every file and directory at every depth (a directory before
   its contents, links not followed); without it only the top-level entries
   that are not directories. `paths` is not cleared. Always true. */
VERDLES_EXPORT bool GetFilePathsAtPath(const std::string& directory, std::vector<std::string>& paths,
                                       bool recursive, void* logger = nullptr);

/* As GetFilePathsAtPath, keeping the entries whose path relative to
   `directory` is longer than the suffix and ends with it; the suffix is the
   extension with "." in front unless it has one ("txt" and ".txt" agree).
   Case-sensitive; recursive listings include matching directories. */
VERDLES_EXPORT bool GetFilePathsWithExtensionAtPath(const std::string& directory,
                                                    const std::string& extension,
                                                    std::vector<std::string>& paths, bool recursive,
                                                    void* logger = nullptr);

/* The whole file as UTF-8 text: read as UTF-8, else as UTF-16 with a
   byte-order mark. False for a missing or unreadable file, one that is not
   a regular file (a FIFO or device is refused without waiting on it), one
   larger than 64 MiB, or invalid text. */
VERDLES_EXPORT bool LoadContentOfFileAtPath(const std::string& path, std::string& content,
                                            void* logger = nullptr);

/* `data` = the first min(size, maxBytes) bytes of the file (cleared first).
   False when the file cannot be opened or read or is not a regular file;
   an empty file gives true and no bytes. */
VERDLES_EXPORT bool LoadContentOfFileAtPath(const std::string& path, unsigned long maxBytes,
                                            std::vector<char>& data, void* logger = nullptr);

}  // namespace FileUtils
}  // namespace PelixUtils

/* ---- Disk images, bundles and library versions ----
 * The disk-image tool is the setting verdles::detail::Platform::CurrentSettings().hdiutilPath
 * (default "/usr/bin/hdiutil"); image paths and mount points reach it as
 * single arguments, a relative one beginning with "-" as "./-...". Property
 * lists are read in XML and binary form: Info.plist files and embedded
 * lists up to 128 KiB, the tool's report up to 16 MiB. A list nested more
 * than 64 levels deep, an XML dictionary of more than 4096 entries, XML
 * text whose character references would cost more than linear time to
 * replace, or a binary list whose shared arrays and dictionaries expand to
 * more objects than it has room for references is refused with a line (40) "Error Property list refused: ..."
 * (GetBundleExecutablePath writes it to the utility log globals) and read
 * as no list. These functions log with component "FileUtils". */
#include <VerdlesPanel/utils/StringUtils.h>

namespace PelixUtils {
namespace FileUtils {

/* Attaches the image read-only at `requestedMountPoint`: on success
   `mountPoint` = it and `mountedHere` = true. When the attach fails,
   `mountPoint` is cleared and the tool's list of attached images is
   searched for the image (both paths standardised); where it is attached
   already, `mountPoint` = its first mount point and `mountedHere` = false.
   True when `mountPoint` ends up non-empty. `requestedMountPoint` is not
   changed; the flag has no effect. */
VERDLES_EXPORT bool MountDmgAtPath(const std::string& imagePath, std::string& requestedMountPoint,
                                   std::string& mountPoint, bool unusedFlag, bool& mountedHere,
                                   void* logger = nullptr);

/* Detaches the image mounted at `mountPoint`; true when the tool succeeded. */
VERDLES_EXPORT bool UnmountDmgAtPath(const std::string& mountPoint, void* logger = nullptr);

/* For a bundle (a directory whose Contents/Info.plist names its
   CFBundleExecutable, a file in Contents/MacOS/): `executablePath` = the
   executable's absolute path, true. Otherwise false, output untouched. */
VERDLES_EXPORT bool GetBundleExecutablePath(const std::string& bundlePath, std::string& executablePath);

/* Reads CFBundleVersion from the property list in the "__info_plist"
   section of the "__TEXT" segment of a 32-bit library image and parses it
   into `version` (components absent from the text keep their values).
   Other images (64-bit, multi-architecture, malformed) give false. */
VERDLES_EXPORT bool GetDynamicLibraryVersion(const std::string& libraryPath,
                                             StringUtils::PackageVersion& version, void* logger = nullptr);

}  // namespace FileUtils
}  // namespace PelixUtils

#endif  // VERDLES_UTILS_FILEUTILS_H
