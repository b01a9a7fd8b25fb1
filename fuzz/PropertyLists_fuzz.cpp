// Reads arbitrary bytes as a property list the way the file utilities meet
// them: an even first byte makes them a bundle's Contents/Info.plist, an
// odd one the disk-image tool's report of attached images (a stand-in tool
// prints them). The image path and the mount point looked for are the
// ones the seeds use.
#include <sys/stat.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "FuzzInput.h"
#include <VerdlesPanel/utils/FileUtils.h>
#include <VerdlesPanel/utils/platform/PlatformServices.h>

namespace {

const char kImagePath[] = "/tmp/image.dmg";

void writeFile(const std::string& path, const uint8_t* data, size_t size)
{
    FILE* file = std::fopen(path.c_str(), "wb");
    fuzzinput::check(file != nullptr, "a scratch file can be written");
    std::fwrite(data, 1, size, file);
    std::fclose(file);
}

/* The scratch folder of this process: a bundle with its executable, and
   a stand-in disk-image tool that fails "attach" and prints "report". */
const std::string& scratch()
{
    static const std::string root = [] {
        char name[] = "/tmp/verdles_plist_fuzz_XXXXXX";
        fuzzinput::check(mkdtemp(name) != nullptr, "a scratch folder can be made");
        const std::string dir = name;
        mkdir((dir + "/Fuzz.app").c_str(), 0700);
        mkdir((dir + "/Fuzz.app/Contents").c_str(), 0700);
        mkdir((dir + "/Fuzz.app/Contents/MacOS").c_str(), 0700);
        writeFile(dir + "/Fuzz.app/Contents/MacOS/Fuzz", nullptr, 0);
        const std::string tool =
            "#!/bin/sh\n[ \"$1\" = info ] && cat \"$(dirname \"$0\")/report\" && exit 0\nexit 1\n";
        writeFile(dir + "/hdiutil", reinterpret_cast<const uint8_t*>(tool.data()), tool.size());
        chmod((dir + "/hdiutil").c_str(), 0700);
        static std::string removal;  // outlives the handler: made before it is registered
        removal = "rm -rf '" + dir + "'";
        std::atexit([] { std::system(removal.c_str()); });
        return dir;
    }();
    return root;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size == 0) {
        return 0;
    }
    const std::string& dir = scratch();
    if (data[0] % 2 == 0) {
        writeFile(dir + "/Fuzz.app/Contents/Info.plist", data + 1, size - 1);
        std::string executable;
        PelixUtils::FileUtils::GetBundleExecutablePath(dir + "/Fuzz.app", executable);
    } else {
        writeFile(dir + "/report", data + 1, size - 1);
        verdles::detail::Platform::CurrentSettings().hdiutilPath = dir + "/hdiutil";
        std::string requested = dir + "/mount";
        std::string mountPoint;
        bool mountedHere = false;
        PelixUtils::FileUtils::MountDmgAtPath(kImagePath, requested, mountPoint, false, mountedHere);
    }
    return 0;
}
