/* NotificationIconData.h — the state of the container's notification
 * (status) icon: which icon, and an optional count badge.
 *
 *   NotificationIconData icon;
 *   icon.iconType = NotificationIconData::NotificationIconType::syncerror;
 *   icon.showCount = true;
 *   icon.count = 2;
 *   std::string payload = icon.toXmlString();   // <NotificationIconData>...
 */
#ifndef VERDLES_CONTAINER_CLIENT_NOTIFICATIONICONDATA_H
#define VERDLES_CONTAINER_CLIENT_NOTIFICATIONICONDATA_H

#include <string>

#include <VerdlesPanel/utils/VerdlesExport.h>

class VERDLES_EXPORT NotificationIconData {
public:
    /* The states of the notification icon. */
    enum class NotificationIconType : int {
        sync = 0,
        syncerror = 1,
        syncpaused = 2,
        offline = 3,
        normal = 4
    };

    NotificationIconType iconType = NotificationIconType::normal;  // the icon's state
    bool showCount = false;                                        // whether the count shows
    int count = 0;                                                 // the count

    NotificationIconData();
    /* The defaults, then the three fields from `xml` (not XML: the defaults). */
    explicit NotificationIconData(const std::string& xml);

    /* The record as <NotificationIconData/>; empty when the document cannot
       be made. */
    std::string toXmlString();

    /* Unknown texts read as normal; unknown values write as "normal". */
    NotificationIconType getIconTypeFromString(std::string& text);
    std::string getStringOfIconType(NotificationIconType value);
};

#endif  // VERDLES_CONTAINER_CLIENT_NOTIFICATIONICONDATA_H
