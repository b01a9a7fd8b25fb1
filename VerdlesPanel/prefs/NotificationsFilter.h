/* NotificationsFilter.h — decides from the user's preferences whether a
 * kind of notification may be shown.
 *
 *   static const std::map<std::string, std::string> kKeys{{"syncDone", "notifySyncDone"}};
 *   NotificationsFilter filter(kKeys, &gateway, info);
 *   if (filter.canShowNotification("syncDone")) show();
 *
 * Each call asks the preferences service anew ("GetValue" with default
 * "1"); nothing is cached. Only the exact reply "1" enables a notification;
 * a name without a configured key is never shown and sends nothing.
 * Never throws. Not thread-safe.
 */
#ifndef VERDLES_PREFS_NOTIFICATIONSFILTER_H
#define VERDLES_PREFS_NOTIFICATIONSFILTER_H

#include <map>
#include <memory>
#include <string>

#include <VerdlesPanel/prefs/PrefsManagerClientInfo.h>
#include <VerdlesPanel/prefs/PrefsManagerWrapper.h>
#include <VerdlesPanel/utils/VerdlesExport.h>

class ExternalGatewayBase;

class VERDLES_EXPORT NotificationsFilter {
public:
    /* Notification name -> the preference key that enables it. The
       caller's map, not copied: it must outlive the filter. */
    const std::map<std::string, std::string>* notificationPrefKeys;
    /* Created from the gateway and the info; null only when it could not
       be allocated (every notification is then refused). */
    std::unique_ptr<PrefsManagerWrapper> prefsManager;

    /* Keeps the map's address and builds the preferences client. Sends
       nothing. */
    NotificationsFilter(const std::map<std::string, std::string>& notificationPrefKeys,
                        ExternalGatewayBase* gateway, const PrefsManagerClientInfo& info);
    ~NotificationsFilter();
    NotificationsFilter(const NotificationsFilter&) = delete;
    NotificationsFilter& operator=(const NotificationsFilter&) = delete;

    /* True exactly when `name` has a key and the service answers "1". */
    bool canShowNotification(std::string name);
};

#endif  // VERDLES_PREFS_NOTIFICATIONSFILTER_H
