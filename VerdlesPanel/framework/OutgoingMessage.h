/* OutgoingMessage.h — the MessageObject of a command the library sends:
 * its target, optionally its source, the command name, the payload and the
 * delivery flags. Every other field keeps MessageObject's default.
 *
 *   MessageObject command = outgoingMessage({"Applet", targetID, targetVersion},
 *                                           "GetPreferences", payload, false);
 *   MessageObject fromUs = outgoingMessage({"Applet", targetID, targetVersion},
 *                                          {sourceID, sourceVersion, sourceInstanceID},
 *                                          "ShowAlert", payload, true, true);
 *
 * The two address records only refer to the caller's texts, so they are
 * meant to be written in the call, as above.
 */
#ifndef VERDLES_FRAMEWORK_OUTGOINGMESSAGE_H
#define VERDLES_FRAMEWORK_OUTGOINGMESSAGE_H

#include <string>

#include <VerdlesPanel/framework/MessageObject.h>

/* Whom a message is for: the target type ("Core", "Container", "Applet",
   "ProcessExe") and, for an applet, its id and version. */
struct MessageTarget {
    const char* type;            // "Core", "Container", "Applet" or "ProcessExe"
    const std::string& id;       // the receiving applet's id
    const std::string& version;  // its version
};

/* Which applet instance a message comes from. */
struct MessageSource {
    const std::string& id;          // the sending applet's id
    const std::string& version;     // its version
    const std::string& instanceID;  // the sending instance
};

/* A message whose source fields stay empty: the manager that sends it
   fills them from its own identity. */
inline MessageObject outgoingMessage(const MessageTarget& target, const std::string& message,
                                     const std::string& xmlData, bool isAsync)
{
    MessageObject messageObject;
    messageObject.targetType = target.type;
    messageObject.targetID = target.id;
    messageObject.targetVersion = target.version;
    messageObject.message = message;
    messageObject.xmlData = xmlData;
    messageObject.isAsync = isAsync;
    return messageObject;
}

/* A message from `source`, for a client that sends through the gateway
   directly; `mainThread` asks the host to deliver it on its main thread. */
inline MessageObject outgoingMessage(const MessageTarget& target, const MessageSource& source,
                                     const std::string& message, const std::string& xmlData, bool isAsync,
                                     bool mainThread)
{
    MessageObject messageObject = outgoingMessage(target, message, xmlData, isAsync);
    messageObject.sourceID = source.id;
    messageObject.sourceVersion = source.version;
    messageObject.sourceInstanceID = source.instanceID;
    messageObject.mainThread = mainThread;
    return messageObject;
}

#endif  // VERDLES_FRAMEWORK_OUTGOINGMESSAGE_H
