/* TrayNotificationData.h — one tray notification: icon, title, message,
 * the message sent back when the user acts on it, a context text, and the
 * applet that receives that action.
 *
 *   TrayNotificationData note;
 *   note.title = "Update ready";
 *   note.iconType = TrayNotificationData::NotificationIconType::app;
 *   note.onActionMessage = "OnUpdateClicked";
 *   std::string payload = note.toXmlString();   // <TrayNotificationData>...
 */
#ifndef VERDLES_CONTAINER_CLIENT_TRAYNOTIFICATIONDATA_H
#define VERDLES_CONTAINER_CLIENT_TRAYNOTIFICATIONDATA_H

#include <string>

#include <VerdlesPanel/container_client/ActionReceiverClientInfo.h>
#include <VerdlesPanel/utils/VerdlesExport.h>

class VERDLES_EXPORT TrayNotificationData {
public:
    /* The notification's icon. */
    enum class NotificationIconType : int { info = 0, warning = 1, error = 2, app = 3 };

    NotificationIconType iconType = NotificationIconType::info;  // the icon
    std::string message;                                         // the notification's text
    std::string title;                                           // its title
    std::string onActionMessage;                                 // the command sent back on a click
    std::string context;                                         // passed back with that command
    ActionReceiverClientInfo actionReceiverClientInfo;           // who receives the command
    bool contextHasLocalizationInfo = false;                     // context carries localization data

    TrayNotificationData();
    /* The defaults, then every field found in `xml` (not XML: the defaults). */
    explicit TrayNotificationData(const std::string& xml);

    /* The record as <TrayNotificationData/>; empty when the document cannot
       be made. */
    std::string toXmlString();

    /* Unknown texts read as info; unknown values write as "info". */
    NotificationIconType getIconTypeFromString(std::string& text);
    std::string getStringOfIconType(NotificationIconType value);
};

#endif  // VERDLES_CONTAINER_CLIENT_TRAYNOTIFICATIONDATA_H
