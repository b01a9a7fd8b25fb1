// Services.h — everything behind the simulated host: the core, the
// container, the localization and preferences applets, the panel's user
// interface, the child panels and any further applet a scenario declares.
// Each records nothing itself (the simulated host keeps every message); it
// answers, keeps its own state (loaded applets, stored preferences) and
// notes what looks wrong from its side.
//
//   Services services(scenario);
//   services.install(host);            // answers every message the plug-in sends
//   services.lifelineOf(host.sent()[0]);  // "core"
#ifndef VERDLES_TOOLS_VERDLESHOST_PLAYER_SERVICES_H
#define VERDLES_TOOLS_VERDLESHOST_PLAYER_SERVICES_H

#include <map>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "tools/verdles-host/scenario/Scenario.h"
#include <VerdlesPanel/framework/simhost/SimulatedHost.h>

namespace VerdlesHost {

class Services {
public:
    /* Lifeline names of the fixed services. */
    static constexpr const char* kHost = "host";
    static constexpr const char* kCore = "core";
    static constexpr const char* kContainer = "container";
    static constexpr const char* kLocalization = "localization";
    static constexpr const char* kPreferences = "preferences";
    static constexpr const char* kUi = "ui";
    static constexpr const char* kProcess = "process";

    explicit Services(const Scenario& scenario);

    /* Routes every message of `host` to answer(). */
    void install(SimulatedHost& host);
    SimulatedHost::Reply answer(const SimulatedHost::SentMessage& message);

    /* The service a message goes to: a fixed name above, a declared
       applet's id, or the target id of an applet nobody declared. */
    std::string lifelineOf(const SimulatedHost::SentMessage& message) const;
    /* The plug-in's lifeline name (its applet id). */
    std::string pluginLifeline() const;
    /* Lifelines in diagram order: host, plug-in, core, container,
       localization, preferences, ui, the children as declared, the other
       applets. */
    std::vector<std::string> lifelines() const;

    const std::set<std::string>& loadedApplets() const { return loaded; }
    const std::vector<std::string>& notes() const { return serviceNotes; }

private:
    SimulatedHost::Reply answerCore(const SimulatedHost::SentMessage& message);
    SimulatedHost::Reply answerLocalization(const SimulatedHost::SentMessage& message);
    SimulatedHost::Reply answerPreferences(const SimulatedHost::SentMessage& message);
    SimulatedHost::Reply answerApplet(const AppletSpec& applet, const SimulatedHost::SentMessage& message);
    std::string relationshipInfo() const;
    std::string localizedText(const std::string& key) const;
    const AppletSpec* appletWithID(const std::string& id) const;
    void note(const std::string& text);

    Scenario scenario;
    std::set<std::string> loaded;
    std::map<std::pair<std::string, std::string>, std::string> preferences;  // (appID, key)
    std::vector<std::string> serviceNotes;
};

/* A reply of the scenario as the simulated host hands it out. */
SimulatedHost::Reply ToHostReply(const ReplySpec& reply);

}  // namespace VerdlesHost

#endif  // VERDLES_TOOLS_VERDLESHOST_PLAYER_SERVICES_H
