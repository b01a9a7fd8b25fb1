/*
 * Checks the dictionary lookup on two levels: a table of small texts given straight to the text
 * lookup, then a real file written, queried and removed to see how much of it is read. In both, an
 * empty string is the answer for a key that is not found, so a key with an empty value gives the
 * same result as an absent one.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>

#include "tools/verdles-host/player/DictionaryFile.h"

namespace {

using VerdlesHost::LookUpDictionaryFile;
using VerdlesHost::LookUpDictionaryText;

TEST(DictionaryFile, FindsTheFirstEntryOfAKey)
{
    struct Case {
        const char* content;
        const char* key;
        const char* text;
    };
    const Case cases[] = {
        {"$$$/A/Title=Titolo\n", "$$$/A/Title", "Titolo"},
        {"# $$$/A/Title=comment\r\n\n$$$/A/Title=Titolo\r\n", "$$$/A/Title",
         "Titolo"},                       // CR LF, comment, blank
        {"k=a=b\nk=second", "k", "a=b"},  // first "=", first entry
        {"k=last line without end", "k", "last line without end"},
        {"key=x\n", "k", ""},    // a prefix is not the key
        {"k\nk2=y\n", "k", ""},  // no "="
        {"=empty key\n", "", "empty key"},
        {"a=b=c\n", "a=b", ""},  // no key holds an "="
        {"k=\n", "k", ""},
    };
    for (const Case& each : cases) {
        EXPECT_EQ(LookUpDictionaryText(each.content, each.key), each.text) << each.content;
    }
}

TEST(DictionaryFile, ReadsOnlyTheStartOfAHugeFile)
{
    const std::string path = std::string(VERDLES_TOOL_TEST_OUTPUT) + "/huge.dat";
    {
        std::ofstream file(path, std::ios::binary);
        // The filler alone is as long as the limit, so "far" starts beyond it whatever value the
        // constant has, while "near" lies in the first bytes.
        file << "near=inside\n" << std::string(VerdlesHost::kMaxDictionaryBytes, 'x') << "\nfar=outside\n";
    }
    EXPECT_EQ(LookUpDictionaryFile(path, "near"), "inside");
    EXPECT_EQ(LookUpDictionaryFile(path, "far"), "");
    EXPECT_EQ(LookUpDictionaryFile(path + ".missing", "near"), "");
    std::remove(path.c_str());
}

}  // namespace
