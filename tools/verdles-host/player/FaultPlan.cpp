/*
 * Decides for each service reply whether a faulty one takes its place, and builds that one. A
 * random draw settles whether, while seed and position settle which kind, so a run can be repeated
 * from its seed. The plan advances a counter and a generator without a lock of its own, so calls
 * to apply must come one at a time and in a fixed order.
 */
#include "FaultPlan.h"

namespace VerdlesHost {

using Reply = SimulatedHost::Reply;

FaultPlan::FaultPlan(std::uint32_t seedIn) : seed(seedIn), random(seedIn) {}

const char* FaultPlan::KindName(Kind kind)
{
    switch (kind) {
    case Kind::Null: return "null";
    case Kind::Empty: return "empty";
    case Kind::Unparsable: return "unparsable XML";
    case Kind::InvalidUtf8: return "invalid UTF-8";
    case Kind::Huge: return "a 16 MiB text";
    case Kind::WithRelease: return "handed out with a release function";
    case Kind::WithoutRelease: return "handed out without a release function";
    case Kind::DeepNesting: return "a document nested 100000 levels deep";
    case Kind::Count: break;
    }
    return "";
}

std::string FaultPlan::Describe(std::uint32_t seed)
{
    return "fault plan of seed " + std::to_string(seed) +
           ": the first service reply and about every second one after it are replaced, the kind turning "
           "with the seed and the reply's position (null, empty, unparsable XML, invalid UTF-8, a 16 MiB "
           "text, "
           "with or without a release function, nested 100000 levels deep)";
}

Reply FaultPlan::Replacement(Kind kind, const Reply& reply)
{
    switch (kind) {
    case Kind::Null: return Reply::None();
    case Kind::Empty: return Reply::Text("");
    case Kind::Unparsable: return Reply::Text("<reply><unclosed attribute='1>&undefined;<");
    case Kind::InvalidUtf8:
        return Reply::Text(
            "<reply><text>\xC3\x28\xA0\xA1\xFF\xFE\xED\xA0\x80</text>\xF8\x88\x80\x80\x80</reply>");
    // The two tags take 7 and 8 bytes, hence the 15: the whole text is exactly kHugeBytes long.
    case Kind::Huge: return Reply::Text("<reply>" + std::string(kHugeBytes - 15, 'x') + "</reply>");
    // This kind and the next keep the text and change how it is handed out; a null reply becomes
    // an empty text, since null has nothing to release.
    case Kind::WithRelease: return Reply::Text(reply.isNull ? std::string() : reply.text);
    case Kind::WithoutRelease: return Reply::StaticText(reply.isNull ? std::string() : reply.text);
    case Kind::DeepNesting: {
        std::string text;
        // Each level costs 3 bytes to open and 4 to close, 700000 in all.
        text.reserve(static_cast<std::size_t>(kNestingDepth) * 7);
        for (int level = 0; level < kNestingDepth; ++level) {
            text += "<a>";
        }
        for (int level = 0; level < kNestingDepth; ++level) {
            text += "</a>";
        }
        return Reply::Text(text);
    }
    case Kind::Count: break;
    }
    return reply;
}

Reply FaultPlan::apply(const Reply& reply, std::string& what)
{
    // Drawn for the first reply too, although it is replaced regardless, so that draw and position
    // stay in step.
    const std::uint32_t draw = static_cast<std::uint32_t>(random());
    const std::uint32_t index = replies++;
    what.clear();
    if (index != 0 && (draw & 1u) == 0) {
        return reply;
    }
    // The kinds take turns by seed and position, so that consecutive seeds
    // hand every reply position every kind.
    const auto kind = static_cast<Kind>((seed + index) % static_cast<std::uint32_t>(Kind::Count));
    // Seed 7 gives reply 0 kind 7, deep nesting, and reply 1, if replaced, kind 8 % 8 = 0, null.
    what = KindName(kind);
    return Replacement(kind, reply);
}

}  // namespace VerdlesHost
