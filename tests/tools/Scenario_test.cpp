#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "Scenario.h"

namespace {

using VerdlesHost::Expectation;
using VerdlesHost::ParseScenario;
using VerdlesHost::ReplySpec;
using VerdlesHost::Scenario;
using VerdlesHost::Step;

TEST(Scenario, TheDefaultSessionIsTheFullLifecycleWithThreeChildrenOutOfOrder)
{
    Scenario scenario;
    std::string error;
    ASSERT_TRUE(ParseScenario(VerdlesHost::DefaultScenarioText(), "", scenario, error)) << error;
    EXPECT_EQ(scenario.appletID, "VerdlesPanel_BL");
    ASSERT_EQ(scenario.children.size(), 3u);
    EXPECT_EQ(scenario.children[0].name, "Zephyr");
    EXPECT_EQ(scenario.children[1].name, "BrindlePanel");
    EXPECT_EQ(scenario.children[2].name, "Aster");
    EXPECT_EQ(scenario.children[2].applet.replies.at("canSelfUpdate").text, "0");
    EXPECT_EQ(scenario.children[0].applet.replies.at("canSelfUpdate").text, "1");
    std::vector<std::string> steps;
    for (const Step& step : scenario.steps) {
        steps.push_back(step.kind == Step::Kind::Send ? step.fields.at("message") : step.id);
    }
    const std::vector<std::string> lifecycle = {"initialize", "Init", "sylvexLaunched", "SignInComplete",
                                                "canSelfUpdate", "ShowProxyDialog", "NoSuchCommand",
                                                "SignedOut", "finalize"};
    EXPECT_EQ(steps, lifecycle);
    EXPECT_FALSE(scenario.expectations.empty());
}

TEST(Scenario, ReadsServicesStepsAndExpectations)
{
    const std::string text =
        "<scenario name='s'>"
        "<arguments><CommandLineArguments><appletID>Mine_BL</appletID><appletVersion>3.1</appletVersion>"
        "</CommandLineArguments></arguments>"
        "<plugin>lib/p.so</plugin>"
        "<container id='C' default='false'><reply command='X' kind='static'>yes</reply></container>"
        "<localization locale='fr_FR' dictionary='dict'><text key='k'>v</text></localization>"
        "<preferences config='/abs/c.xml'><value appID='a' key='k'>1</value></preferences>"
        "<children><child name='N' type='T' version='9' order='4'><reply command='Y' kind='none'/></child></children>"
        "<session><send command='Go' id='go' structVersion='1' isAsync='1' requestID='r'><p a='1'/></send></session>"
        "<expect><received to='core' command='LoadApplet' count='2' targetVersion='9'/>"
        "<reply step='go' contains='true'>ok</reply><nothing to='ui'/></expect>"
        "</scenario>";
    Scenario scenario;
    std::string error;
    ASSERT_TRUE(ParseScenario(text, "/base", scenario, error)) << error;
    EXPECT_EQ(scenario.appletID, "Mine_BL");
    EXPECT_EQ(scenario.appletVersion, "3.1");
    EXPECT_EQ(scenario.pluginPath, "/base/lib/p.so");
    EXPECT_EQ(scenario.container.id, "C");
    EXPECT_EQ(scenario.container.defaultReply.text, "false");
    EXPECT_EQ(scenario.container.replies.at("X").kind, ReplySpec::Kind::Static);
    EXPECT_EQ(scenario.localization.dictionaryDir, "/base/dict");
    EXPECT_EQ(scenario.preferences.configPath, "/abs/c.xml");
    EXPECT_EQ(scenario.children.at(0).applet.id, "N_T");
    EXPECT_EQ(scenario.children.at(0).applet.replies.at("Y").kind, ReplySpec::Kind::None);
    const Step& step = scenario.steps.at(0);
    EXPECT_EQ(step.text, "<p a=\"1\"/>");
    EXPECT_EQ(step.structVersion, 1);
    EXPECT_TRUE(step.isAsync);
    EXPECT_EQ(step.fields.at("requestID"), "r");
    ASSERT_EQ(scenario.expectations.size(), 3u);
    EXPECT_EQ(scenario.expectations[0].count, 2);
    EXPECT_EQ(scenario.expectations[0].messages.at(0).fields.at("targetVersion"), "9");
    EXPECT_TRUE(scenario.expectations[1].contains);
    EXPECT_EQ(scenario.expectations[2].kind, Expectation::Kind::Nothing);
}

TEST(Scenario, MistakesAreNamed)
{
    const std::pair<const char*, const char*> cases[] = {
        {"<scenario><session/>", "Premature end of data"},
        {"<session/>", "must be <scenario>"},
        {"<scenario/>", "needs a <session>"},
        {"<scenario><session/><extra/></scenario>", "<extra>: not expected inside <scenario>"},
        {"<scenario><session><send/></session></scenario>", "<send>: needs the attribute \"command\""},
        {"<scenario><session><send command='a' isAsync='yes'/></session></scenario>",
         "attribute \"isAsync\" must be true or false"},
        {"<scenario><session><send command='a' structVersion='2x'/></session></scenario>",
         "must be a whole number"},
        {"<scenario><session/><expect><received colour='red'/></expect></scenario>",
         "<received>: unknown attribute \"colour\""},
        {"<scenario><session/><container><reply command='a' kind='later'/></container></scenario>",
         "kind\" must be heap, static or none"},
        {"<scenario><session/><expect><sequence/></expect></scenario>", "lists no <received>"},
    };
    for (const auto& item : cases) {
        Scenario scenario;
        std::string error;
        EXPECT_FALSE(ParseScenario(item.first, "", scenario, error)) << item.first;
        EXPECT_NE(error.find(item.second), std::string::npos) << item.first << " -> " << error;
    }
}

TEST(Scenario, TheReadmeExampleIsAValidScenario)
{
    std::ifstream file(std::string(VERDLES_SOURCE_DIR) + "/README.md");
    std::stringstream readme;
    readme << file.rdbuf();
    const std::string text = readme.str();
    const std::size_t start = text.find("```xml\n");
    ASSERT_NE(start, std::string::npos);
    const std::size_t end = text.find("```", start + 7);
    Scenario scenario;
    std::string error;
    EXPECT_TRUE(ParseScenario(text.substr(start + 7, end - start - 7), "", scenario, error)) << error;
}

}  // namespace
