#include "vyksdk/iocore/field/VykArrayPipeline.h"

#include "vyksdk/foundation/VykAlloc.h"
#include "vyksdk/foundation/platform/VykPlatformCpu.h"

#include <algorithm>
#include <new>

int VykArrayPipeline::WorkerCount()
{
    // One processor the process may use is left to the consumer.
    return std::clamp(VykPlatformUsableCpuCount() - 1, 2, kMaxWorkers);
}

VykArrayPipeline::VykArrayPipeline(Work work, void* context) : mWork(work), mContext(context) {}

void VykArrayPipeline::StartWorkers()
{
    const int workers = WorkerCount();
    mWorkers.reserve(static_cast<size_t>(workers));
    for (int i = 0; i < workers; ++i) {
        try {
            mWorkers.emplace_back([this] { RunWorker(); });
        } catch (...) {
            // Fewer workers (or none): the consumer runs what they do not.
            break;
        }
    }
}

VykArrayPipeline::~VykArrayPipeline()
{
    {
        std::lock_guard<std::mutex> lock(mMutex);
        mStopping = true;
    }
    mStart.notify_all();
    for (std::thread& worker : mWorkers)
        worker.join();
}

size_t VykArrayPipeline::Add(void* item)
{
    // Workers read both lists under the lock; either may move as it grows.
    std::lock_guard<std::mutex> lock(mMutex);
    mState.push_back(kPending);
    mItems.push_back(item);
    return mState.size() - 1;
}

void VykArrayPipeline::SetLimit(size_t limit)
{
    limit = std::min(limit, mState.size());
    if (limit > mLimit && mWorkers.empty())
        StartWorkers();
    size_t wake = 0;
    {
        std::lock_guard<std::mutex> lock(mMutex);
        if (limit <= mLimit)
            return;
        wake = std::min(mIdle, limit - std::max(mNext, mLimit));
        mLimit = limit;
    }
    // Waking a thread costs the consumer a system call: only idle workers
    // are woken, no more than there are items for them.
    if (wake == 1)
        mStart.notify_one();
    else if (wake > 1)
        mStart.notify_all();
}

void VykArrayPipeline::Take(size_t index, bool run)
{
    std::unique_lock<std::mutex> lock(mMutex);
    if (index >= mState.size())
        return;
    if (mState[index] == kPending && !run) {
        mState[index] = kDone;
        return;
    }
    if (mState[index] == kPending) {
        mState[index] = kRunning;
        void* item = mItems[index];
        lock.unlock();
        mWork(mContext, item);
        lock.lock();
        mState[index] = kDone;
        return;
    }
    mFinished.wait(lock, [&] { return mState[index] == kDone; });
}

void VykArrayPipeline::RunWorker()
{
    std::unique_lock<std::mutex> lock(mMutex);
    for (;;) {
        ++mIdle;
        mStart.wait(lock, [&] { return mStopping || mNext < mLimit; });
        --mIdle;
        if (mStopping)
            return;
        const size_t index = mNext++;
        // Taken by the consumer meanwhile.
        if (mState[index] != kPending)
            continue;
        mState[index] = kRunning;
        void* item = mItems[index];
        lock.unlock();
        mWork(mContext, item);
        lock.lock();
        mState[index] = kDone;
        mFinished.notify_all();
    }
}

VykPipelineBlock::~VykPipelineBlock()
{
    VykRuntimeFree(mBytes);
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
        mBytes = grown;
        mCapacity = capacity;
    }
    mUsed = at + size;
    return at;
}
