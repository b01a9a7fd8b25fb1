/*
 * Answers the messages a plug-in sends to the simulated host, using what the scenario declares.
 * install() hooks answer() in as the catch-all route; answer() has lifelineOf() reduce the target
 * to a service name and passes the message to that service's own answerer. A reply scripted in the
 * scenario goes before a built-in one, and a message no service can answer gets no reply and
 * leaves a note. Loaded applets, stored preferences and notes carry over from message to message,
 * so the order in which messages arrive can change later answers.
 */
#include "Services.h"

#include "DictionaryFile.h"

#include <VerdlesPanel/utils/XMLParser.h>

namespace VerdlesHost {

namespace {

using Reply = SimulatedHost::Reply;
using Sent = SimulatedHost::SentMessage;

/* The text at `query` in `xml`, or empty. */
std::string valueAt(const std::string& xml, const std::string& query)
{
    PelixUtils::XMLParser parser;
    std::string value;
    if (parser.initWithXMLString(xml)) {
        parser.stringValueForXQuery(query, value);
    }
    return value;
}

/* A compact document: root `rootName` with one text child per entry. */
std::string documentOf(const std::string& rootName,
                       const std::vector<std::pair<std::string, std::string>>& children)
{
    PelixUtils::XMLParser xml;
    void* root = nullptr;
    std::string text;
    // The root name is pasted into markup as it stands, so it must be a valid element name;
    // callers here pass literals. If the root cannot be made, the result is empty text rather than
    // a partial document.
    if (xml.initWithXMLString("<" + rootName + "/>") && xml.getRootNode(root)) {
        for (const auto& child : children) {
            xml.addChildToNode(child.first, child.second, root);
        }
        xml.getXMLStringOfNode(root, text);
    }
    return text;
}

// The pointer leads into the map passed in, so it lasts only as long as that entry does. Callers
// pass maps of the scenario copy held by Services, which is not changed after construction.
const ReplySpec* overrideFor(const std::map<std::string, ReplySpec>& replies, const std::string& command)
{
    const auto found = replies.find(command);
    return found != replies.end() ? &found->second : nullptr;
}

}  // namespace

Reply ToHostReply(const ReplySpec& reply)
{
    // Heap leaves the switch for the shared return below, so a kind outside the three also ends up
    // as a heap reply.
    switch (reply.kind) {
    case ReplySpec::Kind::None: return Reply::None();
    case ReplySpec::Kind::Static: return Reply::StaticText(reply.text);
    case ReplySpec::Kind::Heap: break;
    }
    return Reply::Text(reply.text);
}

// Works on its own copy of the scenario. The declared preferences seed a separate map that
// SetValue later changes; if two entries share an appID and key, the later one wins.
Services::Services(const Scenario& scenarioIn) : scenario(scenarioIn)
{
    for (const PreferenceValue& value : scenario.preferences.values) {
        preferences[{value.appID, value.key}] = value.value;
    }
}

void Services::install(SimulatedHost& host)
{
    // The route captures this object by address, so it must neither move nor be destroyed while
    // the host can still deliver messages.
    host.route(SimulatedHost::kAny, SimulatedHost::kAny, SimulatedHost::kAny,
               [this](const Sent& message) { return answer(message); });
}

std::string Services::pluginLifeline() const
{
    return scenario.appletID.empty() ? std::string("plug-in") : scenario.appletID;
}

// Searches the interface first, then the children, then the other applets, so with a duplicate id
// the first in that order is used. The pointer leads into the scenario copy.
const AppletSpec* Services::appletWithID(const std::string& id) const
{
    if (id == scenario.ui.id) {
        return &scenario.ui;
    }
    for (const ChildSpec& child : scenario.children) {
        if (child.applet.id == id) {
            return &child.applet;
        }
    }
    for (const AppletSpec& applet : scenario.applets) {
        if (applet.id == id) {
            return &applet;
        }
    }
    return nullptr;
}

// The order of the tests decides: a message of type "Core" goes to the core whatever its target
// id, and the fixed ids are tried before the raw id is returned. That raw id may belong to no
// declared applet, which answer() finds out later.
std::string Services::lifelineOf(const Sent& message) const
{
    if (message.targetType == "Core") {
        return kCore;
    }
    if (message.targetType == "Container" || message.targetID == scenario.container.id) {
        return kContainer;
    }
    if (message.targetType == "ProcessExe") {
        return kProcess;
    }
    if (message.targetID == scenario.localization.id) {
        return kLocalization;
    }
    if (message.targetID == scenario.preferences.id) {
        return kPreferences;
    }
    if (message.targetID == scenario.ui.id) {
        return kUi;
    }
    return message.targetID.empty() ? std::string("(no target)") : message.targetID;
}

std::vector<std::string> Services::lifelines() const
{
    // lifelineOf() can also return names that are not in this list: kProcess, "(no target)" and
    // undeclared target ids.
    std::vector<std::string> names = {kHost,         pluginLifeline(), kCore, kContainer,
                                      kLocalization, kPreferences,     kUi};
    for (const ChildSpec& child : scenario.children) {
        names.push_back(child.applet.id);
    }
    for (const AppletSpec& applet : scenario.applets) {
        names.push_back(applet.id);
    }
    return names;
}

void Services::note(const std::string& text)
{
    // Keeps the first occurrence only, so a plug-in repeating one odd message a hundred times
    // leaves a single note, in the order the problems first appeared.
    for (const std::string& existing : serviceNotes) {
        if (existing == text) {
            return;
        }
    }
    serviceNotes.push_back(text);
}

Reply Services::answer(const Sent& message)
{
    const std::string lifeline = lifelineOf(message);
    if (lifeline == kCore) {
        return answerCore(message);
    }
    if (lifeline == kContainer) {
        // The container has a default reply for commands without a scripted one, so unknown
        // commands are not noted here.
        const ReplySpec* reply = overrideFor(scenario.container.replies, message.message);
        return ToHostReply(reply != nullptr ? *reply : scenario.container.defaultReply);
    }
    if (lifeline == kLocalization) {
        return answerLocalization(message);
    }
    if (lifeline == kPreferences) {
        return answerPreferences(message);
    }
    if (lifeline == kProcess) {
        note("the process container does not answer \"" + message.message + "\"");
        return Reply::None();
    }
    // Messages to the interface arrive here as well: no branch above tests for kUi, and
    // appletWithID() finds the interface by its id.
    if (const AppletSpec* applet = appletWithID(message.targetID)) {
        return answerApplet(*applet, message);
    }
    note("no applet \"" + message.targetID + "\" is declared: \"" + message.message + "\" got no reply");
    return Reply::None();
}

std::string Services::relationshipInfo() const
{
    // Splits at the last underscore, so a name may contain underscores itself: "A_B_C" gives name
    // "A_B" and type "C". Without an underscore the whole id is the name and the type stays empty.
    const std::size_t split = scenario.appletID.rfind('_');
    const std::string ownName =
        split == std::string::npos ? scenario.appletID : scenario.appletID.substr(0, split);
    const std::string ownType =
        split == std::string::npos ? std::string() : scenario.appletID.substr(split + 1);
    PelixUtils::XMLParser xml;
    void* root = nullptr;
    std::string text;
    if (!xml.initWithXMLString("<applet_relationship_info/>") || !xml.getRootNode(root)) {
        return text;
    }
    for (const ChildSpec& child : scenario.children) {
        void* element = nullptr;
        if (!xml.addChildToNode("applet_relationship_element", "", root, element)) {
            continue;
        }
        xml.addChildToNode("relationship", child.relationship, element);
        xml.addChildToNode("name", child.name, element);
        xml.addChildToNode("type", child.type, element);
        xml.addChildToNode("version", child.version, element);
        // A child that names no relative is placed relative to the plug-in itself, using the name
        // and type split off above.
        xml.addChildToNode("relative_name", child.relativeName.empty() ? ownName : child.relativeName,
                           element);
        xml.addChildToNode("relative_type", child.relativeType.empty() ? ownType : child.relativeType,
                           element);
        xml.addChildToNode("relative_order", child.order, element);
    }
    xml.getXMLStringOfNode(root, text);
    return text;
}

Reply Services::answerCore(const Sent& message)
{
    const std::string& command = message.message;
    // The built-in handling below runs even when a scripted reply exists; the script only replaces
    // the text sent back. A "LoadApplet" scripted to say "false" therefore still marks a known
    // child as loaded. Localization and preferences work the other way and return the scripted
    // reply before touching any state.
    const ReplySpec* scripted = overrideFor(scenario.core.replies, command);
    Reply reply = Reply::None();
    if (command == "GetAppletRelationshipInfo") {
        reply = Reply::Text(relationshipInfo());
    } else if (command == "GetAppletRelation") {
        reply =
            Reply::Text(documentOf("applet_relation", {{"relative_name", scenario.core.parentName},
                                                       {"relative_version", scenario.core.parentVersion}}));
    } else if (command == "LoadApplet" || command == "UnloadApplet") {
        const std::string id = valueAt(message.xmlData, "/applet/@appletID");
        // The interface applet is declared but does not count as loadable through the core.
        const bool known = appletWithID(id) != nullptr && id != scenario.ui.id;
        bool done = false;
        if (command == "LoadApplet") {
            // An unknown id never reaches the insert, so the set holds declared applets only.
            // Loading one twice leaves a note but still answers "true"; unloading one twice
            // answers "false" the second time.
            if (!known) {
                note("the core was asked to load \"" + id + "\", which no relationship names");
            } else if (!loaded.insert(id).second) {
                note("the core was asked to load \"" + id + "\" again");
            }
            done = known;
        } else {
            done = loaded.erase(id) != 0;
            if (!done) {
                note("the core was asked to unload \"" + id + "\", which is not loaded");
            }
        }
        reply = Reply::Text(done ? "true" : "false");
    } else if (scripted == nullptr) {
        note("the core does not know \"" + command + "\"");
    }
    return scripted != nullptr ? ToHostReply(*scripted) : reply;
}

std::string Services::localizedText(const std::string& key) const
{
    // Tries the fixed texts under the full entry, then under its key, then the dictionary file of
    // the locale, and last the default. For "$$$/A/B=Save" that means "$$$/A/B=Save", "$$$/A/B",
    // the file, and finally "Save".
    const auto parts = SplitDictionaryEntry(key);  // "$$$/Path/Key=Default" -> (key, default)
    for (const std::string& candidate : {key, parts.first}) {
        const auto fixed = scenario.localization.texts.find(candidate);
        if (fixed != scenario.localization.texts.end()) {
            return fixed->second;
        }
    }
    if (!scenario.localization.dictionaryDir.empty()) {
        std::string text = LookUpDictionaryFile(
            scenario.localization.dictionaryDir + "/" + scenario.localization.locale + ".dat", parts.first);
        // Empty text from the file counts as not found and falls through to the default, whereas
        // an empty fixed text above is returned as it is.
        if (!text.empty()) {
            return text;
        }
    }
    return parts.second;
}

Reply Services::answerLocalization(const Sent& message)
{
    // A scripted reply ends the matter here, before any lookup.
    if (const ReplySpec* override = overrideFor(scenario.localization.replies, message.message)) {
        return ToHostReply(*override);
    }
    if (message.message == "GetLocaleForApplet") {
        return Reply::Text(scenario.localization.locale);
    }
    if (message.message == "LocalizeData") {
        const std::string text = localizedText(valueAt(message.xmlData, "//localizeData/data"));
        if (text.empty()) {
            return Reply::Text("<undefined/>");
        }
        return Reply::Text(documentOf("localizedData", {{"data", text}}));
    }
    note("the localization applet does not know \"" + message.message + "\"");
    return Reply::None();
}

Reply Services::answerPreferences(const Sent& message)
{
    // Returning here skips the store: after a scripted "SetValue" a later "GetValue" still sees
    // the old value.
    if (const ReplySpec* override = overrideFor(scenario.preferences.replies, message.message)) {
        return ToHostReply(*override);
    }
    const std::string& command = message.message;
    const std::string appID = valueAt(message.xmlData, "/q4prefs/appID");
    const std::string key = valueAt(message.xmlData, "/q4prefs/key");
    if (command == "GetValue") {
        // A stored value wins over the default in the message even when it is empty. The default
        // is handed back but not stored.
        const auto found = preferences.find({appID, key});
        return Reply::Text(found != preferences.end() ? found->second
                                                      : valueAt(message.xmlData, "/q4prefs/default"));
    }
    if (command == "SetValue") {
        if (key.empty()) {
            note("the preferences applet got \"SetValue\" without a key");
            return Reply::Text("Failure");
        }
        preferences[{appID, key}] = valueAt(message.xmlData, "/q4prefs/value");
        return Reply::Text("Success");
    }
    // Acknowledged without effect: values live in memory for the session, and "ClearPrefCache"
    // leaves them in place.
    if (command == "Save" || command == "ClearPrefCache") {
        return Reply::Text("Success");
    }
    if (command == "GetLocalConfigXmlPath") {
        return Reply::Text(documentOf("response", {{"output", scenario.preferences.configPath}}));
    }
    note("the preferences applet does not know \"" + command + "\"");
    return Reply::None();
}

Reply Services::answerApplet(const AppletSpec& applet, const Sent& message)
{
    bool isChild = false;
    for (const ChildSpec& child : scenario.children) {
        isChild = isChild || child.applet.id == applet.id;
    }
    // Only children are held to being loaded first; the interface and the other applets are not
    // checked. The message is still answered after the note.
    if (isChild && loaded.count(applet.id) == 0) {
        note("child panel \"" + applet.id + "\" received \"" + message.message + "\" while not loaded");
    }
    const ReplySpec* reply = overrideFor(applet.replies, message.message);
    return ToHostReply(reply != nullptr ? *reply : applet.defaultReply);
}

}  // namespace VerdlesHost
