/* PlatformServices.h — the operating-system services under the file
 * utilities, in one place so that another system's layer can stand beside
 * this one. The Linux implementation lives in utils/platform/linux/; the
 * file utilities include no system header of their own and reach the
 * operating system only through this header.
 *
 * Not installed and not exported: only the utilities of this library call
 * it. The functions with a bool or error-code result never throw; those
 * returning a std::string may throw std::bad_alloc and nothing else.
 *
 *   std::string out;
 *   int status = verdles::detail::Platform::RunTool(
 *       verdles::detail::Platform::CurrentSettings().dittoPath,
 *       {"--noqtn", verdles::detail::Platform::ToolPathArgument(src), ...}, &out);
 *
 * Mappings on Linux
 * -----------------
 * Known folders (FileUtils::GetDirectoryPath). "Console user" is the user of
 * the active graphical session on logind's seat0 (read from
 * <logind>/seats/seat0 and <logind>/sessions/<id>, no tools run); with no
 * such session, or when the process is neither root nor that user, it is
 * the current user. For the current user $HOME, $XDG_DATA_HOME and
 * $XDG_CONFIG_HOME apply (relative XDG values are ignored, as the XDG rules
 * say); for another user, that user's home from the password database and
 * the XDG defaults below it. A root process computes and creates the
 * console user's folders with its effective user and group switched to
 * that user's for the one lookup (process-wide: other threads that depend
 * on the effective ids at that moment see the switch). Folders marked "created" are made, with
 * their missing parents, when absent; a lookup whose folder cannot be
 * found or created fails, and GetDirectoryPath then returns false with its
 * output untouched.
 *
 *   value  yields on Linux                                       created
 *   0      /opt                                                  yes
 *   2, 3   /var/lib                                              yes
 *   9      $HOME (else the password database's home)             no
 *   10     console user's XDG documents folder: XDG_DOCUMENTS_DIR
 *          of <config home>/user-dirs.dirs, else <home>/Documents yes (0755)
 *   12     console user's XDG data home: $XDG_DATA_HOME, else
 *          <home>/.local/share                                   yes (0700)
 *   13     /usr/local/share                                      yes
 *   15     /tmp                                                  no
 *   16     the directory ending in ".app" whose Contents/MacOS/
 *          holds the running executable (/proc/self/exe), else
 *          the executable's own full path                        no
 *   17     the directory holding the value of 16                 no
 *   18     /var/lib/Vornel
 *   19     <value 12>/Vornel
 *   20     /usr/local/share/Vornel
 *   21     /var/lib/Vornel/Pelix
 *   22     <value 12>/Vornel/Pelix
 *   23     /usr/local/share/Vornel/Pelix
 *   24     /opt/Vornel Application Manager/
 *   25     /var/lib/Vornel/Pelix/Kobex
 *   26     <value 12>/Vornel/Pelix/Kobex
 *   27     /var/lib/Vornel/VornelApplicationManager/TuvoRefs
 *   28     /var/lib/Vornel/WembaRefs
 *   29     /var/lib/Vornel/Vornel Desktop Common
 *   30     /opt/Vornel Halmora/
 *   31     /etc                                                  yes
 *   32     $HOME/Library/Logs (and $HOME/Library), each made
 *          with mode 0700 when missing                           yes (0700)
 *   1, 4-8, 11, 14 and values outside 0-32 name nothing.
 * The appended texts of 18-30 are added by FileUtils, not created.
 *
 * Hidden flag: the desktop convention of a ".hidden" file in the parent
 * directory, one name per line, which file managers honour.
 *
 * Opening a directory in the file browser: "xdg-open <path>", run without
 * a shell and waited for (it hands the path to the desktop and exits); its
 * exit status is ignored.
 *
 * Volumes: the mount holding a path is the entry of /proc/self/mountinfo
 * whose mount point is the longest prefix of the resolved path (of equal
 * ones the last, the mount on top). A root made from a folder (a chroot) is
 * not in that table; a path that no entry holds and that lies on the root's
 * device (stat) is then on the root volume, "/" without source or type.
 * A volume's name is the file-system label (from /dev/disk/by-label) when
 * it has one, else the last component of the mount point ("/" for the root
 * mount). A mount is on the network
 * when its type is a network one (nfs, nfs4, cifs, smb3, smbfs, afpfs,
 * fuse.sshfs, ...) or its source names a host ("host:/path", "user@host:"):
 * local pseudo file systems (tmpfs, proc, overlay) also have sources that
 * do not start with "/", and they are not network drives.
 *
 * System tools run by the utilities are settings (Settings below) whose
 * defaults are the tools' usual paths; on a machine without a tool the
 * operation that needs it fails.
 */
#ifndef VERDLES_UTILS_PLATFORM_PLATFORMSERVICES_H
#define VERDLES_UTILS_PLATFORM_PLATFORMSERVICES_H

#include <cstddef>
#include <string>
#include <system_error>
#include <vector>

namespace verdles::detail {
namespace Platform {

/* Where the layer finds the system's tools and files. Process-wide and not
   synchronised: set it before use (tests point it at stand-ins). */
struct Settings {
    std::string dittoPath = "/usr/bin/ditto";
    std::string hdiutilPath = "/usr/bin/hdiutil";
    std::string xdgOpenPath = "/usr/bin/xdg-open";
    /* logind's runtime directory, holding seats/ and sessions/. */
    std::string logindDirectory = "/run/systemd";
    std::string mountInfoPath = "/proc/self/mountinfo";
    std::string diskLabelDirectory = "/dev/disk/by-label";
    /* A passwd(5) file read instead of the system's user database when
       non-empty. */
    std::string passwordFile;
};

/* The one settings object of the process. */
Settings& CurrentSettings();

/* ---- Processes ---- */

/* Runs `program` with `arguments` as argv[1...] (argv[0] is `program`),
   with posix_spawn, never a shell, the caller's environment and standard
   input from /dev/null. When `standardOutput` is non-null the child's
   standard output goes to a pipe that is read to its end (into
   *standardOutput, replacing it) before the child is waited for, so a large
   output cannot block it; an output of more than `maxOutputBytes` is not
   read further: the child is killed and the call fails with *standardOutput
   untouched. Returns the exit status (0-255), or -1 when the program could
   not be started, did not exit normally, or its output was too large. */
int RunTool(const std::string& program, const std::vector<std::string>& arguments,
            std::string* standardOutput = nullptr,
            std::size_t maxOutputBytes = std::size_t{16} * 1024 * 1024);

/* A path made safe to pass to a tool as one argument: a relative path that
   begins with "-" gets "./" in front, so that the tool cannot take it for
   an option. Every other path is returned as it is. */
std::string ToolPathArgument(const std::string& path);

/* ---- Path text ---- */

/* The current user's home: $HOME when set and non-empty, else the password
   database's entry for the effective user; empty when neither is known. */
std::string HomeDirectory();

/* The standard form of a path: a leading "~" (alone or before "/") becomes
   the home directory; empty and "." components are dropped; in an absolute
   path a ".." component removes the component before it (at the root it is
   dropped); a trailing "/" is removed ("/" itself stays). A relative path
   keeps its ".." components, and one that reduces to nothing becomes ".".
   The empty path stays empty. */
std::string StandardizePath(const std::string& path);

/* The directory part and the last component of a path, trailing slashes
   ignored: "/a/b/" gives "/a" and "b", "b" gives "." and "b", "/" gives "/"
   and "". */
std::string ParentPart(const std::string& path);
std::string LastComponent(const std::string& path);

/* The process's working directory; empty when it cannot be determined. */
std::string CurrentDirectory();

/* The path with symbolic links, "." and ".." resolved (realpath); empty
   when it cannot be resolved. */
std::string ResolvedPath(const std::string& path);

/* ---- Known folders ---- */

enum class KnownFolder {
    LocalApplications,        // /opt
    LocalUtilities,           // /opt
    LocalApplicationSupport,  // /var/lib
    LocalPreferences,         // /etc
    LocalSharedData,          // /usr/local/share
    UserDocuments,            // console user's XDG documents folder
    UserApplicationSupport,   // console user's XDG data home
};

/* The folder's path, created with its missing parents when absent (for
   the console user's folders, as that user). False, `path` untouched, when
   it cannot be determined or created. */
bool LookUpKnownFolder(KnownFolder folder, std::string& path);

/* The running executable's full path (/proc/self/exe). */
bool ExecutablePath(std::string& path);

/* The host application's bundle: BundleOfExecutable of the running
   executable. */
bool HostBundlePath(std::string& path);

/* The directory ending in ".app" whose Contents/MacOS/ holds `executable`,
   else `executable` itself. */
std::string BundleOfExecutable(const std::string& executable);

/* ---- Volumes ---- */

struct MountEntry {
    std::string mountPoint;
    std::string source;
    std::string type;  // with its subtype, e.g. "fuse.sshfs"
};

/* The mount holding `path`. With `tryParents`, when `path` does not exist
   (or its name is too long) its parents are tried in turn; other failures,
   and a missing path without `tryParents`, give false. */
bool FindMountOfPath(const std::string& path, bool tryParents, MountEntry& mount);

/* The volume's own name (see the header comment). */
std::string VolumeName(const MountEntry& mount);

/* Whether the mount is a network file system (see the header comment). */
bool IsNetworkMount(const MountEntry& mount);

/* ---- File-system items ---- */

/* What the file system tells about one item. */
struct ItemInfo {
    enum class Kind { Directory, RegularFile, SymbolicLink, Other };
    Kind kind = Kind::Other;
    unsigned long long size = 0;  // in bytes
    unsigned int ownerID = 0;     // the owning user
    unsigned int groupID = 0;     // the owning group
};

/* Describes the item at `path`, following a symbolic link when
   `followLinks` (stat), else describing the link itself (lstat). The
   system's error when it cannot (no_such_file_or_directory for a missing
   item), with `info` untouched. */
std::error_code GetItemInfo(const std::string& path, bool followLinks, ItemInfo& info);

/* True when `path` names a directory (symbolic links followed). */
bool IsDirectory(const std::string& path);

/* True when `path` names a regular file (symbolic links followed). */
bool IsRegularFile(const std::string& path);

/* The names in a directory, "." and ".." left out, in the system's order.
   False when it cannot be listed. */
bool ListDirectoryNames(const std::string& path, std::vector<std::string>& names);

/* Creates the one directory `path` (its parent must exist) with `mode`
   less the process's umask. The system's error when it cannot
   (file_exists when something is there already). */
std::error_code MakeDirectory(const std::string& path, unsigned int mode);

/* Removes the empty directory `path`. */
bool RemoveDirectory(const std::string& path);

/* Removes the file, link or empty directory at `path` (remove(3)). */
bool RemoveItem(const std::string& path);

/* Whether removing the non-directory `item`, found at `path`, would be
   allowed: its directory is writable and searchable for the effective
   user, and a sticky directory leaves it to root and the owners of the
   item or of the directory. */
bool CouldRemoveItem(const std::string& path, const ItemInfo& item);

/* Moves `from` to `to` (rename(2)), replacing what `to` names. The
   system's error when it cannot. */
std::error_code RenameItem(const std::string& from, const std::string& to);

/* Sets the permission bits of `path` (chmod). */
bool SetMode(const std::string& path, unsigned int mode);

/* Sets the owning user and group of `path` (chown). */
bool SetOwner(const std::string& path, unsigned int ownerID, unsigned int groupID);

/* ---- Files ---- */

/* Reads the first min(size, maxBytes) bytes of the regular file at `path`
   into `bytes` (replacing it; fewer when the file shrinks meanwhile, none
   when it is empty). False, `bytes` empty, when it cannot be opened,
   described or read, or is not a regular file. */
bool ReadFileStart(const std::string& path, std::size_t maxBytes, std::vector<char>& bytes);

/* A whole file mapped read-only and private, unmapped with its owner. The
   file is opened non-blocking, so that a pipe at the path cannot stall the
   open (it changes nothing for a regular file). */
class MappedFile {
public:
    /* The step that failed, if one did. */
    enum class Failure {
        None,
        Open,  // the file cannot be opened
        Stat,  // it cannot be described
        Map,   // it is empty, not a regular file, or cannot be mapped
    };

    explicit MappedFile(const std::string& path);
    ~MappedFile();
    MappedFile(const MappedFile&) = delete;
    MappedFile& operator=(const MappedFile&) = delete;

    Failure failure() const { return failure_; }
    /* The mapped bytes; null and 0 after a failure. */
    const unsigned char* data() const { return static_cast<const unsigned char*>(address_); }
    std::size_t size() const { return size_; }

private:
    Failure failure_ = Failure::None;
    void* address_ = nullptr;
    std::size_t size_ = 0;
};

/* Writes `content` to `path` through a temporary file in the same
   directory: written, flushed to disk, renamed over the target. A replaced
   file keeps its mode; a new one gets 0666 less the process's umask. On any
   failure the old file is left as it was and the temporary is removed. */
bool WriteFileAtomically(const std::string& path, const std::string& content);

/* Copies the item at `source` (a file, a symbolic link, or a directory with
   everything below it) to a temporary beside `destination` and moves it into
   place only when the whole copy succeeded: over an existing non-directory
   destination when `replace` is true, else only when nothing is at
   `destination`. A failed copy leaves `destination` as it was and removes
   the temporary. */
bool CopyItem(const std::string& source, const std::string& destination, bool replace);

/* The most ReadTextFile reads. */
constexpr std::size_t kMaxTextFileBytes = std::size_t{64} * 1024 * 1024;

/* Reads a whole regular file of at most kMaxTextFileBytes as text: UTF-8,
   else UTF-16 with a byte-order mark, converted to UTF-8. False when the
   file cannot be read, is not a regular file, is larger, or is neither. */
bool ReadTextFile(const std::string& path, std::string& text);

/* Reads the bytes of the regular file at `path` (symbolic links followed)
   into `bytes`, replacing it; like every whole-file read of this layer it
   opens the path without blocking, so that a FIFO cannot stall it. False, `bytes` untouched and the reason in
   `error`, when the file cannot be opened or read (the system's message),
   is a directory ("is a directory") or another kind of non-regular file
   ("not a regular file"), or holds more than `maxBytes` bytes ("file too
   large"). */
bool ReadRegularFile(const std::string& path, std::size_t maxBytes, std::string& bytes, std::string& error);

/* Adds (hidden true) the directory's name once to, or removes every line
   holding it from, the ".hidden" file of its parent directory; other
   lines stay. False when the name cannot be determined or the ".hidden"
   file exists but cannot be read; the result of writing it is not
   reported. */
bool SetHiddenFlag(const std::string& directory, bool hidden);

/* Opens the directory in the desktop's file browser with xdg-open. False
   only when the tool could not be started. */
bool OpenInFileBrowser(const std::string& directory);

}  // namespace Platform
}  // namespace verdles::detail

#endif  // VERDLES_UTILS_PLATFORM_PLATFORMSERVICES_H
