// The records an applet sends the container, drawn for the report: every
// kind names itself and shows its texts, escaped; what is no record, or no
// readable one, draws nothing harmful.
#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <vector>

#include "HeadlessBrowser.h"

#include "tools/verdles-host/output/UiRecordView.h"
#include "tools/verdles-host/scenario/XmlTree.h"
#include <VerdlesPanel/container_client/AlertData.h>
#include <VerdlesPanel/container_client/AlertWithListData.h>
#include <VerdlesPanel/container_client/DockData.h>
#include <VerdlesPanel/container_client/HeaderBarData.h>
#include <VerdlesPanel/container_client/NotificationIconData.h>
#include <VerdlesPanel/container_client/PinData.h>
#include <VerdlesPanel/container_client/StatusBarData.h>
#include <VerdlesPanel/container_client/TrayNotificationData.h>

namespace {

using VerdlesHost::UiRecordView;

// One command the applet may send, with what its drawing must contain. The same rows feed the
// string checks and the browser page, so a text here has to hold both as a piece of the markup and
// as a piece of the visible text.
struct RecordCase {
    std::string command;
    std::string payload;
    // Expected value of the data-record attribute. It belongs to the command rather than to the
    // data class: two rows below send an AlertData and expect different kinds.
    std::string kind;
    std::vector<std::string> texts;  // as they appear in the view
};

// Fills one record of each kind through the real data classes and lets toXmlString write the
// payload, so the view is tested against the format those classes produce and not against
// hand-written XML.
std::vector<RecordCase> everyRecordKind()
{
    AlertData alert;
    alert.alertText = "Sync failed";
    alert.okText = "Retry";
    alert.cancelText = "Later";
    alert.showIcon = true;
    alert.iconType = AlertData::AlertIconType::warn;
    alert.visibilityState = AlertData::ScrimType::generic;
    alert.onActionMessage = "OnRetry";
    // The same class as the alert above, sent under ShowContinueOfflineBar, which must be drawn as
    // an offline-bar.
    AlertData offline;
    offline.alertText = "You are offline";
    offline.okText = "Continue offline";
    AlertWithListData list;
    list.title = "Some apps failed";
    list.heading = "2 apps";
    list.okText = "Close";
    list.tertiatyButtonText = "Details";
    MessageDetails entry;
    entry.heading = "Alpha";
    entry.subHeading = "could not start";
    entry.linkText = "Why?";
    list.addMessageDetails(entry);
    StatusBarData status;
    status.message = "Syncing files";
    status.progress = "42%";
    status.imageType = StatusBarData::ImageType::spinner;
    status.actionType = StatusBarData::ActionType::text;
    status.actionText = "Stop";
    HeaderBarData header;
    header.progress = "3 of 7";
    header.showButton = true;
    header.buttonText = "Open";
    header.data["label"] = "Updates";
    TrayNotificationData tray;
    tray.title = "Hello";
    tray.message = "Ada was greeted";
    tray.onActionMessage = "GreetingClicked";
    NotificationIconData icon;
    icon.iconType = NotificationIconData::NotificationIconType::syncerror;
    icon.showCount = true;
    icon.count = 7;
    DockData dock;
    dock.count = 12;
    PinData pin;
    // The index is expected in the view as it stands: 2 gives "tab 2", with no shift to counting
    // from one.
    pin.index = 2;
    pin.type = PinData::PinType::error;
    // Each row is command, payload, kind, texts. The browser test below expects the number of rows
    // as a literal 9, so a new row means changing that number too.
    return {
        {"ShowAlert",
         alert.toXmlString(),
         "alert",
         {"Sync failed", "Retry", "Later", "scrim generic", "OnRetry"}},
        {"ShowContinueOfflineBar",
         offline.toXmlString(),
         "offline-bar",
         {"You are offline", "Continue offline"}},
        {"ShowAlertWithList",
         list.toXmlString(),
         "alert-with-list",
         {"Some apps failed", "2 apps", "Alpha", "could not start", "Why?", "Close", "Details"}},
        {"ShowStatusBar", status.toXmlString(), "status-bar", {"Syncing files", "42%", "Stop"}},
        {"ShowHeaderBar", header.toXmlString(), "header-bar", {"3 of 7", "Open", "label: Updates"}},
        {"ShowTrayNotification",
         tray.toXmlString(),
         "tray-notification",
         {"Hello", "Ada was greeted", "GreetingClicked"}},
        {"ChangeNotificationIcon", icon.toXmlString(), "notification-icon", {"syncerror", "7"}},
        {"UpdateDock", dock.toXmlString(), "dock", {"12"}},
        {"PinNavigationTab", pin.toXmlString(), "pin", {"tab 2, error"}},
    };
}

TEST(UiRecordView, EveryRecordKindNamesItselfAndShowsItsTexts)
{
    for (const RecordCase& each : everyRecordKind()) {
        const std::string html = UiRecordView(each.command, each.payload);
        // Position 0 is required, not mere presence: the view has to begin with its own div, with
        // nothing written before it.
        EXPECT_EQ(html.find("<div class=\"ui-view\" data-record=\"" + each.kind + "\">"), 0u) << html;
        for (const std::string& text : each.texts) {
            EXPECT_NE(html.find(text), std::string::npos) << each.command << ": " << text << " in " << html;
        }
        // Well-formed, so that a browser nests it as written.
        VerdlesHost::XmlElement root;
        std::string error;
        EXPECT_TRUE(VerdlesHost::ParseXmlTree(html, root, error)) << each.command << ": " << error;
    }
}

TEST(UiRecordView, TextsAreEscapedAndOtherCommandsDrawNothing)
{
    TrayNotificationData tray;
    tray.title = "<script>alert(1)</script>";
    tray.message = "a & \"b\"";
    // The title and message pass through two steps, the record's own XML and then the view's
    // markup. The expected strings are escaped exactly once, so a view that escaped twice, giving
    // "&amp;amp;", would fail as well.
    const std::string html = UiRecordView("ShowTrayNotification", tray.toXmlString());
    // Searches for the opening of the tag without its closing bracket, so a script tag with
    // attributes would be caught too.
    EXPECT_EQ(html.find("<script"), std::string::npos) << html;
    EXPECT_NE(html.find("&lt;script&gt;alert(1)&lt;/script&gt;"), std::string::npos) << html;
    EXPECT_NE(html.find("a &amp; &quot;b&quot;"), std::string::npos) << html;

    EXPECT_EQ(UiRecordView("ShowProxyDialog", "<x/>"), "");
    // The payload is a good alert record, so the empty result comes from the command alone:
    // commands are matched with regard to case.
    EXPECT_EQ(UiRecordView("showalert", AlertData().toXmlString()), "");
}

TEST(UiRecordView, APayloadThatIsNoRecordDrawsTheDefaults)
{
    // The payloads are an empty one, plain text, XML that breaks off, bytes that are not valid
    // UTF-8, and well-formed XML with another root element. Each must still give an alert view
    // that parses as XML.
    for (const char* payload :
         {"", "not xml", "<AlertData><alertText>", "\xff\xfe", "<Other><alertText>x</alertText></Other>"}) {
        const std::string html = UiRecordView("ShowAlert", payload);
        EXPECT_EQ(html.find("<div class=\"ui-view\" data-record=\"alert\">"), 0u) << payload;
        VerdlesHost::XmlElement root;
        std::string error;
        EXPECT_TRUE(VerdlesHost::ParseXmlTree(html, root, error)) << payload << ": " << error;
    }
}

/* Every view in one page with the report's style; a script in the page
   checks that each is laid out (has a size) and shows its texts. */
TEST(UiRecordView, EveryRecordKindRendersWithItsTextsInTheBrowser)
{
    // Without a browser there is nothing to measure, so the test is skipped instead of failed; the
    // string checks above do not depend on one.
    if (HeadlessChromium().empty()) {
        GTEST_SKIP() << "no chromium on this machine (Debian package chromium; scripts/setup.sh installs it)";
    }
    std::string views;
    // Builds a JavaScript array literal, for example ["dock",["12",]], for one row. JavaScript
    // ignores a trailing comma in an array, so the length stays right. The texts go in without
    // escaping, so a row must not hold a double quote or a backslash.
    std::string expected = "[";
    for (const RecordCase& each : everyRecordKind()) {
        views += UiRecordView(each.command, each.payload);
        expected += "[\"" + each.kind + "\",[";
        for (const std::string& text : each.texts) {
            expected += "\"" + text + "\",";
        }
        expected += "]],";
    }
    expected += "]";
    const std::string page = std::string(VERDLES_TOOL_TEST_OUTPUT) + "/ui-records.html";
    // The stream is a temporary, closed at the end of this statement, so the page is complete on
    // disk before the browser opens it. The script stands after the views and the verdict element
    // because it looks them up as soon as it runs; if it never runs, the verdict keeps "not run"
    // and the comparison below fails.
    std::ofstream(page) << "<!DOCTYPE html><html><head><meta charset=\"utf-8\"><style>"
                        << VerdlesHost::UiRecordStyle() << "</style></head><body>" << views
                        << "<pre id=\"verdict\">not run</pre><script>const expected = " << expected << R"js(;
const problems = [];
for (const [kind, texts] of expected) {
  const view = document.querySelector('.ui-view[data-record="' + kind + '"]');
  if (!view) { problems.push(kind + ': missing'); continue; }
  const box = view.getBoundingClientRect();
  if (box.width < 20 || box.height < 10) problems.push(kind + ': not laid out');
  for (const text of texts) {
    if (!view.innerText.includes(text)) problems.push(kind + ': does not show ' + text);
  }
}
document.getElementById('verdict').textContent = 'views ' + expected.length + ', problems ' + problems.length + '\n' + problems.join('\n');
)js"
                        << "</script></body></html>";
    const std::string dom = RenderedDom(page);
    const std::size_t at = dom.find("<pre id=\"verdict\">");
    // Has to stop the test here: with npos the offset arithmetic below would wrap round and cut
    // out an unrelated piece.
    ASSERT_NE(at, std::string::npos) << dom;
    // 18 is the length of the opening pre tag searched for above. The verdict ends in a newline
    // because the script puts one before the joined list of problems, which is empty on success.
    EXPECT_EQ(dom.substr(at + 18, dom.find("</pre>", at) - at - 18), "views 9, problems 0\n");
    // Checks that a picture could be taken, not what it shows; it stays beside the page for a
    // person to look at.
    EXPECT_TRUE(TakeScreenshot(page, std::string(VERDLES_TOOL_TEST_OUTPUT) + "/ui-records.png", 900, 1500));
}

}  // namespace
