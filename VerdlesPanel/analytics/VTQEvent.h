/* VTQEvent.h — one usage event for the container's analytics event
 * service: its codes, the user, and a list of named parameters.
 *
 *   Analytics::VTQEvent event;
 *   event.eventCode = "launch";
 *   event.addEventAttribute("source", "tray");
 *   std::string xml;
 *   if (event.toXMLString(xml)) ...   // <event><eventCode>launch</eventCode>...
 *
 * The record only produces the text; sending it is up to the caller.
 */
#ifndef VERDLES_ANALYTICS_VTQEVENT_H
#define VERDLES_ANALYTICS_VTQEVENT_H

#include <string>
#include <utility>
#include <vector>

#include <VerdlesPanel/utils/VerdlesExport.h>

namespace Analytics {

class VERDLES_EXPORT VTQEvent {
public:
    /* (name, value) in insertion order; a name may repeat. */
    std::vector<std::pair<std::string, std::string>> attributes;
    std::string eventCode;
    std::string eventSubCode;
    std::string userGuid;
    std::string eventReqActionCode;
    std::string userTID;  // passed through unchanged
    std::string blob;     // passed through unchanged

    /* Appends the pair; false, and nothing added, when either is null. */
    bool addEventAttribute(const char* name, const char* value);

    /* The event as <event/>: eventCode always, the other codes only when
       not empty, then eventParamData with one eventParam per attribute
       (value as text, name as its "name" attribute). True and `xml`
       replaced when the text was built; false with `xml` untouched. */
    bool toXMLString(std::string& xml) const;
};

}  // namespace Analytics

#endif  // VERDLES_ANALYTICS_VTQEVENT_H
