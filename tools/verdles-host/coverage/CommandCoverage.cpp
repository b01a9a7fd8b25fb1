/*
 * Sorts each processMessage reply of a session into empty, error or text and counts it under its
 * command, then reports the counts as a table or as JSON. The constructor puts the listed commands
 * at the front of one vector, and add() appends the others as they first appear, so both reports
 * share that order. Records may be added one after another, and the counts accumulate.
 */
#include "CommandCoverage.h"

#include <algorithm>
#include <iomanip>

#include "tools/verdles-host/json/JsonObject.h"
#include "tools/verdles-host/scenario/XmlTree.h"

namespace VerdlesHost {

namespace {

bool isErrorDocument(const std::string& text)
{
    // Cheap filter before the XML parse. The text must begin with '<' at once, so a reply with
    // leading white space counts as text. The words may still occur deeper in the document, so the
    // root's name decides below.
    if (text.empty() || text[0] != '<' ||
        (text.find("error") == std::string::npos && text.find("undefined") == std::string::npos)) {
        return false;  // most replies need no parse
    }
    XmlElement root;
    std::string error;
    return ParseXmlTree(text, root, error) && (root.name == "error" || root.name == "undefined");
}

}  // namespace

ReplyClass ClassifyReply(const TraceEvent& call)
{
    // Tested before the empty case, so that a null or unfinished call whose rawReply is empty
    // counts as an error and not as an empty reply.
    if (call.unfinished || call.replyNull) {
        return ReplyClass::Error;
    }
    if (call.rawReply.empty()) {
        return ReplyClass::Empty;
    }
    // The failure texts must match the whole reply; a longer text that merely contains one is
    // ReplyClass::Text.
    if (call.rawReply == "InvalidArguments" || call.rawReply == "Undefined" ||
        isErrorDocument(call.rawReply)) {
        return ReplyClass::Error;
    }
    return ReplyClass::Text;
}

CommandCoverage::CommandCoverage(const std::vector<CommandSpec>& listedCommands)
{
    for (const CommandSpec& command : listedCommands) {
        CommandTally tally;
        tally.command = command.name;
        tally.listed = true;
        commands.push_back(tally);
    }
    // Taken before add() can append unlisted commands, so it stays the number of listed ones while
    // the vector grows.
    listed = commands.size();
}

// Finds the command's tally or appends an unlisted one. The reference points into the vector, so a
// later call that appends may invalidate it; add() finishes with it before the next lookup.
CommandTally& CommandCoverage::tallyOf(const std::string& command)
{
    const auto found = std::find_if(commands.begin(), commands.end(), [&command](const CommandTally& tally) {
        return tally.command == command;
    });
    if (found != commands.end()) {
        return *found;
    }
    CommandTally tally;
    tally.command = command;
    commands.push_back(tally);
    return commands.back();
}

void CommandCoverage::add(const SessionRecord& record)
{
    for (const TraceEvent& event : record.events) {
        if (event.kind != TraceEvent::Kind::Call || event.function != "processMessage") {
            continue;
        }
        CommandTally& tally = tallyOf(event.command);
        // Each counted call raises `sent` and exactly one of the three reply counts, so these add
        // up to `sent`.
        ++tally.sent;
        switch (ClassifyReply(event)) {
        case ReplyClass::Empty: ++tally.empty; break;
        case ReplyClass::Error: ++tally.error; break;
        case ReplyClass::Text: ++tally.text; break;
        }
    }
}

std::vector<std::string> CommandCoverage::neverSent() const
{
    std::vector<std::string> names;
    for (const CommandTally& tally : commands) {
        if (tally.listed && tally.sent == 0) {
            names.push_back(tally.command);
        }
    }
    return names;
}

void WriteCoverage(std::ostream& out, const CommandCoverage& coverage)
{
    // Only listed commands can be in neverSent(), so the unsigned subtraction below can't wrap: 5
    // listed with 2 never sent gives "3 of 5".
    const std::size_t never = coverage.neverSent().size();
    if (coverage.listedCount() == 0) {
        out << "coverage: " << coverage.tallies().size()
            << " commands sent (the scenario lists no <commands> to judge them by)\n";
    } else {
        out << "coverage: " << coverage.listedCount() - never << " of " << coverage.listedCount()
            << " listed commands sent\n";
    }
    // Starts at the length of the heading "command". Each name gets one column more for a possible
    // "*", so a name of 10 letters makes the column 11 wide.
    std::size_t width = 7;
    bool unlisted = false;
    for (const CommandTally& tally : coverage.tallies()) {
        width = std::max(width, tally.command.size() + 1);
        unlisted = unlisted || (!tally.listed && coverage.listedCount() != 0);
    }
    out << "  " << std::left << std::setw(static_cast<int>(width)) << "command" << std::right << std::setw(6)
        << "sent" << std::setw(7) << "empty" << std::setw(7) << "error" << std::setw(7) << "text"
        << "\n";
    for (const CommandTally& tally : coverage.tallies()) {
        // Without a <commands> list every command is unlisted, and marking them all would say
        // nothing.
        const bool mark = !tally.listed && coverage.listedCount() != 0;
        out << "  " << std::left << std::setw(static_cast<int>(width)) << (tally.command + (mark ? "*" : ""))
            << std::right << std::setw(6) << tally.sent;
        // Only a listed command can get here with zero, since add() counts a call as soon as it
        // creates a tally.
        if (tally.sent == 0) {
            out << "  never sent\n";
            continue;
        }
        out << std::setw(7) << tally.empty << std::setw(7) << tally.error << std::setw(7) << tally.text
            << "\n";
    }
    if (unlisted) {
        out << "  (* not in the scenario's <commands> list)\n";
    }
}

std::string CoverageJson(const CommandCoverage& coverage)
{
    std::string list = "[";
    for (const CommandTally& tally : coverage.tallies()) {
        // A size of 1 means the list holds just its opening bracket, so the first object gets no
        // comma before it.
        list += (list.size() == 1 ? "" : ",") + JsonObject()
                                                    .text("command", tally.command)
                                                    .flag("listed", tally.listed)
                                                    .number("sent", static_cast<long long>(tally.sent))
                                                    .number("empty", static_cast<long long>(tally.empty))
                                                    .number("error", static_cast<long long>(tally.error))
                                                    .number("text", static_cast<long long>(tally.text))
                                                    .str();
    }
    return JsonObject()
        .text("kind", "coverage")
        .number("listed", static_cast<long long>(coverage.listedCount()))
        .number("listedSent", static_cast<long long>(coverage.listedCount() - coverage.neverSent().size()))
        .raw("commands", list + "]")
        .texts("neverSent", coverage.neverSent())
        .str();
}

}  // namespace VerdlesHost
