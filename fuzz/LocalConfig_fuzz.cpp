// Loads arbitrary bytes as the local configuration file that the
// preferences service names, then looks a property and a redirection up.
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "FuzzInput.h"
#include <VerdlesPanel/framework/ExternalGatewayBase.h>
#include <VerdlesPanel/prefs/PrefsManagerWrapper.h>

namespace {

/* A file of this process for the configuration, removed at exit. */
const std::string& configPath()
{
    static const std::string path = [] {
        char name[] = "/tmp/verdles_localconfig_fuzz_XXXXXX";
        const int fd = mkstemp(name);
        fuzzinput::check(fd >= 0, "a temporary file can be made");
        close(fd);
        static char removal[sizeof name];  // outlives the handler, unlike `path`
        std::memcpy(removal, name, sizeof name);
        std::atexit([] { std::remove(removal); });
        return std::string(name);
    }();
    return path;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    FILE* file = std::fopen(configPath().c_str(), "wb");
    fuzzinput::check(file != nullptr, "the configuration file can be written");
    std::fwrite(data, 1, size, file);
    std::fclose(file);

    fuzzinput::currentReplies().byCommand["GetLocalConfigXmlPath"] =
        "<q4prefs><output>" + configPath() + "</output></q4prefs>";
    ExternalGatewayBase gateway;
    gateway.registerHost(fuzzinput::host());
    PrefsManagerClientInfo info;
    PrefsManagerWrapper prefs(&gateway, info);
    if (prefs.initLocalConfig()) {
        prefs.getNamespaceProperty("net", "timeout", "30");
        prefs.getRedirectionUrl("https://svc.example.com/api?x=1");
    }
    return 0;
}
