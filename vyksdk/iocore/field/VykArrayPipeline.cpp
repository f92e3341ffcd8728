#include "vyksdk/iocore/field/VykArrayPipeline.h"

#include "vyksdk/foundation/VykAlloc.h"
#include "vyksdk/foundation/platform/VykPlatformMemory.h"

#include <algorithm>
#include <new>

VykArrayPipeline::VykArrayPipeline(Work work, void* context) : mWork(work), mContext(context) {}

VykArrayPipeline::~VykArrayPipeline()
{
    {
        std::lock_guard<std::mutex> lock(mMutex);
        mStopping = true;
    }
    VykWorkerPool::Get().Withdraw(this);
}

size_t VykArrayPipeline::Add(void* item)
{
    // Workers read both lists under the lock; either may move as it grows.
    std::lock_guard<std::mutex> lock(mMutex);
    mState.push_back(kPending);
    mItems.push_back(item);
    return mBase + mState.size() - 1;
}

void VykArrayPipeline::SetLimit(size_t limit)
{
    size_t allowed = 0;
    {
        std::lock_guard<std::mutex> lock(mMutex);
        limit = std::min(limit, mBase + mState.size());
        if (limit <= mLimit)
            return;
        allowed = limit - std::max(mNext, mLimit);
        mLimit = limit;
    }
    // One call per item newly allowed: each starts one item at most.
    VykWorkerPool::Get().Post(this, allowed);
}

void VykArrayPipeline::Take(size_t index, bool run)
{
    std::unique_lock<std::mutex> lock(mMutex);
    if (index < mBase || index - mBase >= mState.size())
        return;
    uint8_t& state = mState[index - mBase];
    if (state == kPending && !run) {
        state = kDone;
        return;
    }
    if (state == kPending) {
        state = kRunning;
        void* item = mItems[index - mBase];
        lock.unlock();
        mWork(mContext, item);
        lock.lock();
        // The lists do not change under the consumer's own call.
        mState[index - mBase] = kDone;
        return;
    }
    mFinished.wait(lock, [&] { return mState[index - mBase] == kDone; });
}

void VykArrayPipeline::Forget(size_t end)
{
    std::lock_guard<std::mutex> lock(mMutex);
    while (mBase < end && !mState.empty() && mState.front() == kDone) {
        mState.pop_front();
        mItems.pop_front();
        ++mBase;
    }
    mNext = std::max(mNext, mBase);
}

void VykArrayPipeline::RunOne()
{
    std::unique_lock<std::mutex> lock(mMutex);
    while (!mStopping && mNext < mLimit) {
        const size_t index = mNext++;
        // Taken by the consumer meanwhile.
        if (mState[index - mBase] != kPending)
            continue;
        mState[index - mBase] = kRunning;
        void* item = mItems[index - mBase];
        lock.unlock();
        mWork(mContext, item);
        lock.lock();
        mState[index - mBase] = kDone;
        mFinished.notify_all();
        return;
    }
}

VykPipelineBlock::~VykPipelineBlock()
{
    VykRuntimeFree(mBytes);
}

void VykPipelineBlock::Release()
{
    VykRuntimeFree(mBytes);
    mBytes = nullptr;
    mCapacity = 0;
    mUsed = 0;
}

size_t VykPipelineBlock::Reserve(size_t size, size_t alignment)
{
    const size_t at = (mUsed + alignment - 1) & ~(alignment - 1);
    if (at < mUsed || size > SIZE_MAX - at)
        throw std::bad_alloc();
    if (at + size > mCapacity) {
        // Grown by half again at least, so that a few items settle its size.
        const size_t capacity = std::max(at + size, mCapacity + mCapacity / 2);
        auto* grown = static_cast<uint8_t*>(VykRuntimeRealloc(mBytes, capacity));
        if (!grown)
            throw std::bad_alloc();
        // A large block takes a fault per huge page when first touched.
        VykPlatformAdviseLargeBlock(grown, capacity);
        mBytes = grown;
        mCapacity = capacity;
    }
    mUsed = at + size;
    return at;
}
