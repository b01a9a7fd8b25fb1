/*
 * Checks what the path names, then hands the content to the platform's atomic write.
 */
#include "OutputFile.h"

#include <sys/stat.h>

#include <cerrno>

#include <VerdlesPanel/utils/platform/PlatformServices.h>

namespace VerdlesHost {

bool WriteOutputFile(const std::string& path, const std::string& content, std::string& error)
{
    struct stat info {};
    // lstat looks at a link itself, not its target. When it fails, as for a new file, the write
    // goes ahead and reports any trouble.
    if (lstat(path.c_str(), &info) == 0 && !S_ISREG(info.st_mode)) {
        error = path + ": not a regular file; the tool replaces only regular files";
        return false;
    }
    if (!verdles::detail::Platform::WriteFileAtomically(path, content)) {
        error = path + ": cannot be written";
        return false;
    }
    return true;
}

}  // namespace VerdlesHost
