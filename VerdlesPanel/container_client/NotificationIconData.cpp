/*
 * Converts the notification icon record to and from XML and maps its icon state to text. One table
 * serves both directions and the two public conversion methods, so a state's text is changed in
 * one place.
 */
#include <VerdlesPanel/container_client/NotificationIconData.h>

#include <VerdlesPanel/container_client/internal/RecordXml.h>

namespace {

// The numbers must equal the NotificationIconType enumerators. An enumerator added without a row
// here would be written as "normal" and read back as that.
constexpr verdles::detail::RecordXml::EnumText kIconTypeTexts[] = {
    {0, "sync"}, {1, "syncerror"}, {2, "syncpaused"}, {3, "offline"}, {4, "normal"},
};
// The second argument is the value for anything not in the table: 4, normal, so a text such as
// "busy" reads as normal.
constexpr verdles::detail::RecordXml::EnumTable kIconTypes(kIconTypeTexts, 4);

}  // namespace

NotificationIconData::NotificationIconData() = default;

NotificationIconData::NotificationIconData(const std::string& xml) : NotificationIconData()
{
    verdles::detail::RecordXml::read(*this, xml, [this](verdles::detail::RecordXml::Reader& in) {
        in.enumeration("/NotificationIconData/iconType", iconType, kIconTypes);
        in.boolean("/NotificationIconData/showCount", showCount);
        in.integer("/NotificationIconData/count", count);
    });
}

std::string NotificationIconData::toXmlString()
{
    return verdles::detail::RecordXml::write("NotificationIconData",
                                             [this](verdles::detail::RecordXml::Element& out) {
                                                 out.enumeration("iconType", iconType, kIconTypes);
                                                 out.boolean("showCount", showCount);
                                                 out.integer("count", count);
                                             });
}

NotificationIconData::NotificationIconType NotificationIconData::getIconTypeFromString(std::string& text)
{
    return kIconTypes.fromText<NotificationIconType>(text);
}

std::string NotificationIconData::getStringOfIconType(NotificationIconType value)
{
    return kIconTypes.toText(value);
}
