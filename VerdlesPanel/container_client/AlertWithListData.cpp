#include <VerdlesPanel/container_client/AlertWithListData.h>

#include <map>
#include <new>

#include <VerdlesPanel/container_client/internal/RecordXml.h>

namespace {

constexpr verdles::detail::RecordXml::EnumText kAlertTypeTexts[] = {
    {0, "float"},
    {1, "modal"},
    {2, "modal_noTitle"},
    {3, "modal_noTitle_float"},
};
constexpr verdles::detail::RecordXml::EnumTable kAlertTypes(kAlertTypeTexts, 1);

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
constexpr verdles::detail::RecordXml::EnumTable kTextIcons(kTextIconTexts, 1);

// The children of one list entry, in the order of kEntryFields; the text
// fields come first, the entry's iconType last.
const char* const kEntryNames[] = {"heading", "subHeading",      "linkText",
                                   "context", "onActionMessage", "iconType"};
std::string MessageDetails::*const kEntryFields[] = {
    &MessageDetails::heading, &MessageDetails::subHeading,      &MessageDetails::linkText,
    &MessageDetails::context, &MessageDetails::onActionMessage,
};
constexpr std::size_t kIconTypeChild = 5;

MessageDetails entryFromChildren(std::string* values, const bool* found)
{
    MessageDetails entry;
    for (std::size_t i = 0; i < kIconTypeChild; ++i) {
        if (found[i]) {
            entry.*kEntryFields[i] = std::move(values[i]);
        }
    }
    if (found[kIconTypeChild]) {
        entry.iconType = kTextIcons.fromText<MessageDetails::AlertTextIcon>(values[kIconTypeChild]);
    }
    return entry;
}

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

AlertWithListData::AlertWithListData() = default;

AlertWithListData::AlertWithListData(const std::string& xml) : AlertWithListData()
{
    verdles::detail::RecordXml::read(*this, xml, [this](verdles::detail::RecordXml::Reader& in) {
        in.receiver(actionReceiverClientInfo);
        in.text("/AlertWithList/heading", heading);
        in.text("/AlertWithList/title", title);
        in.text("/AlertWithList/subHeading", subHeading);
        in.text("/AlertWithList/picture", picture);
        in.text("/AlertWithList/linkText", linkText);
        in.enumeration("/AlertWithList/iconType", iconType, kIconTypes);
        in.enumeration("/AlertWithList/type", type, kAlertTypes);
        in.text("/AlertWithList/onActionMessage", onActionMessage);
        in.boolean("/AlertWithList/sendViaMainThread", sendViaMainThread);
        in.namedChildrenOfEach("/AlertWithList/messages/message", kEntryNames,
                               [this](std::string* values, const bool* found) {
                                   messages.push_back(entryFromChildren(values, found));
                               });
        in.text("/AlertWithList/context", context);
        in.text("/AlertWithList/okText", okText);
        in.text("/AlertWithList/cancelText", cancelText);
        in.text("/AlertWithList/tertiatyButtonText", tertiatyButtonText);
    });
}

std::string AlertWithListData::toXmlString()
{
    return verdles::detail::RecordXml::write(
        "AlertWithList", [this](verdles::detail::RecordXml::Element& out) {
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

AlertWithListData::AlertTextIcon AlertWithListData::getIconTextTypeFromString(std::string& text)
{
    return kTextIcons.fromText<AlertTextIcon>(text);
}

std::string AlertWithListData::getStringOfIconTextType(AlertTextIcon value)
{
    return kTextIcons.toText(value);
}
