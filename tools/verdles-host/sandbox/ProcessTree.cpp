/*
 * Walks the process tree below a root through /proc, adds up what its members use, and kills and
 * reaps the descendants of the calling process. Descendants is the base of the rest: it follows
 * the kernel's per-thread children lists and falls back to one pass over the whole process table.
 * Processes may vanish between two reads; their files then read as empty text and they add
 * nothing. The measuring functions append the root themselves, since Descendants leaves it out.
 */
#include "ProcessTree.h"

#include <dirent.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <map>
#include <sstream>
#include <string>

namespace VerdlesHost {

namespace {

// Gives an empty string when the file cannot be opened, which callers treat as a process that is
// gone.
std::string readSmall(const std::string& path)
{
    std::ifstream file(path);
    std::ostringstream text;
    text << file.rdbuf();
    return text.str();
}

std::vector<pid_t> numbersIn(const std::string& text)
{
    std::vector<pid_t> numbers;
    std::istringstream words(text);
    long number = 0;
    while (words >> number) {
        numbers.push_back(static_cast<pid_t>(number));
    }
    return numbers;
}

/* The fields of /proc/PID/stat after the command name, which may hold anything. */
std::vector<std::string> statFields(pid_t pid)
{
    const std::string line = readSmall("/proc/" + std::to_string(pid) + "/stat");
    // The last parenthesis is the one that counts, as the name may hold some itself: "42 (a) b) S
    // 1" yields "S" and "1", so index 0 is the state and index 1 the parent.
    const std::size_t close = line.rfind(')');
    std::vector<std::string> fields;
    if (close == std::string::npos) {
        return fields;
    }
    std::istringstream words(line.substr(close + 1));
    for (std::string word; words >> word;) {
        fields.push_back(word);
    }
    return fields;
}

std::vector<pid_t> numberedEntries(const std::string& dir)
{
    std::vector<pid_t> entries;
    DIR* folder = opendir(dir.c_str());
    if (folder == nullptr) {
        return entries;
    }
    while (const struct dirent* entry = readdir(folder)) {
        char* end = nullptr;
        const long number = std::strtol(entry->d_name, &end, 10);
        // Keeps only names that are numbers to the end: "self" has no digits to convert, and "12a"
        // stops before its end.
        if (end != entry->d_name && *end == '\0') {
            entries.push_back(static_cast<pid_t>(number));
        }
    }
    closedir(folder);
    return entries;
}

/* The children of `pid` from its threads' children lists; false when the
   kernel keeps none (then the whole process table is read instead). */
bool childrenOf(pid_t pid, std::vector<pid_t>& children)
{
    const std::string base = "/proc/" + std::to_string(pid) + "/task";
    const std::vector<pid_t> threads = numberedEntries(base);
    if (threads.empty()) {
        return true;  // gone
    }
    bool known = false;
    for (pid_t thread : threads) {
        std::ifstream list(base + "/" + std::to_string(thread) + "/children");
        if (!list) {
            // A thread may have exited since the listing, so one list that does not open decides
            // nothing; the result is false only if none opened.
            continue;
        }
        known = true;
        std::ostringstream text;
        text << list.rdbuf();
        for (pid_t child : numbersIn(text.str())) {
            children.push_back(child);
        }
    }
    return known;
}

std::vector<pid_t> descendantsByTable(pid_t root)
{
    // The table is read once and indexed by parent, so finding the children of each process needs
    // no further reads.
    std::multimap<pid_t, pid_t> byParent;
    for (pid_t pid : numberedEntries("/proc")) {
        const std::vector<std::string> fields = statFields(pid);
        if (fields.size() > 1) {
            byParent.emplace(static_cast<pid_t>(std::atol(fields[1].c_str())), pid);
        }
    }
    std::vector<pid_t> found;
    std::vector<pid_t> queue = {root};
    while (!queue.empty()) {
        const pid_t parent = queue.back();
        queue.pop_back();
        const auto range = byParent.equal_range(parent);
        for (auto each = range.first; each != range.second; ++each) {
            found.push_back(each->second);
            queue.push_back(each->second);
        }
    }
    return found;
}

unsigned long long writtenBy(pid_t pid, bool& known)
{
    std::istringstream lines(readSmall("/proc/" + std::to_string(pid) + "/io"));
    for (std::string line; std::getline(lines, line);) {
        if (line.compare(0, 7, "wchar: ") == 0) {
            // Set only when the line is found and never cleared, so in MeasureTree one process
            // with a readable count is enough to make writtenKnown true.
            known = true;
            return std::strtoull(line.c_str() + 7, nullptr, 10);
        }
    }
    return 0;
}

}  // namespace

std::vector<pid_t> Descendants(pid_t root)
{
    std::vector<pid_t> found;
    std::vector<pid_t> queue = {root};
    while (!queue.empty()) {
        const pid_t parent = queue.back();
        queue.pop_back();
        std::vector<pid_t> children;
        if (!childrenOf(parent, children)) {
            // Starts over from the root and drops what was found so far, so the two methods never
            // mix and no process is listed twice.
            return descendantsByTable(root);
        }
        for (pid_t child : children) {
            found.push_back(child);
            queue.push_back(child);
        }
    }
    return found;
}

TreeUsage MeasureTree(pid_t root)
{
    TreeUsage usage;
    std::vector<pid_t> tree = Descendants(root);
    tree.push_back(root);
    const long ticks = sysconf(_SC_CLK_TCK);
    const std::size_t page = static_cast<std::size_t>(sysconf(_SC_PAGESIZE));
    std::size_t residentPages = 0;
    for (pid_t pid : tree) {
        const std::vector<std::string> fields = statFields(pid);
        // After the name: state(0) ppid(1) ... utime(11) stime(12) cutime(13) cstime(14) ... rss(21)
        if (fields.size() > 21) {
            double ticksUsed = 0;
            for (int at = 11; at <= 14; ++at) {
                ticksUsed += std::atof(fields[at].c_str());
            }
            // Clock ticks become seconds: at 100 ticks a second, 150 user and 50 system ticks add
            // 2.0.
            usage.cpuSeconds += ticks > 0 ? ticksUsed / static_cast<double>(ticks) : 0;
            residentPages += static_cast<std::size_t>(std::atol(fields[21].c_str()));
        }
        usage.writtenBytes += writtenBy(pid, usage.writtenKnown);
    }
    // The product is taken before the shift: 512 pages of 4096 bytes are 2097152 bytes, which
    // gives 2. Part of a MiB is dropped.
    usage.residentMiB = residentPages * page >> 20;
    return usage;
}

std::size_t ProportionalMiB(pid_t root)
{
    std::vector<pid_t> tree = Descendants(root);
    tree.push_back(root);
    unsigned long long kib = 0;
    for (pid_t pid : tree) {
        std::istringstream lines(readSmall("/proc/" + std::to_string(pid) + "/smaps_rollup"));
        for (std::string line; std::getline(lines, line);) {
            // The colon keeps out longer field names that also begin with Pss. The value is in
            // KiB.
            if (line.compare(0, 4, "Pss:") == 0) {
                kib += std::strtoull(line.c_str() + 4, nullptr, 10);
                break;
            }
        }
    }
    // Shifted once after summing, so small processes still count: three of 512 KiB make 1536 and
    // give 1, where shifting each would give 0.
    return static_cast<std::size_t>(kib >> 10);
}

void EndDescendants(void (*onReaped)(pid_t, int, long long, void*), void* context)
{
    // Each round kills every descendant there is; their orphans come to this
    // process (a reaper) and are found in the next round. Until no child is left.
    for (;;) {
        // Repeated before each wait, because a process can fork between the listing and its kill,
        // and the new child shows up only in a later listing.
        for (pid_t pid : Descendants(getpid())) {
            ::kill(pid, SIGKILL);
        }
        int status = 0;
        struct rusage used {};
        // Blocks until some child ends and reaps just that one, so there is one round per reaped
        // child.
        const pid_t reaped = wait4(-1, &status, 0, &used);
        if (reaped < 0 && errno == EINTR) {
            continue;
        }
        if (reaped < 0) {
            return;  // no child left
        }
        if (onReaped != nullptr) {
            // Seconds and microseconds are added separately: 1.2 s user and 0.9 s system give
            // 1000000 + 200000 + 900000 = 2100000.
            const long long cpu =
                (static_cast<long long>(used.ru_utime.tv_sec) + used.ru_stime.tv_sec) * 1000000LL +
                used.ru_utime.tv_usec + used.ru_stime.tv_usec;
            onReaped(reaped, status, cpu, context);
        }
    }
}

}  // namespace VerdlesHost
