/*
 * Runs each plug-in check in a forked child of its own and turns the way that child ends into a
 * result. The child sends its verdict through a pipe as one letter, P or F, followed by the
 * reason, while its standard streams go to temporary files. The parent waits with a deadline,
 * kills a child that overruns it, and explains a missing verdict from the exit status and the
 * captured error output. The writers at the end print the collected results as a table or as JSON
 * lines.
 */
#include "Validator.h"

#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <iomanip>
#include <sstream>

#include "JsonWriter.h"
#include "ValidatorChecks.h"

namespace VerdlesHost {

namespace {

/* A capture file for one of the child's standard streams. */
class Capture {
public:
    // The temporary file may fail to open; fd() then gives -1, and runCheck tests for that before
    // it forks.
    Capture() : file(std::tmpfile()) {}
    ~Capture()
    {
        if (file != nullptr) {
            std::fclose(file);
        }
    }
    // One object owns the stream, because a copy would close it a second time.
    Capture(const Capture&) = delete;
    Capture& operator=(const Capture&) = delete;
    int fd() const { return file != nullptr ? fileno(file) : -1; }

    /* The first line that reads like a sanitizer's or the runtime's report. */
    std::string reportLine() const
    {
        // Reads from offset 0 without moving the file position, which the child's redirected
        // descriptor shares. At most 8191 bytes are searched, which leaves a zero at the end of
        // the buffer.
        char buffer[8192] = {};
        const ssize_t got = pread(fd(), buffer, sizeof buffer - 1, 0);
        const std::string text(buffer, got > 0 ? static_cast<std::size_t>(got) : 0u);
        // The markers are tried in this order, so an AddressSanitizer report wins over a "runtime
        // error" line that stands earlier in the text. The result runs from the marker to the end
        // of its line.
        for (const char* marker : {"ERROR: AddressSanitizer", "runtime error", "ERROR: LeakSanitizer",
                                   "terminate called"}) {
            const std::size_t at = text.find(marker);
            if (at != std::string::npos) {
                const std::size_t end = text.find('\n', at);
                return text.substr(at, end == std::string::npos ? std::string::npos : end - at);
            }
        }
        return std::string();
    }

private:
    std::FILE* file;
};

[[noreturn]] void runChild(const CheckDefinition& check, const CheckContext& context, int writeEnd)
{
    // From here on, whatever the plug-in prints goes into the captures, where checks and
    // describeEnd can read it.
    dup2(context.stdoutCapture, STDOUT_FILENO);
    dup2(context.stderrCapture, STDERR_FILENO);
    CheckVerdict verdict;
    // No exception may leave this function: it would unwind into the copy of the parent's code
    // that the child also has. It becomes a failed verdict instead.
    try {
        verdict = check.body(context);
    } catch (const std::exception& error) {
        verdict = CheckVerdict{false, std::string("the check stopped: ") + error.what()};
    } catch (...) {
        verdict = CheckVerdict{false, "the check stopped on an exception"};
    }
    // _exit does not flush stdio, so buffered output would be lost without these calls.
    std::fflush(stdout);
    std::fflush(stderr);
    // The first character is the result and the rest the reason: a failure with "the reply was
    // null" travels as "Fthe reply was null".
    const std::string message = (verdict.passed ? "P" : "F") + verdict.reason;
    ssize_t ignored = write(writeEnd, message.data(), message.size());
    (void)ignored;
    _exit(0);  // no exit handlers: the parent's state is not the child's to tear down
}

/* Reads the verdict until the child closes the pipe or the time is up. */
bool readVerdict(int readEnd, double timeoutSeconds, std::string& verdict)
{
    // A fixed end time, so that interruptions and partial reads do not extend the limit; 10.0
    // seconds become 10000 ms.
    const auto deadline = std::chrono::steady_clock::now() +
                          std::chrono::milliseconds(static_cast<long long>(timeoutSeconds * 1000));
    char buffer[4096];
    for (;;) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
            deadline - std::chrono::steady_clock::now());
        if (left.count() <= 0) {
            return false;
        }
        struct pollfd wait = {readEnd, POLLIN, 0};
        const int ready = poll(&wait, 1, static_cast<int>(left.count()));
        if (ready < 0 && errno == EINTR) {
            continue;
        }
        if (ready <= 0) {
            return ready == 0 ? false : true;
        }
        const ssize_t got = read(readEnd, buffer, sizeof buffer);
        // Zero bytes means that the write end is closed, which happens on a normal end and on a
        // crash alike. An empty verdict therefore tells the caller that the child died before it
        // could write one.
        if (got <= 0) {
            return true;
        }
        verdict.append(buffer, static_cast<std::size_t>(got));
    }
}

// Words the end of a child that left no verdict. The error capture matters because a sanitizer
// commonly ends the process with an exit status instead of a signal, and its report is then what
// tells the two exits apart.
std::string describeEnd(int status, const Capture& err)
{
    const std::string report = err.reportLine();
    std::string why;
    if (WIFSIGNALED(status)) {
        why = "crashed with signal " + std::to_string(WTERMSIG(status)) + " (" + strsignal(WTERMSIG(status)) + ")";
    } else if (WIFEXITED(status) && !report.empty()) {
        why = "crashed: the sanitizer stopped it (exit status " + std::to_string(WEXITSTATUS(status)) + ")";
    } else if (WIFEXITED(status)) {
        why = "the plug-in ended the process with exit status " + std::to_string(WEXITSTATUS(status));
    } else {
        why = "the check process ended without a verdict";
    }
    return report.empty() ? why : why + ": " + report;
}

CheckResult runCheck(const CheckDefinition& check, const std::string& pluginPath,
                     const ValidatorOptions& options)
{
    CheckResult result;
    result.name = check.name;
    Capture out;
    Capture err;
    int pipeEnds[2];
    if (out.fd() < 0 || err.fd() < 0 || pipe(pipeEnds) != 0) {
        result.reason = "could not set up the check process";
        return result;
    }
    CheckContext context;
    context.pluginPath = pluginPath;
    context.stdoutCapture = out.fd();
    context.stderrCapture = err.fd();
    context.resultPipe = pipeEnds[1];
    // Text still buffered at the fork would exist in both processes. The child would flush its
    // copy into the capture file, and the silent-stdio check would count it as the plug-in's
    // output.
    std::fflush(stdout);
    std::fflush(stderr);
    const pid_t child = fork();
    if (child < 0) {
        close(pipeEnds[0]);
        close(pipeEnds[1]);
        result.reason = "could not start the check process";
        return result;
    }
    if (child == 0) {
        close(pipeEnds[0]);
        runChild(check, context, pipeEnds[1]);
    }
    // The parent must give up its write end, or the pipe would stay open after the child's death
    // and readVerdict would wait until the timeout.
    close(pipeEnds[1]);
    std::string verdict;
    const bool finished = readVerdict(pipeEnds[0], options.timeoutSeconds, verdict);
    close(pipeEnds[0]);
    // Without the kill, the waitpid below would block for as long as the child hangs.
    if (!finished) {
        kill(child, SIGKILL);
    }
    int status = 0;
    // A signal can interrupt the wait, so it is repeated until the child is collected and status
    // is valid.
    while (waitpid(child, &status, 0) < 0 && errno == EINTR) {
    }
    if (!finished) {
        std::ostringstream limit;
        limit << "timed out after " << options.timeoutSeconds << " s (the plug-in hangs)";
        result.reason = limit.str();
    } else if (!verdict.empty()) {
        // A verdict that arrived decides the result, whatever the exit status says.
        result.passed = verdict[0] == 'P';
        result.reason = verdict.substr(1);
    } else {
        result.reason = describeEnd(status, err);
    }
    return result;
}

}  // namespace

std::vector<std::string> CheckNames()
{
    std::vector<std::string> names;
    for (const CheckDefinition& check : CheckDefinitions()) {
        names.push_back(check.name);
    }
    return names;
}

// Runs every check even after failures, one at a time, so the results keep the order of
// CheckNames().
std::vector<CheckResult> ValidatePlugin(const std::string& pluginPath, const ValidatorOptions& options)
{
    std::vector<CheckResult> results;
    for (const CheckDefinition& check : CheckDefinitions()) {
        results.push_back(runCheck(check, pluginPath, options));
    }
    return results;
}

void WriteCheckTable(std::ostream& out, const std::string& pluginPath,
                     const std::vector<CheckResult>& results, bool colour)
{
    // Starts at 5, the length of the heading "CHECK", and grows to the longest name.
    std::size_t width = 5;
    for (const CheckResult& result : results) {
        width = std::max(width, result.name.size());
    }
    // The padding is part of the painted words, six characters like "RESULT", because setw would
    // count the escape codes as visible width.
    auto paint = [colour](const char* code, const std::string& text) {
        return colour ? "\x1b[" + std::string(code) + "m" + text + "\x1b[0m" : text;
    };
    out << "validate " << pluginPath << "\n";
    out << "  " << std::left << std::setw(static_cast<int>(width)) << "CHECK" << "  RESULT  REASON\n";
    std::size_t failed = 0;
    for (const CheckResult& result : results) {
        failed += result.passed ? 0 : 1;
        out << "  " << std::left << std::setw(static_cast<int>(width)) << result.name << "  "
            << (result.passed ? paint("32", "pass  ") : paint("31", "FAIL  ")) << "  " << result.reason
            << "\n";
    }
    out << results.size() << " checks: " << results.size() - failed << " passed, " << failed << " failed\n";
}

// Writes one JSON line per check and a closing "result" line whose "passed" is true when no check
// failed.
void WriteCheckJson(std::ostream& out, const std::string& pluginPath, const std::vector<CheckResult>& results)
{
    std::size_t failed = 0;
    for (const CheckResult& result : results) {
        failed += result.passed ? 0 : 1;
        out << JsonObject().text("kind", "check").text("name", result.name).flag("passed", result.passed)
                   .text("reason", result.reason).str()
            << "\n";
    }
    out << JsonObject().text("kind", "result").text("plugin", pluginPath).flag("passed", failed == 0)
               .number("checks", static_cast<long long>(results.size()))
               .number("failed", static_cast<long long>(failed)).str()
        << "\n";
}

}  // namespace VerdlesHost
