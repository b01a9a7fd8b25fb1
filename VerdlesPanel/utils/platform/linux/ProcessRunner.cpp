// Running system tools: posix_spawn with an argument vector, never a shell.

#include <VerdlesPanel/utils/platform/PlatformServices.h>
#include <VerdlesPanel/utils/platform/linux/LinuxSupport.h>

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <new>

extern char** environ;

namespace verdles::detail {
namespace Platform {

namespace {

class SpawnFileActions {
public:
    SpawnFileActions() { ok_ = ::posix_spawn_file_actions_init(&actions_) == 0; }
    ~SpawnFileActions()
    {
        if (ok_) {
            ::posix_spawn_file_actions_destroy(&actions_);
        }
    }
    SpawnFileActions(const SpawnFileActions&) = delete;
    SpawnFileActions& operator=(const SpawnFileActions&) = delete;
    bool ok() const { return ok_; }
    posix_spawn_file_actions_t* get() { return &actions_; }

private:
    posix_spawn_file_actions_t actions_;
    bool ok_ = false;
};

/* What reading a tool's output came to. */
enum class Capture { Complete, TooLarge, NotStored };

/* Reads to the end of the output, or until more than `maxBytes` have come
   (what came is then kept, one chunk at most past the bound). */
Capture readUpTo(int fd, std::string& out, size_t maxBytes)
{
    char buffer[8192];
    try {
        for (;;) {
            ssize_t n = ::read(fd, buffer, sizeof buffer);
            if (n > 0) {
                out.append(buffer, static_cast<size_t>(n));
                if (out.size() > maxBytes) {
                    return Capture::TooLarge;
                }
            } else if (n == 0 || errno != EINTR) {
                return Capture::Complete;
            }
        }
    } catch (const std::bad_alloc&) {
        return Capture::NotStored;
    }
}

int waitForExit(pid_t pid)
{
    int status = 0;
    while (::waitpid(pid, &status, 0) < 0) {
        if (errno != EINTR) {
            return -1;
        }
    }
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

int spawnAndWait(const std::string& program, const std::vector<std::string>& arguments,
                 std::string* standardOutput, size_t maxOutputBytes)
{
    std::vector<char*> argv;
    argv.reserve(arguments.size() + 2);
    argv.push_back(const_cast<char*>(program.c_str()));
    for (const std::string& argument : arguments) {
        argv.push_back(const_cast<char*>(argument.c_str()));
    }
    argv.push_back(nullptr);

    SpawnFileActions actions;
    if (!actions.ok() ||
        ::posix_spawn_file_actions_addopen(actions.get(), STDIN_FILENO, "/dev/null", O_RDONLY, 0) != 0) {
        return -1;
    }
    FileDescriptor readEnd;
    FileDescriptor writeEnd;
    if (standardOutput) {
        int fds[2];
        if (::pipe2(fds, O_CLOEXEC) != 0) {
            return -1;
        }
        readEnd.reset(fds[0]);
        writeEnd.reset(fds[1]);
        // dup2 clears close-on-exec on the child's copy only.
        if (::posix_spawn_file_actions_adddup2(actions.get(), writeEnd.get(), STDOUT_FILENO) != 0) {
            return -1;
        }
    }

    std::string captured;
    pid_t pid = 0;
    if (::posix_spawn(&pid, program.c_str(), actions.get(), nullptr, argv.data(), environ) != 0) {
        return -1;
    }
    Capture capture = Capture::Complete;
    if (standardOutput) {
        // Our copy of the write end must go, or the read never sees the end.
        writeEnd.reset();
        capture = readUpTo(readEnd.get(), captured, maxOutputBytes);
        readEnd.reset();
        if (capture != Capture::Complete) {
            // Nothing more is read: a tool that went on writing, or waits
            // with its output unread, is ended rather than waited for.
            ::kill(pid, SIGKILL);
        }
    }
    int status = waitForExit(pid);
    if (capture != Capture::Complete) {
        return -1;
    }
    if (standardOutput) {
        standardOutput->swap(captured);
    }
    return status;
}

}  // namespace

int RunTool(const std::string& program, const std::vector<std::string>& arguments,
            std::string* standardOutput, std::size_t maxOutputBytes)
{
    try {
        return spawnAndWait(program, arguments, standardOutput, maxOutputBytes);
    } catch (const std::bad_alloc&) {
        return -1;
    }
}

std::string ToolPathArgument(const std::string& path)
{
    if (!path.empty() && path[0] == '-') {
        return "./" + path;
    }
    return path;
}

}  // namespace Platform
}  // namespace verdles::detail
