// The <command/> document form of a message: reading one into a
// MessageObject and writing a MessageObject as one.
#include <exception>
#include <string>

#include <VerdlesPanel/framework/MessageObject.h>
#include <VerdlesPanel/utils/XMLParser.h>

namespace {

const char kUndefinedDocument[] = "<undefined/>";

struct TextField {
    const char* element;  // written under <command>
    const char* query;    // read back with
    std::string MessageObject::*field;
};

// Document order of the text elements; reading and writing share it.
const TextField kTextFields[] = {
    {"requestID", "//command/requestID", &MessageObject::requestID},
    {"targetType", "//command/targetType", &MessageObject::targetType},
    {"targetID", "//command/targetID", &MessageObject::targetID},
    {"targetVersion", "//command/targetVersion", &MessageObject::targetVersion},
    {"targetInstanceID", "//command/targetInstanceID", &MessageObject::targetInstanceID},
    {"sourceID", "//command/sourceID", &MessageObject::sourceID},
    {"sourceVersion", "//command/sourceVersion", &MessageObject::sourceVersion},
    {"sourceInstanceID", "//command/sourceInstanceID", &MessageObject::sourceInstanceID},
    {"message", "//command/message", &MessageObject::message},
};

// Back to the defaults of a new message without allocating: used when
// reading stops half-way.
void resetToDefaults(MessageObject& message)
{
    for (const TextField& text : kTextFields) {
        (message.*text.field).clear();
    }
    message.xmlData.clear();
    message.targetType = "Invalid";
    message.isAsync = false;
    message.enableLog = true;
    message.mainThread = false;
    message.isMsgExternal = false;
}

const char* flagText(bool flag)
{
    return flag ? "true" : "false";
}

std::string flagValue(PelixUtils::XMLParser& document, const char* query)
{
    std::string text;
    document.stringValueForXQuery(query, text);
    return text;
}

// The payload held by <xmlData>: the markup of its first child that is not
// a comment, or, when that child is text, the text itself (the writer
// escapes a payload that is not XML, so reading the markup would hand back
// the escaped form). An empty <xmlData> is an empty payload.
void readPayload(PelixUtils::XMLParser& document, std::string& payload)
{
    void* holder = document.getNodeForXQuery("//command/xmlData");
    if (holder == nullptr) {
        return;
    }
    int count = 0;
    void* children = document.getChildrenNodeList(holder, &count);
    if (count == 0) {
        return;
    }
    void* first = document.getNodeAtIndexFromNodeList(children, 0);
    const bool isText = document.getMapOfNode(first).empty();
    if (isText) {
        document.getNodeValueAtIndexFromNodeList(children, 0, payload);
    } else {
        document.getXMLStringOfNode(first, payload);
    }
}

// <xmlData> under `parent`: the payload's root element moved in when the
// payload is XML, else the payload as text.
bool addPayload(PelixUtils::XMLParser& document, const std::string& payload, void* parent)
{
    if (payload.empty()) {
        return document.addChildToNode("xmlData", payload, parent);
    }
    PelixUtils::XMLParser payloadDocument;
    void* payloadRoot = nullptr;
    if (!payloadDocument.initWithXMLString(payload) || !payloadDocument.getRootNode(payloadRoot)) {
        return document.addChildToNode("xmlData", payload, parent);
    }
    void* holder = nullptr;
    return document.addChildToNode("xmlData", std::string(), parent, holder) &&
           document.addChildToNode(payloadRoot, holder);
}

// The serialiser writes control characters, bytes that are not UTF-8 and a
// payload's references to entities of its own DTD as they are, which gives
// text that no reader accepts. Such a message cannot be written.
bool isWellFormed(const std::string& written)
{
    PelixUtils::XMLParser check;
    return check.initWithXMLString(written);
}

}  // namespace

MessageObject::MessageObject(const std::string& commandDocument) : MessageObject()
{
    if (commandDocument.empty()) {
        return;
    }
    try {
        PelixUtils::XMLParser document;
        if (!document.initWithXMLString(commandDocument)) {
            return;
        }
        for (const TextField& text : kTextFields) {
            document.stringValueForXQuery(text.query, this->*text.field);
        }
        readPayload(document, xmlData);
        isAsync = flagValue(document, "//command/isAsync") == "true";
        enableLog = flagValue(document, "//command/enableLog") != "false";
        mainThread = flagValue(document, "//command/mainThread") == "true";
    } catch (const std::exception&) {
        resetToDefaults(*this);  // out of memory half-way: nothing half-read
    }
}

std::string MessageObject::ConvertToXMLString() const
{
    try {
        PelixUtils::XMLParser document;
        void* root = nullptr;
        if (!document.initWithXMLString("<command/>") || !document.getRootNode(root)) {
            return kUndefinedDocument;
        }
        bool built = true;
        for (const TextField& text : kTextFields) {
            built = document.addChildToNode(text.element, this->*text.field, root) && built;
        }
        built = document.addChildToNode("isAsync", flagText(isAsync), root) && built;
        built = document.addChildToNode("enableLog", flagText(enableLog), root) && built;
        built = document.addChildToNode("mainThread", flagText(mainThread), root) && built;
        built = document.addChildToNode("isMsgExternal", flagText(isMsgExternal), root) && built;
        built = addPayload(document, xmlData, root) && built;
        std::string written;
        if (!built || !document.getXMLString(written) || !isWellFormed(written)) {
            return kUndefinedDocument;
        }
        return written;
    } catch (const std::exception&) {
        return kUndefinedDocument;
    }
}
