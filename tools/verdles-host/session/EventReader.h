// EventReader.h — the tool's half of a session: reads the lines the
// session's process writes (ScenarioPlayer.h), turns them into the
// session's record, masked for output, and hands each host call to a sink
// as soon as it completes. When the process ends early, what it wrote up
// to then is kept and the end is named with the step it happened in.
//
//   EventReader recorder(scenario, "libX.so", formatter, &trace, -1);
//   recorder.line(text);                       // for every line, as it comes
//   if (!recorder.complete()) recorder.abort("crashed with signal 11 (Segmentation fault)");
//   SessionRecord record = recorder.finish();  // summary, lifelines, expectations
#ifndef VERDLES_TOOLS_VERDLESHOST_SESSION_EVENTREADER_H
#define VERDLES_TOOLS_VERDLESHOST_SESSION_EVENTREADER_H

#include <string>
#include <vector>

#include "SessionRecord.h"
#include "tools/verdles-host/json/JsonReader.h"
#include "tools/verdles-host/output/PayloadFormatter.h"
#include "tools/verdles-host/player/Services.h"
#include "tools/verdles-host/scenario/Scenario.h"

namespace VerdlesHost {

class EventReader {
public:
    EventReader(const Scenario& scenario, const std::string& pluginPath, const PayloadFormatter& formatter,
                SessionSink* sink, int faultSeed);

    void line(const std::string& text);
    /* The process ended before the session did: `how` ended it. */
    void abort(const std::string& how);
    SessionRecord finish();

    bool loaded() const { return sawLoaded; }
    const std::string& loadError() const { return loadFailure; }
    bool complete() const { return sawEnd; }
    /* What made the last line one the player cannot have written in that
       place (a step out of order, an index out of range), or empty. */
    const std::string& contractFault() const { return broken; }
    /* How many phases (loading, a host call, unloading) have begun. */
    std::size_t phasesBegun() const { return phases; }
    /* Where the session is: "while loading", "during step 3 (SignInComplete)",
       "after finalize", "while being unloaded". */
    std::string phase() const;

private:
    void begin();
    bool checkLine(const std::string& kind, const JsonValue& line);
    bool breaks(const std::string& why);
    TraceEvent callOf(std::size_t index) const;
    TraceEvent sendOf(const JsonValue& line) const;
    void completeCall(const JsonValue& line);
    void updateReleases(const JsonValue& line);
    void flushPending();
    void summarize();
    void keepLifelines();

    const Scenario& scenario;
    const PayloadFormatter& formatter;
    SessionSink* sink;
    Services naming;  // lifeline names only
    SessionRecord record;
    std::vector<TraceEvent> pending;  // the running host call's events
    std::vector<std::size_t> sendEvents;
    std::vector<long long> releases;  // by send index
    long long openStep = -1;
    bool sawLoaded = false;
    bool sawEnd = false;
    bool unloading = false;
    std::string loadFailure;
    std::string broken;
    std::size_t phases = 0;
    long long lastStep = -1;
    std::size_t sendsSeen = 0;
    std::size_t logsKept = 0;
    std::size_t logsDropped = 0;
    std::vector<std::string> endNotes;
    std::vector<std::string> stillLoaded;
    long long counters[4] = {};
};

}  // namespace VerdlesHost

#endif  // VERDLES_TOOLS_VERDLESHOST_SESSION_EVENTREADER_H
