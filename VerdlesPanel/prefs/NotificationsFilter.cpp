#include <VerdlesPanel/prefs/NotificationsFilter.h>

#include <exception>
#include <new>

NotificationsFilter::NotificationsFilter(const std::map<std::string, std::string>& notificationPrefKeysToUse,
                                         ExternalGatewayBase* gateway, const PrefsManagerClientInfo& info)
    : notificationPrefKeys(&notificationPrefKeysToUse),
      prefsManager(new (std::nothrow) PrefsManagerWrapper(gateway, info))
{}

NotificationsFilter::~NotificationsFilter() = default;

// NOLINTNEXTLINE(performance-unnecessary-value-param): the signature is the exported name
bool NotificationsFilter::canShowNotification(std::string name)
{
    try {
        const auto key = notificationPrefKeys->find(name);
        if (key == notificationPrefKeys->end() || prefsManager == nullptr) {
            return false;
        }
        std::string value;
        // Enabled unless the user turned it off: "1" is also the default
        // the service answers with for a key it has never stored.
        return prefsManager->getValue(key->second, "1", value, false) && value == "1";
    } catch (const std::exception&) {
        return false;
    }
}
