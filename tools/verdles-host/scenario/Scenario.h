// Scenario.h — what one session of the host simulator does: the plug-in's
// command-line arguments, how every service behind the host answers, the
// messages the host sends, and what the session must show.
//
//   Scenario scenario;
//   std::string error;
//   if (!LoadScenarioFile("examples/forwarding.xml", scenario, error)) fail(error);
//
// The file format is described in the README ("Host simulator").
#ifndef VERDLES_TOOLS_VERDLESHOST_SCENARIO_SCENARIO_H
#define VERDLES_TOOLS_VERDLESHOST_SCENARIO_SCENARIO_H

#include <cstdint>
#include <map>
#include <string>
#include <vector>

namespace VerdlesHost {

/* One reply a service gives. */
struct ReplySpec {
    enum class Kind { Heap, Static, None };
    Kind kind = Kind::Heap;
    std::string text;
};

/* An applet the host routes to by id: the panel's UI, a child panel, or any
   other. Commands without a reply of their own get `defaultReply`. */
struct AppletSpec {
    std::string id;
    std::string version = "1.0";
    ReplySpec defaultReply{ReplySpec::Kind::Heap, "Success"};
    std::map<std::string, ReplySpec> replies;  // by command
};

/* A child panel as the core declares it, and the applet that answers. */
struct ChildSpec {
    std::string name;
    std::string type = "BL";
    std::string version = "1.0";
    std::string order;  // relative_order, as text
    std::string relationship = "PanelOf";
    std::string relativeName;  // empty: the plug-in's own applet id, split at its last "_"
    std::string relativeType;
    AppletSpec applet;  // id = name + "_" + type
};

struct CoreSpec {
    std::string parentName;
    std::string parentVersion;
    std::map<std::string, ReplySpec> replies;  // overrides by command
};

struct ContainerSpec {
    std::string id = "Q4Container_BL";
    ReplySpec defaultReply{ReplySpec::Kind::Heap, "true"};
    std::map<std::string, ReplySpec> replies;
};

struct LocalizationSpec {
    std::string id = "LocManager_CoreExt";
    std::string locale = "en_US";
    std::string dictionaryDir;                 // <dir>/<locale>.dat, lines key=text
    std::map<std::string, std::string> texts;  // fixed texts by key
    std::map<std::string, ReplySpec> replies;
};

struct PreferenceValue {
    std::string appID;
    std::string key;
    std::string value;
};

struct PreferencesSpec {
    std::string id = "PrefsManager_CoreExt";
    std::string configPath;  // named by "GetLocalConfigXmlPath"
    std::vector<PreferenceValue> values;
    std::map<std::string, ReplySpec> replies;
};

/* One call the host makes into the plug-in. */
struct Step {
    enum class Kind { Initialize, Send, Finalize };
    Kind kind = Kind::Send;
    std::string id;    // for reply expectations; defaults to the command
    std::string text;  // initialize: arguments; send: payload; finalize: info
    // Send only: the record's fields.
    int32_t structVersion = 2;
    std::map<std::string, std::string> fields;  // targetType, targetID, ..., message
    bool isAsync = false;
    bool enableLog = true;
    bool mainThread = false;
    bool isMsgExternal = false;
};

/* Which messages an expectation is about: the receiving service (a service
   name such as "core" or an applet id) and exact record fields. */
struct MessageMatcher {
    std::string to;
    std::map<std::string, std::string> fields;  // field name -> expected text
    std::string payloadContains;
};

struct Expectation {
    enum class Kind { Received, Sequence, Reply, Nothing };
    Kind kind = Kind::Received;
    std::string name;
    std::vector<MessageMatcher> messages;  // Received/Nothing: one; Sequence: in order
    int count = -1;                        // Received: exact count, or -1 for at least one
    std::string step;                      // Reply: step id
    std::string text;                      // Reply: expected text
    bool contains = false;                 // Reply: a part instead of the whole
    int line = 0;                          // where the scenario file has it
};

struct Scenario {
    std::string name;
    std::string description;
    std::string pluginPath;  // optional, resolved against the scenario's folder
    std::string commandLineArguments;
    std::string appletID;  // read from the arguments
    std::string appletVersion;
    CoreSpec core;
    ContainerSpec container;
    LocalizationSpec localization;
    PreferencesSpec preferences;
    AppletSpec ui;
    std::vector<ChildSpec> children;
    std::vector<AppletSpec> applets;
    std::vector<Step> steps;
    std::vector<Expectation> expectations;
};

/* Reads a scenario document. Relative paths in it are taken from `baseDir`.
   False with a message naming the element at fault. */
bool ParseScenario(const std::string& text, const std::string& baseDir, Scenario& scenario,
                   std::string& error);
bool LoadScenarioFile(const std::string& path, Scenario& scenario, std::string& error);

/* The built-in session (examples/default-session.xml, compiled in). */
const char* DefaultScenarioText();
Scenario DefaultScenario();

/* The session for an applet the tool knows nothing of: initialize with an
   argument document naming `appletID`, one command no applet knows,
   finalize; no expectations. */
Scenario GenericScenario(const std::string& appletID);
/* An applet id from a plug-in's file name: "lib", the directory and ".so"
   and what follows it dropped ("/x/libNotes.so.1" -> "Notes"). */
std::string AppletIDFromPath(const std::string& pluginPath);
/* Whether the file is the panel's own library (libVerdlesPanel.so...),
   whose session is the default one. */
bool IsPanelLibrary(const std::string& pluginPath);

}  // namespace VerdlesHost

#endif  // VERDLES_TOOLS_VERDLESHOST_SCENARIO_SCENARIO_H
