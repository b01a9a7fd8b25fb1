#include <VerdlesPanel/framework/ReusableMessageObjects.h>

namespace {

std::size_t textBytes(const MessageObject& message)
{
    return message.targetType.capacity() + message.targetID.capacity() + message.targetVersion.capacity() +
           message.targetInstanceID.capacity() + message.sourceID.capacity() +
           message.sourceVersion.capacity() + message.sourceInstanceID.capacity() +
           message.requestID.capacity() + message.message.capacity() + message.xmlData.capacity();
}

}  // namespace

namespace verdles::detail {

ReusableMessageObjects::Lease::Lease(ReusableMessageObjects& pool) : owner(pool), leased(nullptr)
{
    std::vector<std::unique_ptr<MessageObject>>& kept = owner.objects;
    if (kept.size() == owner.leasesHeld) {
        kept.emplace_back();
    }
    std::unique_ptr<MessageObject>& slot = kept[owner.leasesHeld];
    if (!slot) {
        slot = std::make_unique<MessageObject>();
    }
    leased = slot.get();
    ++owner.leasesHeld;
}

ReusableMessageObjects::Lease::~Lease()
{
    --owner.leasesHeld;
    if (textBytes(*leased) > kKeptBytes) {
        owner.objects[owner.leasesHeld].reset();  // made again on its next lease
    }
}

}  // namespace verdles::detail
