/*
 * Checks where UtilsLog sends a line: to the logger passed with the call, else to the registered
 * host function, else to the registered global object, else nowhere. A free function stands in for
 * the host and appends to gHostLines, while RecordingLogger appends to its own vector. Both store
 * Line records, so the tests read either destination alike. Registration is process-wide, so the
 * fixture empties gHostLines before each test and clears both destinations after it.
 */
#include <VerdlesPanel/utils/UtilsLog.h>
#include <VerdlesPanel/utils/internal/LogForwarding.h>

#include <gtest/gtest.h>

#include <cstdarg>
#include <cstdio>
#include <string>
#include <vector>

namespace {

// Keeps the raw format beside the formatted text, so a test can tell that format and arguments
// arrived separately and not as one finished string.
struct Line {
    int level;
    std::string module;
    std::string component;
    std::string context1;
    std::string context2;
    std::string text;
    std::string format;
};

// Global because the host callback's signature has no parameter through which a test could pass
// its own storage.
std::vector<Line> gHostLines;

// A real variadic host callback that formats the line as a host would.
void hostLog(int level, const char* module, const char* component, const char* c1, const char* c2,
             const char* format, ...)
{
    char buffer[512];
    va_list args;
    va_start(args, format);
    std::vsnprintf(buffer, sizeof buffer, format, args);
    va_end(args);
    // The pointers become std::string here, which must not be built from null, so an absent
    // context has to arrive as "".
    gHostLines.push_back({level, module, component, c1, c2, buffer, format});
}

class RecordingLogger : public PelixUtils::UtilsLogger {
public:
    void logMessage(int level, const char* context, const char* component, const char* format, ...) override
    {
        char buffer[512];
        va_list args;
        va_start(args, format);
        std::vsnprintf(buffer, sizeof buffer, format, args);
        va_end(args);
        // This interface carries one context and no module, so context lands in context1 while
        // module and context2 stay empty.
        lines.push_back({level, "", component, context, "", buffer, format});
    }
    std::vector<Line> lines;
};

class UtilsLogTest : public ::testing::Test {
protected:
    void SetUp() override { gHostLines.clear(); }
    // Runs even when an ASSERT ends the test early, so a global logger on the test's stack does
    // not stay registered after it is gone.
    void TearDown() override { PelixUtils::SetLogger(nullptr, nullptr); }
};

TEST_F(UtilsLogTest, DispatchOrderIsCallerLoggerThenFunctionThenGlobalObject)
{
    RecordingLogger caller;
    RecordingLogger global;
    // Host function and global object are both registered here, so the first two calls show
    // precedence and not mere availability.
    PelixUtils::SetLogger(reinterpret_cast<void*>(&hostLog), &global);

    PelixUtils::UtilsLogMessage(&caller, 40, "FileUtils", "to caller %d", 1);
    ASSERT_EQ(caller.lines.size(), 1u);
    EXPECT_TRUE(gHostLines.empty());
    EXPECT_TRUE(global.lines.empty());

    PelixUtils::UtilsLogMessage(nullptr, 20, "XMLParser", "to host %s", "x");
    ASSERT_EQ(gHostLines.size(), 1u);
    EXPECT_TRUE(global.lines.empty());

    PelixUtils::SetLogger(nullptr, &global);
    PelixUtils::UtilsLogMessage(nullptr, 50, "StringUtils", "to global %s", "y");
    ASSERT_EQ(global.lines.size(), 1u);
    EXPECT_EQ(global.lines[0].level, 50);
    EXPECT_EQ(global.lines[0].context1, "");
    EXPECT_EQ(global.lines[0].component, "StringUtils");
    EXPECT_EQ(global.lines[0].text, "to global y");
}

TEST_F(UtilsLogTest, HostCallbackReceivesModuleComponentEmptyContextsAndFormattedLine)
{
    PelixUtils::SetLogger(reinterpret_cast<void*>(&hostLog), nullptr);
    PelixUtils::UtilsLogMessage(nullptr, 40, "FileUtils",
                                "Failed to rename Error code (%d:%s) the directory from %s to %s.", 2,
                                "No such file", "/a", "/b");
    ASSERT_EQ(gHostLines.size(), 1u);
    const Line& line = gHostLines[0];
    EXPECT_EQ(line.level, 40);
    EXPECT_EQ(line.module, "PelixUtils");
    EXPECT_EQ(line.component, "FileUtils");
    EXPECT_EQ(line.context1, "");
    EXPECT_EQ(line.context2, "");
    EXPECT_EQ(line.text, "Failed to rename Error code (2:No such file) the directory from /a to /b.");
}

// Formatting the finished line a second time would read the argument's %s, %n and %d as
// conversions.
TEST_F(UtilsLogTest, PercentSignsInArgumentsArriveUnchanged)
{
    PelixUtils::SetLogger(reinterpret_cast<void*>(&hostLog), nullptr);
    PelixUtils::UtilsLogMessage(nullptr, 20, "XMLParser", "query - %s", "%s%n%d");
    ASSERT_EQ(gHostLines.size(), 1u);
    EXPECT_EQ(gHostLines[0].text, "query - %s%n%d");
}

TEST_F(UtilsLogTest, UtilityLinesReachEveryDestinationWithTheirOwnFormatAndArguments)
{
    RecordingLogger caller;
    RecordingLogger global;
    PelixUtils::SetLogger(reinterpret_cast<void*>(&hostLog), &global);
    const char* const format = "Error Failed to copy src file '%s' to dst file '%s'.";
    // The same format goes to caller, host and then global; the call without arguments covers the
    // macro's empty argument list.
    PELIX_UTILS_LOG(&caller, 50, "FileUtils", format, "/a", "/b");
    PELIX_UTILS_LOG(nullptr, 50, "FileUtils", format, "/a", "/b");
    PelixUtils::SetLogger(nullptr, &global);
    PELIX_UTILS_LOG(nullptr, 50, "FileUtils", format, "/a", "/b");
    PELIX_UTILS_LOG(nullptr, 40, "FileUtils", "no arguments");

    const std::string text = "Error Failed to copy src file '/a' to dst file '/b'.";
    ASSERT_EQ(caller.lines.size(), 1u);
    EXPECT_EQ(caller.lines[0].format, format);
    EXPECT_EQ(caller.lines[0].text, text);
    ASSERT_EQ(gHostLines.size(), 1u);
    EXPECT_EQ(gHostLines[0].format, format);
    EXPECT_EQ(gHostLines[0].module, "PelixUtils");
    EXPECT_EQ(gHostLines[0].text, text);
    ASSERT_EQ(global.lines.size(), 2u);
    EXPECT_EQ(global.lines[0].format, format);
    EXPECT_EQ(global.lines[1].text, "no arguments");
}

TEST_F(UtilsLogTest, NothingIsWrittenWithoutDestinations)
{
    PelixUtils::SetLogger(reinterpret_cast<void*>(&hostLog), nullptr);
    // Clearing both destinations counts as success, and both published pointers must then be null.
    EXPECT_TRUE(PelixUtils::SetLogger(nullptr, nullptr));
    EXPECT_EQ(pelixUtilsLogMessageFnPtr, nullptr);
    EXPECT_EQ(pelixUtilsLogger, nullptr);
    PelixUtils::UtilsLogMessage(nullptr, 40, "FileUtils", "dropped");
    EXPECT_TRUE(gHostLines.empty());
}

}  // namespace
