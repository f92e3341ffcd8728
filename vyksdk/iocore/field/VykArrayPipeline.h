// A bounded pool of worker threads that runs the items of an ordered list
// ahead of the one thread that consumes them (a writer compressing arrays). Workers start items in list order, but only
// below a limit the consumer moves forward, so that the results held at any
// time stay bounded. The consumer takes items with Take: an item no worker
// has started yet is run there and then on the consumer's thread, so the
// consumer never waits for work queued behind others.
#pragma once

#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

class VykArrayPipeline
{
public:
    // The work of one item, on a worker or on the consumer's thread. It must
    // not throw; items touch only their own state.
    using Work = void (*)(void* context, void* item);

    // The workers the pool starts: the processors the process may use but
    // one, at least two and at most kMaxWorkers.
    static constexpr int kMaxWorkers = 8;
    static int WorkerCount();

    // No items yet; no item may start before SetLimit allows it. The workers
    // start with the first item allowed: a pipeline that never gets one
    // makes no thread.
    VykArrayPipeline(Work work, void* context);
    // Waits for the items running, starts no other one, joins the workers.
    ~VykArrayPipeline();
    VykArrayPipeline(const VykArrayPipeline&) = delete;
    VykArrayPipeline& operator=(const VykArrayPipeline&) = delete;

    // Workers may start the items below limit (never lowered; at most the count).
    void SetLimit(size_t limit);
    size_t GetLimit() const { return mLimit; }
    size_t GetCount() const { return mState.size(); }
    // Adds an item after the last one (for the consumer only): its index.
    // item is handed to the work as it is and must stay valid while it may run.
    size_t Add(void* item);
    // Returns once item index is finished, running it here when no worker
    // has started it; with run false such an item is marked finished without
    // running. Out of range: nothing.
    void Take(size_t index, bool run = true);

private:
    enum : uint8_t { kPending = 0, kRunning = 1, kDone = 2 };

    void RunWorker();
    void StartWorkers();

    Work mWork;
    void* mContext;
    std::mutex mMutex;
    std::condition_variable mStart;
    std::condition_variable mFinished;
    std::vector<uint8_t> mState;
    std::vector<void*> mItems;
    // The next item a worker looks at, and the first one none may start.
    size_t mNext = 0;
    size_t mLimit = 0;
    // Workers waiting for an item to start.
    size_t mIdle = 0;
    bool mStopping = false;
    std::vector<std::thread> mWorkers;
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

private:
    uint8_t* mBytes = nullptr;
    size_t mCapacity = 0;
    size_t mUsed = 0;
};

// The per-item state of a pipeline's window, made on the consumer's thread
// as needed and handed out again once an item is done with it.
template <typename Slot>
class VykSlotPool
{
public:
    Slot* Get()
    {
        if (mFree.empty()) {
            mAll.push_back(std::make_unique<Slot>());
            return mAll.back().get();
        }
        Slot* slot = mFree.back();
        mFree.pop_back();
        return slot;
    }
    void Put(Slot* slot)
    {
        if (slot)
            mFree.push_back(slot);
    }

private:
    std::vector<std::unique_ptr<Slot>> mAll;
    std::vector<Slot*> mFree;
};
