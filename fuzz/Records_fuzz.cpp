// Reads arbitrary text as one of the eight user-interface records (picked
// by the first byte), writes it and reads the written text again: the two
// records must have the same fields, compared by writing both. A header
// bar's `data` is left out of both: it keeps every child of whatever root
// was read, and is written before the typed elements, so an entry named
// like a typed field (from a foreign root) is read back in its place.
#include <cstddef>
#include <cstdint>
#include <string>

#include "FuzzInput.h"
#include <VerdlesPanel/container_client/AlertData.h>
#include <VerdlesPanel/container_client/AlertWithListData.h>
#include <VerdlesPanel/container_client/DockData.h>
#include <VerdlesPanel/container_client/HeaderBarData.h>
#include <VerdlesPanel/container_client/NotificationIconData.h>
#include <VerdlesPanel/container_client/PinData.h>
#include <VerdlesPanel/container_client/StatusBarData.h>
#include <VerdlesPanel/container_client/TrayNotificationData.h>

namespace {

template <typename Record>
void withoutExtraElements(Record&)
{}

template <>
void withoutExtraElements(HeaderBarData& record)
{
    record.data.clear();
}

template <typename Record>
void roundTrip(const std::string& xml)
{
    Record first(xml);
    withoutExtraElements(first);
    Record second(first.toXmlString());
    withoutExtraElements(second);
    fuzzinput::check(second.toXmlString() == first.toXmlString(),
                     "a written record reads back with the same fields");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size == 0) {
        return 0;
    }
    const std::string xml(reinterpret_cast<const char*>(data) + 1, size - 1);
    switch (data[0] % 8) {
    case 0: roundTrip<AlertData>(xml); break;
    case 1: roundTrip<AlertWithListData>(xml); break;
    case 2: roundTrip<DockData>(xml); break;
    case 3: roundTrip<HeaderBarData>(xml); break;
    case 4: roundTrip<PinData>(xml); break;
    case 5: roundTrip<StatusBarData>(xml); break;
    case 6: roundTrip<NotificationIconData>(xml); break;
    default: roundTrip<TrayNotificationData>(xml); break;
    }
    return 0;
}
