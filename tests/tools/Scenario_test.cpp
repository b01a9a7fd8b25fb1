/*
 * Checks how scenario text becomes a Scenario: its services, children, steps and expectations, and
 * the message given for each kind of mistake. Most tests parse a literal and inspect the result,
 * and two take the built-in default and the README's example, so that neither drifts from the
 * format. The last test measures memory instead: it loads a nested and a flat document of equal
 * size, each in a forked child that reports its growth through a pipe.
 */
#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <fstream>
#include <sstream>

#include "tools/verdles-host/scenario/Scenario.h"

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
        // A send is listed by its command, which sits in the "message" field, and other steps by
        // their id, so one list shows the whole order of the session.
        steps.push_back(step.kind == Step::Kind::Send ? step.fields.at("message") : step.id);
    }
    const std::vector<std::string> lifecycle = {"initialize",     "Init",          "sylvexLaunched",
                                                "SignInComplete", "canSelfUpdate", "ShowProxyDialog",
                                                "NoSuchCommand",  "SignedOut",     "finalize"};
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
        "<children><child name='N' type='T' version='9' order='4'><reply command='Y' "
        "kind='none'/></child></children>"
        "<session><send command='Go' id='go' structVersion='1' isAsync='1' requestID='r'><p "
        "a='1'/></send></session>"
        "<expect><received to='core' command='LoadApplet' count='2' targetVersion='9'/>"
        "<reply step='go' contains='true'>ok</reply><nothing to='ui'/></expect>"
        "</scenario>";
    Scenario scenario;
    std::string error;
    ASSERT_TRUE(ParseScenario(text, "/base", scenario, error)) << error;
    EXPECT_EQ(scenario.appletID, "Mine_BL");
    EXPECT_EQ(scenario.appletVersion, "3.1");
    // A relative path is joined to the base directory passed to ParseScenario, while the absolute
    // path of the preferences below stays as it is.
    EXPECT_EQ(scenario.pluginPath, "/base/lib/p.so");
    EXPECT_EQ(scenario.container.id, "C");
    EXPECT_EQ(scenario.container.defaultReply.text, "false");
    EXPECT_EQ(scenario.container.replies.at("X").kind, ReplySpec::Kind::Static);
    EXPECT_EQ(scenario.localization.dictionaryDir, "/base/dict");
    EXPECT_EQ(scenario.preferences.configPath, "/abs/c.xml");
    // The child gives no id, so it is made from name and type: N and T become N_T.
    EXPECT_EQ(scenario.children.at(0).applet.id, "N_T");
    EXPECT_EQ(scenario.children.at(0).applet.replies.at("Y").kind, ReplySpec::Kind::None);
    const Step& step = scenario.steps.at(0);
    // The payload was written with single quotes and comes back with double ones: markup inside a
    // step is serialized anew, not copied from the source text.
    EXPECT_EQ(step.text, "<p a=\"1\"/>");
    EXPECT_EQ(step.structVersion, 1);
    EXPECT_TRUE(step.isAsync);
    EXPECT_EQ(step.fields.at("requestID"), "r");
    ASSERT_EQ(scenario.expectations.size(), 3u);
    EXPECT_EQ(scenario.expectations[0].count, 2);
    // Attributes of <received> such as targetVersion end up as fields to match on the message,
    // whereas count is kept as a number on the expectation itself.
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
        {"<scenario><session><send command='a'/></session><expect><reply "
         "step='b'>x</reply></expect></scenario>",
         "<reply step=\"b\">: the session has no step of that id"},
        // where it is, and the name meant
        {"<scenario>\n<session>\n<send command='a'>\n</session>\n</scenario>",
         "line 4: Opening and ending tag mismatch: send line 3 and session"},
        {"<scenario>\n  <session>\n    <send command='a' tagetID='x'/>\n  </session>\n</scenario>",
         "line 3: <send>: unknown attribute \"tagetID\" (did you mean 'targetID'?)"},
        {"<scenario><session/>\n<expect><recieved to='ui'/></expect></scenario>",
         "line 2: <recieved>: not expected inside <expect> (did you mean 'received'?)"},
        {"<scenario><session/><expect>\n<nothing to='ui' comand='x'/></expect></scenario>",
         "line 2: <nothing>: unknown attribute \"comand\" (did you mean 'command'?)"},
        {"<scenario><session><finalize/></session>\n<expect>\n<reply "
         "step='finalise'>1</reply></expect></scenario>",
         "line 3: <reply step=\"finalise\">: the session has no step of that id (did you mean 'finalize'?)"},
        {"<scenario><sesion/></scenario>",
         "<sesion>: not expected inside <scenario> (did you mean 'session'?)"},
        {"", "the file is empty"},
    };
    for (const auto& item : cases) {
        Scenario scenario;
        std::string error;
        // The base directory plays no part here, since each of these texts has to fail before a
        // path matters.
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
    // Only the first xml block of the README is tested. If the file cannot be read the text is
    // empty, and the assertion below reports the missing fence.
    const std::size_t start = text.find("```xml\n");
    ASSERT_NE(start, std::string::npos);
    // The opening fence with its line break is 7 characters long; starting the search behind it
    // keeps the opening backticks from being taken for the closing ones.
    const std::size_t end = text.find("```", start + 7);
    Scenario scenario;
    std::string error;
    EXPECT_TRUE(ParseScenario(text.substr(start + 7, end - start - 7), "", scenario, error)) << error;
}

/* A value from /proc/self/status ("VmRSS", "VmHWM") in bytes. */
long statusBytes(const std::string& key)
{
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line)) {
        // Including the colon makes the whole key match, not just the start of a longer one.
        if (line.compare(0, key.size() + 1, key + ":") == 0) {
            // The line gives the figure in kB: stol skips the blanks before the number and stops
            // at the unit, so "1234 kB" becomes 1234 * 1024 = 1263616 bytes.
            return std::stol(line.substr(key.size() + 1)) * 1024;
        }
    }
    // Reached when the file cannot be opened or has no such key.
    return -1;
}

/* How far the resident memory of a fresh child process rises while it
   loads `text` as a scenario: the peak is reset to the current size first. */
long peakGrowthOfLoading(const std::string& text)
{
    int ends[2];
    if (pipe(ends) != 0) {
        return -1;
    }
    // A process of its own keeps memory that earlier tests have allocated and freed from being
    // reused unnoticed, and lets the peak be reset without touching the test runner.
    const pid_t child = fork();
    if (child == 0) {
        // The temporary stream is closed at the end of this statement, so the reset has reached
        // the kernel before the size is read on the next line.
        std::ofstream("/proc/self/clear_refs") << "5";
        const long before = statusBytes("VmRSS");
        Scenario scenario;
        std::string error;
        // A scenario that fails to parse reports -1, which the caller's check for a positive
        // growth turns into a test failure.
        long growth = ParseScenario(text, "", scenario, error) ? statusBytes("VmHWM") - before : -1;
        ssize_t ignored = write(ends[1], &growth, sizeof growth);
        (void)ignored;
        // _exit skips the exit handlers and the flushing of buffers inherited from the parent, so
        // the child neither prints test output a second time nor runs on into the remaining tests.
        _exit(0);
    }
    // The parent must give up its own write end first: if the child dies without writing, read
    // then returns 0 at once instead of waiting forever.
    close(ends[1]);
    long growth = -1;
    if (read(ends[0], &growth, sizeof growth) != static_cast<ssize_t>(sizeof growth)) {
        growth = -1;
    }
    close(ends[0]);
    // Collects the finished child so that no zombie is left behind.
    waitpid(child, nullptr, 0);
    return growth;
}

/* A scenario whose one payload holds `levels` elements of `textBytes`
   text each, nested in one another or side by side. */
std::string scenarioWithPayload(int levels, std::size_t textBytes, bool nested)
{
    const std::string text(textBytes, 't');
    std::string payload;
    for (int level = 0; level < levels; ++level) {
        // In the nested form the closing tags are left out here and added together by the loop
        // below, so each element contains all the later ones. Both forms use the same characters
        // in a different order: 200 levels of 5000 bytes give 200 * (3 + 5000 + 4) = 1001400 bytes
        // of payload either way.
        payload += nested ? "<e>" + text : "<e>" + text + "</e>";
    }
    for (int level = 0; nested && level < levels; ++level) {
        payload += "</e>";
    }
    return "<scenario><session><send command='Deep'>" + payload + "</send></session></scenario>";
}

TEST(Scenario, LoadingADeepDocumentCostsMemoryInProportionToItsSize)
{
    // 200 levels of 5 KB: a copy of the text or markup below each level
    // would cost a hundred times the file.
    const std::string deep = scenarioWithPayload(200, 5000, true);
    const std::string flat = scenarioWithPayload(200, 5000, false);
    // With equal sizes, a difference in growth can come only from the shape of the documents.
    ASSERT_EQ(deep.size(), flat.size());
    const long deepGrowth = peakGrowthOfLoading(deep);
    const long flatGrowth = peakGrowthOfLoading(flat);
    ASSERT_GT(deepGrowth, 0);
    ASSERT_GT(flatGrowth, 0);
    // The flat document sets the scale, so the bound does not depend on what the parser needs per
    // byte; the 8 MB absorb noise in page counts. Copying the text below each level would add 5000
    // * (200 + 199 + ... + 1), about 100 MB.
    EXPECT_LT(deepGrowth, 2 * flatGrowth + 8L * 1024 * 1024)
        << "deep " << deepGrowth << " bytes, flat " << flatGrowth << " bytes for " << deep.size() << " bytes";
}

}  // namespace
