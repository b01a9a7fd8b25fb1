/*
 * Carries a tray notification to and from XML, including the client that is to receive the click.
 * The parsing constructor and toXmlString use the same element names under the root
 * TrayNotificationData, though in a different order, since reading goes by path. One icon table
 * serves both of them and the two string conversion methods.
 */
#include <VerdlesPanel/container_client/TrayNotificationData.h>

#include <VerdlesPanel/container_client/internal/RecordXml.h>

namespace {

constexpr RecordXml::EnumText kIconTypeTexts[] = {
    {0, "info"},
    {1, "warning"},
    {2, "error"},
    {3, "app"},
};
// Fallback 0: an icon text not listed, say "alert", reads as "info".
constexpr RecordXml::EnumTable kIconTypes(kIconTypeTexts, 0);

}  // namespace

TrayNotificationData::TrayNotificationData() = default;

TrayNotificationData::TrayNotificationData(const std::string& xml) : TrayNotificationData()
{
    RecordXml::read(*this, xml, [this](RecordXml::Reader& in) {
        // The receiver goes through a call of its own, paired with out.receiver in toXmlString, so
        // the two must be kept or removed together.
        in.receiver(actionReceiverClientInfo);
        in.text("/TrayNotificationData/onActionMessage", onActionMessage);
        in.text("/TrayNotificationData/context", context);
        in.enumeration("/TrayNotificationData/iconType", iconType, kIconTypes);
        in.text("/TrayNotificationData/message", message);
        in.text("/TrayNotificationData/title", title);
        in.boolean("/TrayNotificationData/contextHasLocalizationInfo", contextHasLocalizationInfo);
    });
}

std::string TrayNotificationData::toXmlString()
{
    return RecordXml::write("TrayNotificationData", [this](RecordXml::Element& out) {
        out.enumeration("iconType", iconType, kIconTypes);
        out.text("title", title);
        out.text("message", message);
        out.text("onActionMessage", onActionMessage);
        out.text("context", context);
        out.boolean("contextHasLocalizationInfo", contextHasLocalizationInfo);
        out.receiver(actionReceiverClientInfo);
    });
}

TrayNotificationData::NotificationIconType TrayNotificationData::getIconTypeFromString(
    std::string& text)
{
    // The table's number is cast to the enum, so reordering the enumerators without the table
    // would change the meaning of received texts.
    return kIconTypes.fromText<NotificationIconType>(text);
}

std::string TrayNotificationData::getStringOfIconType(NotificationIconType value)
{
    return kIconTypes.toText(value);
}
