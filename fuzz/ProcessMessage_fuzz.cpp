// Drives the panel through its exported entry points with arbitrary
// message records, and answers every message the panel sends with a reply
// taken from the same input, so that the core's relationship answers, the
// localization replies and the children's answers are arbitrary too.
//
// Input layout: fields separated by NUL bytes — command, payload, host
// reply, request id, source instance id; the first byte picks the flags and
// whether the panel is re-initialised or finalised first.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include <VerdlesPanel/framework/PluginInterface.h>

namespace {

std::string gHostReply;

const char* hostSend(MessageStruct*, ReleaseOutputFn* release)
{
    *release = nullptr;
    if (gHostReply.empty()) {
        return nullptr;
    }
    char* copy = static_cast<char*>(std::malloc(gHostReply.size() + 1));
    if (copy == nullptr) {
        return nullptr;
    }
    std::memcpy(copy, gHostReply.c_str(), gHostReply.size() + 1);
    *release = [](const void* text) -> bool {
        std::free(const_cast<void*>(text));
        return true;
    };
    return copy;
}

void hostLog(int, const char*, const char*, const char*, const char*, const char*, ...) {}

InitializationStructure hostRecord()
{
    InitializationStructure init{};
    init.sendMessageFnPtr = &hostSend;
    init.logMessageFnPtr = &hostLog;
    return init;
}

const char* const kCommands[] = {"Init", "sylvexLaunched", "freezePanel", "UpdateAccessToken",
                                 "ShowingProxyDialog", "SignInComplete", "SignedOut", "OnUIQuit",
                                 "canSelfUpdate", "ShowProxyDialog", "NotACommand"};

std::vector<std::string> fields(const uint8_t* data, size_t size)
{
    std::vector<std::string> parts(1);
    for (size_t i = 0; i < size; ++i) {
        if (data[i] == 0 && parts.size() < 5) {
            parts.emplace_back();
        } else {
            parts.back().push_back(static_cast<char>(data[i]));
        }
    }
    parts.resize(5);
    return parts;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static InitializationStructure init = hostRecord();
    static bool started = false;
    if (size == 0) {
        return 0;
    }
    const uint8_t control = data[0];
    std::vector<std::string> parts = fields(data + 1, size - 1);
    gHostReply = parts[2];
    if (!started || (control & 0x80) != 0) {
        const std::string arguments =
            "<CommandLineArguments><appletID>VerdlesPanel_BL</appletID><appletVersion>1.0</appletVersion>"
            "<appletDIR>/tmp/VerdlesPanel</appletDIR></CommandLineArguments>";
        initialize(arguments.c_str(), &init);
        started = true;
    }

    std::string command = parts[0];
    if (command.size() == 1) {
        command = kCommands[static_cast<unsigned char>(command[0]) % (sizeof kCommands / sizeof *kCommands)];
    }
    const std::string empty;
    MessageStruct record{};
    record.structVersion = (control & 0x01) != 0 ? 2 : 1;
    record.targetType = "Applet";
    record.targetID = "VerdlesPanel_BL";
    record.targetVersion = "1.0";
    record.targetInstanceID = empty.c_str();
    record.sourceID = "Fuzzer";
    record.sourceVersion = empty.c_str();
    record.sourceInstanceID = parts[4].c_str();
    record.message = command.c_str();
    record.xmlData = (control & 0x02) != 0 ? nullptr : parts[1].c_str();
    record.isAsync = (control & 0x04) != 0;
    record.enableLog = true;
    record.mainThread = (control & 0x08) != 0;
    record.requestID = (control & 0x10) != 0 ? nullptr : parts[3].c_str();

    ReleaseOutputFn release = nullptr;
    const char* reply = processMessage(&record, &release);
    if (reply == nullptr) {
        std::abort();  // a reply is never null
    }
    if (release != nullptr) {
        release(reply);
    }
    if ((control & 0x40) != 0) {
        finalize("fuzz");
    }
    return 0;
}
