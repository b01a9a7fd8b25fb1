/*
 * Routes the host's commands to the panel's user interface and its child panels. A successful base
 * initialisation is followed by filling the command tables, building the container client,
 * fetching the title and loading the children, in that order. After that, commands arrive through
 * the tables: some go to the user interface and the children, others to the children alone, and
 * Init builds a separate document for each side. The title fetched at start-up is kept in the
 * single processor object until Init sends it.
 */
#include <VerdlesPanel/panel/VerdlesBLMessageProcessor.h>

#include <VerdlesPanel/framework/PluginInterface.h>
#include <VerdlesPanel/framework/PluginLog.h>
#include <VerdlesPanel/panel/internal/PanelIdentities.h>
#include <VerdlesPanel/utils/XMLParser.h>

using namespace verdles::detail::PanelIdentities;

namespace {

const char kSuccess[] = "Success";
const char kInitError[] = "<error/>";

/* `xml` with a child `name` = `text` appended to its root, serialised;
   false when `xml` is not a document or `text` cannot be written into one
   (bytes that are not UTF-8, control characters): nothing malformed is
   ever sent on. */
bool appendToRoot(const std::string& xml, const char* name, const std::string& text, std::string& out)
{
    // The output string is written only by the last step, so a failure before serialisation leaves
    // it as the caller passed it.
    PelixUtils::XMLParser document;
    void* root = nullptr;
    if (!document.initWithXMLString(xml) || !document.getRootNode(root)) {
        return false;
    }
    return document.addChildToNode(name, text, root) && document.getXMLString(out);
}

// Converts a pointer to a member of the derived class into the base-class type the table stores.
// Calling through it is valid only on an object that really is a VerdlesBLMessageProcessor, which
// holds because the entries go into that object's own table.
template <typename Handler>
ProcessMessageManager::MessageHandler::ClassData messageEntry(Handler handler)
{
    return {static_cast<ProcessMessageManager::MessageHandler::Method>(handler), nullptr};
}

}  // namespace

// The panel's module name in every log line, its own and the framework's.
VERDLES_MODULE_NAME("VerdlesUI");

ProcessMessageManager* GetMessageManager()
{
    return VerdlesBLMessageProcessor::GetInstance();
}

VerdlesBLMessageProcessor* VerdlesBLMessageProcessor::GetInstance()
{
    // Constructed on the first call and destroyed at program exit. The pointer is lent, so callers
    // must not delete it.
    static VerdlesBLMessageProcessor processor;
    return &processor;
}

// The null start value lets the destructor, replaceContainerClient and ShowProxyDialog work even
// when no client was ever created.
VerdlesBLMessageProcessor::VerdlesBLMessageProcessor() : containerClient(nullptr) {}

VerdlesBLMessageProcessor::~VerdlesBLMessageProcessor()
{
    delete containerClient;
}

bool VerdlesBLMessageProcessor::initialize(const char* commandLineArguments, InitializationStructure* init)
{
    // On failure nothing below runs, so no commands are registered and no client is created here.
    if (!ProcessMessageManager::initialize(commandLineArguments, init)) {
        return false;
    }
    registerCommands();
    replaceContainerClient();
    // The result is not checked, as a missing title does not stop the panel from starting.
    initLocalization();
    loadChildPanels();
    return true;
}

void VerdlesBLMessageProcessor::registerCommands()
{
    using Self = VerdlesBLMessageProcessor;
    // Assigning by key means a second initialize overwrites the entries instead of duplicating
    // them. Handlers in this table take the whole message, while those in mFunctionMapper take
    // only the payload string.
    auto& messageTable = mFunctionMessageObjectMapper;
    messageTable["Init"] = messageEntry(&Self::Init);
    messageTable["sylvexLaunched"] = messageEntry(&Self::SendMessageToUIAndChildPanels);
    messageTable["sylvexTerminated"] = messageEntry(&Self::SendMessageToUIAndChildPanels);
    messageTable["freezePanel"] = messageEntry(&Self::SendMessageToUIAndChildPanels);
    messageTable["unFreezePanel"] = messageEntry(&Self::SendMessageToUIAndChildPanels);
    messageTable["UpdateAccessToken"] = messageEntry(&Self::SendMessageToUIAndChildPanels);
    messageTable["ShowingProxyDialog"] = messageEntry(&Self::SendMessageToChildPanels);
    messageTable["proxyCredentialsUpdated"] = messageEntry(&Self::SendMessageToChildPanels);
    messageTable["PeriodicRefresh"] = messageEntry(&Self::SendMessageToChildPanels);
    messageTable["UserContextData"] = messageEntry(&Self::SendMessageToChildPanels);
    messageTable["SignInComplete"] = messageEntry(&Self::SignInComplete);
    messageTable["SigningOut"] = messageEntry(&Self::SendMessageToChildPanels);
    messageTable["SignedOut"] = messageEntry(&Self::SignedOut);
    messageTable["OnUIQuit"] = messageEntry(&Self::OnUIQuit);
    messageTable["ShuttingDown"] = messageEntry(&Self::SendMessageToChildPanels);
    messageTable["ShowingPreferences"] = messageEntry(&Self::SendMessageToChildPanels);
    messageTable["canSelfUpdate"] = messageEntry(&Self::SendMessageToChildPanels);
    messageTable["UpdateCloudList"] = messageEntry(&Self::SendMessageToChildPanels);
    mFunctionMapper["ShowProxyDialog"] = {static_cast<PayloadHandler::Method>(&Self::ShowProxyDialog),
                                          nullptr};
    // The handlers that only forward read the host's record itself.
    for (const auto handler :
         {&Self::SendMessageToChildPanels, &Self::SignInComplete, &Self::SignedOut, &Self::OnUIQuit}) {
        // Init and SendMessageToUIAndChildPanels are left out because they do more than forward:
        // one builds new documents, the other also sends a copy to the user interface. If a listed
        // handler gains work of its own, take it off this list or give forwardRecordToChildPanels
        // the same work.
        registerRecordHandler(handler, &Self::forwardRecordToChildPanels);
    }
}

void VerdlesBLMessageProcessor::replaceContainerClient()
{
    ContainerClientInfo info;
    info.sourceID = kPanelID;
    info.sourceVersion = kPanelVersion;
    info.sourceInstanceID = appletInstanceID;
    info.targetID = kContainerID;
    info.targetVersion = kContainerVersion;
    // Built before the old client is deleted, so if construction throws, containerClient still
    // points to a live object. On the first initialize the old pointer is null and the delete does
    // nothing.
    ContainerClient* replacement = new ContainerClient(info, &gateway);
    delete containerClient;
    containerClient = replacement;
}

bool VerdlesBLMessageProcessor::finalize(const char* /*finalizeInfo*/)
{
    // Must come before the unload, which would otherwise work from the children known at the last
    // rebuild.
    getChildPanelDataFromCore();
    unloadChildPanels();
    return true;
}

ProcessMessageOutput VerdlesBLMessageProcessor::Init(const MessageObject& message)
{
    VERDLES_LOG(kHostLogNote, kLogComponent, "Init message received");
    std::string childInitDocument;
    // Done before anything is sent, so a bad payload reaches neither the user interface nor the
    // children.
    if (!appendToRoot(message.xmlData, "sourceInstanceID", message.sourceInstanceID, childInitDocument)) {
        return kInitError;
    }
    std::string userInterfaceDocument;
    // The result is not checked: a title that cannot be written leaves this document empty, and
    // INIT is still sent.
    appendToRoot("<xmldata></xmldata>", "tabDisplayName", tabDisplayName, userInterfaceDocument);
    VERDLES_LOG(kHostLogNote, kLogComponent, "Sending Init message to UI");
    // The user interface is told before the children, and under "INIT" in capitals where the
    // children get "Init". Its reply is dropped, so Init returns "Success" whatever it answers.
    sendSyncMessageToApplet(kUserInterfaceID, kUserInterfaceVersion, "INIT", userInterfaceDocument);
    initChildPanels(childInitDocument);
    return kSuccess;
}

bool VerdlesBLMessageProcessor::sendMessageToUI(const MessageObject& message)
{
    // Retargeting a copy keeps the caller's message intact, which SendMessageToUIAndChildPanels
    // relies on when it passes the same message to the children next.
    MessageObject toUserInterface(message);
    if (toUserInterface.xmlData.empty()) {
        toUserInterface.xmlData = "<xmldata></xmldata>";
    }
    toUserInterface.targetID = kUserInterfaceID;
    toUserInterface.targetVersion = kUserInterfaceVersion;
    toUserInterface.targetType = "Applet";
    sendMessage(toUserInterface);
    return true;
}

ProcessMessageOutput VerdlesBLMessageProcessor::SendMessageToUIAndChildPanels(const MessageObject& message)
{
    // The reply to the host comes from the children alone; the user interface has no influence on
    // it.
    sendMessageToUI(message);
    return SendMessageToChildPanels(message);
}

ProcessMessageOutput VerdlesBLMessageProcessor::SignInComplete(const MessageObject& message)
{
    return SendMessageToChildPanels(message);
}

ProcessMessageOutput VerdlesBLMessageProcessor::SignedOut(const MessageObject& message)
{
    return SendMessageToChildPanels(message);
}

ProcessMessageOutput VerdlesBLMessageProcessor::OnUIQuit(const MessageObject& message)
{
    return SendMessageToChildPanels(message);
}

ProcessMessageOutput VerdlesBLMessageProcessor::ShowProxyDialog(const std::string& /*payload*/)
{
    // Null until initialize has run; the request is then dropped and the host gets the same empty
    // reply.
    if (containerClient != nullptr) {
        containerClient->ShowProxyDialog();
    }
    return ProcessMessageOutput();
}

std::string VerdlesBLMessageProcessor::sendMessageToCore(MessageObject& message)
{
    // Changes the caller's own message, unlike sendMessageToUI, and leaves targetID and
    // targetVersion as the caller set them.
    message.targetType = "Core";
    return sendMessage(message);
}

std::string VerdlesBLMessageProcessor::sendSyncMessageToZAV(const std::string& message,
                                                            const std::string& xmlData)
{
    return sendSyncMessageToApplet(kZavID, kZavVersion, message, xmlData);
}
