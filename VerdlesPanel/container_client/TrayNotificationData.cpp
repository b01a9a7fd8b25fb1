/*
 * Maps a tray notification to and from XML, with trayNotificationFields naming the elements once
 * for both directions. When reading in one pass, the list runs first to gather names and then to
 * fill the fields; when writing, it appends the elements in its own order.
 */
#include <VerdlesPanel/container_client/TrayNotificationData.h>

#include <VerdlesPanel/container_client/internal/RecordXml.h>

namespace {

constexpr verdles::detail::RecordXml::EnumText kIconTypeTexts[] = {
    {0, "info"},
    {1, "warning"},
    {2, "error"},
    {3, "app"},
};
constexpr verdles::detail::RecordXml::EnumTable kIconTypes(kIconTypeTexts, 0);

/* The elements of <TrayNotificationData>, in document order; `fields`
   reads or writes them. */
template <typename Fields>
void trayNotificationFields(Fields& fields, TrayNotificationData& notification)
{
    // Converted even when the element is absent: the empty text matches no entry and gives info.
    fields.enumeration("iconType", notification.iconType, kIconTypes);
    fields.text("title", notification.title);
    fields.text("message", notification.message);
    fields.text("onActionMessage", notification.onActionMessage);
    fields.text("context", notification.context);
    // Only the exact text "true" gives true; "1" or an absent element gives false.
    fields.boolean("contextHasLocalizationInfo", notification.contextHasLocalizationInfo);
    fields.receiver(notification.actionReceiverClientInfo);
}

}  // namespace

TrayNotificationData::TrayNotificationData() = default;

TrayNotificationData::TrayNotificationData(const std::string& xml) : TrayNotificationData()
{
    // Text fields without an element keep the defaults set by the delegated constructor; an
    // exception midway resets the whole record.
    verdles::detail::RecordXml::readFields(*this, xml, "TrayNotificationData",
                                           [this](auto& in) { trayNotificationFields(in, *this); });
}

std::string TrayNotificationData::toXmlString()
{
    return verdles::detail::RecordXml::write(
        "TrayNotificationData",
        [this](verdles::detail::RecordXml::Element& out) { trayNotificationFields(out, *this); });
}

TrayNotificationData::NotificationIconType TrayNotificationData::getIconTypeFromString(std::string& text)
{
    return kIconTypes.fromText<NotificationIconType>(text);
}

std::string TrayNotificationData::getStringOfIconType(NotificationIconType value)
{
    return kIconTypes.toText(value);
}
