// The container's user-interface records: what each writes, that what it
// writes reads back field by field, how each reads odd or partial XML, and
// the fallbacks of the enumeration converters.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <tuple>
#include <vector>

#include "RecordTestSupport.h"
#include <VerdlesPanel/container_client/AlertData.h>
#include <VerdlesPanel/container_client/AlertWithListData.h>
#include <VerdlesPanel/container_client/DockData.h>
#include <VerdlesPanel/container_client/HeaderBarData.h>
#include <VerdlesPanel/container_client/PinData.h>
#include <VerdlesPanel/container_client/StatusBarData.h>
#include <VerdlesPanel/utils/XMLParser.h>

using RecordTest::compact;
using RecordTest::receiverBlock;

namespace {

// --- every field of a record, comparable and printable ------------------------

std::tuple<std::string, std::string, std::string> fieldsOf(const ActionReceiverClientInfo& r)
{
    // Element order matters: callers compare whole tuples, so id, version and instanceId must
    // stand in the same positions on both sides of a comparison. The return type is spelled out
    // here because a braced list cannot be deduced from auto.
    return {r.id, r.version, r.instanceId};
}

// The overloads below return deduced types, so each must be defined before the code that calls it.
// An overload for a further record belongs above the templates that call fieldsOf, where ordinary
// name lookup from them finds it. A field left out of its tuple would go unchecked in the
// comparisons built on it, without any failure to show it.
auto fieldsOf(const AlertData& r)
{
    // Enumerations are cast to int so that a failed comparison prints a number, and so that a
    // value outside the named ones can still be compared. make_tuple copies the strings, which
    // lets the tuple outlive the record it was taken from.
    return std::make_tuple(static_cast<int>(r.visibilityState), r.showIcon, static_cast<int>(r.iconType),
                           r.titleText, r.alertText, r.isModal, r.onActionMessage, r.context, r.okText,
                           r.cancelText, fieldsOf(r.actionReceiverClientInfo));
}

auto fieldsOf(const MessageDetails& r)
{
    return std::make_tuple(r.heading, r.subHeading, r.linkText, r.context, r.onActionMessage,
                           static_cast<int>(r.iconType));
}

// Needs the MessageDetails overload above it, both for the element type of the vector and for
// converting the entries one by one.
auto fieldsOf(const AlertWithListData& r)
{
    // decltype does not run the call; it only takes the tuple type the MessageDetails overload
    // returns, so the vector follows when a field is added there.
    std::vector<decltype(fieldsOf(MessageDetails()))> entries;
    for (const MessageDetails& entry : r.messages) {
        entries.push_back(fieldsOf(entry));
    }
    // The entries go in as one vector at the end, so two records differ when the number, the order
    // or the content of their messages differs.
    return std::make_tuple(static_cast<int>(r.type), r.title, r.heading, r.subHeading, r.picture,
                           static_cast<int>(r.iconType), r.onActionMessage, r.context, r.sendViaMainThread,
                           r.okText, r.cancelText, r.tertiatyButtonText, r.linkText,
                           fieldsOf(r.actionReceiverClientInfo), entries);
}

auto fieldsOf(const StatusBarData& r)
{
    return std::make_tuple(static_cast<int>(r.imageType), r.message, r.progress,
                           static_cast<int>(r.actionType), r.actionText, fieldsOf(r.actionReceiverClientInfo),
                           r.onActionMessage, r.context);
}

auto fieldsOf(const HeaderBarData& r)
{
    // The data map is compared along with the typed fields. A record read from XML therefore has
    // to be matched in both places, even where they hold the same information.
    return std::make_tuple(r.progress, r.showButton, r.buttonText, r.headerBarState, r.data, r.glowIcon,
                           r.color);
}

auto fieldsOf(const DockData& r)
{
    return std::make_tuple(r.showCount, r.count);
}

auto fieldsOf(const PinData& r)
{
    return std::make_tuple(static_cast<int>(r.type), r.index);
}

template <typename Record>
Record with(const std::function<void(Record&)>& change)
{
    // Starts from a default-constructed record, so a test row names only the fields that differ
    // from the defaults. Callers must write the type, as in with<DockData>(...), because a lambda
    // does not let the compiler deduce Record through std::function. An empty function would throw
    // std::bad_function_call here.
    Record record;
    change(record);
    return record;
}

// Texts that must survive the XML layer unchanged.
const std::string kSpecial = "a < b & \"c\" > 'd' \xC3\xA9";

// Puts the special characters into the nested block as well, so escaping is exercised below the
// root element and not just in its direct children.
void setReceiver(ActionReceiverClientInfo& info)
{
    // The braces fill the members by position: id, version, instanceId.
    info = {"Applet" + kSpecial, "1.2.3.4", "instance-7"};
}

// --- what each record writes ------------------------------------------------

struct WrittenCase {
    const char* label;
    // Held as a function, so the record is built and written when the test loop reaches the row,
    // not while the table is being put together.
    std::function<std::string()> write;
    // Must be in the form compact() gives: no indentation, and empty elements closed in the short
    // form such as <okText/>.
    std::string expected;
};

// With three empty texts this is the block holding <id/>, <version/> and <instanceId/>. The rows
// splice it in where a record writes its receiver, and that position differs from record to
// record.
const std::string kEmptyReceiver = receiverBlock("", "", "");

std::vector<WrittenCase> writtenCases()
{
    return {
        {"AlertData default", [] { return AlertData().toXmlString(); },
         "<AlertData><showIcon>false</showIcon><iconType>panel</iconType><titleText/>"
         "<alertText/><isModal>false</isModal><onActionMessage/><context/><okText/>"
         "<cancelText/><visibilityState>no_network</visibilityState>" +
             kEmptyReceiver + "</AlertData>"},
        {"AlertData set, scrim 7 written as no_network",
         [] {
             AlertData alert;
             alert.showIcon = true;
             alert.iconType = AlertData::AlertIconType::warn;
             alert.titleText = "T";
             alert.alertText = "A";
             alert.isModal = true;
             alert.onActionMessage = "M";
             alert.context = "C";
             alert.okText = "O";
             alert.cancelText = "X";
             // The named scrims run from 0 to 6, so 7 is the first value above them. The writer
             // falls back to no_network, which is also what a default record writes.
             alert.visibilityState = static_cast<AlertData::ScrimType>(7);
             alert.actionReceiverClientInfo = {"i", "v", "n"};
             return alert.toXmlString();
         },
         "<AlertData><showIcon>true</showIcon><iconType>warn</iconType><titleText>T</titleText>"
         "<alertText>A</alertText><isModal>true</isModal><onActionMessage>M</onActionMessage>"
         "<context>C</context><okText>O</okText><cancelText>X</cancelText>"
         "<visibilityState>no_network</visibilityState>" +
             receiverBlock("i", "v", "n") + "</AlertData>"},
        {"AlertWithListData default: receiver between context and okText, empty messages",
         [] { return AlertWithListData().toXmlString(); },
         "<AlertWithList><type>modal</type><title/><heading/><subHeading/><picture/><linkText/>"
         "<iconType>AppsError</iconType><onActionMessage/>"
         "<sendViaMainThread>false</sendViaMainThread><context/>" +
             kEmptyReceiver + "<okText/><cancelText/><tertiatyButtonText/><messages/></AlertWithList>"},
        {"AlertWithListData type 7 and icon 3 fall back, entries in order",
         [] {
             AlertWithListData alert;
             alert.type = static_cast<AlertWithListData::AlertType>(7);
             // 3 is a gap inside the range and not a value past its end: the icon converters know
             // 0, 1, 2 and 4. It is written as AppsError, just as the type 7 above is written as
             // modal.
             alert.iconType = static_cast<AlertWithListData::AlertWithListIconType>(3);
             alert.sendViaMainThread = true;
             MessageDetails entry;
             entry.heading = "H";
             // An unknown entry icon is written as warning, while an untouched entry writes none.
             // The fallback and the default differ here, and the two messages of this row show one
             // each.
             entry.iconType = static_cast<MessageDetails::AlertTextIcon>(5);
             alert.addMessageDetails(entry);
             // Resets the local entry so that heading H and icon 5 do not carry over into the
             // second message. The first one is already stored as a copy.
             entry = MessageDetails();
             entry.onActionMessage = "Open";
             alert.addMessageDetails(entry);
             return alert.toXmlString();
         },
         "<AlertWithList><type>modal</type><title/><heading/><subHeading/><picture/><linkText/>"
         "<iconType>AppsError</iconType><onActionMessage/>"
         "<sendViaMainThread>true</sendViaMainThread><context/>" +
             kEmptyReceiver +
             "<okText/><cancelText/><tertiatyButtonText/><messages>"
             "<message><heading>H</heading><subHeading/><linkText/><iconType>warning</iconType>"
             "<context/><onActionMessage/></message>"
             "<message><heading/><subHeading/><linkText/><iconType>none</iconType>"
             "<context/><onActionMessage>Open</onActionMessage></message>"
             "</messages></AlertWithList>"},
        {"StatusBarData default: receiver last", [] { return StatusBarData().toXmlString(); },
         "<StatusBar><message/><progress/><actionText/><imageType>none</imageType>"
         "<actionType>none</actionType><onActionMessage/><context/>" +
             kEmptyReceiver + "</StatusBar>"},
        {"StatusBarData text action, image out of table",
         [] {
             StatusBarData bar;
             bar.actionType = StatusBarData::ActionType::text;
             // 9 lies past the known image types 0 to 2 and is written as none, while the valid
             // action type text beside it is kept. One fallback does not affect the other field.
             bar.imageType = static_cast<StatusBarData::ImageType>(9);
             return bar.toXmlString();
         },
         "<StatusBar><message/><progress/><actionText/><imageType>none</imageType>"
         "<actionType>text</actionType><onActionMessage/><context/>" +
             kEmptyReceiver + "</StatusBar>"},
        {"HeaderBarData default: six children", [] { return HeaderBarData().toXmlString(); },
         "<HeaderBar><progress/><showButton>false</showButton><buttonText/>"
         "<glowIcon>false</glowIcon><color>0</color><headerBarState>0</headerBarState>"
         "</HeaderBar>"},
        {"HeaderBarData data entries first in key order, state 9 written as 0",
         [] {
             HeaderBarData bar;
             // zeta is listed first on purpose. The entries come out by key, so actionMessage
             // precedes zeta in the expected text, and both precede the typed elements.
             bar.data = {{"zeta", "z"}, {"actionMessage", "Go"}};
             bar.color = -5;
             // Only the states 0 to 3 have a written form of their own among the rows here; 9
             // becomes 0. The negative colour above is written as plain signed decimal.
             bar.headerBarState = 9;
             bar.glowIcon = true;
             return bar.toXmlString();
         },
         "<HeaderBar><actionMessage>Go</actionMessage><zeta>z</zeta><progress/>"
         "<showButton>false</showButton><buttonText/><glowIcon>true</glowIcon>"
         "<color>-5</color><headerBarState>0</headerBarState></HeaderBar>"},
        {"HeaderBarData read, changed and written carries typed elements twice",
         [] {
             // Reading fills the typed fields and also keeps the root's children in data. The
             // assignment below changes the typed field alone, so the writer first emits data in
             // key order, progress 5 and showButton true, and then the typed elements with
             // progress 5 and showButton false.
             HeaderBarData bar("<HeaderBar><showButton>true</showButton><progress>5</progress></HeaderBar>");
             bar.showButton = false;
             return bar.toXmlString();
         },
         "<HeaderBar><progress>5</progress><showButton>true</showButton><progress>5</progress>"
         "<showButton>false</showButton><buttonText/><glowIcon>false</glowIcon><color>0</color>"
         "<headerBarState>0</headerBarState></HeaderBar>"},
        {"DockData default", [] { return DockData().toXmlString(); },
         "<Dock><showCount>true</showCount><count>0</count></Dock>"},
        {"PinData default", [] { return PinData().toXmlString(); },
         "<PinData><type>none</type><index>-1</index></PinData>"},
        {"PinData type out of table written as none",
         [] {
             PinData pin;
             // 4 has no text in the pin type table, so none is written. The index 3 is written
             // unchanged, whatever the type.
             pin.type = static_cast<PinData::PinType>(4);
             pin.index = 3;
             return pin.toXmlString();
         },
         "<PinData><type>none</type><index>3</index></PinData>"},
    };
}

TEST(RecordsWrite, EachRecordWritesItsElementsInOrder)
{
    for (const WrittenCase& c : writtenCases()) {
        // compact() parses the text again before the comparison, so indentation in the written XML
        // does not matter. Output that does not parse shows up in the failure message as "not XML:
        // " followed by the text.
        EXPECT_EQ(compact(c.write()), c.expected) << c.label;
    }
}

// Bytes that are not text never reach the written document: every text field
// that holds them is left out, and the document parses again.
TEST(RecordsWrite, TextThatIsNotXmlLeavesItsFieldOutAndTheDocumentWellFormed)
{
    // One readable letter followed by bytes that break the rules in different ways: 0xFF cannot
    // occur in UTF-8, 0xC0 0xAF is an overlong form, and 0x01 is a control character that XML 1.0
    // forbids even when the encoding is right.
    const std::string bad = "x\xFF\xC0\xAF\x01";
    // Captures bad by reference, as the writers below do. That holds because the functions are
    // called before this test returns.
    auto badReceiver = [&](ActionReceiverClientInfo& info) { info = {bad, bad, bad}; };
    const std::vector<std::pair<const char*, std::function<std::string()>>> records = {
        {"AlertData",
         [&] {
             AlertData r;
             r.titleText = r.alertText = r.onActionMessage = r.context = r.okText = r.cancelText = bad;
             badReceiver(r.actionReceiverClientInfo);
             return r.toXmlString();
         }},
        {"AlertWithListData",
         [&] {
             AlertWithListData r;
             r.title = r.heading = r.subHeading = r.picture = r.onActionMessage = r.context = bad;
             r.okText = r.cancelText = r.tertiatyButtonText = r.linkText = bad;
             badReceiver(r.actionReceiverClientInfo);
             MessageDetails entry;
             entry.heading = entry.subHeading = entry.linkText = entry.context = entry.onActionMessage = bad;
             // Entries are written by a nested step of their own, so they get the unusable text
             // too, in addition to the fields of the alert itself.
             r.addMessageDetails(entry);
             return r.toXmlString();
         }},
        {"StatusBarData",
         [&] {
             StatusBarData r;
             r.message = r.actionText = r.onActionMessage = r.context = bad;
             badReceiver(r.actionReceiverClientInfo);
             return r.toXmlString();
         }},
        {"HeaderBarData",
         [&] {
             HeaderBarData r;
             r.progress = r.buttonText = bad;
             // The key is usable and only the value is not, so this row tests the text of a data
             // entry and not the name of its element.
             r.data = {{"k", bad}};
             return r.toXmlString();
         }},
    };
    for (const auto& record : records) {
        // Adds the record's name to any failure inside this pass, since the checks below do not
        // name the record themselves.
        SCOPED_TRACE(record.first);
        const std::string xml = record.second();
        // An empty result would pass the byte search below without proving anything, so the test
        // stops here. Being an ASSERT, it also ends the loop for the records that follow.
        ASSERT_FALSE(xml.empty());
        // 0xFF stands for the whole text: it can appear in the output only if the raw bytes were
        // copied through. The parse that follows covers the rest of the document.
        EXPECT_EQ(xml.find('\xFF'), std::string::npos) << xml;
        PelixUtils::XMLParser reread;
        EXPECT_TRUE(reread.initWithXMLString(xml)) << xml;
    }
}

// --- written and read back --------------------------------------------------

template <typename Record>
void expectRoundTrips(const std::vector<Record>& records,
                      const std::function<void(Record&)>& unreadFields = nullptr)
{
    for (std::size_t i = 0; i < records.size(); ++i) {
        // Works on a copy because the rows are const, and so that the expectation below starts
        // from the row as it was given.
        Record written = records[i];
        const std::string xml = written.toXmlString();
        Record expected = records[i];
        // Some fields are written but not read, or come back in another shape. The callback
        // changes the expectation to suit and leaves the record read from XML alone; without a
        // callback the two must match in every field that fieldsOf lists.
        if (unreadFields) {
            unreadFields(expected);
        }
        EXPECT_EQ(fieldsOf(Record(xml)), fieldsOf(expected)) << "row " << i << "\n" << xml;
    }
}

TEST(RecordsRoundTrip, AlertDataComesBackWithoutItsTitle)
{
    std::vector<AlertData> rows{AlertData()};
    // Covers each of the seven scrim values. The flags use different divisors, 2 for showIcon and
    // 3 for isModal, so scrims 0 to 3 already give the four combinations true/true, false/false,
    // true/false and false/true. A mix-up of the two flags would be noticed.
    for (int scrim = 0; scrim <= 6; ++scrim) {
        AlertData alert;
        alert.visibilityState = static_cast<AlertData::ScrimType>(scrim);
        alert.iconType = scrim % 2 ? AlertData::AlertIconType::warn : AlertData::AlertIconType::panel;
        alert.showIcon = scrim % 2 == 0;
        alert.isModal = scrim % 3 == 0;
        alert.titleText = "Title";
        alert.alertText = kSpecial;
        alert.onActionMessage = "OnAlert";
        // The outer spaces must survive; a reader or writer that trimmed its texts would fail
        // here.
        alert.context = " padded ";
        alert.okText = "OK";
        alert.cancelText = "Cancel";
        setReceiver(alert.actionReceiverClientInfo);
        rows.push_back(alert);
    }
    // titleText is written but not read, so the expectation is emptied while the written row still
    // carries "Title". The type is named because the lambda blocks deduction.
    expectRoundTrips<AlertData>(rows, [](AlertData& r) { r.titleText.clear(); });
}

TEST(RecordsRoundTrip, AlertWithListDataComesBackWithEveryEntry)
{
    std::vector<AlertWithListData> rows{AlertWithListData()};
    // Listed by name and not computed from the loop counter, since the values are 0, 1, 2 and 4.
    // The array needs one icon for each type of the loop below, which indexes it directly.
    const AlertWithListData::AlertWithListIconType icons[] = {
        AlertWithListData::AlertWithListIconType::AppsError,
        AlertWithListData::AlertWithListIconType::FontsError,
        AlertWithListData::AlertWithListIconType::FilesError, AlertWithListData::AlertWithListIconType::App};
    for (int type = 0; type <= 3; ++type) {
        AlertWithListData alert;
        alert.type = static_cast<AlertWithListData::AlertType>(type);
        alert.iconType = icons[type];
        alert.title = "Title";
        alert.heading = kSpecial;
        alert.subHeading = "Sub";
        alert.picture = "pic.png";
        alert.onActionMessage = "OnList";
        alert.context = "ctx";
        alert.sendViaMainThread = type % 2 == 1;
        alert.okText = "OK";
        alert.cancelText = "Cancel";
        alert.tertiatyButtonText = "Later";
        alert.linkText = "More";
        setReceiver(alert.actionReceiverClientInfo);
        // The type doubles as the number of entries: type 0 has an empty list, type 3 has three
        // entries with the icons none, warning, none. The numbered headings and contexts make a
        // changed order visible.
        for (int n = 0; n < type; ++n) {
            MessageDetails entry;
            entry.heading = "Entry " + std::to_string(n);
            entry.subHeading = kSpecial;
            entry.linkText = "link";
            entry.context = "c" + std::to_string(n);
            entry.onActionMessage = "OnEntry";
            entry.iconType =
                n % 2 ? MessageDetails::AlertTextIcon::warning : MessageDetails::AlertTextIcon::none;
            alert.addMessageDetails(entry);
        }
        rows.push_back(alert);
    }
    expectRoundTrips(rows);
}

TEST(RecordsRoundTrip, BarDockAndPinRecordsComeBackWhole)
{
    std::vector<StatusBarData> bars{StatusBarData()};
    for (int action = 0; action <= 3; ++action) {
        StatusBarData bar;
        bar.actionType = static_cast<StatusBarData::ActionType>(action);
        // There are four actions but three image types, so the images run 0, 1, 2, 0 and stay
        // within the known values.
        bar.imageType = static_cast<StatusBarData::ImageType>(action % 3);
        bar.message = kSpecial;
        bar.progress = "42%";
        bar.actionText = "Pause";
        bar.onActionMessage = "OnBar";
        bar.context = "ctx";
        setReceiver(bar.actionReceiverClientInfo);
        bars.push_back(bar);
    }
    expectRoundTrips(bars);

    // A written header bar reads back with every written element in data.
    std::vector<HeaderBarData> headers;
    for (int state = 0; state <= 3; ++state) {
        HeaderBarData bar;
        bar.progress = "7";
        bar.showButton = state % 2 == 0;
        bar.buttonText = kSpecial;
        bar.headerBarState = state;
        bar.glowIcon = state > 1;
        // Covers both signs: 0xFFAA00 is written as 16755200, and -16777216 is the 32-bit pattern
        // 0xFF000000 read as a signed number. The text must come back as the same int.
        bar.color = state == 3 ? -16777216 : 0xFFAA00;
        bar.data = {{"actionMessage", "OnHeader"}};
        headers.push_back(bar);
    }
    expectRoundTrips<HeaderBarData>(headers, [](HeaderBarData& r) {
        // The rows start with one entry in data and come back with seven: that one plus the six
        // typed elements. The texts are derived from each row's own fields; for state 3 this gives
        // color "-16777216", glowIcon "true" and showButton "false".
        r.data = {{"actionMessage", "OnHeader"},
                  {"buttonText", r.buttonText},
                  {"color", std::to_string(r.color)},
                  {"glowIcon", r.glowIcon ? "true" : "false"},
                  {"headerBarState", std::to_string(r.headerBarState)},
                  {"progress", r.progress},
                  {"showButton", r.showButton ? "true" : "false"}};
    });

    expectRoundTrips<DockData>({DockData(), with<DockData>([](DockData& d) {
                                    d.showCount = false;
                                    // Together with the rows around it this tries the default 0, a
                                    // negative count and 2147483647, the largest 32-bit int.
                                    d.count = -3;
                                }),
                                with<DockData>([](DockData& d) { d.count = 2147483647; })});
    // Index 0 must be told apart from the default -1. The second record has it the other way
    // round: -1 is written out and has to be read as a number, because a missing index would give
    // 0.
    expectRoundTrips<PinData>({with<PinData>([](PinData& p) { p.index = 0; }), with<PinData>([](PinData& p) {
                                   p.type = PinData::PinType::error;
                                   p.index = -1;
                               })});
}

// --- reading odd and partial XML ----------------------------------------------

template <typename Record>
struct ReadCase {
    const char* label;
    std::string xml;
    Record expected;
};

template <typename Record>
void expectReads(const std::vector<ReadCase<Record>>& cases)
{
    for (const ReadCase<Record>& c : cases) {
        // Constructing the record from the text is the read under test. The expected records are
        // built by with(), so a field a row does not mention is required to hold its default.
        EXPECT_EQ(fieldsOf(Record(c.xml)), fieldsOf(c.expected)) << c.label;
    }
}

TEST(RecordsRead, ReceiverBlockIsFoundAnywhereAndOnlyWhatIsThereIsTaken)
{
    expectReads<StatusBarData>({
        {"no block", "<StatusBar><message>m</message></StatusBar>",
         with<StatusBarData>([](StatusBarData& r) { r.message = "m"; })},
        {"block with only id",
         "<StatusBar><ActionReceiverClientInfo><id>A</id></ActionReceiverClientInfo></StatusBar>",
         with<StatusBarData>([](StatusBarData& r) { r.actionReceiverClientInfo.id = "A"; })},
        {"two blocks: the first in document order",
         "<StatusBar><x><ActionReceiverClientInfo><id>1</id><version>v1</version>"
         "<instanceId>i1</instanceId></ActionReceiverClientInfo></x>"
         "<ActionReceiverClientInfo><id>2</id><version>v2</version><instanceId>i2</instanceId>"
         "</ActionReceiverClientInfo></StatusBar>",
         with<StatusBarData>([](StatusBarData& r) {
             // The first block sits one level deeper, inside x, yet it wins over the later direct
             // child of the root. Document order decides, not depth, and the three texts come from
             // the same block.
             r.actionReceiverClientInfo = {"1", "v1", "i1"};
         })},
    });
}

TEST(RecordsRead, AlertDataTakesOnlyItsOwnRootButTheReceiverFromAnywhere)
{
    expectReads<AlertData>({
        {"not XML", "<AlertData><showIcon>true", AlertData()},
        {"titleText is not read", "<AlertData><titleText>T</titleText></AlertData>", AlertData()},
        {"other root: fields default, receiver found",
         "<Other><alertText>x</alertText><deep><ActionReceiverClientInfo><id>A</id>"
         "<version>1</version><instanceId>I</instanceId></ActionReceiverClientInfo></deep>"
         "</Other>",
         with<AlertData>([](AlertData& r) {
             // alertText keeps its default because the root has another name, but the receiver is
             // looked up without regard to the root and is found inside deep.
             r.actionReceiverClientInfo = {"A", "1", "I"};
         })},
        {"only visibilityState signin", "<AlertData><visibilityState>signin</visibilityState></AlertData>",
         with<AlertData>([](AlertData& r) { r.visibilityState = AlertData::ScrimType::signin; })},
        {"texts differing in case fall back",
         "<AlertData><iconType>Warn</iconType><visibilityState>Modal</visibilityState>"
         "<showIcon>TRUE</showIcon></AlertData>",
         AlertData()},
    });
}

TEST(RecordsRead, AlertWithListEntriesTakeFirstChildAndIgnoreOthers)
{
    // Sets only the two fields these rows vary. The lambdas below can capture it by reference
    // because with() runs them at once and does not keep them.
    auto entry = [](const std::string& heading, MessageDetails::AlertTextIcon icon) {
        MessageDetails details;
        details.heading = heading;
        details.iconType = icon;
        return details;
    };
    expectReads<AlertWithListData>({
        {"not XML", "AlertWithList", AlertWithListData()},
        {"entry without iconType is none, with empty iconType is warning; App reads as 4",
         "<AlertWithList><iconType>App</iconType><messages>"
         "<message><heading>a</heading></message>"
         "<message><heading>b</heading><iconType/></message>"
         "</messages></AlertWithList>",
         with<AlertWithListData>([&](AlertWithListData& r) {
             r.iconType = AlertWithListData::AlertWithListIconType::App;
             // Two different paths: without an iconType element the entry keeps its default, none,
             // while an empty element goes through the converter, whose fallback is warning.
             r.messages = {entry("a", MessageDetails::AlertTextIcon::none),
                           entry("b", MessageDetails::AlertTextIcon::warning)};
         })},
        {"two headings: the first; unknown children ignored",
         "<AlertWithList><messages><message><heading>first</heading><heading>second</heading>"
         "<title>t</title><iconType>none</iconType></message></messages></AlertWithList>",
         with<AlertWithListData>([&](AlertWithListData& r) {
             r.messages = {entry("first", MessageDetails::AlertTextIcon::none)};
         })},
        {"messages under another root contribute nothing",
         "<Other><messages><message><heading>x</heading></message></messages></Other>", AlertWithListData()},
    });
}

TEST(RecordsRead, MissingTypedElementsGiveTheEmptyTextsValueNotTheDefault)
{
    expectReads<StatusBarData>({
        {"image pause, no actionType", "<StatusBar><imageType>pause</imageType></StatusBar>",
         with<StatusBarData>([](StatusBarData& r) { r.imageType = StatusBarData::ImageType::pause; })},
    });
    // Three outcomes for showCount: text that does not parse leaves the default true, a Dock
    // without the element gives false, and the text "true" gives true. In the last row the count
    // skips the leading space and stops at the first letter, so " -12abc" reads as -12.
    expectReads<DockData>({
        {"not XML keeps true", "not xml", DockData()},
        {"empty Dock gives false", "<Dock/>", with<DockData>([](DockData& r) { r.showCount = false; })},
        {"count read as a leading number", "<Dock><showCount>true</showCount><count> -12abc</count></Dock>",
         with<DockData>([](DockData& r) { r.count = -12; })},
    });
    // The unclosed element in the first row fails to parse, so the constructor leaves the default
    // index -1. Once the document parses, a missing index reads as 0, which is why the second row
    // sets it explicitly.
    expectReads<PinData>({
        {"not XML keeps -1", "<PinData>", PinData()},
        {"type error, no index gives 0", "<PinData><type>error</type></PinData>",
         with<PinData>([](PinData& r) {
             r.type = PinData::PinType::error;
             r.index = 0;
         })},
        {"index 2 followed by letters", "<PinData><index>2abc</index></PinData>",
         with<PinData>([](PinData& r) { r.index = 2; })},
    });
}

TEST(RecordsRead, HeaderBarKeepsEveryRootChildAndReadsOnlyFourStates)
{
    // Shared by the expectation of the first row below. It holds the raw texts, so headerBarState
    // stays "4" here although the typed field reads 0, and of the two actionMessage elements the
    // first one, "Go", is kept.
    const std::map<std::string, std::string> children = {
        {"actionMessage", "Go"}, {"headerBarState", "4"}, {"showButton", "true"}};
    expectReads<HeaderBarData>({
        {"state 4 reads 0, no glowIcon gives false",
         "<HeaderBar><showButton>true</showButton><headerBarState>4</headerBarState>"
         "<actionMessage>Go</actionMessage><actionMessage>ignored</actionMessage></HeaderBar>",
         with<HeaderBarData>([&](HeaderBarData& r) {
             r.showButton = true;
             r.data = children;
         })},
        {"state 01 reads 0", "<HeaderBar><headerBarState>01</headerBarState></HeaderBar>",
         with<HeaderBarData>([](HeaderBarData& r) {
             // The state is matched as text and not as a number: "01" is not "1" and gives 0,
             // while data still keeps the text as it was read.
             r.data = {{"headerBarState", "01"}};
         })},
        {"state 3 and a colour",
         "<HeaderBar><headerBarState>3</headerBarState><color>255</color></HeaderBar>",
         with<HeaderBarData>([](HeaderBarData& r) {
             r.headerBarState = 3;
             r.color = 255;
             r.data = {{"color", "255"}, {"headerBarState", "3"}};
         })},
        {"data taken from any root, typed fields only from HeaderBar",
         "<Other><progress>9</progress></Other>", with<HeaderBarData>([](HeaderBarData& r) {
             // progress arrives in data, but the typed progress field stays empty, because that
             // one is filled only under a HeaderBar root.
             r.data = {{"progress", "9"}};
         })},
    });
}

TEST(HeaderBarData, GetDataAnswersFromDataOrWithOneSharedEmptyText)
{
    HeaderBarData withReceiver("<HeaderBar><actionMessage>OnHeader</actionMessage></HeaderBar>");
    EXPECT_TRUE(withReceiver.hasActionReceiver());
    EXPECT_EQ(withReceiver.getData("actionMessage"), "OnHeader");

    HeaderBarData other;
    EXPECT_FALSE(other.hasActionReceiver());
    EXPECT_EQ(other.getData("actionMessage"), "");
    // Compares addresses, not texts. getData returns a reference, and for a missing key two
    // separate records must hand out the same empty string, which therefore belongs to neither of
    // them.
    EXPECT_EQ(&other.getData("missing"), &withReceiver.getData("missing"));

    HeaderBarData emptyAction("<HeaderBar><actionMessage/></HeaderBar>");
    // The element is present but its text is empty, so being listed under the key is not enough: a
    // receiver counts only when actionMessage has some text.
    EXPECT_FALSE(emptyAction.hasActionReceiver());
}

TEST(AlertWithListData, AddMessageDetailsAppendsCopies)
{
    AlertWithListData alert;
    MessageDetails entry;
    entry.heading = "h";
    alert.addMessageDetails(entry);
    alert.addMessageDetails(entry);
    // Changed after both calls on purpose. If the alert kept a reference to the caller's entry,
    // the stored headings would change with it.
    entry.heading = "changed afterwards";
    // An ASSERT, because the lines below index both elements and must not run on a shorter list.
    ASSERT_EQ(alert.messages.size(), 2u);
    EXPECT_EQ(alert.messages[0].heading, "h");
    EXPECT_EQ(fieldsOf(alert.messages[0]), fieldsOf(alert.messages[1]));
}

// --- converters and their fallbacks -------------------------------------------

struct FromTextCase {
    const char* converter;
    // Takes a modifiable string because the converters of the records do so themselves; a literal
    // or a const string cannot be passed.
    std::function<int(std::string&)> convert;
    std::vector<std::pair<std::string, int>> rows;
};

struct ToTextCase {
    const char* converter;
    // Takes a plain int so that rows can hold values without a name in the enumeration, such as 7
    // or -1.
    std::function<std::string(int)> convert;
    std::vector<std::pair<int, std::string>> rows;
};

template <typename Record, typename Enum>
std::function<int(std::string&)> fromText(Enum (Record::*convert)(std::string&))
{
    // The converters are ordinary member functions, so each call makes a default record to call
    // them on and nothing carries over from row to row. The member pointer is captured by value,
    // since the function returned here outlives the parameter.
    return [convert](std::string& text) {
        Record record;
        return static_cast<int>((record.*convert)(text));
    };
}

template <typename Record, typename Enum>
std::function<std::string(int)> toText(std::string (Record::*convert)(Enum))
{
    return [convert](int value) {
        Record record;
        // The cast does not check the value, which is what lets the tables below hand the
        // converters numbers outside the enumeration and see the fallback.
        return (record.*convert)(static_cast<Enum>(value));
    };
}

TEST(RecordConverters, TextsReadAsTheirValuesAndEverythingElseAsTheFallback)
{
    // Each table lists the known texts and then one or more unknown ones, including the empty
    // text; several differ from a known text only in case. The fallback depends on the enumeration
    // and is not always 0: an unknown scrim gives 3, an unknown alert type 1.
    const std::vector<FromTextCase> cases = {
        {"AlertIconType",
         fromText(&AlertData::getAlertIconTypeFromString),
         {{"warn", 0}, {"panel", 1}, {"Warn", 1}, {"", 1}}},
        {"ScrimType",
         fromText(&AlertData::getScrimTypeFromString),
         {{"modal", 0},
          {"hide_modal", 1},
          {"hide_no_network", 2},
          {"no_network", 3},
          {"signin", 4},
          {"generic", 5},
          {"no_network_retryafter", 6},
          {"Modal", 3},
          {"", 3}}},
        {"AlertType",
         fromText(&AlertWithListData::getAlertTypeFromString),
         {{"float", 0},
          {"modal", 1},
          {"modal_noTitle", 2},
          {"modal_noTitle_float", 3},
          {"Float", 1},
          {"", 1}}},
        {"AlertWithListIconType",
         fromText(&AlertWithListData::getIconTypeFromString),
         {{"AppsError", 0}, {"FontsError", 1}, {"FilesError", 2}, {"App", 4}, {"app", 0}, {"", 0}}},
        {"AlertTextIcon",
         fromText(&AlertWithListData::getIconTextTypeFromString),
         {{"none", 0}, {"warning", 1}, {"None", 1}, {"", 1}}},
        {"ImageType",
         fromText(&StatusBarData::getImageTypeFromString),
         {{"none", 0}, {"spinner", 1}, {"pause", 2}, {"resume", 0}, {"", 0}}},
        {"ActionType",
         fromText(&StatusBarData::getActionTypeFromString),
         {{"none", 0}, {"pause", 1}, {"resume", 2}, {"text", 3}, {"spinner", 0}, {"", 0}}},
        {"PinType",
         fromText(&PinData::getPinTypeFromString),
         {{"none", 0}, {"error", 1}, {"Error", 0}, {"", 0}}},
    };
    for (const FromTextCase& c : cases) {
        // Copies the row, unlike the loop in the next test: the converter needs a modifiable
        // string and the table is const.
        for (auto row : c.rows) {
            EXPECT_EQ(c.convert(row.first), row.second) << c.converter << " \"" << row.first << "\"";
        }
    }
}

TEST(RecordConverters, ValuesWriteAsTheirTextsAndEverythingElseAsTheFallback)
{
    // The reverse direction with the same numbers. The fallbacks agree between the two tables: an
    // unknown scrim text reads as 3, and an unknown scrim value is written as no_network, the text
    // of 3.
    const std::vector<ToTextCase> cases = {
        {"AlertIconType",
         toText(&AlertData::getStringOfAlertIconType),
         {{0, "warn"}, {1, "panel"}, {2, "panel"}, {-1, "panel"}}},
        {"ScrimType",
         toText(&AlertData::getStringOfScrimType),
         {{0, "modal"},
          {1, "hide_modal"},
          {2, "hide_no_network"},
          {3, "no_network"},
          {4, "signin"},
          {5, "generic"},
          {6, "no_network_retryafter"},
          {7, "no_network"},
          {-1, "no_network"}}},
        {"AlertType",
         toText(&AlertWithListData::getStringOfAlertType),
         {{0, "float"}, {1, "modal"}, {2, "modal_noTitle"}, {3, "modal_noTitle_float"}, {7, "modal"}}},
        {"AlertWithListIconType",
         toText(&AlertWithListData::getStringOfIconType),
         {{0, "AppsError"},
          {1, "FontsError"},
          {2, "FilesError"},
          {3, "AppsError"},
          {4, "App"},
          {5, "AppsError"}}},
        {"AlertTextIcon",
         toText(&AlertWithListData::getStringOfIconTextType),
         {{0, "none"}, {1, "warning"}, {2, "warning"}, {-1, "warning"}}},
        {"ImageType",
         toText(&StatusBarData::getStringOfImageType),
         {{0, "none"}, {1, "spinner"}, {2, "pause"}, {3, "none"}}},
        {"ActionType",
         toText(&StatusBarData::getStringOfActionType),
         {{0, "none"}, {1, "pause"}, {2, "resume"}, {3, "text"}, {4, "none"}}},
        {"PinType", toText(&PinData::getStringOfPinType), {{0, "none"}, {1, "error"}, {2, "none"}}},
    };
    for (const ToTextCase& c : cases) {
        for (const auto& row : c.rows) {
            EXPECT_EQ(c.convert(row.first), row.second) << c.converter << " " << row.first;
        }
    }
}

}  // namespace
