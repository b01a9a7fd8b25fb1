/*
 * Holds a message as owned strings and flags, and converts it from and to the plain MessageStruct
 * that crosses the host boundary. Reading a record copies its texts, so the object does not depend
 * on the sender's buffers. Writing one copies no text: the record kept by the object is filled
 * with pointers into its strings.
 */
#include <VerdlesPanel/framework/MessageObject.h>

namespace {

// Building a std::string from a null pointer is undefined, so null becomes "". This matters for
// requestID, which IsValidMessageStruct does not check.
std::string textOrEmpty(const char* text)
{
    return text != nullptr ? std::string(text) : std::string();
}

}  // namespace

MessageObject::MessageObject()
    : targetType("Invalid"),
      isAsync(false),
      enableLog(true),
      mainThread(false),
      isMsgExternal(false),
      record(new MessageStruct())
{
}

MessageObject::MessageObject(const MessageStruct& source)
    : targetType(textOrEmpty(source.targetType)),
      targetID(textOrEmpty(source.targetID)),
      targetVersion(textOrEmpty(source.targetVersion)),
      targetInstanceID(textOrEmpty(source.targetInstanceID)),
      sourceID(textOrEmpty(source.sourceID)),
      sourceVersion(textOrEmpty(source.sourceVersion)),
      sourceInstanceID(textOrEmpty(source.sourceInstanceID)),
      // Older hosts send version 1 records, whose requestID slot is not theirs.
      requestID(source.structVersion >= 2 ? textOrEmpty(source.requestID) : std::string()),
      message(textOrEmpty(source.message)),
      xmlData(textOrEmpty(source.xmlData)),
      isAsync(source.isAsync),
      enableLog(source.enableLog),
      mainThread(source.mainThread),
      isMsgExternal(source.isMsgExternal),
      record(new MessageStruct())
{
}

// The copy gets its own blank record. With a shared one, converting either object would redirect
// the pointers already handed out for the other.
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
{
}

// Leaves record alone. Pointers from an earlier conversion may dangle once the strings are
// reassigned, so convert again after assigning.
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

// Refills the same record on each call and returns its address, which stays owned by this object:
// the caller must not free it. The texts are good until a string member changes or the object is
// destroyed. Although const, it writes to the record, so concurrent calls on one object need a
// lock.
MessageStruct* MessageObject::convertToMessageStruct() const
{
    MessageStruct& out = *record;
    // Tells the reader that requestID is filled in. The constructor above reads that slot only
    // from version 2 on; a version 1 record yields an empty requestID whatever the slot holds.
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

// Rejects null texts only; empty ones pass. requestID is not looked at, since in a version 1
// record that slot may not be read.
bool MessageObject::IsValidMessageStruct(const MessageStruct* candidate)
{
    if (candidate == nullptr) {
        return false;
    }
    const char* const texts[] = {candidate->targetType,    candidate->targetID,
                                 candidate->targetVersion, candidate->targetInstanceID,
                                 candidate->sourceID,      candidate->sourceVersion,
                                 candidate->sourceInstanceID, candidate->message,
                                 candidate->xmlData};
    for (const char* text : texts) {
        if (text == nullptr) {
            return false;
        }
    }
    return true;
}
