/*
 * Converts a status bar record to and from XML through one field list, statusBarFields. The
 * reading constructor and toXmlString both hand that list to RecordXml, so an element renamed
 * there changes in both directions at once. The enum tables serve the list and the public text
 * conversions.
 */
#include <VerdlesPanel/container_client/StatusBarData.h>

#include <VerdlesPanel/container_client/internal/RecordXml.h>

namespace {

constexpr verdles::detail::RecordXml::EnumText kImageTypeTexts[] = {
    {0, "none"},
    {1, "spinner"},
    {2, "pause"},
};
// The 0 is the fallback: "gear" or an absent imageType gives none.
constexpr verdles::detail::RecordXml::EnumTable kImageTypes(kImageTypeTexts, 0);

// The numbers must match ActionType, as they are cast straight to it: "pause" is 1 here but 2
// among the images.
constexpr verdles::detail::RecordXml::EnumText kActionTypeTexts[] = {
    {0, "none"},
    {1, "pause"},
    {2, "resume"},
    {3, "text"},
};
constexpr verdles::detail::RecordXml::EnumTable kActionTypes(kActionTypeTexts, 0);

/* The elements of <StatusBar>, in document order; `fields` reads or
   writes them. */
template <typename Fields>
void statusBarFields(Fields& fields, StatusBarData& bar)
{
    // Call order fixes the order of the written elements; reading goes by name.
    fields.text("message", bar.message);
    fields.text("progress", bar.progress);
    fields.text("actionText", bar.actionText);
    fields.enumeration("imageType", bar.imageType, kImageTypes);
    fields.enumeration("actionType", bar.actionType, kActionTypes);
    fields.text("onActionMessage", bar.onActionMessage);
    fields.text("context", bar.context);
    fields.receiver(bar.actionReceiverClientInfo);
}

}  // namespace

StatusBarData::StatusBarData() = default;

StatusBarData::StatusBarData(const std::string& xml) : StatusBarData()
{
    verdles::detail::RecordXml::readFields(*this, xml, "StatusBar",
                                           [this](auto& in) { statusBarFields(in, *this); });
}

std::string StatusBarData::toXmlString()
{
    // The list runs again on a tree if the text writer refuses something, so it must not change
    // the record.
    return verdles::detail::RecordXml::write(
        "StatusBar", [this](verdles::detail::RecordXml::Element& out) { statusBarFields(out, *this); });
}

StatusBarData::ImageType StatusBarData::getImageTypeFromString(std::string& text)
{
    return kImageTypes.fromText<ImageType>(text);
}

std::string StatusBarData::getStringOfImageType(ImageType value)
{
    return kImageTypes.toText(value);
}

StatusBarData::ActionType StatusBarData::getActionTypeFromString(std::string& text)
{
    return kActionTypes.fromText<ActionType>(text);
}

std::string StatusBarData::getStringOfActionType(ActionType value)
{
    return kActionTypes.toText(value);
}
