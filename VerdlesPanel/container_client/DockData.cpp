/*
 * Converts the dock badge record to and from XML through RecordXml. The reading paths and the
 * writing names must stay matched, or a written record would not read back.
 */
#include <VerdlesPanel/container_client/DockData.h>

#include <VerdlesPanel/container_client/internal/RecordXml.h>

DockData::DockData() = default;

DockData::DockData(const std::string& xml) : DockData()
{
    verdles::detail::RecordXml::read(*this, xml, [this](verdles::detail::RecordXml::Reader& in) {
        in.boolean("/Dock/showCount", showCount);
        in.integer("/Dock/count", count);
    });
}

std::string DockData::toXmlString()
{
    return verdles::detail::RecordXml::write("Dock", [this](verdles::detail::RecordXml::Element& out) {
        out.boolean("showCount", showCount);
        out.integer("count", count);
    });
}
