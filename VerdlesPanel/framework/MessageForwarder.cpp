#include <VerdlesPanel/framework/MessageForwarder.h>

#include <VerdlesPanel/framework/internal/MessageRecordAssign.h>

#include <cstring>

namespace {

const char kAppletTargetType[] = "Applet";
const char kEmpty[] = "";

// Target texts up to this size are copied on the stack for a send.
constexpr std::size_t kShortTargetBytes = 128;

/* The fields every retargeted record shares, pointing into `message`. */
MessageStruct recordOf(const MessageObject& message)
{
    MessageStruct record;
    record.structVersion = 2;
    record.targetType = kAppletTargetType;
    record.targetID = kEmpty;
    record.targetVersion = kEmpty;
    record.targetInstanceID = message.targetInstanceID.c_str();
    record.sourceID = message.sourceID.c_str();
    record.sourceVersion = message.sourceVersion.c_str();
    record.sourceInstanceID = message.sourceInstanceID.c_str();
    record.message = message.message.c_str();
    record.xmlData = message.xmlData.c_str();
    record.isAsync = message.isAsync;
    record.enableLog = message.enableLog;
    record.mainThread = message.mainThread;
    record.requestID = message.requestID.c_str();
    record.isMsgExternal = message.isMsgExternal;
    return record;
}

/* The same from a received record, read as MessageObject(record) reads
   it: requestID only from version 2 on, a null one as empty. */
MessageStruct recordOf(const MessageStruct& received)
{
    MessageStruct record = received;
    record.structVersion = 2;
    record.targetType = kAppletTargetType;
    record.targetID = kEmpty;
    record.targetVersion = kEmpty;
    if (received.structVersion < 2 || received.requestID == nullptr) {
        record.requestID = kEmpty;
    }
    return record;
}

/* Whether a source field of `record` is empty: the manager's own value
   goes in its place. */
bool lacksSource(const MessageStruct& record)
{
    return record.sourceID[0] == '\0' || record.sourceVersion[0] == '\0' ||
           record.sourceInstanceID[0] == '\0';
}

}  // namespace

MessageForwarder::Event::Event(MessageForwarder& forwarder, ProcessMessageManager& manager,
                               const MessageObject& message, bool sendsDirectly)
    : sender(manager), direct(sendsDirectly), received(recordOf(message)), fillsSource(lacksSource(received))
{
    if (!direct) {
        lease.emplace(forwarder.kept);
        lease->object() = message;  // the one copy, into buffers that already fit
    }
}

MessageForwarder::Event::Event(MessageForwarder& forwarder, ProcessMessageManager& manager,
                               const MessageStruct& record, bool sendsDirectly)
    : sender(manager), direct(sendsDirectly), received(recordOf(record)), fillsSource(lacksSource(received))
{
    if (!direct) {
        lease.emplace(forwarder.kept);
        verdles::detail::AssignMessageRecord(lease->object(), record);  // the one copy
    }
}

void MessageForwarder::Event::sendToApplet(const std::string& targetID, const std::string& targetVersion,
                                           std::string& reply)
{
    if (!direct) {
        reply = sendCopy(targetID, targetVersion);
        return;
    }
    // The target texts are copied for the send ("id\0version\0"): a host
    // that comes back into the library may change them before it returns.
    const std::size_t idBytes = targetID.size() + 1;
    const std::size_t bytes = idBytes + targetVersion.size() + 1;
    char onStack[kShortTargetBytes];
    std::string onHeap;
    char* targets = onStack;
    if (bytes > sizeof onStack) {
        onHeap.resize(bytes);
        targets = &onHeap[0];
    }
    std::memcpy(targets, targetID.c_str(), idBytes);
    std::memcpy(targets + idBytes, targetVersion.c_str(), bytes - idBytes);
    auto copyReply = [&reply](const char* text) { ExternalGatewayBase::CopyReply(text, reply); };
    sendDirect(targets, targets + idBytes, copyReply);
}

void MessageForwarder::Event::sendToAppletAndRead(const std::string& targetID,
                                                  const std::string& targetVersion, ReplyReader read,
                                                  void* context)
{
    if (!direct) {
        const std::string reply = sendCopy(targetID, targetVersion);
        read(reply.c_str(), context);
        return;
    }
    auto reader = [read, context](const char* text) { read(text, context); };
    sendDirect(targetID.c_str(), targetVersion.c_str(), reader);
}

std::string MessageForwarder::Event::sendCopy(const std::string& targetID, const std::string& targetVersion)
{
    MessageObject& copy = lease->object();
    copy.targetID = targetID;
    copy.targetVersion = targetVersion;
    if (copy.targetType != kAppletTargetType) {  // a compare is cheaper than an assignment
        copy.targetType = kAppletTargetType;
    }
    return sender.sendMessage(copy);
}
