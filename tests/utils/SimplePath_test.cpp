// Simple paths answered by walking the tree select exactly what XPath
// selects, in the same order; every other query is left to XPath.
#include <VerdlesPanel/utils/internal/SimplePath.h>

#include <gtest/gtest.h>
#include <libxml/parser.h>
#include <libxml/xpath.h>

#include <string>
#include <vector>

using verdles::detail::SimplePath;

namespace {

// Gives the reference answer, computed by libxml2 itself. The node pointers are copied out of the
// result before it is freed. The nodes belong to the document, so the returned pointers hold until
// xmlFreeDoc. A query that selects nothing gives an empty vector.
std::vector<xmlNodePtr> byXPath(xmlDocPtr doc, const std::string& query)
{
    std::vector<xmlNodePtr> nodes;
    xmlXPathContextPtr context = xmlXPathNewContext(doc);
    xmlXPathObjectPtr result = xmlXPathEval(reinterpret_cast<const xmlChar*>(query.c_str()), context);
    EXPECT_NE(result, nullptr) << query;
    if (result != nullptr && result->nodesetval != nullptr) {
        nodes.assign(result->nodesetval->nodeTab, result->nodesetval->nodeTab + result->nodesetval->nodeNr);
    }
    // Frees the result and its array of pointers, not the nodes that the array pointed to.
    xmlXPathFreeObject(result);
    xmlXPathFreeContext(context);
    return nodes;
}

TEST(SimplePath, SelectsWhatXPathSelectsInDocumentOrder)
{
    const char* const documents[] = {
        "<r><a><b>1</b></a><a/><a><b>2</b><b>3</b></a><b>4</b></r>",
        "<r><a><c/></a><a><b>x</b></a></r>",  // the first a has no b: the first match is under the second
        "<r xmlns:p='urn:p'><p:a><b/></p:a><a><b/></a><a xmlns='urn:d'><b/></a></r>",
        "<r><!--c--><?pi x?><a><![CDATA[t]]><a><a><b/></a></a></a><a><b/></a></r>",
        "<!DOCTYPE r [<!ENTITY e '<a><b/></a>'>]><r>&e;<a><b/></a></r>",
        "<a><a><a/></a><b><a/></b></a>",
    };
    const char* const queries[] = {
        "/r",        "/r/a",         "/r/a/b",    "/r/b",      "//a",          "//b",      "//a/b", "//r/a/b",
        "/a/a",      "//a/a",        "/x",        "//x/y",     "/a/b/a",       "/r[1]",    "/r[2]", "/r/a[1]",
        "/r/a[2]/b", "/r/a[3]/b[2]", "/r/a/b[1]", "/a/a[1]/a", "/a/b[1]/a[1]", "/r/a[12]",
    };
    for (const char* text : documents) {
        // XML_PARSE_NOENT is not passed, so `&e;` stays in the tree as an entity reference node,
        // and the walk has to treat it as XPath does.
        xmlDocPtr doc = xmlReadMemory(text, static_cast<int>(std::string(text).size()), nullptr, nullptr,
                                      XML_PARSE_NONET | XML_PARSE_NOERROR | XML_PARSE_NOWARNING);
        ASSERT_NE(doc, nullptr) << text;
        for (const char* query : queries) {
            SCOPED_TRACE(std::string(text) + "  " + query);
            SimplePath path;
            ASSERT_TRUE(SimplePath::Parse(query, path));
            // The vectors hold pointers, so equality means the very same nodes in the same order,
            // not just nodes that look alike.
            const std::vector<xmlNodePtr> expected = byXPath(doc, query);
            std::vector<xmlNodePtr> walked;
            path.all(doc, walked);
            EXPECT_EQ(walked, expected);
            // first() has to agree with the head of the full list, and gives null when nothing
            // matches, as for "/x".
            EXPECT_EQ(path.first(doc), expected.empty() ? nullptr : expected.front());
        }
        xmlFreeDoc(doc);
    }
}

TEST(SimplePath, LeavesEveryOtherQueryToXPath)
{
    // Near misses of the accepted forms. "/r/a[2]/b" and "//a/b" parse, but "//r/a/b[2]" does not;
    // positions such as [0] and [01] are refused too.
    const char* const others[] = {
        "",         "r",        "/",      "//",        "/r/",          "/r//a",      "///r",
        "/r/@a",    "/r/*",     "/p:r",   "/r/text()", "/r/.",         "/r/..",      "/1a",
        "/-a",      "/r | /s",  "/r/a ",  "count(/r)", "/r/child::a",  "//r/a/b[2]", "/\xC3\xA9",
        "/r/a[0]",  "/r/a[01]", "/r/a[]", "/r/a[1",    "/r/a[last()]", "/r/a[b]",    "/r/a[1][1]",
        "/r/a [1]",
    };
    for (const char* query : others) {
        SimplePath path;
        EXPECT_FALSE(SimplePath::Parse(query, path)) << query;
    }
    // Hyphen, dot, underscore and digits are taken inside a name, while "/1a" and "/-a" above show
    // that a digit or hyphen cannot begin one.
    SimplePath path;
    EXPECT_TRUE(SimplePath::Parse("/Alert-With.List/_x9", path));
}

}  // namespace
