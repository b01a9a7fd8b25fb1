#include <VerdlesPanel/container_client/DockData.h>

#include <VerdlesPanel/container_client/internal/RecordXml.h>

DockData::DockData() = default;

DockData::DockData(const std::string& xml) : DockData()
{
    RecordXml::read(*this, xml, [this](RecordXml::Reader& in) {
        in.boolean("/Dock/showCount", showCount);
        in.integer("/Dock/count", count);
    });
}

std::string DockData::toXmlString()
{
    return RecordXml::write("Dock", [this](RecordXml::Element& out) {
        out.boolean("showCount", showCount);
        out.integer("count", count);
    });
}
