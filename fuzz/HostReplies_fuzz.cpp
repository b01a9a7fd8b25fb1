// Starts the panel with arbitrary initialize arguments and answers what it
// asks the host with arbitrary texts: the children's relationships, the
// parent applet, the localized texts and the proxy credentials. Then sends
// "Init" with an arbitrary payload and finalizes.
//
// Input layout: NUL-separated fields — initialize arguments, relationship
// reply, parent reply, localization reply, proxy credentials reply, Init
// payload. Every other command is answered "true".
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "FuzzInput.h"
#include <VerdlesPanel/container_client/ContainerClient.h>
#include <VerdlesPanel/framework/MessageObject.h>
#include <VerdlesPanel/framework/ProcessMessageManager.h>

namespace {

enum Field { kArguments, kRelationships, kParent, kLocalization, kProxy, kInitPayload, kFields };

void answerWith(const std::vector<std::string>& parts)
{
    fuzzinput::HostReplies& replies = fuzzinput::currentReplies();
    replies.fallback = "true";
    replies.byCommand = {{"GetAppletRelationshipInfo", parts[kRelationships]},
                         {"GetAppletRelation", parts[kParent]},
                         {"LocalizeData", parts[kLocalization]},
                         {"GetLocaleForApplet", parts[kLocalization]},
                         {"GetProxyCredentials", parts[kProxy]}};
}

void runPanel(const std::vector<std::string>& parts)
{
    if (initialize(parts[kArguments].c_str(), fuzzinput::host()) != 0) {
        fuzzinput::deliver(fuzzinput::panelRecord("Init", parts[kInitPayload].c_str(), "instance", "1"));
    }
    finalize("fuzz");
}

/* A manager of our own reads the parent's identity, and a container
   client the proxy credentials. */
void runClients(const std::vector<std::string>& parts)
{
    ProcessMessageManager manager;
    manager.initialize(parts[kArguments].c_str(), fuzzinput::host());
    manager.sendMessageToParent("Ping", "<ping/>", false);
    ContainerClientInfo info;
    ContainerClient client(info, &manager.gateway);
    ProxyCredentials credentials;
    client.getProxyCredentials(credentials);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::vector<std::string> parts = fuzzinput::fields(data, size, kFields);
    answerWith(parts);
    runPanel(parts);
    runClients(parts);
    return 0;
}
