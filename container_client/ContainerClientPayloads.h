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
    std::string clientId;
    std::string redirectURI;
    std::string scope;
    std::string responseType;
    std::string proxyUserName;
    std::string proxyPassword;
    std::string errorHandlingEnabled;  // a text ("true"...), sent as held
};

/* Sent by doSelfUpdate; entries go out in key order. */
class VERDLES_EXPORT SelfUpdateData {
public:
    std::map<std::string, std::string> arguments;
};

/* Filled by getProxyCredentials. */
class VERDLES_EXPORT ProxyCredentials {
public:
    std::string userName;
    std::string password;
};

#endif  // VERDLES_CONTAINER_CLIENT_CONTAINERCLIENTPAYLOADS_H
