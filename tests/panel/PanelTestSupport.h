// A fixture for the panel processor's tests: a fresh simulated host whose
// core answers the relationship query from `relationships` and whose
// localization applet answers the title request from `titleReply`, fresh
// handler tables, and helpers to build relationship answers and incoming
// messages.
#ifndef VERDLES_TESTS_PANEL_PANELTESTSUPPORT_H
#define VERDLES_TESTS_PANEL_PANELTESTSUPPORT_H

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "../container_client/RecordTestSupport.h"
#include <VerdlesPanel/framework/simhost/SimulatedHost.h>
#include <VerdlesPanel/panel/VerdlesBLMessageProcessor.h>

namespace PanelTestSupport {

using Reply = SimulatedHost::Reply;
using Sent = SimulatedHost::SentMessage;

// Version 3.0 differs from the 1.0 used in many outgoing messages, so a mix-up of the two shows.
// The dictionary paths expected by the localization tests derive from appletDIR.
constexpr const char kArguments[] =
    "<CommandLineArguments><appletID>VerdlesPanel_BL</appletID><appletVersion>3.0</appletVersion>"
    "<appletInstanceID>inst-1</appletInstanceID><appletDIR>/apps/Panel</appletDIR>"
    "</CommandLineArguments>";

/* One applet_relationship_element naming this panel (VerdlesPanel, BL) as
   parent unless told otherwise. */
inline std::string Element(const std::string& name, const std::string& order,
                           const std::string& version = "1.0", const std::string& relationship = "PanelOf",
                           const std::string& relativeName = "VerdlesPanel",
                           const std::string& relativeType = "BL", const std::string& type = "BL")
{
    // The values are joined without escaping, so callers must pass text that is valid inside XML.
    // The order is a string, which also allows text that is not a number.
    return "<applet_relationship_element><relationship>" + relationship + "</relationship><name>" + name +
           "</name><type>" + type + "</type><version>" + version + "</version><relative_name>" +
           relativeName + "</relative_name><relative_type>" + relativeType +
           "</relative_type><relative_order>" + order + "</relative_order></applet_relationship_element>";
}

// An empty list still gives a well-formed document, one that names no children.
inline std::string Relationships(const std::vector<std::string>& elements)
{
    std::string xml = "<applet_relationship_info>";
    for (const std::string& element : elements) {
        xml += element;
    }
    return xml + "</applet_relationship_info>";
}

using RecordTest::childrenOf;

// The panel is a single object that outlives a test. The fixture renews the host and the handler
// tables around it, and a test has to call initialize, directly or through Start, to give the
// panel fresh state.
class PanelTest : public ::testing::Test {
protected:
    std::unique_ptr<SimulatedHost> host;
    // Read when the query arrives, so it must be set before initialize.
    std::string relationships;
    Reply titleReply = Reply::Text("<localizedData><data>Verdles Title</data></localizedData>");

    // Changes made through this reference remain on the shared object after the test ends.
    static VerdlesBLMessageProcessor& Panel() { return *VerdlesBLMessageProcessor::GetInstance(); }

    void SetUp() override
    {
        // The tables are static; entries of an earlier test would otherwise survive and hide a
        // missing registration.
        ProcessMessageManager::mFunctionMapper.clear();
        ProcessMessageManager::mFunctionMessageObjectMapper.clear();
        host = std::make_unique<SimulatedHost>();
        // The lambda captures the fixture, not the current text, so later assignments take effect
        // without a new route.
        host->route("Core", "Core", "GetAppletRelationshipInfo",
                    [this](const Sent&) { return Reply::Text(relationships); });
        host->route("Applet", "LocManager_CoreExt", "LocalizeData",
                    [this](const Sent&) { return titleReply; });
    }

    void TearDown() override
    {
        // front is evaluated only when the expectation fails, that is, when there is a fault to
        // show.
        EXPECT_TRUE(host->faults().empty()) << host->faults().front();
        // A reply that the panel received but did not give back fails the test here.
        EXPECT_EQ(host->outstandingReplies(), 0u);
        // The host must outlive the two checks above, which read it.
        host.reset();
    }

    /* Initialises the panel and forgets what that sent. */
    void Start(const std::vector<std::string>& elements = {})
    {
        relationships = Relationships(elements);
        // A failed ASSERT returns from Start only; the test that called it carries on.
        ASSERT_EQ(host->initialize(kArguments), 1);
        host->clearRecords();
    }

    // The target matches kArguments. The source values all differ from the panel's, which shows
    // whether a forwarded message kept its sender or took on the panel's identity.
    static MessageObject Incoming(const std::string& command, const std::string& xml = "")
    {
        MessageObject message;
        message.targetType = "Applet";
        message.targetID = "VerdlesPanel_BL";
        message.targetVersion = "3.0";
        message.targetInstanceID = "inst-1";
        message.sourceID = "Host_App";
        message.sourceVersion = "9.9";
        message.sourceInstanceID = "7";
        message.requestID = "req-42";
        message.message = command;
        message.xmlData = xml;
        return message;
    }

    /* "targetID:command" of every message sent, in order. */
    std::vector<std::string> Trace() const
    {
        std::vector<std::string> trace;
        for (const Sent& sent : host->sent()) {
            // A message without a target ID yields an entry that begins with the colon.
            trace.push_back(sent.targetID + ":" + sent.message);
        }
        return trace;
    }

    /* The applet documents sent with `command`, in order. */
    std::vector<std::string> AppletDocuments(const std::string& command) const
    {
        std::vector<std::string> documents;
        for (const Sent& sent : host->sentWithCommand(command)) {
            documents.push_back(sent.xmlData);
        }
        return documents;
    }
};

}  // namespace PanelTestSupport

#endif  // VERDLES_TESTS_PANEL_PANELTESTSUPPORT_H
