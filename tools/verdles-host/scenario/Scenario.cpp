/*
 * Turns a scenario's XML text into a Scenario that describes the services' replies, the calls into
 * the plug-in and what the session must show. ParseScenario parses the text into an element tree
 * and hands it to readScenario, which sends each child of the root to the reader for its name. The
 * readers fill in the specs, and the first mistake they meet is thrown as a Fault that
 * ParseScenario turns into an error message. LoadScenarioFile reads a size-limited file and
 * GenericScenario builds a document in memory; both go through ParseScenario, so they obey the
 * same rules.
 */
#include "Scenario.h"

#include <algorithm>
#include <fstream>
#include <set>
#include <sstream>
#include <stdexcept>

#include "InputFile.h"
#include "NearestName.h"
#include "XmlTree.h"
#include "tools/verdles-host/output/PayloadFormatter.h"
#include <VerdlesPanel/utils/StringUtils.h>

namespace VerdlesHost {

namespace {

// The argument document used when a scenario has no <arguments>. readScenario reads the applet id
// and version back out of this text, so the two element names must stay as argumentOf is asked for
// them.
const char* const kDefaultArguments =
    "<CommandLineArguments><appletID>VerdlesPanel_BL</appletID><appletVersion>1.0</appletVersion>"
    "<appletInstanceID>1</appletInstanceID><appletDIR>/opt/verdles/VerdlesPanel</appletDIR>"
    "<isHighDPI>0</isHighDPI></CommandLineArguments>";

// 8 MiB, that is 8388608 bytes. A file of exactly this size is still accepted; one byte more is
// refused.
const std::size_t kMaxScenarioBytes = std::size_t{8} * 1024 * 1024;

/* Record fields a <send> may set and a matcher may test, besides the flags. */
const std::set<std::string> kTextFields = {
    "targetType",    "targetID",         "targetVersion", "targetInstanceID", "sourceID",
    "sourceVersion", "sourceInstanceID", "requestID",     "message",          "xmlData"};
// These are checked apart from the text fields because a <send> parses them with flagValue into
// bool members, while its text fields go into Step::fields.
const std::set<std::string> kFlagFields = {"isAsync", "enableLog", "mainThread", "isMsgExternal"};

/* Parsing stops at the first fault; the message names the element and
   the line it is on. */
struct Fault {
    // Starts with the element in angle brackets, as in "<send>: needs the attribute "command"". A
    // line of 0 means no known line, and ParseScenario then leaves out the "line N: " prefix.
    std::string what;
    int line = 0;
};

// Throws, so code after a call to it does not run. Readers rely on this: flagValue ends with a
// call to fail instead of a return, and replyOf goes on to the payload knowing that the kind was
// valid.
[[noreturn]] void fail(const XmlElement& element, const std::string& what)
{
    throw Fault{"<" + element.name + ">: " + what, element.line()};
}

// `allowed` serves only the suggestion here; the caller has already decided that the name is
// wrong.
[[noreturn]] void unknownAttribute(const XmlElement& element, const std::string& name,
                                   const std::vector<std::string>& allowed)
{
    fail(element, "unknown attribute \"" + name + "\"" + DidYouMean(name, allowed));
}

/* A child element that does not belong where it is, with the one meant. */
[[noreturn]] void unexpected(const XmlElement& child, const XmlElement& parent,
                             const std::vector<std::string>& allowed)
{
    fail(child, "not expected inside <" + parent.name + ">" + DidYouMean(child.name, allowed));
}

// Called before an element's values are read, so a misspelt optional attribute is reported instead
// of silently leaving the default in place. Elements whose attributes are sorted one by one, such
// as <send>, do their own check instead.
void allowAttributes(const XmlElement& element, const std::vector<std::string>& allowed)
{
    for (const auto& attribute : element.attributes) {
        if (std::find(allowed.begin(), allowed.end(), attribute.first) == allowed.end()) {
            unknownAttribute(element, attribute.first, allowed);
        }
    }
}

/* Every attribute name a <send> or a message matcher takes. */
std::vector<std::string> recordAttributes(std::vector<std::string> others)
{
    // The names passed in `others` stay at the front, and NearestName prefers the first of equally
    // near candidates, so an element's own attributes win ties against the record fields.
    for (const std::string& field : kTextFields) {
        // These two are not suggested as attributes: a message is named by "command", and a <send>
        // takes its payload from the element's content.
        if (field != "message" && field != "xmlData") {
            others.push_back(field);
        }
    }
    others.insert(others.end(), kFlagFields.begin(), kFlagFields.end());
    others.emplace_back("structVersion");
    return others;
}

// An attribute that is present but empty counts as missing, so callers can use the result as a key
// or id without testing for an empty string.
std::string required(const XmlElement& element, const std::string& name)
{
    if (!element.hasAttribute(name) || element.attribute(name).empty()) {
        fail(element, "needs the attribute \"" + name + "\"");
    }
    return element.attribute(name);
}

/* The element's content: the markup of its first element child, or its text. */
std::string contentOf(const XmlElement& element)
{
    return element.children.empty() ? element.text() : element.children.front().markup();
}

/* A payload: the content, or with encoding="base64" the bytes its text
   encodes, for payloads that XML cannot hold (invalid UTF-8, control
   characters, text around the element). */
std::string payloadOf(const XmlElement& element)
{
    // Without the attribute the content is taken as it stands. Any value other than base64, even
    // an empty one, is a fault and not a fallback to plain content.
    if (!element.hasAttribute("encoding")) {
        return contentOf(element);
    }
    if (element.attribute("encoding") != "base64") {
        fail(element, "attribute \"encoding\" must be base64");
    }
    const std::string encoded = element.text();
    std::string bytes;
    // Blank text means an empty payload and returns before the decoder is called, so an element
    // with nothing but line breaks in it is valid.
    if (encoded.find_first_not_of(" \t\r\n") == std::string::npos) {
        return bytes;
    }
    // The characters are checked here first, so the refusal of foreign ones does not depend on how
    // strict the decoder is. Blanks and line breaks pass, which lets long payloads be wrapped over
    // several lines.
    const bool alphabet =
        encoded.find_first_not_of(
            "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/= \t\r\n") == std::string::npos;
    if (!alphabet ||
        !StringUtils::DecodeBase64Data(encoded.data(), static_cast<int>(encoded.size()), bytes)) {
        fail(element, "the text is not base64");
    }
    return bytes;
}

// Accepts exactly true, 1, false and 0, in lower case. The fallback applies only when the
// attribute is absent; an empty value is a fault.
bool flagValue(const XmlElement& element, const std::string& name, bool fallback)
{
    if (!element.hasAttribute(name)) {
        return fallback;
    }
    const std::string value = element.attribute(name);
    if (value == "true" || value == "1") {
        return true;
    }
    if (value == "false" || value == "0") {
        return false;
    }
    fail(element, "attribute \"" + name + "\" must be true or false");
}

int integerValue(const XmlElement& element, const std::string& name, int fallback)
{
    if (!element.hasAttribute(name)) {
        return fallback;
    }
    const std::string value = element.attribute(name);
    std::size_t used = 0;
    int number = 0;
    // std::stoi throws for text without a number and for one outside the range of int. Both end up
    // as used == 0 and so give the same message as other bad values.
    try {
        number = std::stoi(value, &used);
    } catch (const std::exception&) {
        used = 0;
    }
    // std::stoi stops at the first character it cannot use, so the whole value must have been
    // consumed: "12x" gives used = 2 against a size of 3 and is refused, while "-1" gives 2
    // against 2 and passes.
    if (used == 0 || used != value.size()) {
        fail(element, "attribute \"" + name + "\" must be a whole number");
    }
    return number;
}

// An empty path stays empty instead of becoming the base folder, so a path that was not given can
// still be told apart. With baseDir "examples", "dict" becomes "examples/dict" and "/srv/dict" is
// left alone.
std::string resolvePath(const std::string& baseDir, const std::string& path)
{
    if (path.empty() || path[0] == '/' || baseDir.empty()) {
        return path;
    }
    return baseDir + "/" + path;
}

// The kind falls back to heap when the attribute is absent. The payload is read for every kind, so
// a bad encoding is a fault even on a reply of kind none.
ReplySpec replyOf(const XmlElement& element)
{
    ReplySpec reply;
    const std::string kind = element.attribute("kind", "heap");
    if (kind == "heap") {
        reply.kind = ReplySpec::Kind::Heap;
    } else if (kind == "static") {
        reply.kind = ReplySpec::Kind::Static;
    } else if (kind == "none") {
        reply.kind = ReplySpec::Kind::None;
    } else {
        fail(element, "attribute \"kind\" must be heap, static or none");
    }
    reply.text = payloadOf(element);
    return reply;
}

/* <reply command="..."> children of a service element, into `replies`;
   other children go to `other`, which returns false for ones it does not
   know. */
template <typename Other>
void readServiceChildren(const XmlElement& service, std::map<std::string, ReplySpec>& replies, Other other,
                         const std::vector<std::string>& otherNames = {})
{
    // `other` is asked only about children that are not <reply>, and it must return false without
    // side effects for names it does not know, because false ends the parse with a fault.
    for (const XmlElement& child : service.children) {
        if (child.name == "reply") {
            allowAttributes(child, {"command", "kind", "encoding"});
            // Replies are keyed by command, so a second <reply> for the same command replaces the
            // first, as well as any reply the caller put into the map beforehand.
            replies[required(child, "command")] = replyOf(child);
        } else if (!other(child)) {
            // `otherNames` must list what `other` accepts. It has no part in accepting a child; it
            // only feeds the suggestion in the message.
            std::vector<std::string> allowed = otherNames;
            allowed.emplace_back("reply");
            unexpected(child, service, allowed);
        }
    }
}

// Does not check the attributes itself, because <ui>, <applet> and <child> allow different sets;
// the caller must do so first. The caller also sets the id, and any version already in `applet`
// serves as the default.
void readApplet(const XmlElement& element, AppletSpec& applet)
{
    applet.version = element.attribute("version", applet.version);
    // Tested by presence, not by value, so default="" gives an empty reply, while leaving the
    // attribute out keeps the default already in the spec.
    if (element.hasAttribute("default")) {
        applet.defaultReply = ReplySpec{ReplySpec::Kind::Heap, element.attribute("default")};
    }
    readServiceChildren(element, applet.replies, [](const XmlElement&) { return false; });
}

void readCore(const XmlElement& element, CoreSpec& core)
{
    allowAttributes(element, {});
    readServiceChildren(element, core.replies,
                        [&core](const XmlElement& child) {
                            // Returning false here hands the child back to readServiceChildren,
                            // which reports it as unexpected and suggests "parent" or "reply".
                            if (child.name != "parent") {
                                return false;
                            }
                            allowAttributes(child, {"name", "version"});
                            core.parentName = child.attribute("name");
                            core.parentVersion = child.attribute("version");
                            return true;
                        },
                        {"parent"});
}

void readContainer(const XmlElement& element, ContainerSpec& container)
{
    allowAttributes(element, {"id", "default"});
    container.id = element.attribute("id", container.id);
    if (element.hasAttribute("default")) {
        container.defaultReply = ReplySpec{ReplySpec::Kind::Heap, element.attribute("default")};
    }
    // A container has no children besides <reply>, so the callback refuses everything else.
    readServiceChildren(element, container.replies, [](const XmlElement&) { return false; });
}

void readLocalization(const XmlElement& element, const std::string& baseDir, LocalizationSpec& localization)
{
    allowAttributes(element, {"id", "locale", "dictionary"});
    localization.id = element.attribute("id", localization.id);
    localization.locale = element.attribute("locale", localization.locale);
    // The dictionary is resolved against the scenario's folder, so a scenario and its dictionaries
    // can be moved together.
    localization.dictionaryDir = resolvePath(baseDir, element.attribute("dictionary"));
    readServiceChildren(element, localization.replies,
                        [&localization](const XmlElement& child) {
                            if (child.name != "text") {
                                return false;
                            }
                            allowAttributes(child, {"key"});
                            // Texts are kept by key, so the last <text> with a given key wins. An
                            // empty text is a valid entry, but an empty key is a fault.
                            localization.texts[required(child, "key")] = child.text();
                            return true;
                        },
                        {"text"});
}

void readPreferences(const XmlElement& element, const std::string& baseDir, PreferencesSpec& preferences)
{
    allowAttributes(element, {"id", "config"});
    preferences.id = element.attribute("id", preferences.id);
    preferences.configPath = resolvePath(baseDir, element.attribute("config"));
    readServiceChildren(
        element, preferences.replies,
        [&preferences](const XmlElement& child) {
            if (child.name != "value") {
                return false;
            }
            allowAttributes(child, {"appID", "key"});
            // Values are appended in document order and repeated keys are kept, unlike <text>,
            // where the later one replaces the earlier. The appID may be left out, the key may
            // not.
            preferences.values.push_back({child.attribute("appID"), required(child, "key"), child.text()});
            return true;
        },
        {"value"});
}

void readChildren(const XmlElement& element, std::vector<ChildSpec>& children)
{
    allowAttributes(element, {});
    for (const XmlElement& item : element.children) {
        if (item.name != "child") {
            unexpected(item, element, {"child"});
        }
        allowAttributes(item, {"name", "type", "version", "order", "relationship", "relativeName",
                               "relativeType", "default"});
        ChildSpec child;
        child.name = required(item, "name");
        child.type = item.attribute("type", child.type);
        child.version = item.attribute("version", child.version);
        child.order = item.attribute("order");
        child.relationship = item.attribute("relationship", child.relationship);
        child.relativeName = item.attribute("relativeName");
        child.relativeType = item.attribute("relativeType");
        // Must come after name, type and version are read: a child named "Notes" without a type
        // answers as "Notes_BL", at the version the child declares.
        child.applet.id = child.name + "_" + child.type;
        child.applet.version = child.version;
        // Set before readApplet runs, so a <reply command="canSelfUpdate"> inside the child
        // overrides it. In the other order this line would overwrite the scenario's own reply.
        child.applet.replies["canSelfUpdate"] = ReplySpec{ReplySpec::Kind::Heap, "1"};
        readApplet(item, child.applet);
        children.push_back(child);
    }
}

void readSendFields(const XmlElement& element, Step& step)
{
    // Sorts the attributes by name first and reads flags and structVersion afterwards. "message"
    // and "xmlData" are refused as attributes here, although both are record fields, since
    // "command" and the element's content stand for them.
    for (const auto& attribute : element.attributes) {
        const std::string& name = attribute.first;
        if (name == "command") {
            step.fields["message"] = attribute.second;
        } else if (kTextFields.count(name) != 0 && name != "message" && name != "xmlData") {
            step.fields[name] = attribute.second;
        } else if (kFlagFields.count(name) == 0 && name != "id" && name != "structVersion" &&
                   name != "encoding") {
            unknownAttribute(element, name, recordAttributes({"command", "id", "encoding"}));
        }
    }
    // The fallbacks repeat the initial values in Step; a change to one needs the same change in
    // the other.
    step.isAsync = flagValue(element, "isAsync", false);
    step.enableLog = flagValue(element, "enableLog", true);
    step.mainThread = flagValue(element, "mainThread", false);
    step.isMsgExternal = flagValue(element, "isMsgExternal", false);
    step.structVersion = integerValue(element, "structVersion", 2);
}

// `steps` is the step list of the same `scenario`, so this function may read only parts that are
// already final. It reads the command-line arguments, which readScenario settles before it visits
// any other element.
void readSession(const XmlElement& element, const Scenario& scenario, std::vector<Step>& steps)
{
    allowAttributes(element, {});
    for (const XmlElement& item : element.children) {
        Step step;
        if (item.name == "initialize") {
            allowAttributes(item, {"id", "encoding"});
            step.kind = Step::Kind::Initialize;
            // An <initialize/> with neither a child element nor an encoding passes on the
            // scenario's arguments. Giving it either one sends different arguments for that call,
            // while the applet id and version still come from the scenario's.
            step.text = item.children.empty() && !item.hasAttribute("encoding")
                            ? scenario.commandLineArguments
                            : payloadOf(item);
            step.id = item.attribute("id", "initialize");
        } else if (item.name == "finalize") {
            allowAttributes(item, {"id", "info"});
            step.kind = Step::Kind::Finalize;
            step.text = item.attribute("info");
            step.id = item.attribute("id", "finalize");
        } else if (item.name == "send") {
            step.kind = Step::Kind::Send;
            readSendFields(item, step);
            // Catches a missing command as well as command="". This has to come before the id is
            // set, because the id falls back to the command.
            if (step.fields["message"].empty()) {
                fail(item, "needs the attribute \"command\"");
            }
            step.text = payloadOf(item);
            // Ids are not checked for repeats, so two sends of the same command without ids share
            // one. Give them ids when a <reply> expectation has to tell them apart.
            step.id = item.attribute("id", step.fields["message"]);
        } else {
            unexpected(item, element, {"initialize", "send", "finalize"});
        }
        steps.push_back(step);
    }
}

MessageMatcher matcherOf(const XmlElement& element)
{
    MessageMatcher matcher;
    // Doubles as the attribute check for <received> and <nothing>, so readExpectations does not
    // call allowAttributes for them. Field values are kept as written and are not parsed as flags
    // or numbers.
    for (const auto& attribute : element.attributes) {
        const std::string& name = attribute.first;
        if (name == "to") {
            matcher.to = attribute.second;
        } else if (name == "command") {
            matcher.fields["message"] = attribute.second;
        } else if (name == "payloadContains") {
            // Unlike a <send>, a matcher also takes "message" and "xmlData" under their own names,
            // because they are in kTextFields.
            matcher.payloadContains = attribute.second;
        } else if (kTextFields.count(name) != 0 || kFlagFields.count(name) != 0 || name == "structVersion") {
            matcher.fields[name] = attribute.second;
        } else if (name != "name" && name != "count") {
            // "name" and "count" are let through without being stored, since they belong to the
            // expectation and not to the message.
            unknownAttribute(element, name,
                             recordAttributes({"to", "command", "payloadContains", "name", "count"}));
        }
    }
    return matcher;
}

void readExpectations(const XmlElement& element, std::vector<Expectation>& expectations)
{
    allowAttributes(element, {});
    for (const XmlElement& item : element.children) {
        Expectation expectation;
        expectation.name = item.attribute("name");
        if (item.name == "received") {
            expectation.kind = Expectation::Kind::Received;
            expectation.messages.push_back(matcherOf(item));
            // -1 stands for "at least one", so count="0" is a real count and not the same as
            // leaving it out.
            expectation.count = integerValue(item, "count", -1);
        } else if (item.name == "nothing") {
            expectation.kind = Expectation::Kind::Nothing;
            expectation.messages.push_back(matcherOf(item));
        } else if (item.name == "sequence") {
            allowAttributes(item, {"name"});
            expectation.kind = Expectation::Kind::Sequence;
            for (const XmlElement& message : item.children) {
                if (message.name != "received") {
                    fail(message, "only <received> belongs inside <sequence>");
                }
                expectation.messages.push_back(matcherOf(message));
            }
            // A sequence without messages would have nothing to compare, so it is refused here.
            if (expectation.messages.empty()) {
                fail(item, "lists no <received> messages");
            }
        } else if (item.name == "reply") {
            allowAttributes(item, {"name", "step", "contains", "encoding"});
            expectation.kind = Expectation::Kind::Reply;
            expectation.step = required(item, "step");
            // The step id can be checked only once the whole document is read, when the element is
            // no longer at hand; the line is kept for that message.
            expectation.line = item.line();
            expectation.text = payloadOf(item);
            expectation.contains = flagValue(item, "contains", false);
        } else {
            unexpected(item, element, {"received", "sequence", "reply", "nothing"});
        }
        expectations.push_back(expectation);
    }
}

void readCommands(const XmlElement& element, std::vector<CommandSpec>& commands)
{
    allowAttributes(element, {});
    for (const XmlElement& item : element.children) {
        if (item.name != "command") {
            unexpected(item, element, {"command"});
        }
        allowAttributes(item, {"name", "encoding"});
        const std::string name = required(item, "name");
        // A repeated name is a fault here, whereas a repeated <reply> command replaces the earlier
        // one. The name is compared exactly, including letter case.
        for (const CommandSpec& known : commands) {
            if (known.name == name) {
                fail(item, "names \"" + name + "\" a second time");
            }
        }
        commands.push_back({name, payloadOf(item)});
    }
}

/* The text of one element of the command-line arguments, or empty. */
std::string argumentOf(const std::string& arguments, const std::string& name)
{
    XmlElement root;
    std::string error;
    // Arguments that do not parse as XML give an empty string and no fault, so a scenario may hold
    // such arguments; its applet id and version are then empty.
    if (!ParseXmlTree(arguments, root, error)) {
        return std::string();
    }
    const XmlElement* element = root.child(name);
    return element != nullptr ? element->text() : std::string();
}

void readScenario(const XmlElement& root, const std::string& baseDir, Scenario& scenario)
{
    if (root.name != "scenario") {
        fail(root, "the document element must be <scenario>");
    }
    allowAttributes(root, {"name", "description"});
    scenario.name = root.attribute("name", "scenario");
    scenario.description = root.attribute("description");
    // Defaults go in before any element is read, so a scenario consisting of a <session> alone is
    // complete.
    scenario.commandLineArguments = kDefaultArguments;
    scenario.ui.id = "VerdlesPanel_UI";
    // The arguments come first: later elements default to the applet id.
    if (const XmlElement* arguments = root.child("arguments")) {
        allowAttributes(*arguments, {"encoding"});
        scenario.commandLineArguments = payloadOf(*arguments);
    }
    scenario.appletID = argumentOf(scenario.commandLineArguments, "appletID");
    scenario.appletVersion = argumentOf(scenario.commandLineArguments, "appletVersion");
    bool sawSession = false;
    // The elements may come in any order. Repeated ones add up where the target is a list or a
    // map: two <session> elements give one run of steps, and two <core> elements merge their
    // replies.
    for (const XmlElement& item : root.children) {
        if (item.name == "arguments") {
            // Already read before the loop; skipping it here keeps it from being reported as
            // unexpected.
            continue;
        } else if (item.name == "plugin") {
            allowAttributes(item, {});
            scenario.pluginPath = resolvePath(baseDir, item.text());
        } else if (item.name == "core") {
            readCore(item, scenario.core);
        } else if (item.name == "container") {
            readContainer(item, scenario.container);
        } else if (item.name == "localization") {
            readLocalization(item, baseDir, scenario.localization);
        } else if (item.name == "preferences") {
            readPreferences(item, baseDir, scenario.preferences);
        } else if (item.name == "ui") {
            allowAttributes(item, {"id", "version", "default"});
            // Starts from the id set above, so a <ui> that gives only replies keeps the default
            // one.
            scenario.ui.id = item.attribute("id", scenario.ui.id);
            readApplet(item, scenario.ui);
        } else if (item.name == "children") {
            readChildren(item, scenario.children);
        } else if (item.name == "applet") {
            allowAttributes(item, {"id", "version", "default"});
            AppletSpec applet;
            applet.id = required(item, "id");
            readApplet(item, applet);
            scenario.applets.push_back(applet);
        } else if (item.name == "session") {
            readSession(item, scenario, scenario.steps);
            sawSession = true;
        } else if (item.name == "expect") {
            readExpectations(item, scenario.expectations);
        } else if (item.name == "commands") {
            readCommands(item, scenario.commands);
        } else {
            unexpected(item, root,
                       {"plugin", "arguments", "core", "container", "localization", "preferences", "ui",
                        "children", "applet", "session", "expect", "commands"});
        }
    }
    if (!sawSession) {
        fail(root, "needs a <session>");
    }
    // Runs after the loop because <expect> may stand before <session>. It compares ids only, so it
    // also accepts an expectation about an initialize or finalize step, by the ids "initialize"
    // and "finalize" when none were given.
    for (const Expectation& expectation : scenario.expectations) {
        if (expectation.kind != Expectation::Kind::Reply) {
            continue;
        }
        std::vector<std::string> ids;
        for (const Step& step : scenario.steps) {
            ids.push_back(step.id);
        }
        if (std::find(ids.begin(), ids.end(), expectation.step) == ids.end()) {
            throw Fault{"<reply step=\"" + expectation.step + "\">: the session has no step of that id" +
                            DidYouMean(expectation.step, ids),
                        expectation.line};
        }
    }
}

}  // namespace

bool ParseScenario(const std::string& text, const std::string& baseDir, Scenario& scenario,
                   std::string& error)
{
    XmlElement root;
    if (!ParseXmlTree(text, root, error)) {
        return false;
    }
    try {
        // Everything is read into a local object and moved out only on success, so a failed parse
        // leaves the caller's `scenario` as it was.
        Scenario parsed;
        readScenario(root, baseDir, parsed);
        scenario = std::move(parsed);
        return true;
    } catch (const Fault& fault) {
        // Fault does not derive from std::exception, so it needs its own handler; without it a
        // faulty scenario would escape this function as an exception.
        error = (fault.line > 0 ? "line " + std::to_string(fault.line) + ": " : std::string()) + fault.what;
    } catch (const std::exception& exception) {
        error = exception.what();
    }
    return false;
}

// Builds XML text rather than filling in the structs, so defaults and step ids come from the same
// code as for a file. For "Notes" the UI applet is "Notes_UI" and the steps are "initialize",
// "unknown-command" and "finalize".
Scenario GenericScenario(const std::string& appletID)
{
    // The id is put into attribute values as well as element text, so it is escaped once here and
    // that form is used throughout the document. The error message below uses the id as given.
    const std::string id = PayloadFormatter::EscapeMarkup(appletID);
    const std::string text = "<scenario name=\"generic\" description=\"initialize as " + id +
                             ", one unknown command, finalize; no expectations\">"
                             "<arguments><CommandLineArguments><appletID>" +
                             id +
                             "</appletID><appletVersion>1.0</appletVersion>"
                             "<appletInstanceID>1</appletInstanceID><appletDIR>/opt/verdles/" +
                             id +
                             "</appletDIR>"
                             "<isHighDPI>0</isHighDPI></CommandLineArguments></arguments>"
                             "<ui id=\"" +
                             id +
                             "_UI\"/>"
                             "<session><initialize/><send id=\"unknown-command\" "
                             "command=\"VerdlesHostNoSuchCommand\"/><finalize/></session>"
                             "</scenario>";
    Scenario scenario;
    std::string error;
    if (!ParseScenario(text, "", scenario, error)) {
        // Callers get a usable scenario or an exception; there is no error string to check as
        // there is with ParseScenario.
        throw std::invalid_argument("no generic session for the applet id \"" + appletID + "\": " + error);
    }
    return scenario;
}

std::string AppletIDFromPath(const std::string& pluginPath)
{
    const std::size_t slash = pluginPath.find_last_of('/');
    std::string name = slash == std::string::npos ? pluginPath : pluginPath.substr(slash + 1);
    // The size test keeps a file named just "lib" from ending up with an empty id.
    if (name.compare(0, 3, "lib") == 0 && name.size() > 3) {
        name = name.substr(3);
    }
    // Cuts at the first ".so", which also drops version suffixes: "Notes.so.1" has it at 5 and
    // leaves "Notes". At position 0 nothing is cut, since that would leave no name.
    const std::size_t suffix = name.find(".so");
    if (suffix != std::string::npos && suffix > 0) {
        name = name.substr(0, suffix);
    }
    // Empty when the path is empty or ends in a slash, as "/opt/x/" does.
    return name.empty() ? std::string("Applet") : name;
}

bool IsPanelLibrary(const std::string& pluginPath)
{
    const std::size_t slash = pluginPath.find_last_of('/');
    const std::string name = slash == std::string::npos ? pluginPath : pluginPath.substr(slash + 1);
    // 18 is the length of "libVerdlesPanel.so"; comparing just that many characters accepts
    // versioned names such as "libVerdlesPanel.so.2". The two must be changed together.
    return name.compare(0, 18, "libVerdlesPanel.so") == 0;
}

bool LoadScenarioFile(const std::string& path, Scenario& scenario, std::string& error)
{
    std::ifstream file;
    if (!OpenInputFile(path, file, error)) {
        return false;
    }
    // One byte more than a scenario may hold tells it is too large, however
    // much more there is (a device such as /dev/zero never ends).
    std::string text(kMaxScenarioBytes + 1, '\0');
    // A file shorter than the buffer puts the stream into a failed state, which is normal here;
    // gcount tells how much was read, and the buffer is cut to that length.
    file.read(&text[0], static_cast<std::streamsize>(text.size()));
    text.resize(static_cast<std::size_t>(file.gcount()));
    if (text.size() > kMaxScenarioBytes) {
        error = path + ": larger than a scenario may be";
        return false;
    }
    std::ostringstream content;
    content << text;
    const std::size_t slash = path.find_last_of('/');
    // "examples/forwarding.xml" gives "examples", so paths in the scenario are taken from its own
    // folder and not from the working directory; a bare file name gives ".".
    const std::string baseDir = slash == std::string::npos ? "." : path.substr(0, slash);
    if (!ParseScenario(content.str(), baseDir, scenario, error)) {
        error = path + ": " + error;
        return false;
    }
    return true;
}

}  // namespace VerdlesHost
