/*
 * Picks the evaluation cache for the calling thread. The thread that built the set gets the cache
 * passed in, without a lock; another thread tries its memo, then searches the locked list and adds
 * a cache if it has none.
 */
#include "vyksdk/scene/animation/VykAnimEvalThreadStates.h"

#include "vyksdk/foundation/VykAlloc.h"

#include <new>

namespace vyk_anim_eval_thread_states_detail {

// The cache the calling thread used last, and whose evaluator it serves.
struct Memo {
    uint64_t evaluatorId = 0;
    VykAnimEvalState* state = nullptr;
};
thread_local Memo tLastUsed;

} // namespace vyk_anim_eval_thread_states_detail

VykAnimEvaluator::ThreadStates::~ThreadStates()
{
    for (const auto& entry : mStates) {
        entry.second->~VykAnimEvalState();
        VykFree(entry.second);
    }
}

VykAnimEvalState* VykAnimEvaluator::ThreadStates::Of(VykAnimEvalState* own, uint64_t evaluatorId)
{
    using vyk_anim_eval_thread_states_detail::tLastUsed;
    const std::thread::id self = std::this_thread::get_id();
    if (self == mOwner)
        return own;
    // The memo holds one evaluator, so a thread that alternates between two goes through the lock
    // each time. The zero test keeps an unfilled memo from returning its null state.
    if (tLastUsed.evaluatorId == evaluatorId && evaluatorId != 0)
        return tLastUsed.state;
    const std::lock_guard<std::mutex> hold(mLock);
    VykAnimEvalState* state = nullptr;
    for (const auto& entry : mStates) {
        if (entry.first == self)
            state = entry.second;
    }
    if (!state) {
        void* block = VykMalloc(sizeof(VykAnimEvalState));
        state = new (block) VykAnimEvalState();
        mStates.emplace_back(self, state);
        mAny.store(true, std::memory_order_release);
    }
    tLastUsed = {evaluatorId, state};
    return state;
}
