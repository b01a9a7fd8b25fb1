/*
 * Carries the status bar record to and from XML. The parsing constructor and toXmlString must
 * agree on element names under the root StatusBar. The image and action tables are shared by both
 * directions and by the string conversion methods, so one edit to a table changes them all.
 */
#include <VerdlesPanel/container_client/StatusBarData.h>

#include <VerdlesPanel/container_client/internal/RecordXml.h>

namespace {

constexpr RecordXml::EnumText kImageTypeTexts[] = {
    {0, "none"},
    {1, "spinner"},
    {2, "pause"},
};
// An image text outside the table falls back to 0, "none".
constexpr RecordXml::EnumTable kImageTypes(kImageTypeTexts, 0);

// These numbers are separate from the image table's: "pause" is 1 here but 2 there, so a value
// must be converted with its own table.
constexpr RecordXml::EnumText kActionTypeTexts[] = {
    {0, "none"},
    {1, "pause"},
    {2, "resume"},
    {3, "text"},
};
constexpr RecordXml::EnumTable kActionTypes(kActionTypeTexts, 0);

}  // namespace

StatusBarData::StatusBarData() = default;

StatusBarData::StatusBarData(const std::string& xml) : StatusBarData()
{
    RecordXml::read(*this, xml, [this](RecordXml::Reader& in) {
        in.receiver(actionReceiverClientInfo);
        in.text("/StatusBar/message", message);
        // Progress is kept as text in both directions; no number is parsed or checked here.
        in.text("/StatusBar/progress", progress);
        in.text("/StatusBar/actionText", actionText);
        in.enumeration("/StatusBar/imageType", imageType, kImageTypes);
        in.enumeration("/StatusBar/actionType", actionType, kActionTypes);
        in.text("/StatusBar/onActionMessage", onActionMessage);
        in.text("/StatusBar/context", context);
    });
}

std::string StatusBarData::toXmlString()
{
    return RecordXml::write("StatusBar", [this](RecordXml::Element& out) {
        out.text("message", message);
        out.text("progress", progress);
        out.text("actionText", actionText);
        out.enumeration("imageType", imageType, kImageTypes);
        out.enumeration("actionType", actionType, kActionTypes);
        out.text("onActionMessage", onActionMessage);
        out.text("context", context);
        out.receiver(actionReceiverClientInfo);
    });
}

// The parameter is a non-const reference, so callers must pass a named string; a literal does not
// bind.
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
