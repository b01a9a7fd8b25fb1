#include <gtest/gtest.h>

#include "tools/verdles-host/session/XmlCompare.h"

namespace {

struct XmlCase {
    const char* actual;
    const char* expected;
    bool same;
    bool contains;
};

TEST(XmlCompare, ComparesByContentAndFindsElementsAnywhere)
{
    const XmlCase cases[] = {
        // attribute order and whitespace between elements do not count
        {"<added id=\"1\" count=\"1\"/>", "<added count=\"1\" id=\"1\"/>", true, true},
        {"<r>\n  <a>x</a>\n  <b/>\n</r>", "<r><a>x</a><b/></r>", true, true},
        {"<?xml version=\"1.0\"?><r/>", "<r/>", true, true},
        // text inside an element does
        {"<a>x</a>", "<a> x</a>", false, false},
        {"<a v=\"1\"/>", "<a v=\"2\"/>", false, false},
        {"<r><a/><b/></r>", "<r><b/><a/></r>", false, false},
        // a part: an element with at least its attributes, at any depth
        {"<r><added id=\"1\" count=\"1\"/></r>", "<added id=\"1\"/>", false, true},
        {"<r><x><added id=\"1\"/></x></r>", "<added id=\"1\" count=\"1\"/>", false, false},
        {"<r><list><i>1</i><i>2</i><i>3</i></list></r>", "<list><i>1</i><i>3</i></list>", false, true},
        {"<r><list><i>1</i><i>2</i></list></r>", "<list><i>2</i><i>1</i></list>", false, false},
        {"<r><i>one</i></r>", "<i>two</i>", false, false},
        // text that is not XML is compared as text
        {"Success", "Success", true, true},
        {"Success", "Succ", false, true},
        {"<item>one</item>", "item", false, true},
        {"not <xml", "not <xml", true, true},
        {"Success", "<a/>", false, false},
    };
    for (const XmlCase& item : cases) {
        EXPECT_EQ(VerdlesHost::SameXml(item.actual, item.expected), item.same)
            << item.actual << " vs " << item.expected;
        EXPECT_EQ(VerdlesHost::ContainsXml(item.actual, item.expected), item.contains)
            << item.actual << " holds " << item.expected;
    }
}

}  // namespace
