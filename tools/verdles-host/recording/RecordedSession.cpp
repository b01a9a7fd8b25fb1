/*
 * Stores a session as a file of JSON lines and later checks a plug-in against it. WriteRecording()
 * writes a header and then the host calls and sent messages; ReadRecording() turns these back into
 * a scenario to replay, a list of replies and a list of comparable text lines. CompareRecording()
 * runs that scenario with the recorded replies in place of live services, renders the new events
 * through the same LineMaker and diffs the two sides call by call, and WriteComparison() prints
 * the result. The header's masked flag governs both sides, because a masked line would never equal
 * an unmasked one.
 */
#include "RecordedSession.h"

#include <algorithm>
#include <fstream>
#include <memory>
#include <sstream>

#include "tools/verdles-host/json/JsonReader.h"
#include "tools/verdles-host/json/SentMessageJson.h"
#include "tools/verdles-host/output/JsonWriter.h"
#include "tools/verdles-host/output/OutputFile.h"
#include "tools/verdles-host/scenario/InputFile.h"
#include "tools/verdles-host/session/SessionRunner.h"

namespace VerdlesHost {

namespace {

const std::size_t kMaxRecordingBytes = std::size_t{256} * 1024 * 1024;
// Equal lines shown on each side of a difference in the text output.
const std::size_t kContext = 2;

// The record fields stepOf() copies into a step by name. The payload, the structure version and
// the flags are carried over separately there.
const char* const kRecordFields[] = {"targetType",       "targetID",  "targetVersion",
                                     "targetInstanceID", "sourceID",  "sourceVersion",
                                     "sourceInstanceID", "requestID", "message"};

/* The record with its payload as the recording shows it. */
void addRecord(JsonObject& line, const SimulatedHost::SentMessage& r, const std::string& payload)
{
    // Works on a copy so that the caller's record keeps its raw payload.
    SimulatedHost::SentMessage shown = r;
    shown.xmlData = payload;
    AddSentRecord(line, shown);
}

/* The comparable lines, from the same texts on both sides: payloads and
   replies masked the same way and on one line. */
class LineMaker {
public:
    // The formatter takes the opposite flag, true for leaving payloads unmasked, hence the
    // negation; CompareRecording() does the same for its own formatter.
    explicit LineMaker(bool masked) : formatter(!masked) {}

    std::string call(std::size_t step, const std::string& stepID, const std::string& function,
                     const std::string& command, bool unfinished, bool replyNull,
                     const std::string& reply) const
    {
        // Steps count from 0 inside and from 1 in the text: step 0 with id "start" gives "step 1
        // (start) initialize: returns (null)" when the reply was null. The recording stores fields
        // rather than these lines, so a change of wording here reaches both sides of a comparison
        // alike.
        std::string line = "step " + std::to_string(step + 1) + " (" + stepID + ") " + function;
        if (function == "processMessage") {
            line += " \"" + command + "\"";
        }
        return line + ": " + (unfinished ? "never returned" : "returns " + text(replyNull, reply));
    }

    std::string send(const std::string& targetType, const std::string& targetID, const std::string& command,
                     const std::string& payload) const
    {
        // The indent sets messages apart from the calls they belong to. The reply is not in the
        // line, since during a replay it comes from the recording itself.
        return "  sends \"" + command + "\" to " + targetType + "/" + targetID + ": " + compact(payload);
    }

    std::string text(bool isNull, const std::string& value) const
    {
        // Null and empty replies must stay distinct: one shows as (null), the other as a pair of
        // quotes.
        return isNull ? std::string("(null)") : "\"" + compact(value) + "\"";
    }

    // Applied to raw text from a replay before it goes into a line. Recorded text was already put
    // through the full format when written, and both sides then get the compact format, so equal
    // raw text gives equal lines.
    std::string masked(const std::string& raw) const { return formatter.format(raw).full; }

private:
    std::string compact(const std::string& value) const { return formatter.format(value).compact; }

    PayloadFormatter formatter;
};

// Rebuilds a playable step from a "call" line. Whatever is neither "initialize" nor "finalize"
// becomes a send, with its fields taken from the stored record. In a masked recording the payload
// is the masked text, and that is what the step carries.
Step stepOf(const JsonValue& line)
{
    Step step;
    step.id = line.text("stepID");
    const std::string function = line.text("function");
    step.text = line.text("payload");
    if (function == "initialize") {
        step.kind = Step::Kind::Initialize;
    } else if (function == "finalize") {
        step.kind = Step::Kind::Finalize;
    } else {
        step.kind = Step::Kind::Send;
        const SimulatedHost::SentMessage r = SentRecordOf(line);
        for (const char* field : kRecordFields) {
            step.fields[field] = SentRecordField(r, field);
        }
        step.structVersion = r.structVersion;
        CopyMessageFlags(r, step);
    }
    return step;
}

/* Answers each message with the first unused recorded reply to the same
   target and command. */
class ReplayAnswers {
public:
    // Keeps a reference to the recorded messages, so the recording must outlive this object; only
    // the used marks are its own.
    explicit ReplayAnswers(const std::vector<SimulatedHost::SentMessage>& sendsIn)
        : sends(sendsIn), used(sendsIn.size(), false)
    {}

    SimulatedHost::Reply answer(const SimulatedHost::SentMessage& message)
    {
        // Searches from the start each time, so repeated commands get their replies in recorded
        // order: with "a" and "b" recorded for one command and target, the first request gets "a",
        // the second "b", and a third gets none and a note. Payloads are not compared, and
        // requests to different targets may swap places without losing their replies.
        for (std::size_t at = 0; at < sends.size(); ++at) {
            const SimulatedHost::SentMessage& kept = sends[at];
            if (!used[at] && kept.targetType == message.targetType && kept.targetID == message.targetID &&
                kept.message == message.message) {
                used[at] = true;
                if (kept.replyNull) {
                    return SimulatedHost::Reply::None();
                }
                // The plug-in gets the same kind of reply memory, heap or static, as it did when
                // recorded.
                return kept.replyOnHeap ? SimulatedHost::Reply::Text(kept.reply)
                                        : SimulatedHost::Reply::StaticText(kept.reply);
            }
        }
        notes.push_back("the recording has no reply for \"" + message.message + "\" to " +
                        message.targetType + "/" + message.targetID + ": it got none");
        return SimulatedHost::Reply::None();
    }

    // One entry per unanswered message, repeats included, unlike Services::note().
    std::vector<std::string> notes;

private:
    const std::vector<SimulatedHost::SentMessage>& sends;
    std::vector<bool> used;
};

/* A line diff by the longest common subsequence (sessions are short); of
   two changes at one place the recorded line comes first. */
void diffLines(const std::vector<std::string>& before, const std::vector<std::string>& after,
               std::vector<ComparisonLine>& lines)
{
    const std::size_t n = before.size();
    const std::size_t m = after.size();
    // common[i][j] is the length of the longest common subsequence of before from i on and after
    // from j on. The extra row and column of zeros stand for an exhausted side, so the fill below
    // needs no border checks. The table takes (n + 1) * (m + 1) cells.
    std::vector<std::vector<unsigned>> common(n + 1, std::vector<unsigned>(m + 1, 0));
    // Filled from the end, because each cell depends on the ones below and to the right.
    // Decrementing inside the test lets the unsigned index reach 0 without wrapping in the body.
    for (std::size_t i = n; i-- > 0;) {
        for (std::size_t j = m; j-- > 0;) {
            common[i][j] = before[i] == after[j] ? common[i + 1][j + 1] + 1
                                                 : std::max(common[i + 1][j], common[i][j + 1]);
        }
    }
    std::size_t i = 0;
    std::size_t j = 0;
    // Walks forward, taking equal lines together and otherwise dropping the line whose loss keeps
    // the longer common rest. On a tie the recorded line goes first: {A, B} against {A, C} gives "
    // A", "-B", "+C". The test for j == m has to come before the table lookup, which would
    // otherwise read past the last column.
    while (i < n || j < m) {
        if (i < n && j < m && before[i] == after[j]) {
            lines.push_back({' ', before[i++]});
            ++j;
        } else if (i < n && (j == m || common[i + 1][j] >= common[i][j + 1])) {
            lines.push_back({'-', before[i++]});
        } else {
            lines.push_back({'+', after[j++]});
        }
    }
}

/* The lines of each host call, by step. */
std::vector<std::vector<std::string>> byStep(const std::vector<std::string>& lines,
                                             const std::vector<std::size_t>& steps)
{
    // Expects one step index per line, at the same position. A step without lines still gets an
    // empty block, so steps 0 and 2 alone make three blocks and block numbers stay equal to step
    // numbers.
    std::vector<std::vector<std::string>> blocks;
    for (std::size_t at = 0; at < lines.size(); ++at) {
        if (steps[at] >= blocks.size()) {
            blocks.resize(steps[at] + 1);
        }
        blocks[steps[at]].push_back(lines[at]);
    }
    return blocks;
}

/* The diff host call by host call: both sides make the same calls, so the
   lines of one call are compared only with those of the same call and the
   diff never runs ahead of the step it shows. */
std::vector<ComparisonLine> diffSteps(const std::vector<std::vector<std::string>>& recorded,
                                      const std::vector<std::vector<std::string>>& replayed)
{
    std::vector<ComparisonLine> lines;
    const std::vector<std::string> none;
    // Runs to the longer side and pairs a missing step with no lines. If the replay has nothing
    // after step 3 of 5, the recorded lines of the last two steps all come out as '-'.
    for (std::size_t step = 0; step < std::max(recorded.size(), replayed.size()); ++step) {
        diffLines(step < recorded.size() ? recorded[step] : none,
                  step < replayed.size() ? replayed[step] : none, lines);
    }
    return lines;
}

}  // namespace

bool WriteRecording(const SessionRecord& record, const Scenario& scenario, const PayloadFormatter& formatter,
                    const std::string& path, std::string& error)
{
    std::ostringstream file;
    // The header has to be the first line: ReadRecording() rejects a file that starts with
    // anything else and needs the masked flag before it can build a line.
    file << JsonObject()
                .text("kind", "recording")
                .number("version", 1)
                .bytes("scenario", record.scenarioName)
                .bytes("appletID", scenario.appletID)
                .bytes("appletVersion", scenario.appletVersion)
                .bytes("plugin", record.pluginPath)
                .flag("masked", formatter.masking())
                .str()
         << "\n";
    // Payloads and replies pass through here before they reach the file; ids, versions and command
    // names are written as they are.
    auto masked = [&formatter](const std::string& raw) { return formatter.format(raw).full; };
    for (const TraceEvent& event : record.events) {
        JsonObject line;
        if (event.kind == TraceEvent::Kind::Call) {
            line.text("kind", "call")
                .number("step", static_cast<long long>(event.step))
                .bytes("stepID", event.stepID)
                .text("function", event.function);
            // Only processMessage calls carry a message record, which stepOf() needs to rebuild
            // the send.
            if (event.function == "processMessage") {
                addRecord(line, event.record, masked(event.record.xmlData));
            }
            line.bytes("payload", masked(event.rawPayload)).flag("unfinished", event.unfinished);
        } else if (event.kind == TraceEvent::Kind::Send) {
            line.text("kind", "send").number("step", static_cast<long long>(event.step));
            addRecord(line, event.record, masked(event.record.xmlData));
            line.flag("replyHeap", event.replyHeap);
        } else {
            // Other kinds of event stay out of the file, so a comparison rests on host calls and
            // sent messages alone.
            continue;
        }
        // A null reply is stored as JSON null, not as an empty string, so that the reader can tell
        // the two apart.
        if (event.replyNull) {
            line.null("reply");
        } else {
            line.bytes("reply", masked(event.rawReply));
        }
        file << line.str() << "\n";
    }
    // The text is built up in memory first and handed over in one piece.
    return WriteOutputFile(path, file.str(), error);
}

bool ReadRecording(const std::string& path, RecordedSession& recording, std::string& error)
{
    std::ifstream file;
    if (!OpenInputFile(path, file, error)) {
        return false;
    }
    // Clears whatever the caller passed in. If a later line fails, the parts read before it remain
    // in the recording, so its contents count only when this returns true.
    recording = RecordedSession();
    std::string text;
    std::size_t number = 0;
    std::size_t bytes = 0;
    bool sawHeader = false;
    std::unique_ptr<LineMaker> maker;
    while (std::getline(file, text)) {
        ++number;
        // The extra byte is the newline that getline drops. The total is checked before the line
        // is parsed, so reading stops at the first line that goes over the limit.
        bytes += text.size() + 1;
        if (bytes > kMaxRecordingBytes) {
            error = path + ": larger than a recording may be";
            return false;
        }
        // Blank lines are skipped but still counted, which keeps the numbers in error messages in
        // step with the file.
        if (text.empty()) {
            continue;
        }
        JsonValue line;
        if (!ParseJson(text, line, error) || line.type != JsonValue::Type::Object) {
            error =
                path + ":" + std::to_string(number) + ": " + (error.empty() ? "not a JSON object" : error);
            return false;
        }
        const std::string kind = line.text("kind");
        // The first non-blank line must be the header. Past this branch the maker exists, which
        // the "call" and "send" branches rely on.
        if (!sawHeader) {
            if (kind != "recording") {
                error = path + ": not a recorded session (its first line must be of kind \"recording\")";
                return false;
            }
            sawHeader = true;
            recording.scenarioName = line.text("scenario");
            recording.pluginPath = line.text("plugin");
            // A header without the flag is read as masked.
            recording.masked = line.flag("masked", true);
            recording.replay.name = recording.scenarioName;
            recording.replay.appletID = line.text("appletID");
            recording.replay.appletVersion = line.text("appletVersion");
            maker = std::make_unique<LineMaker>(recording.masked);
        } else if (kind == "call") {
            const Step step = stepOf(line);
            // The step joins the list first, so size() - 1 is its own index. Steps are numbered by
            // their order in the file; the "step" value stored in the line is not used. lines and
            // lineSteps must grow together, as byStep() matches them by position.
            recording.replay.steps.push_back(step);
            recording.lineSteps.push_back(recording.replay.steps.size() - 1);
            recording.lines.push_back(maker->call(
                recording.replay.steps.size() - 1, step.id, line.text("function"), line.text("message"),
                line.flag("unfinished"), line.isNull("reply"), line.text("reply")));
        } else if (kind == "send") {
            // A message found before the first call is put under step 0; raising the size to at
            // least 1 keeps the unsigned subtraction from wrapping.
            const SimulatedHost::SentMessage sent = SentRecordOf(line);
            recording.sends.push_back(sent);
            // A message belongs to the host call whose line it follows.
            recording.lineSteps.push_back(std::max<std::size_t>(recording.replay.steps.size(), 1) - 1);
            recording.lines.push_back(
                maker->send(sent.targetType, sent.targetID, sent.message, sent.xmlData));
        } else {
            error = path + ":" + std::to_string(number) + ": unknown kind \"" + kind + "\"";
            return false;
        }
    }
    // Reached by a file with no lines or with blank ones only.
    if (!sawHeader) {
        error = path + ": empty, not a recorded session";
        return false;
    }
    return true;
}

ComparisonResult CompareRecording(const RecordedSession& recording, const std::string& pluginPath,
                                  SessionOptions options, std::string& error)
{
    ComparisonResult result;
    result.recordingName = recording.scenarioName;
    result.pluginPath = pluginPath;
    // Shared, because copies of a std::function copy what they capture: each copy must mark
    // replies in one used table, and the notes callback must read the same object. The recording
    // it refers to stays alive until this function returns.
    auto answers = std::make_shared<ReplayAnswers>(recording.sends);
    options.play.answerer = [answers](const SimulatedHost::SentMessage& message) {
        return answers->answer(message);
    };
    options.play.answererNotes = [answers]() { return answers->notes; };
    const PayloadFormatter formatter(!recording.masked);
    const SessionOutcome outcome = RunSession(recording.replay, pluginPath, options, formatter, nullptr);
    // On a load failure the result holds just the two names and no diff, so a caller has to look
    // at error before it looks at same.
    if (!outcome.loadError.empty()) {
        error = outcome.loadError;
        return result;
    }
    const LineMaker maker(recording.masked);
    std::vector<std::string> replayed;
    std::vector<std::size_t> replayedSteps;
    for (const TraceEvent& event : outcome.record.events) {
        // The step is added for exactly the two kinds that add a line below, which keeps both
        // lists the same length.
        if (event.kind == TraceEvent::Kind::Call || event.kind == TraceEvent::Kind::Send) {
            replayedSteps.push_back(event.step);
        }
        if (event.kind == TraceEvent::Kind::Call) {
            replayed.push_back(maker.call(event.step, event.stepID, event.function, event.command,
                                          event.unfinished, event.replyNull, maker.masked(event.rawReply)));
        } else if (event.kind == TraceEvent::Kind::Send) {
            replayed.push_back(maker.send(event.record.targetType, event.record.targetID,
                                          event.record.message, maker.masked(event.record.xmlData)));
        }
    }
    result.lines = diffSteps(byStep(recording.lines, recording.lineSteps), byStep(replayed, replayedSteps));
    for (const ComparisonLine& line : result.lines) {
        // Counts lines, not places: one changed payload gives a '-' and a '+' line and so two
        // differences.
        result.differences += line.op != ' ' ? 1 : 0;
    }
    result.same = result.differences == 0;
    result.notes = outcome.record.summary.notes;
    // Failed contract checks become notes and do not affect same, so a session can match its
    // recording and still report faults.
    for (const std::string& fault : outcome.record.summary.faults) {
        result.notes.push_back("contract check failed: " + fault);
    }
    return result;
}

void WriteComparison(std::ostream& out, const ComparisonResult& result, bool json)
{
    // JSON output leaves out equal lines and closes with one "result" line, written even when
    // nothing differs.
    if (json) {
        for (const ComparisonLine& line : result.lines) {
            if (line.op != ' ') {
                out << JsonObject()
                           .text("kind", "difference")
                           .text("side", line.op == '-' ? "recorded" : "replayed")
                           .text("line", line.text)
                           .str()
                    << "\n";
            }
        }
        out << JsonObject()
                   .text("kind", "result")
                   .text("recording", result.recordingName)
                   .text("plugin", result.pluginPath)
                   .flag("same", result.same)
                   .number("differences", static_cast<long long>(result.differences))
                   .texts("notes", result.notes)
                   .str()
            << "\n";
        return;
    }
    out << "compare the recording of \"" << result.recordingName << "\" with " << result.pluginPath << "\n";
    // Every difference with the lines around it; runs of equal lines between
    // them shown as "...".
    std::vector<bool> shown(result.lines.size(), false);
    for (std::size_t at = 0; at < result.lines.size(); ++at) {
        if (result.lines[at].op == ' ') {
            continue;
        }
        // Marks the difference and two lines on each side: one at index 5 shows 3 to 7. Near the
        // start the range begins at 0, since the unsigned subtraction would wrap.
        const std::size_t from = at >= kContext ? at - kContext : 0;
        for (std::size_t near = from; near < result.lines.size() && near <= at + kContext; ++near) {
            shown[near] = true;
        }
    }
    // "..." is printed only once a shown line follows, so a hidden run at the end leaves no mark,
    // and a comparison without differences prints no lines at all.
    bool gap = false;
    for (std::size_t at = 0; at < result.lines.size(); ++at) {
        if (!shown[at]) {
            gap = true;
            continue;
        }
        if (gap) {
            out << "  ...\n";
            gap = false;
        }
        out << result.lines[at].op << " " << result.lines[at].text << "\n";
    }
    for (const std::string& note : result.notes) {
        out << "  note: " << note << "\n";
    }
    if (result.same) {
        out << "same: every host call answered and every message sent as recorded (" << result.lines.size()
            << " lines)\n";
    } else {
        out << result.differences << (result.differences == 1 ? " line differs" : " lines differ")
            << " (- recorded, + replayed)\n";
    }
}

}  // namespace VerdlesHost
