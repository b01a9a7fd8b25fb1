/*
 * Checks the exact text that the JSON writer produces, first for single strings and then for an
 * object built by chained calls. Comparing whole strings also pins key order and the absence of
 * blanks.
 */
#include <gtest/gtest.h>

#include "tools/verdles-host/output/JsonWriter.h"

namespace {

TEST(JsonString, EscapesWhatJsonNeedsAndRepairsBadUtf8)
{
    // The literal "bad\xFF" is split before "end" because a hex escape takes in each hex digit
    // that follows, and e is one.
    const std::pair<std::string, std::string> cases[] = {
        {"plain", "\"plain\""},
        {"q\"b\\", "\"q\\\"b\\\\\""},
        {"a\nb\tc\r", "\"a\\nb\\tc\\r\""},
        {std::string("\x01\x1f", 2), "\"\\u0001\\u001f\""},
        {"caf\xC3\xA9", "\"caf\xC3\xA9\""},
        {"bad\xFF"
         "end",
         "\"bad\\ufffdend\""},
        {"cut\xC3", "\"cut\\ufffd\""},
    };
    for (const auto& item : cases) {
        EXPECT_EQ(VerdlesHost::JsonString(item.first), item.second) << item.first;
    }
}

TEST(JsonObject, KeepsKeyOrderAndTypes)
{
    const std::string json = VerdlesHost::JsonObject()
                                 .text("kind", "x")
                                 .number("n", -3)
                                 .flag("ok", true)
                                 .null("reply")
                                 .texts("list", {"a", "b"})
                                 .str();
    EXPECT_EQ(json, "{\"kind\":\"x\",\"n\":-3,\"ok\":true,\"reply\":null,\"list\":[\"a\",\"b\"]}");
}

}  // namespace
