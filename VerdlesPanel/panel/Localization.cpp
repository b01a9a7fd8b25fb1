// The panel's localized texts, asked of the host's localization applet.
// Both requests go straight through the gateway, so their source fields
// stay empty.
#include <VerdlesPanel/panel/VerdlesBLMessageProcessor.h>

#include <VerdlesPanel/framework/OutgoingMessage.h>
#include <VerdlesPanel/panel/internal/PanelIdentities.h>
#include <VerdlesPanel/utils/FileUtils.h>
#include <VerdlesPanel/utils/XMLParser.h>

using namespace verdles::detail::PanelIdentities;

namespace {

const char kTitleKey[] = "$$$/QLMC/VerdlePanel/Title=Verdles";
const char kDictionarySuffix[] = "/resource/Dictionary";
// Compared with the whole reply, so this text inside a longer document does not count as a match.
const char kNoAnswer[] = "<undefined/>";
const char kUndefined[] = "Undefined";
const char kDefaultLocale[] = "en_US";

/* The <localize> request; with a non-null `key` it also names the text. */
std::string localizeRequest(const std::string& dictionaryPath, const std::string* key)
{
    // Any failure to parse, find the root or serialise gives an empty string. The callers do not
    // test for that: the request still goes out, with an empty payload.
    PelixUtils::XMLParser document;
    void* root = nullptr;
    if (!document.initWithXMLString("<localize></localize>") || !document.getRootNode(root)) {
        return std::string();
    }
    document.addChildToNode("appletID", kPanelID, root);
    document.addChildToNode("appletVersion", kPanelVersion, root);
    document.addChildToNode("path", dictionaryPath, root);
    void* localizeData = nullptr;
    // With a null key the test stops before the element is created, so a locale request carries no
    // localizeData at all. With a key the text sits one level deeper, as localizeData/data.
    if (key != nullptr && document.addChildToNode("localizeData", "", root, localizeData)) {
        document.addChildToNode("data", *key, localizeData);
    }
    std::string text;
    return document.getXMLString(text) ? text : std::string();
}

MessageObject localizationMessage(const char* command, const std::string& request)
{
    return outgoingMessage({"Applet", kLocalizationID, kLocalizationVersion}, command, request, false);
}

std::string localizedText(const std::string& reply)
{
    if (reply == kNoAnswer) {
        return kUndefined;
    }
    PelixUtils::XMLParser document;
    std::string value;
    // A reply that does not parse, has no matching node or holds an empty text leaves the value
    // empty, and all three end as "Undefined". Callers therefore never get an empty text.
    if (document.initWithXMLString(reply)) {
        document.stringValueForXQuery("//localizedData/data", value);
    }
    return value.empty() ? std::string(kUndefined) : value;
}

}  // namespace

bool VerdlesBLMessageProcessor::initLocalization()
{
    // Needs appletDIR and a working gateway, so it must follow the base initialisation. A failed
    // lookup still sets the title, to "Undefined".
    tabDisplayName = getLocalizedData(kTitleKey);
    return true;
}

std::string VerdlesBLMessageProcessor::getLocalizedData(const std::string& key)
{
    // With appletDIR "/a/b" the path sent is "/a/b/resource/Dictionary".
    const MessageObject request =
        localizationMessage("LocalizeData", localizeRequest(appletDIR + kDictionarySuffix, &key));
    return localizedText(getExternalGateway()->sendMessageToHost(request));
}

void VerdlesBLMessageProcessor::getLocaleForApplet(std::string& locale)
{
    std::string dictionaryPath = appletDIR;
    // Works on the local copy, so appletDIR keeps its value for later lookups. The dictionary
    // named here is the one beside the applet's directory, not the one inside it that
    // getLocalizedData uses.
    PelixUtils::FileUtils::GetParentDirectory(dictionaryPath);
    dictionaryPath += kDictionarySuffix;
    const MessageObject request =
        localizationMessage("GetLocaleForApplet", localizeRequest(dictionaryPath, nullptr));
    const std::string reply = getExternalGateway()->sendMessageToHost(request);
    // The reply is used as it came, without parsing; only an empty one selects the default.
    locale = reply.empty() ? std::string(kDefaultLocale) : reply;
}
