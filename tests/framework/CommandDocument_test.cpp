// The <command/> document form of a message: reading, writing and the
// round trip between them.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include <VerdlesPanel/framework/MessageObject.h>
#include <VerdlesPanel/utils/XMLParser.h>

#include "../utils/SmallStack.h"
#include "tests/framework/MessageRecords.h"

namespace {

// Expects the state of an untouched MessageObject. Two defaults are easy to get wrong: targetType
// is "Invalid" rather than empty, and enableLog is true while the other flags are false.
void ExpectDefault(const MessageObject& m)
{
    EXPECT_EQ(m.targetType, "Invalid");
    for (const std::string* text :
         {&m.targetID, &m.targetVersion, &m.targetInstanceID, &m.sourceID, &m.sourceVersion,
          &m.sourceInstanceID, &m.requestID, &m.message, &m.xmlData}) {
        EXPECT_EQ(*text, "");
    }
    EXPECT_FALSE(m.isAsync);
    EXPECT_TRUE(m.enableLog);
    EXPECT_FALSE(m.mainThread);
    EXPECT_FALSE(m.isMsgExternal);
}

// The names and string values of the root's children, in document order.
std::vector<std::pair<std::string, std::string>> Children(const std::string& document)
{
    std::vector<std::pair<std::string, std::string>> children;
    PelixUtils::XMLParser xml;
    void* root = nullptr;
    // A document that does not parse is reported here and yields an empty list, so a caller's
    // comparison with expected children fails as well.
    if (!xml.initWithXMLString(document) || !xml.getRootNode(root)) {
        ADD_FAILURE() << "not a document: " << document;
        return children;
    }
    std::string tag;
    EXPECT_TRUE(xml.getNodeTag(root, tag));
    EXPECT_EQ(tag, "command");
    int count = 0;
    void* list = xml.getChildrenNodeList(root, &count);
    for (int i = 0; i < count; ++i) {
        std::string name;
        std::string value;
        xml.getNodeTag(xml.getNodeAtIndexFromNodeList(list, i), name);
        xml.getNodeValueAtIndexFromNodeList(list, i, value);
        children.emplace_back(name, value);
    }
    return children;
}

// Writes a message with its fields filled in, reads the text back and compares the records. The
// payloads cover both ways of writing xmlData, as nested XML and as escaped text, along with an
// empty payload and UTF-8 bytes beyond ASCII.
TEST(CommandDocument, RoundTripRestoresTextsAndReadFlags)
{
    const char* const payloads[] = {
        "",
        "<payload kind=\"x\"><item>1</item><item>2 &amp; 3</item></payload>",
        "plain & <not xml> text",
        "caf\xC3\xA9 \xE2\x82\xAC",
        "<a/>trailing",  // not one document: kept as text
    };
    for (const char* payload : payloads) {
        SCOPED_TRACE(payload);
        const MessageObject original = verdles_test::EveryFieldSet(payload);
        const MessageObject back(original.ConvertToXMLString());
        MessageObject expected = original;
        expected.isMsgExternal = false;  // written, never read
        verdles_test::ExpectRecord(back, expected);
    }
    // The opposite flags survive too.
    MessageObject flags = verdles_test::EveryFieldSet("");
    flags.isAsync = false;
    flags.enableLog = true;
    flags.mainThread = false;
    const MessageObject back(flags.ConvertToXMLString());
    EXPECT_FALSE(back.isAsync);
    EXPECT_TRUE(back.enableLog);
    EXPECT_FALSE(back.mainThread);
}

// Fields holding their defaults are written too, so a document has all fourteen elements, with
// xmlData last. Children returns them in document order, which makes this comparison fail on a
// reordering as well as on a missing element.
TEST(CommandDocument, DefaultObjectWritesEveryElementInOrder)
{
    const std::vector<std::pair<std::string, std::string>> expected = {
        {"requestID", ""},          {"targetType", "Invalid"}, {"targetID", ""},
        {"targetVersion", ""},      {"targetInstanceID", ""},  {"sourceID", ""},
        {"sourceVersion", ""},      {"sourceInstanceID", ""},  {"message", ""},
        {"isAsync", "false"},       {"enableLog", "true"},     {"mainThread", "false"},
        {"isMsgExternal", "false"}, {"xmlData", ""},
    };
    EXPECT_EQ(Children(MessageObject().ConvertToXMLString()), expected);
}

TEST(CommandDocument, XmlPayloadIsNestedAndTextPayloadEscaped)
{
    const std::string nested =
        verdles_test::EveryFieldSet("<payload><item>1</item></payload>").ConvertToXMLString();
    PelixUtils::XMLParser xml;
    ASSERT_TRUE(xml.initWithXMLString(nested));
    std::string item;
    // The path reaches into the payload, which works only if it was written as elements below
    // xmlData and not as escaped text.
    EXPECT_TRUE(xml.stringValueForXQuery("/command/xmlData/payload/item", item));
    EXPECT_EQ(item, "1");

    const std::string escaped = verdles_test::EveryFieldSet("a & b <c>").ConvertToXMLString();
    // The raw text is searched because parsing would undo the escaping: "a & b <c>" has to appear
    // as "a &amp; b &lt;c&gt;".
    EXPECT_NE(escaped.find("<xmlData>a &amp; b &lt;c&gt;</xmlData>"), std::string::npos) << escaped;
    PelixUtils::XMLParser text;
    ASSERT_TRUE(text.initWithXMLString(escaped));
    EXPECT_FALSE(text.nodeExistsXQuery("/command/xmlData/*"));
}

// One unwritable field replaces the whole document with <undefined/>; no partial command is
// produced. Since its root is not command, reading it back sets no fields.
TEST(CommandDocument, MessageThatNoReaderWouldAcceptIsUndefined)
{
    struct Case {
        const char* what;
        // A pointer to member lets each row choose the field to spoil, while the other fields keep
        // the values from EveryFieldSet.
        std::string MessageObject::*field;
        const char* text;
    };
    // The payload with \x02 is split into two literals because a hex escape takes in every hex
    // digit that follows, and "b" is one.
    const Case cases[] = {
        {"control character", &MessageObject::message, "Pi\x01ng"},
        {"bytes that are not UTF-8", &MessageObject::sourceID, "s\xFF\xFEid"},
        {"control character in a text payload", &MessageObject::xmlData,
         "a\x02"
         "b"},
        // The entity's declaration stays behind with the payload's own
        // document; the reference alone is not well-formed.
        {"entity of the payload's DTD", &MessageObject::xmlData,
         "<!DOCTYPE p [<!ENTITY e \"ent\">]><p>&e;</p>"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        MessageObject m = verdles_test::EveryFieldSet("");
        m.*c.field = c.text;
        EXPECT_EQ(m.ConvertToXMLString(), "<undefined/>");
    }
}

// A flag leaves its default only on one exact text: "true" for isAsync and mainThread, "false" for
// enableLog. Case and spaces count, so " true" leaves isAsync false and "FALSE" leaves enableLog
// true.
TEST(CommandDocument, FlagsReadOnlyTheirExactTexts)
{
    struct Case {
        const char* element;
        const char* text;
        bool isAsync, enableLog, mainThread;
    };
    const Case cases[] = {
        {"isAsync", "true", true, true, false},      {"isAsync", "1", false, true, false},
        {"isAsync", "TRUE", false, true, false},     {"isAsync", " true", false, true, false},
        {"enableLog", "false", false, false, false}, {"enableLog", "FALSE", false, true, false},
        {"enableLog", "0", false, true, false},      {"enableLog", "", false, true, false},
        {"mainThread", "true", false, true, true},   {"mainThread", "yes", false, true, false},
    };
    for (const Case& c : cases) {
        const std::string document = std::string("<command><message>M</message><") + c.element + ">" +
                                     c.text + "</" + c.element + "></command>";
        SCOPED_TRACE(document);
        const MessageObject m(document);
        // The message shows that the document was read, so a flag at its default comes from its
        // text and not from a failed parse.
        EXPECT_EQ(m.message, "M");
        EXPECT_EQ(m.isAsync, c.isAsync);
        EXPECT_EQ(m.enableLog, c.enableLog);
        EXPECT_EQ(m.mainThread, c.mainThread);
    }
    // The writer emits isMsgExternal but the reader ignores it, so a document cannot mark its own
    // message as external.
    const MessageObject external("<command><isMsgExternal>true</isMsgExternal></command>");
    EXPECT_FALSE(external.isMsgExternal);
}

// An element payload is kept as markup with its attributes and children, and a sibling after it is
// dropped. A comment before it is skipped. Text is stored decoded: "text &amp; more" becomes "text
// & more", and a CDATA section gives its bare content.
TEST(CommandDocument, PayloadIsTheFirstChildOnly)
{
    struct Case {
        const char* content;
        const char* payload;
    };
    const Case cases[] = {
        {"<first a=\"1\"><x/></first><second/>", "<first a=\"1\"><x/></first>"},
        {"<!-- note --><only/>", "<only/>"},
        {"text &amp; more", "text & more"},
        {"<![CDATA[<raw & data>]]>", "<raw & data>"},
        {"", ""},
    };
    for (const Case& c : cases) {
        const std::string document =
            std::string("<command><message>M</message><xmlData>") + c.content + "</xmlData></command>";
        SCOPED_TRACE(document);
        EXPECT_EQ(MessageObject(document).xmlData, c.payload);
    }
    EXPECT_EQ(MessageObject("<command><message>M</message></command>").xmlData, "");
}

// A missing targetType stays "Invalid", while the empty sourceID element reads as an empty string.
TEST(CommandDocument, MissingElementsKeepDefaults)
{
    const MessageObject m("<command><targetID>only</targetID><sourceID/></command>");
    EXPECT_EQ(m.targetID, "only");
    EXPECT_EQ(m.targetType, "Invalid");
    EXPECT_EQ(m.sourceID, "");
    EXPECT_TRUE(m.enableLog);
}

TEST(CommandDocument, PayloadsSpellOutTheCommandsEntities)
{
    // The declarations stay with the command document: the payload carries
    // what each reference stands for, in content and in attribute values,
    // and an external entity (never loaded) is left out.
    const MessageObject m(std::string(
        "<!DOCTYPE command [<!ENTITY m \"ent\"><!ENTITY n \"<b>&m;</b>\"><!ENTITY x SYSTEM \"file:///x\">]>"
        "<command><message>Ping</message><xmlData><p a=\"[&m;]\">&m;&n;&x;</p></xmlData></command>"));
    // Traced through: &m; gives "ent", &n; gives "<b>ent</b>" after its inner &m; is expanded, and
    // &x; gives nothing. In the attribute, "[&m;]" becomes "[ent]".
    EXPECT_EQ(m.xmlData, "<p a=\"[ent]\">ent<b>ent</b></p>");
    PelixUtils::XMLParser payload;
    // The payload has to parse without the command's DTD, which a leftover entity reference would
    // prevent.
    EXPECT_TRUE(payload.initWithXMLString(m.xmlData));
}

// Reading is all or nothing: the unclosed command and the one followed by a second root both hold
// a complete message element, yet no field is set. The last text is well-formed, but its root is
// not command, and it is treated the same way.
TEST(CommandDocument, EmptyOrUnparsableTextGivesDefaults)
{
    const char* const texts[] = {
        "",
        "not xml at all",
        "<command><message>Ping</message>",  // unclosed
        "<command><message>Ping</message></command><extra/>",
        "<other><message>Ping</message></other>",
    };
    for (const char* text : texts) {
        SCOPED_TRACE(text);
        ExpectDefault(MessageObject{std::string(text)});
    }
    // An external entity is never loaded into a field.
    const MessageObject external(
        std::string("<!DOCTYPE command [<!ENTITY x SYSTEM \"file:///etc/hostname\">]>"
                    "<command><message>&x;</message></command>"));
    EXPECT_EQ(external.message, "");
}

}  // namespace

namespace {

// A command whose payload nests `depth` elements.
std::string DeepCommand(std::size_t depth)
{
    // A depth of 2 gives the payload "<a><a>x</a></a>".
    std::string payload;
    for (std::size_t i = 0; i < depth; ++i) {
        payload += "<a>";
    }
    payload += "x";
    for (std::size_t i = 0; i < depth; ++i) {
        payload += "</a>";
    }
    return "<command><message>Init</message><xmlData>" + payload + "</xmlData></command>";
}

}  // namespace

// Reading and writing a command never recurses without bound: a payload as
// deep as the XML reader accepts round-trips on a small host thread, and a
// far deeper one is refused (a default object) instead of overflowing.
TEST(CommandDocumentDepth, DeepPayloadsFitASmallStack)
{
    // The whole body runs inside the helper, so building, writing and destroying the objects are
    // held to the small stack as well as parsing.
    testsupport::runOnSmallStack([] {
        const MessageObject deep(DeepCommand(250));
        EXPECT_EQ(deep.message, "Init");
        // Compares with the payload as first read, so this covers writing the deep document and
        // reading it a second time.
        EXPECT_EQ(MessageObject(deep.ConvertToXMLString()).xmlData, deep.xmlData);
        // The message element comes before the payload, so an empty message shows that the whole
        // document was refused and not just cut off at the depth limit.
        EXPECT_EQ(MessageObject(DeepCommand(100000)).message, "");
    });
}
