// A small preferences applet behind the simulated host, and a fixture that
// connects a gateway to it. Shared by the preferences tests.
#ifndef VERDLES_TESTS_PREFS_PREFSTESTSERVICE_H
#define VERDLES_TESTS_PREFS_PREFSTESTSERVICE_H

#include <gtest/gtest.h>

#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include <VerdlesPanel/framework/ExternalGatewayBase.h>
#include <VerdlesPanel/framework/simhost/SimulatedHost.h>
#include <VerdlesPanel/prefs/PrefsManagerClientInfo.h>
#include <VerdlesPanel/utils/XMLParser.h>

using Reply = SimulatedHost::Reply;
using Children = std::vector<std::pair<std::string, std::string>>;

/* The payload's root children as (tag, text), in document order. */
inline Children PayloadChildren(const std::string& payload)
{
    Children children;
    PelixUtils::XMLParser xml;
    void* root = nullptr;
    if (!xml.initWithXMLString(payload) || !xml.getRootNode(root)) {
        return children;
    }
    std::string rootTag;
    xml.getNodeTag(root, rootTag);
    children.emplace_back("root:" + rootTag, "");
    int count = 0;
    void* list = xml.getChildrenNodeList(root, &count);
    for (int index = 0; index < count; ++index) {
        void* child = xml.getNodeAtIndexFromNodeList(list, index);
        std::string tag;
        std::string text;
        xml.getNodeTag(child, tag);
        xml.getNodeXMLString(child, text);  // stays empty for an empty element
        children.emplace_back(tag, text);
    }
    return children;
}

inline std::string PayloadValue(const std::string& payload, const std::string& child)
{
    PelixUtils::XMLParser xml;
    std::string value;
    if (xml.initWithXMLString(payload)) {
        xml.stringValueForXQuery("/q4prefs/" + child, value);
    }
    return value;
}

/* Answers the five preference messages from an in-memory store:
   "GetValue" gives the stored value or the request's default, "SetValue"
   stores and says "Success", "Save" says "Success", "ClearPrefCache" says
   nothing, "GetLocalConfigXmlPath" gives `configPathReply`. */
class PrefsTestService {
public:
    static constexpr const char* kAppletID = "com.verdles.prefs";

    std::map<std::string, std::string> values;
    Reply configPathReply = Reply::None();

    explicit PrefsTestService(SimulatedHost& host)
    {
        host.route("Applet", kAppletID, "GetValue", [this](const SimulatedHost::SentMessage& m) {
            const auto stored = values.find(PayloadValue(m.xmlData, "key"));
            return Reply::Text(stored != values.end() ? stored->second : PayloadValue(m.xmlData, "default"));
        });
        host.route("Applet", kAppletID, "SetValue", [this](const SimulatedHost::SentMessage& m) {
            values[PayloadValue(m.xmlData, "key")] = PayloadValue(m.xmlData, "value");
            return Reply::Text("Success");
        });
        host.route("Applet", kAppletID, "Save", Reply::Text("Success"));
        host.route("Applet", kAppletID, "ClearPrefCache", Reply::None());
        host.route("Applet", kAppletID, "GetLocalConfigXmlPath",
                   [this](const SimulatedHost::SentMessage&) { return configPathReply; });
    }

    /* Makes "GetLocalConfigXmlPath" name `path`. */
    void nameConfigFile(const std::string& path)
    {
        configPathReply = Reply::Text("<reply><output>" + path + "</output></reply>");
    }
};

/* A simulated host with the preferences applet, a gateway registered with
   it, client info addressed to the applet, and a temporary directory. */
class PrefsTest : public ::testing::Test {
protected:
    /* Everything but the directory is ready before a derived fixture's
       members are built. */
    PrefsTest()
    {
        host = std::make_unique<SimulatedHost>(SimulatedHost::EntryPoints{});
        service = std::make_unique<PrefsTestService>(*host);
        const InitializationStructure init = host->initializationStructure();
        gateway.registerHost(&init);
        info.sourceID = "com.verdles.panel";
        info.sourceVersion = "2.1";
        info.sourceInstanceID = "panel-1";
        info.targetID = PrefsTestService::kAppletID;
        info.targetVersion = "3.0";
        info.appID = "com.verdles.panel.app";
        info.encrypted = false;
    }

    void SetUp() override
    {
        std::string pattern = (std::filesystem::temp_directory_path() / "prefs_test_XXXXXX").string();
        ASSERT_NE(mkdtemp(pattern.data()), nullptr);
        directory = pattern;
    }

    void TearDown() override
    {
        EXPECT_TRUE(host->faults().empty()) << host->faults().front();
        EXPECT_EQ(host->outstandingReplies(), 0u);
        std::error_code ignored;
        std::filesystem::remove_all(directory, ignored);
    }

    /* Writes `content` to a file of the temporary directory; its path. */
    std::string writeFile(const std::string& name, const std::string& content)
    {
        std::string path = (directory / name).string();
        std::ofstream(path, std::ios::binary) << content;
        return path;
    }

    std::unique_ptr<SimulatedHost> host;
    std::unique_ptr<PrefsTestService> service;
    ExternalGatewayBase gateway;
    PrefsManagerClientInfo info;
    std::filesystem::path directory;
};

#endif  // VERDLES_TESTS_PREFS_PREFSTESTSERVICE_H
