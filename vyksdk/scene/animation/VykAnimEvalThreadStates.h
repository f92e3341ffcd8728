// The evaluation caches an evaluator keeps for the threads other than the one
// that made it: one per thread, made on the thread's first request and kept
// (emptied by a reset) until the evaluator goes, so that the references a
// thread was handed stay its own. A thread finds its cache under a lock once,
// then through a one-entry memo of its own.
#pragma once

#include "vyksdk/scene/animation/VykAnimEvalState.h"
#include "vyksdk/scene/animation/VykAnimEvaluator.h"

#include <atomic>
#include <cstdint>
#include <mutex>
#include <thread>
#include <utility>
#include <vector>

class VykAnimEvaluator::ThreadStates
{
public:
    ThreadStates() = default;
    // Frees the caches.
    ~ThreadStates();
    ThreadStates(const ThreadStates&) = delete;
    ThreadStates& operator=(const ThreadStates&) = delete;

    // The calling thread's cache: own for the thread that made the set, else
    // the thread's own one, made when missing. evaluatorId (never 0) keys the
    // thread's memo: an id is never given to another object.
    VykAnimEvalState* Of(VykAnimEvalState* own, uint64_t evaluatorId);

    // Calls visit with each other thread's cache. Only while no thread
    // evaluates with this evaluator (writes to a scene are made alone).
    template <typename Visit>
    void ForEach(Visit visit)
    {
        if (!mAny.load(std::memory_order_acquire))
            return;
        const std::lock_guard<std::mutex> hold(mLock);
        for (const auto& entry : mStates)
            visit(entry.second);
    }

private:
    const std::thread::id mOwner = std::this_thread::get_id();
    std::mutex mLock;
    std::vector<std::pair<std::thread::id, VykAnimEvalState*>> mStates;
    std::atomic<bool> mAny{false};
};
