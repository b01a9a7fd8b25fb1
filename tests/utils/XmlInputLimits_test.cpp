// The shape limits of XMLParser: each limit holds at its value and refuses
// one past it, and each worst shape costs about what a plain document of the
// same size costs (a ratio of CPU times with a generous factor, never an
// absolute time).
#include <VerdlesPanel/utils/XMLParser.h>

#include <gtest/gtest.h>

#include <time.h>

#include <algorithm>
#include <functional>
#include <string>

#include "RecordingLogger.h"

using PelixUtils::XMLParser;

namespace {

std::string repeated(const std::string& unit, std::size_t count)
{
    std::string out;
    out.reserve(unit.size() * count);
    for (std::size_t i = 0; i < count; ++i) {
        out += unit;
    }
    return out;
}

std::string numbered(const char* before, const char* after, std::size_t count)
{
    std::string out;
    for (std::size_t i = 0; i < count; ++i) {
        out += before + std::to_string(i) + after;
    }
    return out;
}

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

double cpuSeconds(const std::function<void()>& work)
{
    double best = 1e9;
    for (int round = 0; round < 3; ++round) {
        timespec start{}, stop{};
        clock_gettime(CLOCK_THREAD_CPUTIME_ID, &start);
        work();
        clock_gettime(CLOCK_THREAD_CPUTIME_ID, &stop);
        best =
            std::min(best, double(stop.tv_sec - start.tv_sec) + double(stop.tv_nsec - start.tv_nsec) * 1e-9);
    }
    return best;
}

// Child elements with text, about `bytes` long: what a real payload looks like.
std::string plainOfSize(std::size_t bytes)
{
    return "<r>" + repeated("<e>text</e>", bytes / 11) + "</r>";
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

TEST(XmlInputLimits, EveryWorstShapeCostsAboutAPlainDocumentOfItsSize)
{
    const std::size_t bytes = std::size_t{256} * 1024;
    struct Case {
        const char* what;
        std::string text;
    };
    const Case cases[] = {
        {"attributes in one element", attributes(bytes / 8)},
        {"elements at the attribute limit",
         "<r>" + repeated(attributes(XMLParser::kMaxAttributesPerElement), bytes / 400) + "</r>"},
        {"namespace declarations on one element", namespaces(bytes / 14)},
        {"elements nested deep", nested(bytes / 7)},
        {"one long element name", longName(bytes)},
        {"one long attribute name", longAttributeName(bytes)},
        {"entity referenced many times", entityReferences(bytes / 2, bytes / 20)},
    };
    const std::string plain = plainOfSize(bytes);
    const double plainCost = cpuSeconds([&] { EXPECT_TRUE(readAll(plain)); });
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const double cost = cpuSeconds([&] { readAll(c.text); });
        // Quadratic behaviour at this size costs hundreds of times more.
        EXPECT_LT(cost, 10 * plainCost + 0.005) << c.text.size() << " bytes";
    }
}

}  // namespace
