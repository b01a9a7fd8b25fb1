// Small helpers shared by the Linux platform layer.

#include <VerdlesPanel/utils/platform/linux/LinuxSupport.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <memory>
#include <new>

namespace verdles::detail {
namespace Platform {

// Opens, reads and writes descriptors, splits text and makes directories for the rest of the
// layer. Reading is layered: ReadWholeFile has OpenRegularFile put the descriptor into a
// FileDescriptor, then ReadToEnd gathers the bytes up to the bound. Replacing a held descriptor
// closes the old one first, so an object owns at most one at a time.
void FileDescriptor::reset(int fd)
{
    if (fd_ >= 0) {
        ::close(fd_);
    }
    fd_ = fd;
}

int OpenRegularFile(const std::string& path, FileDescriptor& fd, struct stat& info)
{
    fd.reset(::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK));
    if (fd.get() < 0 || ::fstat(fd.get(), &info) != 0) {
        // Saved before reset, whose close may change errno.
        const int error = errno;
        fd.reset();
        return error;
    }
    if (!S_ISREG(info.st_mode)) {
        fd.reset();
        // `info` still holds the fstat result after the descriptor is closed.
        return S_ISDIR(info.st_mode) ? EISDIR : kNotARegularFile;
    }
    return 0;
}

int ReadWholeFile(const std::string& path, std::string& bytes, size_t maxBytes)
{
    FileDescriptor fd;
    struct stat info {};
    const int error = OpenRegularFile(path, fd, info);
    if (error != 0) {
        return error;
    }
    // The size is only a hint (files under /proc say 0): the read itself
    // stops past the bound.
    if (info.st_size > 0 && static_cast<unsigned long long>(info.st_size) > maxBytes) {
        return EFBIG;
    }
    return ReadToEnd(fd.get(), bytes, maxBytes);
}

int ReadToEnd(int fd, std::string& bytes, size_t maxBytes)
{
    std::string content;
    char buffer[16384];
    try {
        for (;;) {
            ssize_t n = ::read(fd, buffer, sizeof buffer);
            if (n > 0) {
                // The content never exceeds maxBytes, so the subtraction cannot wrap, while a sum
                // could. With a bound of 20000 and 16384 bytes stored, 3616 more are accepted and
                // 3617 give EFBIG.
                if (static_cast<size_t>(n) > maxBytes - content.size()) {
                    return EFBIG;
                }
                content.append(buffer, static_cast<size_t>(n));
            } else if (n == 0) {
                break;
            } else if (errno != EINTR) {
                return errno;
            }
        }
    } catch (const std::bad_alloc&) {
        return ENOMEM;
    }
    // Swapped in only at the end, so a failed read leaves the caller's string untouched.
    bytes.swap(content);
    return 0;
}

// On false, part of the data may already have been written.
bool WriteAll(int fd, const char* data, size_t size)
{
    while (size > 0) {
        ssize_t n = ::write(fd, data, size);
        if (n < 0) {
            if (errno == EINTR) {
                continue;
            }
            return false;
        }
        data += n;
        size -= static_cast<size_t>(n);
    }
    return true;
}

std::vector<std::string> Split(const std::string& text, char separator, bool keepEmpty)
{
    std::vector<std::string> pieces;
    size_t begin = 0;
    while (begin < text.size()) {
        size_t end = text.find(separator, begin);
        if (end == std::string::npos) {
            end = text.size();
        }
        if (keepEmpty || end > begin) {
            pieces.push_back(text.substr(begin, end - begin));
        }
        // Without a further separator this passes the end and stops the loop. Keeping empties,
        // "a\n\nb\n" gives "a", "" and "b"; empty text gives no pieces.
        begin = end + 1;
    }
    return pieces;
}

std::vector<std::string> SplitLines(const std::string& text)
{
    return Split(text, '\n', true);
}

bool MakeDirectories(const std::string& path, mode_t mode)
{
    if (path.empty()) {
        return false;
    }
    if (IsDirectory(path)) {
        return true;
    }
    std::string parent = ParentPart(path);
    // The root and "." are their own parents, which ends the recursion. With only /a present,
    // /a/b/c makes /a/b first; parents already made stay if a later step fails.
    if (parent != path && !MakeDirectories(parent, mode)) {
        return false;
    }
    // Another process may have made it meanwhile: an existing directory is fine.
    return ::mkdir(path.c_str(), mode) == 0 || (errno == EEXIST && IsDirectory(path));
}

// For "/etc/app.conf" this gives "/etc/.app.conf.tmp-XXXXXX"; nothing is created here. A root
// parent is dropped from the join to avoid a double slash.
std::string TemporaryTemplateBeside(const std::string& path)
{
    // Leaves room for the prefix and suffix within the 255-byte name limit.
    std::string name = LastComponent(path).substr(0, 200);
    std::string parent = ParentPart(path);
    return (parent == "/" ? "" : parent) + "/." + name + ".tmp-XXXXXX";
}

}  // namespace Platform
}  // namespace verdles::detail
