/*
 * Tests XMLParser through its whole life: loading text and files, querying, reading node lists,
 * editing, moving nodes between parsers and writing files. Most tests use the XMLParserTest
 * fixture, whose parser logs into a CapturingLogger, so a test can check the return value, the out
 * parameters and the log lines together. Nodes and lists are opaque void pointers obtained from
 * one call and handed to the next. Tests about ownership, limits or logging build their own
 * parsers, since they need several at once or a chosen order of destruction. Many finish by
 * parsing the serialised text again.
 */
#include <VerdlesPanel/utils/XMLParser.h>

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include <VerdlesPanel/utils/UtilsLog.h>

#include "FileUtilsTestSupport.h"

using PelixUtils::XMLParser;
using testsupport::readFile;
using testsupport::writeFile;

namespace {

// Equality and stream output let a test compare a whole vector of lines at once, order included,
// and get readable text when it differs.
struct LogLine {
    int level;
    std::string text;
    bool operator==(const LogLine& other) const { return level == other.level && text == other.text; }
};

std::ostream& operator<<(std::ostream& out, const LogLine& line)
{
    return out << "(" << line.level << ", \"" << line.text << "\")";
}

class CapturingLogger : public PelixUtils::UtilsLogger {
public:
    void logMessage(int level, const char*, const char* component, const char* format, ...) override
    {
        char buffer[1024];
        va_list args;
        va_start(args, format);
        std::vsnprintf(buffer, sizeof buffer, format, args);
        va_end(args);
        // EXPECT and not ASSERT, so that a line with a wrong component is still recorded and the
        // counts in the tests stay meaningful.
        EXPECT_STREQ(component, "XMLParser");
        lines.push_back({level, buffer});
    }
    std::vector<LogLine> lines;
};

/* A parser with a capturing logger, and a scratch directory
   (TemporaryDirectoryTest::root) that is removed after each test; root()
   is the loaded document's root element. */
class XMLParserTest : public testsupport::TemporaryDirectoryTest {
protected:
    CapturingLogger log;
    // Must be declared after log: members are destroyed in reverse order, so the logger outlives
    // the parser that holds its address.
    XMLParser xml{&log};

    // ASSERT_TRUE returns from this helper only; after a failed load the calling test still runs
    // on, with the failure recorded.
    void load(const std::string& text) { ASSERT_TRUE(xml.initWithXMLString(text)) << text; }
    // The placeholder tells a query that found nothing, which leaves the string alone, from one
    // that found an empty node and returns "".
    std::string value(const std::string& query)
    {
        std::string out = "<untouched>";
        xml.stringValueForXQuery(query, out);
        return out;
    }
    // Hides the inherited data member of the same name, which is why the tests write
    // TemporaryDirectoryTest::root for the directory. ASSERT cannot be used in a function that
    // returns a value, so a failure is recorded and null is returned.
    void* root()
    {
        void* node = nullptr;
        EXPECT_TRUE(xml.getRootNode(node));
        return node;
    }
};

// --- loading ----------------------------------------------------------------

TEST_F(XMLParserTest, SecondLoadIsRefusedAndKeepsTheFirstDocument)
{
    load("<a>1</a>");
    EXPECT_FALSE(xml.initWithXMLString("<a>2</a>"));
    // A missing file would log two lines on an empty parser. Here the total for both refused loads
    // is two, so the check for a loaded document comes before the file is read. The two messages
    // differ in spelling, which shows which loader wrote which.
    EXPECT_FALSE(xml.initWithXMLPath("/nonexistent.xml"));
    EXPECT_EQ(value("/a"), "1");
    ASSERT_EQ(log.lines.size(), 2u);
    EXPECT_EQ(log.lines[0],
              (LogLine{40, "Error Description : XML is already initialized, tring to initilize again."}));
    EXPECT_EQ(log.lines[1],
              (LogLine{40, "Error Description : XML is already initialized, trying to initilize again."}));
}

// The first line names the path and the second gives the reason. A failed load must leave no
// half-made document behind, or the later load would be refused as a second one.
TEST_F(XMLParserTest, MissingFileLogsTwoLinesAndLeavesTheParserLoadable)
{
    EXPECT_FALSE(xml.initWithXMLPath("/nonexistent/dir/file.xml"));
    ASSERT_EQ(log.lines.size(), 2u);
    EXPECT_EQ(log.lines[0], (LogLine{40, "ERROR invalid xml file path. Could not read data from path "
                                         "/nonexistent/dir/file.xml"}));
    EXPECT_EQ(log.lines[1].level, 40);
    // rfind with position 0 can match only at the start, so this tests for a prefix; the reason
    // after it is left open.
    EXPECT_EQ(log.lines[1].text.rfind("Error Description ", 0), 0u);
    EXPECT_FALSE(xml.isInitialized());
    load("<ok/>");
}

TEST_F(XMLParserTest, StrictTextParsingRejectsMalformedAndNamespaceErrors)
{
    // In order: no text, an element left open, a mismatched end tag, text outside the root, a
    // prefix nobody declares, and two roots. Text errors log one line at level 20, whereas a
    // failed file load logs two, the first at level 40.
    for (const char* text : {"", "<a>", "<a></b>", "text before <a/>", "<a><p:b/></a>", "<a/><b/>"}) {
        XMLParser parser{&log};
        log.lines.clear();
        EXPECT_FALSE(parser.initWithXMLString(text)) << text;
        ASSERT_EQ(log.lines.size(), 1u) << text;
        EXPECT_EQ(log.lines[0].level, 20);
        EXPECT_EQ(log.lines[0].text.rfind("Error in initWithXMLString, error description - ", 0), 0u);
        EXPECT_GT(log.lines[0].text.size(),
                  std::string("Error in initWithXMLString, error description - ").size())
            << "the description names the parse error";
        EXPECT_FALSE(parser.isInitialized());
    }
}

TEST_F(XMLParserTest, EveryTruncatedDocumentIsRefusedAndTrailingBlanksChangeNothing)
{
    // Every kind of markup, so that the text can end inside each of them.
    const std::string whole = "<?xml version=\"1.0\"?>\n<!-- c --><r a=\"1\" b='x &amp; y'>t&lt;<?p d?>"
                              "<![CDATA[<z>]]><e/>&#65;<s> u </s></r>";
    // The root closes with the very last character, so each shorter prefix, from the empty one to
    // the one lacking only the final '>', is incomplete and must be refused.
    for (std::size_t size = 0; size < whole.size(); ++size) {
        XMLParser parser;
        EXPECT_FALSE(parser.initWithXMLString(whole.substr(0, size))) << whole.substr(0, size);
    }
    std::string expected;
    {
        XMLParser parser;
        ASSERT_TRUE(parser.initWithXMLString(whole));
        ASSERT_TRUE(parser.getXMLString(expected));
    }
    // XML allows white space after the root element, so it must be accepted and must not show up
    // in the serialised document.
    for (const std::string& tail : {std::string(" "), std::string("\n\t\r\n"), std::string(1000, ' ')}) {
        XMLParser parser;
        ASSERT_TRUE(parser.initWithXMLString(whole + tail)) << tail.size();
        std::string written;
        ASSERT_TRUE(parser.getXMLString(written));
        EXPECT_EQ(written, expected) << tail.size();
    }
}

// The file loader repairs what the text loader refuses: the unclosed open element does not stop
// item from being read. What it cannot do without is a root element.
TEST_F(XMLParserTest, FilesAreParsedLenientlyButNeedARootElement)
{
    // The qualified name is needed because the fixture's root() function hides the directory
    // member.
    const std::string& dir = TemporaryDirectoryTest::root;
    writeFile(dir + "/broken.xml", "<config>\n  <item>one</item>\n  <open>two\n</config>\n");
    ASSERT_TRUE(xml.initWithXMLPath(dir + "/broken.xml"));
    EXPECT_EQ(value("/config/item"), "one");

    // Recovery finds no element in either file, so both loads fail with the usual pair of lines.
    writeFile(dir + "/noroot.xml", "just text");
    writeFile(dir + "/empty.xml", "");
    for (const std::string name : {"noroot.xml", "empty.xml"}) {
        XMLParser parser{&log};
        log.lines.clear();
        EXPECT_FALSE(parser.initWithXMLPath(dir + "/" + name)) << name;
        ASSERT_EQ(log.lines.size(), 2u);
        EXPECT_EQ(log.lines[1].text.rfind("Error Description ", 0), 0u);
    }
    // Only regular files are read: a FIFO or a device never blocks or
    // floods the read.
    ASSERT_EQ(::mkfifo((dir + "/fifo.xml").c_str(), 0600), 0);
    // Nobody writes to the FIFO and /dev/zero has no end, so a parser that tried to read them
    // would hang this test instead of failing an expectation. The reason column is compared in
    // full, since the parser words it itself.
    const struct {
        std::string path;
        const char* reason;
    } unreadable[] = {{dir, "is a directory"},
                      {dir + "/fifo.xml", "not a regular file"},
                      {"/dev/zero", "not a regular file"}};
    for (const auto& c : unreadable) {
        XMLParser parser{&log};
        log.lines.clear();
        EXPECT_FALSE(parser.initWithXMLPath(c.path)) << c.path;
        ASSERT_EQ(log.lines.size(), 2u) << c.path;
        EXPECT_EQ(log.lines[1].text, std::string("Error Description ") + c.reason);
    }
}

TEST_F(XMLParserTest, ExternalEntitiesAreNeverLoaded)
{
    const std::string& dir = TemporaryDirectoryTest::root;
    writeFile(dir + "/secret.txt", "TOP-SECRET");
    // The document declares an entity whose content is the file written above and uses it in v. If
    // it were ever loaded, the marker text would appear in the value of v or in the serialised
    // document, so both are searched for both loaders.
    const std::string text = "<?xml version=\"1.0\"?>\n<!DOCTYPE r [<!ENTITY x SYSTEM \"file://" + dir +
                             "/secret.txt\">]>\n<r><v>&x;</v></r>";
    writeFile(dir + "/doc.xml", text);

    XMLParser fromText{&log};
    // The text loader may refuse this document or accept it with the entity left alone; either is
    // fine as long as the file's contents do not come through. The file loader below has to accept
    // it.
    if (fromText.initWithXMLString(text)) {
        std::string out;
        fromText.stringValueForXQuery("/r/v", out);
        EXPECT_EQ(out.find("TOP-SECRET"), std::string::npos);
        ASSERT_TRUE(fromText.getXMLString(out));
        EXPECT_EQ(out.find("TOP-SECRET"), std::string::npos);
    }
    XMLParser fromFile{&log};
    ASSERT_TRUE(fromFile.initWithXMLPath(dir + "/doc.xml")) << "the reference stays unexpanded";
    std::string out;
    ASSERT_TRUE(fromFile.stringValueForXQuery("/r/v", out));
    EXPECT_EQ(out.find("TOP-SECRET"), std::string::npos);
    ASSERT_TRUE(fromFile.getXMLString(out));
    EXPECT_EQ(out.find("TOP-SECRET"), std::string::npos);
}

// Each entity is ten references to the one before: lol1 stands for 10 copies of "lol", lol2 for
// 100 and lol9 for 1,000,000,000, or about 3 GB of text from a document of well under a kilobyte.
// The load must be refused and not attempted in full.
TEST_F(XMLParserTest, EntityExpansionBombFailsCleanly)
{
    std::string bomb = "<?xml version=\"1.0\"?><!DOCTYPE lolz [<!ENTITY lol \"lol\">";
    bomb += "<!ENTITY lol1 \"&lol;&lol;&lol;&lol;&lol;&lol;&lol;&lol;&lol;&lol;\">";
    for (int i = 2; i <= 9; ++i) {
        bomb += "<!ENTITY lol" + std::to_string(i) + " \"";
        for (int j = 0; j < 10; ++j) {
            bomb += "&lol" + std::to_string(i - 1) + ";";
        }
        bomb += "\">";
    }
    bomb += "]><lolz>&lol9;</lolz>";
    EXPECT_FALSE(xml.initWithXMLString(bomb));
}

TEST_F(XMLParserTest, WhitespaceBetweenElementsIsNeverANode)
{
    const std::string& dir = TemporaryDirectoryTest::root;
    // The indentation makes four blank runs inside r. Kept as text nodes they would raise the
    // child count from 2 to 6; comments are not listed in any case. The blanks in b stay, because
    // that text is not blank as a whole.
    writeFile(dir + "/indented.xml", "<r>\n  <a>1</a>\n  <!-- c -->\n  <b> 2 </b>\n</r>\n");
    ASSERT_TRUE(xml.initWithXMLPath(dir + "/indented.xml"));
    int count = -1;
    void* list = xml.getChildrenNodeList(root(), &count);
    ASSERT_NE(list, nullptr);
    EXPECT_EQ(count, 2);
    EXPECT_EQ(value("/r/b"), " 2 ");
}

TEST_F(XMLParserTest, XmlSpacePreserveKeepsBlankTextBelowIt)
{
    // Blank text stays under xml:space="preserve", inherited until an
    // element says "default"; a value that is neither inherits too.
    ASSERT_TRUE(
        xml.initWithXMLString("<r><k xml:space='preserve'> <a> </a><d xml:space='default'> <e> </e></d>"
                              "<o xml:space='other'> </o></k><x> </x> </r>"));
    struct Case {
        const char* query;
        int texts;
    };
    // k preserves, and a inherits that. d switches back to the default, so the blanks in d and in
    // e below it go. The unknown value on o changes nothing, so o still preserves. Under r and x
    // nothing asks for preservation.
    const Case cases[] = {{"/r/k", 1},   {"/r/k/a", 1}, {"/r/k/d", 0}, {"/r/k/d/e", 0},
                          {"/r/k/o", 1}, {"/r/x", 0},   {"/r", 0}};
    for (const Case& c : cases) {
        std::string text;
        // The query succeeds if at least one text child exists, so texts is a yes or no written as
        // 1 or 0.
        const bool kept = xml.stringValueForXQuery(std::string(c.query) + "/text()", text);
        EXPECT_EQ(kept ? 1 : 0, c.texts) << c.query;
    }
}

// The values cover escaped characters, an empty string and non-ASCII text. The empty one has to
// come back as an entry with an empty value and not vanish from the map.
TEST_F(XMLParserTest, SerialisedRecordReadsBackToExactlyItsChildren)
{
    load("<AlertData/>");
    const std::map<std::string, std::string> fields{
        {"alertText", "a < b & \"c\""}, {"isModal", "false"}, {"okText", ""}, {"titleText", "caf\xC3\xA9"}};
    for (const auto& field : fields) {
        ASSERT_TRUE(xml.addChildToNode(field.first, field.second, root()));
    }
    std::string text;
    ASSERT_TRUE(xml.getXMLString(text));
    EXPECT_NE(text.find('\n'), std::string::npos) << "the document is indented";
    EXPECT_NE(text.find("caf\xC3\xA9"), std::string::npos) << "UTF-8 text is written as is";

    // The output is indented, so this also shows that the reader drops the added line breaks and
    // does not mix them into the values.
    XMLParser reread;
    ASSERT_TRUE(reread.initWithXMLString(text));
    void* rereadRoot = nullptr;
    ASSERT_TRUE(reread.getRootNode(rereadRoot));
    EXPECT_EQ(reread.getMapFromNode(rereadRoot), fields);
}

// --- queries ----------------------------------------------------------------

TEST_F(XMLParserTest, QueriesSelectByPathPredicateAndPosition)
{
    load("<info><e><relationship>PanelOf</relationship><name>A</name></e>"
         "<e><relationship>Other</relationship><name>B</name></e>"
         "<e><relationship>PanelOf</relationship><name>C</name><empty/></e>"
         "<links><link><from>f1</from></link><link><from>f2</from></link></links></info>");
    EXPECT_EQ(value("//e[relationship='PanelOf']/name"), "A");
    // XPath positions start at 1, so link[2] is the second link, unlike the node list indexes
    // below, which start at 0.
    EXPECT_EQ(value("//links/link[2]/from"), "f2");
    EXPECT_EQ(value("/info/e/empty"), "");
    EXPECT_EQ(value("/info/e/name"), "A") << "the first selected node in document order";
    // The one query here that logs; the count of one line at the end of the test refers to it.
    EXPECT_EQ(value("/info/missing"), "<untouched>");
    EXPECT_TRUE(xml.nodeExistsXQuery("//e[relationship='Other']"));

    int count = -1;
    void* list = xml.getNodeListForXQuery("//e[relationship='PanelOf']", &count);
    ASSERT_NE(list, nullptr);
    EXPECT_EQ(count, 2);
    std::string name;
    // Index 1 is the second matching e. Its value joins the text of all its descendants: "PanelOf"
    // from relationship, "C" from name and nothing from empty.
    ASSERT_TRUE(xml.getNodeValueAtIndexFromNodeList(list, 1, name));
    EXPECT_EQ(name, "PanelOfC");

    // Results are appended to what the vector already holds, while count covers the added values
    // only: three, not four.
    std::vector<std::string> values{"kept"};
    ASSERT_TRUE(xml.stringValueListForXQuery("//e/name", values, &count));
    EXPECT_EQ(values, (std::vector<std::string>{"kept", "A", "B", "C"}));
    EXPECT_EQ(count, 3);
    EXPECT_TRUE(log.lines.size() == 1u) << "only the missing node was logged";
}

TEST_F(XMLParserTest, EmptyResultsAndMalformedQueriesAreToldApart)
{
    load("<r><a>1</a></r>");
    int count = -1;
    // A valid query without matches gives a null list and a count of 0, with nothing logged. Only
    // the log line tells the malformed query below from it, because that one returns null and 0 as
    // well.
    EXPECT_EQ(xml.getNodeListForXQuery("//nomatch", &count), nullptr);
    EXPECT_EQ(count, 0);
    EXPECT_TRUE(log.lines.empty());

    std::vector<std::string> values{"kept"};
    count = -1;
    // For value lists the return value makes the difference: no match is a success that adds
    // nothing, a malformed query is a failure.
    EXPECT_TRUE(xml.stringValueListForXQuery("//nomatch", values, &count));
    EXPECT_EQ(count, 0);
    EXPECT_EQ(values.size(), 1u);

    count = -1;
    EXPECT_EQ(xml.getNodeListForXQuery("//a[", &count), nullptr);
    EXPECT_EQ(count, 0);
    ASSERT_EQ(log.lines.size(), 1u);
    EXPECT_EQ(log.lines[0].level, 20);
    EXPECT_EQ(log.lines[0].text.rfind("Node Not found in getNodeListForXQuery for query - //a[ - err( ", 0),
              0u);

    // Starting from 7 shows that this call leaves count alone on failure, where
    // getNodeListForXQuery sets it to 0.
    count = 7;
    EXPECT_FALSE(xml.stringValueListForXQuery("//a[", values, &count));
    EXPECT_EQ(count, 7);
    EXPECT_EQ(log.lines.back().level, 40);

    log.lines.clear();
    EXPECT_FALSE(xml.nodeExistsXQuery("//nomatch"));
    // The single-node calls do not separate the cases: no match and an unknown function end in the
    // same wording at level 20.
    EXPECT_EQ(xml.getNodeForXQuery("unknown-function()"), nullptr);
    EXPECT_EQ(log.lines, (std::vector<LogLine>{
                             {20, "Node count < 0 in nodeExistsXQuery for query - //nomatch"},
                             {20, "Node count < 0 in getNodeForXQuery for query - unknown-function()"}}));
}

TEST_F(XMLParserTest, RepeatedQueriesKeepWorkingAcrossDocuments)
{
    // The query text is the same each time while the document is new, so anything kept from an
    // earlier parser would return the wrong digit or reach into a destroyed document.
    for (int i = 0; i < 3; ++i) {
        XMLParser parser;
        ASSERT_TRUE(parser.initWithXMLString("<c><v>" + std::to_string(i) + "</v></c>"));
        std::string out;
        ASSERT_TRUE(parser.stringValueForXQuery("//c/v", out));
        EXPECT_EQ(out, std::to_string(i));
    }
}

TEST_F(XMLParserTest, SetValueReplacesContentOfElementsAndAttributes)
{
    load("<r><a>old<b>child</b></a><c x=\"1\"/></r>");
    int count = 0;
    // Taken before the edit, so that the list still refers to b after setValueForXQuery has
    // removed it from the tree.
    void* children = xml.getNodeListForXQuery("/r/a/b", &count);
    // Replaces all content of a, child element included. The value is stored as plain text, so its
    // markup characters create no nodes and read back unchanged.
    ASSERT_TRUE(xml.setValueForXQuery("/r/a", "new & <text>"));
    EXPECT_EQ(value("/r/a"), "new & <text>");
    EXPECT_FALSE(xml.nodeExistsXQuery("/r/a/b"));
    std::string stale;
    EXPECT_TRUE(xml.getNodeValueAtIndexFromNodeList(children, 0, stale)) << "a replaced child stays safe";
    EXPECT_EQ(stale, "child");

    ASSERT_TRUE(xml.setValueForXQuery("/r/c/@x", "2"));
    EXPECT_EQ(value("/r/c/@x"), "2");

    log.lines.clear();
    // An empty query is refused before any lookup and logs one line. A query without a match logs
    // two, one from the node lookup and one from setValueForXQuery itself.
    EXPECT_FALSE(xml.setValueForXQuery("", "v"));
    EXPECT_FALSE(xml.setValueForXQuery("/r/none", "v"));
    EXPECT_EQ(log.lines, (std::vector<LogLine>{{40, "setValueForXQuery...invalid arguments"},
                                               {20, "Node count < 0 in getNodeForXQuery for query - /r/none"},
                                               {40, "setValueForXQuery...no node for XQuery"}}));
}

// --- node lists and reading -------------------------------------------------------

TEST_F(XMLParserTest, ListIndexesAreChecked)
{
    load("<r><a/><a/></r>");
    int count = 0;
    void* list = xml.getNodeListForXQuery("/r/a", &count);
    ASSERT_EQ(count, 2);
    // With two entries the valid indexes are 0 and 1; the calls below try the first index past the
    // end, a negative one and a null list. A refused value read must also leave the string as it
    // was.
    EXPECT_NE(xml.getNodeAtIndexFromNodeList(list, 1), nullptr);
    EXPECT_EQ(xml.getNodeAtIndexFromNodeList(list, 2), nullptr);
    EXPECT_EQ(xml.getNodeAtIndexFromNodeList(list, -1), nullptr);
    EXPECT_EQ(xml.getNodeAtIndexFromNodeList(nullptr, 0), nullptr);
    std::string out = "kept";
    EXPECT_FALSE(xml.getNodeValueAtIndexFromNodeList(list, 5, out));
    EXPECT_EQ(out, "kept");
    EXPECT_EQ(log.lines,
              (std::vector<LogLine>{{20, "Error in getNodeAtIndexFromNodeList, invalid index - 2 "},
                                    {20, "Error in getNodeAtIndexFromNodeList, invalid index - -1 "},
                                    {20, "Error in getNodeAtIndexFromNodeList, QVNodeList is NULL"},
                                    {20, "Error in getNodeValueAtIndexFromNodeList, invalid index - 5 "}}));
}

TEST_F(XMLParserTest, ChildrenListsLeaveOutComments)
{
    load("<r><onlyComments><!--a--><!--b--></onlyComments><mixed>t<!--c--><e/><?pi x?></mixed></r>");
    int count = -1;
    // A parent with only comments gives a real list of length 0, which differs from the null
    // returned for a null node.
    void* list = xml.getChildrenNodeList(xml.getNodeForXQuery("/r/onlyComments"), &count);
    EXPECT_NE(list, nullptr);
    EXPECT_EQ(count, 0);
    // Text, element and processing instruction each count, and only the comment is left out: t, e
    // and x make three.
    list = xml.getChildrenNodeList(xml.getNodeForXQuery("/r/mixed"), &count);
    EXPECT_EQ(count, 3);
    // The count pointer is required: without it the call returns null, and like the other cases
    // here it logs nothing.
    EXPECT_EQ(xml.getChildrenNodeList(root(), nullptr), nullptr);
    count = -1;
    EXPECT_EQ(xml.getChildrenNodeList(nullptr, &count), nullptr);
    EXPECT_EQ(count, 0);
    EXPECT_TRUE(log.lines.empty());
}

TEST_F(XMLParserTest, NodeTextsAreCompact)
{
    // Three calls that are easy to confuse: getNodeXMLString passes over a leading comment,
    // getNodeFirstChildString takes the first child even if it is a comment, and
    // getXMLStringOfNode includes the node's own tags. None of them adds indentation.
    load("<r><p><!--c--><e a=\"1\">x &amp; y</e></p><q><!--only--></q><t>caf\xC3\xA9</t><n/></r>");
    std::string out;
    ASSERT_TRUE(xml.getNodeXMLString(xml.getNodeForXQuery("/r/p"), out));
    EXPECT_EQ(out, "<e a=\"1\">x &amp; y</e>");
    ASSERT_TRUE(xml.getNodeFirstChildString(xml.getNodeForXQuery("/r/p"), out));
    EXPECT_EQ(out, "<!--c-->");
    ASSERT_TRUE(xml.getXMLStringOfNode(xml.getNodeForXQuery("/r/t"), out));
    EXPECT_EQ(out, "<t>caf\xC3\xA9</t>");
    ASSERT_TRUE(xml.getNodeXMLString(xml.getNodeForXQuery("/r/t"), out));
    EXPECT_EQ(out, "caf\xC3\xA9");

    log.lines.clear();
    out = "kept";
    // Content made only of comments fails without a line, whereas an element with no children at
    // all fails with one. The out string survives each failure.
    EXPECT_FALSE(xml.getNodeXMLString(xml.getNodeForXQuery("/r/q"), out));
    EXPECT_TRUE(log.lines.empty()) << "all-comment content fails silently";
    EXPECT_FALSE(xml.getNodeXMLString(xml.getNodeForXQuery("/r/n"), out));
    EXPECT_FALSE(xml.getNodeFirstChildString(xml.getNodeForXQuery("/r/n"), out));
    EXPECT_EQ(out, "kept");
    EXPECT_EQ(log.lines, (std::vector<LogLine>{{20, "Error in getNodeXMLString, current node is null"},
                                               {20, "Error in getNodeFirstChildString, curNode is null!"}}));
}

TEST_F(XMLParserTest, MapsTakeTheFirstEntryOfAName)
{
    load("<r a=\"1\" b=\"2\"><k>1</k><k>2</k>text<j>3</j><!--c--></r>");
    // Attributes, text and comments add nothing to the child map. Of the two k elements the first
    // wins, so k maps to "1".
    EXPECT_EQ(xml.getMapFromNode(root()), (std::map<std::string, std::string>{{"j", "3"}, {"k", "1"}}));
    EXPECT_EQ(xml.getAttrsMapOfNode(root()), (std::map<std::string, std::string>{{"a", "1"}, {"b", "2"}}));
    // getMapOfNode describes the node itself as one name and value pair, so a text node gives an
    // empty map.
    EXPECT_EQ(xml.getMapOfNode(xml.getNodeForXQuery("/r/j")),
              (std::map<std::string, std::string>{{"j", "3"}}));
    EXPECT_TRUE(xml.getMapOfNode(xml.getNodeForXQuery("/r/text()")).empty());
    std::string tag;
    ASSERT_TRUE(xml.getNodeTag(xml.getNodeForXQuery("/r/j"), tag));
    EXPECT_EQ(tag, "j");
}

TEST_F(XMLParserTest, NamedChildValuesMatchTheMapWithoutBuildingIt)
{
    load("<r xmlns:p=\"urn:p\"><k>1</k><k>2</k>text<p:j>3</p:j><j>4</j><!--c--></r>");
    // Names are matched with their prefix, so p:j and j are two different children. The result is
    // the number of names found, three of four, and the slot of the absent name keeps its old
    // value.
    const char* const names[] = {"k", "p:j", "j", "absent"};
    std::string values[4] = {"", "", "", "untouched"};
    bool found[4] = {};
    EXPECT_EQ(xml.getValuesOfNamedChildren(root(), names, 4, values, found), 3);
    EXPECT_EQ(std::vector<std::string>(values, values + 4),
              (std::vector<std::string>{"1", "3", "4", "untouched"}));
    EXPECT_EQ(std::vector<bool>(found, found + 4), (std::vector<bool>{true, true, true, false}));
    // found[0] was set to true by the call above, so this shows that the flags are reset even when
    // the node is null.
    EXPECT_EQ(xml.getValuesOfNamedChildren(nullptr, names, 4, values, found), 0);
    EXPECT_FALSE(found[0]);
}

TEST_F(XMLParserTest, OperationsWithoutDocumentLogAndFail)
{
    std::string out = "kept";
    std::vector<std::string> values;
    int count = 5;
    void* node = nullptr;
    EXPECT_FALSE(xml.nodeExistsXQuery("/q"));
    EXPECT_FALSE(xml.stringValueForXQuery("/q", out));
    EXPECT_FALSE(xml.stringValueListForXQuery("/q", values, &count));
    EXPECT_EQ(xml.getNodeForXQuery("/q"), nullptr);
    EXPECT_EQ(xml.getNodeListForXQuery("/q", &count), nullptr);
    // The address of count is just some non-null pointer that is no node or list. The parser has
    // to notice the missing document before it looks at what the pointer refers to.
    EXPECT_EQ(xml.getNodeAtIndexFromNodeList(&count, 0), nullptr);
    EXPECT_FALSE(xml.getNodeXMLString(&count, out));
    EXPECT_FALSE(xml.getNodeFirstChildString(&count, out));
    EXPECT_TRUE(xml.getMapFromNode(&count).empty());
    EXPECT_TRUE(xml.getMapOfNode(&count).empty());
    EXPECT_FALSE(xml.getRootNode(node));
    EXPECT_FALSE(xml.getXMLString(out));
    EXPECT_FALSE(xml.setValueForXQuery("/q", "v"));
    EXPECT_FALSE(xml.writeXMLToFilePathInUTF8("/tmp/never-written.xml"));
    EXPECT_EQ(out, "kept");
    EXPECT_EQ(count, 0);
    // The first ten calls write two lines each, the general one and then their own. getRootNode,
    // getXMLString and setValueForXQuery write one, and writeXMLToFilePathInUTF8 writes none,
    // which makes 23 in all.
    const std::vector<LogLine> expected{
        {20, "XML Not initialized"},
        {20, "Error in nodeExistsXQuery for query - /q"},
        {20, "XML Not initialized"},
        {20, "Error in stringValueForXQuery for query - /q"},
        {20, "XML Not initialized"},
        {20, "Error in stringValueListForXQuery - /q"},
        {20, "XML Not initialized"},
        {20, "Error in getNodeForXQuery for query - /q"},
        {20, "XML Not initialized"},
        {20, "Error in getNodeListForXQuery for query - /q"},
        {20, "XML Not initialized"},
        {20, "Error in getNodeAtIndexFromNodeList"},
        {20, "XML Not initialized"},
        {20, "Error in getNodeXMLString"},
        {20, "XML Not initialized"},
        {20, "Error in getNodeFirstChildString"},
        {20, "XML Not initialized"},
        {20, "Error in getMapFromNode"},
        {20, "XML Not initialized"},
        {20, "Error in getMapOfNode"},
        {20, "Error in getRootNode"},
        {20, "Error in getXMLString"},
        {40, "setValueForXQuery...XMLParser not initialized"},
    };
    EXPECT_EQ(log.lines, expected);
}

TEST_F(XMLParserTest, NullNodesAreLoggedAndRefused)
{
    load("<r/>");
    std::string out;
    EXPECT_FALSE(xml.getNodeXMLString(nullptr, out));
    EXPECT_FALSE(xml.getNodeFirstChildString(nullptr, out));
    EXPECT_TRUE(xml.getMapFromNode(nullptr).empty());
    // addChildToNode has two forms, one that builds a child from name and value and one that takes
    // an existing node; each words its null error differently.
    EXPECT_FALSE(xml.addChildToNode("a", "b", nullptr));
    EXPECT_FALSE(xml.addChildToNode(nullptr, root()));
    EXPECT_FALSE(xml.addAttributeToNode(nullptr, "a", "b"));
    // Unlike the calls above it, deleting null reports success, although it still logs a line.
    EXPECT_TRUE(xml.deleteNode(nullptr));
    EXPECT_EQ(log.lines, (std::vector<LogLine>{{20, "Error in getNodeXMLString, node is null"},
                                               {20, "Error in getNodeFirstChildString, node is null!"},
                                               {20, "getMapFromNode ... node is null"},
                                               {20, "Error in addChildToNode, parent node is null!"},
                                               {20, "Error in addChildToNode, newNode or node is null!"},
                                               {20, "Error in addAttributeToNode, node is null!"},
                                               {20, "Error in deleteNode, node is null!"}}));
}

// --- building ---------------------------------------------------------------------

TEST_F(XMLParserTest, BuildingWorksWithoutADocument)
{
    // No load has taken place: the parser can make a node and hold it before it has a document,
    // and the node can be extended like any other.
    void* element = nullptr;
    ASSERT_TRUE(xml.createNodeWithNameAndValue("loose", "v", element));
    EXPECT_TRUE(xml.addChildToNode("inner", "w", element));
    EXPECT_TRUE(xml.addAttributeToNode(element, "k", "a\"b"));
    int count = 0;
    EXPECT_NE(xml.getChildrenNodeList(element, &count), nullptr);
    // The children are the text "v" and the element inner; the attribute is not a child.
    EXPECT_EQ(count, 2);
    void* bad = nullptr;
    // A name with spaces and an empty name are both refused, and the out pointer is written only
    // on success, so it is still null afterwards.
    EXPECT_FALSE(xml.createNodeWithNameAndValue("not a name", "", bad));
    EXPECT_FALSE(xml.createNodeWithNameAndValue("", "", bad));
    EXPECT_EQ(bad, nullptr);
}

TEST_F(XMLParserTest, MapsAndAttributesAreAppendedInOrderAndEscaped)
{
    load("<r/>");
    // An empty map counts as a failure, not as nothing to do.
    EXPECT_FALSE(xml.addMapToNode(root(), {}));
    // The argument is a std::map, so the children come out sorted by key: a before b, although b
    // is written first.
    EXPECT_TRUE(xml.addMapToNode(root(), {{"b", "2"}, {"a", "1 < 2"}}));
    void* param = nullptr;
    ASSERT_TRUE(xml.addChildToNode("eventParam", "x&y", root(), param));
    ASSERT_TRUE(xml.addAttributeToNode(param, "name", "<\"n\">"));
    // Setting a name that is already there replaces its value; the expected text holds a single
    // name attribute with "second".
    ASSERT_TRUE(xml.addAttributeToNode(param, "name", "second"));
    std::string out;
    ASSERT_TRUE(xml.getXMLStringOfNode(root(), out));
    EXPECT_EQ(out, "<r><a>1 &lt; 2</a><b>2</b><eventParam name=\"second\">x&amp;y</eventParam></r>");
}

TEST_F(XMLParserTest, MovingTextNextToTextKeepsBothNodes)
{
    load("<r><a>one</a><b>two</b></r>");
    // XML trees commonly merge neighbouring text nodes and discard one of them, which would leave
    // this handle pointing at nothing. Here both must remain: the handle still serialises as
    // "two", while the value of a joins them to "onetwo".
    void* text = xml.getNodeForXQuery("/r/b/text()");
    ASSERT_TRUE(xml.addChildToNode(text, xml.getNodeForXQuery("/r/a")));
    std::string moved;
    ASSERT_TRUE(xml.getXMLStringOfNode(text, moved));
    EXPECT_EQ(moved, "two");
    EXPECT_EQ(value("/r/a"), "onetwo");
}

TEST_F(XMLParserTest, NodesCannotBeMovedUnderThemselves)
{
    load("<r><a><b/></a></r>");
    void* a = xml.getNodeForXQuery("/r/a");
    // Either move would make a its own ancestor and cut it off from the document, so both are
    // refused and the tree stays as it was.
    EXPECT_FALSE(xml.addChildToNode(a, a));
    EXPECT_FALSE(xml.addChildToNode(a, xml.getNodeForXQuery("/r/a/b")));
    EXPECT_TRUE(xml.nodeExistsXQuery("/r/a/b"));
}

TEST_F(XMLParserTest, DeletedNodesLeaveTheDocumentAndStaySafe)
{
    load("<r><a>1</a><b>2</b></r>");
    void* a = xml.getNodeForXQuery("/r/a");
    // Deleting only takes the node out of the tree. The handle still works while the parser lives,
    // so the node can be put back elsewhere with its text.
    EXPECT_TRUE(xml.deleteNode(a));
    EXPECT_FALSE(xml.nodeExistsXQuery("/r/a"));
    EXPECT_TRUE(xml.addChildToNode(a, xml.getNodeForXQuery("/r/b")));
    EXPECT_EQ(value("/r/b/a"), "1");
}

// Made texts below 16 bytes live inside their node, longer ones apart: each
// kind survives being changed, moved next to another text, moved into another
// parser's document (either destroyed first) and deleted. Under the sanitizers
// and valgrind a wrong free of either kind shows here.
TEST(XMLParserMadeText, ShortAndLongTextsSurviveEveryChange)
{
    // 15 and 16 sit on either side of the size boundary, with 1 and 40 well away from it; each
    // length runs with both orders of destruction.
    for (const std::size_t length : {1u, 15u, 16u, 40u}) {
        for (const bool sourceFirst : {true, false}) {
            const std::string text(length, 't');
            auto source = std::make_unique<XMLParser>();
            auto destination = std::make_unique<XMLParser>();
            ASSERT_TRUE(source->initWithRootElement("s"));
            ASSERT_TRUE(destination->initWithXMLString("<d><into>x</into></d>"));
            void* root = nullptr;
            ASSERT_TRUE(source->getRootNode(root));
            void* kept = nullptr;
            void* moved = nullptr;
            void* deleted = nullptr;
            ASSERT_TRUE(source->addChildToNode("kept", text, root, kept));
            ASSERT_TRUE(source->addChildToNode("moved", text, root, moved));
            ASSERT_TRUE(source->addChildToNode("deleted", text, root, deleted));
            ASSERT_TRUE(source->addChildToNode("changed", text, root));
            // Adding one character turns a text of 15 into one of 16, so in that round the change
            // also crosses from one kind of storage to the other.
            ASSERT_TRUE(source->setValueForXQuery("/s/changed/text()", text + "+"));
            // Takes the text out of kept, which leaves an empty kept element, and puts it beside
            // the text moved already has. That is why the destination is expected to show the text
            // twice.
            ASSERT_TRUE(source->addChildToNode(source->getNodeForXQuery("/s/kept/text()"), moved));
            // Crosses into the other parser's document and again lands next to a text, the "x" in
            // into.
            ASSERT_TRUE(destination->addChildToNode(moved, destination->getNodeForXQuery("/d/into")));
            ASSERT_TRUE(source->deleteNode(deleted));
            std::string out;
            ASSERT_TRUE(source->getXMLString(out));
            EXPECT_NE(out.find("<kept/>"), std::string::npos) << out;
            EXPECT_NE(out.find("<changed>" + text + "+</changed>"), std::string::npos) << out;
            ASSERT_TRUE(destination->getXMLString(out));
            EXPECT_NE(out.find("<into>x<moved>" + text + text + "</moved></into>"), std::string::npos) << out;
            // Serialising the survivor visits its whole tree, so any text that went away with the
            // other parser is touched here.
            if (sourceFirst) {
                source.reset();
                ASSERT_TRUE(destination->getXMLString(out));
            } else {
                destination.reset();
                ASSERT_TRUE(source->getXMLString(out));
            }
        }
    }
}

// --- ownership across parsers --------------------------------------------------------

enum class Order { SourceFirst, DestinationFirst };

// The parameter decides which parser is destroyed first; the moves before that are the same for
// both values.
class CrossParserMove : public ::testing::TestWithParam<Order> {};

TEST_P(CrossParserMove, MovedNodesSurviveEitherDestructionOrder)
{
    auto source = std::make_unique<XMLParser>();
    auto destination = std::make_unique<XMLParser>();
    // The prefix p is declared on s and not on the item. Once moved, the item has to bring its own
    // declaration, which the expected text shows as xmlns:p on p:item.
    ASSERT_TRUE(source->initWithXMLString(
        "<s xmlns:p=\"urn:p\"><p:item xml:lang=\"en\">moved<p:sub/></p:item><plain>x</plain></s>"));
    ASSERT_TRUE(destination->initWithXMLString("<command><xmlData/></command>"));
    void* target = destination->getNodeForXQuery("//xmlData");
    // Picks the first child element by position, whatever its namespace, so the query needs no
    // prefix.
    void* item = source->getNodeForXQuery("/s/*[1]");
    ASSERT_TRUE(destination->addChildToNode(item, target));
    // A node the source made but never attached to its tree; it must become the destination's just
    // like the ones taken from the document.
    void* loose = nullptr;
    ASSERT_TRUE(source->createNodeWithNameAndValue("created", "by source", loose));
    ASSERT_TRUE(destination->addChildToNode(loose, target));
    void* root = nullptr;
    ASSERT_TRUE(source->getRootNode(root));
    // item has left s by now, so only plain moves along with it. The source keeps working without
    // a root element, as its getXMLString call below shows.
    ASSERT_TRUE(destination->addChildToNode(root, target)) << "a whole root moves too";

    if (GetParam() == Order::SourceFirst) {
        source.reset();
    } else {
        std::string text;
        ASSERT_TRUE(source->getXMLString(text));
        destination.reset();
        ASSERT_TRUE(source->getXMLString(text));
        // The moved nodes went with the destination, so there is no text left to compare.
        return;
    }
    std::string text;
    ASSERT_TRUE(destination->getXMLString(text));
    EXPECT_NE(text.find("<p:item xmlns:p=\"urn:p\" xml:lang=\"en\">moved<p:sub/></p:item>"),
              std::string::npos)
        << text;
    EXPECT_NE(text.find("<created>by source</created>"), std::string::npos);
    EXPECT_NE(text.find("<plain>x</plain>"), std::string::npos);
}

INSTANTIATE_TEST_SUITE_P(BothOrders, CrossParserMove,
                         ::testing::Values(Order::SourceFirst, Order::DestinationFirst));

// Random sequences of the documented operations over a few parsers, destroyed
// in random order, with the survivors serialised after each destruction. Run
// under the sanitizers and valgrind, this finds any double free, use after
// free or leak in the ownership scheme.
TEST(XMLParserOwnership, RandomOperationSequencesAreMemorySafe)
{
    // Seeds are fixed, so a failing sequence can be run again with the same build.
    for (unsigned seed = 1; seed <= 60; ++seed) {
        std::mt19937 random(seed);
        auto pick = [&](std::size_t n) { return static_cast<std::size_t>(random() % n); };
        std::vector<std::unique_ptr<XMLParser>> parsers;
        // Gives two, three or four parsers, so that nodes can always pass between at least two.
        const std::size_t n = 2 + pick(3);
        for (std::size_t i = 0; i < n; ++i) {
            parsers.push_back(std::make_unique<XMLParser>());
            parsers.back()->initWithXMLString(
                "<root xmlns:q=\"urn:q\"><q:a id=\"1\">t<!--c--><b>u</b></q:a><c/><?pi d?></root>");
        }
        // Handles are never taken out, so the list fills up with deleted, replaced, moved and
        // repeated nodes. Later steps pick from these on purpose. The index names the parser that
        // first returned the node.
        std::vector<std::pair<std::size_t, void*>> nodes;  // (owner parser, node)
        for (int step = 0; step < 40; ++step) {
            // Chosen separately from the nodes below, so a parser is often given a node that came
            // from another one.
            const std::size_t p = pick(parsers.size());
            XMLParser& parser = *parsers[p];
            switch (pick(6)) {
            case 0: {
                void* node = nullptr;
                if (parser.createNodeWithNameAndValue("n" + std::to_string(step), "v", node)) {
                    nodes.emplace_back(p, node);
                }
                break;
            }
            case 1: {
                int count = 0;
                // If nothing matches, count is 0 and the null list is never indexed.
                void* list = parser.getNodeListForXQuery("//*", &count);
                for (int i = 0; i < count; ++i) {
                    nodes.emplace_back(p, parser.getNodeAtIndexFromNodeList(list, i));
                }
                break;
            }
            case 2:
                // pick divides by its argument, so it must not be called with 0.
                if (!nodes.empty()) {
                    parser.deleteNode(nodes[pick(nodes.size())].second);
                }
                break;
            case 3:
                // Both picks may give the same node, or an ancestor and its descendant. Such moves
                // are refused, and the results are ignored here because only memory use matters.
                if (nodes.size() >= 2) {
                    parser.addChildToNode(nodes[pick(nodes.size())].second, nodes[pick(nodes.size())].second);
                }
                break;
            case 4:
                if (!nodes.empty()) {
                    void* child = nullptr;
                    parser.addChildToNode("x", "y", nodes[pick(nodes.size())].second, child);
                }
                break;
            default: parser.setValueForXQuery("//b", "replaced"); break;
            }
            // Handles whose parser is alive stay usable.
            for (const auto& held : nodes) {
                // Reads every handle after every step, so a node released too early is noticed
                // close to the step that did it.
                std::string ignored;
                parsers[held.first]->getNodeTag(held.second, ignored);
            }
        }
        // A node moved into another parser's document dies with that
        // document; forget every handle before destroying anything.
        nodes.clear();
        while (!parsers.empty()) {
            parsers.erase(parsers.begin() + static_cast<long>(pick(parsers.size())));
            for (auto& survivor : parsers) {
                // Visits the remaining trees, which may contain nodes that began in the parser
                // just destroyed.
                std::string text;
                survivor->getXMLString(text);
            }
        }
    }
}

// --- writing files ----------------------------------------------------------------------

TEST_F(XMLParserTest, WritingReplacesTheFileAtomicallyAndDeclaresUtf8)
{
    const std::string& dir = TemporaryDirectoryTest::root;
    const std::string path = dir + "/out.xml";
    writeFile(path, "old contents");
    // The document declares its encoding in lower case. The upper-case form expected in the file
    // therefore comes from the writer and is not copied from the source.
    load("<?xml version=\"1.0\" encoding=\"utf-8\"?><r>caf\xC3\xA9</r>");
    EXPECT_FALSE(xml.writeXMLToFilePathInUTF8(""));
    ASSERT_TRUE(xml.writeXMLToFilePathInUTF8(path));
    const std::string written = readFile(path);
    EXPECT_NE(written.find("encoding=\"UTF-8\""), std::string::npos);
    EXPECT_NE(written.find("caf\xC3\xA9"), std::string::npos);

    // These two writes fail at different places, at a target that is a directory and at a parent
    // directory that does not exist. Neither may leave anything behind.
    EXPECT_FALSE(xml.writeXMLToFilePathInUTF8(dir)) << "a directory is not replaced";
    EXPECT_FALSE(xml.writeXMLToFilePathInUTF8(dir + "/missing/out.xml"));
    // Lists hidden names too; exactly one entry means that only out.xml exists after one
    // successful and three refused writes.
    EXPECT_EQ(system(("test $(ls -A " + dir + " | wc -l) -eq 1").c_str()), 0) << "no temporary is left";
}

// Filled only by hostLog, which is registered only during the test below, so it starts out empty
// there.
std::vector<std::string> hostLines;

void hostLog(int, const char*, const char*, const char*, const char*, const char* format, ...)
{
    hostLines.emplace_back(format);
}

TEST(XMLParserLogging, ParserWithItsOwnLoggerWritesOnlyThere)
{
    PelixUtils::SetLogger(reinterpret_cast<void*>(&hostLog), nullptr);
    CapturingLogger own;
    XMLParser withLogger{&own};
    // There is no document, so this call is a simple way to make the parser log exactly one line.
    withLogger.isInvalidAccess();
    EXPECT_EQ(own.lines.size(), 1u);
    EXPECT_TRUE(hostLines.empty());
    // Without a logger of its own the parser falls back to the registered host function, so the
    // same call now reaches hostLines.
    XMLParser withoutLogger;
    withoutLogger.isInvalidAccess();
    EXPECT_EQ(hostLines.size(), 1u);
    // This test has no fixture to clean up after it; hostLog would otherwise stay registered for
    // later tests.
    PelixUtils::SetLogger(nullptr, nullptr);
}

}  // namespace

namespace {

// Building a root directly has to give the same serialised document, declaration included, as
// parsing its text. A second call is refused just like a second load.
TEST(XMLParserNames, ARootElementDocumentEqualsTheParsedOneAndNamesAreChecked)
{
    XMLParser parsed;
    ASSERT_TRUE(parsed.initWithXMLString("<Record/>"));
    XMLParser made;
    ASSERT_TRUE(made.initWithRootElement("Record"));
    EXPECT_FALSE(made.initWithRootElement("Record")) << "refused when already loaded";
    std::string expected, actual;
    ASSERT_TRUE(parsed.getXMLString(expected));
    ASSERT_TRUE(made.getXMLString(actual));
    EXPECT_EQ(actual, expected);

    // The prefixed name is refused although its form is fine, because nothing above a new root or
    // a loose node could declare p. Letters outside ASCII are allowed; a digit or hyphen is not
    // allowed in first place.
    const struct {
        const char* name;
        bool valid;
    } names[] = {
        {"a-b.c_d9", true}, {"_x", true},  {"p:x", false}, {"\xC3\xA9t\xC3\xA9", true},
        {"", false},        {"1a", false}, {"a b", false}, {"-a", false},
        {"a<b", false},
    };
    for (const auto& c : names) {
        SCOPED_TRACE(c.name);
        XMLParser xml;
        EXPECT_EQ(xml.initWithRootElement(c.name), c.valid);
        void* node = nullptr;
        // Has to agree with the root check, and it works whether or not the line above managed to
        // create a document.
        EXPECT_EQ(xml.createNodeWithNameAndValue(c.name, "v", node), c.valid);
    }
}

}  // namespace

namespace {

// The builder refuses what the reader would refuse, so that every document
// the library writes reads back.
TEST(XMLParserBuilding, WhatWouldNotReadBackIsRefused)
{
    testsupport::RecordingLogger log;
    XMLParser xml{&log};
    ASSERT_TRUE(xml.initWithXMLString("<r xmlns:p='urn:p'><s/></r>"));
    void* root = xml.getNodeForXQuery("/r");
    void* loose = nullptr;
    struct Case {
        const char* name;
        bool element;    // under the root, where "p" is bound
        bool attribute;  // on the root
    };
    // p is declared on the root and q is not. Names with an empty part or two colons are no
    // qualified names. As an attribute, xmlns would be a namespace declaration, so it passes only
    // as an element; xml:lang is the reverse, since xml is bound without a declaration but is
    // accepted for attributes only.
    const Case cases[] = {
        {"plain", true, true},     {"p:x", true, true},    {"q:x", false, false},
        {":x", false, false},      {"x:", false, false},   {"p:x:y", false, false},
        {"xmlns:x", false, false}, {"xmlns", true, false}, {"xml:lang", false, true},
        {"xmlns:p", false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(xml.addChildToNode(c.name, "v", root), c.element);
        EXPECT_EQ(xml.addAttributeToNode(root, c.name, "v"), c.attribute);
        // Nothing binds a prefix above a loose element or a new root.
        const bool unprefixed = c.element && std::string(c.name).find(':') == std::string::npos;
        EXPECT_EQ(xml.createNodeWithNameAndValue(c.name, "v", loose), unprefixed);
        XMLParser made;
        EXPECT_EQ(made.initWithRootElement(c.name), unprefixed);
    }
    // Shows that p:x was made as a local name x in the namespace urn:p, not as a name that merely
    // contains a colon.
    EXPECT_TRUE(xml.nodeExistsXQuery("/r/*[local-name()='x' and namespace-uri()='urn:p']"));
    const std::string tooLong(XMLParser::kMaxNameLength + 1, 'n');
    EXPECT_FALSE(xml.addChildToNode(tooLong, "", root));
    EXPECT_FALSE(xml.addAttributeToNode(root, tooLong, ""));

    // Attributes up to the reader's limit; a known one still takes a value.
    void* element = nullptr;
    ASSERT_TRUE(xml.addChildToNode("e", "", root, element));
    for (std::size_t i = 0; i < XMLParser::kMaxAttributesPerElement; ++i) {
        ASSERT_TRUE(xml.addAttributeToNode(element, "a" + std::to_string(i), "v"));
    }
    // The loop has added exactly the permitted number, so one new name is too many. Giving a0 a
    // new value adds no attribute and is still accepted.
    EXPECT_FALSE(xml.addAttributeToNode(element, "one-more", "v"));
    EXPECT_TRUE(xml.addAttributeToNode(element, "a0", "new"));

    // Nesting up to the reader's depth, built in place or moved in.
    void* parent = xml.getNodeForXQuery("/r/s");
    // r is level 1 and s is level 2, so counting starts with two levels in place.
    std::size_t depth = 2;
    // Each success goes one level deeper, and the first refusal ends the loop with parent at the
    // deepest element allowed. For a limit of 257 that means 255 additions.
    for (void* child = nullptr; xml.addChildToNode("d", "", parent, child); parent = child) {
        ++depth;
    }
    EXPECT_EQ(depth, XMLParser::kMaxDepth);
    EXPECT_EQ(log.lines.back().text,
              "Error in addChildToNode, elements nested deeper than 257 would not read back");
    void* branch = nullptr;
    void* leaf = nullptr;
    // Put under the deepest element, b would already be one level past the limit. Under the root,
    // b and l take levels 2 and 3, so the same branch is accepted there.
    ASSERT_TRUE(xml.createNodeWithNameAndValue("b", "", branch));
    ASSERT_TRUE(xml.addChildToNode("l", "", branch, leaf));
    EXPECT_FALSE(xml.addChildToNode(branch, parent));  // the deepest element
    EXPECT_TRUE(xml.addChildToNode(branch, root));

    // The document now holds the longest attribute list and the deepest nesting the builder
    // allows, so reading it back shows that builder and reader agree on both limits.
    std::string written;
    ASSERT_TRUE(xml.getXMLString(written));
    XMLParser again;
    EXPECT_TRUE(again.initWithXMLString(written));
}

}  // namespace

namespace {

// Every way text enters a document refuses text that would make the
// document malformed, so whatever is serialised parses again.
TEST(XMLParserText, TextThatIsNotXmlIsRefusedByEveryWayIntoADocument)
{
    // The control character is written in octal because a hex escape would take the following b as
    // another digit. Most entries begin with a valid letter, so checking only the first character
    // would not be enough.
    const char* const badTexts[] = {
        "\xFF\xFE",           // never UTF-8
        "a\xC0\xAF",          // overlong '/'
        "a\xED\xA0\x80",      // surrogate
        "a\xE2\x82",          // truncated
        "a\001b",             // control character
        "a\xEF\xBF\xBF",      // U+FFFF
        "a\xF4\x90\x80\x80",  // beyond U+10FFFF
    };
    using Operation = std::function<bool(XMLParser&, void* root, const std::string& text)>;
    // The root is passed to every operation, though some find their target by query or need none.
    // addMapToNode is listed under addChildToNode, the name that appears in its log line.
    const struct {
        const char* what;  // the operation that names itself in the line
        Operation put;
    } operations[] = {
        {"createNodeWithNameAndValue",
         [](XMLParser& xml, void*, const std::string& text) {
             void* node = nullptr;
             return xml.createNodeWithNameAndValue("n", text, node);
         }},
        {"addChildToNode", [](XMLParser& xml, void* root,
                              const std::string& text) { return xml.addChildToNode("n", text, root); }},
        {"addChildToNode",
         [](XMLParser& xml, void* root, const std::string& text) {  // addMapToNode
             return xml.addMapToNode(root, {{"n", text}});
         }},
        {"setValueForXQuery", [](XMLParser& xml, void*,
                                 const std::string& text) { return xml.setValueForXQuery("/r/old", text); }},
        {"addAttributeToNode",
         [](XMLParser& xml, void* root, const std::string& text) {
             return xml.addAttributeToNode(root, "a", text);
         }},
    };
    for (const auto& operation : operations) {
        for (const char* text : badTexts) {
            SCOPED_TRACE(std::string(operation.what) + " " + text);
            CapturingLogger log;
            // A new document for each text, so one refusal cannot hide or cause the next.
            XMLParser xml{&log};
            ASSERT_TRUE(xml.initWithXMLString("<r><old>kept</old></r>"));
            void* root = nullptr;
            ASSERT_TRUE(xml.getRootNode(root));
            EXPECT_FALSE(operation.put(xml, root, text));
            ASSERT_FALSE(log.lines.empty());
            EXPECT_EQ(log.lines.back().text, std::string("Error in ") + operation.what +
                                                 ", text is not well-formed XML character data");
            std::string written;
            ASSERT_TRUE(xml.getXMLString(written));
            XMLParser reread;
            EXPECT_TRUE(reread.initWithXMLString(written)) << written;
            // Four of the five operations would make an element n, so its absence shows that a
            // refused text leaves no empty element behind.
            EXPECT_EQ(written.find("<n"), std::string::npos);
        }
        // Text in any script, tabs and line breaks go in.
        XMLParser xml;
        ASSERT_TRUE(xml.initWithXMLString("<r><old>kept</old></r>"));
        void* root = nullptr;
        ASSERT_TRUE(xml.getRootNode(root));
        // Contains UTF-8 sequences of two, three and four bytes, a tab, a line break and markup
        // characters. A check that is too strict for any of these fails here.
        EXPECT_TRUE(operation.put(xml, root, "\xC3\xA9\t\xE6\x97\xA5\r\n\xF0\x9F\x98\x80 <&>"))
            << operation.what;
    }
}

}  // namespace
