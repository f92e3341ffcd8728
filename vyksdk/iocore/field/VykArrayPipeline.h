// The items of an ordered list run ahead of the one thread that consumes
// them (a writer compressing arrays), on the process's worker pool. Workers
// start items in list order, but only below a limit the consumer moves
// forward, so that the results held at any time stay bounded. The consumer
// takes items with Take: an item no worker has started yet is run there and
// then on the consumer's thread, so the consumer never waits for work queued
// behind others.
#pragma once

#include "vyksdk/iocore/field/VykWorkerPool.h"

#include <algorithm>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <memory>
#include <mutex>
#include <vector>

class VykArrayPipeline final : private VykPoolTask
{
public:
    // The work of one item, on a worker or on the consumer's thread. It must
    // not throw; items touch only their own state.
    using Work = void (*)(void* context, void* item);

    // The workers of the process's pool.
    static int WorkerCount() { return VykWorkerPool::WorkerCount(); }

    // No items yet; no item may start before SetLimit allows it. The pool's
    // workers start with the first item a pipeline allows.
    VykArrayPipeline(Work work, void* context);
    // Waits for the items running and starts no other one.
    ~VykArrayPipeline();
    VykArrayPipeline(const VykArrayPipeline&) = delete;
    VykArrayPipeline& operator=(const VykArrayPipeline&) = delete;

    // Workers may start the items below limit (never lowered; at most the count).
    void SetLimit(size_t limit);
    size_t GetLimit() const { return mLimit; }
    size_t GetCount() const { return mBase + mState.size(); }
    // Adds an item after the last one (for the consumer only): its index.
    // item is handed to the work as it is and must stay valid while it may run.
    size_t Add(void* item);
    // Returns once item index is finished, running it here when no worker
    // has started it; with run false such an item is marked finished without
    // running. Out of range or forgotten: nothing.
    void Take(size_t index, bool run = true);
    // The items below end are taken: the pipeline forgets them, so that its
    // lists hold only the items still ahead.
    void Forget(size_t end);

private:
    enum : uint8_t { kPending = 0, kRunning = 1, kDone = 2 };

    // One call posted to the pool: starts the next item allowed, if any.
    void RunOne() override;

    Work mWork;
    void* mContext;
    std::mutex mMutex;
    std::condition_variable mFinished;
    // The states and items from index mBase on.
    std::deque<uint8_t> mState;
    std::deque<void*> mItems;
    size_t mBase = 0;
    // The next item a worker looks at, and the first one none may start.
    size_t mNext = 0;
    size_t mLimit = 0;
    bool mStopping = false;
};

// A block of bytes that the items of a pipeline use in turn, kept from one
// to the next so that the memory is touched once rather than per item. It
// grows through the run-time allocator: workers never call the allocation
// hooks, which need not be thread-safe.
class VykPipelineBlock
{
public:
    VykPipelineBlock() = default;
    VykPipelineBlock(const VykPipelineBlock&) = delete;
    VykPipelineBlock& operator=(const VykPipelineBlock&) = delete;
    ~VykPipelineBlock();

    // Room for size bytes past the used ones, at a boundary of alignment
    // (a power of two): their offset. The block may move. Raises
    // std::bad_alloc when it cannot grow.
    size_t Reserve(size_t size, size_t alignment = 8);
    // The first used bytes are kept; 0 empties the block for the next item.
    void SetUsed(size_t used) { mUsed = used; }
    size_t GetUsed() const { return mUsed; }
    uint8_t* Get() const { return mBytes; }
    size_t GetCapacity() const { return mCapacity; }
    // Frees the bytes; the block is empty.
    void Release();

private:
    uint8_t* mBytes = nullptr;
    size_t mCapacity = 0;
    size_t mUsed = 0;
};

// The per-item state of pipelines, kept across them (and their threads) so
// that the memory of its blocks is touched once rather than per write. A
// Slot tells the bytes it keeps (KeptBytes) and can give them up (Trim);
// slots handed back while the free ones keep a budget's worth give up
// their memory first.
template <typename Slot>
class VykSlotPool
{
public:
    explicit VykSlotPool(uint64_t budget) : mBudget(budget) {}

    // A free slot, the one keeping the fewest bytes of those keeping at
    // least need (else the one keeping most), or a new one. Raises
    // std::bad_alloc when none can be made.
    Slot* Get(uint64_t need)
    {
        std::lock_guard<std::mutex> lock(mMutex);
        if (mFree.empty()) {
            mAll.push_back(std::make_unique<Slot>());
            return mAll.back().get();
        }
        size_t best = 0;
        for (size_t i = 1; i < mFree.size(); ++i) {
            const uint64_t kept = mFree[i]->KeptBytes();
            const uint64_t bestKept = mFree[best]->KeptBytes();
            if (bestKept < need ? kept > bestKept : kept >= need && kept < bestKept)
                best = i;
        }
        Slot* slot = mFree[best];
        mFree[best] = mFree.back();
        mFree.pop_back();
        mKept -= std::min(mKept, slot->KeptBytes());
        return slot;
    }
    void Put(Slot* slot)
    {
        if (!slot)
            return;
        std::lock_guard<std::mutex> lock(mMutex);
        if (mKept + slot->KeptBytes() > mBudget)
            slot->Trim();
        mKept += slot->KeptBytes();
        mFree.push_back(slot);
    }

private:
    std::mutex mMutex;
    uint64_t mBudget;
    // The bytes the free slots keep.
    uint64_t mKept = 0;
    std::vector<std::unique_ptr<Slot>> mAll;
    std::vector<Slot*> mFree;
};
