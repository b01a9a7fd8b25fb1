/*
 * Handles a manager's traffic in both directions: it runs the handler registered for an incoming
 * command and sends outgoing messages to the core, the container, other applets and the parent.
 * Incoming commands are looked up in two static tables shared by every manager, the payload table
 * before the message table. The send helpers converge on the virtual sendMessage, which fills in
 * the source identity and passes the message to the gateway. That identity and the gateway's
 * callbacks come from initialize, so it has to run before a send can carry them. Managers in the
 * static registry are deleted by removeInstance or finalize.
 */
#include <VerdlesPanel/framework/ProcessMessageManager.h>

#include <utility>

#include <VerdlesPanel/framework/OutgoingMessage.h>
#include <VerdlesPanel/framework/PluginLog.h>
#include <VerdlesPanel/utils/XMLParser.h>

// These maps are constructed during static initialization, whose order across source files the
// language leaves open. A registration made from another file's static initializer could therefore
// run before its table exists.
std::map<std::string, ProcessMessageManager::PayloadHandler::ClassData>
    ProcessMessageManager::mFunctionMapper;
std::map<std::string, ProcessMessageManager::MessageHandler::ClassData>
    ProcessMessageManager::mFunctionMessageObjectMapper;
// The map holds raw pointers, so erasing or clearing entries destroys no manager; each path that
// drops an entry has to delete it as well.
std::map<std::string, ProcessMessageManager*> ProcessMessageManager::mInstances;

namespace {

const char kComponent[] = "ProcessMessageManager";

void warnNoHandler(const std::string& message)
{
    // The host's log expects this call's tag in the format position,
    // followed by the real format and its argument.
    VERDLES_LOG_TAGGED(kHostLogDetail, kComponent, "MethodNotFound", "WARN: %s message is not defined",
                       message.c_str());
}

}  // namespace

ProcessMessageManager::ProcessMessageManager() : isHighDPI(false) {}

ProcessMessageManager::~ProcessMessageManager() = default;

bool ProcessMessageManager::initialize(const char* commandLineArguments, InitializationStructure* init)
{
    // The callbacks are stored before the identity is read, so the gateway has them even when the
    // arguments do not parse; that case still returns true.
    gateway.registerHost(init);
    readIdentity(commandLineArguments);
    return true;
}

void ProcessMessageManager::readIdentity(const char* commandLineArguments)
{
    if (commandLineArguments == nullptr) {
        return;
    }
    PelixUtils::XMLParser document;
    if (!document.initWithXMLString(commandLineArguments)) {
        return;  // the identity stays as it was
    }
    document.stringValueForXQuery("//CommandLineArguments/appletID", appletID);
    document.stringValueForXQuery("//CommandLineArguments/appletVersion", appletVersion);
    document.stringValueForXQuery("//CommandLineArguments/appletInstanceID", appletInstanceID);
    document.stringValueForXQuery("//CommandLineArguments/appletDIR", appletDIR);
    std::string highDPI;
    document.stringValueForXQuery("//CommandLineArguments/isHighDPI", highDPI);
    // Only the exact text "1" turns this on; "true", "01" or an empty value gives false.
    isHighDPI = highDPI == "1";
}

bool ProcessMessageManager::finalize(const char* /*finalizeInfo*/)
{
    // Take the whole registry first, so that a destructor that unregisters
    // itself finds nothing to remove instead of invalidating this loop.
    std::map<std::string, ProcessMessageManager*> instances = std::move(mInstances);
    // A moved-from map is valid but its contents are unspecified, so the clear is what guarantees
    // an empty registry while the destructors run.
    mInstances.clear();
    for (const auto& entry : instances) {
        delete entry.second;
    }
    // The exported finalize turns this into 0, so a host sees 0 from an applet that keeps this
    // base version, even after a complete teardown.
    return false;
}

bool ProcessMessageManager::processMessage(const std::string& message, const std::string& xmlData,
                                           ProcessMessageOutput& output, const MessageObject& messageObject)
{
    const auto payloadEntry = mFunctionMapper.find(message);
    // An entry with a null method counts as absent here, and the lookup goes on to the message
    // table.
    if (payloadEntry != mFunctionMapper.end() && payloadEntry->second.method != nullptr) {
        // Copy the entry: a handler may change the table while it runs.
        const PayloadHandler::ClassData handler = payloadEntry->second;
        // registerHandler stores a null object, so its handlers run on the manager that is
        // dispatching. An entry with an object bound runs on that object instead.
        ProcessMessageManager* target = handler.object != nullptr ? handler.object : this;
        output = (target->*handler.method)(xmlData);
        return true;
    }
    const auto messageEntry = mFunctionMessageObjectMapper.find(message);
    if (messageEntry != mFunctionMessageObjectMapper.end() && messageEntry->second.object == nullptr &&
        messageEntry->second.method != nullptr) {
        // The pointer is copied out first for the same reason as above: the handler may replace or
        // erase its own entry while it runs.
        const MessageHandler::Method method = messageEntry->second.method;
        output = (this->*method)(messageObject);
        return true;
    }
    warnNoHandler(message);
    return false;
}

ExternalGatewayBase* ProcessMessageManager::getExternalGateway()
{
    return &gateway;
}

// Each source field is filled on its own, so a caller may set just sourceID and still get this
// applet's version and instance id. The reply is whatever the gateway returns.
std::string ProcessMessageManager::sendMessage(MessageObject& messageObject)
{
    if (messageObject.sourceID.empty()) {
        messageObject.sourceID = appletID;
    }
    if (messageObject.sourceVersion.empty()) {
        messageObject.sourceVersion = appletVersion;
    }
    if (messageObject.sourceInstanceID.empty()) {
        messageObject.sourceInstanceID = appletInstanceID;
    }
    return gateway.sendMessageToHost(messageObject);
}

// Calls the virtual sendMessage rather than the gateway, so an applet that overrides sendMessage
// also sees what the helpers for core, container, applet and parent send.
std::string ProcessMessageManager::sendNewMessage(const char* targetType, const std::string& targetID,
                                                  const std::string& targetVersion,
                                                  const std::string& message, const std::string& xmlData,
                                                  bool isAsync)
{
    MessageObject messageObject =
        outgoingMessage({targetType, targetID, targetVersion}, message, xmlData, isAsync);
    return sendMessage(messageObject);
}

std::string ProcessMessageManager::sendSyncMessageToCore(const std::string& message,
                                                         const std::string& xmlData)
{
    return sendNewMessage("Core", std::string(), std::string(), message, xmlData, false);
}

std::string ProcessMessageManager::sendAsyncMessageToCore(const std::string& message,
                                                          const std::string& xmlData)
{
    return sendNewMessage("Core", std::string(), std::string(), message, xmlData, true);
}

std::string ProcessMessageManager::sendSyncMessageToContainer(const std::string& message,
                                                              const std::string& xmlData)
{
    return sendNewMessage("Container", std::string(), std::string(), message, xmlData, false);
}

std::string ProcessMessageManager::sendAsyncMessageToContainer(const std::string& message,
                                                               const std::string& xmlData)
{
    return sendNewMessage("Container", std::string(), std::string(), message, xmlData, true);
}

std::string ProcessMessageManager::sendSyncMessageToApplet(const std::string& targetID,
                                                           const std::string& targetVersion,
                                                           const std::string& message,
                                                           const std::string& xmlData)
{
    return sendNewMessage("Applet", targetID, targetVersion, message, xmlData, false);
}

std::string ProcessMessageManager::sendAsyncMessageToApplet(const std::string& targetID,
                                                            const std::string& targetVersion,
                                                            const std::string& message,
                                                            const std::string& xmlData)
{
    return sendNewMessage("Applet", targetID, targetVersion, message, xmlData, true);
}

// Stores the parent's id and version from the core's reply, and leaves both untouched when the
// reply is empty or does not parse. The request goes out synchronously through sendMessage, so the
// host may deliver other messages to this applet before it returns.
void ProcessMessageManager::askCoreForParent()
{
    const std::string relation = sendSyncMessageToCore("GetAppletRelation", "");
    if (relation.empty()) {
        return;  // no answer: asked again next time
    }
    PelixUtils::XMLParser document;
    void* root = nullptr;
    if (!document.initWithXMLString(relation) || !document.getRootNode(root)) {
        return;
    }
    const std::map<std::string, std::string> entries = document.getMapFromNode(root);
    const auto name = entries.find("relative_name");
    const auto version = entries.find("relative_version");
    // A reply that parses but has no relative_name leaves the id empty. sendMessageToParent tests
    // just the id, so it then asks the core again on its next call, even if a version was stored.
    parentAppletID = name != entries.end() ? name->second : std::string();
    parentAppletVersion = version != entries.end() ? version->second : std::string();
}

std::string ProcessMessageManager::sendMessageToParent(const MessageObject& messageObject)
{
    if (parentAppletID.empty()) {
        askCoreForParent();
    }
    // The copy is needed because the target fields change here and sendMessage fills empty source
    // fields in the object it is given; the caller's message stays as it was.
    MessageObject toParent(messageObject);
    toParent.targetID = parentAppletID;
    toParent.targetVersion = parentAppletVersion;
    return sendMessage(toParent);
}

std::string ProcessMessageManager::sendMessageToParent(const std::string& message, const std::string& xmlData,
                                                       bool isAsync)
{
    return sendMessageToParent(
        outgoingMessage({"Applet", std::string(), std::string()}, message, xmlData, isAsync));
}

ProcessMessageManager* ProcessMessageManager::createInstance()
{
    return nullptr;
}

bool ProcessMessageManager::removeInstance(const std::string& instanceID)
{
    const auto found = mInstances.find(instanceID);
    if (found == mInstances.end()) {
        return false;
    }
    ProcessMessageManager* manager = found->second;
    // Unregister before deleting: a destructor that calls removeInstance for its own id then finds
    // no entry, so the manager is not deleted twice. The pointer was saved above because the erase
    // invalidates the iterator.
    mInstances.erase(found);
    delete manager;
    return true;
}

bool ProcessMessageManager::removeInstance(ProcessMessageManager* manager)
{
    if (manager == nullptr) {
        return false;
    }
    // Copy the key: it lives in the manager that is about to be destroyed.
    const std::string instanceID = manager->appletInstanceID;
    // The lookup goes by id, so a manager that was never registered, with an id not in the
    // registry, is left alive and gives false.
    return removeInstance(instanceID);
}
