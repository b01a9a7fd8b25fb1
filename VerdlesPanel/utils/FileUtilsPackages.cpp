// Disk images through the disk-image tool, bundle executables, and the
// version embedded in a 32-bit library image.

#include <VerdlesPanel/utils/FileUtils.h>

#include <VerdlesPanel/utils/StringUtils.h>
#include <VerdlesPanel/utils/UtilsLog.h>
#include <VerdlesPanel/utils/internal/LogForwarding.h>
#include <VerdlesPanel/utils/internal/PropertyListShape.h>
#include <VerdlesPanel/utils/platform/PlatformServices.h>

#include <plist/plist.h>

#include <cstdint>
#include <cstring>
#include <new>
#include <string>
#include <vector>

namespace PelixUtils {
namespace FileUtils {

namespace {

namespace platform = verdles::detail::Platform;
namespace internal = verdles::detail;

constexpr const char* kComponent = "FileUtils";

constexpr int kLevelFailedLoad = 40;

/* The size caps keep whole-list copies small; the shape check in front of
   libplist keeps its stack, time and memory bounded whatever the nesting
   and sharing inside (utils/internal/PropertyListShape.h). Real Info.plist
   files are far smaller than the file cap; the tool's report comes from
   the system's own tool and may be larger, its cap only keeps the length
   within libplist's 32-bit sizes. */
constexpr size_t kMaxFilePropertyListBytes = size_t{128} * 1024;
constexpr size_t kMaxToolReportBytes = size_t{16} * 1024 * 1024;

/* Logs why a list was refused before parsing; lists the check cannot
   follow fail like any unparsable list, without a line. */
void logRefusedShape(verdles::detail::PropertyListShape shape, void* logger)
{
    using verdles::detail::PropertyListShape;
    switch (shape) {
    case PropertyListShape::TooDeep:
        PELIX_UTILS_LOG(logger, kLevelFailedLoad, kComponent,
                        "Error Property list refused: nested deeper than %zu levels",
                        verdles::detail::kMaxPropertyListDepth);
        break;
    case PropertyListShape::TooManyEntries:
        PELIX_UTILS_LOG(logger, kLevelFailedLoad, kComponent,
                        "Error Property list refused: a dictionary holds more than %zu entries",
                        verdles::detail::kMaxPropertyListDictionaryEntries);
        break;
    case PropertyListShape::CostlyReferences:
        PELIX_UTILS_LOG(logger, kLevelFailedLoad, kComponent,
                        "Error Property list refused: too many character references");
        break;
    case PropertyListShape::ExpandsTooFar:
        PELIX_UTILS_LOG(logger, kLevelFailedLoad, kComponent,
                        "Error Property list refused: shared objects expand beyond its size");
        break;
    case PropertyListShape::Readable:
    case PropertyListShape::Unreadable: break;
    }
}

/* One parsed property list, freed with its owner. */
class PropertyList {
public:
    PropertyList() = default;
    ~PropertyList() { plist_free(root_); }
    PropertyList(const PropertyList&) = delete;
    PropertyList& operator=(const PropertyList&) = delete;

    /* XML or binary. The bytes are copied first: the copy ends with a NUL,
       so a parser that peeks past the given length still reads our memory
       (mapped file data need not be followed by anything readable). */
    bool parse(const char* data, size_t size, size_t maxBytes, void* logger)
    {
        if (size == 0 || size > maxBytes) {
            return false;
        }
        const verdles::detail::PropertyListShape shape = verdles::detail::CheckPropertyListShape(data, size);
        if (shape != verdles::detail::PropertyListShape::Readable) {
            logRefusedShape(shape, logger);
            return false;
        }
        std::string copy(data, size);
        plist_from_memory(copy.data(), static_cast<uint32_t>(copy.size()), &root_);
        return root_ != nullptr;
    }
    plist_t root() const { return root_; }

private:
    plist_t root_ = nullptr;
};

bool isOfType(plist_t node, plist_type type)
{
    return node && plist_get_node_type(node) == type;
}

/* The string value of `key` in the dictionary `dict`. */
bool stringForKey(plist_t dict, const char* key, std::string& value)
{
    if (!isOfType(dict, PLIST_DICT)) {
        return false;
    }
    plist_t node = plist_dict_get_item(dict, key);
    if (!isOfType(node, PLIST_STRING)) {
        return false;
    }
    uint64_t length = 0;
    const char* text = plist_get_string_ptr(node, &length);
    if (!text) {
        return false;
    }
    value.assign(text, static_cast<size_t>(length));
    return true;
}

// ---- Disk images ----------------------------------------------------------

int runDiskImageTool(const std::vector<std::string>& arguments, std::string* report = nullptr)
{
    return platform::RunTool(platform::CurrentSettings().hdiutilPath, arguments, report, kMaxToolReportBytes);
}

/* The first mount point of the first image entry whose "image-path" names
   the image; false when the report is no such list or has no such entry. */
bool findAttachedMountPoint(const std::string& report, const std::string& imagePath, std::string& mountPoint,
                            void* logger)
{
    PropertyList list;
    if (!list.parse(report.data(), report.size(), kMaxToolReportBytes, logger)) {
        return false;
    }
    plist_t images = isOfType(list.root(), PLIST_DICT) ? plist_dict_get_item(list.root(), "images") : nullptr;
    if (!isOfType(images, PLIST_ARRAY)) {
        return false;
    }
    const std::string wanted = platform::StandardizePath(imagePath);
    plist_t entry = nullptr;
    std::string path;
    for (uint32_t i = 0, n = plist_array_get_size(images); i < n && !entry; ++i) {
        plist_t candidate = plist_array_get_item(images, i);
        if (stringForKey(candidate, "image-path", path) && platform::StandardizePath(path) == wanted) {
            entry = candidate;
        }
    }
    if (!entry) {
        return false;
    }
    plist_t entities = plist_dict_get_item(entry, "system-entities");
    if (!isOfType(entities, PLIST_ARRAY)) {
        return false;
    }
    for (uint32_t i = 0, n = plist_array_get_size(entities); i < n; ++i) {
        if (stringForKey(plist_array_get_item(entities, i), "mount-point", mountPoint)) {
            return true;
        }
    }
    return false;
}

bool mountDmg(const std::string& imagePath, const std::string& requestedMountPoint, std::string& mountPoint,
              bool& mountedHere, void* logger)
{
    int status = runDiskImageTool({"attach", platform::ToolPathArgument(imagePath), "-noverify",
                                   "-noautoopen", "-nobrowse", "-noautofsck", "-readonly", "-quiet",
                                   "-mountpoint", platform::ToolPathArgument(requestedMountPoint)});
    if (status == 0) {
        mountPoint = requestedMountPoint;
        mountedHere = true;
        return !mountPoint.empty();
    }
    PELIX_UTILS_LOG(logger, kHostLogFailure, kComponent,
                    "NOTE Failed to mount the package dmg. checking if already mounted...");
    mountPoint.clear();
    std::string report;
    if (runDiskImageTool({"info", "-plist"}, &report) != 0) {
        PELIX_UTILS_LOG(logger, kHostLogFailure, kComponent,
                        "Error Failed to find the already mounted location ....");
        return false;
    }
    std::string existing;
    if (!findAttachedMountPoint(report, imagePath, existing, logger)) {
        return false;
    }
    mountPoint = existing;
    mountedHere = false;
    return !mountPoint.empty();
}

// ---- Bundles --------------------------------------------------------------

/* A name that stays inside Contents/MacOS/. */
bool isPlainFileName(const std::string& name)
{
    return !name.empty() && name != "." && name != ".." && name.find('/') == std::string::npos &&
           name.find('\0') == std::string::npos;
}

/* The standardised absolute form of `path` ("" when the working directory
   is unknown). */
std::string absolutePath(const std::string& path)
{
    if (!path.empty() && path[0] == '/') {
        return platform::StandardizePath(path);
    }
    const std::string workingDirectory = platform::CurrentDirectory();
    if (workingDirectory.empty()) {
        return std::string();
    }
    return platform::StandardizePath(workingDirectory + "/" + path);
}

bool bundleExecutablePath(const std::string& bundlePath, std::string& executablePath)
{
    if (bundlePath.empty()) {
        return false;
    }
    const std::string bundle = absolutePath(bundlePath);
    const std::string infoPath = bundle + "/Contents/Info.plist";
    std::vector<char> info;
    // A regular file only: a pipe planted as Info.plist would block the read.
    if (bundle.empty() || !platform::IsDirectory(bundle) || !platform::IsRegularFile(infoPath) ||
        !LoadContentOfFileAtPath(infoPath, kMaxFilePropertyListBytes + 1, info)) {
        return false;
    }
    PropertyList list;
    std::string name;
    if (!list.parse(info.data(), info.size(), kMaxFilePropertyListBytes, nullptr) ||
        !stringForKey(list.root(), "CFBundleExecutable", name) || !isPlainFileName(name)) {
        return false;
    }
    std::string executable = bundle + "/Contents/MacOS/" + name;
    if (!platform::IsRegularFile(executable)) {
        return false;
    }
    executablePath.swap(executable);
    return true;
}

// ---- Library images -------------------------------------------------------

constexpr uint32_t kMachMagic32 = 0xFEEDFACE;
constexpr uint32_t kSegmentCommand = 1;
constexpr size_t kHeaderSize = 28;
constexpr size_t kLoadCommandSize = 8;
constexpr size_t kSegmentCommandSize = 56;
constexpr size_t kSectionRecordSize = 68;
constexpr size_t kNameFieldSize = 16;

/* Read-only view of the mapped image; every read is checked against its
   size, so a truncated or lying image cannot lead outside it. */
class ImageBytes {
public:
    ImageBytes(const unsigned char* data, size_t size) : data_(data), size_(size) {}

    bool contains(uint64_t offset, uint64_t length) const
    {
        return offset <= size_ && length <= size_ - offset;
    }
    /* Little-endian 32-bit word at `offset`. */
    bool word(uint64_t offset, uint32_t& value) const
    {
        if (!contains(offset, 4)) {
            return false;
        }
        const unsigned char* p = data_ + offset;
        value = static_cast<uint32_t>(p[0]) | static_cast<uint32_t>(p[1]) << 8 |
                static_cast<uint32_t>(p[2]) << 16 | static_cast<uint32_t>(p[3]) << 24;
        return true;
    }
    /* Whether the 16-byte NUL-padded name field at `offset` holds `name`. */
    bool nameIs(uint64_t offset, const char* name) const
    {
        return contains(offset, kNameFieldSize) &&
               std::strncmp(reinterpret_cast<const char*>(data_ + offset), name, kNameFieldSize) == 0;
    }
    const char* at(uint64_t offset) const { return reinterpret_cast<const char*>(data_ + offset); }

private:
    const unsigned char* data_;
    size_t size_;
};

struct Section {
    uint64_t offset = 0;
    uint64_t size = 0;
};

enum class Walk { Found, NotHere, Malformed };

/* Looks for "__info_plist" among the section records of the segment
   command at `command` (of `commandSize` bytes). */
Walk findInSegment(const ImageBytes& image, uint64_t command, uint32_t commandSize, Section& section)
{
    uint32_t sectionCount = 0;
    if (commandSize < kSegmentCommandSize || !image.word(command + 48, sectionCount) ||
        kSegmentCommandSize + uint64_t{sectionCount} * kSectionRecordSize > commandSize) {
        return Walk::Malformed;
    }
    if (!image.nameIs(command + 8, "__TEXT")) {
        return Walk::NotHere;
    }
    for (uint32_t i = 0; i < sectionCount; ++i) {
        uint64_t record = command + kSegmentCommandSize + uint64_t{i} * kSectionRecordSize;
        if (!image.nameIs(record, "__info_plist")) {
            continue;
        }
        uint32_t size = 0;
        uint32_t offset = 0;
        if (!image.word(record + 36, size) || !image.word(record + 40, offset) ||
            !image.contains(offset, size)) {
            return Walk::Malformed;
        }
        section.offset = offset;
        section.size = size;
        return Walk::Found;
    }
    return Walk::NotHere;
}

/* The "__info_plist" section of a 32-bit image. A load command that does not
   fit in the image, or is too small for what it claims to be, ends the walk. */
bool findInfoPlistSection(const ImageBytes& image, Section& section)
{
    uint32_t magic = 0;
    uint32_t commandCount = 0;
    if (!image.contains(0, kHeaderSize) || !image.word(0, magic) || magic != kMachMagic32 ||
        !image.word(16, commandCount)) {
        return false;
    }
    uint64_t command = kHeaderSize;
    for (uint32_t i = 0; i < commandCount; ++i) {
        uint32_t type = 0;
        uint32_t size = 0;
        if (!image.word(command, type) || !image.word(command + 4, size) || size < kLoadCommandSize ||
            !image.contains(command, size)) {
            return false;
        }
        if (type == kSegmentCommand) {
            Walk found = findInSegment(image, command, size, section);
            if (found != Walk::NotHere) {
                return found == Walk::Found;
            }
        }
        command += size;
    }
    return false;
}

bool versionFromImage(const ImageBytes& image, StringUtils::PackageVersion& version, void* logger)
{
    Section section;
    PropertyList list;
    std::string text;
    if (!findInfoPlistSection(image, section) ||
        !list.parse(image.at(section.offset), static_cast<size_t>(section.size), kMaxFilePropertyListBytes,
                    logger) ||
        !stringForKey(list.root(), "CFBundleVersion", text)) {
        return false;
    }
    return StringUtils::GetPackageVersionFromPackageVersionString(text, version);
}

bool dynamicLibraryVersion(const std::string& path, StringUtils::PackageVersion& version, void* logger)
{
    bool found = false;
    {
        const platform::MappedFile mapping(path);
        switch (mapping.failure()) {
        case platform::MappedFile::Failure::Open:
            PELIX_UTILS_LOG(logger, kHostLogFailure, kComponent,
                            "Error Failed open the dylib %s while getting its version", path.c_str());
            return false;
        case platform::MappedFile::Failure::Stat:
            PELIX_UTILS_LOG(logger, kHostLogFailure, kComponent,
                            "Error Failed to fstat file '%s' while getting its version", path.c_str());
            return false;
        case platform::MappedFile::Failure::Map:
            PELIX_UTILS_LOG(logger, kHostLogFailure, kComponent,
                            "Error Failed map the dylib %s while getting its version", path.c_str());
            return false;
        case platform::MappedFile::Failure::None: break;
        }
        found = versionFromImage(ImageBytes(mapping.data(), mapping.size()), version, logger);
    }
    if (found) {
        PELIX_UTILS_LOG(logger, kHostLogNote, kComponent, "Version for the dylib %s successfully obtained",
                        path.c_str());
    } else {
        PELIX_UTILS_LOG(logger, kHostLogFailure, kComponent, "Error Failed to get the dylib %s  version",
                        path.c_str());
    }
    return found;
}

}  // namespace

bool MountDmgAtPath(const std::string& imagePath, std::string& requestedMountPoint, std::string& mountPoint,
                    bool, bool& mountedHere, void* logger)
{
    try {
        return mountDmg(imagePath, requestedMountPoint, mountPoint, mountedHere, logger);
    } catch (const std::bad_alloc&) {
        return false;
    }
}

bool UnmountDmgAtPath(const std::string& mountPoint, void* logger)
{
    try {
        if (runDiskImageTool({"detach", platform::ToolPathArgument(mountPoint), "-quiet"}) == 0) {
            return true;
        }
    } catch (const std::bad_alloc&) {
    }
    PELIX_UTILS_LOG(logger, kHostLogFailure, kComponent, "Error Failed to unmount");
    return false;
}

bool GetBundleExecutablePath(const std::string& bundlePath, std::string& executablePath)
{
    try {
        return bundleExecutablePath(bundlePath, executablePath);
    } catch (const std::bad_alloc&) {
        return false;
    }
}

bool GetDynamicLibraryVersion(const std::string& libraryPath, StringUtils::PackageVersion& version,
                              void* logger)
{
    try {
        return dynamicLibraryVersion(libraryPath, version, logger);
    } catch (const std::bad_alloc&) {
        return false;
    }
}

}  // namespace FileUtils
}  // namespace PelixUtils
