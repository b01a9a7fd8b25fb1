// The applet's resource directory and the creation of manager instances
// for the instance registry.
#include <exception>
#include <memory>
#include <string>

#include <VerdlesPanel/framework/ProcessMessageManager.h>
#include <VerdlesPanel/utils/FileUtils.h>
#include <VerdlesPanel/utils/StringUtils.h>

namespace {

const char kSeparators[] = "/\\";

// The last component of a directory path, with separators trimmed. A
// trailing separator does not make it empty: "/x/Panel/" names Panel too.
std::string lastComponent(const std::string& directory)
{
    const std::size_t end = directory.find_last_not_of(kSeparators);
    if (end == std::string::npos) {
        return std::string();
    }
    const std::string withoutTrailing = directory.substr(0, end + 1);
    const std::size_t slash = withoutTrailing.rfind('/');
    if (slash == std::string::npos) {
        return std::string();
    }
    return StringUtils::Trim(withoutTrailing.substr(slash + 1), kSeparators);
}

std::string joined(const std::string& base, const std::string& component)
{
    std::string path = base;
    if (!PelixUtils::FileUtils::AppendPath(path, component)) {
        return std::string();
    }
    return path;
}

bool isRegistered(const ProcessMessageManager* manager)
{
    for (const auto& entry : ProcessMessageManager::mInstances) {
        if (entry.second == manager) {
            return true;
        }
    }
    return false;
}

// The key a new instance is registered under: the id asked for, else a new
// GUID text, else the first free decimal number from the registry's size on.
std::string newInstanceKey(const std::string& instanceID)
{
    if (!instanceID.empty()) {
        return instanceID;
    }
    std::string guid;
    if (StringUtils::GUIDString(guid) && !guid.empty()) {
        return guid;
    }
    const auto& instances = ProcessMessageManager::mInstances;
    int number = static_cast<int>(instances.size());
    std::string key = StringUtils::IntToNativeString(number);
    while (instances.find(key) != instances.end()) {
        key = StringUtils::IntToNativeString(++number);
    }
    return key;
}

// A new manager from the applet's factory, or null. The registry will own
// it, so the applet's own manager or one already registered is refused.
ProcessMessageManager* fromFactory()
{
    ProcessMessageManager* factory = GetMessageManager();
    if (factory == nullptr) {
        return nullptr;
    }
    ProcessMessageManager* created = factory->createInstance();
    if (created == factory || isRegistered(created)) {
        return nullptr;
    }
    return created;
}

}  // namespace

std::string ProcessMessageManager::getResourceDir() const
{
    try {
        std::string bundleResources =
            joined(appletDIR, lastComponent(appletDIR) + "UI.bundle/Contents/Resources");
        if (!bundleResources.empty() && PelixUtils::FileUtils::PathExists(bundleResources)) {
            return bundleResources;
        }
        return joined(appletDIR, "resource");
    } catch (const std::exception&) {
        return std::string();
    }
}

ProcessMessageManager* ProcessMessageManager::getInstance(const std::string& instanceID, bool create)
{
    const auto found = mInstances.find(instanceID);
    if (found != mInstances.end()) {
        return found->second;
    }
    if (!create) {
        return nullptr;
    }
    try {
        std::unique_ptr<ProcessMessageManager> created(fromFactory());
        if (!created) {
            return nullptr;
        }
        const std::string key = newInstanceKey(instanceID);
        created->appletInstanceID = key;
        if (!mInstances.emplace(key, created.get()).second) {
            return nullptr;
        }
        return created.release();
    } catch (...) {
        return nullptr;  // the applet's factory failed, or out of memory
    }
}
