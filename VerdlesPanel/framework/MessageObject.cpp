#include <VerdlesPanel/framework/MessageObject.h>

#include <VerdlesPanel/framework/internal/MessageRecordAssign.h>

#include <cstring>

namespace {

// Resizing and copying costs a third of assign()'s general replace, and
// within the text's capacity neither allocates. A text that outgrows the
// buffer is assigned: resize would fill the new buffer with zeros only to
// overwrite them.
void assignText(std::string& target, const char* text)
{
    const std::size_t length = text != nullptr ? std::strlen(text) : 0;
    if (length > target.capacity()) {
        target.assign(text, length);
        return;
    }
    if (target.size() != length) {  // resize is a call even when nothing changes
        target.resize(length);
    }
    if (length != 0) {
        std::memcpy(&target[0], text, length);
    }
}

}  // namespace

void verdles::detail::AssignMessageRecord(MessageObject& target, const MessageStruct& source)
{
    assignText(target.targetType, source.targetType);
    assignText(target.targetID, source.targetID);
    assignText(target.targetVersion, source.targetVersion);
    assignText(target.targetInstanceID, source.targetInstanceID);
    assignText(target.sourceID, source.sourceID);
    assignText(target.sourceVersion, source.sourceVersion);
    assignText(target.sourceInstanceID, source.sourceInstanceID);
    // Older hosts send version 1 records, whose requestID slot is not theirs.
    assignText(target.requestID, source.structVersion >= 2 ? source.requestID : nullptr);
    assignText(target.message, source.message);
    assignText(target.xmlData, source.xmlData);
    target.isAsync = source.isAsync;
    target.enableLog = source.enableLog;
    target.mainThread = source.mainThread;
    target.isMsgExternal = source.isMsgExternal;
}

MessageObject::MessageObject()
    : targetType("Invalid"),
      isAsync(false),
      enableLog(true),
      mainThread(false),
      isMsgExternal(false),
      record(new MessageStruct())
{}

MessageObject::MessageObject(const MessageStruct& source) : MessageObject()
{
    verdles::detail::AssignMessageRecord(*this, source);
}

MessageObject::MessageObject(const MessageObject& other)
    : targetType(other.targetType),
      targetID(other.targetID),
      targetVersion(other.targetVersion),
      targetInstanceID(other.targetInstanceID),
      sourceID(other.sourceID),
      sourceVersion(other.sourceVersion),
      sourceInstanceID(other.sourceInstanceID),
      requestID(other.requestID),
      message(other.message),
      xmlData(other.xmlData),
      isAsync(other.isAsync),
      enableLog(other.enableLog),
      mainThread(other.mainThread),
      isMsgExternal(other.isMsgExternal),
      record(new MessageStruct())
{}

MessageObject& MessageObject::operator=(const MessageObject& other)
{
    if (this != &other) {
        targetType = other.targetType;
        targetID = other.targetID;
        targetVersion = other.targetVersion;
        targetInstanceID = other.targetInstanceID;
        sourceID = other.sourceID;
        sourceVersion = other.sourceVersion;
        sourceInstanceID = other.sourceInstanceID;
        requestID = other.requestID;
        message = other.message;
        xmlData = other.xmlData;
        isAsync = other.isAsync;
        enableLog = other.enableLog;
        mainThread = other.mainThread;
        isMsgExternal = other.isMsgExternal;
    }
    return *this;
}

MessageObject::~MessageObject() = default;

MessageStruct* MessageObject::convertToMessageStruct() const
{
    MessageStruct& out = *record;
    out.structVersion = 2;
    out.targetType = targetType.c_str();
    out.targetID = targetID.c_str();
    out.targetVersion = targetVersion.c_str();
    out.targetInstanceID = targetInstanceID.c_str();
    out.sourceID = sourceID.c_str();
    out.sourceVersion = sourceVersion.c_str();
    out.sourceInstanceID = sourceInstanceID.c_str();
    out.message = message.c_str();
    out.xmlData = xmlData.c_str();
    out.isAsync = isAsync;
    out.enableLog = enableLog;
    out.mainThread = mainThread;
    out.requestID = requestID.c_str();
    out.isMsgExternal = isMsgExternal;
    return record.get();
}

bool MessageObject::IsValidMessageStruct(const MessageStruct* candidate)
{
    if (candidate == nullptr) {
        return false;
    }
    const char* const texts[] = {candidate->targetType,       candidate->targetID, candidate->targetVersion,
                                 candidate->targetInstanceID, candidate->sourceID, candidate->sourceVersion,
                                 candidate->sourceInstanceID, candidate->message,  candidate->xmlData};
    for (const char* text : texts) {
        if (text == nullptr) {
            return false;
        }
    }
    return true;
}
