/*
 * Turns a session record into one HTML page held in a string, and can hand that string to
 * WriteOutputFile. SessionReport joins sections that take the same const record and return closed
 * markup, so they share no state and their order is simply the order on the page. Inside the steps
 * section the flat event list becomes a tree: whatever follows a host call is nested under that
 * call. Text from the record is escaped at the point where it is joined to markup, after any
 * shortening, so a new field has to be escaped there too.
 */
#include "ReportWriter.h"

#include "OutputFile.h"

#include "DiagramWriter.h"
#include "PayloadFormatter.h"

#include <set>

namespace VerdlesHost {

namespace {

// Apply it once per value: a second pass would escape the ampersands written by the first, and the
// page would show the character references themselves.
const auto escaped = &PayloadFormatter::EscapeMarkup;

// Goes into the page's own style element, since the page's content policy lets no stylesheet be
// loaded. The class names here must match those written by the functions below.
const char* const kStyle =
    "body{font-family:sans-serif;margin:1.5em;color:#222}"
    "h1{font-size:1.4em}h2{font-size:1.1em;margin-top:1.6em}"
    ".pass{color:#1b5e20}.fail{color:#b71c1c}"
    "pre{background:#f4f6fa;padding:.5em;overflow-x:auto;white-space:pre-wrap;word-break:break-all}"
    "details{margin:.2em 0}details details{margin-left:1.5em}"
    "summary{cursor:pointer}.log{color:#667;font-size:.9em}.fault{color:#b71c1c}.injected{color:#8a6d00}"
    "table{border-collapse:collapse}td,th{border:1px solid #ccd;padding:.2em "
    ".5em;text-align:left;vertical-align:top}"
    "#diagram{overflow-x:auto;border:1px solid #ccd}"
    // A failed step or expectation: red, bold and marked by a cross, so not
    // by colour alone.
    "details.step.failed{border-left:4px solid #b71c1c;padding-left:.4em}"
    "details.step.failed>summary,tr.expectation.fail td{color:#b71c1c;font-weight:bold}"
    "tr.expectation.fail{background:#fdecea}"
    "#result{font-size:1.2em;font-weight:bold}";

// The label goes in as markup, unescaped, so callers pass fixed words; the payload text is escaped
// here. An empty text becomes "(empty)", so that it differs from a missing block.
std::string block(const std::string& label, const PayloadText& text)
{
    return "<p>" + label + "</p><pre>" + (text.pretty.empty() ? "(empty)" : escaped(text.pretty)) + "</pre>";
}

std::string replyBlock(const TraceEvent& event)
{
    // Tested first because a call that never returned has no reply to describe, whatever the other
    // reply fields hold.
    if (event.unfinished) {
        return "<p>reply</p><pre class=\"fail\">(never returned)</pre>";
    }
    if (event.replyNull) {
        return "<p>reply</p><pre>(null)</pre>";
    }
    // Reached only for a reply that is neither unfinished nor null, so an empty text here is a
    // real empty reply and block shows it as "(empty)".
    return block(event.replyHeap ? "reply (heap, with a release function)" : "reply", event.reply);
}

// A complete, closed details element, so it can be dropped into an open step. The summary line
// uses the compact form and the body the indented one.
std::string sendItem(const TraceEvent& event)
{
    // Shorten runs before the escaping: the 60-byte limit then counts the reply's own bytes, and
    // the cut cannot fall inside a character reference.
    return "<details class=\"send\"><summary>" +
           escaped(event.from + " \u2192 " + event.to + "  " + event.command) + " \u21d2 " +
           escaped(event.replyNull               ? "(null)"
                   : event.reply.compact.empty() ? "\"\""
                                                 : PayloadFormatter::Shorten(event.reply.compact, 60)) +
           "</summary>" + block("payload", event.payload) + replyBlock(event) + "</details>";
}

// Returns a details element that is still open, so that later events can be added inside it;
// stepsSection writes the closing tag.
std::string stepHeader(const TraceEvent& call, bool failed)
{
    // The same order of cases as in replyBlock, so the summary line and the unfolded reply agree.
    // An empty reply shows as two quotes, which keeps it apart from "(null)".
    std::string reply = call.unfinished              ? "(never returned)"
                        : call.replyNull             ? "(null)"
                        : call.reply.compact.empty() ? "\"\""
                                                     : PayloadFormatter::Shorten(call.reply.compact, 60);
    // Steps count from 0 in the record and from 1 on the page: step 0 gets data-step 1 and the
    // heading "1.". A failed step carries both classes, which is what the failed-step rules in
    // kStyle select.
    return std::string("<details class=\"") + (failed ? "step failed" : "step") + "\" data-step=\"" +
           std::to_string(call.step + 1) + "\" data-id=\"" + escaped(call.stepID) + "\"><summary>" +
           (failed ? "\u2718 " : "") + std::to_string(call.step + 1) + ". " + escaped(call.stepID) +
           " \u2014 " + escaped(call.function) +
           (call.function == "processMessage" ? " \"" + escaped(call.command) + "\"" : "") + " \u21d2 " +
           escaped(reply) + "</summary>" + block("payload", call.payload) + replyBlock(call);
}

// Relies on the order of record.events: an event belongs to the last Call before it, and no step
// number is compared. Reordering the events would move messages and log lines under the wrong
// step.
std::string stepsSection(const SessionRecord& record)
{
    std::string html = "<section id=\"steps\"><h2>Steps</h2>";
    const std::set<std::size_t> failed = record.failedSteps();
    // True while a step's details element waits for its closing tag.
    bool open = false;
    for (const TraceEvent& event : record.events) {
        switch (event.kind) {
        case TraceEvent::Kind::Call:
            // The previous step ends only when the next one starts. For Call, Send, Log, Call the
            // Send and the Log land in the first step, and the second Call closes it before
            // opening its own.
            html += open ? "</details>" : "";
            html += stepHeader(event, failed.count(event.step) != 0);
            open = true;
            break;
        case TraceEvent::Kind::Send: html += sendItem(event); break;
        case TraceEvent::Kind::Log:
            html += "<div class=\"log\">log " + std::to_string(event.level) + " " + escaped(event.module) +
                    (event.component.empty() ? "" : "/" + escaped(event.component)) + ": " +
                    escaped(event.text) + "</div>";
            break;
        case TraceEvent::Kind::Fault:
            html += "<div class=\"fault\">! " + escaped(event.text) + "</div>";
            break;
        case TraceEvent::Kind::Injected:
            html += "<div class=\"injected\">~ " + escaped(event.text) + "</div>";
            break;
        }
    }
    // Closes the last step. Without any Call nothing was opened, and events seen before the first
    // Call stand directly in the section.
    return html + (open ? "</details>" : "") + "</section>";
}

std::string expectationsSection(const SessionRecord& record)
{
    std::string html = "<section id=\"expectations\"><h2>Expectations</h2>";
    // Tested before the list is looked at, so a skipped judgement is never shown as a session
    // without expectations.
    if (record.expectationsSkipped) {
        html += "<p>Not judged under injected faults.</p>";
    } else if (record.expectations.empty()) {
        html += "<p>The session has no expectations.</p>";
    } else {
        html += "<table><tr><th>result</th><th>expectation</th><th>expected</th><th>actual</th><th>why it "
                "failed</th></tr>";
        for (const ExpectationResult& result : record.expectations) {
            // One word serves as the class of both the row and its first cell, so the row's
            // background and the cell's colour follow the same result.
            const char* kind = result.passed ? "pass" : "fail";
            html += std::string("<tr class=\"expectation ") + kind + "\"><td class=\"" + kind + "\">" +
                    (result.passed ? "\u2714 pass" : "\u2718 FAIL") + "</td><td class=\"name\">" +
                    escaped(result.name) + "</td><td class=\"expected\"><code>" + escaped(result.expected) +
                    "</code></td><td class=\"actual\"><code>" + escaped(result.actual) + "</code></td><td>" +
                    escaped(result.reason) + "</td></tr>";
        }
        html += "</table>";
    }
    return html + "</section>";
}

std::string contractSection(const SessionRecord& record)
{
    std::string html = "<section id=\"contract\"><h2>Contract checks</h2>";
    if (record.summary.faults.empty()) {
        html += "<p class=\"pass\">Nothing caught.</p>";
    } else {
        html += "<ul>";
        for (const std::string& fault : record.summary.faults) {
            html += "<li class=\"fault\">" + escaped(fault) + "</li>";
        }
        html += "</ul>";
    }
    // Notes are written whether or not there are faults; they do not change the "Nothing caught."
    // line.
    for (const std::string& note : record.summary.notes) {
        html += "<p class=\"note\">note: " + escaped(note) + "</p>";
    }
    return html + "</section>";
}

std::string summarySection(const SessionRecord& record)
{
    const SessionSummary& summary = record.summary;
    std::string targets;
    // Walks the lifelines and not the map, so targets appear in lifeline order; a lifeline without
    // a count is left out. Counts of 2 and 1 for lifelines A and B give "A 2, B 1".
    for (const std::string& lifeline : record.lifelines) {
        const auto found = summary.messagesPerTarget.find(lifeline);
        if (found != summary.messagesPerTarget.end()) {
            targets += (targets.empty() ? "" : ", ") + lifeline + " " + std::to_string(found->second);
        }
    }
    return "<section id=\"summary\"><table>"
           "<tr><th>host calls</th><td>" +
           std::to_string(summary.hostCalls) +
           "</td></tr>"
           "<tr><th>messages per target</th><td>" +
           escaped(targets.empty() ? "none" : targets) +
           "</td></tr>"
           "<tr><th>host replies</th><td>" +
           std::to_string(summary.hostRepliesHandedOut) + " handed out, " +
           std::to_string(summary.hostRepliesReleased) + " released, " +
           std::to_string(summary.hostRepliesOutstanding) +
           " outstanding</td></tr>"
           "<tr><th>plug-in replies</th><td>" +
           std::to_string(summary.pluginHeapReplies) + " on the heap, " +
           std::to_string(summary.pluginRepliesReleased) + " released by the host</td></tr>" +
           (record.end.empty()
                ? ""
                : "<tr><th>end</th><td class=\"fail\">the plug-in " + escaped(record.end) + "</td></tr>") +
           "</table></section>";
}

/* The diagram's SVG without its XML declaration, for inline use. */
std::string inlineDiagram(const SessionRecord& record)
{
    // Everything before the svg tag is dropped, because an XML declaration is not valid in the
    // middle of an HTML body. If no such tag is found the diagram box stays empty and the rest of
    // the page is still written.
    std::string svg = SequenceDiagram(record);
    const std::size_t start = svg.find("<svg");
    return start == std::string::npos ? std::string() : svg.substr(start);
}

}  // namespace

std::string SessionReport(const SessionRecord& record)
{
    // Asked once, so the colour class and the PASS or FAIL text cannot differ.
    const bool passed = record.passed();
    // The policy blocks scripts and every load; 'unsafe-inline' for styles is needed for the style
    // element to take effect. An image, font or script added to the page would not work without
    // changing it.
    return "<!DOCTYPE html>\n<html lang=\"en\"><head><meta charset=\"utf-8\">"
           "<meta http-equiv=\"Content-Security-Policy\" content=\"default-src 'none'; style-src "
           "'unsafe-inline'\">"
           "<title>verdles-host: " +
           escaped(record.scenarioName) + "</title><style>" + kStyle +
           "</style></head><body>"
           "<h1>Session \u201c" +
           escaped(record.scenarioName) +
           "\u201d</h1>"
           "<p>" +
           escaped(record.description) + (record.description.empty() ? "" : " \u2014 ") + "plug-in " +
           escaped(record.pluginPath) +
           "</p>"
           "<p id=\"result\" class=\"" +
           (passed ? "pass" : "fail") + "\">" + (passed ? "\u2714 result: PASS" : "\u2718 result: FAIL") +
           "</p>" + summarySection(record) + "<h2>Sequence</h2><div id=\"diagram\">" + inlineDiagram(record) +
           "</div>" + stepsSection(record) + expectationsSection(record) + contractSection(record) +
           "</body></html>\n";
}

// The page is built in full before the file is touched; the result and the error text are those of
// WriteOutputFile.
bool WriteReport(const SessionRecord& record, const std::string& path, std::string& error)
{
    return WriteOutputFile(path, SessionReport(record), error);
}

}  // namespace VerdlesHost
