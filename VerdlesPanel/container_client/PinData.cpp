#include <VerdlesPanel/container_client/PinData.h>

#include <VerdlesPanel/container_client/internal/RecordXml.h>

namespace {

constexpr RecordXml::EnumText kPinTypeTexts[] = {
    {0, "none"},
    {1, "error"},
};
constexpr RecordXml::EnumTable kPinTypes(kPinTypeTexts, 0);

}  // namespace

PinData::PinData() = default;

PinData::PinData(const std::string& xml) : PinData()
{
    RecordXml::read(*this, xml, [this](RecordXml::Reader& in) {
        in.enumeration("/PinData/type", type, kPinTypes);
        in.integer("/PinData/index", index);
    });
}

std::string PinData::toXmlString()
{
    return RecordXml::write("PinData", [this](RecordXml::Element& out) {
        out.enumeration("type", type, kPinTypes);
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
