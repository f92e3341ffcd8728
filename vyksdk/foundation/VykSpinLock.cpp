#include "vyksdk/foundation/VykSpinLock.h"

#include "vyksdk/foundation/VykAtomic.h"
#include "vyksdk/foundation/platform/VykPlatformTime.h"

#include <atomic>

namespace vyk_spin_lock_detail {

void TakeFlag(int64_t* flag)
{
    while (VykAtomicTestAndSet(flag) != 0)
        VykPlatformSleep(0);
}

void ReleaseFlag(int64_t* flag)
{
    std::atomic_ref<int64_t>(*flag).store(0, std::memory_order_release);
}

// The head is read without the flag by Pop's empty test, so every access to it
// is atomic; the flag already orders the accesses made while it is held.
void* LoadHead(void** head)
{
    return std::atomic_ref<void*>(*head).load(std::memory_order_relaxed);
}

void StoreHead(void** head, void* block)
{
    std::atomic_ref<void*>(*head).store(block, std::memory_order_relaxed);
}

} // namespace vyk_spin_lock_detail

void VykSpinLock::Lock()
{
    vyk_spin_lock_detail::TakeFlag(&mFlag);
}

void VykSpinLock::Unlock()
{
    vyk_spin_lock_detail::ReleaseFlag(&mFlag);
}

void VykSpinStack::LockFlag()
{
    vyk_spin_lock_detail::TakeFlag(&mFlag);
}

void VykSpinStack::UnlockFlag()
{
    vyk_spin_lock_detail::ReleaseFlag(&mFlag);
}

void VykSpinStack::Push(void* block)
{
    if (!block)
        return;
    LockFlag();
    PushUnlocked(block);
    UnlockFlag();
}

void* VykSpinStack::Pop()
{
    if (!vyk_spin_lock_detail::LoadHead(&mHead))
        return nullptr;
    LockFlag();
    void* block = PopUnlocked();
    UnlockFlag();
    return block;
}

void VykSpinStack::PushUnlocked(void* block)
{
    if (!block)
        return;
    *static_cast<void**>(block) = vyk_spin_lock_detail::LoadHead(&mHead);
    vyk_spin_lock_detail::StoreHead(&mHead, block);
}

void* VykSpinStack::PopUnlocked()
{
    void* block = vyk_spin_lock_detail::LoadHead(&mHead);
    if (!block)
        return nullptr;
    vyk_spin_lock_detail::StoreHead(&mHead, *static_cast<void**>(block));
    return block;
}
