/* PrefsManagerWrapper.h — the client of the container's preferences
 * service, and the holder of the local configuration (namespace properties
 * and host redirections) that the service points to.
 *
 *   PrefsManagerWrapper prefs(&gateway, info);
 *   std::string value;
 *   prefs.getValue("showTips", "1", value, false);   // value: the service's whole reply
 *   bool stored = prefs.setValue("showTips", "0", true, false);
 *   if (prefs.initLocalConfig()) {
 *       std::string url = prefs.getRedirectionUrl("https://svc.example.com/api?x=1");
 *   }
 *
 * Preferences. Every operation sends one synchronous message to the
 * preferences applet (targetType "Applet", the info's targetID and
 * targetVersion) with a <q4prefs/> payload, and waits for the host's reply.
 * Nothing is cached: two reads send two messages. Replies are judged by
 * exact text ("Success"); no reply reads as the empty text.
 *
 * Local configuration. initLocalConfig asks the service for the file's path
 * ("GetLocalConfigXmlPath") and loads the file it names as untrusted input:
 * no external entities, DTDs or network resources. The two maps only grow;
 * a key seen again keeps its first value. Until a load succeeds, property
 * lookups give their default and URLs come back unchanged.
 *
 * Never throws; operations report failure by their result. Not thread-safe:
 * initLocalConfig writes the maps that the lookups read.
 */
#ifndef VERDLES_PREFS_PREFSMANAGERWRAPPER_H
#define VERDLES_PREFS_PREFSMANAGERWRAPPER_H

#include <map>
#include <string>
#include <utility>
#include <vector>

#include <VerdlesPanel/prefs/PrefsManagerClientInfo.h>
#include <VerdlesPanel/utils/VerdlesExport.h>

class ExternalGatewayBase;

class VERDLES_EXPORT PrefsManagerWrapper {
public:
    /* Not owned; must outlive the wrapper. Null sends nothing (every reply
       is then empty). */
    ExternalGatewayBase* gateway;
    std::string sourceID;
    std::string sourceVersion;
    std::string sourceInstanceID;
    std::string targetID;
    std::string targetVersion;
    std::string appID;
    bool encrypted;
    /* "from" text -> "to" text. */
    std::map<std::string, std::string> hostRedirections;
    /* Namespace name -> (property key -> property value). */
    std::map<std::string, std::map<std::string, std::string>> namespaceProperties;

    /* Copies the gateway pointer and the info's fields; both maps empty.
       Sends nothing. */
    PrefsManagerWrapper(ExternalGatewayBase* gateway, const PrefsManagerClientInfo& info);

    // --- preferences ---------------------------------------------------------
    /* "GetValue" (appID, key, default, encrypted[, global]). True when the
       request was sent; `value` then holds the whole reply (empty when none
       came). The default is only sent, never substituted here. */
    bool getValue(const std::string& key, const std::string& defaultValue, std::string& value, bool global);
    /* "SetValue" (appID, key, value, encrypted, persist[, global]). True
       when the reply is exactly "Success". */
    bool setValue(const std::string& key, const std::string& value, bool persist, bool global);
    /* "Save" (appID). True when the reply is exactly "Success". The flag is
       accepted for callers that pass one and is not sent. */
    bool save(bool flag);
    /* "ClearPrefCache" (appID, encrypted[, global]). True when the request
       was sent; the reply is not read. Does not touch the two maps. */
    bool clearPrefCache(bool global);
    /* "GetLocalConfigXmlPath" (appID). True when the request was sent;
       `reply` then holds the whole reply. */
    bool getQLMCConfigXmlPath(std::string& reply);
    /* Sends `message` with `payload` to the preferences applet and replaces
       `reply` with the host's reply (empty when none came). */
    void sendMessageFromClient(const std::string& message, const std::string& payload, std::string& reply);

    // --- local configuration -------------------------------------------------
    /* Asks for the configuration file's path and adds what the file holds
       to the maps. False, with both maps unchanged, when the reply is not
       XML, has no non-empty <output/>, or the file cannot be loaded; true
       otherwise (also for a file with nothing to add). */
    bool initLocalConfig();
    /* The stored value of `key` in `namespaceName`, else `defaultValue`
       (the empty text for null). Creates no entries. */
    std::string getNamespaceProperty(const std::string& namespaceName, const std::string& key,
                                     const char* defaultValue) const;
    /* `url` rewritten by the first rule that applies, tried in this order:
       the part before the first "?" is a "from" text (-> its "to" plus the
       "?" and query); the URL's own scheme and authority prefix is a "from"
       text (-> every occurrence replaced); the authority alone is a "from"
       text (-> every occurrence replaced). Otherwise `url` unchanged. */
    std::string getRedirectionUrl(const std::string& url) const;
    /* The URL up to and including the first "://"; "http://" when there is
       none; "" for "". */
    static std::string getProtocolFromURL(const std::string& url);
    /* What follows the first "://" (the whole URL without one), cut before
       the first "/"; "" for "". */
    static std::string getHostNameWithPortFromURL(const std::string& url);

private:
    using PayloadChildren = std::vector<std::pair<const char*, std::string>>;

    /* Builds the <q4prefs/> payload from `children` and sends it; false
       (nothing sent, `reply` untouched) when the payload cannot be built. */
    bool sendRequest(const char* message, const PayloadChildren& children, std::string& reply);
    bool sendRequestExpectingSuccess(const char* message, const PayloadChildren& children);
    /* The path named by the service's reply, or false. */
    bool askConfigPath(std::string& path);
};

#endif  // VERDLES_PREFS_PREFSMANAGERWRAPPER_H
