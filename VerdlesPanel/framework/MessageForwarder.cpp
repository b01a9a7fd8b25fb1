#include <VerdlesPanel/framework/MessageForwarder.h>

#include <cstring>

namespace {

const char kAppletTargetType[] = "Applet";

/* A source field as the base sendMessage sends it: as received, or the
   manager's own value when the received one is empty. */
const char* sourceText(const std::string& received, const std::string& own)
{
    return (received.empty() ? own : received).c_str();
}

/* The record the base sendMessage would hand the gateway for a copy of
   `message` retargeted to "Applet" `targetID` `targetVersion`; it points
   into its arguments. Every field is set one by one: zeroing the record
   first costs more than the rest together. */
MessageStruct retargetedRecord(const MessageObject& message, const ProcessMessageManager& sender,
                               const char* targetID, const char* targetVersion)
{
    MessageStruct record;
    record.structVersion = 2;
    record.targetType = kAppletTargetType;
    record.targetID = targetID;
    record.targetVersion = targetVersion;
    record.targetInstanceID = message.targetInstanceID.c_str();
    record.sourceID = sourceText(message.sourceID, sender.appletID);
    record.sourceVersion = sourceText(message.sourceVersion, sender.appletVersion);
    record.sourceInstanceID = sourceText(message.sourceInstanceID, sender.appletInstanceID);
    record.message = message.message.c_str();
    record.xmlData = message.xmlData.c_str();
    record.isAsync = message.isAsync;
    record.enableLog = message.enableLog;
    record.mainThread = message.mainThread;
    record.requestID = message.requestID.c_str();
    record.isMsgExternal = message.isMsgExternal;
    return record;
}

/* Copies of the target's id and version in `buffer` ("id\0version\0"): one
   resize and two copies, no allocation once the buffer is large enough.
   Returns the version's copy; the id's is the buffer. */
const char* copyTarget(const std::string& targetID, const std::string& targetVersion, std::string& buffer)
{
    const std::size_t idLength = targetID.size();
    const std::size_t versionLength = targetVersion.size();
    if (buffer.size() != idLength + versionLength + 1) {  // resize is a call even when nothing changes
        buffer.resize(idLength + versionLength + 1);
    }
    char* const text = &buffer[0];
    std::memcpy(text, targetID.c_str(), idLength + 1);
    std::memcpy(text + idLength + 1, targetVersion.c_str(), versionLength + 1);  // into the final NUL
    return text + idLength + 1;
}

}  // namespace

MessageForwarder::Event::Event(MessageForwarder& forwarder, ProcessMessageManager& manager,
                               const MessageObject& message, bool sendsDirectly)
    : sender(manager), received(message), direct(sendsDirectly), lease(forwarder.kept)
{
    if (!direct) {
        lease.object() = message;  // the one copy, into buffers that already fit
    }
}

void MessageForwarder::Event::sendToApplet(const std::string& targetID, const std::string& targetVersion,
                                           std::string& reply)
{
    MessageObject& copy = lease.object();
    if (direct) {
        // Built afresh for each send, field by field: the host may have
        // written into the last one, and copying a whole prepared record
        // stalls on loads of the stores just made.
        const char* version = copyTarget(targetID, targetVersion, copy.targetID);
        MessageStruct record = retargetedRecord(received, sender, copy.targetID.c_str(), version);
        sender.gateway.sendRecord(&record, &reply);
        return;
    }
    copy.targetID = targetID;
    copy.targetVersion = targetVersion;
    if (copy.targetType != kAppletTargetType) {  // a compare is cheaper than an assignment
        copy.targetType = kAppletTargetType;
    }
    reply = sender.sendMessage(copy);
}
