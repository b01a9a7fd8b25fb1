/* HeaderBarData.h — the container's header bar: progress, an optional
 * button, a glowing icon, a colour, a state, and any further elements the
 * sender adds in `data`.
 *
 *   HeaderBarData bar;
 *   bar.data["actionMessage"] = "OnHeaderButton";   // written before the typed elements
 *   bar.showButton = true;
 *   std::string payload = bar.toXmlString();        // <HeaderBar>...</HeaderBar>
 *
 * A record read from XML keeps every child of the root in `data`, the
 * typed ones included, so writing it again carries each typed element
 * twice: first as read, then with the field's current value.
 */
#ifndef VERDLES_CONTAINER_CLIENT_HEADERBARDATA_H
#define VERDLES_CONTAINER_CLIENT_HEADERBARDATA_H

#include <map>
#include <string>

#include <VerdlesPanel/utils/VerdlesExport.h>

class VERDLES_EXPORT HeaderBarData {
public:
    std::string progress;                     // the progress text
    bool showButton = false;                  // whether the bar has a button
    std::string buttonText;                   // its label
    int headerBarState = 0;                   // 0 to 3; the container gives them their meaning
    std::map<std::string, std::string> data;  // extra elements, name to text
    bool glowIcon = false;                    // whether the bar's icon glows
    int color = 0;                            // the bar's colour code, as the container numbers them

    HeaderBarData();
    /* The defaults, then `data` = every child of the root and the typed
       fields found in `xml` (not XML: the defaults). */
    explicit HeaderBarData(const std::string& xml);

    /* The record as <HeaderBar/>: the `data` entries in key order, then one
       child per typed field; empty when the document cannot be made. A
       headerBarState outside 0 to 3 is written as "0". */
    std::string toXmlString();

    /* The `data` entry for `key`, or a shared empty text that lives as long
       as the program. */
    const std::string& getData(const std::string& key) const;
    /* True when data holds a non-empty "actionMessage". */
    bool hasActionReceiver() const;
};

#endif  // VERDLES_CONTAINER_CLIENT_HEADERBARDATA_H
