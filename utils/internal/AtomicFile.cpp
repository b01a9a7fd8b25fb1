/*
 * Replaces a file by filling a temporary sibling and renaming it over the target, so a reader
 * opening the path finds either the old contents or the new. Data is flushed before the rename,
 * and the directory after it, so the name does not reach disk ahead of the bytes.
 */
#include "utils/internal/AtomicFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <vector>

namespace PelixUtils::internal {

namespace {

std::string directoryOf(const std::string& path)
{
    const std::string::size_type slash = path.find_last_of('/');
    if (slash == std::string::npos) {
        return ".";
    }
    // "/name" has its slash at 0, where substr would give an empty string; "a/b/c" gives "a/b".
    return slash == 0 ? "/" : path.substr(0, slash);
}

bool writeAll(int fd, const std::string& bytes)
{
    std::size_t done = 0;
    while (done < bytes.size()) {
        const ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
        if (n < 0 && errno == EINTR) {
            continue;
        }
        if (n <= 0) {
            return false;
        }
        // A write may be partial: if 4 of 10 bytes are taken, the next call starts at offset 4
        // with 6 left.
        done += static_cast<std::size_t>(n);
    }
    return true;
}

void syncDirectory(const std::string& directory)
{
    const int fd = ::open(directory.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd >= 0) {
        ::fsync(fd);
        ::close(fd);
    }
}

}  // namespace

bool writeFileAtomically(const std::string& path, const std::string& bytes)
{
    if (path.empty() || path.back() == '/') {
        return false;
    }
    std::vector<char> temporary(path.begin(), path.end());
    const std::string suffix = ".tmp.XXXXXX";
    temporary.insert(temporary.end(), suffix.begin(), suffix.end());
    // mkostemp rewrites the X characters in place, so it needs a writable, NUL-terminated buffer.
    temporary.push_back('\0');
    const int fd = ::mkostemp(temporary.data(), O_CLOEXEC);
    if (fd < 0) {
        return false;
    }
    struct stat existing {};
    // mkostemp creates the file readable by its owner only, hence the explicit mode.
    const mode_t mode = ::stat(path.c_str(), &existing) == 0 ? (existing.st_mode & 07777) : 0644;
    bool ok = ::fchmod(fd, mode) == 0 && writeAll(fd, bytes) && ::fsync(fd) == 0;
    // close comes first in the expression so that the descriptor is released even after an earlier
    // failure.
    ok = (::close(fd) == 0) && ok;
    ok = ok && ::rename(temporary.data(), path.c_str()) == 0;
    if (!ok) {
        ::unlink(temporary.data());
        return false;
    }
    syncDirectory(directoryOf(path));
    return true;
}

}  // namespace PelixUtils::internal
