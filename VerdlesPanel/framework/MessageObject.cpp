/*
 * Moves one message between owned std::string fields and the pointer-based MessageStruct of the
 * boundary. Incoming records are checked with IsValidMessageStruct, then copied in by
 * AssignMessageRecord, which also serves callers that refill a kept object. Outgoing messages go
 * through convertToMessageStruct, which lends pointers into the object's own texts, so the object
 * must outlive the use of the record.
 */
#include <VerdlesPanel/framework/MessageObject.h>

#include <VerdlesPanel/framework/internal/MessageRecordAssign.h>

#include <cstring>

// Overwrites all ten texts and four flags, so nothing of the target's former message survives a
// refill. For example, a version 1 record clears a requestID left by an earlier version 2 one.
void verdles::detail::AssignMessageRecord(MessageObject& target, const MessageStruct& source)
{
    AssignText(target.targetType, source.targetType);
    AssignText(target.targetID, source.targetID);
    AssignText(target.targetVersion, source.targetVersion);
    AssignText(target.targetInstanceID, source.targetInstanceID);
    AssignText(target.sourceID, source.sourceID);
    AssignText(target.sourceVersion, source.sourceVersion);
    AssignText(target.sourceInstanceID, source.sourceInstanceID);
    // Older hosts send version 1 records, whose requestID slot is not theirs.
    AssignText(target.requestID, source.structVersion >= 2 ? source.requestID : nullptr);
    AssignText(target.message, source.message);
    AssignText(target.xmlData, source.xmlData);
    target.isAsync = source.isAsync;
    target.enableLog = source.enableLog;
    target.mainThread = source.mainThread;
    target.isMsgExternal = source.isMsgExternal;
}

// The record is allocated here and never reset, and the declared copy operations suppress implicit
// moves, so convertToMessageStruct can dereference it without a null check.
MessageObject::MessageObject()
    : targetType("Invalid"),
      isAsync(false),
      enableLog(true),
      mainThread(false),
      isMsgExternal(false),
      record(new MessageStruct())
{}

// Delegating first means the object counts as constructed, so its destructor frees the record if
// copying a text throws.
MessageObject::MessageObject(const MessageStruct& source) : MessageObject()
{
    verdles::detail::AssignMessageRecord(*this, source);
}

// The new record starts zeroed instead of copied, because the other record's pointers may refer to
// the other object's texts.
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

// Leaves `record` alone: pointers from an earlier conversion may dangle after this, until
// convertToMessageStruct runs again.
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

// Each call refills and returns the same record, so a second call overwrites what the first one's
// caller holds. Being const does not prevent that write, as the unique_ptr's pointee is not const.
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

// requestID is left out because a version 1 record may hold anything in that slot, and
// AssignMessageRecord doesn't read it there.
bool MessageObject::IsValidMessageStruct(const MessageStruct* candidate)
{
    // One test per text, without a loop: every message passes here.
    return candidate != nullptr && candidate->targetType != nullptr && candidate->targetID != nullptr &&
           candidate->targetVersion != nullptr && candidate->targetInstanceID != nullptr &&
           candidate->sourceID != nullptr && candidate->sourceVersion != nullptr &&
           candidate->sourceInstanceID != nullptr && candidate->message != nullptr &&
           candidate->xmlData != nullptr;
}
