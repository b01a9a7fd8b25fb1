// verdles-host shell, driven as a user drives it: from a file of commands,
// and in a terminal (tmux) for completion and history. What the shell
// saves plays back as a passing session.
#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>

namespace {

const std::string kGreeter = std::string(VERDLES_GREETER_APPLET) + " --scenario " + VERDLES_SOURCE_DIR +
                             "/examples/applet/greeter-session.xml";

std::string output(const std::string& name)
{
    return std::string(VERDLES_TOOL_TEST_OUTPUT) + "/" + name;
}

std::string readFile(const std::string& path)
{
    std::ifstream file(path, std::ios::binary);
    std::ostringstream text;
    text << file.rdbuf();
    return text.str();
}

struct ToolRun {
    int exitCode = -1;
    std::string out;
};

/* The tool with `arguments`, its standard input the lines of `input`. */
ToolRun runTool(const std::string& arguments, const std::string& input = "")
{
    const std::string in = output("shell.in");
    const std::string out = output("shell.out");
    std::ofstream(in) << input;
    const int status = std::system(
        (std::string(VERDLES_HOST_TOOL) + " " + arguments + " <'" + in + "' >'" + out + "' 2>&1").c_str());
    return {WIFEXITED(status) ? WEXITSTATUS(status) : -1, readFile(out)};
}

TEST(Shell, SendsScriptsRepliesAndSavesASessionThatPlaysBackAsItWent)
{
    const std::string saved = output("shell-saved.xml");
    std::remove(saved.c_str());
    const ToolRun run =
        runTool("shell " + kGreeter, "send Greet <greet><name>Bo</name></greet>\n"
                                     "reply container ShowTrayNotification false\n"
                                     "send Notify <notify><title>T</title><message>M</message></notify>\n"
                                     "sned Greet\n"
                                     "steps\n"
                                     "save " +
                                         saved + "\nquit\nsend Greet\n");
    EXPECT_EQ(run.exitCode, 0) << run.out;
    // The scenario's steps first (but its finalize), then each command as it goes.
    const std::size_t scripted = run.out.find("GreetingClicked");
    const std::size_t greet =
        run.out.find("Greet  <greet><name>Bo</name></greet>  => <greeting>Hello, Bo</greeting>");
    ASSERT_NE(scripted, std::string::npos) << run.out;
    ASSERT_NE(greet, std::string::npos) << run.out;
    EXPECT_LT(scripted, greet);
    EXPECT_EQ(run.out.find("finalize"), std::string::npos) << run.out;
    EXPECT_NE(run.out.find("container answers \"ShowTrayNotification\" with false"), std::string::npos);
    EXPECT_NE(run.out.find("Greeter_BL -> container  ShowTrayNotification  <TrayNotificationData>"),
              std::string::npos);
    EXPECT_NE(run.out.find(". Notify  Notify  <notify><title>T</title>"), std::string::npos) << run.out;
    EXPECT_NE(run.out.find("no shell command is named \"sned\" (did you mean 'send'?)"), std::string::npos);
    EXPECT_NE(run.out.find("saved 15 steps and 13 expected replies to " + saved), std::string::npos)
        << run.out;
    // The container's new answer holds for the whole session: the scenario's own Notify now gets it too.
    EXPECT_NE(run.out.find("note: step 4 (notify) now gets false, was true"), std::string::npos) << run.out;
    const std::string unnamed = "host -> Greeter_BL  Greet  \"\"";
    EXPECT_EQ(run.out.find(unnamed), run.out.rfind(unnamed)) << "the send after quit ran";

    // Played back: the same replies, the scripted "false" among them.
    const ToolRun replay = runTool(saved);
    EXPECT_EQ(replay.exitCode, 0) << replay.out;
    EXPECT_NE(replay.out.find("expectations: 13 passed, 0 failed"), std::string::npos) << replay.out;
    EXPECT_NE(readFile(saved).find("<reply name=\"the reply to Notify\" step=\"Notify\">false</reply>"),
              std::string::npos)
        << readFile(saved);
}

TEST(Shell, ACrashEndsTheStepNotTheShell)
{
    const ToolRun run =
        runTool(std::string("shell ") + VERDLES_TEST_PLUGIN_PLANTED, "send Echo <item><item>x</item></item>\n"
                                                                     "send Echo <a>after</a>\n"
                                                                     "steps\n");
    EXPECT_EQ(run.exitCode, 0) << run.out;
    // A signal, or in the sanitizer build the sanitizer's report of the null store.
    EXPECT_NE(run.out.find("the plug-in crashed"), std::string::npos) << run.out;
    EXPECT_NE(run.out.find(" during step 3 (Echo); the session goes on without this step"),
              std::string::npos);
    EXPECT_NE(run.out.find("Echo  <a>after</a>  => <a>after</a>"), std::string::npos) << run.out;

    const ToolRun missing = runTool("shell /nonexistent/libNothing.so", "quit\n");
    EXPECT_EQ(missing.exitCode, 2) << missing.out;
}

/* The last line of a screen that is not blank. */
std::string lastLine(const std::string& screen)
{
    const std::size_t end = screen.find_last_not_of(" \n");
    if (end == std::string::npos) {
        return std::string();
    }
    const std::size_t start = screen.rfind('\n', end);
    return screen.substr(start == std::string::npos ? 0 : start + 1,
                         end - (start == std::string::npos ? 0 : start + 1) + 1);
}

/* A terminal of its own (a tmux server on a private socket), to type into
   and read back. */
class Terminal {
public:
    explicit Terminal(const std::string& command) : socket("verdles-shell-test-" + std::to_string(getpid()))
    {
        tmux("new-session -d -x 220 -y 60 '" + command + "'");
    }
    ~Terminal() { tmux("kill-server"); }

    void keys(const std::string& keys) { tmux("send-keys " + keys); }

    /* The screen once `ready` holds for it (or after some seconds
       without): the shell answers when its session process has run. */
    std::string screenWhen(const std::function<bool(const std::string&)>& ready)
    {
        std::string screen;
        for (int attempt = 0; attempt < 600; ++attempt) {
            screen = capture();
            if (ready(screen)) {
                break;
            }
            usleep(50 * 1000);
        }
        return screen;
    }

    std::string screenWith(const std::string& text)
    {
        return screenWhen(
            [&text](const std::string& screen) { return screen.find(text) != std::string::npos; });
    }

private:
    int tmux(const std::string& arguments)
    {
        return std::system(("tmux -L " + socket + " " + arguments + " >/dev/null 2>&1").c_str());
    }

    std::string capture()
    {
        const std::string file = output("shell-screen.txt");
        std::system(("tmux -L " + socket + " capture-pane -p -J -S -60 >'" + file + "' 2>/dev/null").c_str());
        return readFile(file);
    }

    std::string socket;
};

TEST(Shell, CompletesCommandsAndServicesAndKeepsAHistoryInATerminal)
{
    if (std::system("command -v tmux >/dev/null 2>&1") != 0) {
        GTEST_SKIP() << "no tmux on this machine (Debian package tmux; scripts/setup.sh installs it)";
    }
    Terminal terminal(std::string(VERDLES_HOST_TOOL) + " shell " + kGreeter);
    const std::string started =
        terminal.screenWhen([](const std::string& screen) { return lastLine(screen) == "verdles>"; });
    ASSERT_NE(started.find("help lists the commands"), std::string::npos) << started;

    terminal.keys("'send Gr' Tab");
    EXPECT_NE(terminal.screenWith("verdles> send Greet").find("verdles> send Greet"), std::string::npos);
    terminal.keys("' <greet><name>Tab</name></greet>' Enter");
    // Typed on only once the shell reads again: keys typed ahead reach the
    // terminal before the line editor does.
    const std::string answered = terminal.screenWhen([](const std::string& screen) {
        return screen.find("Hello, Tab") != std::string::npos && lastLine(screen) == "verdles>";
    });
    EXPECT_NE(answered.find("=> <greeting>Hello, Tab</greeting>"), std::string::npos) << answered;

    terminal.keys("'reply cont' Tab 'Show' Tab");
    EXPECT_NE(terminal.screenWith("verdles> reply container ShowTrayNotification")
                  .find("verdles> reply container ShowTrayNotification"),
              std::string::npos);
    terminal.keys("C-u Up");  // the line dropped, the last one back from the history
    const std::string recalled = "verdles> send Greet <greet><name>Tab</name></greet>";
    EXPECT_EQ(lastLine(terminal.screenWhen(
                  [&](const std::string& screen) { return lastLine(screen) == recalled; })),
              recalled);
    terminal.keys("C-u 'quit' Enter");
}

}  // namespace
