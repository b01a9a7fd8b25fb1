/*
 * Checks that MessageStruct has the same memory layout when compiled as C and as C++. The C side
 * reports its offsets through a function with C linkage, and the test computes the same list
 * itself. The two lists are compared first, then the C++ one is held against fixed numbers.
 */
#include <gtest/gtest.h>

#include <cstddef>
#include <vector>

#include <VerdlesPanel/framework/PluginInterface.h>

extern "C" {
size_t verdles_c_message_offsets(size_t* offsets, size_t capacity);
}

namespace {

TEST(PluginInterface, CAndCppAgreeOnTheMessageRecord)
{
    const std::vector<size_t> cpp = {
        offsetof(MessageStruct, structVersion),    offsetof(MessageStruct, targetType),
        offsetof(MessageStruct, targetID),         offsetof(MessageStruct, targetVersion),
        offsetof(MessageStruct, targetInstanceID), offsetof(MessageStruct, sourceID),
        offsetof(MessageStruct, sourceVersion),    offsetof(MessageStruct, sourceInstanceID),
        offsetof(MessageStruct, message),          offsetof(MessageStruct, xmlData),
        offsetof(MessageStruct, isAsync),          offsetof(MessageStruct, enableLog),
        offsetof(MessageStruct, mainThread),       offsetof(MessageStruct, requestID),
        offsetof(MessageStruct, isMsgExternal),    sizeof(MessageStruct)};
    std::vector<size_t> c(32, 0);
    // The returned count trims the 32 slots to the 16 written, so a list of another length also
    // fails the comparison.
    c.resize(verdles_c_message_offsets(c.data(), c.size()));
    EXPECT_EQ(c, cpp);
    // On this 64-bit platform: nine texts after a padded version word,
    // three flags, the request id, the last flag.
    EXPECT_EQ(cpp, (std::vector<size_t>{0, 8, 16, 24, 32, 40, 48, 56, 64, 72, 80, 81, 82, 88, 96, 104}));
}

}  // namespace
