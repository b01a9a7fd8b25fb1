/* MessageObject.h — one command message inside the library: who it is for,
 * who sent it, the command name, the XML payload and four flags. Every
 * message that arrives from the host and every message the library sends
 * exists as a MessageObject; it converts to and from the plain record
 * MessageStruct of the boundary.
 *
 *   MessageObject message;
 *   message.targetType = "Core";
 *   message.message = "GetAppletRelation";
 *   hostSend(message.convertToMessageStruct(), &release);
 *
 * A value class: copy it freely. Every object owns its own conversion
 * record, which is never shared or copied.
 */
#ifndef VERDLES_FRAMEWORK_MESSAGEOBJECT_H
#define VERDLES_FRAMEWORK_MESSAGEOBJECT_H

#include <memory>
#include <string>

#include <VerdlesPanel/framework/PluginInterface.h>
#include <VerdlesPanel/utils/VerdlesExport.h>

class VERDLES_EXPORT MessageObject {
public:
    std::string targetType;        // "Core", "Container", "Applet", "ProcessExe"; "Invalid" by default
    std::string targetID;          // the receiving applet
    std::string targetVersion;     // its version
    std::string targetInstanceID;  // its instance
    std::string sourceID;          // filled from the manager's identity when left empty
    std::string sourceVersion;     // the sender's version
    std::string sourceInstanceID;  // the sender's instance
    std::string requestID;         // correlates a reply with its request
    std::string message;           // the command name, the dispatch key
    std::string xmlData;           // the payload, XML text
    bool isAsync;                  // the sender waits for no reply
    bool enableLog;                // the host may log the message
    bool mainThread;               // to be delivered on the host's main thread
    bool isMsgExternal;            // it came from outside the container

    /* targetType "Invalid", enableLog true, everything else empty or false. */
    MessageObject();
    /* Copies a record's texts and flags; requestID only from structVersion 2
       on. Validate the record with IsValidMessageStruct first (a null text
       is read as empty). */
    explicit MessageObject(const MessageStruct& record);
    /* Reads a <command/> document: each element present sets its field, a
       missing one keeps the default. <xmlData> gives the markup of its
       first child (comments aside), or that child's text when it is text.
       The flags read "true" (isAsync, mainThread) and "false" (enableLog)
       exactly; isMsgExternal is never read. Empty or unparsable text gives
       a default object. */
    explicit MessageObject(const std::string& commandDocument);
    /* Copies the ten texts and four flags; the copy has its own record. */
    MessageObject(const MessageObject& other);
    /* Assigns the ten texts and four flags; each keeps its own record. */
    MessageObject& operator=(const MessageObject& other);
    ~MessageObject();

    /* Fills this object's own record (structVersion 2, text pointers into
       this object's texts, never null) and returns it. Valid until this
       object is changed or destroyed. */
    MessageStruct* convertToMessageStruct() const;

    /* The <command/> document of this message (indented): the nine texts,
       the four flags as "true"/"false", and the payload under <xmlData>,
       nested as an element when it is XML and as escaped text otherwise.
       "<undefined/>" when the document cannot be written. */
    std::string ConvertToXMLString() const;

    /* False for null; otherwise whether the nine texts targetType..xmlData
       are all non-null. Does not look at structVersion, requestID or the
       flags. */
    static bool IsValidMessageStruct(const MessageStruct* record);

private:
    std::unique_ptr<MessageStruct> record;
};

#endif  // VERDLES_FRAMEWORK_MESSAGEOBJECT_H
