/*
 * Checks both directions between a MessageObject, which owns its texts, and the boundary record,
 * whose pointers refer to those texts. convertToMessageStruct() fills a record that stays with its
 * object, and the constructor taking a record copies the texts back out. IsValidMessageStruct() is
 * a separate check for null texts that the constructor does not depend on.
 */
#include <gtest/gtest.h>

#include <string>

#include <VerdlesPanel/framework/MessageObject.h>
#include <VerdlesPanel/framework/simhost/SimulatedHost.h>

#include "tests/framework/MessageRecords.h"

namespace {

TEST(MessageObject, DefaultsAreInvalidTargetWithLoggingOn)
{
    const MessageObject m;
    EXPECT_EQ(m.targetType, "Invalid");
    EXPECT_TRUE(m.enableLog);
    EXPECT_FALSE(m.isAsync);
    EXPECT_FALSE(m.mainThread);
    EXPECT_FALSE(m.isMsgExternal);
    for (const std::string* text :
         {&m.targetID, &m.targetVersion, &m.targetInstanceID, &m.sourceID, &m.sourceVersion,
          &m.sourceInstanceID, &m.requestID, &m.message, &m.xmlData}) {
        EXPECT_TRUE(text->empty());
    }
}

TEST(MessageObject, RecordRoundTripKeepsEveryField)
{
    const MessageObject original = verdles_test::EveryFieldSet();
    const MessageObject back(*original.convertToMessageStruct());
    verdles_test::ExpectRecord(back, original);
}

TEST(MessageObject, RequestIdIsReadFromVersionTwoOnly)
{
    const MessageObject original = verdles_test::EveryFieldSet();
    for (int32_t version : {-1, 0, 1, 2, 3}) {
        SimulatedHost::Record record(original, version);
        const MessageObject read(*record.get());
        // Versions -1, 0 and 1 read back an empty requestID, while 2 and 3 read "r-9": a later
        // version is treated like version 2.
        EXPECT_EQ(read.requestID, version >= 2 ? original.requestID : std::string())
            << "structVersion " << version;
        EXPECT_EQ(read.message, "Ping");
    }
}

TEST(MessageObject, ConversionWritesVersionTwoAndPointsAtCurrentTexts)
{
    MessageObject m;
    const MessageStruct* record = m.convertToMessageStruct();
    EXPECT_EQ(record->structVersion, 2);
    // An empty text goes out as a pointer to "", not as null, because a null targetID would make
    // the record invalid.
    ASSERT_NE(record->targetID, nullptr);
    EXPECT_STREQ(record->targetID, "");
    ASSERT_NE(record->requestID, nullptr);
    EXPECT_STREQ(record->targetType, "Invalid");
    EXPECT_TRUE(record->enableLog);

    m.message = "Later";
    record = m.convertToMessageStruct();
    // Compares addresses, not texts: assigning to a string may move its buffer, so a record has to
    // be converted again after a change.
    EXPECT_EQ(record->message, m.message.c_str());
}

TEST(MessageObject, CopiesAndAssignmentsKeepTheirOwnRecords)
{
    const MessageObject original = verdles_test::EveryFieldSet();
    const MessageStruct* originalRecord = original.convertToMessageStruct();

    MessageObject copy(original);
    copy.message = "Changed";
    const MessageStruct* copyRecord = copy.convertToMessageStruct();
    EXPECT_NE(copyRecord, originalRecord);
    EXPECT_STREQ(copyRecord->message, "Changed");
    // Converting the copy must not write into the original's record.
    EXPECT_STREQ(originalRecord->message, "Ping");

    MessageObject assigned;
    // Converted before the assignment, so the object already has a record that the assignment must
    // not swap for the original's. The address stays the same and the next conversion refills it.
    const MessageStruct* assignedRecord = assigned.convertToMessageStruct();
    assigned = original;
    verdles_test::ExpectRecord(assigned, original);
    EXPECT_EQ(assigned.convertToMessageStruct(), assignedRecord);
    EXPECT_STREQ(assignedRecord->targetID, "tid");
    EXPECT_EQ(originalRecord->targetID, original.targetID.c_str());
}

TEST(MessageObject, ValidRecordsNeedAllNineTexts)
{
    EXPECT_FALSE(MessageObject::IsValidMessageStruct(nullptr));
    MessageObject empty;
    // A fresh object's targetType is "Invalid"; clearing it makes all nine texts empty, which is
    // still valid because only null is refused.
    empty.targetType.clear();
    SimulatedHost::Record allEmpty(empty, 1);
    allEmpty.setNull(SimulatedHost::Record::RequestID);  // not one of the nine
    EXPECT_TRUE(MessageObject::IsValidMessageStruct(allEmpty.get()));

    // Relies on the enum listing the nine required texts without gaps from TargetType to XmlData,
    // with RequestID outside that range.
    for (int field = SimulatedHost::Record::TargetType; field <= SimulatedHost::Record::XmlData; ++field) {
        SimulatedHost::Record record(verdles_test::EveryFieldSet());
        record.setNull(static_cast<SimulatedHost::Record::Field>(field));
        EXPECT_FALSE(MessageObject::IsValidMessageStruct(record.get())) << "field " << field;
    }
}

TEST(MessageObject, NullTextsOfAnUncheckedRecordReadAsEmpty)
{
    SimulatedHost::Record record(verdles_test::EveryFieldSet());
    record.setNull(SimulatedHost::Record::XmlData);
    record.setNull(SimulatedHost::Record::RequestID);
    // Building a string from a null pointer is undefined, so the constructor has to test each
    // pointer itself.
    const MessageObject read(*record.get());
    EXPECT_EQ(read.xmlData, "");
    EXPECT_EQ(read.requestID, "");
    EXPECT_EQ(read.message, "Ping");
}

}  // namespace
