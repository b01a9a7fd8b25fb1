/*
 * Pins down who owns the text of a reply. A constant character array is passed on as the same
 * pointer with no release function, while text from a pointer, a writable array or a std::string
 * is copied on construction. Non-empty owned text leaves GetOutput as a heap copy together with
 * the function that frees it. Empty owned text needs no release.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include <VerdlesPanel/framework/ProcessMessageOutput.h>

namespace {

TEST(ProcessMessageOutput, LiteralGoesOutUnchangedWithoutRelease)
{
    static const char kText[] = "Success";
    const ProcessMessageOutput output(kText);
    // Starts out non-null to show that GetOutput clears the slot and does not merely leave it
    // alone.
    ReleaseOutputFn release = &releaseOutputString;
    // Both sides are char pointers, so this compares addresses and proves that nothing was copied.
    EXPECT_EQ(output.GetOutput(&release), kText);
    EXPECT_EQ(release, nullptr);

    static const char kEmpty[] = "";
    const ProcessMessageOutput emptyLiteral(kEmpty);
    release = &releaseOutputString;
    EXPECT_EQ(emptyLiteral.GetOutput(&release), kEmpty);
    EXPECT_EQ(release, nullptr);
}

TEST(ProcessMessageOutput, APointerOrAWritableArrayIsCopiedAtOnce)
{
    std::string text = "<reply>first</reply>";
    char buffer[] = "<reply>buffer</reply>";
    const char* nothing = nullptr;
    const ProcessMessageOutput fromPointer(text.c_str());
    const ProcessMessageOutput fromBuffer(buffer);
    const ProcessMessageOutput fromNull(nothing);
    // Changing both sources after construction would show through in an output that had kept a
    // pointer to them.
    text.assign("<reply>overwritten, longer than before</reply>");
    buffer[1] = 'X';
    EXPECT_EQ(fromPointer.staticOutput, nullptr);
    EXPECT_EQ(fromPointer.GetOutputStr(), "<reply>first</reply>");
    EXPECT_EQ(fromBuffer.staticOutput, nullptr);
    EXPECT_EQ(fromBuffer.GetOutputStr(), "<reply>buffer</reply>");
    EXPECT_FALSE(fromNull.HasOutputData());
}

TEST(ProcessMessageOutput, EmptyOwnedTextGivesStaticEmptyReply)
{
    for (const ProcessMessageOutput& output : {ProcessMessageOutput(), ProcessMessageOutput(std::string())}) {
        ReleaseOutputFn release = &releaseOutputString;
        const char* text = output.GetOutput(&release);
        ASSERT_NE(text, nullptr);
        EXPECT_STREQ(text, "");
        EXPECT_EQ(release, nullptr);
    }
}

TEST(ProcessMessageOutput, OwnedTextIsAHeapCopyReleasedByTheLibrary)
{
    const std::string owned("<reply>\xC3\xA9</reply>");
    const ProcessMessageOutput output(owned);
    ReleaseOutputFn release = nullptr;
    const char* text = output.GetOutput(&release);
    ASSERT_NE(text, owned.c_str());
    // The extra byte takes in the terminating zero, which a C caller relies on.
    EXPECT_EQ(std::memcmp(text, owned.c_str(), owned.size() + 1), 0);
    ASSERT_EQ(release, &releaseOutputString);
    EXPECT_TRUE(release(text));  // ASan reports a leak or a bad free otherwise
    EXPECT_TRUE(releaseOutputString(nullptr));
}

TEST(ProcessMessageOutput, WithoutAnOutSlotOwnedTextsCannotBeHandedOver)
{
    // With no slot for the release function the caller could not free a heap copy, so it gets an
    // empty text; a literal needs no release and still goes out.
    EXPECT_STREQ(ProcessMessageOutput(std::string("x")).GetOutput(nullptr), "");
    EXPECT_STREQ(ProcessMessageOutput("lit").GetOutput(nullptr), "lit");
}

TEST(ProcessMessageOutput, DataAndStringPreferANonEmptyLiteral)
{
    struct Case {
        const char* literal;
        std::string owned;
        bool hasData;
        std::string str;
    };
    // An empty literal counts as absent: "" with "own" gives "own", whereas "lit" with "own" gives
    // "lit".
    const Case cases[] = {
        {nullptr, "", false, ""}, {"", "", false, ""},         {"", "own", true, "own"},
        {"lit", "", true, "lit"}, {"lit", "own", true, "lit"}, {nullptr, "own", true, "own"},
    };
    for (const Case& c : cases) {
        ProcessMessageOutput output(c.owned);
        // Set directly so that a literal and an owned text can be present together.
        output.staticOutput = c.literal;
        EXPECT_EQ(output.HasOutputData(), c.hasData) << (c.literal ? c.literal : "null") << "/" << c.owned;
        EXPECT_EQ(output.GetOutputStr(), c.str);
    }
}

}  // namespace
