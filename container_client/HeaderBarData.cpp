/*
 * Reads and writes the header bar record, which mixes named fields with a free key and text map.
 * The parsing constructor fills the map from the root's children and then the named fields, and
 * toXmlString writes the map ahead of them. getData looks keys up in that map, and
 * hasActionReceiver is built on it.
 */
#include <VerdlesPanel/container_client/HeaderBarData.h>

#include <VerdlesPanel/container_client/internal/RecordXml.h>

namespace {

// The state travels as one digit; anything else reads (and writes) as 0.
constexpr RecordXml::EnumText kStateTexts[] = {
    {0, "0"},
    {1, "1"},
    {2, "2"},
    {3, "3"},
};
constexpr RecordXml::EnumTable kStates(kStateTexts, 0);

const std::string& sharedEmptyText()
{
    // A function-local static: initialised once, thread-safely, on first use.
    static const std::string empty;
    return empty;
}

}  // namespace

HeaderBarData::HeaderBarData() = default;

HeaderBarData::HeaderBarData(const std::string& xml) : HeaderBarData()
{
    RecordXml::read(*this, xml, [this](RecordXml::Reader& in) {
        // Keeps children that have no field of their own, such as actionMessage, within reach of
        // getData.
        data = in.rootChildren();
        in.text("/HeaderBar/progress", progress);
        in.boolean("/HeaderBar/showButton", showButton);
        in.text("/HeaderBar/buttonText", buttonText);
        in.boolean("/HeaderBar/glowIcon", glowIcon);
        in.integer("/HeaderBar/color", color);
        in.enumeration("/HeaderBar/headerBarState", headerBarState, kStates);
    });
}

std::string HeaderBarData::toXmlString()
{
    return RecordXml::write("HeaderBar", [this](RecordXml::Element& out) {
        out.entries(data);
        out.text("progress", progress);
        out.boolean("showButton", showButton);
        out.text("buttonText", buttonText);
        out.boolean("glowIcon", glowIcon);
        out.integer("color", color);
        out.enumeration("headerBarState", headerBarState, kStates);
    });
}

// Returns a reference, so a missing key needs a string that outlives the call. A found text is
// valid only while its map entry lives.
const std::string& HeaderBarData::getData(const std::string& key) const
{
    auto found = data.find(key);
    return found != data.end() ? found->second : sharedEmptyText();
}

bool HeaderBarData::hasActionReceiver() const
{
    // A missing actionMessage and an empty one both give false.
    return !getData("actionMessage").empty();
}
