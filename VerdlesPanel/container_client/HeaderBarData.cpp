#include <VerdlesPanel/container_client/HeaderBarData.h>

#include <VerdlesPanel/container_client/internal/RecordXml.h>

namespace {

// The state travels as one digit; anything else reads (and writes) as 0.
constexpr verdles::detail::RecordXml::EnumText kStateTexts[] = {
    {0, "0"},
    {1, "1"},
    {2, "2"},
    {3, "3"},
};
constexpr verdles::detail::RecordXml::EnumTable kStates(kStateTexts, 0);

/* The elements of <HeaderBar>, in document order: the free entries (read
   as every child of the root), then the named ones. `fields` reads or
   writes them. */
template <typename Fields>
void headerBarFields(Fields& fields, HeaderBarData& bar)
{
    fields.entries(bar.data);
    fields.text("progress", bar.progress);
    fields.boolean("showButton", bar.showButton);
    fields.text("buttonText", bar.buttonText);
    fields.boolean("glowIcon", bar.glowIcon);
    fields.integer("color", bar.color);
    fields.enumeration("headerBarState", bar.headerBarState, kStates);
}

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
    verdles::detail::RecordXml::readFields(*this, xml, "HeaderBar",
                                           [this](auto& in) { headerBarFields(in, *this); });
}

std::string HeaderBarData::toXmlString()
{
    return verdles::detail::RecordXml::write(
        "HeaderBar", [this](verdles::detail::RecordXml::Element& out) { headerBarFields(out, *this); });
}

const std::string& HeaderBarData::getData(const std::string& key) const
{
    auto found = data.find(key);
    return found != data.end() ? found->second : sharedEmptyText();
}

bool HeaderBarData::hasActionReceiver() const
{
    return !getData("actionMessage").empty();
}
