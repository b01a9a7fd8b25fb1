// Channel.h — the line channel from a child process to the tool, made so
// that nothing but the tool's own code in the child can put a line on it.
//
// The plug-in shares its process with the code that writes the lines, so it
// can reach the channel's descriptor. Each line therefore carries a message
// authentication code over the line and its sequence number, keyed with a
// secret the tool draws for each child before it forks (ChannelKey) and the
// plug-in has no way to learn but reading it out of its own process's
// memory. The reader takes lines only in order, each exactly once: a line
// the plug-in wrote, a line it took off the channel, or one out of place
// ends the child as a named fault. Lines are capped in length.
//
//   ChannelKey key = ChannelKey::Random();
//   ChannelWriter writer(fd, key, mailbox);       // in the child
//   writer.write("{\"kind\":\"loaded\"}");
//   ChannelReader reader(key);                    // in the tool
//   reader.take(bytes, size, [](const std::string& json) { use(json); });
//   if (!reader.fault().empty()) stop(reader.fault());   // "wrote into the tool's channel"
#ifndef VERDLES_TOOLS_VERDLESHOST_SANDBOX_CHANNEL_H
#define VERDLES_TOOLS_VERDLESHOST_SANDBOX_CHANNEL_H

#include <sys/types.h>

#include <array>
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <mutex>
#include <string>

namespace VerdlesHost {

/* A page shared by the tool and a child's processes (ChildProcess.h): what
   the child's own code tells the tool beside the channel, readable after
   every process of the child has ended. */
struct ChildMailbox {
    std::atomic<long long> channelBytes{0};  // written to the channel, and received from nested children
    std::atomic<int> channelLost{0};         // ChannelLoss
    std::atomic<int> channelFd{-1};
    std::atomic<int> playerPid{0};
    std::atomic<int> playerEnded{0};  // set by the guardian once the player was reaped
    std::atomic<int> playerStatus{0};
    std::atomic<long long> playerCpuMicroseconds{0};
};

enum ChannelLoss { kChannelKept = 0, kChannelClosed = 1, kChannelReplaced = 2 };

/* The mailbox of the child this process belongs to, or null in the tool. */
ChildMailbox* OwnMailbox();
void SetOwnMailbox(ChildMailbox* mailbox);

class ChannelKey {
public:
    static constexpr std::size_t kSize = 32;
    static ChannelKey Random();
    void wipe();
    const unsigned char* data() const { return bytes.data(); }

private:
    std::array<unsigned char, kSize> bytes{};
};

/* The child's end. Writes whole lines; when the channel's descriptor was
   closed or now names something else, it notes the loss in the mailbox
   and ends the process (status kChannelLostStatus): nothing the tool could
   trust would arrive any more. */
class ChannelWriter {
public:
    static constexpr int kChannelLostStatus = 113;

    ChannelWriter(int fd, const ChannelKey& key, ChildMailbox* mailbox);
    ~ChannelWriter();
    ChannelWriter(const ChannelWriter&) = delete;
    ChannelWriter& operator=(const ChannelWriter&) = delete;

    void write(const std::string& json);
    /* The next line as write() would send it, newline included, for code
       that must write it without allocating (a signal handler). */
    std::string frame(const std::string& json) const;
    int fd() const { return descriptor; }

private:
    bool stillOurs() const;

    int descriptor;
    ChannelKey key;
    ChildMailbox* mailbox;
    dev_t device = 0;
    ino_t inode = 0;
    std::uint64_t sequence = 0;
    std::mutex mutex;
};

/* The tool's end. */
class ChannelReader {
public:
    /* The longest line the player writes: its texts are cut to a size. */
    static constexpr std::size_t kMaxLine = 16u << 20;

    explicit ChannelReader(const ChannelKey& key);
    ~ChannelReader();

    /* Takes the bytes read from the channel and hands each line's JSON to
       `onLine`, in order. False once a line was not the child's own; every
       later byte is ignored. */
    bool take(const char* data, std::size_t size, const std::function<void(const std::string&)>& onLine);
    /* What was wrong, or empty. */
    const std::string& fault() const { return problem; }
    /* Bytes taken so far. */
    unsigned long long received() const { return total; }

private:
    bool accept(const std::string& line, const std::function<void(const std::string&)>& onLine);

    ChannelKey key;
    std::string partial;
    std::uint64_t sequence = 0;
    unsigned long long total = 0;
    std::string problem;
};

/* The authentication code of line `sequence`, in hex (for tests). */
std::string ChannelCode(const ChannelKey& key, std::uint64_t sequence, const std::string& json);

}  // namespace VerdlesHost

#endif  // VERDLES_TOOLS_VERDLESHOST_SANDBOX_CHANNEL_H
