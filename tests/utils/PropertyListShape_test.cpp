// The shape check in front of libplist: what it lets through parses on a
// small stack in about the cost of a plain list of the same size, what it
// refuses would not.

#include <VerdlesPanel/utils/internal/PropertyListShape.h>

#include "CostRatio.h"
#include "PropertyListSamples.h"
#include "SmallStack.h"

#include <gtest/gtest.h>
#include <plist/plist.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <utility>
#include <vector>

namespace {

using testsupport::binaryNested;
using testsupport::BinaryPlist;
using testsupport::xmlNested;
using testsupport::xmlNestedBody;
using testsupport::xmlPlist;
using verdles::detail::CheckPropertyListShape;
using verdles::detail::kMaxPropertyListDepth;
using verdles::detail::kMaxPropertyListDictionaryEntries;
using verdles::detail::kReferenceWorkAllowance;
using verdles::detail::kReferenceWorkPerByte;
using verdles::detail::PropertyListShape;

PropertyListShape shapeOf(const std::string& list)
{
    return CheckPropertyListShape(list.data(), list.size());
}

/* Containers on the deepest path of a parsed list, counted without
   recursion. */
std::size_t nestingOf(plist_t root)
{
    std::size_t deepest = 0;
    std::vector<std::pair<plist_t, std::size_t>> pending{{root, 1}};
    while (!pending.empty()) {
        const auto [node, depth] = pending.back();
        pending.pop_back();
        const plist_type type = plist_get_node_type(node);
        if (type != PLIST_ARRAY && type != PLIST_DICT) {
            continue;
        }
        deepest = std::max(deepest, depth);
        if (type == PLIST_ARRAY) {
            for (uint32_t i = 0; i < plist_array_get_size(node); ++i) {
                pending.emplace_back(plist_array_get_item(node, i), depth + 1);
            }
            continue;
        }
        plist_dict_iter iter = nullptr;
        plist_dict_new_iter(node, &iter);
        char* key = nullptr;
        plist_t value = nullptr;
        for (plist_dict_next_item(node, iter, &key, &value); value != nullptr;
             plist_dict_next_item(node, iter, &key, &value)) {
            std::free(key);
            pending.emplace_back(value, depth + 1);
        }
        std::free(iter);
    }
    return deepest;
}

/* Parses and frees the list on a 256 KB stack; the nesting libplist saw. */
std::size_t parsedNesting(const std::string& list)
{
    std::size_t nesting = 0;
    testsupport::runOnSmallStack([&] {
        plist_t root = nullptr;
        plist_from_memory(list.data(), static_cast<uint32_t>(list.size()), &root);
        ASSERT_NE(root, nullptr);
        nesting = nestingOf(root);
        plist_free(root);
    });
    return nesting;
}

/* A dictionary of `entries` distinct keys, each holding true. */
std::string xmlDictionary(std::size_t entries)
{
    std::string body = "<dict>";
    for (std::size_t i = 0; i < entries; ++i) {
        body += "<key>k" + std::to_string(i) + "</key><true/>";
    }
    return body + "</dict>";
}

TEST(PropertyListShape, NestingUpToTheLimitParsesOnASmallStackAndDeeperIsRefused)
{
    const size_t limit = kMaxPropertyListDepth;
    for (bool dictionaries : {false, true}) {
        SCOPED_TRACE(dictionaries ? "dictionaries" : "arrays");
        for (const std::string& list : {binaryNested(limit, dictionaries), xmlNested(limit, dictionaries)}) {
            ASSERT_EQ(shapeOf(list), PropertyListShape::Readable);
            EXPECT_EQ(parsedNesting(list), limit);
        }
        // 3000 levels overflow a 256 KB stack inside libplist.
        for (size_t levels : {limit + 1, size_t{3000}}) {
            EXPECT_EQ(shapeOf(binaryNested(levels, dictionaries)), PropertyListShape::TooDeep);
            EXPECT_EQ(shapeOf(xmlNested(levels, dictionaries)), PropertyListShape::TooDeep);
        }
    }
}

TEST(PropertyListShape, NestingIsCountedTheWayLibplistBuildsTheTree)
{
    const size_t limit = kMaxPropertyListDepth;
    // libplist keeps adding to a root written empty, so what follows it
    // nests one level deeper than its tags say.
    const std::string underEmptyRoot = xmlPlist("<array/>" + xmlNestedBody(limit, false, "<true/>"));
    // A shared binary object counts as deep as the deepest place that
    // refers to it, not where the walk met it first.
    BinaryPlist shared;
    const std::uint32_t deepPart = testsupport::nestBinary(shared, shared.boolean(true), limit - 1, false);
    const std::uint32_t twice = shared.array({deepPart, shared.array({deepPart})});
    const struct {
        const char* name;
        std::string list;
        PropertyListShape shape;
    } cases[] = {
        {"empty root, then nesting", underEmptyRoot, PropertyListShape::TooDeep},
        {"empty root, then nesting within", xmlPlist("<array/>" + xmlNestedBody(limit - 1, false, "")),
         PropertyListShape::Readable},
        {"markup in comments and quotes",
         xmlPlist("<!-- <array><array> --><array attr=\"<dict>\">"
                  "<string><![CDATA[<array>]]></string></array>"),
         PropertyListShape::Readable},
        // libplist skips both; counting them would let deeper lists through.
        {"end tags in comments", xmlPlist(xmlNestedBody(limit + 1, false, "<!--</array></array>-->")),
         PropertyListShape::TooDeep},
        {"end tag inside a string", xmlPlist("<array><string></array></string></array>"),
         PropertyListShape::Unreadable},
        {"shared part reached deeper", shared.bytes(twice), PropertyListShape::TooDeep},
        {"unknown element", xmlPlist("<array><nest><array/></nest></array>"), PropertyListShape::Unreadable},
        {"mismatched end tag", xmlPlist("<array><dict></array></dict>"), PropertyListShape::Unreadable},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(shapeOf(c.list), c.shape);
        if (c.shape == PropertyListShape::Readable) {
            plist_t root = nullptr;
            plist_from_memory(c.list.data(), static_cast<uint32_t>(c.list.size()), &root);
            if (root != nullptr) {
                EXPECT_LE(nestingOf(root), limit);
            }
            plist_free(root);
        }
    }
}

TEST(PropertyListShape, SharedObjectsMayNotExpandBeyondTheListsSize)
{
    // Each level refers twice to the next: 2^24 objects for libplist from
    // a list of a few hundred bytes.
    BinaryPlist doubling;
    std::uint32_t level = doubling.boolean(true);
    for (int i = 0; i < 24; ++i) {
        level = doubling.array({level, level});
    }
    // One leaf shared by every entry expands to no more than its references.
    BinaryPlist sharedLeaf;
    const std::uint32_t leaf = sharedLeaf.string("same");
    std::vector<std::uint32_t> items(5000, leaf);
    // A dictionary that is its own entry.
    BinaryPlist cycle;
    const std::uint32_t key = cycle.string("self");
    const std::string selfDict =
        std::string("\xD1") + BinaryPlist::bigEndian(key, 4) + BinaryPlist::bigEndian(key + 1, 4);
    const struct {
        const char* name;
        std::string list;
        PropertyListShape shape;
    } cases[] = {
        {"doubling levels", doubling.bytes(level), PropertyListShape::ExpandsTooFar},
        {"one shared leaf", sharedLeaf.bytes(sharedLeaf.array(items)), PropertyListShape::Readable},
        {"a cycle", cycle.bytes(cycle.raw(selfDict)), PropertyListShape::Unreadable},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(shapeOf(c.list), c.shape);
    }
}

TEST(PropertyListShape, BinaryListsThatPointOutsideThemselvesAreUnreadable)
{
    BinaryPlist list;
    const std::uint32_t leaf = list.boolean(true);
    const std::string valid = list.bytes(list.array({leaf}));
    auto withByte = [&](size_t fromEnd, char value) {
        std::string bytes = valid;
        bytes[bytes.size() - fromEnd] = value;
        return bytes;
    };
    ASSERT_EQ(shapeOf(valid), PropertyListShape::Readable);
    const struct {
        const char* name;
        std::string list;
    } cases[] = {
        {"other version", "bplist01" + valid.substr(8)},
        {"too short for a trailer", valid.substr(0, 30)},
        {"offset size zero", withByte(26, 0)},
        {"reference size nine", withByte(25, 9)},
        {"root beyond the objects", withByte(9, 7)},
        {"table beyond the list", withByte(2, 0x7F)},
        {"reference to no object",
         [] {
             BinaryPlist dangling;
             return dangling.bytes(dangling.array({5}));
         }()},
        {"count beyond the list",
         [] {
             BinaryPlist huge;
             return huge.bytes(huge.raw("\xAF\x13" + BinaryPlist::bigEndian(1ull << 40, 8)));
         }()},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(shapeOf(c.list), PropertyListShape::Unreadable);
    }
}

TEST(PropertyListShape, XmlDictionariesAndReferencesStayWithinTheirLimits)
{
    const std::string manyReferences = xmlPlist("<string>" + [] {
        std::string text;
        for (int i = 0; i < 200000; ++i) {
            text += "&amp;";
        }
        return text;
    }() + "</string>");
    const struct {
        const char* name;
        std::string list;
        PropertyListShape shape;
    } cases[] = {
        {"dictionary at the limit", xmlPlist(xmlDictionary(kMaxPropertyListDictionaryEntries)),
         PropertyListShape::Readable},
        {"dictionary beyond the limit", xmlPlist(xmlDictionary(kMaxPropertyListDictionaryEntries + 1)),
         PropertyListShape::TooManyEntries},
        {"a few references", xmlPlist("<string>Tom &amp; Jerry &#169; &lt;2024&gt;</string>"),
         PropertyListShape::Readable},
        {"references in one long text", manyReferences, PropertyListShape::CostlyReferences},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(shapeOf(c.list), c.shape);
    }
}

/* Strings of plain text, about `bytes` of them. */
std::string plainXmlBody(size_t bytes)
{
    std::string body;
    while (body.size() < bytes) {
        body += "<string>plain text</string>";
    }
    return body;
}

/* Checks and parses the list as the file utilities do. */
void checkAndParse(const std::string& list)
{
    if (shapeOf(list) != PropertyListShape::Readable) {
        return;
    }
    plist_t root = nullptr;
    plist_from_memory(list.data(), static_cast<uint32_t>(list.size()), &root);
    plist_free(root);
}

// Compares CPU times, so it runs apart from the unit tests under the label
// stress: the margin (8x against hundreds without the limits) keeps it
// steady, but a loaded machine may still slow one side more than the other.
TEST(PropertyListShapeStress, WorstShapesWithinTheLimitsCostAboutWhatAPlainListDoes)
{
    // Each worst shape is about 2 MB; a plain array of strings of the same
    // size is its baseline. Without the limits the dictionaries, the
    // references and the shared objects cost hundreds of times more.
    auto plainXml = [](size_t bytes) { return xmlPlist("<array>" + plainXmlBody(bytes) + "</array>"); };
    // The most objects a binary list of that size holds without sharing.
    auto plainBinary = [](size_t bytes) {
        BinaryPlist list;
        std::vector<std::uint32_t> items;
        for (size_t i = 0; i < bytes / 9; ++i) {
            items.push_back(list.boolean(true));
        }
        return list.bytes(list.array(items));
    };
    std::string dictionaries = "<array>";
    while (dictionaries.size() < 2000000) {
        dictionaries += xmlDictionary(kMaxPropertyListDictionaryEntries);
    }
    dictionaries = xmlPlist(dictionaries + "</array>");
    // References right up to the work allowed: one text of as many "&amp;"
    // as the budget for the whole list permits (each moves the rest of it).
    std::string references = plainXmlBody(2000000);
    const double budget =
        static_cast<double>(references.size() * kReferenceWorkPerByte + kReferenceWorkAllowance);
    const size_t count = static_cast<size_t>(0.9 * std::sqrt(budget / 2.5));
    std::string text;
    for (size_t i = 0; i < count; ++i) {
        text += "&amp;";
    }
    references = xmlPlist("<array><string>" + text + "</string>" + references + "</array>");
    // The deepest path allowed, holding as many leaves as the size gives:
    // libplist compares each with every object above it.
    BinaryPlist deepAndWide;
    std::vector<std::uint32_t> leaves;
    for (size_t i = 0; i < 2000000 / 16; ++i) {
        leaves.push_back(deepAndWide.string("plain text"));
    }
    const std::string deep = deepAndWide.bytes(
        testsupport::nestBinary(deepAndWide, deepAndWide.array(leaves), kMaxPropertyListDepth - 1, false));
    // Sharing as far as it may go: every reference names one leaf.
    BinaryPlist sharing;
    const std::string shared =
        sharing.bytes(sharing.array(std::vector<std::uint32_t>(500000, sharing.boolean(true))));

    const struct {
        const char* name;
        std::string worst;
        std::string plain;
    } cases[] = {
        {"full dictionaries", dictionaries, plainXml(dictionaries.size())},
        {"references", references, plainXml(references.size())},
        {"deep and wide", deep, plainBinary(deep.size())},
        {"shared objects", shared, plainBinary(shared.size())},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(shapeOf(c.worst), PropertyListShape::Readable);
        EXPECT_LT(testsupport::costRatio([&] { checkAndParse(c.worst); }, [&] { checkAndParse(c.plain); }),
                  8.0);
    }
}

}  // namespace
