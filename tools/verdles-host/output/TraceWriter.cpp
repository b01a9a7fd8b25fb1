/*
 * Prints a session to a stream as it runs: begin() writes the heading, event() one entry at a
 * time, and end() the summary and result. Calls and messages share one running number, while log
 * lines, faults and replaced replies are indented to line up under them. Text from the plug-in
 * goes through TerminalSafe before it is written, either in paint() or by a direct call, and
 * colour codes are added only after that. The stream is flushed after each event, so what was
 * printed survives if the process dies during the next one.
 */
#include "TraceWriter.h"

#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <iomanip>
#include <sstream>
#include <vector>

#include "TerminalText.h"
#include "tools/verdles-host/player/FaultPlan.h"
#include <VerdlesPanel/utils/StringUtils.h>

namespace VerdlesHost {

namespace {

// Widths in bytes for the one-line form; verbose output shows payloads, replies and log texts
// uncut.
const std::size_t kPayloadWidth = 60;
const std::size_t kReplyWidth = 50;
const std::size_t kLogWidth = 110;

// ANSI colour and style numbers, which paint() places between the escape sequence's opening and
// its final m.
const char* const kBold = "1";
const char* const kCyan = "36";
const char* const kGreen = "32";
const char* const kYellow = "33";
const char* const kRed = "31";
const char* const kDim = "2";

std::string shown(const PayloadText& text, std::size_t width)
{
    // Cut first, then escaped, so the cut cannot split an escape such as \x1b. The result may be
    // wider than the limit, because one control byte becomes four characters.
    return text.compact.empty() ? "\"\"" : TerminalSafe(PayloadFormatter::Shorten(text.compact, width));
}

std::string indented(const std::string& text, const std::string& indent)
{
    // TerminalSafe keeps newlines, so the text can still be split into lines after it. An empty
    // text yields no line at all, which is why writeDetails prints the quotes for it.
    std::istringstream lines(TerminalSafe(text));
    std::string line;
    std::string out;
    while (std::getline(lines, line)) {
        out += indent + line + "\n";
    }
    return out;
}

std::string replyNote(const TraceEvent& event)
{
    // Only a heap reply has a release function, so there is nothing to say about any other.
    if (event.replyNull || !event.replyHeap) {
        return std::string();
    }
    // For a host call any release counts as released. For a message the number matters: 0 or 2 is
    // printed as such, and only exactly 1 gives the plain "[released]".
    if (event.kind == TraceEvent::Kind::Call) {
        return event.releases != 0 ? "  [heap, released]" : "  [heap, not released]";
    }
    // Tested before the count, which says nothing reliable once the process has ended.
    if (event.releasesUnknown) {
        return "  [releases unknown: the process ended]";
    }
    return event.releases == 1 ? "  [released]" : "  [released " + std::to_string(event.releases) + " times]";
}

}  // namespace

TraceWriter::TraceWriter(std::ostream& stream, bool verboseOutput, bool useColour)
    : out(stream), verbose(verboseOutput), colour(useColour)
{}

bool TraceWriter::StdoutTakesColour()
{
    const char* term = std::getenv("TERM");
    // Colour needs a terminal, no NO_COLOR in the environment (even an empty value turns colour
    // off) and a TERM other than "dumb"; an unset TERM is accepted.
    return isatty(STDOUT_FILENO) == 1 && std::getenv("NO_COLOR") == nullptr &&
           (term == nullptr || std::strcmp(term, "dumb") != 0);
}

// Callers pass raw text. Text that was already made safe is not changed by the second pass, since
// its escapes are plain ASCII.
std::string TraceWriter::paint(const char* code, const std::string& text) const
{
    // Whatever is painted may hold the plug-in's text: made safe before the colour goes on.
    const std::string safe = TerminalSafe(text);
    return colour ? "\x1b[" + std::string(code) + "m" + safe + "\x1b[0m" : safe;
}

void TraceWriter::begin(const SessionRecord& record)
{
    out << paint(kBold, "session \"" + record.scenarioName + "\"")
        << TerminalSafe(record.description.empty() ? "" : " (" + record.description + ")") << " with "
        << TerminalSafe(record.pluginPath) << "\n";
    // A negative seed means that no fault plan is in use, so only values from 0 up reach the
    // unsigned cast.
    if (record.faultSeed >= 0) {
        out << paint(kYellow, "     " + FaultPlan::Describe(static_cast<std::uint32_t>(record.faultSeed)))
            << "\n";
    }
    out.flush();
}

void TraceWriter::event(const TraceEvent& event)
{
    // Two spaces per level of nesting; the depth must not be negative, or the cast would ask for a
    // huge string.
    const std::string indent(static_cast<std::size_t>(event.depth) * 2, ' ');
    switch (event.kind) {
    case TraceEvent::Kind::Call:
    case TraceEvent::Kind::Send: writeMessage(event); break;
    case TraceEvent::Kind::Log: {
        const std::string text = verbose ? event.text : PayloadFormatter::Shorten(event.text, kLogWidth);
        const std::string line = "     " + indent + "log " + std::to_string(event.level) + " " +
                                 event.module + (event.component.empty() ? "" : "/" + event.component) +
                                 ": " + text;
        // Level 40 and above stands out in yellow; 30, for example, stays dim.
        out << paint(event.level >= 40 ? kYellow : kDim, line) << "\n";
        break;
    }
    case TraceEvent::Kind::Fault: out << paint(kRed, "     " + indent + "! " + event.text) << "\n"; break;
    case TraceEvent::Kind::Injected:
        out << paint(kYellow, "     " + indent + "~ " + event.text) << "\n";
        break;
    }
    out.flush();  // the plug-in may end the session at any moment
}

void TraceWriter::writeMessage(const TraceEvent& event)
{
    const bool call = event.kind == TraceEvent::Kind::Call;
    const std::string indent(static_cast<std::size_t>(event.depth) * 2, ' ');
    std::ostringstream number;
    // Four columns and a space make the five characters that the other entries begin with as
    // blanks. The number is raised before printing, so the first message is 1.
    number << std::setw(4) << ++sequence << " ";
    const std::string route = event.from + " -> " + event.to;
    // A host call to one of several instances of the plug-in names it, as
    // the host addressed it.
    const std::string& instance = event.record.targetInstanceID;
    const std::string command = call && !instance.empty() ? event.command + " #" + instance : event.command;
    // Code 0 is the plain style, so a message's command is not bold like that of a host call.
    out << number.str() << indent << paint(call ? kCyan : kGreen, route) << "  "
        << paint(call ? kBold : "0", command);
    if (!verbose) {
        // The payload is left out only for a host call other than processMessage that has none; an
        // initialize without payload then shows no empty quotes. Messages always show theirs.
        if (!call || event.function == "processMessage" || !event.payload.compact.empty()) {
            out << "  " << shown(event.payload, kPayloadWidth);
        }
        out << "  => "
            << (event.unfinished  ? paint(kRed, "(never returned)")
                : event.replyNull ? paint(kRed, "(null)")
                                  : shown(event.reply, kReplyWidth));
    }
    out << paint(kDim, replyNote(event)) << "\n";
    if (verbose) {
        // Five blanks for the number column, the nesting, and two more, so details sit under the
        // route.
        writeDetails(event, std::string(5, ' ') + indent + "  ");
    }
}

void TraceWriter::writeDetails(const TraceEvent& event, const std::string& indent)
{
    // Other host calls, such as initialize, are not addressed messages, so the record line is
    // skipped for them.
    if (event.kind == TraceEvent::Kind::Send || event.function == "processMessage") {
        const SimulatedHost::SentMessage& r = event.record;
        std::ostringstream fields;
        // The fields are collected unescaped; paint() makes the whole line safe when it is
        // written.
        fields << "record: structVersion=" << r.structVersion << " targetType=" << r.targetType
               << " targetID=" << r.targetID << " targetVersion=" << r.targetVersion
               << " targetInstanceID=" << r.targetInstanceID << " sourceID=" << r.sourceID
               << " sourceVersion=" << r.sourceVersion << " sourceInstanceID=" << r.sourceInstanceID
               << " requestID=" << r.requestID << " isAsync=" << r.isAsync << " enableLog=" << r.enableLog
               << " mainThread=" << r.mainThread << " isMsgExternal=" << r.isMsgExternal;
        out << paint(kDim, indent + fields.str()) << "\n";
    }
    // An empty payload puts the quotes on the label's line, and indented() then adds nothing below
    // it.
    out << indent << "payload:" << (event.payload.pretty.empty() ? " \"\"" : "") << "\n"
        << indented(event.payload.pretty, indent + "  ");
    if (event.unfinished) {
        out << indent << "reply: " << paint(kRed, "(never returned)") << "\n";
    } else if (event.replyNull) {
        out << indent << "reply: " << paint(kRed, "(null)") << "\n";
    } else {
        out << indent << "reply:" << (event.reply.pretty.empty() ? " \"\"" : "") << "\n"
            << indented(event.reply.pretty, indent + "  ");
    }
}

void TraceWriter::end(const SessionRecord& record)
{
    writeSummary(record);
}

void TraceWriter::writeSummary(const SessionRecord& record)
{
    const SessionSummary& summary = record.summary;
    out << "\n" << paint(kBold, "summary") << "\n";
    out << "  host calls into the plug-in: " << summary.hostCalls << "\n";
    std::vector<std::string> perTarget;
    // Follows the lifelines so that the targets keep that order; those without messages are left
    // out.
    for (const std::string& lifeline : record.lifelines) {
        const auto found = summary.messagesPerTarget.find(lifeline);
        if (found != summary.messagesPerTarget.end()) {
            perTarget.push_back(lifeline + " " + std::to_string(found->second));
        }
    }
    out << "  messages per target: "
        << (perTarget.empty() ? std::string("none") : StringUtils::CombineStrings(perTarget, ", "));
    // The leading newline ends the line of targets above.
    out << "\n  host replies: " << summary.hostRepliesHandedOut << " handed out, "
        << summary.hostRepliesReleased << " released, " << summary.hostRepliesOutstanding << " outstanding\n";
    out << "  plug-in replies: " << summary.pluginHeapReplies << " on the heap, "
        << summary.pluginRepliesReleased << " released by the host\n";
    if (!summary.stillLoaded.empty()) {
        out << "  applets still loaded:";
        for (const std::string& id : summary.stillLoaded) {
            out << " " << TerminalSafe(id);
        }
        out << "\n";
    }
    for (const std::string& note : summary.notes) {
        out << paint(kYellow, "  note: " + note) << "\n";
    }
    if (summary.faults.empty()) {
        out << "  contract checks: nothing caught\n";
    }
    for (const std::string& fault : summary.faults) {
        out << paint(kRed, "  contract check failed: " + fault) << "\n";
    }
    // Counted before printing because the totals come ahead of the single results: 5 results with
    // 2 failures give "3 passed, 2 failed".
    std::size_t failed = 0;
    for (const ExpectationResult& result : record.expectations) {
        failed += result.passed ? 0 : 1;
    }
    // A non-empty end says how the plug-in cut the session short; it is printed in addition to the
    // checks, not in place of them.
    if (!record.end.empty()) {
        out << paint(kRed, "  the session did not end: the plug-in " + record.end) << "\n";
    }
    if (record.expectationsSkipped) {
        out << "  expectations: not judged under injected faults\n";
    }
    if (!record.expectations.empty()) {
        out << "  expectations: " << record.expectations.size() - failed << " passed, " << failed
            << " failed\n";
    }
    for (const ExpectationResult& result : record.expectations) {
        if (result.passed) {
            out << paint(kGreen, "    pass") << "  " << TerminalSafe(result.name) << "\n";
        } else {
            out << paint(kRed, "    FAIL") << "  " << TerminalSafe(result.name + ": " + result.reason)
                << "\n";
            // Some failures have only a reason; the two lines appear when at least one side has
            // text.
            if (!result.expected.empty() || !result.actual.empty()) {
                out << "            expected: " << TerminalSafe(result.expected) << "\n"
                    << "            actual:   " << TerminalSafe(result.actual) << "\n";
            }
        }
    }
    // The verdict comes from the record and not from the failures counted above, so it matches the
    // one in the HTML report.
    out << (record.passed() ? paint(kGreen, "result: PASS") : paint(kRed, "result: FAIL")) << "\n";
    out.flush();
}

}  // namespace VerdlesHost
