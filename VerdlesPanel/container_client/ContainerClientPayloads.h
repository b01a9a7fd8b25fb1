/* ContainerClientPayloads.h — the three small records some ContainerClient
 * commands carry or fill: the jump-URL request, the self-update arguments
 * and the proxy credentials. Plain values; copy them freely.
 *
 *   SelfUpdateData update;
 *   update.arguments["channel"] = "beta";
 *   client.doSelfUpdate(update);
 */
#ifndef VERDLES_CONTAINER_CLIENT_CONTAINERCLIENTPAYLOADS_H
#define VERDLES_CONTAINER_CLIENT_CONTAINERCLIENTPAYLOADS_H

#include <map>
#include <string>

#include <VerdlesPanel/utils/VerdlesExport.h>

/* Sent by openKetraJumpUrl, one element per field, every field as text. */
class VERDLES_EXPORT KetraJumpUrlData {
public:
    std::string clientId;              // the OAuth client id
    std::string redirectURI;           // where the sign-in returns to
    std::string scope;                 // the access asked for
    std::string responseType;          // the OAuth response type
    std::string proxyUserName;         // proxy credentials for the request
    std::string proxyPassword;         // masked in traces
    std::string errorHandlingEnabled;  // a text ("true"...), sent as held
};

/* Sent by doSelfUpdate; entries go out in key order. */
class VERDLES_EXPORT SelfUpdateData {
public:
    std::map<std::string, std::string> arguments;  // the updater's arguments, name to value
};

/* Filled by getProxyCredentials. */
class VERDLES_EXPORT ProxyCredentials {
public:
    std::string userName;  // the proxy user
    std::string password;  // the proxy password
};

#endif  // VERDLES_CONTAINER_CLIENT_CONTAINERCLIENTPAYLOADS_H
