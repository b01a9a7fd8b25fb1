// MessageRecords.h — message objects built for tests, and a record checked
// field by field against one, each mismatch named by its field. A record is
// a MessageObject or the simulated host's SentMessage (both carry the
// boundary record's fields under the same names).
//
//   const MessageObject expected = MessageRecord()
//                                      .to("Applet", "com.verdles.prefs", "3.0")
//                                      .from("com.verdles.panel", "2.1", "panel-1")
//                                      .command("Custom", "<q4prefs/>");
//   ExpectRecord(host->sent()[0], expected);
//
//   const MessageObject every = EveryFieldSet("<a/>");  // no field at its default
#ifndef VERDLES_TESTS_FRAMEWORK_MESSAGERECORDS_H
#define VERDLES_TESTS_FRAMEWORK_MESSAGERECORDS_H

#include <gtest/gtest.h>

#include <string>

#include <VerdlesPanel/framework/MessageObject.h>

namespace verdles_test {

/* Builds a message from empty texts and a fresh object's flags (not
   asynchronous, logged, any thread, not external). */
class MessageRecord {
public:
    MessageRecord() { built.targetType.clear(); }

    MessageRecord& to(const std::string& type, const std::string& id, const std::string& version,
                      const std::string& instance = "")
    {
        built.targetType = type;
        built.targetID = id;
        built.targetVersion = version;
        built.targetInstanceID = instance;
        return *this;
    }

    MessageRecord& from(const std::string& id, const std::string& version, const std::string& instance = "")
    {
        built.sourceID = id;
        built.sourceVersion = version;
        built.sourceInstanceID = instance;
        return *this;
    }

    MessageRecord& command(const std::string& message, const std::string& payload = "",
                           const std::string& requestID = "")
    {
        built.message = message;
        built.xmlData = payload;
        built.requestID = requestID;
        return *this;
    }

    MessageRecord& async(bool on = true)
    {
        built.isAsync = on;
        return *this;
    }

    MessageRecord& logged(bool on)
    {
        built.enableLog = on;
        return *this;
    }

    MessageRecord& onMainThread(bool on = true)
    {
        built.mainThread = on;
        return *this;
    }

    MessageRecord& external(bool on = true)
    {
        built.isMsgExternal = on;
        return *this;
    }

    /* Implicit, so that a built record reads as the message it is. */
    operator MessageObject() const { return built; }

private:
    MessageObject built;
};

/* A message in which every text differs from every other and each flag is
   the opposite of a fresh object's: a field that a copy or a conversion
   drops, swaps or resets shows. */
inline MessageObject EveryFieldSet(const std::string& payload = "<a/>")
{
    return MessageRecord()
        .to("Applet", "tid", "2.0", "ti")
        .from("sid", "1.0", "si")
        .command("Ping", payload, "r-9")
        .async()
        .logged(false)
        .onMainThread()
        .external();
}

/* Every field of `actual` equals that of `expected`. */
template <typename Record>
void ExpectRecord(const Record& actual, const MessageObject& expected)
{
    EXPECT_EQ(actual.targetType, expected.targetType) << "targetType";
    EXPECT_EQ(actual.targetID, expected.targetID) << "targetID";
    EXPECT_EQ(actual.targetVersion, expected.targetVersion) << "targetVersion";
    EXPECT_EQ(actual.targetInstanceID, expected.targetInstanceID) << "targetInstanceID";
    EXPECT_EQ(actual.sourceID, expected.sourceID) << "sourceID";
    EXPECT_EQ(actual.sourceVersion, expected.sourceVersion) << "sourceVersion";
    EXPECT_EQ(actual.sourceInstanceID, expected.sourceInstanceID) << "sourceInstanceID";
    EXPECT_EQ(actual.requestID, expected.requestID) << "requestID";
    EXPECT_EQ(actual.message, expected.message) << "message";
    EXPECT_EQ(actual.xmlData, expected.xmlData) << "xmlData";
    EXPECT_EQ(actual.isAsync, expected.isAsync) << "isAsync";
    EXPECT_EQ(actual.enableLog, expected.enableLog) << "enableLog";
    EXPECT_EQ(actual.mainThread, expected.mainThread) << "mainThread";
    EXPECT_EQ(actual.isMsgExternal, expected.isMsgExternal) << "isMsgExternal";
}

}  // namespace verdles_test

#endif  // VERDLES_TESTS_FRAMEWORK_MESSAGERECORDS_H
