// Feeds arbitrary bytes, as a library image on disk, to the version reader:
// the header, the load-command walk, the section records and the embedded
// property list all come from the input.
#include <fcntl.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include <VerdlesPanel/utils/FileUtils.h>
#include <VerdlesPanel/utils/StringUtils.h>

namespace {

/* One file per fuzzing process, rewritten for every input and removed when
   the process exits. */
struct TemporaryImage {
    TemporaryImage()
    {
        char pattern[] = "/tmp/verdles-dylib-fuzz-XXXXXX";
        int fd = ::mkstemp(pattern);
        if (fd < 0) {
            std::abort();
        }
        ::close(fd);
        path = pattern;
    }
    ~TemporaryImage() { ::unlink(path.c_str()); }
    std::string path;
};

const std::string& imagePath()
{
    static TemporaryImage image;
    return image.path;
}

bool writeImage(const uint8_t* data, size_t size)
{
    int fd = ::open(imagePath().c_str(), O_WRONLY | O_TRUNC | O_CLOEXEC);
    if (fd < 0) {
        return false;
    }
    bool written = true;
    for (size_t done = 0; done < size && written;) {
        ssize_t n = ::write(fd, data + done, size - done);
        written = n > 0;
        done += written ? static_cast<size_t>(n) : 0;
    }
    return ::close(fd) == 0 && written;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (!writeImage(data, size)) {
        std::abort();
    }
    StringUtils::PackageVersion version{0, 0, 0, 0};
    PelixUtils::FileUtils::GetDynamicLibraryVersion(imagePath(), version, nullptr);
    return 0;
}
