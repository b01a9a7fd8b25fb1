// The child panels of the panel processor: which applets the core names as
// this panel's children, and every walk over them (load, init, forward,
// unload), always in ascending key order.
#include <VerdlesPanel/panel/VerdlesBLMessageProcessor.h>

#include <VerdlesPanel/framework/PluginLog.h>
#include <VerdlesPanel/panel/internal/PanelIdentities.h>
#include <VerdlesPanel/utils/StringUtils.h>
#include <VerdlesPanel/utils/XMLParser.h>

#include <cstring>
#include <string>
#include <typeinfo>

namespace {

const char kRelationshipQuery[] =
    "//applet_relationship_info/applet_relationship_element[relationship='PanelOf']";
// The child always shown first, whatever order it declares.
const char kFirstChildName[] = "BrindlePanel";
const int kFirstChildKey = 1;
const char kAppletTargetType[] = "Applet";

/* The value made safe to stand between double quotes in an attribute. */
std::string escapeAttributeValue(const std::string& value)
{
    std::string escaped;
    escaped.reserve(value.size());
    for (const char c : value) {
        switch (c) {
        case '&': escaped += "&amp;"; break;
        case '<': escaped += "&lt;"; break;
        case '>': escaped += "&gt;"; break;
        case '"': escaped += "&quot;"; break;
        default: escaped += c; break;
        }
    }
    return escaped;
}

/* <applet appletID="..." appletVersion="..."/>, for "LoadApplet" and
   "UnloadApplet". The values come from the core's answer, so they are
   escaped: a name cannot change the document's structure. */
std::string appletDocument(const ChildPanel& child)
{
    return "<applet appletID=\"" + escapeAttributeValue(child.appletID) + "\" appletVersion=\"" +
           escapeAttributeValue(child.version) + "\"/>";
}

std::string elementText(PelixUtils::XMLParser& element, const char* query)
{
    std::string text;
    element.stringValueForXQuery(query, text);
    return text;
}

/* One relationship element, or false when it names another parent. */
bool readChildPanel(const std::string& elementXml, const std::string& parentAppletID, ChildPanel& child)
{
    PelixUtils::XMLParser element;
    element.initWithXMLString(elementXml);
    const std::string relativeName = elementText(element, "//applet_relationship_element/relative_name");
    const std::string relativeType = elementText(element, "//applet_relationship_element/relative_type");
    if (relativeName + "_" + relativeType != parentAppletID) {
        return false;
    }
    child.name = elementText(element, "//applet_relationship_element/name");
    child.type = elementText(element, "//applet_relationship_element/type");
    child.version = elementText(element, "//applet_relationship_element/version");
    child.appletID = child.name + "_" + child.type;
    child.relativeName = relativeName;
    child.relativeOrder =
        StringUtils::NativeStringToInt(elementText(element, "//applet_relationship_element/relative_order"));
    return true;
}

/* A source field of a forwarded record: as received, or the panel's own
   value when the received one is empty (what sendMessage fills in). */
const char* sourceText(const std::string& received, const std::string& own)
{
    return (received.empty() ? own : received).c_str();
}

/* The record sendMessage would hand the gateway for a copy of `message`
   retargeted to "Applet" `targetID` `targetVersion`. It points into its
   arguments. Every field is set one by one: zeroing the record first
   costs more than the rest together. */
MessageStruct forwardedRecord(const MessageObject& message, const ProcessMessageManager& panel,
                              const char* targetID, const char* targetVersion)
{
    MessageStruct record;
    record.structVersion = 2;
    record.targetType = kAppletTargetType;
    record.targetID = targetID;
    record.targetVersion = targetVersion;
    record.targetInstanceID = message.targetInstanceID.c_str();
    record.sourceID = sourceText(message.sourceID, panel.appletID);
    record.sourceVersion = sourceText(message.sourceVersion, panel.appletVersion);
    record.sourceInstanceID = sourceText(message.sourceInstanceID, panel.appletInstanceID);
    record.message = message.message.c_str();
    record.xmlData = message.xmlData.c_str();
    record.isAsync = message.isAsync;
    record.enableLog = message.enableLog;
    record.mainThread = message.mainThread;
    record.requestID = message.requestID.c_str();
    record.isMsgExternal = message.isMsgExternal;
    return record;
}

/* Copies of the child's id and version in `buffer` ("id\0version\0"): one
   resize and two copies, no allocation once the buffer is large enough,
   and the texts live through the send whatever a nested call does to the
   child's map entry. Returns the version's copy; the id's is the buffer. */
const char* copyTarget(const ChildPanel& child, std::string& buffer)
{
    const std::size_t idLength = child.appletID.size();
    const std::size_t versionLength = child.version.size();
    if (buffer.size() != idLength + versionLength + 1) {  // resize is a call even when nothing changes
        buffer.resize(idLength + versionLength + 1);
    }
    char* const text = &buffer[0];
    std::memcpy(text, child.appletID.c_str(), idLength + 1);
    std::memcpy(text + idLength + 1, child.version.c_str(), versionLength + 1);  // into the final NUL
    return text + idLength + 1;
}

/* Calls visit(child) for every child in ascending key order. Each visit
   sends, and a send can re-enter the library, which may rebuild or empty
   the map; so no iterator is kept across a visit, and `visit` must copy
   what it needs of the child before it sends. The walk then goes on with
   the first key above the one it visited, in the map as it is by then. */
template <typename Visit>
void forEachChild(const std::map<int, ChildPanel>& children, Visit visit)
{
    for (auto next = children.begin(); next != children.end();) {
        const int key = next->first;
        visit(next->second);
        next = children.upper_bound(key);
    }
}

}  // namespace

void VerdlesBLMessageProcessor::getChildPanelDataFromCore()
{
    MessageObject request;
    request.targetType = "Core";
    request.targetID = "Core";
    request.targetVersion = "1.0";
    request.message = "GetAppletRelationshipInfo";
    request.mainThread = true;
    const std::string reply = sendMessage(request);

    PelixUtils::XMLParser relationships;
    relationships.initWithXMLString(reply);  // an unusable answer selects nothing
    int count = 0;
    void* elements = relationships.getNodeListForXQuery(kRelationshipQuery, &count);

    childPanels.clear();
    for (int index = 0; index < count; ++index) {
        std::string elementXml;
        if (!relationships.getXMLStringOfNode(relationships.getNodeAtIndexFromNodeList(elements, index),
                                              elementXml)) {
            continue;
        }
        ChildPanel child;
        if (!readChildPanel(elementXml, appletID, child)) {
            continue;
        }
        const int key = child.name == kFirstChildName ? kFirstChildKey : child.relativeOrder;
        childPanels[key] = child;  // a later element with the same key wins
    }
}

void VerdlesBLMessageProcessor::loadChildPanels()
{
    getChildPanelDataFromCore();
    forEachChild(childPanels, [this](const ChildPanel& child) {
        sendSyncMessageToCore("LoadApplet", appletDocument(child));
    });
}

void VerdlesBLMessageProcessor::unloadChildPanels()
{
    forEachChild(childPanels, [this](const ChildPanel& child) {
        sendSyncMessageToCore("UnloadApplet", appletDocument(child));
    });
}

void VerdlesBLMessageProcessor::initChildPanels(const std::string& initDocument)
{
    forEachChild(childPanels, [this, &initDocument](const ChildPanel& child) {
        // Copies: the send may outlive the map entry.
        const std::string targetID = child.appletID;
        const std::string targetVersion = child.version;
        sendSyncMessageToApplet(targetID, targetVersion, "Init", initDocument);
    });
}

ProcessMessageOutput VerdlesBLMessageProcessor::SendMessageToChildPanels(const MessageObject& message)
{
    VERDLES_LOG(kHostLogDetail, verdles::detail::PanelIdentities::kLogComponent,
                "Sending '%s' to child panels", message.message.c_str());
    const bool isSelfUpdateQuestion = message.message == "canSelfUpdate";
    bool canSelfUpdate = true;
    // The panel processor does not override sendMessage. When this object
    // is exactly one, what sendMessage would do with the copy is done on a
    // record that points into the received message, and the message is
    // not copied; only the target fields are, into a kept object, so that
    // they live through the send whatever a nested call does to the map.
    // A class derived from the panel may override sendMessage: it gets the
    // copy and the virtual call.
    const bool sendsDirectly = typeid(*this) == typeid(VerdlesBLMessageProcessor);
    verdles::detail::ReusableMessageObjects::Lease lease(forwardedCopies);
    MessageObject& toChild = lease.object();
    if (!sendsDirectly) {
        toChild = message;  // the one copy, into buffers that already fit
    }
    std::string reply;
    forEachChild(childPanels, [&](const ChildPanel& child) {
        if (sendsDirectly) {
            // Built afresh, field by field: the host may have written into
            // the last one, and copying a whole prepared record stalls on
            // loads of the stores just made.
            const char* version = copyTarget(child, toChild.targetID);
            MessageStruct record = forwardedRecord(message, *this, toChild.targetID.c_str(), version);
            gateway.sendRecord(&record, &reply);  // copied into the same buffer each time
        } else {
            toChild.targetID = child.appletID;
            toChild.targetVersion = child.version;
            if (toChild.targetType != kAppletTargetType) {  // a compare is cheaper than an assignment
                toChild.targetType = kAppletTargetType;
            }
            reply = sendMessage(toChild);
        }
        if (isSelfUpdateQuestion && reply == "0") {
            canSelfUpdate = false;
        }
    });
    if (!isSelfUpdateQuestion) {
        return "Success";
    }
    return std::string(canSelfUpdate ? "<response><canSelfUpdate>1</canSelfUpdate></response>"
                                     : "<response><canSelfUpdate>0</canSelfUpdate></response>");
}
