// File-system items: what they are, directories, removal, renames, modes
// and owners, partial reads and read-only mappings.

#include <VerdlesPanel/utils/platform/PlatformServices.h>
#include <VerdlesPanel/utils/platform/linux/LinuxSupport.h>

#include <dirent.h>
#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <new>

namespace verdles::detail {
namespace Platform {

namespace {

// Turns POSIX calls on paths into results a caller can test: an error_code where the reason
// matters, a bool or an empty string where it does not. The functions share no state and look the
// path up afresh, so what one reports may be outdated when the next runs. Contents are reached in
// two ways: ReadFileStart copies a prefix into a vector, while MappedFile keeps a read-only
// mapping for as long as the object lives.
std::error_code lastError()
{
    return std::error_code(errno, std::generic_category());
}

ItemInfo::Kind kindOf(mode_t mode)
{
    if (S_ISDIR(mode)) {
        return ItemInfo::Kind::Directory;
    }
    if (S_ISREG(mode)) {
        return ItemInfo::Kind::RegularFile;
    }
    // Seen only with a mode from lstat, since stat describes the link's target instead.
    if (S_ISLNK(mode)) {
        return ItemInfo::Kind::SymbolicLink;
    }
    return ItemInfo::Kind::Other;
}

/* Reads up to `count` bytes, fewer when the file ends first. */
bool readUpTo(int fd, size_t count, std::vector<char>& data)
{
    std::vector<char> bytes(count);
    size_t done = 0;
    while (done < count) {
        ssize_t n = ::read(fd, bytes.data() + done, count - done);
        if (n < 0 && errno == EINTR) {
            continue;
        }
        if (n < 0) {
            return false;
        }
        if (n == 0) {
            break;  // the file shrank meanwhile
        }
        done += static_cast<size_t>(n);
    }
    // Cuts the unused tail: with a count of 100 and a file that ends after 60 bytes, 60 remain.
    bytes.resize(done);
    data.swap(bytes);
    return true;
}

}  // namespace

// Without followLinks the link itself is described, so a dangling link succeeds; following it
// gives ENOENT. On failure `info` is left as it was.
std::error_code GetItemInfo(const std::string& path, bool followLinks, ItemInfo& info)
{
    struct stat st;
    if ((followLinks ? ::stat(path.c_str(), &st) : ::lstat(path.c_str(), &st)) != 0) {
        return lastError();
    }
    info.kind = kindOf(st.st_mode);
    info.size = static_cast<unsigned long long>(st.st_size);
    info.ownerID = st.st_uid;
    info.groupID = st.st_gid;
    return std::error_code();
}

bool IsDirectory(const std::string& path)
{
    struct stat st;
    return ::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

bool IsRegularFile(const std::string& path)
{
    struct stat st;
    return ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

// Every component must exist, otherwise the result is empty. Given a null buffer, realpath
// allocates the text with malloc, hence the free deleter.
std::string ResolvedPath(const std::string& path)
{
    std::unique_ptr<char, decltype(&std::free)> resolved(::realpath(path.c_str(), nullptr), &std::free);
    return resolved ? std::string(resolved.get()) : std::string();
}

bool ListDirectoryNames(const std::string& path, std::vector<std::string>& names)
{
    DIR* directory = ::opendir(path.c_str());
    if (!directory) {
        return false;
    }
    // Collected aside, so a failure leaves the caller's list unchanged.
    std::vector<std::string> found;
    bool stored = true;
    try {
        while (struct dirent* entry = ::readdir(directory)) {
            std::string name = entry->d_name;
            if (name != "." && name != "..") {
                found.push_back(name);
            }
        }
    } catch (const std::bad_alloc&) {
        // Caught here rather than passed on, so that closedir still runs.
        stored = false;
    }
    ::closedir(directory);
    if (stored) {
        names.swap(found);
    }
    return stored;
}

// The umask narrows `mode`, and the parent must exist already; an existing item gives EEXIST.
std::error_code MakeDirectory(const std::string& path, unsigned int mode)
{
    if (::mkdir(path.c_str(), static_cast<mode_t>(mode)) != 0) {
        return lastError();
    }
    return std::error_code();
}

bool RemoveDirectory(const std::string& path)
{
    return ::rmdir(path.c_str()) == 0;
}

bool RemoveItem(const std::string& path)
{
    return std::remove(path.c_str()) == 0;
}

// Predicts a removal without trying it. Unlinking depends on the parent directory's permissions,
// not the item's; AT_EACCESS tests the effective ids, which the removal itself would use.
bool CouldRemoveItem(const std::string& path, const ItemInfo& item)
{
    std::string parent = ParentPart(path);
    struct stat directory;
    if (::faccessat(AT_FDCWD, parent.c_str(), W_OK | X_OK, AT_EACCESS) != 0 ||
        ::stat(parent.c_str(), &directory) != 0) {
        return false;
    }
    uid_t self = ::geteuid();
    // In a sticky directory only root, the item's owner or the directory's owner may remove an
    // entry: in a root-owned 1777 directory, user 1000 can remove an item owned by 1000 but not
    // one owned by 1001.
    return !(directory.st_mode & S_ISVTX) || self == 0 || self == item.ownerID || self == directory.st_uid;
}

// An existing file at `to` is replaced in one step; a move to another filesystem fails with EXDEV.
std::error_code RenameItem(const std::string& from, const std::string& to)
{
    if (std::rename(from.c_str(), to.c_str()) != 0) {
        return lastError();
    }
    return std::error_code();
}

bool SetMode(const std::string& path, unsigned int mode)
{
    return ::chmod(path.c_str(), static_cast<mode_t>(mode)) == 0;
}

// Follows symbolic links. An id of all one bits, (uid_t)-1 or (gid_t)-1, leaves that id unchanged.
bool SetOwner(const std::string& path, unsigned int ownerID, unsigned int groupID)
{
    return ::chown(path.c_str(), static_cast<uid_t>(ownerID), static_cast<gid_t>(groupID)) == 0;
}

bool ReadFileStart(const std::string& path, size_t maxBytes, std::vector<char>& bytes)
{
    bytes.clear();
    FileDescriptor fd;
    struct stat st {};
    if (OpenRegularFile(path, fd, st) != 0) {
        return false;
    }
    if (st.st_size <= 0) {
        return true;
    }
    const unsigned long long size = static_cast<unsigned long long>(st.st_size);
    try {
        // The minimum is taken in the wide type before narrowing, so a huge size cannot wrap: 5
        // GiB with maxBytes 4096 asks for 4096.
        return readUpTo(fd.get(), static_cast<size_t>(std::min<unsigned long long>(size, maxBytes)), bytes);
    } catch (const std::bad_alloc&) {
        return false;
    }
}

MappedFile::MappedFile(const std::string& path)
{
    // O_NONBLOCK keeps a FIFO without a writer from stalling the open. The descriptor closes when
    // the constructor ends; the mapping stays valid without it.
    FileDescriptor fd(::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK));
    struct stat st;
    if (fd.get() < 0) {
        failure_ = Failure::Open;
    } else if (::fstat(fd.get(), &st) != 0) {
        failure_ = Failure::Stat;
    } else if (!S_ISREG(st.st_mode) || st.st_size <= 0) {
        // An empty file lands here too, because mmap refuses a length of zero.
        failure_ = Failure::Map;
    } else {
        const size_t size = static_cast<size_t>(st.st_size);
        void* address = ::mmap(nullptr, size, PROT_READ, MAP_PRIVATE, fd.get(), 0);
        if (address == MAP_FAILED) {
            failure_ = Failure::Map;
        } else {
            address_ = address;
            size_ = size;
        }
    }
}

MappedFile::~MappedFile()
{
    // The address is set only after a successful mmap, so null means there is nothing to unmap.
    if (address_ != nullptr) {
        ::munmap(address_, size_);
    }
}

}  // namespace Platform
}  // namespace verdles::detail
