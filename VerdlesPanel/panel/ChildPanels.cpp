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

namespace {

const char kRelationshipQuery[] =
    "//applet_relationship_info/applet_relationship_element[relationship='PanelOf']";
// The child always shown first, whatever order it declares.
const char kFirstChildName[] = "BrindlePanel";
const int kFirstChildKey = 1;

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

/* Whether `command` is "canSelfUpdate". Every forwarded event asks, and
   the other commands differ in their first letter: no call for them. */
bool isCanSelfUpdate(const char* command)
{
    static const char kCanSelfUpdate[] = "canSelfUpdate";
    return command[0] == kCanSelfUpdate[0] && std::strcmp(command, kCanSelfUpdate) == 0;
}

/* One relationship element, read in place from its children, or false
   when it names another parent. */
bool readChildPanel(PelixUtils::XMLParser& relationships, void* element, const std::string& parentAppletID,
                    ChildPanel& child)
{
    enum { kRelativeName, kRelativeType, kName, kType, kVersion, kRelativeOrder, kFields };
    static const char* const kNames[kFields] = {"relative_name", "relative_type", "name",
                                                "type",          "version",       "relative_order"};
    std::string values[kFields];
    bool found[kFields];
    relationships.getValuesOfNamedChildren(element, kNames, kFields, values, found);  // absent: empty
    if (values[kRelativeName] + "_" + values[kRelativeType] != parentAppletID) {
        return false;
    }
    child.name = values[kName];
    child.type = values[kType];
    child.version = values[kVersion];
    child.appletID = child.name + "_" + child.type;
    child.relativeName = values[kRelativeName];
    child.relativeOrder = StringUtils::NativeStringToInt(values[kRelativeOrder]);
    return true;
}

/* Calls visit(child) for every child in ascending key order. Each visit
   sends, and code the host runs during a send may rebuild or empty the
   map (the library's own entry points would only in initialize and
   finalize, which are refused then); so no iterator is kept across a
   visit, and `visit` must not touch the child after its send. The walk
   then goes on with the first key above the one it visited, in the map as
   it is by then. */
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
        ChildPanel child;
        if (!readChildPanel(relationships, relationships.getNodeAtIndexFromNodeList(elements, index),
                            appletID, child)) {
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

template <typename Received>
ProcessMessageOutput VerdlesBLMessageProcessor::forwardToChildPanels(const Received& received,
                                                                     const char* command)
{
    VERDLES_LOG(kHostLogDetail, verdles::detail::PanelIdentities::kLogComponent,
                "Sending '%s' to child panels", command);
    const bool isSelfUpdateQuestion = isCanSelfUpdate(command);
    MessageForwarder::Event event(forwarder, *this, received, MessageForwarder::SendsThroughBase(*this));
    // Every reply is read where the host left it, whatever the command:
    // the host hands out its text to be read, not only released. The
    // children's texts go uncopied: the map changes only in initialize
    // and finalize, which are refused while a send is out.
    bool canSelfUpdate = true;
    forEachChild(childPanels, [&](const ChildPanel& child) {
        event.sendToAppletAndRead(child.appletID, child.version, [&canSelfUpdate](const char* reply) {
            if (reply[0] == '0' && reply[1] == '\0') {
                canSelfUpdate = false;
            }
        });
    });
    if (!isSelfUpdateQuestion) {
        return "Success";
    }
    return std::string(canSelfUpdate ? "<response><canSelfUpdate>1</canSelfUpdate></response>"
                                     : "<response><canSelfUpdate>0</canSelfUpdate></response>");
}

ProcessMessageOutput VerdlesBLMessageProcessor::SendMessageToChildPanels(const MessageObject& message)
{
    return forwardToChildPanels(message, message.message.c_str());
}

ProcessMessageOutput VerdlesBLMessageProcessor::forwardRecordToChildPanels(const MessageStruct& record)
{
    return forwardToChildPanels(record, record.message);
}
