/*
 * Answers queries for node transforms and property values at a given time from a cache private to
 * the calling thread. A query picks that cache, moves it to the time asked for, fetches the record
 * and evaluates it only when it is not valid or the caller forces it. The evaluation functions
 * here compute no values; that work is left to derived evaluators. Resetting and invalidating
 * reach into the caches of the other threads too, so they must run while no thread evaluates.
 */
#include "vyksdk/scene/animation/VykAnimEvaluator.h"

#include "vyksdk/scene/animation/VykAnimEvalThreadStates.h"
#include "vyksdk/scene/animation/VykAnimStack.h"
#include "vyksdk/scene/animation/VykTransformEvaluation.h"
#include "vyksdk/foundation/VykAlloc.h"
#include "vyksdk/foundation/VykTransformConstants.h"
#include "vyksdk/scene/document/VykScene.h"
#include "vyksdk/kernel/VykManager.h"

#include <cstring>
#include <new>

VYK_OBJECT_IMPLEMENT_ABSTRACT(VykAnimEvaluator)

namespace vyk_anim_evaluator_detail {

// What the node getters hand out for a null node.
const VykVector4 kZero;

// The manager's default evaluator when it exists; never makes one.
VykAnimEvaluator* FindDefaultEvaluator(VykManager* manager)
{
    return static_cast<VykAnimEvaluator*>(manager->FindDefaultEvaluator());
}
// Takes the pointer by reference and nulls it, so the destructor can repeat the deletions of
// Destruct without freeing anything twice.
template <typename T>
void Delete(T*& object)
{
    if (!object)
        return;
    object->~T();
    VykFree(object);
    object = nullptr;
}

// What is made here has to go back through Delete above, because the memory comes from VykMalloc
// and a plain delete would not match it.
template <typename T>
T* New()
{
    void* block = VykMalloc(sizeof(T));
    return new (block) T();
}
} // namespace vyk_anim_evaluator_detail

VykAnimEvaluator::VykAnimEvaluator(VykManager* manager, const char* name)
    : VykObject(manager, name)
{
}

VykAnimEvaluator::~VykAnimEvaluator()
{
    // Destruct frees the caches; this covers an evaluator destroyed without it.
    vyk_anim_evaluator_detail::Delete(mThreadStates);
    vyk_anim_evaluator_detail::Delete(mState);
}

// The thread that runs this becomes the owner of the thread set, which records the current thread
// id when it is built. That thread then works on mState directly, while others get caches of their
// own.
void VykAnimEvaluator::Construct(const VykObject* source)
{
    VykObject::Construct(source);
    if (!mState)
        mState = vyk_anim_evaluator_detail::New<VykAnimEvalState>();
    // Made here, on the thread that makes the evaluator, so that threads
    // reading at once find it made.
    if (!mThreadStates)
        mThreadStates = vyk_anim_evaluator_detail::New<ThreadStates>();
}

void VykAnimEvaluator::Destruct(bool recursive)
{
    // Under fast destruction the scenes may be gone already and forget nothing.
    if (!VykIsFastDestroy())
        VykScene::ReleaseFixedMemberEverywhere(this);
    // With both pointers null, a later query finds no cache and returns its fallback: null, the
    // identity matrix or the zero vector.
    vyk_anim_evaluator_detail::Delete(mThreadStates);
    vyk_anim_evaluator_detail::Delete(mState);
    VykObject::Destruct(recursive);
}

// An override has to set the valid flag itself, since GetNodeState does not. While the flag stays
// false, each query for the node evaluates it again.
void VykAnimEvaluator::EvaluateNodeState(VykNodeEvalState&, VykNode*, const VykTime&, int, bool) {}

void VykAnimEvaluator::EvaluatePropertyState(VykPropertyEvalState&, const VykProperty&, const VykTime&) {}

// SetTime clears valid but not localValid. An EvaluateNodeState that writes new values must
// therefore clear localValid or renew the matrix, or the one from the earlier time would be handed
// out.
void VykAnimEvaluator::EvaluateNodeLocalTransform(VykNodeEvalState& state, VykNode*, const VykTime&, int, bool)
{
    state.localValid = true;
}

VykAnimEvalState* VykAnimEvaluator::GetEvalState() const
{
    return mThreadStates ? mThreadStates->Of(mState, GetUniqueID()) : mState;
}

// A cache holds one time only. Queries at 10, 10 and 20 call SetTime for the first and the third,
// and going back to 10 evaluates everything asked for again.
VykAnimEvalState* VykAnimEvaluator::GetEvalState(const VykTime& time)
{
    VykAnimEvalState* cache = GetEvalState();
    if (cache && cache->GetTime().Get() != time.Get())
        cache->SetTime(time);
    return cache;
}

// A valid record is returned without comparing pivotSet or applyTarget with those it was evaluated
// with; a caller that changes them at the same time value passes force.
VykNodeEvalState* VykAnimEvaluator::GetNodeState(VykNode* node, const VykTime& time, int pivotSet, bool applyTarget,
                                                 bool force)
{
    VykAnimEvalState* cache = GetEvalState(time);
    if (!node || !cache)
        return nullptr;
    VykNodeEvalState* state = cache->GetNodeState(node);
    if (!state->valid || force)
        EvaluateNodeState(*state, node, time, pivotSet, applyTarget);
    return state;
}

// The reference points into the thread's record, which a later evaluation of the node overwrites
// in place. Copy the matrix to keep it across queries at different times.
const VykAffineMatrix& VykAnimEvaluator::GetNodeGlobalTransform(VykNode* node, const VykTime& time, int pivotSet,
                                                                bool applyTarget, bool force)
{
    const VykNodeEvalState* state = GetNodeState(node, time, pivotSet, applyTarget, force);
    return state ? state->globalTransform : VykAffineMatrixIdentity();
}

const VykAffineMatrix& VykAnimEvaluator::GetNodeLocalTransform(VykNode* node, const VykTime& time, int pivotSet,
                                                               bool applyTarget, bool force)
{
    VykNodeEvalState* state = GetNodeState(node, time, pivotSet, applyTarget, force);
    if (!state)
        return VykAffineMatrixIdentity();
    // Most callers ask only for global matrices: the local one is made here.
    if (!state->localValid)
        EvaluateNodeLocalTransform(*state, node, time, pivotSet, applyTarget);
    return state->localTransform;
}

const VykVector4& VykAnimEvaluator::GetNodeLocalTranslation(VykNode* node, const VykTime& time, int pivotSet,
                                                            bool applyTarget, bool force)
{
    const VykNodeEvalState* state = GetNodeState(node, time, pivotSet, applyTarget, force);
    return state ? state->localTranslation : vyk_anim_evaluator_detail::kZero;
}

const VykVector4& VykAnimEvaluator::GetNodeLocalRotation(VykNode* node, const VykTime& time, int pivotSet,
                                                         bool applyTarget, bool force)
{
    const VykNodeEvalState* state = GetNodeState(node, time, pivotSet, applyTarget, force);
    return state ? state->localRotation : vyk_anim_evaluator_detail::kZero;
}

const VykVector4& VykAnimEvaluator::GetNodeLocalScaling(VykNode* node, const VykTime& time, int pivotSet,
                                                        bool applyTarget, bool force)
{
    const VykNodeEvalState* state = GetNodeState(node, time, pivotSet, applyTarget, force);
    return state ? state->localScaling : vyk_anim_evaluator_detail::kZero;
}

VykPropertyEvalState* VykAnimEvaluator::GetPropertyState(const VykProperty& property, const VykTime& time,
                                                         bool force)
{
    VykAnimEvalState* cache = GetEvalState(time);
    if (!cache)
        return nullptr;
    VykPropertyEvalState* state = cache->GetPropertyState(property);
    if (!state->valid || force)
        EvaluatePropertyState(*state, property, time);
    return state;
}

// The holder belongs to the record and is destroyed with it on a reset, so callers must neither
// free it nor keep it.
VykPropertyValue* VykAnimEvaluator::GetPropertyValue(const VykProperty& property, const VykTime& time, bool force)
{
    VykPropertyEvalState* state = GetPropertyState(property, time, force);
    return state ? state->GetValue() : nullptr;
}

// Uses the cache without giving it a time, so the lookup leaves the valid flags of its records
// alone.
VykAnimCurveNode* VykAnimEvaluator::GetCurveNode(const VykProperty& property, VykAnimLayer* layer)
{
    VykAnimEvalState* cache = GetEvalState();
    return cache ? cache->GetCurveNode(property, layer) : nullptr;
}

VykAnimStack* VykAnimEvaluator::GetCurrentStack() const
{
    VykScene* scene = GetScene();
    return scene ? scene->GetCurrentAnimationStack() : nullptr;
}

// Clamps to the stack's local span, both ends included: with a span of 0 to 100, -5 gives 0, 130
// gives 100 and 40 stays. Without a current stack the answer is 0.
VykTime VykAnimEvaluator::ValidateTime(const VykTime& time) const
{
    const VykAnimStack* stack = GetCurrentStack();
    if (!stack)
        return VykTime(0);
    const VykTimeSpan span = stack->GetLocalTimeSpan();
    if (time.Get() < span.GetStart().Get())
        return span.GetStart();
    if (time.Get() > span.GetStop().Get())
        return span.GetStop();
    return time;
}

void VykAnimEvaluator::ResetOwnCache()
{
    if (mState)
        mState->Reset();
    // The lock taken by ForEach guards the list, not the caches in it, which their threads use
    // without locking.
    if (mThreadStates)
        mThreadStates->ForEach([](VykAnimEvalState* cache) { cache->Reset(); });
}

void VykAnimEvaluator::Reset()
{
    ResetOwnCache();
    VykManager* manager = GetManager();
    if (!manager)
        return;
    // Only an evaluator that already exists is reset: asking the manager
    // would create one during teardown.
    VykAnimEvaluator* fallback = vyk_anim_evaluator_detail::FindDefaultEvaluator(manager);
    // When this is the default evaluator, its caches were already emptied above.
    if (fallback && fallback != this)
        fallback->ResetOwnCache();
}

// Drops what the caches hold for this one property; node records keep their valid flags. Unlike
// Reset, it leaves the manager's default evaluator alone.
void VykAnimEvaluator::InvalidateProperty(const VykProperty& property)
{
    if (mState)
        mState->InvalidateProperty(property);
    if (mThreadStates)
        mThreadStates->ForEach([&](VykAnimEvalState* cache) { cache->InvalidateProperty(property); });
}
