/*
 * Converts the navigation tab mark to and from XML and maps its type to text, with one table
 * behind both the XML fields and the public conversion methods.
 */
#include <VerdlesPanel/container_client/PinData.h>

#include <VerdlesPanel/container_client/internal/RecordXml.h>

namespace {

// The numbers must equal the PinType enumerators; a type without a row is written as the fallback
// row's text, "none".
constexpr verdles::detail::RecordXml::EnumText kPinTypeTexts[] = {
    {0, "none"},
    {1, "error"},
};
constexpr verdles::detail::RecordXml::EnumTable kPinTypes(kPinTypeTexts, 0);

}  // namespace

PinData::PinData() = default;

PinData::PinData(const std::string& xml) : PinData()
{
    verdles::detail::RecordXml::read(*this, xml, [this](verdles::detail::RecordXml::Reader& in) {
        in.enumeration("/PinData/type", type, kPinTypes);
        in.integer("/PinData/index", index);
    });
}

std::string PinData::toXmlString()
{
    return verdles::detail::RecordXml::write("PinData", [this](verdles::detail::RecordXml::Element& out) {
        out.enumeration("type", type, kPinTypes);
        // The index is written as held, so an unset one goes out as -1.
        out.integer("index", index);
    });
}

PinData::PinType PinData::getPinTypeFromString(std::string& text)
{
    return kPinTypes.fromText<PinType>(text);
}

std::string PinData::getStringOfPinType(PinType value)
{
    return kPinTypes.toText(value);
}
