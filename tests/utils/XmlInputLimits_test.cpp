// The shape limits of XMLParser: each limit holds at its value and refuses
// one past it, counted on what the parser builds whatever hides it from the
// bytes. What the worst shapes cost against a plain document of the same
// size is measured apart, by scripts/shape-costs.sh.
#include <VerdlesPanel/utils/XMLParser.h>

#include <gtest/gtest.h>

#include <iconv.h>

#include <functional>
#include <string>

#include "RecordingLogger.h"
#include "XmlTextShapes.h"

using PelixUtils::XMLParser;
using testsupport::numbered;
using testsupport::repeated;

namespace {

std::string attributes(std::size_t count)
{
    return "<r" + numbered(" a", "=\"\"", count) + "/>";
}

std::string namespaces(std::size_t count)
{
    return "<r" + numbered(" xmlns:p", "=\"u\"", count) + "/>";
}

std::string nested(std::size_t depth)
{
    return repeated("<a>", depth) + repeated("</a>", depth);
}

std::string longName(std::size_t length)
{
    const std::string name(length, 'n');
    return "<" + name + "/>";
}

std::string longAttributeName(std::size_t length)
{
    return "<r " + std::string(length, 'n') + "=\"v\"/>";
}

// An internal entity of `length` characters, referenced `references` times.
std::string entityReferences(std::size_t length, std::size_t references)
{
    return "<!DOCTYPE r [<!ENTITY e \"" + std::string(length, 'x') + "\">]><r>" +
           repeated("<v>&e;</v>", references) + "</r>";
}

// Parses and reads the whole text of the document: true when accepted.
bool readAll(const std::string& text, std::string* logged = nullptr)
{
    testsupport::RecordingLogger log;
    XMLParser xml{&log};
    bool ok = xml.initWithXMLString(text);
    std::string all;
    ok = ok && xml.stringValueForXQuery("/*", all);
    if (logged != nullptr && !log.lines.empty()) {
        *logged = log.lines.back().text;
    }
    return ok;
}

TEST(XmlInputLimits, EachLimitHoldsAtItsValueAndRefusesOnePast)
{
    struct Case {
        const char* what;
        std::function<std::string(std::size_t)> shape;
        std::size_t limit;
        const char* reason = "";  // part of the line, beyond its start
    };
    const Case cases[] = {
        {"attributes of one element", attributes, XMLParser::kMaxAttributesPerElement,
         "too many attributes in one element (at most 64)"},
        {"namespace declarations", namespaces, XMLParser::kMaxNamespacesInScope,
         "too many namespace declarations in scope (at most 64)"},
        {"nesting depth", nested, XMLParser::kMaxDepth},
        // Texts with many attributes are scanned: the scan counts depth too.
        {"nesting depth under many attributes",
         [](std::size_t depth) {
             return "<r" + numbered(" a", "=\"\"", XMLParser::kMaxAttributesPerElement) + "><s b=''>" +
                    nested(depth - 2) + "</s></r>";
         },
         XMLParser::kMaxDepth, "elements nested too deep (at most 257)"},
        {"element name length", longName, XMLParser::kMaxNameLength},
        {"attribute name length", longAttributeName, XMLParser::kMaxNameLength},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_TRUE(readAll(c.shape(c.limit)));
        std::string logged;
        EXPECT_FALSE(readAll(c.shape(c.limit + 1), &logged));
        EXPECT_EQ(logged.rfind("Error in initWithXMLString", 0), 0u) << logged;
        EXPECT_NE(logged.find(c.reason), std::string::npos) << logged;
    }
    // Namespace declarations count with those of the ancestors.
    EXPECT_FALSE(readAll("<r xmlns:q=\"u\">" + namespaces(XMLParser::kMaxNamespacesInScope) + "</r>"));
    // Siblings do not add up: each element's declarations end with it.
    EXPECT_TRUE(readAll("<r>" + repeated(namespaces(XMLParser::kMaxNamespacesInScope), 4) + "</r>"));
}

TEST(XmlInputLimits, EntitiesReadWithinTheExpansionLimitAndAreRefusedPastIt)
{
    XMLParser small;
    ASSERT_TRUE(small.initWithXMLString(entityReferences(4, 3)));
    std::string value;
    ASSERT_TRUE(small.stringValueForXQuery("/r", value));
    EXPECT_EQ(value, std::string(12, 'x'));

    const std::size_t length = 1024;
    const std::size_t atLimit = XMLParser::kMaxEntityExpansionBytes / length;
    EXPECT_TRUE(readAll(entityReferences(length, atLimit)));
    std::string logged;
    EXPECT_FALSE(readAll(entityReferences(length, atLimit + 1), &logged));
    EXPECT_NE(logged.find("entity references expand"), std::string::npos) << logged;
    // Markup that looks like a declaration inside comments, CDATA and
    // attribute values does not confuse the shape count.
    EXPECT_TRUE(
        readAll("<!-- <r " + numbered(" a", "=''", 100) + "> --><r a='x=1 y=2 >'><![CDATA[<a b=1>]]></r>"));
}

// Text in another encoding, as its bytes: iconv from UTF-8.
std::string encoded(const std::string& text, const char* encoding)
{
    std::string out(text.size() * 4 + 4, '\0');
    iconv_t convert = iconv_open(encoding, "UTF-8");
    EXPECT_NE(convert, reinterpret_cast<iconv_t>(-1)) << encoding;
    char* in = const_cast<char*>(text.data());
    char* to = &out[0];
    std::size_t inLeft = text.size();
    std::size_t outLeft = out.size();
    EXPECT_NE(iconv(convert, &in, &inLeft, &to, &outLeft), static_cast<std::size_t>(-1)) << encoding;
    iconv_close(convert);
    out.resize(out.size() - outLeft);
    return out;
}

std::string declared(const char* encoding, const std::string& body)
{
    return std::string("<?xml version=\"1.0\" encoding=\"") + encoding + "\"?>" + body;
}

// Shapes whose attributes, declarations or names a scan of the bytes does
// not see: the parser's own count refuses each one past its limit.
TEST(XmlInputLimits, WhatTheParserBuildsIsCountedNotWhatTheBytesShow)
{
    const std::size_t past = XMLParser::kMaxAttributesPerElement + 1;
    const std::string many = numbered(" a", "=''", past);
    struct Case {
        const char* what;
        std::string text;
        const char* reason;
    };
    const Case cases[] = {
        {"attribute defaults", "<!DOCTYPE r [<!ATTLIST e a CDATA 'x'>]><r><e/></r>",
         "attribute-list declarations (<!ATTLIST>) are not read"},
        {"namespace defaults", "<!DOCTYPE r [<!ATTLIST e xmlns:p CDATA 'u'>]><r><e/></r>",
         "attribute-list declarations"},
        {"an apostrophe in an instruction of the DTD", "<!DOCTYPE r [<?p '?>]><r" + many + "/>",
         "too many attributes in one element"},
        {"attributes in an entity's text", "<!DOCTYPE r [<!ENTITY x \"<e" + many + "/>\">]><r>&x;</r>",
         "too many attributes in one element"},
        {"markup made of character references",
         "<!DOCTYPE r [<!ENTITY x \"&#60;e" + numbered(" a", "&#61;''", past) + "/>\">]><r>&x;</r>",
         "too many attributes in one element"},
        {"namespaces in an entity's text",
         "<!DOCTYPE r [<!ENTITY x \"<e" + numbered(" xmlns:p", "='u'", past) + "/>\">]><r>&x;</r>",
         "too many namespace declarations in scope"},
        {"EBCDIC", encoded(declared("IBM037", "<r" + many + "/>"), "IBM037"),
         "too many attributes in one element"},
        {"UTF-16", encoded("\xEF\xBB\xBF<r" + many + "/>", "UTF-16LE"), "too many attributes in one element"},
        {"UTF-32", encoded(declared("UTF-32", "<r" + many + "/>"), "UTF-32BE"),
         "too many attributes in one element"},
        {"distinct names", "<r>" + numbered("<n", "/>", XMLParser::kMaxDistinctNames) + "</r>",
         "too many distinct names (at most 65536)"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::string logged;
        EXPECT_FALSE(readAll(c.text, &logged));
        EXPECT_NE(logged.find(c.reason), std::string::npos) << logged;
    }
    // The names limit counts this document's names: the root and one
    // name fewer than the limit are read.
    EXPECT_TRUE(readAll("<r>" + numbered("<n", "/>", XMLParser::kMaxDistinctNames - 1) + "</r>"));
    // An entity within the limits reads as before.
    EXPECT_TRUE(readAll("<!DOCTYPE r [<!ENTITY x \"<e a='1'/>\">]><r>&x;</r>"));
}

TEST(XmlInputLimits, DocumentsInOtherEncodingsReadLikeTheirUtf8)
{
    // Flat items and attributes well within the limits, and text beyond ASCII.
    const std::string body =
        "<r" + numbered(" a", "='v'", 22) + ">" + numbered("<i>caf\xC3\xA9 ", "</i>", 256) + "</r>";
    std::string expected;
    {
        XMLParser utf8;
        ASSERT_TRUE(utf8.initWithXMLString(body));
        ASSERT_TRUE(utf8.stringValueForXQuery("/r", expected));
    }
    struct Case {
        const char* encoding;
        std::string bytes;
    };
    const Case cases[] = {
        {"UTF-16LE with a mark", encoded("\xEF\xBB\xBF" + body, "UTF-16LE")},
        {"UTF-16BE with a mark", encoded("\xEF\xBB\xBF" + body, "UTF-16BE")},
        {"UTF-16BE declared", encoded(declared("UTF-16", body), "UTF-16BE")},
        {"UTF-32LE declared", encoded(declared("UTF-32", body), "UTF-32LE")},
        {"EBCDIC", encoded(declared("IBM037", body), "IBM037")},
        {"ISO-8859-1", encoded(declared("ISO-8859-1", body), "ISO-8859-1")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.encoding);
        testsupport::RecordingLogger log;
        XMLParser xml{&log};
        ASSERT_TRUE(xml.initWithXMLString(c.bytes)) << (log.lines.empty() ? "" : log.lines.back().text);
        std::string value;
        EXPECT_TRUE(xml.stringValueForXQuery("/r", value));
        EXPECT_EQ(value, expected);
        EXPECT_TRUE(xml.stringValueForXQuery("/r/@a21", value));
        EXPECT_EQ(value, "v");
    }
    std::string logged;
    EXPECT_FALSE(readAll(declared("NO-SUCH-ENCODING", "<r/>"), &logged));
    EXPECT_NE(logged.find("unsupported encoding NO-SUCH-ENCODING"), std::string::npos) << logged;
}

}  // namespace
