/*
 * Turns preference operations into messages to the host and their replies into results. An
 * operation lists its fields as name and text pairs, sendRequest builds the XML payload from them,
 * and sendMessageFromClient adds the identity set in the constructor and passes the message to the
 * gateway. getValue, clearPrefCache and getQLMCConfigXmlPath report only that the payload was
 * built and handed on, while setValue and save also judge the reply through
 * sendRequestExpectingSuccess.
 */
#include <VerdlesPanel/prefs/PrefsManagerWrapper.h>

#include <exception>

#include <VerdlesPanel/framework/ExternalGatewayBase.h>
#include <VerdlesPanel/framework/MessageObject.h>
#include <VerdlesPanel/framework/OutgoingMessage.h>
#include <VerdlesPanel/utils/XMLParser.h>

namespace {

// Compared with the whole reply, so "success" or "Success" with a trailing line break counts as
// failure.
const char* const kSuccess = "Success";

const char* BoolText(bool flag)
{
    return flag ? "true" : "false";
}

/* `global` travels only when set: the service reads its absence as false. */
void AddGlobalWhenSet(std::vector<std::pair<const char*, std::string>>& children, bool global)
{
    if (global) {
        children.emplace_back("global", "true");
    }
}

}  // namespace

PrefsManagerWrapper::PrefsManagerWrapper(ExternalGatewayBase* gatewayToUse,
                                         const PrefsManagerClientInfo& info)
    : gateway(gatewayToUse), encrypted(info.encrypted)
{
    // The strings are assigned here and not in the initialiser list because a handler around that
    // list would have to rethrow; this one can swallow the exception.
    try {
        sourceID = info.sourceID;
        sourceVersion = info.sourceVersion;
        sourceInstanceID = info.sourceInstanceID;
        targetID = info.targetID;
        targetVersion = info.targetVersion;
        appID = info.appID;
    } catch (const std::exception&) {
        // Out of memory: a wrapper without identity still never throws; its
        // messages go out with empty fields and the service refuses them.
    }
}

bool PrefsManagerWrapper::getValue(const std::string& key, const std::string& defaultValue,
                                   std::string& value, bool global)
{
    try {
        // Building the list copies strings and may throw, so it stays inside the try. For key
        // "showTips", default "1" and global true on an unencrypted client the children are appID,
        // key=showTips, default=1, encrypted=false, global=true, in that order.
        PayloadChildren children{
            {"appID", appID}, {"key", key}, {"default", defaultValue}, {"encrypted", BoolText(encrypted)}};
        AddGlobalWhenSet(children, global);
        return sendRequest("GetValue", children, value);
    } catch (const std::exception&) {
        return false;
    }
}

bool PrefsManagerWrapper::setValue(const std::string& key, const std::string& value, bool persist,
                                   bool global)
{
    try {
        PayloadChildren children{{"appID", appID},
                                 {"key", key},
                                 {"value", value},
                                 {"encrypted", BoolText(encrypted)},
                                 {"persist", BoolText(persist)}};
        AddGlobalWhenSet(children, global);
        return sendRequestExpectingSuccess("SetValue", children);
    } catch (const std::exception&) {
        return false;
    }
}

bool PrefsManagerWrapper::save(bool /*flag*/)
{
    try {
        return sendRequestExpectingSuccess("Save", PayloadChildren{{"appID", appID}});
    } catch (const std::exception&) {
        return false;
    }
}

bool PrefsManagerWrapper::clearPrefCache(bool global)
{
    try {
        PayloadChildren children{{"appID", appID}, {"encrypted", BoolText(encrypted)}};
        AddGlobalWhenSet(children, global);
        // sendRequest needs somewhere to put the reply; the text is dropped, so a refusal by the
        // service still gives true.
        std::string ignoredReply;
        return sendRequest("ClearPrefCache", children, ignoredReply);
    } catch (const std::exception&) {
        return false;
    }
}

bool PrefsManagerWrapper::getQLMCConfigXmlPath(std::string& reply)
{
    try {
        return sendRequest("GetLocalConfigXmlPath", PayloadChildren{{"appID", appID}}, reply);
    } catch (const std::exception&) {
        return false;
    }
}

void PrefsManagerWrapper::sendMessageFromClient(const std::string& message, const std::string& payload,
                                                std::string& reply)
{
    try {
        const MessageObject request =
            outgoingMessage({"Applet", targetID, targetVersion}, {sourceID, sourceVersion, sourceInstanceID},
                            message, payload, false, false);
        // A null gateway is no error: the reply becomes empty, which getValue passes on as an
        // empty value and setValue reports as false.
        reply = gateway != nullptr ? gateway->sendMessageToHost(request) : std::string();
    } catch (const std::exception&) {
        // The message could not be built: no answer came.
        reply.clear();
    }
}

bool PrefsManagerWrapper::sendRequest(const char* message, const PayloadChildren& children,
                                      std::string& reply)
{
    PelixUtils::XMLParser xml;
    void* root = nullptr;
    if (!xml.initWithXMLString("<q4prefs/>") || !xml.getRootNode(root)) {
        return false;
    }
    for (const auto& child : children) {
        xml.addChildToNode(child.first, child.second, root);
    }
    std::string payload;
    if (!xml.getXMLString(payload)) {
        return false;
    }
    // From here on the result is true whatever happens to the message, since this call returns
    // nothing; a caller that needs the outcome must look at the reply.
    sendMessageFromClient(message, payload, reply);
    return true;
}

bool PrefsManagerWrapper::sendRequestExpectingSuccess(const char* message, const PayloadChildren& children)
{
    std::string reply;
    // The order matters: the reply is filled by sendRequest and compared only if that returned
    // true. Without an answer it is empty and the result is false.
    return sendRequest(message, children, reply) && reply == kSuccess;
}
