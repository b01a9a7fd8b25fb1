/*
 * Reads and writes one alert through a single list of its fields. The constructor passes a reader
 * to alertFields and toXmlString passes a writer, so element names and order are kept in one
 * place. The two text tables turn the enums into element texts and back, for the records and for
 * the public conversion methods alike.
 */
#include <VerdlesPanel/container_client/AlertData.h>

#include <VerdlesPanel/container_client/internal/RecordXml.h>

namespace {

constexpr verdles::detail::RecordXml::EnumText kIconTypeTexts[] = {
    {0, "warn"},
    {1, "panel"},
};
// The 1 picks panel as the fallback: "warn" reads as warn, while "Warning" reads as panel.
constexpr verdles::detail::RecordXml::EnumTable kIconTypes(kIconTypeTexts, 1);

constexpr verdles::detail::RecordXml::EnumText kScrimTypeTexts[] = {
    {0, "modal"},  {1, "hide_modal"}, {2, "hide_no_network"},       {3, "no_network"},
    {4, "signin"}, {5, "generic"},    {6, "no_network_retryafter"},
};
// The 3 picks no_network as the fallback, which is also the default of visibilityState.
constexpr verdles::detail::RecordXml::EnumTable kScrimTypes(kScrimTypeTexts, 3);

/* The elements of <AlertData>, in document order; `fields` reads or
   writes them. titleText is deliberately not read: a received alert has no
   title. */
template <typename Fields>
void alertFields(Fields& fields, AlertData& alert)
{
    fields.boolean("showIcon", alert.showIcon);
    fields.enumeration("iconType", alert.iconType, kIconTypes);
    fields.writtenOnly("titleText", alert.titleText);
    fields.text("alertText", alert.alertText);
    fields.boolean("isModal", alert.isModal);
    fields.text("onActionMessage", alert.onActionMessage);
    fields.text("context", alert.context);
    fields.text("okText", alert.okText);
    fields.text("cancelText", alert.cancelText);
    fields.enumeration("visibilityState", alert.visibilityState, kScrimTypes);
    fields.receiver(alert.actionReceiverClientInfo);
}

}  // namespace

AlertData::AlertData() = default;

AlertData::AlertData(const std::string& xml) : AlertData()
{
    // The lambda takes auto& because alertFields is a template that accepts whatever reader type
    // is handed in; a new field needs adding there once, not here and in toXmlString.
    verdles::detail::RecordXml::readFields(*this, xml, "AlertData",
                                           [this](auto& in) { alertFields(in, *this); });
}

std::string AlertData::toXmlString()
{
    return verdles::detail::RecordXml::write(
        "AlertData", [this](verdles::detail::RecordXml::Element& out) { alertFields(out, *this); });
}

// The parameter is a non-const reference, so a caller must pass a named string and not a literal.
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
