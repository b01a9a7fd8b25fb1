#include <VerdlesPanel/framework/ReusableMessageObjects.h>

namespace {

std::size_t textSizes(const MessageObject& message)
{
    return message.targetType.size() + message.targetID.size() + message.targetVersion.size() +
           message.targetInstanceID.size() + message.sourceID.size() + message.sourceVersion.size() +
           message.sourceInstanceID.size() + message.requestID.size() + message.message.size() +
           message.xmlData.size();
}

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
    // Large buffers stay while large messages keep coming (dropping them
    // would make every such message pay for new buffers, page by page)
    // and go once a message that fits the limit has used them.
    if (textBytes(*leased) > kKeptBytes && textSizes(*leased) <= kKeptBytes) {
        owner.objects[owner.leasesHeld].reset();  // made again on its next lease
    }
}

}  // namespace verdles::detail
