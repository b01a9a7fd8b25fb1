// Kept message objects: one per nesting depth, reused once a lease ends,
// and not kept when a large payload passed through.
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

TEST(ReusableMessageObjects, AnObjectHoldingALargePayloadIsNotKept)
{
    ReusableMessageObjects kept;
    {
        ReusableMessageObjects::Lease lease(kept);
        lease.object().xmlData.assign(ReusableMessageObjects::kKeptBytes + 1, 'x');
    }
    ReusableMessageObjects::Lease after(kept);
    EXPECT_LT(after.object().xmlData.capacity(), ReusableMessageObjects::kKeptBytes);
}

}  // namespace
