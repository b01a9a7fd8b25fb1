/*
 * Carries JSON lines from a child process to the tool over a descriptor and lets the reader tell
 * the child's own lines from foreign bytes. The writer puts a keyed code over a running number and
 * the JSON in front of each line; the reader computes the same code and passes on only what
 * matches. Both ends need the same key and must count in step, so a lost, repeated or reordered
 * line fails as well. The first mismatch ends reading for good, and a writer that loses its
 * descriptor ends its process.
 */
#include "Channel.h"

#include <sodium.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <stdexcept>

namespace VerdlesHost {

namespace {

constexpr std::size_t kCodeBytes = 16;
constexpr std::size_t kCodeDigits = kCodeBytes * 2;
constexpr std::size_t kHeader = kCodeDigits + 1;  // the code and one space

ChildMailbox* ownMailbox = nullptr;

// Lower case only, as sodium_bin2hex writes it.
bool isHexDigit(char c)
{
    return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f');
}

}  // namespace

ChildMailbox* OwnMailbox()
{
    return ownMailbox;
}

void SetOwnMailbox(ChildMailbox* mailbox)
{
    ownMailbox = mailbox;
}

ChannelKey ChannelKey::Random()
{
    // sodium_init returns 1 when it has already run, so only a negative value is a failure.
    if (sodium_init() < 0) {
        throw std::runtime_error("cannot start the random source for the channel's key");
    }
    ChannelKey key;
    randombytes_buf(key.bytes.data(), key.bytes.size());
    return key;
}

void ChannelKey::wipe()
{
    // Unlike a plain memset, this is not optimised away when the key is about to be destroyed.
    sodium_memzero(bytes.data(), bytes.size());
}

std::string ChannelCode(const ChannelKey& key, std::uint64_t sequence, const std::string& json)
{
    unsigned char number[8];
    for (int at = 0; at < 8; ++at) {
        // Lowest byte first, whatever the machine's byte order: 258 becomes 2, 1 and six zeros.
        number[at] = static_cast<unsigned char>(sequence >> (8 * at));
    }
    crypto_generichash_state state;
    crypto_generichash_init(&state, key.data(), ChannelKey::kSize, kCodeBytes);
    crypto_generichash_update(&state, number, sizeof number);
    crypto_generichash_update(&state, reinterpret_cast<const unsigned char*>(json.data()), json.size());
    unsigned char code[kCodeBytes];
    crypto_generichash_final(&state, code, sizeof code);
    char hex[kCodeDigits + 1];
    sodium_bin2hex(hex, sizeof hex, code, sizeof code);
    return std::string(hex, kCodeDigits);
}

ChannelWriter::ChannelWriter(int fd, const ChannelKey& keyIn, ChildMailbox* mailboxIn)
    : descriptor(fd), key(keyIn), mailbox(mailboxIn)
{
    struct stat info {};
    // Device and inode identify the open file behind the descriptor number, for stillOurs() to
    // compare with later.
    if (fstat(fd, &info) == 0) {
        device = info.st_dev;
        inode = info.st_ino;
    }
}

ChannelWriter::~ChannelWriter()
{
    key.wipe();
}

// A descriptor number can be closed and reused for another file, so the number alone proves
// nothing. The reason for a loss goes into the mailbox, if there is one, before the caller exits.
bool ChannelWriter::stillOurs() const
{
    struct stat info {};
    if (fstat(descriptor, &info) != 0) {
        if (mailbox != nullptr) {
            mailbox->channelFd = descriptor;
            mailbox->channelLost = kChannelClosed;
        }
        return false;
    }
    if (info.st_dev != device || info.st_ino != inode) {
        if (mailbox != nullptr) {
            mailbox->channelFd = descriptor;
            mailbox->channelLost = kChannelReplaced;
        }
        return false;
    }
    return true;
}

std::string ChannelWriter::frame(const std::string& json) const
{
    return ChannelCode(key, sequence, json) + " " + json + "\n";
}

void ChannelWriter::write(const std::string& json)
{
    // Keeps lines of several threads whole and in the order of their sequence numbers.
    std::lock_guard<std::mutex> held(mutex);
    if (!stillOurs()) {
        // _exit runs no exit handlers or static destructors.
        _exit(kChannelLostStatus);
    }
    const std::string line = frame(json);
    ++sequence;
    std::size_t written = 0;
    while (written < line.size()) {
        // A pipe or socket may take only part of the line, so the loop goes on from what was
        // written.
        const ssize_t got = ::write(descriptor, line.data() + written, line.size() - written);
        if (got < 0 && errno == EINTR) {
            continue;
        }
        if (got <= 0) {
            _exit(kChannelLostStatus);  // the tool went away
        }
        written += static_cast<std::size_t>(got);
    }
    if (mailbox != nullptr) {
        mailbox->channelBytes += static_cast<long long>(line.size());
    }
}

ChannelReader::ChannelReader(const ChannelKey& keyIn) : key(keyIn) {}

ChannelReader::~ChannelReader()
{
    key.wipe();
}

bool ChannelReader::accept(const std::string& line, const std::function<void(const std::string&)>& onLine)
{
    // 32 digits and the space make 33 characters; anything shorter cannot hold a code.
    if (line.size() < kHeader || line[kCodeDigits] != ' ') {
        problem = "wrote into the tool's channel";
        return false;
    }
    const std::string json = line.substr(kHeader);
    const std::string expected = ChannelCode(key, sequence, json);
    if (sodium_memcmp(expected.data(), line.data(), kCodeDigits) != 0) {
        problem = "wrote into the tool's channel";
        return false;
    }
    // Counted only after a match, in step with the writer's own count.
    ++sequence;
    onLine(json);
    return true;
}

// Accepts chunks cut anywhere: a line's beginning waits in partial until its newline arrives, and
// one chunk may complete several lines. After a failure every later call returns false.
bool ChannelReader::take(const char* data, std::size_t size,
                         const std::function<void(const std::string&)>& onLine)
{
    if (!problem.empty()) {
        return false;
    }
    total += size;
    std::size_t start = 0;
    for (std::size_t at = 0; at < size; ++at) {
        if (data[at] != '\n') {
            continue;
        }
        partial.append(data + start, at - start);
        start = at + 1;
        const std::string line = std::move(partial);
        // A moved-from string has no specified content, so it is emptied explicitly.
        partial.clear();
        if (!accept(line, onLine)) {
            return false;
        }
    }
    partial.append(data + start, size - start);
    // A line's start shows at once whether it can be the child's own.
    for (std::size_t at = 0; at < partial.size() && at < kHeader; ++at) {
        // Positions 0 to 31 must be hex digits and position 32 the space, so foreign text is
        // refused without waiting for a newline.
        const bool fits = at < kCodeDigits ? isHexDigit(partial[at]) : partial[at] == ' ';
        if (!fits) {
            problem = "wrote into the tool's channel";
            return false;
        }
    }
    // Bounds the memory an unfinished line can take up.
    if (partial.size() > kMaxLine) {
        problem =
            "wrote a line of more than " + std::to_string(kMaxLine >> 20) + " MiB into the tool's channel";
        return false;
    }
    return true;
}

}  // namespace VerdlesHost
