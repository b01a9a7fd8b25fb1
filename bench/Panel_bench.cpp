// The panel as the host drives it, against what the host's own callback
// costs for the same messages. The host is minimal: its send callback
// copies every field of each record it receives into a fresh record of
// its own and answers "Success" (the relationship query and the title
// request get their documents); it installs no log callback.
//
//   forward_8_children    one "SignInComplete" through processMessage to 8
//                         children / the host's callback called for the 8
//                         forwarded records
//   init_finalize         initialize + finalize of the panel with 8
//                         children / the host's callback called for the
//                         same messages the panel sends
//   forward_memory/check  resident growth over 10^6 forwarded events
//                         after warm-up (goal: < 256 kB)
#include <benchmark/benchmark.h>

#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include <VerdlesPanel/framework/PluginInterface.h>

#include "BenchSupport.h"

namespace {

const int kChildren = 8;
const char kSuccess[] = "Success";
const char kTitle[] = "<localizedData><data>Verdles</data></localizedData>";
const char kArguments[] =
    "<CommandLineArguments><appletID>VerdlesPanel_BL</appletID><appletVersion>1.0</appletVersion>"
    "<appletInstanceID>0b6f3c52-8d1e-4f7a-9c2b-5e4d3a2f1b0c</appletInstanceID>"
    "<appletDIR>/opt/verdles/applets/VerdlesPanel</appletDIR></CommandLineArguments>";

std::string relationshipsAnswer()
{
    std::string xml = "<applet_relationship_info>";
    for (int i = 1; i <= kChildren; ++i) {
        const std::string n = std::to_string(i);
        xml += "<applet_relationship_element><relationship>PanelOf</relationship><name>ChildPanel" + n +
               "</name><type>BL</type><version>2." + n +
               "</version><relative_name>VerdlesPanel</relative_name><relative_type>BL</relative_type>"
               "<relative_order>" +
               n + "</relative_order></applet_relationship_element>";
    }
    return xml + "</applet_relationship_info>";
}

const std::string& relationships()
{
    static const std::string answer = relationshipsAnswer();
    return answer;
}

/* Every field of one record, as the host keeps it. */
struct HostCopy {
    int32_t structVersion = 0;
    std::string texts[10];
    bool flags[4] = {};

    explicit HostCopy(const MessageStruct& record)
        : structVersion(record.structVersion),
          texts{record.targetType,       record.targetID, record.targetVersion, record.targetInstanceID,
                record.sourceID,         record.sourceVersion, record.sourceInstanceID, record.message,
                record.xmlData,          record.requestID},
          flags{record.isAsync, record.enableLog, record.mainThread, record.isMsgExternal}
    {
    }
};

// What the host's callback received, while a setup records it.
std::vector<HostCopy>* recording = nullptr;

const char* minimalHost(MessageStruct* record, ReleaseOutputFn* releaseOut)
{
    const HostCopy copy(*record);
    bench::Consume(&copy);
    if (recording != nullptr) {
        recording->push_back(copy);
    }
    *releaseOut = nullptr;
    if (std::strcmp(record->message, "GetAppletRelationshipInfo") == 0) {
        return relationships().c_str();
    }
    return std::strcmp(record->message, "LocalizeData") == 0 ? kTitle : kSuccess;
}

InitializationStructure hostCallbacks()
{
    InitializationStructure init{};
    init.sendMessageFnPtr = &minimalHost;
    return init;
}

/* Records pointing into copies that outlive them. */
struct Records {
    std::vector<HostCopy> copies;
    std::vector<MessageStruct> records;

    void build()
    {
        records.clear();
        for (const HostCopy& copy : copies) {
            MessageStruct record{};
            record.structVersion = copy.structVersion;
            const char** texts[] = {&record.targetType,    &record.targetID,         &record.targetVersion,
                                    &record.targetInstanceID, &record.sourceID,      &record.sourceVersion,
                                    &record.sourceInstanceID, &record.message,       &record.xmlData,
                                    &record.requestID};
            for (int i = 0; i < 10; ++i) {
                *texts[i] = copy.texts[i].c_str();
            }
            record.isAsync = copy.flags[0];
            record.enableLog = copy.flags[1];
            record.mainThread = copy.flags[2];
            record.isMsgExternal = copy.flags[3];
            records.push_back(record);
        }
    }

    void deliver()
    {
        for (MessageStruct& record : records) {
            ReleaseOutputFn release = nullptr;
            bench::Consume(minimalHost(&record, &release));
        }
    }
};

/* The panel initialised with the minimal host and its 8 children. */
void startPanel()
{
    InitializationStructure init = hostCallbacks();
    if (initialize(kArguments, &init) != 1) {
        std::fprintf(stderr, "panel: initialize failed\n");
        std::abort();
    }
}

/* "SignInComplete" as the host sends it: GUIDs, a sign-in payload. */
struct SignIn {
    std::string payload =
        "<signInData><userID>8A1F23C45B6D7E8F@verdles.example</userID><accountType>individual</accountType>"
        "<accessToken>eyJ4NXUiOiJpbXNfbmExLWtleS0xLmNlciIsImFsZyI6IlJTMjU2In0.c2lnbmVk</accessToken>"
        "</signInData>";
    MessageStruct record{};

    SignIn()
    {
        record.structVersion = 2;
        record.targetType = "Applet";
        record.targetID = "VerdlesPanel_BL";
        record.targetVersion = "1.0";
        record.targetInstanceID = "0b6f3c52-8d1e-4f7a-9c2b-5e4d3a2f1b0c";
        record.sourceID = "Verdles_Core_Host";
        record.sourceVersion = "5.2.0.14";
        record.sourceInstanceID = "c3d2e1f0-4a5b-6c7d-8e9f-0a1b2c3d4e5f";
        record.message = "SignInComplete";
        record.xmlData = payload.c_str();
        record.requestID = "9e8d7c6b-5a49-4382-b1a0-f9e8d7c6b5a4";
        record.enableLog = true;
    }

    void send() const
    {
        ReleaseOutputFn release = nullptr;
        bench::Consume(processMessage(&record, &release));
    }
};

/* What the host receives when the panel forwards one event. */
Records forwardedRecords(const SignIn& event)
{
    std::vector<HostCopy> received;
    recording = &received;
    event.send();
    recording = nullptr;
    if (received.size() != static_cast<std::size_t>(kChildren)) {
        std::fprintf(stderr, "forward: %zu children reached\n", received.size());
        std::abort();
    }
    Records records;
    records.copies = received;
    records.build();
    return records;
}

bench::Case forwardCase()
{
    bench::Case c("forward_8_children", "one SignInComplete to 8 children / the host's 8 callbacks",
                  bench::Goal{1.3, 1.3, -1},
                  [] {
                      startPanel();
                      auto event = std::make_shared<SignIn>();
                      return bench::Iteration([event] { event->send(); });
                  },
                  [] {
                      startPanel();
                      auto records = std::make_shared<Records>(forwardedRecords(SignIn()));
                      return bench::Iteration([records] { records->deliver(); });
                  });
    return c;
}

bench::Case initFinalizeCase()
{
    bench::Case c("init_finalize", "initialize + finalize, 8 children / the host's callbacks for its sends",
                  bench::Goal{},
                  [] {
                      return bench::Iteration([] {
                          startPanel();
                          bench::Consume(reinterpret_cast<const void*>(
                              static_cast<std::intptr_t>(finalize(""))));
                      });
                  },
                  [] {
                      auto records = std::make_shared<Records>();
                      recording = &records->copies;
                      startPanel();
                      finalize("");
                      recording = nullptr;
                      records->build();
                      return bench::Iteration([records] { records->deliver(); });
                  });
    c.batch = 20;
    return c;
}

const bench::Registration kForward(forwardCase());
const bench::Registration kInitFinalize(initFinalizeCase());

long residentKilobytes()
{
    long pages = 0;
    long resident = 0;
    std::FILE* statm = std::fopen("/proc/self/statm", "r");
    if (statm == nullptr) {
        return -1;
    }
    const int read = std::fscanf(statm, "%ld %ld", &pages, &resident);
    std::fclose(statm);
    return read == 2 ? resident * (sysconf(_SC_PAGESIZE) / 1024) : -1;
}

// A check, not a timing: bench.sh prints `value` against `limit`.
void forwardMemory(benchmark::State& state)
{
    startPanel();
    const SignIn event;
    for (int i = 0; i < 10000; ++i) {
        event.send();  // warm-up: caches, the allocator's arenas
    }
    long growth = 0;
    for (auto _ : state) {
        const long before = residentKilobytes();
        for (int i = 0; i < 1000000; ++i) {
            event.send();
        }
        growth = residentKilobytes() - before;
    }
    state.counters["value"] = static_cast<double>(growth);
    state.counters["limit"] = 256;
}
BENCHMARK(forwardMemory)->Name("forward_memory/check")->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace
