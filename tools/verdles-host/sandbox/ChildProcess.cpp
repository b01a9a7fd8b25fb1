#include "ChildProcess.h"

#include <dirent.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <vector>

namespace VerdlesHost {

namespace {

const char* const kReportMarkers[] = {"ERROR: AddressSanitizer", "ERROR: LeakSanitizer", "runtime error",
                                      "terminate called", "Sanitizer"};

std::string number(double value)
{
    std::ostringstream text;
    text << value;
    return text.str();
}

void setLimit(int resource, rlim_t soft, rlim_t hard)
{
    struct rlimit limit;
    limit.rlim_cur = soft;
    limit.rlim_max = hard;
    setrlimit(resource, &limit);
}

/* In the child, before its body runs. */
void applyLimits(const ChildLimits& limits)
{
    const auto cpu = static_cast<rlim_t>(std::ceil(limits.cpuSeconds));
    setLimit(RLIMIT_CPU, cpu, cpu + 1);  // SIGXCPU at the soft limit, SIGKILL a second later
    const rlim_t output = static_cast<rlim_t>(limits.outputMiB) << 20;
    setLimit(RLIMIT_FSIZE, output, output);
    if (AddressSpaceLimitApplies()) {
        const rlim_t space = static_cast<rlim_t>(limits.addressSpaceMiB) << 20;
        setLimit(RLIMIT_AS, space, space);
    }
    setLimit(RLIMIT_CORE, 0, 0);
}

/* The parent-process id of `pid` from /proc/PID/stat, or -1. */
pid_t parentOf(pid_t pid)
{
    std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
    std::string line;
    std::getline(stat, line);
    const std::size_t close = line.rfind(')');  // the command name may hold anything
    if (close == std::string::npos) {
        return -1;
    }
    std::istringstream fields(line.substr(close + 1));
    std::string state;
    pid_t parent = -1;
    fields >> state >> parent;
    return parent;
}

std::vector<pid_t> childrenOfThisProcess()
{
    std::vector<pid_t> found;
    DIR* proc = opendir("/proc");
    if (proc == nullptr) {
        return found;
    }
    const pid_t self = getpid();
    while (const struct dirent* entry = readdir(proc)) {
        char* end = nullptr;
        const long pid = std::strtol(entry->d_name, &end, 10);
        if (end != entry->d_name && *end == '\0' && parentOf(static_cast<pid_t>(pid)) == self) {
            found.push_back(static_cast<pid_t>(pid));
        }
    }
    closedir(proc);
    return found;
}

}  // namespace

bool AddressSpaceLimitApplies()
{
#if defined(VERDLES_SANITIZE)
    return false;
#else
    return true;
#endif
}

ChildProcess::~ChildProcess()
{
    if (pid > 0 && !done) {
        kill();
        int status = 0;
        while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
        }
    }
    if (readEnd >= 0) {
        close(readEnd);
    }
    if (capture != nullptr) {
        std::fclose(capture);
    }
}

bool ChildProcess::start(const ChildLimits& childLimits, const Body& body, std::string& error, bool ownGroup)
{
    limits = childLimits;
    group = ownGroup;
    capture = std::tmpfile();
    int ends[2];
    if (capture == nullptr || pipe(ends) != 0) {
        error = std::string("cannot set up a child process: ") + std::strerror(errno);
        return false;
    }
    std::fflush(stdout);
    std::fflush(stderr);
    pid = fork();
    if (pid < 0) {
        error = std::string("cannot start a child process: ") + std::strerror(errno);
        close(ends[0]);
        close(ends[1]);
        return false;
    }
    if (pid == 0) {
        if (group) {
            setpgid(0, 0);
        }
        close(ends[0]);
        signal(SIGPIPE, SIG_IGN);
        const int nothing = open("/dev/null", O_RDONLY);
        if (nothing >= 0) {
            dup2(nothing, STDIN_FILENO);
            close(nothing);
        }
        dup2(fileno(capture), STDOUT_FILENO);
        dup2(fileno(capture), STDERR_FILENO);
        applyLimits(limits);
        int status = 70;
        try {
            status = body(ends[1]);
        } catch (...) {
        }
        std::fflush(stdout);
        std::fflush(stderr);
        _exit(status);  // no exit handlers: the parent's state is not the child's to tear down
    }
    if (group) {
        setpgid(pid, pid);  // also here, so that kill(-pid) works before the child ran
    }
    close(ends[1]);
    readEnd = ends[0];
    fcntl(readEnd, F_SETFL, fcntl(readEnd, F_GETFL) | O_NONBLOCK);
    restartClock();
    return true;
}

void ChildProcess::restartClock()
{
    deadline = std::chrono::steady_clock::now() +
               std::chrono::milliseconds(static_cast<long long>(limits.timeoutSeconds * 1000));
}

void ChildProcess::kill()
{
    if (pid <= 0) {
        return;
    }
    if (group) {
        ::kill(-pid, SIGKILL);
    }
    ::kill(pid, SIGKILL);
}

void ChildProcess::drain(const std::function<void(const std::string&)>& onLine)
{
    char buffer[65536];
    for (;;) {
        const ssize_t got = read(readEnd, buffer, sizeof buffer);
        if (got < 0 && errno == EINTR) {
            continue;
        }
        if (got <= 0) {
            return;
        }
        const std::size_t known = partial.size();  // holds no newline: search only the new bytes
        partial.append(buffer, static_cast<std::size_t>(got));
        std::size_t start = 0;
        for (std::size_t newline = partial.find('\n', known); newline != std::string::npos;
             newline = partial.find('\n', start)) {
            onLine(partial.substr(start, newline - start));
            start = newline + 1;
        }
        partial.erase(0, start);
    }
}

std::size_t ChildProcess::residentMiB() const
{
    std::ifstream statm("/proc/" + std::to_string(pid) + "/statm");
    std::size_t size = 0;
    std::size_t resident = 0;
    statm >> size >> resident;
    return resident * static_cast<std::size_t>(sysconf(_SC_PAGESIZE)) >> 20;
}

bool ChildProcess::service(const std::function<void(const std::string&)>& onLine, int waitMs)
{
    if (done || pid <= 0) {
        return true;
    }
    struct pollfd wait = {readEnd, POLLIN, 0};
    if (poll(&wait, 1, waitMs) > 0) {
        drain(onLine);
    }
    int status = 0;
    pid_t reaped = waitpid(pid, &status, WNOHANG);
    if (reaped == pid) {
        drain(onLine);
        finish(status);
        return true;
    }
    if (residentMiB() > limits.memoryMiB) {
        how.overMemory = true;
    } else if (std::chrono::steady_clock::now() >= deadline) {
        how.timedOut = true;
    } else {
        return false;
    }
    kill();
    while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    drain(onLine);
    finish(status);
    return true;
}

void ChildProcess::finish(int status)
{
    if (group) {
        ::kill(-pid, SIGKILL);  // whatever the child left running in its group
    }
    how.exited = WIFEXITED(status);
    how.exitStatus = how.exited ? WEXITSTATUS(status) : 0;
    how.signal = WIFSIGNALED(status) ? WTERMSIG(status) : 0;
    const std::string text = output(256 * 1024);
    for (const char* marker : kReportMarkers) {
        const std::size_t at = text.find(marker);
        if (at != std::string::npos) {
            const std::size_t lineEnd = text.find('\n', at);
            how.report = text.substr(at, lineEnd == std::string::npos ? std::string::npos : lineEnd - at);
            break;
        }
    }
    done = true;
}

std::size_t ChildProcess::outputSize() const
{
    if (capture == nullptr) {
        return 0;
    }
    const off_t size = lseek(fileno(capture), 0, SEEK_END);
    return size > 0 ? static_cast<std::size_t>(size) : 0u;
}

std::string ChildProcess::output(std::size_t limit) const
{
    if (capture == nullptr) {
        return std::string();
    }
    std::string text(std::min(limit, outputSize()), '\0');
    const ssize_t got = pread(fileno(capture), &text[0], text.size(), 0);
    text.resize(got > 0 ? static_cast<std::size_t>(got) : 0u);
    return text;
}

bool EndIsCrash(const ChildEnd& end)
{
    if (end.timedOut || end.overMemory) {
        return false;
    }
    if (end.signal != 0) {
        return end.signal != SIGXCPU && end.signal != SIGXFSZ;
    }
    return !end.report.empty();
}

std::string DescribeEnd(const ChildEnd& end, const ChildLimits& limits)
{
    std::string why;
    if (end.timedOut) {
        why = "timed out after " + number(limits.timeoutSeconds) + " s";
    } else if (end.overMemory) {
        why = "exceeded the memory limit of " + std::to_string(limits.memoryMiB) + " MiB";
    } else if (end.signal == SIGXCPU) {
        why = "exceeded the CPU-time limit of " + number(std::ceil(limits.cpuSeconds)) + " s";
    } else if (end.signal == SIGXFSZ) {
        why = "exceeded the output limit of " + std::to_string(limits.outputMiB) + " MiB";
    } else if (end.signal != 0) {
        why = "crashed with signal " + std::to_string(end.signal) + " (" + strsignal(end.signal) + ")";
    } else if (!end.report.empty()) {
        why = "crashed: the sanitizer stopped it (exit status " + std::to_string(end.exitStatus) + ")";
    } else {
        why = "ended the process with status " + std::to_string(end.exitStatus);
    }
    return end.report.empty() || end.timedOut || end.overMemory ? why : why + ": " + end.report;
}

void BecomeSubreaper()
{
    prctl(PR_SET_CHILD_SUBREAPER, 1, 0, 0, 0);
}

void KillRemainingChildren()
{
    // A killed child's own children come to us in turn: go round until none is left.
    for (int round = 0; round < 20; ++round) {
        const std::vector<pid_t> children = childrenOfThisProcess();
        if (children.empty()) {
            return;
        }
        for (pid_t child : children) {
            ::kill(child, SIGKILL);
        }
        for (pid_t child : children) {
            int status = 0;
            while (waitpid(child, &status, 0) < 0 && errno == EINTR) {
            }
        }
    }
}

}  // namespace VerdlesHost
