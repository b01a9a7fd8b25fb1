/*
 * Converts a session record into trace-event JSON. Building a Timeline first gives out the track
 * numbers; text() then renders each timed event into a Slice, sorts the slices and joins them
 * behind the track names. The tracks have to be complete before the first event is rendered,
 * because rendering looks them up by step and by target. The maps and the slice list belong to one
 * Timeline, which is used for a single document and then dropped.
 */
#include "TimelineWriter.h"

#include <algorithm>
#include <cstdio>
#include <map>
#include <vector>

#include "OutputFile.h"
#include "PayloadFormatter.h"
#include "tools/verdles-host/json/JsonObject.h"

namespace VerdlesHost {

namespace {

// The other tracks are numbered upwards from the one after this.
const int kPluginTrack = 1;
// In bytes; keeps a large payload, which is repeated on two tracks for a message, from swelling
// the file.
const std::size_t kArgumentWidth = 200;

/* Nanoseconds as the format's microseconds, to the nanosecond. */
std::string micros(long long ns)
{
    // Whole microseconds, then the remainder padded to three digits: 1234567 becomes "1234.567"
    // and 5 becomes "0.005". The value must not be negative, or the remainder would carry a sign
    // of its own; add() drops negative starts and complete() limits durations to 0 or more.
    char text[32];
    std::snprintf(text, sizeof text, "%lld.%03lld", ns / 1000, ns % 1000);
    return text;
}

// One rendered event. The start and duration are kept beside the JSON only for sorting.
struct Slice {
    long long start = 0;
    long long duration = -1;  // -1: an instant event
    std::string json;
};

// Holds a reference to the record, which must outlive it. Call text() once: it appends to slices,
// so a second call would write the events twice.
class Timeline {
public:
    explicit Timeline(const SessionRecord& recordIn) : record(recordIn) { assignTracks(); }

    std::string text()
    {
        // The index goes along because the end of an unfinished call is found by looking at the
        // events after it.
        for (std::size_t at = 0; at < record.events.size(); ++at) {
            add(record.events[at], at);
        }
        // By start; an enclosing slice (longer) before what it holds; then
        // as recorded (the sort is stable).
        std::stable_sort(slices.begin(), slices.end(), [](const Slice& left, const Slice& right) {
            // With a call of 50 ns, a message of 20 ns and a log line all starting at 100, the
            // order is call, message, log: the instant's -1 sorts behind even a slice of length 0.
            if (left.start != right.start) {
                return left.start < right.start;
            }
            return left.duration > right.duration;
        });
        std::string out = "{\"traceEvents\":[\n";
        // The first entry is always present and has no comma before it; everything after it starts
        // with one, so the array is valid JSON even without events.
        out += metadata("process_name", 0, "verdles-host: " + record.scenarioName);
        for (const auto& track : names) {
            out += ",\n" + metadata("thread_name", track.first, track.second);
            // The sort index equals the track number, so a viewer that honours it lists the tracks
            // in the order they were assigned.
            out += ",\n{\"name\":\"thread_sort_index\",\"ph\":\"M\",\"pid\":1,\"tid\":" +
                   std::to_string(track.first) + ",\"args\":{\"sort_index\":" + std::to_string(track.first) +
                   "}}";
        }
        for (const Slice& slice : slices) {
            out += ",\n" + slice.json;
        }
        return out + "\n],\"displayTimeUnit\":\"ms\",\"otherData\":{\"scenario\":" +
               JsonString(record.scenarioName) + ",\"plugin\":" + JsonString(record.pluginPath) + "}}\n";
    }

private:
    // Numbers are handed out in three passes: plug-in and instances, services in lifeline order,
    // then remaining targets. The order of the passes decides the order of the tracks.
    void assignTracks()
    {
        // The second lifeline is taken as the plug-in's name; a shorter list falls back to a fixed
        // word.
        const std::string plugin = record.lifelines.size() > 1 ? record.lifelines[1] : "plug-in";
        names[kPluginTrack] = plugin;
        int next = kPluginTrack + 1;
        std::map<std::string, int> instances;
        for (const TraceEvent& event : record.events) {
            if (event.kind != TraceEvent::Kind::Call) {
                continue;
            }
            const std::string& instance = event.record.targetInstanceID;
            int track = kPluginTrack;
            // Calls to initialize, instance a, instance b and a again get tracks 1, 2, 3 and 2.
            if (event.function == "processMessage" && !instance.empty()) {
                const auto known = instances.find(instance);
                if (known == instances.end()) {
                    names[next] = plugin + " instance " + instance;
                    instances[instance] = next;
                    track = next++;
                } else {
                    track = known->second;
                }
            }
            // Keyed by step, so messages, log lines and faults of the same step find the track of
            // their call.
            stepTracks[event.step] = track;
        }
        for (const std::string& lifeline : record.lifelines) {
            // A lifeline that received no message gets no track, which avoids empty rows. The
            // count test keeps a repeated lifeline from taking a second number.
            const bool reached =
                std::any_of(record.events.begin(), record.events.end(), [&](const TraceEvent& e) {
                    return e.kind == TraceEvent::Kind::Send && e.to == lifeline;
                });
            if (reached && serviceTracks.count(lifeline) == 0) {
                names[next] = lifeline;
                serviceTracks[lifeline] = next++;
            }
        }
        // A target no lifeline names still gets a track.
        for (const TraceEvent& event : record.events) {
            if (event.kind == TraceEvent::Kind::Send && serviceTracks.count(event.to) == 0) {
                names[next] = event.to;
                serviceTracks[event.to] = next++;
            }
        }
    }

    int trackOfStep(std::size_t step) const
    {
        // An event whose step has no Call in the record goes to the plug-in's own track.
        const auto found = stepTracks.find(step);
        return found != stepTracks.end() ? found->second : kPluginTrack;
    }

    /* The end of a host call: its return, or for one that never returned
       the last thing seen inside it. */
    long long endOfCall(std::size_t at) const
    {
        const TraceEvent& call = record.events[at];
        // Never before the start, even if no usable end time was recorded.
        long long end = std::max(call.endNs, call.startNs);
        for (std::size_t next = at + 1; next < record.events.size(); ++next) {
            const TraceEvent& inner = record.events[next];
            if (inner.kind == TraceEvent::Kind::Call) {
                // The next host call bounds the search; what follows belongs to that call.
                break;
            }
            // A call that starts at 100 and never returns, with a message ending at 150 and a log
            // line at 180, ends at 180. The slice then still encloses what happened inside it. A
            // finished call keeps its own end.
            if (call.unfinished && inner.step == call.step) {
                end = std::max(end, std::max(inner.startNs, inner.endNs));
            }
        }
        return end;
    }

    static std::string shortText(const PayloadText& text)
    {
        return PayloadFormatter::Shorten(text.compact, kArgumentWidth);
    }

    // args is a list of JSON members already rendered, without braces. The name is quoted here,
    // but the category is inserted as it is and must need no escaping.
    void complete(const std::string& name, const char* category, int track, long long start, long long end,
                  const std::string& args)
    {
        Slice slice;
        slice.start = start;
        // Limited to 0 so that a complete event can never take the -1 that marks an instant.
        slice.duration = std::max(0LL, end - start);
        slice.json = "{\"name\":" + JsonString(name) + ",\"cat\":\"" + category +
                     "\",\"ph\":\"X\",\"ts\":" + micros(start) + ",\"dur\":" + micros(slice.duration) +
                     ",\"pid\":1,\"tid\":" + std::to_string(track) + ",\"args\":{" + args + "}}";
        slices.push_back(slice);
    }

    // Leaves the duration at -1. The scope "t" ties the mark to its own thread, here the track,
    // instead of the whole process.
    void instant(const std::string& name, const char* category, int track, long long at,
                 const std::string& args)
    {
        Slice slice;
        slice.start = at;
        slice.json = "{\"name\":" + JsonString(name) + ",\"cat\":\"" + category +
                     "\",\"ph\":\"i\",\"s\":\"t\",\"ts\":" + micros(at) +
                     ",\"pid\":1,\"tid\":" + std::to_string(track) + ",\"args\":{" + args + "}}";
        slices.push_back(slice);
    }

    // Also a list of members without braces. A null reply and a missing one both give null, so the
    // unfinished flag tells them apart.
    static std::string replyArgument(const TraceEvent& event)
    {
        if (event.unfinished) {
            return "\"reply\":null,\"unfinished\":true";
        }
        return std::string("\"reply\":") + (event.replyNull ? "null" : JsonString(shortText(event.reply)));
    }

    void add(const TraceEvent& event, std::size_t at)  // at: its place in the record
    {
        // Also keeps negative times away from micros().
        if (event.startNs < 0) {
            return;  // nothing says when
        }
        const int track = trackOfStep(event.step);
        switch (event.kind) {
        case TraceEvent::Kind::Call:
            // A processMessage call is named by its command, since the function name would be the
            // same for all of them.
            complete(event.function == "processMessage" ? event.command : event.function, "call", track,
                     event.startNs, endOfCall(at),
                     "\"step\":" + std::to_string(event.step + 1) + ",\"id\":" + JsonString(event.stepID) +
                         ",\"function\":" + JsonString(event.function) +
                         ",\"payload\":" + JsonString(shortText(event.payload)) + "," + replyArgument(event));
            break;
        case TraceEvent::Kind::Send: {
            const std::string args = "\"to\":" + JsonString(event.to) +
                                     ",\"payload\":" + JsonString(shortText(event.payload)) + "," +
                                     replyArgument(event);
            const long long end = std::max(event.endNs, event.startNs);
            complete(event.to + ": " + event.command, "send", track, event.startNs, end, args);
            // The same span again on the answering service's track. The lookup finds an entry
            // because assignTracks gave one to the target of every Send.
            complete(event.command, "service", serviceTracks[event.to], event.startNs, end,
                     "\"from\":" + JsonString(event.from) +
                         ",\"payload\":" + JsonString(shortText(event.payload)) + "," + replyArgument(event));
            break;
        }
        case TraceEvent::Kind::Log:
            instant("log " + std::to_string(event.level) + " " + event.module +
                        (event.component.empty() ? "" : "/" + event.component),
                    "log", track, event.startNs,
                    "\"level\":" + std::to_string(event.level) + ",\"text\":" + JsonString(event.text));
            break;
        case TraceEvent::Kind::Fault:
            instant("contract fault", "fault", track, event.startNs, "\"text\":" + JsonString(event.text));
            break;
        case TraceEvent::Kind::Injected:
            instant("replaced reply", "fault-plan", track, event.startNs,
                    "\"text\":" + JsonString(event.text));
            break;
        }
    }

    // A metadata entry names a process or a track and has no time, so it stays out of the sorted
    // slices.
    static std::string metadata(const char* what, int track, const std::string& name)
    {
        return std::string("{\"name\":\"") + what +
               "\",\"ph\":\"M\",\"pid\":1,\"tid\":" + std::to_string(track) +
               ",\"args\":{\"name\":" + JsonString(name) + "}}";
    }

    const SessionRecord& record;
    std::map<int, std::string> names;          // track -> name
    std::map<std::size_t, int> stepTracks;     // host call -> its track
    std::map<std::string, int> serviceTracks;  // lifeline -> its track
    std::vector<Slice> slices;
};

}  // namespace

std::string SessionTimeline(const SessionRecord& record)
{
    // The temporary lives until text() has returned its string by value, so nothing refers to it
    // afterwards.
    return Timeline(record).text();
}

bool WriteTimeline(const SessionRecord& record, const std::string& path, std::string& error)
{
    return WriteOutputFile(path, SessionTimeline(record), error);
}

}  // namespace VerdlesHost
