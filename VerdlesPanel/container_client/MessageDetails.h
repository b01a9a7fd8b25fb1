/* MessageDetails.h — one entry of the list an AlertWithListData carries:
 * heading, second line, link, icon and the action sent when the user acts
 * on the entry.
 *
 *   MessageDetails entry;
 *   entry.heading = "Report.pdf";
 *   entry.iconType = MessageDetails::AlertTextIcon::warning;
 *   alert.addMessageDetails(entry);
 */
#ifndef VERDLES_CONTAINER_CLIENT_MESSAGEDETAILS_H
#define VERDLES_CONTAINER_CLIENT_MESSAGEDETAILS_H

#include <string>

#include <VerdlesPanel/utils/VerdlesExport.h>

class VERDLES_EXPORT MessageDetails {
public:
    /* The icon before the entry. */
    enum class AlertTextIcon : int { none = 0, warning = 1 };

    std::string heading;                           // the entry's first line
    std::string subHeading;                        // its second line
    std::string linkText;                          // the text of its link
    std::string context;                           // passed back with onActionMessage
    std::string onActionMessage;                   // the command sent back on the link
    AlertTextIcon iconType = AlertTextIcon::none;  // the entry's icon
};

#endif  // VERDLES_CONTAINER_CLIENT_MESSAGEDETAILS_H
