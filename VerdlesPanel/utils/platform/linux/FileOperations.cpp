// Whole-file writes and copies that never leave a half-done target, text
// reading, the ".hidden" convention, and the desktop's file browser.

#include <VerdlesPanel/utils/internal/Utf8Validation.h>
#include <VerdlesPanel/utils/platform/PlatformServices.h>
#include <VerdlesPanel/utils/platform/linux/LinuxSupport.h>

#include <fcntl.h>
#include <iconv.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <new>
#include <vector>

namespace verdles::detail {
namespace Platform {

namespace {

namespace fs = std::filesystem;

/* The bounds of what this file reads whole. */
constexpr size_t kMaxStatusFileBytes = std::size_t{64} * 1024;         // /proc/self/status
constexpr size_t kMaxHiddenListBytes = std::size_t{16} * 1024 * 1024;  // a ".hidden" list

/* The process's file-creation mask, read without changing it. */
mode_t currentUmask()
{
    std::string status;
    // umask(2) reveals the mask only by setting another, which other threads would see, so the
    // kernel's text is read instead. The leading newline ties the match to a line start, 7 is the
    // length of "\nUmask:", and the octal digits "0022" give 022.
    if (ReadWholeFile("/proc/self/status", status, kMaxStatusFileBytes) == 0) {
        size_t at = status.find("\nUmask:");
        if (at != std::string::npos) {
            return static_cast<mode_t>(std::strtoul(status.c_str() + at + 7, nullptr, 8) & 0777);
        }
    }
    return 022;
}

// mkostemp makes its file with mode 0600, so the final mode is worked out before the rename, while
// the old file can still be asked. A new file under mask 022 gets 0644.
mode_t modeForReplacement(const std::string& path)
{
    struct stat st;
    if (::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode)) {
        return st.st_mode & 07777;
    }
    return 0666 & ~currentUmask();
}

// A rename is sure to survive a crash only once its directory is flushed too. The outcome is
// ignored because the new content is already in place.
void syncDirectoryOf(const std::string& path)
{
    FileDescriptor directory(::open(ParentPart(path).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (directory.get() >= 0) {
        ::fsync(directory.get());
    }
}

bool writeAndSync(int fd, const std::string& content, mode_t mode)
{
    // fchmod ignores the umask, so `mode` must already be masked. The flush comes before the
    // caller's rename, or a crash could leave the target name on incomplete content.
    return ::fchmod(fd, mode) == 0 && WriteAll(fd, content.data(), content.size()) && ::fsync(fd) == 0;
}

/* Removes a temporary directory and whatever is still inside it. */
class TemporaryDirectory {
public:
    explicit TemporaryDirectory(std::string path) : path_(std::move(path)) {}
    ~TemporaryDirectory()
    {
        // The error_code form keeps a failed removal from being thrown out of the destructor.
        std::error_code ignored;
        fs::remove_all(path_, ignored);
    }
    TemporaryDirectory(const TemporaryDirectory&) = delete;
    TemporaryDirectory& operator=(const TemporaryDirectory&) = delete;
    const std::string& path() const { return path_; }

private:
    std::string path_;
};

/* Moves `from` to `to` only when nothing is at `to`. */
bool renameWithoutReplacing(const std::string& from, const std::string& to)
{
    if (::renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0) {
        return true;
    }
    // These two mean that the flag or the call is not supported; another error, such as EEXIST for
    // an occupied target, is final.
    if (errno != EINVAL && errno != ENOSYS) {
        return false;
    }
    // A file system without the flag: check, then move.
    struct stat st;
    // lstat counts a dangling link as something there, and requiring ENOENT keeps a path that
    // cannot be examined from passing as free.
    return ::lstat(to.c_str(), &st) != 0 && errno == ENOENT && ::rename(from.c_str(), to.c_str()) == 0;
}

/* UTF-16 after a byte-order mark, converted to UTF-8; false without a mark
   or for invalid text. */
bool utf16WithMarkToUtf8(const std::string& bytes, std::string& text)
{
    if (bytes.size() < 2) {
        return false;
    }
    const char* encoding = nullptr;
    if (bytes.compare(0, 2, "\xFF\xFE") == 0) {
        encoding = "UTF-16LE";
    } else if (bytes.compare(0, 2, "\xFE\xFF") == 0) {
        encoding = "UTF-16BE";
    } else {
        return false;
    }
    iconv_t converter = ::iconv_open("UTF-8", encoding);
    if (converter == reinterpret_cast<iconv_t>(-1)) {
        return false;
    }
    // A 2-byte unit never takes more than 3 bytes of UTF-8.
    std::vector<char> out(bytes.size() / 2 * 3 + 4);
    // The mark is cut off because a converter with a named byte order would turn it into a
    // character. For the bytes FF FE 41 00 the input is 41 00, the buffer has 4 / 2 * 3 + 4 = 10
    // bytes, and the text is "A".
    std::string input = bytes.substr(2);
    char* in = &input[0];
    size_t inLeft = input.size();
    char* outNext = out.data();
    size_t outLeft = out.size();
    size_t converted = ::iconv(converter, &in, &inLeft, &outNext, &outLeft);
    ::iconv_close(converter);
    // An unpaired surrogate or an odd last byte ends up here, before `text` is touched.
    if (converted == static_cast<size_t>(-1) || inLeft != 0) {
        return false;
    }
    text.assign(out.data(), static_cast<size_t>(outNext - out.data()));
    return true;
}

/* The .hidden list with `name` added once or removed; false when nothing
   changes. */
bool changedHiddenList(const std::string& list, const std::string& name, bool hidden, std::string& changed)
{
    bool listed = false;
    std::string kept;
    // With the lines a, b, a: unhiding a leaves just b, hiding a stops at the first line and
    // reports no change, and hiding c appends it after all three.
    for (const std::string& line : SplitLines(list)) {
        if (line == name) {
            listed = true;
            if (hidden) {
                return false;
            }
            continue;
        }
        kept += line + "\n";
    }
    if (!hidden && !listed) {
        return false;
    }
    changed = hidden ? kept + name + "\n" : kept;
    return true;
}

bool setHiddenFlag(const std::string& directory, bool hidden)
{
    std::string standard = StandardizePath(directory);
    std::string name = LastComponent(standard);
    // The root gives an empty name, and a name with a newline would read back as two entries.
    if (name.empty() || name == "." || name == ".." || name.find('\n') != std::string::npos) {
        return false;
    }
    std::string parent = ParentPart(standard);
    std::string listPath = (parent == "/" ? "" : parent) + "/.hidden";
    std::string list;
    int error = ReadWholeFile(listPath, list, kMaxHiddenListBytes);
    // ENOENT just means an empty list. Another error stops here, since writing would replace
    // entries that could not be read.
    if (error != 0 && error != ENOENT) {
        return false;
    }
    std::string changed;
    if (changedHiddenList(list, name, hidden, changed)) {
        WriteFileAtomically(listPath, changed);
    }
    return true;
}

bool copyItem(const std::string& source, const std::string& destination, bool replace)
{
    std::string scratch = TemporaryTemplateBeside(destination);
    if (!::mkdtemp(&scratch[0])) {
        return false;
    }
    // Created only once mkdtemp has made the directory and put its name into `scratch`; from here
    // on each return or exception removes it.
    TemporaryDirectory temporary(scratch);
    // Built inside a private directory, so no one sees a partial copy.
    std::string item = temporary.path() + "/item";
    std::error_code error;
    fs::copy(source, item, fs::copy_options::recursive | fs::copy_options::copy_symlinks, error);
    if (error) {
        return false;
    }
    if (replace) {
        return ::rename(item.c_str(), destination.c_str()) == 0;
    }
    return renameWithoutReplacing(item, destination);
}

}  // namespace

bool WriteFileAtomically(const std::string& path, const std::string& content)
{
    try {
        std::string temporary = TemporaryTemplateBeside(path);
        mode_t mode = modeForReplacement(path);
        FileDescriptor fd(::mkostemp(&temporary[0], O_CLOEXEC));
        if (fd.get() < 0) {
            return false;
        }
        // Each step runs only if the one before it succeeded, so the target is replaced last.
        // Closing explicitly lets a close error stop the rename.
        bool written = writeAndSync(fd.get(), content, mode) && ::close(fd.release()) == 0 &&
                       ::rename(temporary.c_str(), path.c_str()) == 0;
        if (!written) {
            ::unlink(temporary.c_str());
            return false;
        }
        syncDirectoryOf(path);
        return true;
    } catch (const std::bad_alloc&) {
        return false;
    }
}

bool CopyItem(const std::string& source, const std::string& destination, bool replace)
{
    // Running out of memory becomes false, as the header promises no exception; unwinding has
    // removed the temporary directory by then.
    try {
        return copyItem(source, destination, replace);
    } catch (const std::bad_alloc&) {
        return false;
    }
}

bool ReadTextFile(const std::string& path, std::string& text)
{
    try {
        std::string bytes;
        if (ReadWholeFile(path, bytes, kMaxTextFileBytes) != 0) {
            return false;
        }
        // The bytes FF and FE never occur in UTF-8, so text with a UTF-16 mark cannot be taken for
        // UTF-8 here.
        if (verdles::detail::IsValidUtf8(bytes)) {
            text.swap(bytes);
            return true;
        }
        return utf16WithMarkToUtf8(bytes, text);
    } catch (const std::bad_alloc&) {
        return false;
    }
}

bool ReadRegularFile(const std::string& path, std::size_t maxBytes, std::string& bytes, std::string& error)
{
    try {
        const int failure = ReadWholeFile(path, bytes, maxBytes);
        switch (failure) {
        case 0: return true;
        case EISDIR: error = "is a directory"; break;
        case kNotARegularFile: error = "not a regular file"; break;
        case EFBIG: error = "file too large"; break;
        default: error = std::strerror(failure); break;
        }
        return false;
    } catch (const std::bad_alloc&) {
        return false;
    }
}

bool SetHiddenFlag(const std::string& directory, bool hidden)
{
    try {
        return setHiddenFlag(directory, hidden);
    } catch (const std::bad_alloc&) {
        return false;
    }
}

bool OpenInFileBrowser(const std::string& directory)
{
    try {
        // A non-zero exit status still counts as opened: if the tool exits with 3, the result is
        // true. A relative "-x" is passed as "./-x".
        return RunTool(CurrentSettings().xdgOpenPath, {ToolPathArgument(directory)}) != -1;
    } catch (const std::bad_alloc&) {
        return false;
    }
}

}  // namespace Platform
}  // namespace verdles::detail
