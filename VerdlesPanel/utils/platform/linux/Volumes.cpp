// Volumes: the mount holding a path (statfs and /proc/self/mountinfo, stat
// for a root that is no mount of its own), its name, and whether it is on
// the network.

#include <VerdlesPanel/utils/platform/PlatformServices.h>
#include <VerdlesPanel/utils/platform/linux/LinuxSupport.h>

#include <sys/stat.h>
#include <sys/vfs.h>

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <new>
#include <vector>

namespace verdles::detail {
namespace Platform {

namespace {

/* A mount table of tens of thousands of mounts fits many times over. */
constexpr size_t kMaxMountTableBytes = std::size_t{16} * 1024 * 1024;

/* Whether text[from, from + count) lies inside the text and holds only
   characters of `set`. */
bool runOf(const std::string& text, size_t from, size_t count, const char* set)
{
    if (from + count > text.size()) {
        return false;
    }
    return text.substr(from, count).find_first_not_of(set) == std::string::npos;
}

/* mountinfo writes space, tab, newline and backslash as \ooo. */
std::string unescapeOctal(const std::string& text)
{
    std::string out;
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '\\' && runOf(text, i + 1, 3, "01234567")) {
            out += static_cast<char>(std::strtol(text.substr(i + 1, 3).c_str(), nullptr, 8));
            i += 3;
        } else {
            out += text[i];
        }
    }
    return out;
}

/* One line: id parent major:minor root mountpoint options [optional...] -
   type source superoptions. */
bool parseMountInfoLine(const std::string& line, MountEntry& entry)
{
    std::vector<std::string> fields = Split(line, ' ', false);
    size_t separator = 6;
    while (separator < fields.size() && fields[separator] != "-") {
        ++separator;
    }
    if (fields.size() < 7 || separator + 2 >= fields.size()) {
        return false;
    }
    entry.mountPoint = unescapeOctal(fields[4]);
    entry.type = unescapeOctal(fields[separator + 1]);
    entry.source = unescapeOctal(fields[separator + 2]);
    return true;
}

bool isUnder(const std::string& path, const std::string& mountPoint)
{
    if (mountPoint == "/") {
        return true;
    }
    return path.compare(0, mountPoint.size(), mountPoint) == 0 &&
           (path.size() == mountPoint.size() || path[mountPoint.size()] == '/');
}

/* The mount whose mount point is the longest prefix of the resolved path;
   among equal ones the last, which is the one on top. */
bool findMountInTable(const std::string& resolved, MountEntry& mount)
{
    std::string table;
    if (ReadWholeFile(CurrentSettings().mountInfoPath, table, kMaxMountTableBytes) != 0) {
        return false;
    }
    bool found = false;
    for (const std::string& line : SplitLines(table)) {
        MountEntry entry;
        if (parseMountInfoLine(line, entry) && isUnder(resolved, entry.mountPoint) &&
            (!found || entry.mountPoint.size() >= mount.mountPoint.size())) {
            mount = entry;
            found = true;
        }
    }
    return found;
}

/* A root made from a folder (a chroot) is no mount of its own: the table
   leaves out the mount holding it, since its mount point lies outside the
   root. A path on the root's device then lies on the root volume, whose
   source and type cannot be seen from here. */
bool onUnlistedRoot(const std::string& resolved, MountEntry& mount)
{
    struct stat path;
    struct stat root;
    if (::stat(resolved.c_str(), &path) != 0 || ::stat("/", &root) != 0 || path.st_dev != root.st_dev) {
        return false;
    }
    mount = MountEntry();
    mount.mountPoint = "/";
    return true;
}

/* The nearest existing path at or above `path`. */
bool existingAncestor(std::string path, bool tryParents, std::string& existing)
{
    for (;;) {
        struct statfs info;
        if (::statfs(path.c_str(), &info) == 0) {
            existing = path;
            return true;
        }
        int error = errno;
        std::string parent = ParentPart(path);
        if (!tryParents || (error != ENOENT && error != ENAMETOOLONG) || parent == path) {
            return false;
        }
        path = parent;
    }
}

/* udev writes unsafe bytes of a label as \xNN. */
std::string unescapeLabel(const std::string& name)
{
    std::string out;
    for (size_t i = 0; i < name.size(); ++i) {
        if (name.compare(i, 2, "\\x") == 0 && runOf(name, i + 2, 2, "0123456789abcdefABCDEF")) {
            out += static_cast<char>(std::strtol(name.substr(i + 2, 2).c_str(), nullptr, 16));
            i += 3;
        } else {
            out += name[i];
        }
    }
    return out;
}

std::string labelOfDevice(const std::string& source)
{
    std::string device = ResolvedPath(source);
    const std::string& directory = CurrentSettings().diskLabelDirectory;
    std::vector<std::string> labels;
    if (device.empty() || !ListDirectoryNames(directory, labels)) {
        return std::string();
    }
    for (const std::string& label : labels) {
        if (ResolvedPath(directory + "/" + label) == device) {
            return unescapeLabel(label);
        }
    }
    return std::string();
}

}  // namespace

bool FindMountOfPath(const std::string& path, bool tryParents, MountEntry& mount)
{
    try {
        std::string existing;
        if (!existingAncestor(path, tryParents, existing)) {
            return false;
        }
        std::string resolved = ResolvedPath(existing);
        return !resolved.empty() && (findMountInTable(resolved, mount) || onUnlistedRoot(resolved, mount));
    } catch (const std::bad_alloc&) {
        return false;
    }
}

std::string VolumeName(const MountEntry& mount)
{
    if (!mount.source.empty() && mount.source[0] == '/') {
        std::string label = labelOfDevice(mount.source);
        if (!label.empty()) {
            return label;
        }
    }
    return mount.mountPoint == "/" ? mount.mountPoint : LastComponent(mount.mountPoint);
}

bool IsNetworkMount(const MountEntry& mount)
{
    static const char* const kNetworkTypes[] = {
        "nfs", "nfs4", "cifs",  "smb3",      "smbfs",          "afpfs",      "ncpfs",       "ceph",
        "afs", "coda", "davfs", "glusterfs", "fuse.glusterfs", "fuse.sshfs", "fuse.rclone", "fuse.s3fs"};
    for (const char* type : kNetworkTypes) {
        if (mount.type == type) {
            return true;
        }
    }
    // "host:/export", "user@host:path": a source naming a host. Local pseudo
    // file systems ("tmpfs", "proc", "overlay") name none.
    return !mount.source.empty() && mount.source[0] != '/' && mount.source.find(':') != std::string::npos;
}

}  // namespace Platform
}  // namespace verdles::detail
