/*
 * Builds the sample input for the benchmarks. SampleAlert fills a record, SampleAlertText turns it
 * into XML, and EntriesForSize calls that repeatedly to find how many entries reach a wanted size.
 * SampleAlertTextOfSize joins these steps and keeps each result. The query table stands apart from
 * them and is read by position.
 */
#include "AlertWithListSample.h"

#include <map>

namespace bench {

// The order is part of the contract, since readers index this table by number; insert nothing in
// the middle without renumbering them.
const char* const kFieldQueries[16] = {
    "//ActionReceiverClientInfo/id",
    "//ActionReceiverClientInfo/version",
    "//ActionReceiverClientInfo/instanceId",
    "/AlertWithList/heading",
    "/AlertWithList/title",
    "/AlertWithList/subHeading",
    "/AlertWithList/picture",
    "/AlertWithList/linkText",
    "/AlertWithList/iconType",
    "/AlertWithList/type",
    "/AlertWithList/onActionMessage",
    "/AlertWithList/sendViaMainThread",
    "/AlertWithList/context",
    "/AlertWithList/okText",
    "/AlertWithList/cancelText",
    "/AlertWithList/tertiatyButtonText",
};

AlertWithListData SampleAlert(int entries)
{
    AlertWithListData alert;
    alert.type = AlertWithListData::AlertType::modal_noTitle;
    alert.title = "Some items could not be updated";
    alert.heading = "These applications need your attention";
    alert.subHeading = "Close them and try again, or skip them for now.";
    alert.picture = "alert-apps-warning";
    alert.iconType = AlertWithListData::AlertWithListIconType::FilesError;
    alert.onActionMessage = "AlertWithListAction";
    alert.context = "update-check-2024-05-17T10:22:31Z";
    alert.sendViaMainThread = true;
    alert.okText = "Try again";
    alert.cancelText = "Cancel";
    alert.tertiatyButtonText = "Skip";
    alert.linkText = "Learn more";
    alert.actionReceiverClientInfo.id = "VerdlesPanel_BL";
    alert.actionReceiverClientInfo.version = "1.0";
    alert.actionReceiverClientInfo.instanceId = "4F1C2A9E-6B0D-4E7A-9C51-2D8B7E3F0A11";
    for (int i = 0; i < entries; ++i) {
        MessageDetails entry;
        const std::string n = std::to_string(i + 1);
        entry.heading = "Application " + n + " is running";
        entry.subHeading = "Quit the application to continue";
        entry.linkText = "Show details";
        entry.context = "item-" + n;
        entry.onActionMessage = "QuitApplication";
        // Alternates so that both icon values occur: entries 1 and 3 warn, entry 2 has none.
        entry.iconType =
            i % 2 == 0 ? MessageDetails::AlertTextIcon::warning : MessageDetails::AlertTextIcon::none;
        alert.addMessageDetails(entry);
    }
    return alert;
}

std::string SampleAlertText(int entries)
{
    return SampleAlert(entries).toXmlString();
}

int EntriesForSize(std::size_t bytes)
{
    const std::size_t empty = SampleAlertText(0).size();
    const std::size_t perEntry = SampleAlertText(10).size() - empty;  // about the same for every entry
    // perEntry is the size of ten entries, hence the factor 10. If the empty text had 1000 bytes
    // and ten entries added 3000, a wanted 10000 would give 9000 * 10 / 3000 = 30.
    int entries = bytes > empty ? static_cast<int>((bytes - empty) * 10 / perEntry) : 0;
    // The estimate can miss either way, as longer entry numbers take more bytes and the division
    // rounds down. This loop removes surplus entries, the next adds lacking ones.
    while (entries > 0 && SampleAlertText(entries - 1).size() >= bytes) {
        --entries;
    }
    while (SampleAlertText(entries).size() < bytes) {
        ++entries;
    }
    return entries;
}

const std::string& SampleAlertTextOfSize(std::size_t bytes)
{
    // Map nodes stay in place when others are inserted, so references returned earlier remain
    // valid.
    static std::map<std::size_t, std::string> made;
    auto found = made.find(bytes);
    if (found == made.end()) {
        found = made.emplace(bytes, SampleAlertText(EntriesForSize(bytes))).first;
    }
    return found->second;
}

}  // namespace bench
