// Records read in one pass over their text against the same text read
// through the parsed document: the same record for ordinary, odd and
// hostile texts, the parser's limits holding on both ways, and the texts
// that only the document reads exactly handed to it. The alert-with-list
// record with its own reading, and a field list of every kind of field.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include <VerdlesPanel/container_client/AlertData.h>
#include <VerdlesPanel/container_client/AlertWithListData.h>
#include <VerdlesPanel/container_client/TrayNotificationData.h>
#include <VerdlesPanel/container_client/internal/AlertWithListReading.h>
#include <VerdlesPanel/container_client/internal/RecordXml.h>
#include <VerdlesPanel/utils/UtilsLog.h>
#include <VerdlesPanel/utils/XMLParser.h>

#include "tests/utils/RecordingLogger.h"
#include "tests/utils/XmlTextShapes.h"

using PelixUtils::XMLParser;
using testsupport::numbered;
using testsupport::repeated;

namespace {

// Every field, one "name=value" line each, entries numbered.
std::string describe(const AlertWithListData& r)
{
    // Enums appear as numbers and every line ends with a newline, the form expectLines relies on.
    // Two records count as equal in these tests when their descriptions match, so a field missing
    // here would go unchecked.
    std::string out =
        "type=" + std::to_string(static_cast<int>(r.type)) + "\ntitle=" + r.title + "\nheading=" + r.heading +
        "\nsubHeading=" + r.subHeading + "\npicture=" + r.picture + "\nlinkText=" + r.linkText +
        "\niconType=" + std::to_string(static_cast<int>(r.iconType)) +
        "\nonActionMessage=" + r.onActionMessage +
        "\nsendViaMainThread=" + (r.sendViaMainThread ? "true" : "false") + "\ncontext=" + r.context +
        "\nokText=" + r.okText + "\ncancelText=" + r.cancelText +
        "\ntertiatyButtonText=" + r.tertiatyButtonText + "\nid=" + r.actionReceiverClientInfo.id +
        "\nversion=" + r.actionReceiverClientInfo.version +
        "\ninstanceId=" + r.actionReceiverClientInfo.instanceId + "\n";
    // The index prefix keeps an entry's "0.heading=" apart from the record's own "heading=". An
    // entry with nothing in it still adds its lines, so a surplus or missing message changes the
    // description.
    for (std::size_t i = 0; i < r.messages.size(); ++i) {
        const MessageDetails& m = r.messages[i];
        const std::string n = std::to_string(i);
        out += n + ".heading=" + m.heading + "\n" + n + ".subHeading=" + m.subHeading + "\n" + n +
               ".linkText=" + m.linkText + "\n" + n + ".context=" + m.context + "\n" + n +
               ".onActionMessage=" + m.onActionMessage + "\n" + n +
               ".iconType=" + std::to_string(static_cast<int>(m.iconType)) + "\n";
    }
    return out;
}

std::string alert(const std::string& body)
{
    return "<AlertWithList>" + body + "</AlertWithList>";
}

// A record written by the class itself, with markup characters, a UTF-8 letter, a receiver whose
// version stays empty, and three entries that are not alike: the second has no context and the
// third no icon.
std::string written()
{
    AlertWithListData alert;
    alert.title = "T & <co>";
    alert.heading = "caf\xC3\xA9";
    alert.type = AlertWithListData::AlertType::modal_noTitle;
    alert.iconType = AlertWithListData::AlertWithListIconType::App;
    alert.sendViaMainThread = true;
    alert.okText = "ok";
    alert.actionReceiverClientInfo.id = "r";
    alert.actionReceiverClientInfo.instanceId = "7";
    for (int i = 0; i < 3; ++i) {
        MessageDetails entry;
        entry.heading = "h" + std::to_string(i);
        entry.context = i == 1 ? "" : "c";
        entry.iconType =
            i == 2 ? MessageDetails::AlertTextIcon::none : MessageDetails::AlertTextIcon::warning;
        alert.messages.push_back(entry);
    }
    return alert.toXmlString();
}

// ASCII text as UTF-16 with its byte-order mark.
std::string utf16(const std::string& ascii)
{
    // The mark FF FE announces little-endian order, so each character is followed by its zero high
    // byte: "<" becomes 3C 00. This holds for ASCII only; bytes of a longer UTF-8 sequence would
    // come out as separate characters.
    std::string out = "\xFF\xFE";
    for (char c : ascii) {
        out += c;
        out += '\0';
    }
    return out;
}

// Runs of blanks the tree builder keeps in its dictionary, each one
// different: the names limit may then refuse what the bytes do not show.
std::string distinctBlankRuns(std::size_t count)
{
    std::string out;
    for (std::size_t i = 0; i < count; ++i) {
        std::string run;
        // Writes i as 16 base-3 digits, lowest first, with blank, tab and newline as the digits,
        // so runs differ for every i below 3^16 (43,046,721). For i = 5 the digits are 2, 1 and
        // then zeros: a newline, a tab and 14 blanks.
        for (std::size_t n = i, k = 0; k < 16; ++k, n /= 3) {
            run += " \t\n"[n % 3];
        }
        // The run stands between two elements and so forms a text node of its own, apart from the
        // "x".
        out += "<a>x<b/>" + run + "<b/></a>";
    }
    return out;
}

// One row of either reading test. With onePass false, the text may be one the document refuses
// too, or one it reads and the quick reader declines; the expected lines tell which, as they
// describe the document's result.
struct Case {
    const char* what;
    std::string xml;
    bool onePass;          // read without the document
    std::string expected;  // lines the record must hold
};

// Each of the "name=value" lines of `expected` is one of `described`.
void expectLines(const std::string& described, const std::string& expected)
{
    // Takes one line per turn, newline included. Every expected text must therefore end with a
    // newline: without one, find returns npos, and npos + 1 wraps round to the start of the text.
    // An empty text checks nothing.
    for (std::size_t at = 0, next = 0; at < expected.size(); at = next + 1) {
        next = expected.find('\n', at);
        const std::string line = expected.substr(at, next - at + 1);
        // The newline put in front of both sides ties the match to the start of a line; otherwise
        // "heading=h" would also be found inside "0.heading=h".
        EXPECT_NE(("\n" + described).find("\n" + line), std::string::npos) << line;
    }
}

TEST(RecordReading, AlertWithListReadsInOnePassWhatTheDocumentReads)
{
    // The limit rows are built from the parser's own constants, so they move along when a limit is
    // changed.
    const std::string many = numbered(" a", "=''", XMLParser::kMaxAttributesPerElement);
    const std::string declarations = numbered(" xmlns:p", "='u'", XMLParser::kMaxNamespacesInScope);
    // The root and <title> already use two levels, so two fewer <a> elements reach the limit
    // exactly: a limit of 10 would need 8. The condition keeps the count from dropping below zero.
    const std::string deep = XMLParser::kMaxDepth > 2 ? repeated("<a>", XMLParser::kMaxDepth - 2) : "";
    const std::string undeep = XMLParser::kMaxDepth > 2 ? repeated("</a>", XMLParser::kMaxDepth - 2) : "";
    // Some rows pin rules that are easy to break. A text node of plain blanks is dropped, but
    // blank CDATA is kept, and "a <b/> c" keeps both blanks around the element. The receiver's
    // parts are searched separately in document order, so the version can come from an entry's
    // receiver while the id comes from the record's own. A repeated field keeps its first value
    // even if that is empty, whereas repeated <messages> lists all add entries.
    const Case cases[] = {
        {"a written record", written(), true, "title=T & <co>\nheading=caf\xC3\xA9\ntype=2\n"},
        {"not XML", "AlertWithList", false, "title=\n"},
        {"the empty text", "", false, "type=1\n"},
        {"unclosed", "<AlertWithList><title>t</title>", false, "title=\n"},
        {"an undeclared prefix", alert("<title>t</title><p:x/>"), false, "title=\n"},
        {"comments split text", alert("<title>a<!-- c -->b</title><!-- d -->"), true, "title=ab\n"},
        {"CDATA, blank CDATA kept", alert("<title><![CDATA[<b>&]]>x</title><okText><![CDATA[ ]]></okText>"),
         true, "title=<b>&x\nokText= \n"},
        {"whitespace-only text nodes dropped, others kept",
         alert("\n  <title>  </title>\n  <heading>\n   <b> x </b>\n  </heading><context>a <b/> c</context>"),
         true, "title=\nheading= x \ncontext=a  c\n"},
        {"entity and character references of the language",
         alert("<title>&lt;&amp;&#65;&#x42;</title><okText>  &#32;  </okText>"), true,
         "title=<&AB\nokText=\n"},
        {"default namespace on the root: nothing is the record's",
         "<AlertWithList xmlns='u'><title>t</title>" + std::string("</AlertWithList>"), true, "title=\n"},
        {"namespaced and prefixed fields are not the record's",
         alert("<title xmlns='u'>a</title><p:okText xmlns:p='u'>b</p:okText><okText>c</okText>"), true,
         "title=\nokText=c\n"},
        {"entry children match by qualified name, any namespace",
         alert("<messages><message><heading xmlns='u'>h</heading><p:context xmlns:p='u'>c</p:context>"
               "</message><message xmlns='u'><heading>x</heading></message></messages>"),
         true, "0.heading=h\n0.context=\n"},
        {"duplicates: the first field wins, every list counts",
         alert("<title/><title>second</title><messages><message><heading>a</heading><heading>b</heading>"
               "</message></messages><messages><message/></messages>"),
         true, "title=\n0.heading=a\n1.heading=\n"},
        {"unknown elements and fields below them",
         alert("<x><title>deep</title><messages><message><heading>h</heading></message></messages></x>"
               "<messages><x><message/></x></messages>"),
         true, "title=\n"},
        {"a field's value holds its descendants' text",
         alert("<heading>h<ActionReceiverClientInfo><id>i</id></ActionReceiverClientInfo>!</heading>"), true,
         "heading=hi!\nid=i\n"},
        {"receiver: first of each child in document order, at any depth",
         alert("<messages><message><ActionReceiverClientInfo><version>v</version></ActionReceiverClientInfo>"
               "</message></messages><ActionReceiverClientInfo><id>1</id><version>w</version>"
               "<ActionReceiverClientInfo><instanceId>n</instanceId></ActionReceiverClientInfo><id>2</id>"
               "</ActionReceiverClientInfo>"),
         true, "id=1\nversion=v\ninstanceId=n\n"},
        {"the receiver as the root",
         "<ActionReceiverClientInfo><id>1</id><title>t</title></ActionReceiverClientInfo>", true,
         "title=\nid=1\n"},
        {"typed fields: absent, empty and unknown texts",
         alert(
             "<type>float</type><iconType>FontsError </iconType><sendViaMainThread>true</sendViaMainThread>"),
         true, "type=0\niconType=0\nsendViaMainThread=true\n"},
        {"a declaration and a standalone document",
         "<?xml version='1.0' encoding='UTF-8' standalone='yes'?>" + alert("<title>t</title>"), true,
         "title=t\n"},
        // The limits hold in one pass: each at its value, and one past it
        // refused, which the document path then refuses with its log line.
        {"attributes at the limit", alert("<title" + many + ">t</title>"), true, "title=t\n"},
        {"attributes past the limit", alert("<title" + many + " z=''>t</title>"), false, "title=\n"},
        {"namespace declarations at the limit", alert("<title" + declarations + ">t</title>"), true,
         "title=t\n"},
        {"namespace declarations past the limit",
         alert("<title xmlns:q='u'>t<i" + declarations + "/></title>"), false, "title=\n"},
        {"depth at the limit", alert("<title>t" + deep + undeep + "</title>"), true, "title=t\n"},
        {"depth past the limit", alert("<title>t" + deep + "<a/>" + undeep + "</title>"), false, "title=\n"},
        {"a name past the parser's length", alert("<title>t</title><" + std::string(50001, 'n') + "/>"),
         false, "title=\n"},
        {"distinct names past the limit",
         alert("<title>t</title>" + numbered("<n", "/>", XMLParser::kMaxDistinctNames)), false, "title=\n"},
        // What only the document reads exactly.
        {"distinct names near the limit",
         alert("<title>t</title>" + numbered("<n", "/>", XMLParser::kMaxDistinctNames - 2)), false,
         "title=t\n"},
        {"blank runs the tree builder keeps", alert("<title>t</title>" + distinctBlankRuns(70000)), false,
         ""},
        {"an entity", "<!DOCTYPE AlertWithList [<!ENTITY e 'E<b>x</b>'>]>" + alert("<title>&e;&e;</title>"),
         false, "title=ExEx\n"},
        {"an attribute-list declaration",
         "<!DOCTYPE AlertWithList [<!ATTLIST title a CDATA 'x'>]>" + alert("<title>t</title>"), false,
         "title=\n"},
        {"an instruction named like an entry child",
         alert("<messages><message><?heading pi?><heading>h</heading></message></messages>"), false,
         "0.heading=pi\n"},
        {"xml:space", "<AlertWithList xml:space='preserve'><title>  </title></AlertWithList>", false,
         "title=  \n"},
        {"carriage returns (blanks before one are dropped, not kept)",
         alert("<title><b/>  \rx</title>\r<okText/>  \r<cancelText>a\r\nb</cancelText>"), false, "okText=\n"},
        {"UTF-16", utf16(alert("<title>t</title>")), false, "title=t\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        AlertWithListData fromDocument;
        // The document's reading is the reference that the other two readings are measured
        // against.
        verdles::detail::ReadAlertWithListFromDocument(fromDocument, c.xml);
        AlertWithListData inOnePass;
        // The return value says whether the quick reader took the text; false leaves the reading
        // to the document.
        EXPECT_EQ(verdles::detail::ReadAlertWithListInOnePass(inOnePass, c.xml), c.onePass);
        if (c.onePass) {
            // For an accepted text, the whole description has to agree, not just the lines the row
            // lists.
            EXPECT_EQ(describe(inOnePass), describe(fromDocument));
        } else {
            EXPECT_EQ(describe(inOnePass), describe(AlertWithListData()));  // left untouched
        }
        // The constructor chooses the way by itself, and its result must equal the document's for
        // every row, including those the quick reader declines.
        EXPECT_EQ(describe(AlertWithListData(c.xml)), describe(fromDocument));
        // Checks the reference itself, so that two readings sharing the same mistake do not pass.
        // As the earlier comparisons tie the others to it, the lines hold for them as well.
        expectLines(describe(fromDocument), c.expected);
    }
}

// A record of every kind of field a field list names, the same name twice
// among them.
struct Sample {
    // The starting values are chosen to show what an absent field does: a text keeps "default",
    // while the flag and the count are overwritten with what an empty text reads as, false and 0.
    std::string title = "default";
    std::string again;
    bool shown = true;
    int count = 3;
    AlertWithListData::AlertType type = AlertWithListData::AlertType::modal;
    ActionReceiverClientInfo receiver;
    // Listed as written only, so it must stay "w" even when the XML has a <written> element.
    std::string written = "w";
};

constexpr verdles::detail::RecordXml::EnumText kTypeTexts[] = {{0, "float"}, {1, "modal"}};
// The 1 is the value for a text the table does not hold: <Sample/> has no <type>, reads it as the
// empty text and ends up with type=1.
constexpr verdles::detail::RecordXml::EnumTable kTypes(kTypeTexts, 1);

// Returns a function that lists the fields to whatever reader is passed as f, so both ways of
// reading work from the same list. It holds the sample by reference, so the sample has to outlive
// it.
auto fieldsOf(Sample& s)
{
    return [&s](auto& f) {
        f.text("title", s.title);
        f.boolean("shown", s.shown);
        f.integer("count", s.count);
        f.enumeration("type", s.type, kTypes);
        f.receiver(s.receiver);
        // The same name is bound a second time. Both members receive the first <title>, so a
        // reader must not treat a name as done after its first match in the list.
        f.text("title", s.again);
        f.writtenOnly("written", s.written);
    };
}

// Uses the same line form as the alert's description, so that expectLines works on both.
std::string describe(const Sample& s)
{
    return "title=" + s.title + "\nagain=" + s.again + "\nshown=" + (s.shown ? "true" : "false") +
           "\ncount=" + std::to_string(s.count) + "\ntype=" + std::to_string(static_cast<int>(s.type)) +
           "\nid=" + s.receiver.id + "\nversion=" + s.receiver.version +
           "\ninstanceId=" + s.receiver.instanceId + "\nwritten=" + s.written + "\n";
}

TEST(RecordReading, FieldListsReadInOnePassWhatTheDocumentReads)
{
    // " 42 " reads as 42 with the blanks around it ignored. Another root is still accepted in one
    // pass; it just has no fields to give. Text that is not XML leaves even the typed fields at
    // their starting values, unlike an empty <Sample/>, which resets them.
    const Case cases[] = {
        {"every kind of field",
         "<Sample><title>t</title><shown>false</shown><count> 42 "
         "</count><type>float</type><written>x</written>"
         "<ActionReceiverClientInfo><id>i</id></ActionReceiverClientInfo></Sample>",
         true, "title=t\nagain=t\nshown=false\ncount=42\ntype=0\nid=i\nwritten=w\n"},
        {"absent fields: texts keep their values, typed ones read the empty text", "<Sample/>", true,
         "title=default\nagain=\nshown=false\ncount=0\ntype=1\n"},
        {"not XML", "<Sample>", false, "title=default\nshown=true\ncount=3\n"},
        {"another root", "<Other><title>t</title></Other>", true, "title=default\n"},
        {"duplicates and odd text",
         "<Sample><title>a<!--c--><![CDATA[b]]>&amp;</title><title>2</title></Sample>", true,
         "title=ab&\nagain=ab&\n"},
        {"an entity", "<!DOCTYPE Sample [<!ENTITY e 'E'>]><Sample><title>&e;</title></Sample>", false,
         "title=E\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Sample fromDocument;
        // The record and the field list have to refer to the same sample, which is why each
        // reading builds its own list.
        verdles::detail::RecordXml::readFieldsFromDocument(fromDocument, c.xml, "Sample",
                                                           fieldsOf(fromDocument));
        Sample inOnePass;
        EXPECT_EQ(
            verdles::detail::RecordXml::readFieldsInOnePass(inOnePass, c.xml, "Sample", fieldsOf(inOnePass)),
            c.onePass);
        // A declined text must leave the sample at its starting values, so that a later reading
        // through the document does not begin from half-read fields.
        EXPECT_EQ(describe(inOnePass), describe(c.onePass ? fromDocument : Sample()));
        expectLines(describe(fromDocument), c.expected);
    }
}

// A record read from text that is not XML logs the parser's reason, as
// reading through the document always did, however it is read.
TEST(RecordReading, TextThatIsNotXmlIsLoggedAsTheDocumentPathLogsIt)
{
    testsupport::RecordingLogger logger;
    PelixUtils::SetLogger(nullptr, &logger);
    // The lambdas capture nothing and so convert to plain function pointers. Each constructs a
    // record and drops it at once, since only the log lines matter.
    const struct {
        const char* what;
        void (*read)(const std::string&);
    } records[] = {
        {"alert with list", [](const std::string& xml) { AlertWithListData record(xml); }},
        {"alert", [](const std::string& xml) { AlertData record(xml); }},
        {"tray notification", [](const std::string& xml) { TrayNotificationData record(xml); }},
    };
    for (const auto& record : records) {
        // One text has no markup at all and the other breaks off inside an element. All three
        // record types get both, as the error arises whatever root the record looks for.
        for (const char* text : {"not xml", "<AlertWithList><title>unclosed"}) {
            SCOPED_TRACE(std::string(record.what) + ": " + text);
            // Cleared for each read, so that the first line belongs to this text and not to the
            // one before.
            logger.lines.clear();
            record.read(text);
            // front() needs at least one line, so an empty log ends the test here.
            ASSERT_FALSE(logger.lines.empty());
            // rfind with position 0 can only match at the very start, which makes this a test for
            // the prefix. The parser's own wording after it is left open.
            EXPECT_EQ(logger.lines.front().text.rfind("Error in initWithXMLString, error description - ", 0),
                      0u)
                << logger.lines.front().text;
        }
    }
    PelixUtils::SetLogger(nullptr, nullptr);
}

}  // namespace
