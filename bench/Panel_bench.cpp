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
//                         children / the same work written directly on
//                         libxml2 (identity and replies read with queries
//                         compiled once, the relationship elements read in
//                         place, the localize request built as a tree and
//                         dumped), sending the same messages to the same
//                         host callback
//   forward_short         the same with a 24-byte payload and short ids
//   forward_1MB           the same with a 1 MB payload
//   forward_memory/check  heap blocks allocated and not freed over 10^6
//                         forwarded events after warm-up (goal: none)
#include <benchmark/benchmark.h>
#include <libxml/parser.h>
#include <libxml/tree.h>
#include <libxml/xpath.h>

#include <array>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include <VerdlesPanel/framework/PluginInterface.h>

#include "BenchSupport.h"

namespace {

// Measures what the panel adds on top of the host's callback when it forwards an event and when it
// starts and stops. Both sides of a comparison end in minimalHost, so what separates them is the
// work done around that callback. A setup starts the panel with startPanel, then either replays
// what the callback received (Records) or repeats the life cycle by hand (HandWrittenPanel). The
// shared pointer recording is set while a setup listens and is null during timing. The child count
// shapes the host's answer and the checks that abort when another number of messages arrives.
const int kChildren = 8;
const char kSuccess[] = "Success";
const char kTitle[] = "<localizedData><data>Verdles</data></localizedData>";
const char kArguments[] =
    "<CommandLineArguments><appletID>VerdlesPanel_BL</appletID><appletVersion>1.0</appletVersion>"
    "<appletInstanceID>0b6f3c52-8d1e-4f7a-9c2b-5e4d3a2f1b0c</appletInstanceID>"
    "<appletDIR>/opt/verdles/applets/VerdlesPanel</appletDIR></CommandLineArguments>";

// Child 3, for example, is named ChildPanel3 with version 2.3 and order 3. The relative name and
// type join to VerdlesPanel_BL, the appletID in kArguments, which walkChildren demands before it
// accepts an element.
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

// Built on the first call and then kept, so the pointer minimalHost hands out stays valid and
// later answers cost no string building.
const std::string& relationships()
{
    static const std::string answer = relationshipsAnswer();
    return answer;
}

/* Every field of one record, as the host keeps it. */
struct HostCopy {
    int32_t structVersion = 0;
    // The constructor fixes the positions: 1 is targetID, 7 message, 8 xmlData. Records::build and
    // sendsOf index by them, so a reordering has to be made in all three places.
    std::array<std::string, 10> texts;
    bool flags[4] = {};

    // Each text is built from a plain pointer, so a record must carry ten non-null strings; an
    // absent value has to be an empty string.
    explicit HostCopy(const MessageStruct& record)
        : structVersion(record.structVersion),
          texts{record.targetType, record.targetID,      record.targetVersion,    record.targetInstanceID,
                record.sourceID,   record.sourceVersion, record.sourceInstanceID, record.message,
                record.xmlData,    record.requestID},
          flags{record.isAsync, record.enableLog, record.mainThread, record.isMsgExternal}
    {}
};

// What the host's callback received, while a setup records it.
std::vector<HostCopy>* recording = nullptr;

// Answers by message name, with text that lives as long as the process; that is why releaseOut is
// set to null and the caller has nothing to free.
const char* minimalHost(MessageStruct* record, ReleaseOutputFn* releaseOut)
{
    const HostCopy copy(*record);
    // Without this the compiler could drop the copy as unused when nothing is recording.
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
    // Owns the text that records points into. Moving a Records leaves the vector's elements where
    // they are, so the pointers survive; a copied Records would point at the old object's strings,
    // and changing copies calls for another build().
    std::vector<HostCopy> copies;
    std::vector<MessageStruct> records;

    void build()
    {
        records.clear();
        for (const HostCopy& copy : copies) {
            MessageStruct record{};
            record.structVersion = copy.structVersion;
            const char** texts[] = {&record.targetType,       &record.targetID, &record.targetVersion,
                                    &record.targetInstanceID, &record.sourceID, &record.sourceVersion,
                                    &record.sourceInstanceID, &record.message,  &record.xmlData,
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

    // The baseline of the forward cases: the callback alone, called once for each stored record
    // with no panel in between.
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
    // Only 1 counts as success. Timing a panel that did not start would say nothing, so the run
    // stops.
    if (initialize(kArguments, &init) != 1) {
        std::fprintf(stderr, "panel: initialize failed\n");
        std::abort();
    }
}

const char kSignInPayload[] =
    "<signInData><userID>8A1F23C45B6D7E8F@verdles.example</userID><accountType>individual</accountType>"
    "<accessToken>eyJ4NXUiOiJpbXNfbmExLWtleS0xLmNlciIsImFsZyI6IlJTMjU2In0.c2lnbmVk</accessToken>"
    "</signInData>";
const char kShortPayload[] = "<signIn><u>8A1F</u></signIn>";  // 24 bytes with its element

/* "SignInComplete" as the host sends it: by default GUIDs and a sign-in
   payload; short ids (the short record) or any payload on request. */
struct SignIn {
    std::string payload;
    MessageStruct record{};

    // xmlData points into this object's own payload. forwardCase moves a SignIn into shared
    // storage, and the pointer stays good because a long string hands over its heap buffer; a
    // payload short enough for the string's inline buffer would leave it pointing at the old
    // object.
    explicit SignIn(std::string text = kSignInPayload, bool shortIds = false) : payload(std::move(text))
    {
        record.structVersion = 2;
        record.targetType = "Applet";
        record.targetID = "VerdlesPanel_BL";
        record.targetVersion = "1.0";
        record.targetInstanceID = shortIds ? "i1" : "0b6f3c52-8d1e-4f7a-9c2b-5e4d3a2f1b0c";
        record.sourceID = shortIds ? "Core" : "Verdles_Core_Host";
        record.sourceVersion = shortIds ? "5" : "5.2.0.14";
        record.sourceInstanceID = shortIds ? "i2" : "c3d2e1f0-4a5b-6c7d-8e9f-0a1b2c3d4e5f";
        record.message = "SignInComplete";
        record.xmlData = payload.c_str();
        record.requestID = shortIds ? "r1" : "9e8d7c6b-5a49-4382-b1a0-f9e8d7c6b5a4";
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
    // The vector is local, so recording has to be null again before it goes, and the callbacks
    // have to be over when send() returns.
    std::vector<HostCopy> received;
    recording = &received;
    event.send();
    recording = nullptr;
    // One message per child is expected; with any other number the baseline would replay different
    // work from the panel's.
    if (received.size() != static_cast<std::size_t>(kChildren)) {
        std::fprintf(stderr, "forward: %zu children reached\n", received.size());
        std::abort();
    }
    Records records;
    records.copies = received;
    records.build();
    return records;
}

// One goal serves both time and instructions, and -1 leaves allocations without a limit. Both
// setups need a started panel: ours to send the event through, the baseline to catch once what is
// forwarded. Building the case runs neither setup, so no panel starts during static
// initialisation.
bench::Case forwardCase(const char* name, const char* what, double goal, const std::function<SignIn()>& make,
                        int batch)
{
    bench::Case c(
        name, what, bench::Goal{goal, goal, -1},
        [make] {
            startPanel();
            // Shared by pointer because std::function copies its callable, and a copied SignIn
            // would carry an xmlData that points into the original.
            auto event = std::make_shared<SignIn>(make());
            return bench::Iteration([event] { event->send(); });
        },
        [make] {
            startPanel();
            auto records = std::make_shared<Records>(forwardedRecords(make()));
            return bench::Iteration([records] { records->deliver(); });
        });
    c.batch = batch;
    return c;
}

// --- init + finalize written directly on libxml2 --------------------------------

const xmlChar* x(const char* text)
{
    return reinterpret_cast<const xmlChar*>(text);
}

/* The queries the hand-written panel runs, compiled once. */
struct PanelQueries {
    static const int kIdentityFields = 5;
    xmlXPathCompExprPtr identity[kIdentityFields];
    xmlXPathCompExprPtr title = xmlXPathCompile(x("//localizedData/data"));
    // XPath tests the relationship here, while walkChildren checks the relative name and type by
    // hand on the elements found.
    xmlXPathCompExprPtr children =
        xmlXPathCompile(x("//applet_relationship_info/applet_relationship_element[relationship='PanelOf']"));

    PanelQueries()
    {
        const char* const fields[kIdentityFields] = {
            "//CommandLineArguments/appletID", "//CommandLineArguments/appletVersion",
            "//CommandLineArguments/appletInstanceID", "//CommandLineArguments/appletDIR",
            "//CommandLineArguments/isHighDPI"};
        for (int i = 0; i < kIdentityFields; ++i) {
            identity[i] = xmlXPathCompile(x(fields[i]));
        }
    }
    // The object owns the compiled expressions, so a copy would free them twice; initFinalizeCase
    // shares one through a shared_ptr.
    ~PanelQueries()
    {
        for (xmlXPathCompExprPtr query : identity) {
            xmlXPathFreeCompExpr(query);
        }
        xmlXPathFreeCompExpr(title);
        xmlXPathFreeCompExpr(children);
    }
};

xmlDocPtr parse(const std::string& text)
{
    return xmlReadMemory(text.data(), static_cast<int>(text.size()), nullptr, nullptr, XML_PARSE_NONET);
}

// Returns the string value of the first node the query finds, or an empty string when nothing
// matches. The text comes from libxml2's allocator, so it is copied and then released with
// xmlFree.
std::string firstText(xmlXPathCompExprPtr query, xmlXPathContextPtr context)
{
    std::string value;
    xmlXPathObjectPtr result = xmlXPathCompiledEval(query, context);
    if (result != nullptr && result->nodesetval != nullptr && result->nodesetval->nodeNr > 0) {
        xmlChar* text = xmlXPathCastNodeToString(result->nodesetval->nodeTab[0]);
        value = reinterpret_cast<const char*>(text);
        xmlFree(text);
    }
    xmlXPathFreeObject(result);
    return value;
}

/* The text of `element`'s first child named `name`. */
std::string childText(xmlNodePtr element, const char* name)
{
    // Looks at direct children alone and passes over text nodes; a missing or empty element gives
    // an empty string.
    for (xmlNodePtr child = element->children; child != nullptr; child = child->next) {
        if (child->type == XML_ELEMENT_NODE && xmlStrEqual(child->name, x(name))) {
            xmlChar* text = xmlNodeGetContent(child);
            std::string value = text != nullptr ? reinterpret_cast<const char*>(text) : "";
            xmlFree(text);
            return value;
        }
    }
    return std::string();
}

/* A message with the panel's identity as source, sent to the host's callback. */
struct HandWrittenPanel {
    const PanelQueries& queries;
    // Empty until readIdentity() has run. send() uses id, version and instance as the source,
    // title() needs dir and walkChildren() compares id, so readIdentity() comes first.
    std::string id, version, instance, dir;

    // The record borrows its pointers from members and arguments, which is enough because
    // minimalHost copies the texts before it returns. Unused fields get an empty string, since
    // HostCopy cannot take null.
    std::string send(const char* targetType, const char* targetID, const char* targetVersion,
                     const char* command, const std::string& xml, bool mainThread) const
    {
        MessageStruct record{};
        record.structVersion = 2;
        record.targetType = targetType;
        record.targetID = targetID;
        record.targetVersion = targetVersion;
        record.targetInstanceID = "";
        record.sourceID = id.c_str();
        record.sourceVersion = version.c_str();
        record.sourceInstanceID = instance.c_str();
        record.message = command;
        record.xmlData = xml.c_str();
        record.requestID = "";
        record.enableLog = true;
        record.mainThread = mainThread;
        ReleaseOutputFn release = nullptr;
        const char* reply = minimalHost(&record, &release);
        // Copied before release runs, since release is handed the same pointer and may free it.
        // minimalHost sets release to null, so that branch is not taken here.
        std::string copy = reply != nullptr ? reply : "";
        if (release != nullptr) {
            release(reply);
        }
        return copy;
    }

    void readIdentity()
    {
        xmlDocPtr doc = parse(kArguments);
        xmlXPathContextPtr context = xmlXPathNewContext(doc);
        std::string* const fields[] = {&id, &version, &instance, &dir};
        for (int i = 0; i < 4; ++i) {
            *fields[i] = firstText(queries.identity[i], context);
        }
        // kArguments has no isHighDPI element, so the result is empty, but the evaluation still
        // counts towards the baseline's cost.
        bench::Consume(firstText(queries.identity[4], context).c_str());
        xmlXPathFreeContext(context);
        xmlFreeDoc(doc);
    }

    std::string title() const
    {
        xmlDocPtr request = xmlNewDoc(x("1.0"));
        xmlNodePtr root = xmlNewNode(nullptr, x("localize"));
        xmlDocSetRootElement(request, root);
        xmlNewTextChild(root, nullptr, x("appletID"), x("VerdlesPanel_BL"));
        xmlNewTextChild(root, nullptr, x("appletVersion"), x("1.0"));
        xmlNewTextChild(root, nullptr, x("path"), x((dir + "/resource/Dictionary").c_str()));
        xmlNodePtr data = xmlNewTextChild(root, nullptr, x("localizeData"), nullptr);
        xmlNewTextChild(data, nullptr, x("data"), x("$$$/QLMC/VerdlePanel/Title=Verdles"));
        xmlChar* memory = nullptr;
        int size = 0;
        // The dump allocates the buffer and reports its length in size; requestText takes a copy,
        // so the buffer and the tree can both be freed before the send.
        xmlDocDumpFormatMemoryEnc(request, &memory, &size, "UTF-8", 1);
        const std::string requestText(reinterpret_cast<const char*>(memory), static_cast<std::size_t>(size));
        xmlFree(memory);
        xmlFreeDoc(request);
        const std::string reply =
            send("Applet", "LocManager_CoreExt", "1.0", "LocalizeData", requestText, false);
        xmlDocPtr doc = parse(reply);
        xmlXPathContextPtr context = xmlXPathNewContext(doc);
        std::string text = firstText(queries.title, context);
        xmlXPathFreeContext(context);
        xmlFreeDoc(doc);
        return text;
    }

    /* Asks the core for the children and sends `command` for each, in key order. */
    void walkChildren(const char* command) const
    {
        const std::string reply = send("Core", "Core", "1.0", "GetAppletRelationshipInfo", "", true);
        xmlDocPtr doc = parse(reply);
        xmlXPathContextPtr context = xmlXPathNewContext(doc);
        xmlXPathObjectPtr result = xmlXPathCompiledEval(queries.children, context);
        // Sorting by relative_order sets the sending order, whatever the order of the elements in
        // the reply. Of two elements with the same key, the later one replaces the earlier.
        std::map<int, std::string> documents;
        const int count = result != nullptr && result->nodesetval != nullptr ? result->nodesetval->nodeNr : 0;
        for (int i = 0; i < count; ++i) {
            xmlNodePtr element = result->nodesetval->nodeTab[i];
            if (childText(element, "relative_name") + "_" + childText(element, "relative_type") != id) {
                continue;
            }
            const std::string name = childText(element, "name");
            const int order = std::atoi(childText(element, "relative_order").c_str());
            // BrindlePanel takes key 1 whatever its order says; the names from relationshipsAnswer
            // do not reach that case. Its third element becomes documents[3], with appletID
            // ChildPanel3_BL and appletVersion 2.3.
            documents[name == "BrindlePanel" ? 1 : order] =
                "<applet appletID=\"" + name + "_" + childText(element, "type") + "\" appletVersion=\"" +
                childText(element, "version") + "\"/>";
        }
        xmlXPathFreeObject(result);
        xmlXPathFreeContext(context);
        xmlFreeDoc(doc);
        for (const auto& entry : documents) {
            send("Core", "", "", command, entry.second, false);
        }
    }
};

/* "target:command:payload" of every send, the localize request aside (its
   indentation is the writer's own). */
std::vector<std::string> sendsOf(const std::function<void()>& run)
{
    // Target ID, message and payload are kept in sending order; a difference in another field goes
    // unnoticed. A localize request becomes "LocManager_CoreExt:LocalizeData:" with nothing after
    // the last colon.
    std::vector<HostCopy> received;
    recording = &received;
    run();
    recording = nullptr;
    std::vector<std::string> sends;
    for (const HostCopy& copy : received) {
        const bool localize = copy.texts[7] == "LocalizeData";
        sends.push_back(copy.texts[1] + ":" + copy.texts[7] + ":" + (localize ? "" : copy.texts[8]));
    }
    return sends;
}

void checkSameSends(const bench::Iteration& handWritten)
{
    const std::vector<std::string> ours = sendsOf([] {
        startPanel();
        finalize("");
    });
    // The expected count is 2 * 8 + 3 = 19: one LocalizeData, two GetAppletRelationshipInfo, eight
    // LoadApplet and eight UnloadApplet. Without it, two equally empty lists would pass as
    // agreement.
    if (ours != sendsOf(handWritten) || ours.size() != 2 * kChildren + 3) {
        std::fprintf(stderr, "init_finalize: the two sides send different messages\n");
        std::abort();
    }
}

bench::Case initFinalizeCase()
{
    bench::Case c(
        "init_finalize", "initialize + finalize, 8 children / the same on libxml2", bench::Goal{1.0, 1.0, -1},
        [] {
            return bench::Iteration([] {
                startPanel();
                bench::Consume(reinterpret_cast<const void*>(static_cast<std::intptr_t>(finalize(""))));
            });
        },
        [] {
            // Compiling belongs to the setup and is not timed. Each iteration makes a new
            // HandWrittenPanel, so the identity, the title and both child lists are read again.
            auto queries = std::make_shared<PanelQueries>();
            bench::Iteration once([queries] {
                HandWrittenPanel panel{*queries, {}, {}, {}, {}};
                panel.readIdentity();
                bench::Consume(panel.title().c_str());
                panel.walkChildren("LoadApplet");
                panel.walkChildren("UnloadApplet");
            });
            checkSameSends(once);
            return once;
        });
    c.batch = 20;
    return c;
}

const bench::Registration kForward(forwardCase(
    "forward_8_children", "one SignInComplete to 8 children / the host's 8 callbacks", 1.10,
    [] { return SignIn(); }, 100));
const bench::Registration kForwardShort(forwardCase(
    "forward_short", "the same with a 24-byte payload and short ids", 1.25,
    [] { return SignIn(kShortPayload, true); }, 100));
const bench::Registration kForwardLarge(forwardCase(
    "forward_1MB", "the same with a 1 MB payload", 1.05,
    [] { return SignIn("<blob>" + std::string(std::size_t{1024} * 1024, 'x') + "</blob>"); }, 5));
const bench::Registration kInitFinalize(initFinalizeCase());

// A check, not a timing: bench.sh prints `value` against `limit`.
void forwardMemory(benchmark::State& state)
{
    startPanel();
    const SignIn event;
    for (int i = 0; i < 10000; ++i) {
        event.send();  // warm-up: caches, the allocator's arenas
    }
    double kept = 0;
    for (auto _ : state) {
        const std::uint64_t allocatedBefore = bench::AllocationCount();
        const std::uint64_t freedBefore = bench::FreeCount();
        for (int i = 0; i < 1000000; ++i) {
            event.send();
        }
        // Each difference becomes a double before the subtraction, so a run that frees more than
        // it allocates gives a negative number instead of a wrapped unsigned one. 5,000,003
        // allocations against 5,000,000 frees give 3.
        kept = static_cast<double>(bench::AllocationCount() - allocatedBefore) -
               static_cast<double>(bench::FreeCount() - freedBefore);
    }
    state.counters["value"] = kept;  // blocks still allocated that the events made
    state.counters["limit"] = 1;
}
BENCHMARK(forwardMemory)->Name("forward_memory/check")->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace
