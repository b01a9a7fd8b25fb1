/*
 * Turns a Scenario into XML text that parses back to the same steps and commands, or refuses.
 * WriteScenario has scenarioText build the whole document, reads that text again with
 * ParseScenario and compares the two through SameSteps; SaveScenarioFile puts the checked text
 * into a file. Below scenarioText, one helper per part of the document returns finished, indented
 * lines, and payloads go through payloadElement, which picks markup, text or base64 by a trial
 * parse. The helpers keep no state between calls.
 */
#include "ScenarioWriter.h"

#include <unistd.h>

#include <climits>

#include "XmlTree.h"
#include "tools/verdles-host/output/OutputFile.h"
#include "tools/verdles-host/output/PayloadFormatter.h"
#include <VerdlesPanel/utils/StringUtils.h>

namespace VerdlesHost {

namespace {

/* A value as a quoted attribute: markup characters and the white space
   that attribute-value normalisation would turn into blanks as character
   references. */
std::string attribute(const std::string& name, const std::string& value)
{
    // Markup is escaped before white space. The other way round, the ampersand of a reference such
    // as &#9; would itself be escaped, and the reader would get four literal characters instead of
    // a tab.
    std::string escaped = PayloadFormatter::EscapeMarkup(value);
    std::string out;
    out.reserve(escaped.size());
    for (char c : escaped) {
        switch (c) {
        case '\t': out += "&#9;"; break;
        case '\n': out += "&#10;"; break;
        case '\r': out += "&#13;"; break;
        default: out += c;
        }
    }
    // The leading blank lets callers append attributes to an element name or to each other without
    // a separator. The name is written as it stands, so one that XML cannot hold gives a document
    // that does not parse.
    return " " + name + "=\"" + out + "\"";
}

std::string absolutePath(const std::string& path)
{
    if (path.empty() || path[0] == '/') {
        return path;
    }
    char cwd[PATH_MAX] = {};
    return getcwd(cwd, sizeof cwd) != nullptr ? std::string(cwd) + "/" + path : path;
}

/* What the scenario reader takes as an element's content: the markup of its
   first element child, or its text. */
bool readsBackAs(const std::string& content, const std::string& expected)
{
    XmlElement wrapper;
    std::string error;
    // Content that does not parse is an answer here, not an error: the message is dropped and
    // payloadElement moves on to its next form.
    if (!ParseXmlTree("<w>" + content + "</w>", wrapper, error)) {
        return false;
    }
    // An element followed by text fails the comparison, since the first child's markup lacks that
    // text. So does a payload of blanks only, which ParseXmlTree drops, and an empty element with
    // separate start and end tags, which markup() returns in its short form.
    const std::string read = wrapper.children.empty() ? wrapper.text() : wrapper.children.front().markup();
    return read == expected;
}

/* An element holding `payload` so that the reader gets it back byte for
   byte: as markup, as text (unless `textReadsAsNothing`: <initialize>
   with text only means the scenario's arguments), or as base64.
   `attributes` are written as given. */
std::string payloadElement(const std::string& name, const std::string& attributes, const std::string& payload,
                           const std::string& indent, bool textReadsAsNothing = false)
{
    const std::string open = indent + "<" + name + attributes;
    // An empty payload needs no trial. For an initialize step an element without content means
    // something else, so step() deals with empty text before it calls here.
    if (payload.empty()) {
        return open + "/>\n";
    }
    const bool element = !payload.empty() && payload[0] == '<';
    // Tried unescaped first. Under textReadsAsNothing this is open only to a payload that starts
    // like an element, because plain text would not be taken as content there.
    if ((element || !textReadsAsNothing) && readsBackAs(payload, payload)) {
        return open + ">" + payload + "</" + name + ">\n";
    }
    const std::string escaped = PayloadFormatter::EscapeMarkup(payload);
    // Reached by text that does not survive unescaped: a&b does not parse, and text that spells
    // out a character reference would come back decoded.
    if (!textReadsAsNothing && readsBackAs(escaped, payload)) {
        return open + ">" + escaped + "</" + name + ">\n";
    }
    std::string encoded;
    // The last form holds what the other two cannot, such as control characters that XML forbids:
    // base64 uses only plain ASCII. The encoding attribute tells the reader to decode it.
    StringUtils::EncodeDataInBase64(payload.data(), static_cast<int>(payload.size()), encoded);
    return open + attribute("encoding", "base64") + ">" + encoded + "</" + name + ">\n";
}

std::string kindAttribute(const ReplySpec& reply)
{
    // Heap is expressed by leaving the attribute out, so a reply without a kind has to be read as
    // Heap.
    switch (reply.kind) {
    case ReplySpec::Kind::Static: return attribute("kind", "static");
    case ReplySpec::Kind::None: return attribute("kind", "none");
    case ReplySpec::Kind::Heap: break;
    }
    return std::string();
}

std::string replies(const std::map<std::string, ReplySpec>& byCommand, const std::string& indent)
{
    std::string out;
    for (const auto& reply : byCommand) {
        // The map iterates in key order, so equal replies give equal text. A reply of kind None is
        // written without its text, even if the spec still carries one.
        out += payloadElement("reply", attribute("command", reply.first) + kindAttribute(reply.second),
                              reply.second.kind == ReplySpec::Kind::None ? std::string() : reply.second.text,
                              indent);
    }
    return out;
}

/* An element with its attributes and its reply children, closed on one
   line when it has none. */
std::string serviceElement(const std::string& name, const std::string& attributes, const std::string& inner)
{
    // The closing tag follows inner directly, so inner must consist of whole lines with their own
    // indentation and final newline, as replies() returns them.
    return inner.empty() ? "  <" + name + attributes + "/>\n"
                         : "  <" + name + attributes + ">\n" + inner + "  </" + name + ">\n";
}

std::string appletAttributes(const AppletSpec& applet)
{
    return attribute("version", applet.version) + attribute("default", applet.defaultReply.text);
}

std::string services(const Scenario& scenario)
{
    std::string out;
    const CoreSpec& core = scenario.core;
    // Shared by core, localization and preferences, and cleared before each reuse; otherwise the
    // parent element would turn up again under localization.
    std::string inner;
    if (!core.parentName.empty() || !core.parentVersion.empty()) {
        inner += "    <parent" + attribute("name", core.parentName) +
                 attribute("version", core.parentVersion) + "/>\n";
    }
    out += serviceElement("core", "", inner + replies(core.replies, "    "));
    const ContainerSpec& container = scenario.container;
    out += serviceElement("container",
                          attribute("id", container.id) + attribute("default", container.defaultReply.text),
                          replies(container.replies, "    "));
    const LocalizationSpec& localization = scenario.localization;
    inner.clear();
    for (const auto& text : localization.texts) {
        inner += "    <text" + attribute("key", text.first) + ">" +
                 PayloadFormatter::EscapeMarkup(text.second) + "</text>\n";
    }
    out += serviceElement("localization",
                          attribute("id", localization.id) + attribute("locale", localization.locale) +
                              (localization.dictionaryDir.empty()
                                   ? std::string()
                                   : attribute("dictionary", absolutePath(localization.dictionaryDir))),
                          inner + replies(localization.replies, "    "));
    const PreferencesSpec& preferences = scenario.preferences;
    inner.clear();
    for (const PreferenceValue& value : preferences.values) {
        inner += "    <value" + attribute("appID", value.appID) + attribute("key", value.key) + ">" +
                 PayloadFormatter::EscapeMarkup(value.value) + "</value>\n";
    }
    out += serviceElement("preferences",
                          attribute("id", preferences.id) +
                              (preferences.configPath.empty()
                                   ? std::string()
                                   : attribute("config", absolutePath(preferences.configPath))),
                          inner + replies(preferences.replies, "    "));
    out += serviceElement("ui", attribute("id", scenario.ui.id) + appletAttributes(scenario.ui),
                          replies(scenario.ui.replies, "    "));
    if (!scenario.children.empty()) {
        out += "  <children>\n";
        for (const ChildSpec& child : scenario.children) {
            std::string attributes = attribute("name", child.name) + attribute("type", child.type) +
                                     attribute("version", child.version) +
                                     attribute("relationship", child.relationship) +
                                     attribute("default", child.applet.defaultReply.text);
            // The pairs point at the strings instead of copying them, and all have one type, which
            // the braced list needs. These three attributes are left out when empty; the ones
            // above are written regardless.
            for (const auto& optional :
                 {std::make_pair("order", &child.order), std::make_pair("relativeName", &child.relativeName),
                  std::make_pair("relativeType", &child.relativeType)}) {
                if (!optional.second->empty()) {
                    attributes += attribute(optional.first, *optional.second);
                }
            }
            const std::string childReplies = replies(child.applet.replies, "      ");
            out += childReplies.empty() ? "    <child" + attributes + "/>\n"
                                        : "    <child" + attributes + ">\n" + childReplies + "    </child>\n";
        }
        out += "  </children>\n";
    }
    for (const AppletSpec& applet : scenario.applets) {
        out += serviceElement("applet", attribute("id", applet.id) + appletAttributes(applet),
                              replies(applet.replies, "    "));
    }
    return out;
}

std::string flagAttribute(const char* name, bool value, bool fallback)
{
    // Only a value that differs from the fallback is written: enableLog=false against true gives
    // an attribute, isAsync=false against false gives nothing. The fallback must match what the
    // reader assumes for a missing attribute, or the flag comes back changed and SameSteps fails.
    return value == fallback ? std::string() : attribute(name, value ? "true" : "false");
}

std::string step(const Scenario& scenario, const Step& step)
{
    switch (step.kind) {
    case Step::Kind::Initialize: {
        const std::string id = step.id == "initialize" ? std::string() : attribute("id", step.id);
        // A text equal to the scenario's arguments is written as no content, which refers back to
        // the arguments element. This test comes before the one for empty text, so an empty text
        // with empty arguments also takes the plain form.
        if (step.text == scenario.commandLineArguments) {
            return "    <initialize" + id + "/>\n";
        }
        // Empty content would mean the scenario's arguments: say base64.
        return step.text.empty() ? "    <initialize" + id + attribute("encoding", "base64") + "/>\n"
                                 : payloadElement("initialize", id, step.text, "    ", true);
    }
    case Step::Kind::Finalize:
        // The text of a finalize step travels in the info attribute, not as content, so
        // attribute() escapes it and base64 is not an option here.
        return "    <finalize" + (step.id == "finalize" ? std::string() : attribute("id", step.id)) +
               (step.text.empty() ? std::string() : attribute("info", step.text)) + "/>\n";
    case Step::Kind::Send: break;
    }
    const auto command = step.fields.find("message");
    std::string attributes = attribute("command", command != step.fields.end() ? command->second : "");
    // The id is dropped only when it repeats the command. Without a message field it is written
    // whatever it holds.
    if (command == step.fields.end() || step.id != command->second) {
        attributes += attribute("id", step.id);
    }
    // message has already gone out as command, and the payload becomes the element's content.
    // Other fields keep their own names; one named like an attribute written here, such as id,
    // would appear twice, which XML forbids.
    for (const auto& field : step.fields) {
        if (field.first != "message" && field.first != "xmlData") {
            attributes += attribute(field.first, field.second);
        }
    }
    if (step.structVersion != 2) {
        attributes += attribute("structVersion", std::to_string(step.structVersion));
    }
    attributes += flagAttribute("isAsync", step.isAsync, false) +
                  flagAttribute("enableLog", step.enableLog, true) +
                  flagAttribute("mainThread", step.mainThread, false) +
                  flagAttribute("isMsgExternal", step.isMsgExternal, false);
    return payloadElement("send", attributes, step.text, "    ");
}

std::string matcher(const char* element, const Expectation& expectation, const MessageMatcher& matcher,
                    bool named, const std::string& indent)
{
    std::string out = indent + "<" + element;
    // named is false for messages inside a sequence: there the name sits on the enclosing element,
    // and no count is written. A negative count means none was given, while 0 is a real count.
    if (named && !expectation.name.empty()) {
        out += attribute("name", expectation.name);
    }
    if (!matcher.to.empty()) {
        out += attribute("to", matcher.to);
    }
    for (const auto& field : matcher.fields) {
        out += attribute(field.first == "message" ? "command" : field.first, field.second);
    }
    if (!matcher.payloadContains.empty()) {
        out += attribute("payloadContains", matcher.payloadContains);
    }
    if (named && expectation.count >= 0) {
        out += attribute("count", std::to_string(expectation.count));
    }
    return out + "/>\n";
}

std::string expectations(const std::vector<Expectation>& expectations)
{
    std::string out;
    for (const Expectation& expectation : expectations) {
        const std::string name =
            expectation.name.empty() ? std::string() : attribute("name", expectation.name);
        switch (expectation.kind) {
        case Expectation::Kind::Received:
        case Expectation::Kind::Nothing:
            // Only the first message is written for these two kinds. The test also guards front(),
            // which is undefined on an empty vector, so an expectation without messages adds no
            // line.
            if (!expectation.messages.empty()) {
                out += matcher(expectation.kind == Expectation::Kind::Received ? "received" : "nothing",
                               expectation, expectation.messages.front(), true, "    ");
            }
            break;
        case Expectation::Kind::Sequence:
            out += "    <sequence" + name + ">\n";
            for (const MessageMatcher& message : expectation.messages) {
                out += matcher("received", expectation, message, false, "      ");
            }
            out += "    </sequence>\n";
            break;
        case Expectation::Kind::Reply:
            out += payloadElement("reply",
                                  name + attribute("step", expectation.step) +
                                      (expectation.contains ? attribute("contains", "true") : std::string()),
                                  expectation.text, "    ");
            break;
        }
    }
    return out;
}

std::string scenarioText(const Scenario& scenario)
{
    std::string out =
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<scenario" + attribute("name", scenario.name);
    if (!scenario.description.empty()) {
        out += attribute("description", scenario.description);
    }
    out += ">\n";
    if (!scenario.pluginPath.empty()) {
        out +=
            "  <plugin>" + PayloadFormatter::EscapeMarkup(absolutePath(scenario.pluginPath)) + "</plugin>\n";
    }
    // Written even when empty, as is the session element; commands and expect are left out when
    // they have no entries.
    out += payloadElement("arguments", "", scenario.commandLineArguments, "  ");
    out += services(scenario);
    if (!scenario.commands.empty()) {
        out += "  <commands>\n";
        for (const CommandSpec& command : scenario.commands) {
            out += payloadElement("command", attribute("name", command.name), command.payload, "    ");
        }
        out += "  </commands>\n";
    }
    out += "  <session>\n";
    for (const Step& each : scenario.steps) {
        out += step(scenario, each);
    }
    out += "  </session>\n";
    if (!scenario.expectations.empty()) {
        out += "  <expect>\n" + expectations(scenario.expectations) + "  </expect>\n";
    }
    return out + "</scenario>\n";
}

bool sameStep(const Step& left, const Step& right)
{
    // The field maps are compared whole, so a missing or renamed field counts as much as a changed
    // value. A member added to Step has to be added here too, or WriteScenario cannot notice its
    // loss.
    return left.kind == right.kind && left.id == right.id && left.text == right.text &&
           left.structVersion == right.structVersion && left.fields == right.fields &&
           left.isAsync == right.isAsync && left.enableLog == right.enableLog &&
           left.mainThread == right.mainThread && left.isMsgExternal == right.isMsgExternal;
}

}  // namespace

bool SameSteps(const Scenario& left, const Scenario& right)
{
    // Equal sizes let the loops index both lists with one counter. Position matters: the same
    // steps in another order are not the same.
    if (left.steps.size() != right.steps.size() || left.commands.size() != right.commands.size()) {
        return false;
    }
    for (std::size_t at = 0; at < left.steps.size(); ++at) {
        if (!sameStep(left.steps[at], right.steps[at])) {
            return false;
        }
    }
    for (std::size_t at = 0; at < left.commands.size(); ++at) {
        if (left.commands[at].name != right.commands[at].name ||
            left.commands[at].payload != right.commands[at].payload) {
            return false;
        }
    }
    return true;
}

bool WriteScenario(const Scenario& scenario, std::string& text, std::string& error)
{
    const std::string written = scenarioText(scenario);
    Scenario again;
    if (!ParseScenario(written, "", again, error)) {
        error = "the scenario cannot be written as a file: " + error;
        return false;
    }
    // Parsing alone proves too little, since a value can be well-formed and still come back
    // changed. Paths are not part of the comparison: a relative one is made absolute in the text
    // and would differ.
    if (!SameSteps(scenario, again)) {
        error =
            "the scenario cannot be written as a file: a record field or name does not read back the same";
        return false;
    }
    // Assigned only after both checks, so on failure the caller's text keeps what it had.
    text = written;
    return true;
}

bool SaveScenarioFile(const Scenario& scenario, const std::string& path, std::string& error)
{
    // The text is complete and checked before the file is touched; a scenario that is refused
    // leaves an existing file at path as it was.
    std::string text;
    if (!WriteScenario(scenario, text, error)) {
        return false;
    }
    return WriteOutputFile(path, text, error);
}

}  // namespace VerdlesHost
