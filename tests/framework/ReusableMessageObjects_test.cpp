// Kept message objects: one per nesting depth, reused once a lease ends,
// and large buffers given up once a small message has used them.
#include <gtest/gtest.h>

#include <string>

#include <VerdlesPanel/framework/ReusableMessageObjects.h>

using verdles::detail::ReusableMessageObjects;

namespace {

TEST(ReusableMessageObjects, NestedLeasesGetTheirOwnObjectAndEndedOnesAreReused)
{
    ReusableMessageObjects kept;
    MessageObject* outer = nullptr;
    {
        ReusableMessageObjects::Lease first(kept);
        outer = &first.object();
        outer->xmlData = std::string(1000, 'x');
        {
            ReusableMessageObjects::Lease nested(kept);
            EXPECT_NE(&nested.object(), outer);
            nested.object().xmlData = "inner";
        }
        EXPECT_EQ(outer->xmlData, std::string(1000, 'x'));  // the nested call did not touch it
    }
    ReusableMessageObjects::Lease again(kept);
    EXPECT_EQ(&again.object(), outer);
    EXPECT_GE(again.object().xmlData.capacity(), 1000u);  // its buffer is kept
}

TEST(ReusableMessageObjects, ALargePayloadsBuffersServeTheNextLargeOneAndGoAfterASmallOne)
{
    ReusableMessageObjects kept;
    const std::string large(ReusableMessageObjects::kKeptBytes + 1, 'x');
    const char* buffer = nullptr;
    {
        ReusableMessageObjects::Lease lease(kept);
        lease.object().xmlData = large;
        buffer = lease.object().xmlData.data();
    }
    {
        ReusableMessageObjects::Lease lease(kept);
        EXPECT_EQ(lease.object().xmlData.data(), buffer);  // kept for the next large payload
        lease.object().xmlData = "small";
    }
    ReusableMessageObjects::Lease after(kept);
    EXPECT_LT(after.object().xmlData.capacity(), ReusableMessageObjects::kKeptBytes);
}

}  // namespace
