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
#include <string>
#include <vector>

#include "FuzzInput.h"

namespace {

const char* const kCommands[] = {
    "Init",           "sylvexLaunched", "freezePanel", "UpdateAccessToken", "ShowingProxyDialog",
    "SignInComplete", "SignedOut",      "OnUIQuit",    "canSelfUpdate",     "ShowProxyDialog",
    "NotACommand"};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static bool started = false;
    if (size == 0) {
        return 0;
    }
    const uint8_t control = data[0];
    std::vector<std::string> parts = fuzzinput::fields(data + 1, size - 1, 5);
    fuzzinput::HostReplies& replies = fuzzinput::currentReplies();
    replies.fallback = parts[2];
    replies.emptyIsNoReply = true;
    if (!started || (control & 0x80) != 0) {
        const std::string arguments =
            "<CommandLineArguments><appletID>VerdlesPanel_BL</appletID><appletVersion>1.0</appletVersion>"
            "<appletDIR>/tmp/VerdlesPanel</appletDIR></CommandLineArguments>";
        initialize(arguments.c_str(), fuzzinput::host());
        started = true;
    }

    std::string command = parts[0];
    if (command.size() == 1) {
        command = kCommands[static_cast<unsigned char>(command[0]) % (sizeof kCommands / sizeof *kCommands)];
    }
    MessageStruct record =
        fuzzinput::panelRecord(command.c_str(), (control & 0x02) != 0 ? nullptr : parts[1].c_str(),
                               parts[4].c_str(), (control & 0x10) != 0 ? nullptr : parts[3].c_str());
    record.structVersion = (control & 0x01) != 0 ? 2 : 1;
    record.isAsync = (control & 0x04) != 0;
    record.mainThread = (control & 0x08) != 0;
    fuzzinput::deliver(record);
    if ((control & 0x40) != 0) {
        finalize("fuzz");
    }
    return 0;
}
