/* DockData.h — the badge on the application's dock icon.
 *
 *   DockData dock;
 *   dock.count = 3;
 *   std::string payload = dock.toXmlString();   // <Dock><showCount>true</showCount>...
 *
 * A new record shows its count; read from XML, an absent showCount
 * element means false (text that is not XML keeps true).
 */
#ifndef VERDLES_CONTAINER_CLIENT_DOCKDATA_H
#define VERDLES_CONTAINER_CLIENT_DOCKDATA_H

#include <string>

#include <VerdlesPanel/utils/VerdlesExport.h>

class VERDLES_EXPORT DockData {
public:
    bool showCount = true;  // whether the badge shows
    int count = 0;          // the number on it

    DockData();
    /* The defaults, then both fields from `xml` (not XML: the defaults). */
    explicit DockData(const std::string& xml);

    /* The record as <Dock/>; empty when the document cannot be made. */
    std::string toXmlString();
};

#endif  // VERDLES_CONTAINER_CLIENT_DOCKDATA_H
