/*
 * Reads and writes an alert with its list of entries. The constructor first tries a streaming
 * reader that fills the record in one pass; when that reader asks for a document, a second one
 * looks the same fields up by path. Both turn a list entry into a MessageDetails through
 * entryFromChildren and share the text tables with toXmlString, so a new field has to be added to
 * both readers and to the writer.
 */
#include <VerdlesPanel/container_client/AlertWithListData.h>

#include <exception>
#include <iterator>
#include <map>
#include <new>
#include <utility>
#include <vector>

#include <VerdlesPanel/container_client/internal/AlertWithListReading.h>
#include <VerdlesPanel/container_client/internal/RecordXml.h>
#include <VerdlesPanel/utils/XMLRecordReader.h>

namespace {

constexpr verdles::detail::RecordXml::EnumText kAlertTypeTexts[] = {
    {0, "float"},
    {1, "modal"},
    {2, "modal_noTitle"},
    {3, "modal_noTitle_float"},
};
// The 1 makes modal the fallback for a text or value outside the table.
constexpr verdles::detail::RecordXml::EnumTable kAlertTypes(kAlertTypeTexts, 1);

// The values skip 3, so the fourth row holds value 4 and a row's position must not be taken for
// its value.
constexpr verdles::detail::RecordXml::EnumText kIconTypeTexts[] = {
    {0, "AppsError"},
    {1, "FontsError"},
    {2, "FilesError"},
    {4, "App"},
};
constexpr verdles::detail::RecordXml::EnumTable kIconTypes(kIconTypeTexts, 0);

constexpr verdles::detail::RecordXml::EnumText kTextIconTexts[] = {
    {0, "none"},
    {1, "warning"},
};
// The 1 makes warning the fallback, so "none" is the one text that reads as none.
constexpr verdles::detail::RecordXml::EnumTable kTextIcons(kTextIconTexts, 1);

// The children of one list entry, in the order of kEntryFields; the text
// fields come first, the entry's iconType last.
const char* const kEntryNames[] = {"heading", "subHeading",      "linkText",
                                   "context", "onActionMessage", "iconType"};
// Runs parallel to the first five names in kEntryNames: index 2 pairs "linkText" with linkText.
// Reordering one array without the other would put texts into the wrong fields.
std::string MessageDetails::*const kEntryFields[] = {
    &MessageDetails::heading, &MessageDetails::subHeading,      &MessageDetails::linkText,
    &MessageDetails::context, &MessageDetails::onActionMessage,
};
// Both the index of "iconType" in kEntryNames and the number of text fields before it. A sixth
// text field would go in front of "iconType" in the names, at the end of kEntryFields, and raise
// this to 6.
constexpr std::size_t kIconTypeChild = 5;

// Builds one entry from two parallel arrays, values and found, both indexed like kEntryNames. A
// child that was not found leaves its field at the MessageDetails default.
MessageDetails entryFromChildren(std::string* values, const bool* found)
{
    MessageDetails entry;
    for (std::size_t i = 0; i < kIconTypeChild; ++i) {
        if (found[i]) {
            // The text is moved out of the caller's array, so values[i] must not be relied on
            // afterwards.
            entry.*kEntryFields[i] = std::move(values[i]);
        }
    }
    // An absent iconType keeps the entry's default, whereas one that is present with an unknown
    // text becomes warning.
    if (found[kIconTypeChild]) {
        entry.iconType = kTextIcons.fromText<MessageDetails::AlertTextIcon>(values[kIconTypeChild]);
    }
    return entry;
}

// Adds one message element to the list. iconType is written before context here, although it comes
// last in kEntryNames.
void writeEntry(verdles::detail::RecordXml::Element& messages, const MessageDetails& entry)
{
    verdles::detail::RecordXml::Element out = messages.child("message");
    out.text("heading", entry.heading);
    out.text("subHeading", entry.subHeading);
    out.text("linkText", entry.linkText);
    out.enumeration("iconType", entry.iconType, kTextIcons);
    out.text("context", entry.context);
    out.text("onActionMessage", entry.onActionMessage);
}

}  // namespace

namespace verdles::detail {

// Returns false just when the reader asks for a document, and the record is then still untouched.
// True means that the work is finished, also when nothing could be read and the record keeps its
// defaults.
bool ReadAlertWithListInOnePass(AlertWithListData& record, const std::string& xml) noexcept
{
    using Field = PelixUtils::XMLRecordReader::Field;
    // The root's children, in the order of kRootNames.
    enum {
        // The enumerators count from 0 and index both kRootNames and fields; rootFields stands
        // last and so equals their number, 13. A new child must be inserted at the same place in
        // the enum and in kRootNames.
        heading,
        title,
        subHeading,
        picture,
        linkText,
        iconType,
        type,
        onAction,
        sendViaMainThread,
        context,
        okText,
        cancelText,
        tertiaryText,
        rootFields
    };
    static const char* const kRootNames[rootFields] = {
        "heading",  "title",      "subHeading",        "picture",           "linkText",
        "iconType", "type",       "onActionMessage",   "sendViaMainThread", "context",
        "okText",   "cancelText", "tertiatyButtonText"};
    try {
        Field fields[rootFields];
        for (int i = 0; i < rootFields; ++i) {
            fields[i].name = kRootNames[i];
        }
        Field receiver[] = {{"id"}, {"version"}, {"instanceId"}};
        // Entries gather here and not in the record, so a reading that is given up halfway leaves
        // no partial list behind.
        std::vector<MessageDetails> entries;
        PelixUtils::XMLRecordReader in("AlertWithList");
        // The three registrations tell the reader what to collect and must come before read().
        // fields, receiver and entries are filled through them, so they have to outlive that call.
        in.rootChildren(fields, rootFields);
        in.childrenOfAny("ActionReceiverClientInfo", receiver, 3);
        in.entries("messages", "message", kEntryNames, std::size(kEntryNames),
                   [&entries](std::string* values, const bool* found) {
                       entries.push_back(entryFromChildren(values, found));
                   });
        const PelixUtils::XMLRecordReader::Result result = in.read(xml);
        if (result == PelixUtils::XMLRecordReader::Result::needsDocument) {
            return false;
        }
        // With any other result the assignments are skipped and the record stays as the caller
        // passed it, which is the defaults when called from the constructor.
        if (result == PelixUtils::XMLRecordReader::Result::read) {
            receiver[0].assignTo(record.actionReceiverClientInfo.id);
            receiver[1].assignTo(record.actionReceiverClientInfo.version);
            receiver[2].assignTo(record.actionReceiverClientInfo.instanceId);
            fields[heading].assignTo(record.heading);
            fields[title].assignTo(record.title);
            fields[subHeading].assignTo(record.subHeading);
            fields[picture].assignTo(record.picture);
            fields[linkText].assignTo(record.linkText);
            // Assigned without asking whether the element was found. That fits because the table's
            // fallback, AppsError, is also the member's default; the same holds for type and modal
            // below.
            record.iconType =
                kIconTypes.fromText<AlertWithListData::AlertWithListIconType>(fields[iconType].text());
            record.type = kAlertTypes.fromText<AlertWithListData::AlertType>(fields[type].text());
            fields[onAction].assignTo(record.onActionMessage);
            // An exact comparison: "TRUE" or "1" gives false.
            record.sendViaMainThread = fields[sendViaMainThread].text() == "true";
            fields[context].assignTo(record.context);
            fields[okText].assignTo(record.okText);
            fields[cancelText].assignTo(record.cancelText);
            fields[tertiaryText].assignTo(record.tertiatyButtonText);
            // Replaces the whole list, unlike the document reader, which appends to it.
            record.messages = std::move(entries);
        }
        return true;
    } catch (const std::exception&) {
        // An exception may come after some fields were assigned, so the record goes back to its
        // defaults. Returning true keeps the constructor from starting the second reader.
        record = AlertWithListData();
        return true;
    }
}

// Fills the record by looking up absolute paths in a parsed document. Entries are appended to
// record.messages, so the record should come in with an empty list, as it does from the
// constructor.
void ReadAlertWithListFromDocument(AlertWithListData& record, const std::string& xml) noexcept
{
    RecordXml::read(record, xml, [&record](RecordXml::Reader& in) {
        in.receiver(record.actionReceiverClientInfo);
        in.text("/AlertWithList/heading", record.heading);
        in.text("/AlertWithList/title", record.title);
        in.text("/AlertWithList/subHeading", record.subHeading);
        in.text("/AlertWithList/picture", record.picture);
        in.text("/AlertWithList/linkText", record.linkText);
        in.enumeration("/AlertWithList/iconType", record.iconType, kIconTypes);
        in.enumeration("/AlertWithList/type", record.type, kAlertTypes);
        in.text("/AlertWithList/onActionMessage", record.onActionMessage);
        in.boolean("/AlertWithList/sendViaMainThread", record.sendViaMainThread);
        // Hands over the same values and found arrays as the one-pass reader, in kEntryNames
        // order, which is why both can use entryFromChildren.
        in.namedChildrenOfEach("/AlertWithList/messages/message", kEntryNames,
                               [&record](std::string* values, const bool* found) {
                                   record.messages.push_back(entryFromChildren(values, found));
                               });
        in.text("/AlertWithList/context", record.context);
        in.text("/AlertWithList/okText", record.okText);
        in.text("/AlertWithList/cancelText", record.cancelText);
        in.text("/AlertWithList/tertiatyButtonText", record.tertiatyButtonText);
    });
}

}  // namespace verdles::detail

AlertWithListData::AlertWithListData() = default;

AlertWithListData::AlertWithListData(const std::string& xml) : AlertWithListData()
{
    // The defaults are already set by the delegated constructor, so whichever reader runs has to
    // store just what it finds.
    if (!verdles::detail::ReadAlertWithListInOnePass(*this, xml)) {
        verdles::detail::ReadAlertWithListFromDocument(*this, xml);
    }
}

std::string AlertWithListData::toXmlString()
{
    return verdles::detail::RecordXml::write(
        "AlertWithList", [this](verdles::detail::RecordXml::Element& out) {
            // The order of these calls is the order of the elements in the text; it differs from
            // the order in which the readers name the fields.
            out.enumeration("type", type, kAlertTypes);
            out.text("title", title);
            out.text("heading", heading);
            out.text("subHeading", subHeading);
            out.text("picture", picture);
            out.text("linkText", linkText);
            out.enumeration("iconType", iconType, kIconTypes);
            out.text("onActionMessage", onActionMessage);
            out.boolean("sendViaMainThread", sendViaMainThread);
            out.text("context", context);
            out.receiver(actionReceiverClientInfo);  // between context and okText
            out.text("okText", okText);
            out.text("cancelText", cancelText);
            out.text("tertiatyButtonText", tertiatyButtonText);
            // Created before the loop, so an alert without entries still gets an empty messages
            // element.
            verdles::detail::RecordXml::Element list = out.child("messages");
            for (const MessageDetails& entry : messages) {
                writeEntry(list, entry);
            }
        });
}

void AlertWithListData::addMessageDetails(MessageDetails& entry)
{
    try {
        messages.push_back(entry);
    } catch (const std::bad_alloc&) {
        // The list stays as it was.
    }
}

AlertWithListData::AlertType AlertWithListData::getAlertTypeFromString(std::string& text)
{
    return kAlertTypes.fromText<AlertType>(text);
}

std::string AlertWithListData::getStringOfAlertType(AlertType value)
{
    return kAlertTypes.toText(value);
}

AlertWithListData::AlertWithListIconType AlertWithListData::getIconTypeFromString(std::string& text)
{
    return kIconTypes.fromText<AlertWithListIconType>(text);
}

std::string AlertWithListData::getStringOfIconType(AlertWithListIconType value)
{
    return kIconTypes.toText(value);
}

// AlertTextIcon is an alias of the type in MessageDetails, so this conversion uses the same table
// as the iconType of a list entry.
AlertWithListData::AlertTextIcon AlertWithListData::getIconTextTypeFromString(std::string& text)
{
    return kTextIcons.fromText<AlertTextIcon>(text);
}

std::string AlertWithListData::getStringOfIconTextType(AlertTextIcon value)
{
    return kTextIcons.toText(value);
}
