/*
 * Turns an alert record into XML and back. The parsing constructor and toXmlString name the same
 * elements under the root AlertData, so a name changed on one side must change on the other. Both
 * go through the two enum tables here, which also serve the string conversion methods, so a text
 * means the same value on the wire and in those calls.
 */
#include <VerdlesPanel/container_client/AlertData.h>

#include <VerdlesPanel/container_client/internal/RecordXml.h>

namespace {

constexpr RecordXml::EnumText kIconTypeTexts[] = {
    {0, "warn"},
    {1, "panel"},
};
// The second argument is the fallback value: an icon text outside the table reads as 1, "panel",
// not as the first row.
constexpr RecordXml::EnumTable kIconTypes(kIconTypeTexts, 1);

constexpr RecordXml::EnumText kScrimTypeTexts[] = {
    {0, "modal"},   {1, "hide_modal"}, {2, "hide_no_network"},       {3, "no_network"},
    {4, "signin"}, {5, "generic"},    {6, "no_network_retryafter"},
};
// Here the fallback is 3, so an unknown scrim text becomes "no_network". The numbers are cast to
// ScrimType by fromText, so they must stay in step with that enum.
constexpr RecordXml::EnumTable kScrimTypes(kScrimTypeTexts, 3);

}  // namespace

AlertData::AlertData() = default;

// Delegating to the default constructor puts the fields in their default state before reading
// starts.
AlertData::AlertData(const std::string& xml) : AlertData()
{
    // titleText is deliberately not read: a received alert has no title.
    RecordXml::read(*this, xml, [this](RecordXml::Reader& in) {
        in.receiver(actionReceiverClientInfo);
        in.boolean("/AlertData/showIcon", showIcon);
        in.enumeration("/AlertData/iconType", iconType, kIconTypes);
        in.enumeration("/AlertData/visibilityState", visibilityState, kScrimTypes);
        in.text("/AlertData/alertText", alertText);
        in.boolean("/AlertData/isModal", isModal);
        in.text("/AlertData/onActionMessage", onActionMessage);
        in.text("/AlertData/context", context);
        in.text("/AlertData/okText", okText);
        in.text("/AlertData/cancelText", cancelText);
    });
}

std::string AlertData::toXmlString()
{
    return RecordXml::write("AlertData", [this](RecordXml::Element& out) {
        out.boolean("showIcon", showIcon);
        out.enumeration("iconType", iconType, kIconTypes);
        out.text("titleText", titleText);
        out.text("alertText", alertText);
        out.boolean("isModal", isModal);
        out.text("onActionMessage", onActionMessage);
        out.text("context", context);
        out.text("okText", okText);
        out.text("cancelText", cancelText);
        out.enumeration("visibilityState", visibilityState, kScrimTypes);
        out.receiver(actionReceiverClientInfo);
    });
}

AlertData::AlertIconType AlertData::getAlertIconTypeFromString(std::string& text)
{
    return kIconTypes.fromText<AlertIconType>(text);
}

std::string AlertData::getStringOfAlertIconType(AlertIconType value)
{
    return kIconTypes.toText(value);
}

AlertData::ScrimType AlertData::getScrimTypeFromString(std::string& text)
{
    return kScrimTypes.fromText<ScrimType>(text);
}

std::string AlertData::getStringOfScrimType(ScrimType value)
{
    return kScrimTypes.toText(value);
}
