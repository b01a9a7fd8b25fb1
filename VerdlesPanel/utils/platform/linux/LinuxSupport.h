/* LinuxSupport.h — small helpers shared by the Linux platform layer. Not
 * installed; only utils/platform/linux/ uses it.
 */
#ifndef VERDLES_UTILS_PLATFORM_LINUX_LINUXSUPPORT_H
#define VERDLES_UTILS_PLATFORM_LINUX_LINUXSUPPORT_H

#include <sys/stat.h>
#include <sys/types.h>

#include <cerrno>

#include <string>
#include <vector>

#include <VerdlesPanel/utils/platform/PlatformServices.h>

namespace verdles::detail {
namespace Platform {

/* Closes a descriptor once, on every path out of a scope. */
class FileDescriptor {
public:
    explicit FileDescriptor(int fd = -1) : fd_(fd) {}
    ~FileDescriptor() { reset(); }
    FileDescriptor(const FileDescriptor&) = delete;
    FileDescriptor& operator=(const FileDescriptor&) = delete;
    int get() const { return fd_; }
    int release()
    {
        int fd = fd_;
        fd_ = -1;
        return fd;
    }
    void reset(int fd = -1);

private:
    int fd_;
};

/* What OpenRegularFile gives for something at the path that is neither a
   regular file nor a directory (a FIFO, a device, a socket). */
constexpr int kNotARegularFile = ENODEV;

/* Opens `path` for reading without blocking, so that a FIFO or device at
   the path cannot stall the open, and keeps it only when it is a regular
   file (symbolic links followed; reading a regular file never blocks).
   0 on success, else the errno of the failure, EISDIR for a directory and
   kNotARegularFile for any other kind of file; `info` receives its fstat. */
int OpenRegularFile(const std::string& path, FileDescriptor& fd, struct stat& info);

/* Reads the whole regular file into `bytes` (replacing it), at most
   `maxBytes` of it. 0 on success, else the errno of the failure (as
   OpenRegularFile; ENOMEM when it cannot be stored, EFBIG when it holds
   more than `maxBytes`). Every caller names the bound of what it reads. */
int ReadWholeFile(const std::string& path, std::string& bytes, size_t maxBytes);

/* Reads from `fd` to its end, or until more than `maxBytes` bytes have
   come, into `bytes` (replacing it). 0 on success, else the errno of the
   failure (ENOMEM when it cannot be stored, EFBIG past `maxBytes`). */
int ReadToEnd(int fd, std::string& bytes, size_t maxBytes);

/* Writes every byte, retrying short writes. */
bool WriteAll(int fd, const char* data, size_t size);

/* The pieces of `text` between `separator`s, the empty ones only when
   `keepEmpty`; a final separator ends the last piece and starts no empty
   one. */
std::vector<std::string> Split(const std::string& text, char separator, bool keepEmpty);

/* The lines of `text` without their "\n", empty lines too; a final "\n"
   ends the last line and starts no empty one. */
std::vector<std::string> SplitLines(const std::string& text);

/* Creates `path` and its missing parents with `mode`; true when it is a
   directory at the end. */
bool MakeDirectories(const std::string& path, mode_t mode);

/* A unique name for a temporary beside `path`: same directory, a hidden
   name derived from the last component, ending in "XXXXXX" for mkstemp or
   mkdtemp. */
std::string TemporaryTemplateBeside(const std::string& path);

}  // namespace Platform
}  // namespace verdles::detail

#endif  // VERDLES_UTILS_PLATFORM_LINUX_LINUXSUPPORT_H
