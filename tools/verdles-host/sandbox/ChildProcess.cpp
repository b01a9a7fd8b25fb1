/*
 * Runs a body in a forked player process under a forked guardian, and turns whatever happens to
 * the pair into one ChildEnd. The tool calls start() once per object, then service() repeatedly:
 * each call reads channel lines, checks whether the guardian has ended and measures the limits.
 * Three things are shared across the forks: the mailbox page, through which the guardian reports
 * the player's end, the channel pipe, and the lifeline pipe, whose closing tells the guardian to
 * kill its descendants. Each ending runs in the order letGo(), wait for the guardian, finish(),
 * because finish() reads what the guardian has left in the mailbox.
 */
#include "ChildProcess.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/mman.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <new>
#include <sstream>
#include <vector>

#include "ProcessTree.h"

#if defined(VERDLES_SANITIZE)
extern "C" void __sanitizer_set_report_fd(void* fd);
#endif

namespace VerdlesHost {

namespace {

// Where the player finds what it is given; every other descriptor is closed.
constexpr int kChannelFd = 3;
constexpr int kReportFd = 4;
// runPlayer() closes everything from here up, so a descriptor the player is meant to keep needs a
// number below this one.
constexpr int kFirstFreeFd = 5;

// How much of the channel one service() call reads before it looks at the clock.
constexpr std::size_t kReadBudget = 1u << 20;
// How often the whole tree is measured.
constexpr auto kMeasureEvery = std::chrono::milliseconds(50);
// How long the guardian has to end everything before the tool kills it.
constexpr auto kGuardianGrace = std::chrono::seconds(2);

// Stream formatting drops trailing zeros, so a limit of 10.0 reads "10" in messages, where
// std::to_string would give "10.000000".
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

/* The kernel's own backstops in the player; the tool watches the tree
   against the real limits and notices first. */
void applyLimits(const ChildLimits& limits)
{
    // Rounded up plus one, so that watchLimits() normally notices first: a limit of 2.5 s gives a
    // soft limit of 4 s, where SIGXCPU arrives, and a hard limit of 5 s, where the kernel sends
    // SIGKILL. finish() maps both signals back to the CPU limit.
    const auto cpu = static_cast<rlim_t>(std::ceil(limits.cpuSeconds)) + 1;
    setLimit(RLIMIT_CPU, cpu, cpu + 1);
    // This caps the size of a single file, while watchLimits() adds up what the whole tree writes.
    // Going past it raises SIGXFSZ, which finish() reports as the output limit.
    const rlim_t output = static_cast<rlim_t>(limits.outputMiB) << 20;
    setLimit(RLIMIT_FSIZE, output, output);
    if (AddressSpaceLimitApplies()) {
        const rlim_t space = static_cast<rlim_t>(limits.addressSpaceMiB) << 20;
        setLimit(RLIMIT_AS, space, space);
    }
    setLimit(RLIMIT_CORE, 0, 0);
}

// Closes `first` and everything above it. If the system call is missing at build time or refused
// at run time, the loop tries each possible number instead; closing an unused one merely fails.
void closeFrom(int first)
{
#if defined(SYS_close_range)
    if (syscall(SYS_close_range, static_cast<unsigned>(first), ~0u, 0u) == 0) {
        return;
    }
#endif
    const long most = sysconf(_SC_OPEN_MAX);
    for (long fd = first; fd < most; ++fd) {
        close(static_cast<int>(fd));
    }
}

// Both ends are included. An empty range (first > last) is normal here: closeAllBut() produces one
// whenever two kept descriptors are neighbours.
void closeRange(int first, int last)
{
    if (first > last) {
        return;
    }
#if defined(SYS_close_range)
    if (syscall(SYS_close_range, static_cast<unsigned>(first), static_cast<unsigned>(last), 0u) == 0) {
        return;
    }
#endif
    for (int fd = first; fd <= last; ++fd) {
        close(fd);
    }
}

/* Closes every descriptor above 2 but `keep`. */
void closeAllBut(std::vector<int> keep)
{
    // The gaps between kept descriptors can only be closed in one pass over a sorted list. Keeping
    // {7, 4, 5} closes 3, nothing between 4 and 5, then 6, then 8 and up. A duplicate or a number
    // below 3 is less than `next` and is skipped.
    std::sort(keep.begin(), keep.end());
    int next = 3;
    for (int fd : keep) {
        if (fd >= next) {
            closeRange(next, fd - 1);
            next = fd + 1;
        }
    }
    closeFrom(next);
}

/* Puts `from` at `to` (a descriptor without close-on-exec). */
void moveTo(int from, int to)
{
    // dup2() onto the same number does nothing and would leave close-on-exec set, so the flag is
    // cleared by hand. In the other case dup2() itself yields a copy without the flag.
    if (from == to) {
        fcntl(to, F_SETFD, 0);
        return;
    }
    dup2(from, to);
}

// Retries when a signal interrupts the wait. Any other error, such as the process having been
// reaped already, ends the loop and leaves `status` as it was.
void waitFor(pid_t pid, int& status)
{
    while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
}

/* What the guardian keeps of the player while it ends the rest. */
struct GuardianState {
    pid_t player;
    ChildMailbox* mailbox;
};

// Called by guard() for each process it reaps and handed to EndDescendants() as its callback. Only
// the first end of the player is recorded. playerEnded is set last, so whoever sees it non-zero
// finds the status and CPU time already in place; the status is the raw wait status, which
// finish() decodes.
void notePlayer(pid_t pid, int status, long long cpuMicroseconds, void* context)
{
    auto* state = static_cast<GuardianState*>(context);
    if (pid == state->player && state->mailbox->playerEnded == 0) {
        state->mailbox->playerStatus = status;
        state->mailbox->playerCpuMicroseconds = cpuMicroseconds;
        state->mailbox->playerEnded = 1;
    }
}

/* The guardian: waits until the player ends or the tool lets go of the
   lifeline (asks, or is gone), then ends every process below it. */
[[noreturn]] void guard(pid_t player, int lifeline, ChildMailbox* mailbox)
{
    GuardianState state{player, mailbox};
    for (;;) {
        int status = 0;
        struct rusage used {};
        const pid_t reaped = wait4(-1, &status, WNOHANG, &used);
        if (reaped > 0) {
            // User plus system time in microseconds: 1.25 s of user and 0.5 s of system time give
            // 1,000,000 + 250,000 + 500,000 = 1,750,000.
            const long long cpu =
                (static_cast<long long>(used.ru_utime.tv_sec) + used.ru_stime.tv_sec) * 1000000LL +
                used.ru_utime.tv_usec + used.ru_stime.tv_usec;
            notePlayer(reaped, status, cpu, &state);
            if (reaped == player) {
                break;
            }
            continue;  // an orphan of the plug-in's
        }
        // Serves as both the pause between two looks for ended processes (5 ms) and the watch on
        // the lifeline. When the last write end closes, poll() reports the hang-up even though
        // only POLLIN was asked for, and the loop ends.
        struct pollfd wait = {lifeline, POLLIN, 0};
        if (poll(&wait, 1, 5) > 0) {
            break;
        }
    }
    // If the lifeline broke the loop, the player may still be running; passing notePlayer lets its
    // end reach the mailbox from here too.
    EndDescendants(&notePlayer, &state);
    _exit(0);
}

/* Lifelines of the children under way, for the signal handler. */
constexpr int kMostChildren = 256;
// Each slot holds the descriptor plus one, so that 0 can mean a free slot and descriptor 0 is
// still representable. The guardian of the same child sits at the same index in `guardians`.
std::atomic<int> lifelines[kMostChildren];
std::atomic<pid_t> guardians[kMostChildren];

void registerChild(int lifeline, pid_t guardian)
{
    for (int at = 0; at < kMostChildren; ++at) {
        // Has to be set again on each pass: a failed compare_exchange overwrites it with the value
        // found in the slot.
        int none = 0;
        if (lifelines[at].compare_exchange_strong(none, lifeline + 1)) {
            guardians[at] = guardian;
            return;
        }
    }
}

// Callers do this before closing the descriptor. In the other order the number could be given to a
// newly opened file while still listed, and the signal handler would close that file.
void unregisterChild(int lifeline)
{
    for (int at = 0; at < kMostChildren; ++at) {
        int mine = lifeline + 1;
        if (lifelines[at].compare_exchange_strong(mine, 0)) {
            guardians[at] = 0;
            return;
        }
    }
}

/* Waits for a guardian from a signal handler: a stopped one is woken, one
   that does not end within two seconds is killed (its processes then come
   to the tool, which dies with them orphaned: the one case left). */
void awaitInHandler(pid_t guardian)
{
    ::kill(guardian, SIGCONT);
    // 200 looks with 10 ms between them make up the two seconds.
    const struct timespec pause = {0, 10L * 1000 * 1000};
    for (int look = 0; look < 200; ++look) {
        int status = 0;
        const pid_t reaped = waitpid(guardian, &status, WNOHANG);
        // An error other than an interruption means there is no such child left to wait for, so it
        // counts as ended.
        if (reaped == guardian || (reaped < 0 && errno != EINTR)) {
            return;
        }
        nanosleep(&pause, nullptr);
    }
    ::kill(guardian, SIGKILL);
    int status = 0;
    waitFor(guardian, status);
}

void onTerminatingSignal(int signal)
{
    // Letting go of every lifeline makes each guardian end its processes;
    // then wait for the guardians and die of the signal as usual.
    for (int at = 0; at < kMostChildren; ++at) {
        // exchange() takes the entry out while reading it, so a slot is acted on once. Closing all
        // lifelines before waiting for any guardian lets the guardians do their killing side by
        // side.
        const int lifeline = lifelines[at].exchange(0);
        if (lifeline != 0) {
            close(lifeline - 1);
        }
    }
    for (int at = 0; at < kMostChildren; ++at) {
        const pid_t guardian = guardians[at].exchange(0);
        if (guardian > 0) {
            awaitInHandler(guardian);
        }
    }
    ::signal(signal, SIG_DFL);
    // The signal is blocked while its handler runs, so this one is delivered on return, with the
    // default action restored. The tool's parent then sees a death by that signal and not an
    // ordinary exit.
    raise(signal);
}

#if defined(VERDLES_SANITIZE)
/* The first sanitizer report line in `text`, from its marker on, or empty. */
std::string firstReportLine(const std::string& text)
{
    // The order of the markers is a priority: an AddressSanitizer error is returned even if a
    // "runtime error: " stands earlier in the text. A prefix such as "==12==" before the marker is
    // cut off, and a last line without a newline is taken to the end of the text.
    for (const char* marker : {"ERROR: AddressSanitizer", "ERROR: LeakSanitizer", "runtime error: "}) {
        const std::size_t at = text.find(marker);
        if (at != std::string::npos) {
            const std::size_t lineEnd = text.find('\n', at);
            return text.substr(at, lineEnd == std::string::npos ? std::string::npos : lineEnd - at);
        }
    }
    return std::string();
}
#endif

}  // namespace

bool AddressSpaceLimitApplies()
{
#if defined(VERDLES_SANITIZE)
    return false;
#else
    return true;
#endif
}

ChildProcess::ChildProcess() = default;

// start() can fail at any step, so each resource is checked on its own. A child still running is
// stopped first, because stop() needs the mailbox and the lifeline that are released below.
ChildProcess::~ChildProcess()
{
    if (guardian > 0 && !done) {
        stop();
    }
    if (readEnd >= 0) {
        close(readEnd);
    }
    if (lifeline >= 0) {
        unregisterChild(lifeline);
        close(lifeline);
    }
    if (capture != nullptr) {
        std::fclose(capture);
    }
    if (reportFile != nullptr) {
        std::fclose(reportFile);
    }
    if (mailbox != nullptr) {
        mailbox->~ChildMailbox();
        munmap(mailbox, sizeof(ChildMailbox));
    }
    if (key) {
        key->wipe();
    }
}

// The key, mailbox and files must exist before the fork, since the guardian and the player get
// them by inheriting them. On failure the local pipes are closed here, while what is already
// stored in members is left to the destructor. `done` and `how` are not reset, so an object serves
// for one child.
bool ChildProcess::start(const ChildLimits& childLimits, const Body& body, std::string& error)
{
    limits = childLimits;
    try {
        key = std::make_unique<ChannelKey>(ChannelKey::Random());
    } catch (const std::exception& failure) {
        error = failure.what();
        return false;
    }
    reader = std::make_unique<ChannelReader>(*key);
    // A shared mapping stays one page across fork(), so the tool sees what the guardian and the
    // player store in it. Ordinary memory would become separate copies.
    void* page =
        mmap(nullptr, sizeof(ChildMailbox), PROT_READ | PROT_WRITE, MAP_SHARED | MAP_ANONYMOUS, -1, 0);
    if (page == MAP_FAILED) {
        error = std::string("cannot set up a child process: ") + std::strerror(errno);
        return false;
    }
    mailbox = new (page) ChildMailbox();
    capture = std::tmpfile();
    reportFile = std::tmpfile();
    int channel[2];
    int life[2];
    if (capture == nullptr || reportFile == nullptr || pipe2(channel, O_CLOEXEC) != 0) {
        error = std::string("cannot set up a child process: ") + std::strerror(errno);
        return false;
    }
    if (pipe2(life, O_CLOEXEC) != 0) {
        error = std::string("cannot set up a child process: ") + std::strerror(errno);
        close(channel[0]);
        close(channel[1]);
        return false;
    }
    // Text still buffered would be copied by fork(), and the player's own fflush() would write it
    // a second time, into the capture file.
    std::fflush(stdout);
    std::fflush(stderr);
    guardian = fork();
    if (guardian < 0) {
        error = std::string("cannot start a child process: ") + std::strerror(errno);
        for (int fd : {channel[0], channel[1], life[0], life[1]}) {
            close(fd);
        }
        return false;
    }
    if (guardian == 0) {
        runGuardian(body, channel[1], life[0], life[1], channel[0]);
    }
    close(channel[1]);
    close(life[0]);
    readEnd = channel[0];
    lifeline = life[1];
    registerChild(lifeline, guardian);
    // drain() reads until nothing is left. On a blocking pipe that last read would hold up
    // service() beyond its `waitMs`, and with it the watch on the limits.
    fcntl(readEnd, F_SETFL, fcntl(readEnd, F_GETFL) | O_NONBLOCK);
    nextMeasure = std::chrono::steady_clock::now();
    restartClock();
    return true;
}

void ChildProcess::runGuardian(const Body& body, int channelEnd, int lifelineEnd, int lifelineKeep,
                               int channelRead)
{
    // While the guardian held a write end of its own lifeline, the pipe would never hang up, and
    // guard() would not notice the tool closing its end or dying.
    close(lifelineKeep);
    close(channelRead);
    reader.reset();
    // Nothing of the caller's or of another child's: in particular no
    // other child's lifeline, which would keep that child alive.
    closeAllBut({channelEnd, lifelineEnd, fileno(capture), fileno(reportFile)});
    // A group of its own keeps signals sent to the tool's group, such as Ctrl-C at a terminal,
    // from reaching the guardian. As subreaper it then inherits orphaned descendants, which is
    // what lets guard() reap them.
    setpgid(0, 0);
    prctl(PR_SET_CHILD_SUBREAPER, 1, 0, 0, 0);
    for (int each : {SIGINT, SIGTERM, SIGHUP, SIGQUIT}) {
        ::signal(each, SIG_IGN);  // the tool decides when the guardian's processes end
    }
    ::signal(SIGPIPE, SIG_IGN);
    // Taken before the fork, so that the player can compare it with getppid() and tell whether its
    // parent is still the guardian.
    const pid_t self = getpid();
    const pid_t player = fork();
    if (player == 0) {
        runPlayer(body, channelEnd, lifelineEnd, self);
    }
    // Only after the fork, since the player needs the key from its own copy of this memory.
    key->wipe();
    close(channelEnd);
    if (player < 0) {
        _exit(71);
    }
    // awaitGuardian() takes the pid from here if it has to kill the player without the guardian's
    // help.
    mailbox->playerPid = player;
    guard(player, lifelineEnd, mailbox);
}

void ChildProcess::runPlayer(const Body& body, int channelEnd, int lifelineEnd, pid_t guardianPid)
{
    // The kernel kills the player if the guardian dies. That covers only deaths after this call,
    // hence the parent check that follows it.
    prctl(PR_SET_PDEATHSIG, SIGKILL, 0, 0, 0);
    if (getppid() != guardianPid) {
        _exit(72);  // the guardian is gone already
    }
    setpgid(0, 0);
    // Ignored signals stay ignored across fork(), so the guardian's setting is undone for these
    // four. SIGPIPE is not among them: in the player, writing to a pipe without a reader returns
    // an error and does not kill the process.
    for (int each : {SIGINT, SIGTERM, SIGHUP, SIGQUIT}) {
        ::signal(each, SIG_DFL);
    }
    close(lifelineEnd);
    const int nothing = open("/dev/null", O_RDONLY);
    if (nothing >= 0) {
        dup2(nothing, STDIN_FILENO);
        close(nothing);
    }
    dup2(fileno(capture), STDOUT_FILENO);
    dup2(fileno(capture), STDERR_FILENO);
    // Only the channel and the sanitizer's report file reach the plug-in:
    // nothing of the caller's, nothing of another child's.
    const int report = fcntl(fileno(reportFile), F_DUPFD_CLOEXEC, kFirstFreeFd + 16);
    const int channel = fcntl(channelEnd, F_DUPFD_CLOEXEC, kFirstFreeFd + 16);
    // Both were first copied to 21 or above, because the originals may themselves sit on 3 or 4.
    // With the report file on 3, for example, moving the channel straight there would have
    // replaced it before it was copied.
    moveTo(channel, kChannelFd);
    moveTo(report, kReportFd);
    closeFrom(kFirstFreeFd);
#if defined(VERDLES_SANITIZE)
    __sanitizer_set_report_fd(reinterpret_cast<void*>(static_cast<long>(kReportFd)));
#endif
    applyLimits(limits);
    // Lets a ChildProcess started inside this body find the enclosing mailbox, where its drain()
    // adds the channel bytes it reads.
    SetOwnMailbox(mailbox);
    // Stays the exit status if the body, or setting up the writer, throws.
    int status = 70;
    try {
        ChannelWriter writer(kChannelFd, *key, mailbox);
        // The writer holds its own copy of the key, so this one can go before the body runs. The
        // tool's copy is untouched, as the memory has been separate since the fork.
        key->wipe();
        status = body(writer);
    } catch (...) {
    }
    // _exit() does not flush stdio, so output still buffered would otherwise be missing from the
    // capture file.
    std::fflush(stdout);
    std::fflush(stderr);
    _exit(status);  // no exit handlers: the tool's state is not the child's to tear down
}

// Only the wall clock starts again; CPU time, memory and output keep counting over the whole life
// of the child. Fractions work down to a millisecond: 0.25 s becomes 250 ms.
void ChildProcess::restartClock()
{
    deadline = std::chrono::steady_clock::now() +
               std::chrono::milliseconds(static_cast<long long>(limits.timeoutSeconds * 1000));
}

// Does nothing for a child that was not started or has ended. It may be called from within
// `onLine`: drain() and service() check `done` afterwards and leave. A fault noted earlier is kept
// over `why`.
void ChildProcess::stop(const std::string& why)
{
    if (guardian <= 0 || done) {
        return;
    }
    if (!why.empty() && how.channelFault.empty()) {
        how.channelFault = why;
    }
    letGo();
    awaitGuardian();
    finish();
}

void ChildProcess::letGo()
{
    if (lifeline >= 0) {
        unregisterChild(lifeline);
        close(lifeline);
        lifeline = -1;
    }
}

void ChildProcess::awaitGuardian()
{
    ::kill(guardian, SIGCONT);  // the plug-in may have stopped it
    const auto giveUp = std::chrono::steady_clock::now() + kGuardianGrace;
    int status = 0;
    for (;;) {
        const pid_t reaped = waitpid(guardian, &status, WNOHANG);
        if (reaped == guardian || (reaped < 0 && errno != EINTR)) {
            return;
        }
        if (std::chrono::steady_clock::now() >= giveUp) {
            // Stopped or killed by the plug-in: end the player's group here;
            // whatever else is left comes to the tool, its reaper.
            ::kill(guardian, SIGKILL);
            const pid_t player = mailbox->playerPid;
            // The pid is 0 until the guardian has stored it, and kill() with 0 would signal the
            // tool's own process group. The player is signalled by pid as well as by group, since
            // it may have left that group.
            if (player > 0) {
                ::kill(-player, SIGKILL);
                ::kill(player, SIGKILL);
            }
            waitFor(guardian, status);
            return;
        }
        // With no descriptors to watch, this is simply a 2 ms sleep.
        struct pollfd none = {-1, 0, 0};
        poll(&none, 0, 2);
    }
}

// Stops at the budget, at a fault, when `onLine` has stopped the child, or when the pipe is empty
// or at its end. The budget is checked between reads, so it can be passed by almost one buffer; 1
// MiB is 16 full reads.
void ChildProcess::drain(const std::function<void(const std::string&)>& onLine, std::size_t budget)
{
    char buffer[65536];
    std::size_t taken = 0;
    while (taken < budget && reader->fault().empty() && !done) {
        const ssize_t got = read(readEnd, buffer, sizeof buffer);
        if (got < 0 && errno == EINTR) {
            continue;
        }
        if (got <= 0) {
            return;
        }
        taken += static_cast<std::size_t>(got);
        // A nested child belongs to the enclosing child's tree, so its channel writes show up in
        // that tree's written bytes. Counting them here lets the outer watchLimits() subtract them
        // again.
        if (ChildMailbox* enclosing = OwnMailbox()) {
            // A child's own child: the lines it read are not output of the enclosing child's.
            enclosing->channelBytes += got;
        }
        reader->take(buffer, static_cast<std::size_t>(got), onLine);
    }
}

// Only sets flags; service() does the ending. The deadline is checked on each call, the tree at
// most every 50 ms. One measurement sets at most one flag, with CPU time tested first, then
// memory, then output.
void ChildProcess::watchLimits()
{
    const auto now = std::chrono::steady_clock::now();
    if (now >= deadline) {
        how.timedOut = true;
        return;
    }
    if (now < nextMeasure) {
        return;
    }
    nextMeasure = now + kMeasureEvery;
    const TreeUsage usage = MeasureTree(guardian);
    if (usage.cpuSeconds >= limits.cpuSeconds) {
        how.overCpu = true;
    } else if (usage.residentMiB > limits.memoryMiB && ProportionalMiB(guardian) > limits.memoryMiB) {
        how.overMemory = true;
    } else if (usage.writtenKnown) {
        const unsigned long long channelBytes = static_cast<unsigned long long>(mailbox->channelBytes.load());
        // Channel traffic does not count as output: 70 MiB written with 10 MiB of it on the
        // channel leaves 60, under a limit of 64. The counter is read after the measurement and
        // may be ahead of it; the comparison then gives 0 where an unsigned subtraction would wrap
        // to a huge number.
        const unsigned long long written =
            usage.writtenBytes > channelBytes ? usage.writtenBytes - channelBytes : 0;
        how.overOutput = written > (static_cast<unsigned long long>(limits.outputMiB) << 20);
    }
}

bool ChildProcess::service(const std::function<void(const std::string&)>& onLine, int waitMs)
{
    if (done || guardian <= 0) {
        return true;
    }
    const auto untilDeadline =
        std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now())
            .count();
    // Never sleeps past the deadline: with `waitMs` 20 and 5 ms left it waits 5, and with the
    // deadline already passed it waits 0.
    const int wait = static_cast<int>(std::max<long long>(0, std::min<long long>(waitMs, untilDeadline)));
    struct pollfd ready = {readEnd, POLLIN, 0};
    if (poll(&ready, 1, wait) > 0) {
        drain(onLine, kReadBudget);
    }
    if (done) {
        return true;  // `onLine` stopped the child
    }
    if (!reader->fault().empty()) {
        stop(reader->fault());
        return true;
    }
    int status = 0;
    if (waitpid(guardian, &status, WNOHANG) == guardian) {
        // The guardian has just been reaped and its pid may be reused, so its slot is cleared
        // before the signal handler could signal it.
        letGo();
        // Every writer has ended: what is left is what the pipe holds.
        drain(onLine, ~std::size_t{0});
        if (done) {
            return true;
        }
        // A bad line found only in this last read still counts, unless a fault was noted before.
        if (!reader->fault().empty() && how.channelFault.empty()) {
            how.channelFault = reader->fault();
        }
        finish();
        return true;
    }
    watchLimits();
    if (how.timedOut || how.overCpu || how.overMemory || how.overOutput) {
        letGo();
        awaitGuardian();
        finish();
        return true;
    }
    return false;
}

// Runs once the guardian has been waited for, when the mailbox no longer changes through it. Flags
// already set by watchLimits() or stop() stay; this adds what the player's own status shows.
void ChildProcess::finish()
{
    done = true;
    if (mailbox->playerEnded == 0) {
        // The guardian ended before the player: only the plug-in kills it.
        how.signal = SIGKILL;
        if (how.channelFault.empty()) {
            how.channelFault = "killed the tool's guardian process";
        }
        return;
    }
    const int status = mailbox->playerStatus;
    how.exited = WIFEXITED(status);
    how.exitStatus = how.exited ? WEXITSTATUS(status) : 0;
    how.signal = WIFSIGNALED(status) ? WTERMSIG(status) : 0;
    const double cpu = static_cast<double>(mailbox->playerCpuMicroseconds.load()) / 1e6;
    // SIGKILL alone is ambiguous. With a limit of 60 s, a kill after 62 s of CPU time is the
    // kernel's hard limit, while one after 3 s remains a plain signal.
    if (how.signal == SIGXCPU || (how.signal == SIGKILL && cpu >= limits.cpuSeconds)) {
        how.overCpu = true;
    }
    if (how.signal == SIGXFSZ) {
        how.overOutput = true;
    }
    // The status alone proves nothing, as a body may return 113 itself; the writer's note in the
    // mailbox has to agree.
    if (how.channelFault.empty() && how.exited && how.exitStatus == ChannelWriter::kChannelLostStatus &&
        mailbox->channelLost != kChannelKept) {
        how.channelFault = std::string(mailbox->channelLost == kChannelClosed ? "closed" : "replaced") +
                           " the tool's channel (descriptor " + std::to_string(mailbox->channelFd.load()) +
                           ")";
    }
#if defined(VERDLES_SANITIZE)
    how.report = firstReportLine(sanitizerReport(64 * 1024));
    if (how.report.empty() && how.exited && how.exitStatus != 0) {
        // UBSan's diagnostics go to standard error whatever the report file:
        // taken from there only when the process then ended as UBSan ends it.
        const std::string text = output(64 * 1024);
        const std::size_t at = text.find("runtime error: ");
        if (at != std::string::npos) {
            how.report = firstReportLine(text.substr(at));
        }
    }
#endif
}

namespace {

std::size_t sizeOf(std::FILE* file)
{
    if (file == nullptr) {
        return 0;
    }
    // The child's standard streams share this file offset, so the seek moves it for them too, to
    // the end, where appended output goes anyway.
    const off_t size = lseek(fileno(file), 0, SEEK_END);
    return size > 0 ? static_cast<std::size_t>(size) : 0u;
}

std::string startOf(std::FILE* file, std::size_t limit)
{
    if (file == nullptr) {
        return std::string();
    }
    std::string text(std::min(limit, sizeOf(file)), '\0');
    // pread() leaves the shared offset alone; a plain read() from the start would shift the place
    // of the child's next write.
    const ssize_t got = pread(fileno(file), &text[0], text.size(), 0);
    text.resize(got > 0 ? static_cast<std::size_t>(got) : 0u);
    return text;
}

}  // namespace

std::size_t ChildProcess::outputSize() const
{
    return sizeOf(capture);
}

std::string ChildProcess::output(std::size_t limit) const
{
    return startOf(capture, limit);
}

std::string ChildProcess::sanitizerReport(std::size_t limit) const
{
    return startOf(reportFile, limit);
}

bool EndIsTimeout(const ChildEnd& end)
{
    return end.timedOut || end.overCpu;
}

bool EndIsCrash(const ChildEnd& end)
{
    // Tested before the signal because enforcing a limit or stopping on a fault kills the player
    // too, which leaves SIGKILL in `signal` without the child having crashed.
    if (end.timedOut || end.overMemory || end.overCpu || end.overOutput || !end.channelFault.empty()) {
        return false;
    }
    return end.signal != 0 || !end.report.empty();
}

std::string DescribeEnd(const ChildEnd& end, const ChildLimits& limits)
{
    // The order decides which cause is named when several are set. A child killed for its timeout
    // also carries signal 9, and is still described as timed out.
    if (!end.channelFault.empty()) {
        return end.channelFault;
    }
    if (end.timedOut) {
        return "timed out after " + number(limits.timeoutSeconds) + " s";
    }
    if (end.overCpu) {
        return "exceeded the CPU-time limit of " + number(limits.cpuSeconds) + " s";
    }
    if (end.overMemory) {
        return "exceeded the memory limit of " + std::to_string(limits.memoryMiB) + " MiB";
    }
    if (end.overOutput) {
        return "exceeded the output limit of " + std::to_string(limits.outputMiB) + " MiB";
    }
    std::string why;
    if (end.signal != 0) {
        why = "crashed with signal " + std::to_string(end.signal) + " (" + strsignal(end.signal) + ")";
    } else if (!end.report.empty()) {
        why = "crashed: the sanitizer stopped it (exit status " + std::to_string(end.exitStatus) + ")";
    } else {
        why = "ended the process with status " + std::to_string(end.exitStatus);
    }
    return end.report.empty() ? why : why + ": " + end.report;
}

void StartContainment()
{
    prctl(PR_SET_CHILD_SUBREAPER, 1, 0, 0, 0);
    struct sigaction action;
    std::memset(&action, 0, sizeof action);
    action.sa_handler = &onTerminatingSignal;
    sigemptyset(&action.sa_mask);
    // While the handler runs for one of these signals the other two are held back, so a second one
    // cannot interrupt the waiting for the guardians.
    for (int each : {SIGINT, SIGTERM, SIGHUP}) {
        sigaddset(&action.sa_mask, each);
    }
    for (int each : {SIGINT, SIGTERM, SIGHUP}) {
        sigaction(each, &action, nullptr);
    }
}

void KillRemainingChildren()
{
    // No callback is given, since nobody needs the status of these processes.
    EndDescendants(nullptr, nullptr);
}

}  // namespace VerdlesHost
