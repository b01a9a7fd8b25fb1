/* FuzzInput.h — what the fuzz targets share: splitting one input into
 * NUL-separated fields, a host whose send callback answers each command
 * with a chosen text, and giving up loudly when a check fails. */
#ifndef VERDLES_FUZZ_FUZZINPUT_H
#define VERDLES_FUZZ_FUZZINPUT_H

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include <VerdlesPanel/framework/PluginInterface.h>

namespace fuzzinput {

/* `count` fields of `data`, split at the first count - 1 NUL bytes; the
   missing ones are empty. */
inline std::vector<std::string> fields(const uint8_t* data, size_t size, size_t count)
{
    std::vector<std::string> parts(1);
    for (size_t i = 0; i < size; ++i) {
        if (data[i] == 0 && parts.size() < count) {
            parts.emplace_back();
        } else {
            parts.back().push_back(static_cast<char>(data[i]));
        }
    }
    parts.resize(count);
    return parts;
}

/* Stops the run with `what` when `holds` is false: a finding. */
inline void check(bool holds, const char* what)
{
    if (!holds) {
        std::fprintf(stderr, "check failed: %s\n", what);
        std::abort();
    }
}

/* The replies the host gives, by command name; a command not listed gets
   `fallback`. With `emptyIsNoReply`, an empty text is sent as no reply
   (null). */
struct HostReplies {
    std::map<std::string, std::string> byCommand;
    std::string fallback;
    bool emptyIsNoReply = false;
};

inline HostReplies& currentReplies()
{
    static HostReplies replies;
    return replies;
}

inline const char* answer(MessageStruct* record, ReleaseOutputFn* release)
{
    *release = nullptr;
    const HostReplies& replies = currentReplies();
    const char* command = record != nullptr && record->message != nullptr ? record->message : "";
    const auto found = replies.byCommand.find(command);
    const std::string& text = found != replies.byCommand.end() ? found->second : replies.fallback;
    if (text.empty() && replies.emptyIsNoReply) {
        return nullptr;
    }
    char* copy = static_cast<char*>(std::malloc(text.size() + 1));
    if (copy == nullptr) {
        return nullptr;
    }
    std::memcpy(copy, text.c_str(), text.size() + 1);
    *release = [](const void* buffer) -> bool {
        std::free(const_cast<void*>(buffer));
        return true;
    };
    return copy;
}

inline void ignoreLog(int, const char*, const char*, const char*, const char*, const char*, ...) {}

/* A host record whose send callback answers from currentReplies(). */
inline InitializationStructure* host()
{
    static InitializationStructure init = [] {
        InitializationStructure record{};
        record.sendMessageFnPtr = &answer;
        record.logMessageFnPtr = &ignoreLog;
        return record;
    }();
    return &init;
}

/* A record for the panel (structVersion 2, from "Fuzzer"), pointing into
   the given texts; callers change what they vary. */
inline MessageStruct panelRecord(const char* command, const char* payload, const char* sourceInstanceID,
                                 const char* requestID)
{
    MessageStruct record{};
    record.structVersion = 2;
    record.targetType = "Applet";
    record.targetID = "VerdlesPanel_BL";
    record.targetVersion = "1.0";
    record.targetInstanceID = "";
    record.sourceID = "Fuzzer";
    record.sourceVersion = "";
    record.sourceInstanceID = sourceInstanceID;
    record.message = command;
    record.xmlData = payload;
    record.requestID = requestID;
    record.enableLog = true;
    return record;
}

/* Hands `record` to the panel and releases its reply, which is never null. */
inline void deliver(const MessageStruct& record)
{
    ReleaseOutputFn release = nullptr;
    const char* reply = processMessage(&record, &release);
    check(reply != nullptr, "a reply is never null");
    if (release != nullptr) {
        release(reply);
    }
}

}  // namespace fuzzinput

#endif
