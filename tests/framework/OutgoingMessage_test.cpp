// Outgoing messages: the fields given are set and every other one keeps
// MessageObject's default. The expected messages are read from <command/>
// documents (a missing element keeps its default) and compared whole.
#include <gtest/gtest.h>

#include <string>

#include <VerdlesPanel/framework/OutgoingMessage.h>

namespace {

const std::string kTargetID = "com.test.target";
const std::string kTargetVersion = "2.0";

void ExpectSame(const MessageObject& built, const char* commandDocument)
{
    EXPECT_EQ(built.ConvertToXMLString(), MessageObject(commandDocument).ConvertToXMLString());
}

TEST(OutgoingMessage, WithoutSourceLeavesTheSourceFieldsEmpty)
{
    ExpectSame(outgoingMessage({"Core", kTargetID, kTargetVersion}, "Ping", "<a/>", true),
               "<command><targetType>Core</targetType><targetID>com.test.target</targetID>"
               "<targetVersion>2.0</targetVersion><message>Ping</message>"
               "<xmlData><a/></xmlData><isAsync>true</isAsync></command>");
}

TEST(OutgoingMessage, WithSourceSetsItAndTheMainThreadFlag)
{
    const std::string id = "com.test.source";
    const std::string version = "1.5";
    const std::string instance = "s-inst";
    ExpectSame(outgoingMessage({"Applet", kTargetID, kTargetVersion}, {id, version, instance}, "Show", "text",
                               false, true),
               "<command><targetType>Applet</targetType><targetID>com.test.target</targetID>"
               "<targetVersion>2.0</targetVersion><sourceID>com.test.source</sourceID>"
               "<sourceVersion>1.5</sourceVersion><sourceInstanceID>s-inst</sourceInstanceID>"
               "<message>Show</message><xmlData>text</xmlData>"
               "<mainThread>true</mainThread></command>");
}

}  // namespace
