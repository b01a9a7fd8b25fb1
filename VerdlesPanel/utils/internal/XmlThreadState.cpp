#include <VerdlesPanel/utils/internal/XmlThreadState.h>

namespace verdles::detail {

namespace {

// Plain data, constant-initialised: no constructor or destructor runs for
// it on any thread, so nothing is registered with the C runtime.
struct ThreadSlot {
    XmlThreadState* state;
    unsigned uses;
    bool kept;
};

thread_local ThreadSlot slot = {nullptr, 0, false};

void releaseIfUnused() noexcept
{
    if (slot.uses == 0 && !slot.kept && slot.state != nullptr) {
        XmlThreadState* state = slot.state;
        slot.state = nullptr;
        delete state;
    }
}

}  // namespace

XmlThreadState& XmlThreadState::current()
{
    if (slot.state == nullptr) {
        slot.state = new XmlThreadState();
    }
    return *slot.state;
}

void XmlThreadState::addUse() noexcept
{
    ++slot.uses;
}

void XmlThreadState::dropUse() noexcept
{
    if (slot.uses > 0) {
        --slot.uses;
    }
    releaseIfUnused();
}

void XmlThreadState::keepOnThisThread(bool keep) noexcept
{
    slot.kept = keep;
    releaseIfUnused();
}

bool XmlThreadState::existsOnThisThread() noexcept
{
    return slot.state != nullptr;
}

}  // namespace verdles::detail
