// The record writer against the tree it stands in for: the same calls on
// an XMLParser document give the same bytes, and what the tree would leave
// out makes the writer refuse.
#include <VerdlesPanel/utils/XMLParser.h>
#include <VerdlesPanel/utils/XMLRecordWriter.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using PelixUtils::XMLParser;
using PelixUtils::XMLRecordWriter;

/* One call of a record's writing, applied to the writer or to a tree. */
struct Step {
    // How many opened elements stay open around this step: 0 writes straight under the root, 1
    // inside the element last opened at depth 0.
    std::size_t depth;
    std::string name;
    std::string text;
    bool opens;  // an element for children instead of a text element
};

std::string TreeText(const char* root, const std::vector<Step>& steps)
{
    XMLParser xml;
    void* node = nullptr;
    // This helper returns a value, so it can use only EXPECT checks: a fatal ASSERT returns
    // without one and would not compile here.
    EXPECT_TRUE(xml.initWithRootElement(root) && xml.getRootNode(node));
    std::vector<void*> open{node};
    for (const Step& step : steps) {
        // Entry 0 is the root, so keeping depth + 1 entries leaves the parent of this step at the
        // back. Depth 0 cuts the list down to the root, which closes whatever was open.
        open.resize(step.depth + 1);
        void* made = nullptr;
        EXPECT_TRUE(xml.addChildToNode(step.name, step.text, open.back(), made));
        if (step.opens) {
            open.push_back(made);
        }
    }
    std::string text;
    EXPECT_TRUE(xml.getXMLString(text));
    return text;
}

bool WriterText(const char* root, const std::vector<Step>& steps, std::string& text)
{
    XMLRecordWriter out(root);
    for (const Step& step : steps) {
        if (step.opens) {
            out.openElement(step.depth, step.name.c_str());
        } else {
            out.addText(step.depth, step.name, step.text);
        }
    }
    // Only the result of finish is handed back, so a step that cannot be written has to show
    // there.
    return out.finish(text);
}

struct RecordCase {
    const char* what;
    std::vector<Step> steps;
};

TEST(XMLRecordWriter, WritesTheBytesOfTheSameTree)
{
    std::vector<Step> deep;
    // Opens 34 levels at depths 0 to 33, which puts "leaf" inside the last of them, past the 30
    // levels. "back" at depth 2 then keeps two elements open and closes 32 at once.
    for (std::size_t depth = 0; depth < 34; ++depth) {
        deep.push_back({depth, "level", "", true});
    }
    deep.push_back({34, "leaf", "x", false});
    deep.push_back({2, "back", "up", false});
    const std::vector<RecordCase> cases = {
        {"no children", {}},
        {"texts, empty texts and escaping",
         {{0, "title", "a < b && c > d\r\n", false},
          {0, "empty", "", false},
          {0, "quotes", "\"'\t\xC3\xA9\xE2\x82\xAC", false}}},
        {"nested blocks, empty and filled",
         {{0, "type", "alert", false},
          {0, "messages", "", true},
          {1, "message", "", true},
          {2, "heading", "h", false},
          {1, "message", "", true},
          {1, "none", "", true},
          {0, "okText", "OK", false},
          {0, "tail", "", true}}},
        {"indentation stops at 30 levels", deep},
    };
    for (const RecordCase& c : cases) {
        SCOPED_TRACE(c.what);
        std::string written;
        ASSERT_TRUE(WriterText("Record", c.steps, written));
        EXPECT_EQ(written, TreeText("Record", c.steps));
    }
}

TEST(XMLRecordWriter, RefusesWhatItCannotWriteAsTheTreeDoes)
{
    // The NUL case gives its length, since a string made from the bare literal would end at "a".
    // In the last case one element is open, so depths 0 and 1 have a parent and 2 has none.
    const std::vector<RecordCase> cases = {
        {"a name that is not XML", {{0, "ok", "1", false}, {0, "1bad", "x", false}}},
        {"a name with a NUL inside", {{0, std::string("a\0b", 3), "x", false}}},
        {"a prefixed name, which nothing in a record binds", {{0, "p:x", "v", false}}},
        {"text that is not XML character data", {{0, "bell", "\x07", false}}},
        {"bytes that are not UTF-8", {{0, "latin", "\xE9t\xE9", false}}},
        {"a depth with no open element", {{0, "open", "", true}, {2, "orphan", "x", false}}},
    };
    for (const RecordCase& c : cases) {
        SCOPED_TRACE(c.what);
        // Filled beforehand to show that a refusal leaves the caller's string as it was.
        std::string written = "untouched";
        EXPECT_FALSE(WriterText("Record", c.steps, written));
        EXPECT_EQ(written, "untouched");
    }
}

}  // namespace
