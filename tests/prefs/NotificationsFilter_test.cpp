// The notification filter through the simulated host's preferences applet.
#include <VerdlesPanel/prefs/NotificationsFilter.h>

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "PrefsTestService.h"

namespace {

// The map runs from notification name to preference key: tests pass the name on the left to the
// filter and expect the key on the right in the payload.
class NotificationsFilterTest : public PrefsTest {
protected:
    const std::map<std::string, std::string> keys{{"syncDone", "notifySyncDone"}, {"quota", "notifyQuota"}};
};

TEST_F(NotificationsFilterTest, OnlyTheExactReplyOneEnables)
{
    struct Case {
        Reply reply;
        bool shown;
    };
    const std::vector<Case> cases = {
        {Reply::Text("1"), true},     {Reply::StaticText("1"), true}, {Reply::Text("0"), false},
        {Reply::Text("true"), false}, {Reply::Text(""), false},       {Reply::None(), false},
        {Reply::Text(" 1"), false},   {Reply::Text("1\n"), false},    {Reply::Text("<v>1</v>"), false},
    };
    // The fixture sets this to false; turning it on before the filter is built shows that the
    // "encrypted" child below follows the client info.
    info.encrypted = true;
    NotificationsFilter filter(keys, &gateway, info);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.reply.isNull ? "<null>" : "'" + c.reply.text + "'");
        host->clearRecords();
        // Routing again replaces the service's own "GetValue" answer, so the filter sees exactly
        // this case's reply, null included.
        host->route("Applet", PrefsTestService::kAppletID, "GetValue", c.reply);
        EXPECT_EQ(filter.canShowNotification("quota"), c.shown);
        // The records were cleared at the top of the round, so the count covers this one call. It
        // must hold before sent()[0] is read.
        ASSERT_EQ(host->sent().size(), 1u);
        EXPECT_EQ(host->sent()[0].message, "GetValue");
        EXPECT_EQ(PayloadChildren(host->sent()[0].xmlData), (Children{{"root:q4prefs", ""},
                                                                      {"appID", "com.verdles.panel.app"},
                                                                      {"key", "notifyQuota"},
                                                                      {"default", "1"},
                                                                      {"encrypted", "true"}}));
    }
}

TEST_F(NotificationsFilterTest, AsksTheServiceAtEveryCall)
{
    NotificationsFilter filter(keys, &gateway, info);
    EXPECT_TRUE(host->sent().empty());                    // building the filter sends nothing
    EXPECT_TRUE(filter.canShowNotification("syncDone"));  // never stored: the default "1"
    // A second client on the same gateway changes the service's store behind the filter's back.
    // The filter can notice each change only by asking again.
    PrefsManagerWrapper prefs(&gateway, info);
    ASSERT_TRUE(prefs.setValue("notifySyncDone", "0", true, false));
    EXPECT_FALSE(filter.canShowNotification("syncDone"));
    ASSERT_TRUE(prefs.setValue("notifySyncDone", "1", true, false));
    EXPECT_TRUE(filter.canShowNotification("syncDone"));
    // Three calls to canShowNotification, three messages: no answer is kept between calls, not
    // even after a repeated name.
    EXPECT_EQ(host->sentWithCommand("GetValue").size(), 3u);
}

TEST_F(NotificationsFilterTest, ANameWithoutAKeyIsRefusedWithoutAsking)
{
    NotificationsFilter filter(keys, &gateway, info);
    EXPECT_FALSE(filter.canShowNotification("unknown"));
    EXPECT_FALSE(filter.canShowNotification(""));
    EXPECT_FALSE(filter.canShowNotification("notifyQuota"));  // a key is not a name
    // All three names are missing from the map, so each is refused before a message is built.
    EXPECT_TRUE(host->sent().empty());
}

}  // namespace
