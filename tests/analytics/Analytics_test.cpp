// The analytics records' XML: which elements are written, in which order,
// and how names and values with special characters travel.
#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <string>
#include <vector>

#include "../container_client/RecordTestSupport.h"
#include <VerdlesPanel/analytics/ClientAppDescriptor.h>
#include <VerdlesPanel/analytics/VTQEvent.h>
#include <VerdlesPanel/utils/XMLParser.h>

using RecordTest::compact;

namespace {

// One row of the table: fill changes a newly made event, and expected is its XML as compact()
// returns it. The label names the row when a check fails.
struct EventCase {
    const char* label;
    std::function<void(Analytics::VTQEvent&)> fill;
    std::string expected;
};

// The first row shows the two required elements, eventCode and eventParamData, which are written
// even when empty. The remaining five codes appear only when they hold text.
TEST(VTQEvent, WritesRequiredElementsAndOnlyTheCodesThatAreSet)
{
    const std::vector<EventCase> cases = {
        {"nothing set", [](Analytics::VTQEvent&) {}, "<event><eventCode/><eventParamData/></event>"},
        {"every code set, in order",
         [](Analytics::VTQEvent& e) {
             e.eventCode = "c";
             e.eventSubCode = "s";
             e.userGuid = "g";
             e.eventReqActionCode = "r";
             e.userTID = "t";
             e.blob = "b";
         },
         "<event><eventCode>c</eventCode><eventSubCode>s</eventSubCode><userGuid>g</userGuid>"
         "<eventReqActionCode>r</eventReqActionCode><userTID>t</userTID><blob>b</blob>"
         "<eventParamData/></event>"},
        {"empty userGuid between set codes is left out",
         [](Analytics::VTQEvent& e) {
             // eventCode stays unset here and is still written as an empty element, while the
             // unset userGuid leaves no trace between its neighbours.
             e.eventSubCode = "s";
             e.userTID = "t";
         },
         "<event><eventCode/><eventSubCode>s</eventSubCode><userTID>t</userTID>"
         "<eventParamData/></event>"},
        {"parameters in insertion order, repeated names kept, empty name allowed",
         [](Analytics::VTQEvent& e) {
             e.eventCode = "c";
             // The same name twice must give two eventParam elements; storage keyed by name would
             // lose the first.
             e.addEventAttribute("k", "1");
             e.addEventAttribute("k", "2");
             e.addEventAttribute("", "");
         },
         "<event><eventCode>c</eventCode><eventParamData><eventParam name=\"k\">1</eventParam>"
         "<eventParam name=\"k\">2</eventParam><eventParam name=\"\"/></eventParamData></event>"},
        {"special characters escaped: name as attribute, value as text",
         [](Analytics::VTQEvent& e) {
             e.blob = "<b>&";
             // The two places escape differently: in the attribute the double quote becomes
             // &quot;, in the text it stays as it is. Both escape <, > and &, and the apostrophe
             // is left alone.
             e.addEventAttribute("a\"<&>'", "<v & \"w\">");
         },
         "<event><eventCode/><blob>&lt;b&gt;&amp;</blob><eventParamData>"
         "<eventParam name=\"a&quot;&lt;&amp;&gt;'\">&lt;v &amp; \"w\"&gt;</eventParam>"
         "</eventParamData></event>"},
    };
    for (const EventCase& c : cases) {
        Analytics::VTQEvent event;
        c.fill(event);
        std::string xml;
        // ASSERT ends the whole test at the first row that fails to serialise, while a mismatch in
        // the text lets the later rows run.
        ASSERT_TRUE(event.toXMLString(xml)) << c.label;
        EXPECT_EQ(compact(xml), c.expected) << c.label;
    }
}

// The table above pins the escaped form; this test checks that XMLParser turns it back into the
// same strings.
TEST(VTQEvent, SpecialCharactersReadBackUnchanged)
{
    Analytics::VTQEvent event;
    const std::string name = "a\"<&>' \xC3\xA9";
    // The tab is in the value and not in the name, because an XML reader turns a literal tab in an
    // attribute into a space but keeps it in text.
    const std::string value = "<v & \"w\">\t\xE2\x82\xAC";
    ASSERT_TRUE(event.addEventAttribute(name.c_str(), value.c_str()));
    std::string xml;
    ASSERT_TRUE(event.toXMLString(xml));

    PelixUtils::XMLParser parser;
    ASSERT_TRUE(parser.initWithXMLString(xml));
    void* param = parser.getNodeForXQuery("/event/eventParamData/eventParam");
    ASSERT_NE(param, nullptr);
    // Compares the whole map, so an unexpected extra attribute would fail as well.
    EXPECT_EQ(parser.getAttrsMapOfNode(param), (std::map<std::string, std::string>{{"name", name}}));
    std::string text;
    ASSERT_TRUE(parser.stringValueForXQuery("/event/eventParamData/eventParam", text));
    EXPECT_EQ(text, value);
}

// Null is refused, unlike the empty string, which the table above shows to be a valid name and
// value.
TEST(VTQEvent, NullNameOrValueIsRefusedAndAddsNothing)
{
    Analytics::VTQEvent event;
    EXPECT_FALSE(event.addEventAttribute(nullptr, "v"));
    EXPECT_FALSE(event.addEventAttribute("n", nullptr));
    // Checked after both refusals, so a call that returned false but still stored half a pair
    // would be caught.
    EXPECT_TRUE(event.attributes.empty());
    EXPECT_TRUE(event.addEventAttribute("n", "v"));
    // ASSERT, because the next line indexes the first element.
    ASSERT_EQ(event.attributes.size(), 1u);
    EXPECT_EQ(event.attributes[0], std::make_pair(std::string("n"), std::string("v")));
}

// There are no optional elements in this record: unlike the event's codes, an empty field still
// gets its element.
TEST(ClientAppDescriptor, WritesAllThreeElementsAlsoWhenEmpty)
{
    // Starts non-empty to show that toXMLString replaces the string's content and does not append
    // to it.
    std::string xml = "previous";
    Analytics::ClientAppDescriptor empty;
    ASSERT_TRUE(empty.toXMLString(xml));
    EXPECT_EQ(compact(xml), "<ClientAppDescriptor><clientAppName/><clientAppVersion/><vtqPrefix/>"
                            "</ClientAppDescriptor>");

    Analytics::ClientAppDescriptor app;
    app.clientAppName = "Panel & Co";
    app.clientAppVersion = "1.0.2";
    app.vtqPrefix = "<pre>";
    ASSERT_TRUE(app.toXMLString(xml));
    EXPECT_EQ(compact(xml), "<ClientAppDescriptor><clientAppName>Panel &amp; Co</clientAppName>"
                            "<clientAppVersion>1.0.2</clientAppVersion><vtqPrefix>&lt;pre&gt;</vtqPrefix>"
                            "</ClientAppDescriptor>");
}

}  // namespace
