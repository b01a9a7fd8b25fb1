/* A logger object that keeps every line it is given, formatted, for tests
 * of the utilities' log lines. */
#ifndef VERDLES_TESTS_UTILS_RECORDINGLOGGER_H
#define VERDLES_TESTS_UTILS_RECORDINGLOGGER_H

#include <cstdarg>
#include <cstdio>
#include <string>
#include <vector>

#include <VerdlesPanel/utils/UtilsLog.h>

namespace testsupport {

struct LogLine {
    int level;
    std::string component;
    std::string text;
};

class RecordingLogger : public PelixUtils::UtilsLogger {
public:
    void logMessage(int level, const char*, const char* component, const char* format, ...) override
    {
        char buffer[1024];
        va_list args;
        va_start(args, format);
        std::vsnprintf(buffer, sizeof buffer, format, args);
        va_end(args);
        lines.push_back({level, component, buffer});
    }
    /* The texts of all lines, in order. */
    std::vector<std::string> texts() const
    {
        std::vector<std::string> all;
        for (const LogLine& line : lines) {
            all.push_back(line.text);
        }
        return all;
    }
    std::vector<LogLine> lines;
};

}  // namespace testsupport

#endif
