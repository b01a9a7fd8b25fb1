/*
 * Turns a recorded session into an SVG sequence diagram, with a column for each lifeline and time
 * running down. SequenceDiagram places the columns, fixes the height from rowCount, then walks the
 * events once and moves y down a row before each arrow or fault. A host call's reply is held back
 * in openCall until the next call or the end, so that what the call caused is drawn between the
 * two. rowCount must not count fewer rows than the walk uses, or the lowest arrows fall outside
 * the picture.
 */
#include "DiagramWriter.h"

#include <algorithm>
#include <cstdlib>
#include <map>
#include <set>

#include <utf8proc.h>

#include <VerdlesPanel/utils/XMLParser.h>

#include "OutputFile.h"

namespace VerdlesHost {

namespace {

const int kColumn = 170;  // between lifelines
const int kMargin = 40;
const int kBanner = 24;            // the verdict above the lifelines
const int kHeader = 70 + kBanner;  // lifeline boxes
const int kRow = 30;               // between arrows
// Smaller than kColumn, which leaves 170 - 150 = 20 between neighbouring boxes.
const int kBoxWidth = 150;
// Widest a character of the labels' fonts draws (12px and bold 12px sans
// serif), with room to spare: a label cut to its arrow's span by these
// never reaches past the arrow.
const double kLabelCharWidth = 7.5;
// For the bold names in the boxes: (150 - 8) / 9 leaves room for 15 whole characters.
const double kNameCharWidth = 9.0;
// Half a column, 85, so the stub ends well before the next lifeline.
const int kSelfArrow = kColumn / 2;  // a message to one's own lifeline

const char* const kStyle =
    "text{font-family:sans-serif;font-size:12px;paint-order:stroke;stroke:#fff;stroke-width:3px;"
    "stroke-linejoin:round}"
    ".lifeline rect{fill:#eef3fb;stroke:#335;stroke-width:1}"
    ".lifeline line{stroke:#99a;stroke-dasharray:4 4}"
    ".lifeline text{font-weight:bold;text-anchor:middle}"
    "line.message{stroke:#1b5e20;stroke-width:1.5}"
    "line.reply{stroke:#555;stroke-width:1;stroke-dasharray:6 4}"
    "text.label{text-anchor:middle;fill:#1b5e20}"
    "text.reply{text-anchor:middle;fill:#555;font-size:11px}"
    "text.step{fill:#889;font-size:10px}"
    // What went wrong shows in red and by a cross, so not by colour alone.
    "line.message.failed{stroke:#b71c1c;stroke-width:2.5}"
    "line.reply.failed{stroke:#b71c1c}"
    "text.label.failed,text.reply.failed,text.step.failed{fill:#b71c1c;font-weight:bold}"
    "text.fault{fill:#b71c1c;font-weight:bold}"
    "text.verdict{font-size:14px;font-weight:bold}"
    "text.verdict.pass{fill:#1b5e20}text.verdict.fail{fill:#b71c1c}";

/* `text` with every byte that does not start valid UTF-8, and every
   character XML cannot hold, shown as U+FFFD: the XML layer refuses such
   text, and a label must not go missing. */
std::string validUtf8(const std::string& text)
{
    std::string out;
    out.reserve(text.size());
    const auto* bytes = reinterpret_cast<const utf8proc_uint8_t*>(text.data());
    std::size_t at = 0;
    while (at < text.size()) {
        utf8proc_int32_t point = 0;
        // Returns the number of bytes of the character, or a negative error code for an invalid
        // sequence.
        const utf8proc_ssize_t used =
            utf8proc_iterate(bytes + at, static_cast<utf8proc_ssize_t>(text.size() - at), &point);
        // A control character such as 0x01 is valid UTF-8 but not allowed in XML 1.0, so it needs
        // this test of its own.
        const bool xmlCharacter = point >= 0x20 || point == '\t' || point == '\n' || point == '\r';
        if (used > 0 && xmlCharacter && point != 0xfffe && point != 0xffff) {
            out.append(text, at, static_cast<std::size_t>(used));
            at += static_cast<std::size_t>(used);
        } else {
            out += "\xef\xbf\xbd";
            // Moves on by at least one byte, so the loop ends on any input: the bytes "a", 0xff,
            // "b" become "a", U+FFFD, "b".
            at += used > 0 ? static_cast<std::size_t>(used) : 1u;
        }
    }
    return out;
}

/* Builds the SVG tree with the XML layer, so every text is escaped. */
class Svg {
public:
    // Must succeed before anything is added, since it creates the document and sets the root that
    // root() returns.
    bool start(int width, int height)
    {
        const std::string root = "<svg xmlns=\"http://www.w3.org/2000/svg\" version=\"1.1\" width=\"" +
                                 std::to_string(width) + "\" height=\"" + std::to_string(height) +
                                 "\" viewBox=\"0 0 " + std::to_string(width) + " " + std::to_string(height) +
                                 "\"/>";
        if (!xml.initWithXMLString(root) || !xml.getRootNode(svg)) {
            return false;
        }
        add(svg, "title", "verdles-host session");
        add(svg, "style", kStyle);
        void* defs = add(svg, "defs");
        // One head for each line colour, because a marker does not take over the colour of the
        // line that uses it. arrow refers to these ids.
        arrowHead(defs, "head", "#1b5e20");
        arrowHead(defs, "replyHead", "#555");
        arrowHead(defs, "failedHead", "#b71c1c");
        return true;
    }

    // Returns the new node, to serve as a parent in later calls, or null when it could not be
    // added. Text and attribute values pass through validUtf8 here, so callers hand over raw
    // plug-in text.
    void* add(void* parent, const std::string& name, const std::string& text = "",
              const std::map<std::string, std::string>& attributes = {})
    {
        void* node = nullptr;
        if (!xml.addChildToNode(name, validUtf8(text), parent, node)) {
            return nullptr;
        }
        for (const auto& attribute : attributes) {
            xml.addAttributeToNode(node, attribute.first, validUtf8(attribute.second));
        }
        return node;
    }

    void* root() const { return svg; }

    std::string text()
    {
        std::string document;
        xml.getXMLString(document);
        return document;
    }

private:
    void arrowHead(void* defs, const std::string& id, const std::string& colour)
    {
        // The line ends at refX 9, one unit behind the tip at 10, and orient "auto" turns the head
        // along the line, so one marker serves both directions.
        void* marker = add(defs, "marker", "",
                           {{"id", id},
                            {"markerWidth", "10"},
                            {"markerHeight", "8"},
                            {"refX", "9"},
                            {"refY", "4"},
                            {"orient", "auto"}});
        add(marker, "path", "", {{"d", "M0,0 L10,4 L0,8 z"}, {"fill", colour}});
    }

    PelixUtils::XMLParser xml;
    void* svg = nullptr;
};

std::string number(int value)
{
    return std::to_string(value);
}

/* At most as many characters as fit in `width` pixels. */
std::string fitted(const std::string& text, int width, double charWidth)
{
    // The lower bound matters because converting a negative double to size_t is undefined. A width
    // of 73 at 7.5 each fits 9 characters, so a longer text goes to Shorten with 6.
    const auto fit = static_cast<std::size_t>(std::max(0.0, width / charWidth));
    return fit >= text.size() ? text : PayloadFormatter::Shorten(text, fit > 3 ? fit - 3 : 0);
}

const char* const kCross = "\u2718 ";

// Draws one message or reply as a group: a tooltip with the full text, the line, and the label cut
// to fit. From x 115 to 285 the line ends at 283, and the label has 170 - 12 = 158 pixels, or 21
// characters, centred at 200.
void arrow(Svg& svg, int fromX, int toX, int y, bool reply, const std::string& label,
           const std::string& tooltip, bool failed = false)
{
    void* group = svg.add(svg.root(), "g", "",
                          failed ? std::map<std::string, std::string>{{"class", "failed"}}
                                 : std::map<std::string, std::string>{});
    svg.add(group, "title", failed ? kCross + tooltip : tooltip);
    if (toX == fromX) {
        // Changed before the direction and the label's room are worked out, so both follow the
        // stub: 85 - 12 = 73 pixels remain for the label.
        toX = fromX + kSelfArrow;  // to oneself: a stub to the right
    }
    const int towards = toX > fromX ? -1 : 1;  // stop short of the lifeline
    const std::string kind = reply ? "reply" : "message";
    svg.add(group, "line", "",
            {{"class", failed ? kind + " failed" : kind},
             {"x1", number(fromX)},
             {"y1", number(y)},
             {"x2", number(toX + towards * 2)},
             {"y2", number(y)},
             {"marker-end", failed  ? "url(#failedHead)"
                            : reply ? "url(#replyHead)"
                                    : "url(#head)"}});
    const std::string textClass = reply ? "reply" : "label";
    svg.add(group, "text",
            fitted(failed ? kCross + label : label, std::abs(toX - fromX) - 12, kLabelCharWidth),
            {{"class", failed ? textClass + " failed" : textClass},
             {"x", number((fromX + toX) / 2)},
             {"y", number(y - 4)}});
}

// Counts the rows the walk in SequenceDiagram may need: a call with a reply, a send without one
// and a fault make 2 + 1 + 1 = 4. A send to a name without a lifeline is counted though it is not
// drawn, so the result is an upper bound.
int rowCount(const SessionRecord& record)
{
    int rows = 0;
    for (const TraceEvent& event : record.events) {
        if (event.kind == TraceEvent::Kind::Call || event.kind == TraceEvent::Kind::Send) {
            rows += event.replyNull ? 1 : 2;
        } else if (event.kind == TraceEvent::Kind::Fault) {
            ++rows;
        }
    }
    return rows;
}

/* The instance ids each lifeline's messages went to; a lifeline with more
   than one gets them on its arrows. */
std::map<std::string, std::set<std::string>> instancesOf(const SessionRecord& record)
{
    std::map<std::string, std::set<std::string>> instances;
    for (const TraceEvent& event : record.events) {
        if (event.kind == TraceEvent::Kind::Send && !event.record.targetInstanceID.empty()) {
            // A set, so repeated messages to one instance count once.
            instances[event.to].insert(event.record.targetInstanceID);
        }
    }
    return instances;
}

}  // namespace

std::string SequenceDiagram(const SessionRecord& record)
{
    std::map<std::string, int> column;
    for (const std::string& name : record.lifelines) {
        // Centres fall at 115, 285, 455 and so on. A repeated name keeps its first column and does
        // not enlarge the map, so no gap appears.
        column.emplace(name, kMargin + kBoxWidth / 2 + static_cast<int>(column.size()) * kColumn);
    }
    // Three lifelines give 80 + 150 + 340 = 570: the last box is centred at 455, ends at 530 and
    // keeps the margin of 40.
    const int width = kMargin * 2 + kBoxWidth + static_cast<int>(column.size() - 1) * kColumn;
    // Four rows give 94 + 5 * 30 + 40 = 284, with the last arrow at 214.
    const int height = kHeader + (rowCount(record) + 1) * kRow + kMargin;
    Svg svg;
    // The lifelines are tested first, so a width worked out from no columns is not used.
    if (record.lifelines.empty() || !svg.start(width, height)) {
        return std::string();
    }
    const bool passed = record.passed();
    svg.add(svg.root(), "text", passed ? "\u2714 PASS" : "\u2718 FAIL",
            {{"class", passed ? "verdict pass" : "verdict fail"}, {"x", "8"}, {"y", "18"}});
    // The boxes span y 44 to 74, above kHeader at 94; the first arrow comes at 124.
    const int boxTop = kBanner + kMargin / 2;
    for (const std::string& name : record.lifelines) {
        const int x = column[name];
        void* group = svg.add(svg.root(), "g", "", {{"class", "lifeline"}, {"data-name", name}});
        svg.add(group, "rect", "",
                {{"x", number(x - kBoxWidth / 2)},
                 {"y", number(boxTop)},
                 {"width", number(kBoxWidth)},
                 {"height", "30"},
                 {"rx", "4"}});
        svg.add(group, "text", fitted(name, kBoxWidth - 8, kNameCharWidth),
                {{"x", number(x)}, {"y", number(boxTop + 20)}});
        svg.add(group, "line", "",
                {{"x1", number(x)},
                 {"y1", number(boxTop + 30)},
                 {"x2", number(x)},
                 {"y2", number(height - kMargin / 2)}});
    }
    const std::set<std::size_t> failedSteps = record.failedSteps();
    const std::map<std::string, std::set<std::string>> instances = instancesOf(record);
    // A host call names the instance it addressed, as in the trace.
    auto labelOf = [&instances](const TraceEvent& event) {
        const std::string& instance = event.record.targetInstanceID;
        const auto found = instances.find(event.to);
        const bool named = event.kind == TraceEvent::Kind::Call
                               ? !instance.empty()
                               : found != instances.end() && found->second.size() > 1;
        // Sends to instances 1 and 2 of one lifeline read "Open #1" and "Open #2"; with a single
        // instance the label is plain "Open".
        return named ? event.command + " #" + instance : event.command;
    };
    // Each host call's reply comes after everything the call caused.
    int y = kHeader;
    // Points into record.events, which the walk does not change, so the pointer stays valid until
    // the call is closed.
    const TraceEvent* openCall = nullptr;
    auto closeCall = [&]() {
        if (openCall != nullptr && !openCall->replyNull) {
            y += kRow;
            // An empty reply is labelled with two quotation marks, which tells it from a null
            // reply, for which no arrow is drawn.
            arrow(svg, column[openCall->to], column[openCall->from], y, true,
                  openCall->reply.compact.empty() ? "\"\"" : openCall->reply.compact, openCall->reply.full,
                  failedSteps.count(openCall->step) != 0);
        }
        openCall = nullptr;
    };
    for (const TraceEvent& event : record.events) {
        if (event.kind == TraceEvent::Kind::Call) {
            // The previous call's reply takes its row before the new call does. A call at 124 with
            // one answered send at 154 and 184 gets its own reply at 214, and the next call stands
            // at 244.
            closeCall();
            y += kRow;
            const bool failed = failedSteps.count(event.step) != 0;
            // Steps count from 0 in the record and from 1 in the picture.
            svg.add(svg.root(), "text", (failed ? kCross : "") + number(static_cast<int>(event.step) + 1),
                    {{"class", failed ? "step failed" : "step"}, {"x", "4"}, {"y", number(y - 4)}});
            arrow(svg, column[event.from], column[event.to], y, false, labelOf(event),
                  event.command + "\n" + event.payload.full, failed);
            openCall = &event;
        } else if (event.kind == TraceEvent::Kind::Fault) {
            // A fault belongs to no arrow, so it gets a row of its own and may use the full width
            // between the margins.
            y += kRow;
            void* group = svg.add(svg.root(), "g", "", {{"class", "fault"}});
            svg.add(group, "title", event.text);
            svg.add(group, "text", fitted(kCross + event.text, width - 2 * kMargin, kLabelCharWidth),
                    {{"class", "fault"}, {"x", number(kMargin)}, {"y", number(y - 4)}});
        } else if (event.kind == TraceEvent::Kind::Send && column.count(event.to) != 0) {
            // Reached when the target has a lifeline; looking up an unknown one with [] would add
            // a column at x 0.
            y += kRow;
            arrow(svg, column[event.from], column[event.to], y, false, labelOf(event),
                  event.command + "\n" + event.payload.full);
            // Unlike a host call's reply, this one is drawn at once, directly under its message.
            // Sends leave `failed` at its default, as a failed step is marked on its host call.
            if (!event.replyNull) {
                y += kRow;
                arrow(svg, column[event.to], column[event.from], y, true,
                      event.reply.compact.empty() ? "\"\"" : event.reply.compact, event.reply.full);
            }
        }
    }
    // No further call follows to release the last reply, so it is drawn here.
    closeCall();
    return svg.text();
}

bool WriteSequenceDiagram(const SessionRecord& record, const std::string& path, std::string& error)
{
    const std::string document = SequenceDiagram(record);
    // An empty document is how SequenceDiagram reports failure, including a record without
    // lifelines; no file is written then.
    if (document.empty()) {
        error = "the diagram could not be built";
        return false;
    }
    return WriteOutputFile(path, document, error);
}

}  // namespace VerdlesHost
