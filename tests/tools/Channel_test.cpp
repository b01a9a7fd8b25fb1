// The channel from a child to the tool takes only the child's own lines,
// in order, once each.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tools/verdles-host/sandbox/Channel.h"

namespace {

using VerdlesHost::ChannelCode;
using VerdlesHost::ChannelKey;
using VerdlesHost::ChannelReader;

// Builds a line as the child sends it: the code computed from key, sequence number and JSON, then
// a space, the JSON and a newline.
std::string framed(const ChannelKey& key, std::uint64_t sequence, const std::string& json)
{
    return ChannelCode(key, sequence, json) + " " + json + "\n";
}

struct Taken {
    std::vector<std::string> lines;
    std::string fault;
};

// Hands the bytes to a fresh reader in pieces, the last one shorter if they don't divide evenly.
// It keeps feeding after a fault, so a line wrongly accepted later would show up in the result.
Taken feed(const ChannelKey& key, const std::string& bytes, std::size_t piece = 7)
{
    ChannelReader reader(key);
    Taken taken;
    for (std::size_t at = 0; at < bytes.size(); at += piece) {
        const std::string part = bytes.substr(at, piece);
        reader.take(part.data(), part.size(),
                    [&taken](const std::string& json) { taken.lines.push_back(json); });
    }
    taken.fault = reader.fault();
    return taken;
}

TEST(Channel, TakesTheChildsLinesInOrderWhateverTheyAreCutInto)
{
    const ChannelKey key = ChannelKey::Random();
    const std::string bytes = framed(key, 0, "{\"kind\":\"loaded\"}") + framed(key, 1, "{\"kind\":\"step\"}");
    // Pieces of 1 cut at each byte, while 4096 delivers both lines in a single call.
    for (std::size_t piece : {1u, 5u, 64u, 4096u}) {
        const Taken taken = feed(key, bytes, piece);
        EXPECT_EQ(taken.fault, "");
        EXPECT_EQ(taken.lines, (std::vector<std::string>{"{\"kind\":\"loaded\"}", "{\"kind\":\"step\"}"}));
    }
}

TEST(Channel, EndsAtTheFirstLineThatIsNotTheChildsOwn)
{
    const ChannelKey key = ChannelKey::Random();
    const ChannelKey other = ChannelKey::Random();
    const std::string first = framed(key, 0, "{\"kind\":\"loaded\"}");
    // In the replay, number 0 comes again where 1 is due; in the line out of order, 1 comes where
    // 0 is due. The last case has no newline after its second part, yet it is refused at once
    // because its beginning can't be a code.
    const struct {
        const char* what;
        std::string bytes;
    } cases[] = {
        {"a plain line", "{\"kind\":\"end\"}\n"},
        {"a line keyed otherwise", framed(other, 0, "{\"kind\":\"end\"}")},
        {"a line replayed", first + first},
        {"a line out of order", framed(key, 1, "{\"kind\":\"step\"}")},
        {"a line changed", framed(key, 0, "{\"kind\":\"loaded\"}").replace(40, 6, "loadeD")},
        {"a partial line that cannot be one", first + "{\"kind\""},
    };
    for (const auto& each : cases) {
        const Taken taken = feed(key, each.bytes);
        EXPECT_EQ(taken.fault, "wrote into the tool's channel") << each.what;
        // The two cases that begin with a valid line may deliver that one before the fault;
        // nothing after the fault may be delivered.
        EXPECT_LE(taken.lines.size(), 1u) << each.what;
    }
}

TEST(Channel, AnEndlessLineEndsTheChildInsteadOfFillingTheTool)
{
    const ChannelKey key = ChannelKey::Random();
    ChannelReader reader(key);
    // The line opens with a well-formed code, so the reader has no reason to refuse it until its
    // length passes the limit.
    const std::string start = ChannelCode(key, 0, "x") + " {";
    reader.take(start.data(), start.size(), [](const std::string&) {});
    const std::string block(1 << 20, 'x');
    // The bound ends the loop even if no fault is ever reported. With the 16 MiB named in the
    // message, at most 17 blocks of 1 MiB are fed.
    for (std::size_t fed = 0; fed <= ChannelReader::kMaxLine && reader.fault().empty(); fed += block.size()) {
        reader.take(block.data(), block.size(), [](const std::string&) {});
    }
    EXPECT_EQ(reader.fault(), "wrote a line of more than 16 MiB into the tool's channel");
}

}  // namespace
