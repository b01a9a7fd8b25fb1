// The notification icon and tray notification records: what each writes,
// that it reads back, how it reads partial XML, and the converters'
// fallbacks.
#include <gtest/gtest.h>

#include <string>
#include <tuple>
#include <utility>
#include <vector>

#include "RecordTestSupport.h"
#include <VerdlesPanel/container_client/NotificationIconData.h>
#include <VerdlesPanel/container_client/TrayNotificationData.h>

using RecordTest::compact;
using RecordTest::receiverBlock;

namespace {

using IconType = NotificationIconData::NotificationIconType;
using TrayIcon = TrayNotificationData::NotificationIconType;

// Pins the XML text of the two records and the way it is read back. Small factories build records,
// toXmlString() turns them into text, and the string constructors read that text again. The
// fieldsOf overloads flatten a record into a tuple, so that one comparison covers the listed
// fields. The converters are also called directly, since they decide what becomes of an icon name
// or number that has no table entry.
auto fieldsOf(const NotificationIconData& r)
{
    // The enum goes in as an int so that a failed comparison prints a number, and so that values
    // without an enumerator can be compared too. make_tuple copies, so the result outlives a
    // temporary record passed in.
    return std::make_tuple(static_cast<int>(r.iconType), r.showCount, r.count);
}

// The nested receiver is spread into its three strings, so it needs no comparison operator of its
// own. A field missing from this tuple can be lost in a round trip without any test here noticing.
auto fieldsOf(const TrayNotificationData& r)
{
    return std::make_tuple(static_cast<int>(r.iconType), r.message, r.title, r.onActionMessage, r.context,
                           r.actionReceiverClientInfo.id, r.actionReceiverClientInfo.version,
                           r.actionReceiverClientInfo.instanceId, r.contextHasLocalizationInfo);
}

NotificationIconData icon(IconType type, bool showCount, int count)
{
    NotificationIconData record;
    record.iconType = type;
    record.showCount = showCount;
    record.count = count;
    return record;
}

// Only the type, title and flag vary; the other fields get fixed, non-empty values, so that a
// field dropped in writing or reading shows up as a difference.
TrayNotificationData tray(TrayIcon type, const std::string& title, bool localized)
{
    TrayNotificationData record;
    record.iconType = type;
    record.title = title;
    // Holds the characters that have to be escaped in element text, quotes that stay as they are,
    // and one two-byte UTF-8 character.
    record.message = "a < b & \"c\" \xC3\xA9";
    record.onActionMessage = "OnTray";
    record.context = "ctx";
    record.actionReceiverClientInfo = {"Applet", "2.0", "instance"};
    record.contextHasLocalizationInfo = localized;
    return record;
}

TEST(NotificationRecordsWrite, EachRecordWritesItsElementsInOrder)
{
    // The expected texts carry no layout, because only the written side passes through compact().
    // The number 9 has no icon name and is written as "normal", while the count of -4 keeps its
    // sign. Empty strings are written as self-closing elements and are not left out.
    const std::vector<std::pair<std::string, std::string>> cases = {
        {NotificationIconData().toXmlString(),
         "<NotificationIconData><iconType>normal</iconType><showCount>false</showCount>"
         "<count>0</count></NotificationIconData>"},
        {icon(static_cast<IconType>(9), true, -4).toXmlString(),
         "<NotificationIconData><iconType>normal</iconType><showCount>true</showCount>"
         "<count>-4</count></NotificationIconData>"},
        {TrayNotificationData().toXmlString(),
         "<TrayNotificationData><iconType>info</iconType><title/><message/><onActionMessage/>"
         "<context/><contextHasLocalizationInfo>false</contextHasLocalizationInfo>" +
             receiverBlock("", "", "") + "</TrayNotificationData>"},
        {tray(TrayIcon::error, "T", true).toXmlString(),
         "<TrayNotificationData><iconType>error</iconType><title>T</title>"
         "<message>a &lt; b &amp; \"c\" \xC3\xA9</message><onActionMessage>OnTray</onActionMessage>"
         "<context>ctx</context><contextHasLocalizationInfo>true</contextHasLocalizationInfo>" +
             receiverBlock("Applet", "2.0", "instance") + "</TrayNotificationData>"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(compact(c.first), c.second);
    }
}

TEST(NotificationRecordsRoundTrip, WrittenRecordsReadBackWhole)
{
    // Covers each named icon, with showCount true for the even ones and counts from -2 to 2, so
    // that negative, zero and positive counts all make the trip. Type 1, for instance, goes out
    // with false and -1.
    for (int type = 0; type <= 4; ++type) {
        NotificationIconData written = icon(static_cast<IconType>(type), type % 2 == 0, type - 2);
        EXPECT_EQ(fieldsOf(NotificationIconData(written.toXmlString())), fieldsOf(written)) << type;
    }
    for (int type = 0; type <= 3; ++type) {
        TrayNotificationData written = tray(static_cast<TrayIcon>(type), "Title", type % 2 == 1);
        EXPECT_EQ(fieldsOf(TrayNotificationData(written.toXmlString())), fieldsOf(written)) << type;
    }
    // A value outside the table comes back as info.
    TrayNotificationData outside = tray(static_cast<TrayIcon>(7), "Title", false);
    // Copied from the record under test, so that the icon type is the one field allowed to change.
    TrayNotificationData expected = outside;
    expected.iconType = TrayIcon::info;
    EXPECT_EQ(fieldsOf(TrayNotificationData(outside.toXmlString())), fieldsOf(expected));
}

TEST(NotificationRecordsRead, PartialAndForeignXml)
{
    // Names match by exact case, so "Sync" falls back to normal. A count is read from its leading
    // number: " -7 apples" gives -7, while "x12" has none and gives 0. Under a different root,
    // even a valid iconType is ignored.
    const std::vector<std::pair<std::string, NotificationIconData>> icons = {
        {"not xml", NotificationIconData()},
        {"<NotificationIconData><showCount>true</showCount></NotificationIconData>",
         icon(IconType::normal, true, 0)},
        {"<NotificationIconData><iconType>Sync</iconType><count>x12</count></NotificationIconData>",
         icon(IconType::normal, false, 0)},
        {"<NotificationIconData><iconType>offline</iconType><count> -7 apples</count>"
         "</NotificationIconData>",
         icon(IconType::offline, false, -7)},
        {"<Other><iconType>sync</iconType></Other>", NotificationIconData()},
    };
    for (const auto& c : icons) {
        EXPECT_EQ(fieldsOf(NotificationIconData(c.first)), fieldsOf(c.second)) << c.first;
    }

    // The receiver is looked up at any depth and under any root, unlike the title: the <Other>
    // text below yields the id "Deep" but leaves the title empty.
    TrayNotificationData receiverOnly;
    receiverOnly.actionReceiverClientInfo.id = "Deep";
    // "Warning" and "True" differ from the accepted texts only in case, and read as info and
    // false, which are also the defaults.
    const std::vector<std::pair<std::string, TrayNotificationData>> trays = {
        {"<TrayNotificationData>", TrayNotificationData()},
        {"<Other><title>t</title><x><ActionReceiverClientInfo><id>Deep</id>"
         "</ActionReceiverClientInfo></x></Other>",
         receiverOnly},
        {"<TrayNotificationData><iconType>Warning</iconType>"
         "<contextHasLocalizationInfo>True</contextHasLocalizationInfo></TrayNotificationData>",
         TrayNotificationData()},
    };
    for (const auto& c : trays) {
        EXPECT_EQ(fieldsOf(TrayNotificationData(c.first)), fieldsOf(c.second)) << c.first;
    }
}

TEST(NotificationRecordConverters, TablesAndFallbacks)
{
    NotificationIconData iconRecord;
    // Just the lower-case names match; "SYNC" and the empty text fall back to 4, normal.
    const std::vector<std::pair<std::string, int>> iconTexts = {
        {"sync", 0}, {"syncerror", 1}, {"syncpaused", 2}, {"offline", 3}, {"normal", 4},
        {"SYNC", 4}, {"", 4}};
    // Each row is copied, unlike in the loops over values, so the converter is handed a modifiable
    // string.
    for (auto row : iconTexts) {
        EXPECT_EQ(static_cast<int>(iconRecord.getIconTypeFromString(row.first)), row.second) << row.first;
    }
    // 4 is both a named value and the fallback, so the rows that prove the fallback are 5 and -1,
    // one step past either end.
    const std::vector<std::pair<int, std::string>> iconValues = {
        {0, "sync"},   {1, "syncerror"}, {2, "syncpaused"}, {3, "offline"},
        {4, "normal"}, {5, "normal"},    {-1, "normal"}};
    for (const auto& row : iconValues) {
        EXPECT_EQ(iconRecord.getStringOfIconType(static_cast<IconType>(row.first)), row.second);
    }

    TrayNotificationData trayRecord;
    // The fallback here is the first entry, info, and not the last one as for the notification
    // icon.
    const std::vector<std::pair<std::string, int>> trayTexts = {{"info", 0}, {"warning", 1}, {"error", 2},
                                                                {"app", 3},  {"App", 0},     {"", 0}};
    for (auto row : trayTexts) {
        EXPECT_EQ(static_cast<int>(trayRecord.getIconTypeFromString(row.first)), row.second) << row.first;
    }
    const std::vector<std::pair<int, std::string>> trayValues = {{0, "info"}, {1, "warning"}, {2, "error"},
                                                                 {3, "app"},  {4, "info"},    {-1, "info"}};
    for (const auto& row : trayValues) {
        EXPECT_EQ(trayRecord.getStringOfIconType(static_cast<TrayIcon>(row.first)), row.second);
    }
}

}  // namespace
