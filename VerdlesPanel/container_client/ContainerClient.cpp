/*
 * Sends commands to the host application, one method per command. Each method passes a command
 * name, a payload and two flags to sendMessageFromClient, which adds the sender and target saved
 * by the constructor and hands the message to the gateway. Most replies go through
 * sendExpectingTrue, which reduces them to a bool; the remaining methods return the reply, parse
 * it or drop it. Every way of not getting an answer ends in an empty reply, so callers see failure
 * as false or as an empty text.
 */
#include <VerdlesPanel/container_client/ContainerClient.h>

#include <new>

#include <VerdlesPanel/framework/MessageObject.h>
#include <VerdlesPanel/framework/OutgoingMessage.h>
#include <VerdlesPanel/utils/StringUtils.h>
#include <VerdlesPanel/utils/XMLParser.h>

namespace {

// Commands without data of their own send one of these two texts. The host receives different
// payloads, so keep the one a command already uses.
const char kContainerPayload[] = "<container/>";
const char kNoPayload[] = "";

/* The serialised document, or the empty text when it cannot be written. */
std::string documentText(PelixUtils::XMLParser& document)
{
    std::string text;
    return document.getXMLString(text) ? text : std::string();
}

std::string jumpUrlPayload(const KetraJumpUrlData& data)
{
    PelixUtils::XMLParser document;
    void* root = nullptr;
    // The root can be fetched only after the parse succeeded, hence the order; if either fails,
    // the payload is empty.
    if (!document.initWithXMLString("<JumpUrlData/>") || !document.getRootNode(root)) {
        return std::string();
    }
    document.addChildToNode("clientId", data.clientId, root);
    document.addChildToNode("redirectURI", data.redirectURI, root);
    document.addChildToNode("scope", data.scope, root);
    document.addChildToNode("responseType", data.responseType, root);
    document.addChildToNode("proxyUserName", data.proxyUserName, root);
    document.addChildToNode("proxyPassword", data.proxyPassword, root);
    document.addChildToNode("errorHandlingEnabled", data.errorHandlingEnabled, root);
    return documentText(document);
}

// Writes the arguments as a list: the pair ("mode", "fast") becomes an argument element with the
// children key, holding mode, and value, holding fast. Without pairs the arguments element is
// still there, but empty.
std::string selfUpdatePayload(const SelfUpdateData& data)
{
    PelixUtils::XMLParser document;
    void* root = nullptr;
    void* arguments = nullptr;
    if (!document.initWithXMLString("<SelfUpdateData/>") || !document.getRootNode(root) ||
        !document.addChildToNode("arguments", "", root, arguments)) {
        return std::string();
    }
    for (const auto& entry : data.arguments) {
        void* argument = nullptr;
        // key and value need the new element as their parent, so a pair whose element could not be
        // added is passed over and the loop goes on.
        if (document.addChildToNode("argument", "", arguments, argument)) {
            document.addChildToNode("key", entry.first, argument);
            document.addChildToNode("value", entry.second, argument);
        }
    }
    return documentText(document);
}

/* Runs a payload builder; a failed allocation gives the empty payload, and
   the command is sent all the same. */
template <typename Builder, typename Record>
std::string buildPayload(Builder builder, const Record& record)
{
    try {
        return builder(record);
    } catch (const std::bad_alloc&) {
        // Other exception types are not caught here and reach the caller.
        return std::string();
    }
}

}  // namespace

// A null hostGateway is accepted: sending then yields the empty reply instead of a message.
ContainerClient::ContainerClient(const ContainerClientInfo& info, ExternalGatewayBase* hostGateway)
    : sourceID(info.sourceID),
      sourceVersion(info.sourceVersion),
      sourceInstanceID(info.sourceInstanceID),
      targetID(info.targetID),
      targetVersion(info.targetVersion),
      gateway(hostGateway),
      fillActionReceiverInfo(true)
{}

ContainerClient::~ContainerClient() = default;

std::string ContainerClient::sendMessageFromClient(const std::string& message, const std::string& xmlData,
                                                   bool isAsync, bool mainThread)
{
    if (gateway == nullptr) {
        return std::string();
    }
    try {
        // The target comes first and the sender second. The reply is returned as the gateway gives
        // it, without interpretation.
        return gateway->sendMessageToHost(outgoingMessage({"Applet", targetID, targetVersion},
                                                          {sourceID, sourceVersion, sourceInstanceID},
                                                          message, xmlData, isAsync, mainThread));
    } catch (const std::bad_alloc&) {
        return std::string();  // as if the host had not answered
    }
}

bool ContainerClient::sendExpectingTrue(const char* message, const std::string& xmlData, bool isAsync,
                                        bool mainThread)
{
    // The comparison is exact, so "True" or "1" counts as false. False therefore covers a refusal,
    // a null gateway and a failed allocation, and the caller can't tell them apart. In the calls
    // below, the last two arguments are isAsync and mainThread, in that order.
    return sendMessageFromClient(message, xmlData, isAsync, mainThread) == "true";
}

bool ContainerClient::hideStatusBar()
{
    return sendExpectingTrue("HideStatusBar", kContainerPayload, true, false);
}

bool ContainerClient::ShowFileOpenDialog()
{
    // Both file dialogs set mainThread to true, unlike the commands around them.
    return sendExpectingTrue("ShowFileOpenDialog", kContainerPayload, true, true);
}

bool ContainerClient::ShowFileOpenDialog(const std::string& data)
{
    // This overload sends a command name of its own, so the host can tell it from the one without
    // data; data goes out unchanged as the payload.
    return sendExpectingTrue("ShowFileOpenDialogWithData", data, true, true);
}

bool ContainerClient::ShowProxyDialog()
{
    return sendExpectingTrue("ShowProxyDialog", kContainerPayload, true, false);
}

bool ContainerClient::showNavigationBar()
{
    return sendExpectingTrue("ShowNavigationBar", kContainerPayload, true, false);
}

bool ContainerClient::showBottomBarWithClose(const std::string& data)
{
    // The caller supplies the complete payload; it is not checked here.
    return sendExpectingTrue("ShowBottomBarWithClose", data, true, false);
}

bool ContainerClient::removeBottomBarWithClose(const std::string& data)
{
    return sendExpectingTrue("RemoveBottomBarWithClose", data, true, false);
}

bool ContainerClient::hideNavigationBar()
{
    return sendExpectingTrue("HideNavigationBar", kContainerPayload, true, false);
}

bool ContainerClient::hideHeaderBar()
{
    return sendExpectingTrue("HideHeaderBar", kContainerPayload, true, false);
}

bool ContainerClient::showWaitingSpinnerToUI()
{
    // Differs from ShowNavigationBar and its neighbours in two ways: isAsync is false and the
    // payload is the empty text.
    return sendExpectingTrue("ShowWaitingSpinner", kNoPayload, false, false);
}

bool ContainerClient::enableSignOut()
{
    return sendExpectingTrue("EnableSignOut", kContainerPayload, true, false);
}

bool ContainerClient::disableSignOut()
{
    return sendExpectingTrue("DisableSignOut", kContainerPayload, true, false);
}

bool ContainerClient::enableMainWindowToHide()
{
    return sendExpectingTrue("EnableMainWindowToHide", kContainerPayload, true, false);
}

bool ContainerClient::disableMainWindowToHide()
{
    return sendExpectingTrue("DisableMainWindowToHide", kContainerPayload, true, false);
}

int ContainerClient::openKetraJumpUrl(const KetraJumpUrlData& data)
{
    // isAsync is false because the reply is the result: a number as text, converted below. An
    // empty reply goes through the same conversion, so it does not show up as a separate error.
    const std::string reply =
        sendMessageFromClient("OpenKetraJumpURL", buildPayload(jumpUrlPayload, data), false, false);
    return StringUtils::NativeStringToInt(reply);
}

void ContainerClient::doHostFileSanityCheckAndShowErrorIfAny(const std::string& data)
{
    // The reply is dropped, so the caller does not learn whether the command arrived.
    sendMessageFromClient("DoHostFileSanityCheckAndShowErrorIfAny", data, true, false);
}

void ContainerClient::removeHostFileIssueUIBar()
{
    sendMessageFromClient("RemoveHostFileIssueUIBar", kNoPayload, true, false);
}

std::string ContainerClient::launchKetraJumpUrl(const std::string& data)
{
    // Takes a ready payload and returns the raw reply, whereas openKetraJumpUrl builds the payload
    // from a record and returns a number.
    return sendMessageFromClient("LaunchKetraJumpURL", data, false, false);
}

bool ContainerClient::openHelpLink()
{
    return sendExpectingTrue("OpenHelpLink", kContainerPayload, true, false);
}

bool ContainerClient::enableQuit()
{
    return sendExpectingTrue("EnableQuit", kContainerPayload, true, false);
}

bool ContainerClient::disableQuit()
{
    return sendExpectingTrue("DisableQuit", kContainerPayload, true, false);
}

bool ContainerClient::enablePreferences()
{
    return sendExpectingTrue("EnablePreferences", kContainerPayload, true, false);
}

bool ContainerClient::disablePreferences()
{
    return sendExpectingTrue("DisablePreferences", kContainerPayload, true, false);
}

bool ContainerClient::getProfileDataXml(std::string& profileXml)
{
    // The caller's text is overwritten in any case, so after a false result profileXml is empty
    // and its earlier content is gone.
    profileXml = sendMessageFromClient("GetUserProfileXml", kNoPayload, false, false);
    return !profileXml.empty();
}

bool ContainerClient::doSelfUpdate(const SelfUpdateData& data)
{
    // If the payload can't be built, the command still goes out with an empty one; the result then
    // depends on the host's reply.
    return sendExpectingTrue("DoSelfUpdate", buildPayload(selfUpdatePayload, data), false, false);
}

bool ContainerClient::restartSylvex()
{
    return sendExpectingTrue("RestartSylvex", kContainerPayload, true, false);
}

bool ContainerClient::getProxyCredentials(ProxyCredentials& credentials)
{
    // isAsync is false because the reply is parsed here. Up to the lookups below, a failure leaves
    // credentials untouched.
    const std::string reply = sendMessageFromClient("GetProxyCredentials", kContainerPayload, false, false);
    if (reply.empty()) {
        return false;
    }
    PelixUtils::XMLParser document;
    if (!document.initWithXMLString(reply)) {
        return false;
    }
    // An absent element leaves its field as it was.
    document.stringValueForXQuery("/proxy-preferences/proxy-user", credentials.userName);
    // The two lookups are independent: a reply holding just proxy-user sets userName and keeps the
    // old password. True says that the reply was XML, not that both values were in it, so pass in
    // a cleared record to notice a missing one.
    document.stringValueForXQuery("/proxy-preferences/proxy-password", credentials.password);
    return true;
}

bool ContainerClient::isOfflineMode()
{
    // False can mean online as well as no answer from the host.
    return sendExpectingTrue("IsOfflineMode", kContainerPayload, false, false);
}

bool ContainerClient::showPII()
{
    // Compares against one particular reply: "PII_ShowingNow" gives false and any other text gives
    // true, the empty reply of a null gateway included. This is the reverse of sendExpectingTrue,
    // where an empty reply gives false.
    return sendMessageFromClient("showPII", kContainerPayload, false, false) != "PII_ShowingNow";
}

bool ContainerClient::ShowContainerWindow()
{
    // Sent with isAsync false, unlike the commands that show or hide bars.
    return sendExpectingTrue("ShowContainerWindow", kContainerPayload, false, false);
}
