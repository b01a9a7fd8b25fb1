// Known folders: fixed system locations, the console user's XDG folders,
// and the running executable's bundle.

#include <VerdlesPanel/utils/platform/PlatformServices.h>
#include <VerdlesPanel/utils/platform/linux/LinuxSupport.h>

#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <new>
#include <optional>
#include <vector>

namespace verdles::detail {
namespace Platform {

namespace {

/* logind's state files and user-dirs.dirs hold a few short lines. */
constexpr size_t kMaxStateFileBytes = std::size_t{64} * 1024;

/* The value of "KEY=value" in a logind state file, or empty. */
std::string stateValue(const std::string& text, const std::string& key)
{
    const std::string prefix = key + "=";
    for (const std::string& line : SplitLines(text)) {
        if (line.compare(0, prefix.size(), prefix) == 0) {
            return line.substr(prefix.size());
        }
    }
    return std::string();
}

bool isGraphicalSessionType(const std::string& type)
{
    return type == "x11" || type == "wayland" || type == "mir";
}

bool parseUid(const std::string& text, uid_t& uid)
{
    if (text.empty() || text.find_first_not_of("0123456789") != std::string::npos || text.size() > 10) {
        return false;
    }
    unsigned long long value = std::strtoull(text.c_str(), nullptr, 10);
    if (value >= static_cast<unsigned long long>(static_cast<uid_t>(-1))) {
        return false;
    }
    uid = static_cast<uid_t>(value);
    return true;
}

/* The user of the active graphical session on seat0, from logind's state
   files. */
bool findConsoleUid(uid_t& uid)
{
    const std::string& logind = CurrentSettings().logindDirectory;
    std::string seat;
    if (ReadWholeFile(logind + "/seats/seat0", seat, kMaxStateFileBytes) != 0) {
        return false;
    }
    std::string session = stateValue(seat, "ACTIVE");
    if (session.empty() || session.find('/') != std::string::npos || session[0] == '.') {
        return false;
    }
    std::string state;
    if (ReadWholeFile(logind + "/sessions/" + session, state, kMaxStateFileBytes) != 0 ||
        !isGraphicalSessionType(stateValue(state, "TYPE"))) {
        return false;
    }
    return parseUid(stateValue(state, "UID"), uid);
}

/* Whose folders a console-user lookup yields, and where they lie. */
struct FolderOwner {
    bool otherUser = false;  // a root process acting for the console user
    uid_t uid = 0;
    gid_t gid = 0;
    std::string home;
    std::string dataHome;
    std::string configHome;
};

std::string absoluteEnvironmentValue(const char* name)
{
    const char* value = std::getenv(name);
    return value && value[0] == '/' ? std::string(value) : std::string();
}

/* The user's entry from the system's password database, or from the file
   the settings name instead. */
bool findPasswordEntry(uid_t uid, struct passwd& entry, std::vector<char>& buffer)
{
    struct passwd* found = nullptr;
    const std::string& file = CurrentSettings().passwordFile;
    if (file.empty()) {
        return ::getpwuid_r(uid, &entry, buffer.data(), buffer.size(), &found) == 0 && found;
    }
    // Opened without blocking and only when it is a regular file; read a
    // line at a time, each bounded by the buffer.
    FileDescriptor fd;
    struct stat info {};
    if (OpenRegularFile(file, fd, info) != 0) {
        return false;
    }
    FILE* stream = ::fdopen(fd.get(), "r");
    if (!stream) {
        return false;
    }
    fd.release();
    while (::fgetpwent_r(stream, &entry, buffer.data(), buffer.size(), &found) == 0) {
        if (found->pw_uid == uid) {
            break;
        }
        found = nullptr;
    }
    std::fclose(stream);
    return found != nullptr;
}

bool ownerFromPasswordDatabase(uid_t uid, FolderOwner& owner)
{
    std::vector<char> buffer(16384);
    struct passwd entry;
    if (!findPasswordEntry(uid, entry, buffer) || !entry.pw_dir || entry.pw_dir[0] != '/') {
        return false;
    }
    owner.otherUser = true;
    owner.uid = uid;
    owner.gid = entry.pw_gid;
    owner.home = entry.pw_dir;
    owner.dataHome = owner.home + "/.local/share";
    owner.configHome = owner.home + "/.config";
    return true;
}

bool findFolderOwner(FolderOwner& owner)
{
    uid_t console = 0;
    if (::geteuid() == 0 && findConsoleUid(console) && console != 0 &&
        ownerFromPasswordDatabase(console, owner)) {
        return true;
    }
    owner = FolderOwner();
    owner.home = HomeDirectory();
    if (owner.home.empty()) {
        return false;
    }
    owner.dataHome = absoluteEnvironmentValue("XDG_DATA_HOME");
    if (owner.dataHome.empty()) {
        owner.dataHome = owner.home + "/.local/share";
    }
    owner.configHome = absoluteEnvironmentValue("XDG_CONFIG_HOME");
    if (owner.configHome.empty()) {
        owner.configHome = owner.home + "/.config";
    }
    return true;
}

/* Runs a root process as another user (effective ids only) for one scope. */
class EffectiveUser {
public:
    EffectiveUser(uid_t uid, gid_t gid) : savedGid_(::getegid())
    {
        if (::setegid(gid) != 0) {
            return;
        }
        if (::seteuid(uid) != 0) {
            restoreGroup();
            return;
        }
        switched_ = true;
    }
    ~EffectiveUser()
    {
        if (switched_) {
            // Back to root first: only root may set the group back.
            if (::seteuid(0) == 0) {
                restoreGroup();
            }
        }
    }
    EffectiveUser(const EffectiveUser&) = delete;
    EffectiveUser& operator=(const EffectiveUser&) = delete;
    bool switched() const { return switched_; }

private:
    void restoreGroup()
    {
        if (::setegid(savedGid_) != 0) {
            // Nothing better to do: the ids stay as the system left them.
        }
    }
    gid_t savedGid_;
    bool switched_ = false;
};

/* Undoes the backslash escapes of a user-dirs.dirs value. */
std::string unescapeShellQuoted(const std::string& value)
{
    std::string out;
    for (size_t i = 0; i < value.size(); ++i) {
        if (value[i] == '\\' && i + 1 < value.size()) {
            ++i;
        }
        out += value[i];
    }
    return out;
}

/* XDG_DOCUMENTS_DIR of user-dirs.dirs: "$HOME/..." or an absolute path in
   double quotes; anything else is ignored. */
std::string documentsFromUserDirs(const FolderOwner& owner)
{
    std::string text;
    if (ReadWholeFile(owner.configHome + "/user-dirs.dirs", text, kMaxStateFileBytes) != 0) {
        return std::string();
    }
    const std::string key = "XDG_DOCUMENTS_DIR=\"";
    std::string found;
    for (const std::string& line : SplitLines(text)) {
        size_t start = line.find_first_not_of(" \t");
        if (start != std::string::npos && line.compare(start, key.size(), key) == 0) {
            size_t close = line.rfind('"');
            if (close != std::string::npos && close >= start + key.size()) {
                found = unescapeShellQuoted(line.substr(start + key.size(), close - start - key.size()));
            }
        }
    }
    if (found.compare(0, 5, "$HOME") == 0 && (found.size() == 5 || found[5] == '/')) {
        return owner.home + found.substr(5);
    }
    return !found.empty() && found[0] == '/' ? found : std::string();
}

std::string userFolderPath(KnownFolder folder, const FolderOwner& owner)
{
    if (folder == KnownFolder::UserApplicationSupport) {
        return owner.dataHome;
    }
    std::string documents = documentsFromUserDirs(owner);
    return documents.empty() ? owner.home + "/Documents" : documents;
}

bool lookUpUserFolder(KnownFolder folder, std::string& path)
{
    FolderOwner owner;
    if (!findFolderOwner(owner)) {
        return false;
    }
    // The XDG rules make base directories private; the documents folder is
    // an ordinary one.
    mode_t mode = folder == KnownFolder::UserApplicationSupport ? 0700 : 0755;
    std::optional<EffectiveUser> asOwner;
    if (owner.otherUser) {
        // Never make folders in another user's home as root.
        if (!asOwner.emplace(owner.uid, owner.gid).switched()) {
            return false;
        }
    }
    std::string result = userFolderPath(folder, owner);
    if (!MakeDirectories(result, mode)) {
        return false;
    }
    path.swap(result);
    return true;
}

const char* localFolderPath(KnownFolder folder)
{
    switch (folder) {
    case KnownFolder::LocalApplications:
    case KnownFolder::LocalUtilities: return "/opt";
    case KnownFolder::LocalApplicationSupport: return "/var/lib";
    case KnownFolder::LocalPreferences: return "/etc";
    case KnownFolder::LocalSharedData: return "/usr/local/share";
    default: return nullptr;
    }
}

}  // namespace

bool LookUpKnownFolder(KnownFolder folder, std::string& path)
{
    try {
        if (const char* local = localFolderPath(folder)) {
            if (!MakeDirectories(local, 0755)) {
                return false;
            }
            path = local;
            return true;
        }
        return lookUpUserFolder(folder, path);
    } catch (const std::bad_alloc&) {
        return false;
    }
}

bool ExecutablePath(std::string& path)
{
    try {
        std::vector<char> buffer(PATH_MAX + 1);
        ssize_t n = ::readlink("/proc/self/exe", buffer.data(), buffer.size());
        if (n <= 0 || static_cast<size_t>(n) >= buffer.size()) {
            return false;
        }
        path.assign(buffer.data(), static_cast<size_t>(n));
        return true;
    } catch (const std::bad_alloc&) {
        return false;
    }
}

std::string BundleOfExecutable(const std::string& executable)
{
    std::string macos = ParentPart(executable);
    std::string contents = ParentPart(macos);
    std::string bundle = ParentPart(contents);
    const std::string suffix = ".app";
    std::string name = LastComponent(bundle);
    bool inBundle = LastComponent(macos) == "MacOS" && LastComponent(contents) == "Contents" &&
                    name.size() > suffix.size() &&
                    name.compare(name.size() - suffix.size(), suffix.size(), suffix) == 0;
    return inBundle ? bundle : executable;
}

bool HostBundlePath(std::string& path)
{
    try {
        std::string executable;
        if (!ExecutablePath(executable)) {
            return false;
        }
        path = BundleOfExecutable(executable);
        return true;
    } catch (const std::bad_alloc&) {
        return false;
    }
}

}  // namespace Platform
}  // namespace verdles::detail
