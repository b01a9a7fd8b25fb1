/*
 * Judges a session record against the scenario's expectations and words the verdicts.
 * EvaluateExpectations hands each expectation to the checker for its kind: received, sequence and
 * nothing walk the plug-in's sends in recorded order and test them with matches, while reply looks
 * up one host call by its step id. On a failure the checkers fill in reason, expected and actual;
 * received and sequence use whatArrived to tell what came instead. The checkers compare raw texts,
 * so their results are masked at the end of EvaluateExpectations and must not be shown before
 * that.
 */
#include "Expectations.h"

#include "XmlCompare.h"

#include <algorithm>

#include "tools/verdles-host/json/SentMessageJson.h"
#include "tools/verdles-host/scenario/NearestName.h"

namespace VerdlesHost {

namespace {

// Only xmlData goes through SameXml; other fields must be equal character by character.
bool sameText(const std::string& field, const std::string& actual, const std::string& expected)
{
    return field == "xmlData" ? SameXml(actual, expected) : actual == expected;
}

/* Whether the message went to the matcher's service (named as a service
   or by the target's applet id); any does when it names none. */
bool reaches(const MessageMatcher& matcher, const TraceEvent& event)
{
    return matcher.to.empty() || matcher.to == event.to || matcher.to == event.record.targetID;
}

// A message matches when it reached the matcher's service, each listed field agrees and the
// payload holds payloadContains. An empty part of the matcher asks for nothing, so one with all
// three parts empty accepts any send.
bool matches(const MessageMatcher& matcher, const TraceEvent& event)
{
    if (!reaches(matcher, event)) {
        return false;
    }
    for (const auto& field : matcher.fields) {
        if (!sameText(field.first, SentRecordField(event.record, field.first), field.second)) {
            return false;
        }
    }
    // A plain substring search in the raw payload, not an XML comparison: spacing and attribute
    // order count here.
    return matcher.payloadContains.empty() ||
           event.record.xmlData.find(matcher.payloadContains) != std::string::npos;
}

// Puts a matcher into words, such as "SignIn" to ui requestID="7". Without a command the text
// starts with "a message", which DescribeExpectation relies on when it words a Nothing
// expectation.
std::string describe(const MessageMatcher& matcher)
{
    std::string text;
    const auto command = matcher.fields.find("message");
    text += command != matcher.fields.end() ? "\"" + command->second + "\"" : "a message";
    if (!matcher.to.empty()) {
        text += " to " + matcher.to;
    }
    for (const auto& field : matcher.fields) {
        if (field.first != "message") {
            text += " " + field.first + "=\"" + field.second + "\"";
        }
    }
    if (!matcher.payloadContains.empty()) {
        text += " payload containing \"" + matcher.payloadContains + "\"";
    }
    return text;
}

std::string times(int count)
{
    return std::to_string(count) + (count == 1 ? " time" : " times");
}

// The pointers lead into record.events, so they hold only while the record lives and its events
// are neither added to nor removed.
std::vector<const TraceEvent*> sends(const SessionRecord& record)
{
    std::vector<const TraceEvent*> found;
    for (const TraceEvent& event : record.events) {
        if (event.kind == TraceEvent::Kind::Send) {
            found.push_back(&event);
        }
    }
    return found;
}

/* Every name a matcher's `to` could have meant: the services, and every
   lifeline and applet id a message of the session went to. */
std::vector<std::string> targetNames(const SessionRecord& record)
{
    std::vector<std::string> names = {"core", "container", "localization", "preferences", "ui", "process"};
    for (const TraceEvent* event : sends(record)) {
        for (const std::string& name : {event->to, event->record.targetID}) {
            if (std::find(names.begin(), names.end(), name) == names.end()) {
                names.push_back(name);
            }
        }
    }
    return names;
}

/* What came closest: the messages that reached the same service, and the
   name meant when the matcher's target or command is a slip. */
std::string whatArrived(const MessageMatcher& matcher, const SessionRecord& record)
{
    std::string list;
    std::vector<std::string> commands;
    for (const TraceEvent* event : sends(record)) {
        if (!reaches(matcher, *event)) {
            continue;
        }
        // Each command is listed once, in order of first arrival; of ten different ones the first
        // eight are shown, then an ellipsis.
        if (std::find(commands.begin(), commands.end(), event->command) == commands.end()) {
            commands.push_back(event->command);
        }
    }
    for (std::size_t at = 0; at < commands.size() && at < 8; ++at) {
        list += (list.empty() ? "" : ", ") + ("\"" + commands[at] + "\"");
    }
    if (commands.size() > 8) {
        list += ", ...";
    }
    const auto command = matcher.fields.find("message");
    // A hint is sought only when the matcher names a command that did not arrive at the target. If
    // it did arrive, the mismatch lies elsewhere, for instance in a field or the count, and a
    // suggestion would mislead.
    const std::string commandHint =
        command == matcher.fields.end() ||
                std::find(commands.begin(), commands.end(), command->second) != commands.end()
            ? std::string()
            : DidYouMean(command->second, commands);
    if (matcher.to.empty()) {
        return list.empty() ? "the plug-in sent nothing" : "the plug-in sent " + list + commandHint;
    }
    // When nothing reached the target, its name may be the slip, so the hint is about the target
    // instead of the command.
    return list.empty() ? "nothing reached " + matcher.to + DidYouMean(matcher.to, targetNames(record))
                        : matcher.to + " got " + list + commandHint;
}

// Counts the matching sends of the whole session. A negative expected count asks for at least one;
// any other must be met exactly, so 0 passes only when none arrived. With 2 expected and three
// arrivals the reason starts "it arrived 3 times instead of 2".
ExpectationResult received(const Expectation& expectation, const SessionRecord& record)
{
    ExpectationResult result;
    int count = 0;
    for (const TraceEvent* event : sends(record)) {
        count += matches(expectation.messages.front(), *event) ? 1 : 0;
    }
    result.passed = expectation.count < 0 ? count > 0 : count == expectation.count;
    if (!result.passed) {
        const MessageMatcher& matcher = expectation.messages.front();
        result.reason = expectation.count < 0
                            ? "no such message; " + whatArrived(matcher, record)
                            : "it arrived " + times(count) + " instead of " +
                                  std::to_string(expectation.count) + "; " + whatArrived(matcher, record);
        result.expected = describe(matcher) + (expectation.count < 0 ? "" : ", " + times(expectation.count));
        result.actual =
            (count == 0 ? std::string("none") : times(count)) + "; " + whatArrived(matcher, record);
    }
    return result;
}

// Walks the sends once, with next as the index of the message still awaited. Unrelated sends in
// between are skipped, and one send advances next by at most one. A then B therefore passes on A,
// C, B, while B, A stops with next at 1 and reports message 2 of 2.
ExpectationResult sequence(const Expectation& expectation, const SessionRecord& record)
{
    ExpectationResult result;
    std::size_t next = 0;
    for (const TraceEvent* event : sends(record)) {
        if (next < expectation.messages.size() && matches(expectation.messages[next], *event)) {
            ++next;
        }
    }
    result.passed = next == expectation.messages.size();
    // On a failure next is below the number of messages, which keeps the indexing valid; next - 1
    // is read only when a first message has matched.
    if (!result.passed) {
        result.reason = "message " + std::to_string(next + 1) + " of " +
                        std::to_string(expectation.messages.size()) + " (" +
                        describe(expectation.messages[next]) + ") did not follow; " +
                        whatArrived(expectation.messages[next], record);
        result.expected = describe(expectation.messages[next]) +
                          (next == 0 ? std::string() : " after " + describe(expectation.messages[next - 1]));
        result.actual = whatArrived(expectation.messages[next], record);
    }
    return result;
}

// Results start as not passed, hence the true set before the loop. The first offending send
// settles the matter and is the only one reported.
ExpectationResult nothing(const Expectation& expectation, const SessionRecord& record)
{
    ExpectationResult result;
    result.passed = true;
    for (const TraceEvent* event : sends(record)) {
        if (matches(expectation.messages.front(), *event)) {
            result.passed = false;
            result.reason = "\"" + event->command + "\" reached " + event->to;
            result.expected = DescribeExpectation(expectation);
            result.actual = result.reason;
            break;
        }
    }
    return result;
}

std::string quotedPayload(const PayloadFormatter& formatter, const std::string& text)
{
    return "\"" + formatter.format(text).compact + "\"";
}

// Judges the first host call with the expected step id and returns at once. An unknown id falls
// through the loop and fails with a reason of its own.
ExpectationResult reply(const Expectation& expectation, const SessionRecord& record,
                        const PayloadFormatter& formatter)
{
    ExpectationResult result;
    // SessionRecord::failedSteps uses this id to link a failed reply expectation to its host call.
    result.step = expectation.step;
    for (const TraceEvent& event : record.events) {
        if (event.kind != TraceEvent::Kind::Call || event.stepID != expectation.step) {
            continue;
        }
        result.passed = expectation.contains ? ContainsXml(event.rawReply, expectation.text)
                                             : SameXml(event.rawReply, expectation.text);
        if (!result.passed) {
            result.expected =
                (expectation.contains ? "a part " : "") + quotedPayload(formatter, expectation.text);
            // A null reply is shown without quotes, which tells it apart from an empty one.
            result.actual =
                event.replyNull ? std::string("(null)") : quotedPayload(formatter, event.rawReply);
            result.reason = "expected " + result.expected + ", the reply was " + result.actual;
        }
        return result;
    }
    result.reason = "the session has no step \"" + expectation.step + "\"";
    return result;
}

}  // namespace

std::string DescribeExpectation(const Expectation& expectation)
{
    switch (expectation.kind) {
    case Expectation::Kind::Received:
        return describe(expectation.messages.front()) + " arrives" +
               (expectation.count < 0 ? "" : " " + times(expectation.count));
    case Expectation::Kind::Nothing: {
        const std::string what = describe(expectation.messages.front());
        // Compares 10 characters, the trailing blank included: "a message to ui" becomes "no
        // message to ui", while a named command gives "no "SignIn" to ui".
        return what.compare(0, 10, "a message ") == 0 ? "no message " + what.substr(10) : "no " + what;
    }
    case Expectation::Kind::Sequence: {
        std::string text = "in order:";
        for (const MessageMatcher& matcher : expectation.messages) {
            text += " " + describe(matcher) + ";";
        }
        // Drops the semicolon after the last message.
        text.pop_back();
        return text;
    }
    case Expectation::Kind::Reply:
        return "the reply to \"" + expectation.step + "\" " + (expectation.contains ? "contains" : "is") +
               " \"" + expectation.text + "\"";
    }
    return std::string();
}

std::vector<ExpectationResult> EvaluateExpectations(const std::vector<Expectation>& expectations,
                                                    const SessionRecord& record,
                                                    const PayloadFormatter& formatter)
{
    std::vector<ExpectationResult> results;
    for (const Expectation& expectation : expectations) {
        ExpectationResult result;
        switch (expectation.kind) {
        case Expectation::Kind::Received: result = received(expectation, record); break;
        case Expectation::Kind::Sequence: result = sequence(expectation, record); break;
        case Expectation::Kind::Nothing: result = nothing(expectation, record); break;
        case Expectation::Kind::Reply: result = reply(expectation, record, formatter); break;
        }
        // A default name quotes field values and texts from the scenario, so it is masked; a name
        // given in the scenario is used as written.
        result.name = expectation.name.empty() ? formatter.maskLine(DescribeExpectation(expectation))
                                               : expectation.name;
        // Masking in one place covers the texts of all four checkers, whichever of them filled
        // these in.
        result.reason = formatter.maskLine(result.reason);
        result.expected = formatter.maskLine(result.expected);
        result.actual = formatter.maskLine(result.actual);
        results.push_back(result);
    }
    return results;
}

}  // namespace VerdlesHost
