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
    enum class AlertTextIcon : int { none = 0, warning = 1 };

    std::string heading;
    std::string subHeading;
    std::string linkText;
    std::string context;
    std::string onActionMessage;
    AlertTextIcon iconType = AlertTextIcon::none;
};

#endif  // VERDLES_CONTAINER_CLIENT_MESSAGEDETAILS_H
