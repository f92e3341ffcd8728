// The parts of the evaluator base that read nodes: invalidating a node and
// what depends on it, and the inverse of node evaluation.
#include "vyksdk/scene/animation/VykAnimEvaluator.h"

#include "vyksdk/scene/animation/VykAnimEvalThreadStates.h"

#include "vyksdk/scene/animation/VykTransformEvaluation.h"
#include "vyksdk/foundation/VykArray.h"
#include "vyksdk/scene/nodes/VykNode.h"

namespace vyk_anim_evaluator_nodes_detail {

// Calls visit with every node whose look-at or up-vector target is the node:
// their look-at frames follow its global transform.
template <typename Visit>
void ForEachTargetHolder(const VykNode* node, Visit visit)
{
    const VykProperty& root = node->GetRootProperty();
    const int count = root.GetDstCount();
    for (int i = 0; i < count; ++i) {
        const VykProperty destination = root.GetDst(i);
        VykObject* owner = destination.GetOwner();
        if (!owner || owner == node || !owner->GetClassId().Is(VykNode::ClassId))
            continue;
        VykNode* holder = static_cast<VykNode*>(owner);
        const VykNodeProperties& properties = holder->GetNodeProperties();
        if (destination == properties[VykNodeProperty::LookAtProperty]
            || destination == properties[VykNodeProperty::UpVectorProperty])
            visit(holder);
    }
}

} // namespace vyk_anim_evaluator_nodes_detail

void VykAnimEvaluator::InvalidateNode(VykNode* node)
{
    InvalidateNodeIn(mState, node);
    if (mThreadStates)
        mThreadStates->ForEach([&](VykAnimEvalState* cache) { InvalidateNodeIn(cache, node); });
}

void VykAnimEvaluator::InvalidateNodeIn(VykAnimEvalState* cache, VykNode* node)
{
    if (!cache || !node || cache->GetNodeStateCount() == 0)
        return;
    // A node is evaluated only after its parent and its look-at targets, so
    // no state that depends on a node without a valid state is valid: the
    // walk goes only where there is something to clear. A node is marked
    // before what depends on it is read, so a node reached twice (two
    // holders, a cycle) is walked once.
    VykNodeEvalState* state = cache->FindNodeState(node);
    if (!state || !state->valid)
        return;
    state->valid = false;
    VykArray<VykNode*> pending;
    auto invalidate = [&](VykNode* dependent) {
        VykNodeEvalState* dependentState = dependent ? cache->FindNodeState(dependent) : nullptr;
        if (!dependentState || !dependentState->valid)
            return;
        dependentState->valid = false;
        pending.Add(dependent);
    };
    for (VykNode* current = node; current;) {
        const int count = current->GetChildCount();
        for (int i = 0; i < count; ++i)
            invalidate(current->GetChild(i));
        vyk_anim_evaluator_nodes_detail::ForEachTargetHolder(current, invalidate);
        current = nullptr;
        if (pending.GetCount() > 0) {
            current = pending[pending.GetCount() - 1];
            pending.RemoveLast();
        }
    }
}

void VykAnimEvaluator::InvalidateOwner(VykObject* owner)
{
    if (owner && owner->GetClassId().Is(VykNode::ClassId))
        InvalidateNode(static_cast<VykNode*>(owner));
}

bool VykAnimEvaluator::ComputeLocalTRSFromGlobal(VykVector4& outT, VykVector4& outR, VykVector4& outS, VykNode* node,
                                                 const VykAffineMatrix& global, const VykTime& time, int pivotSet,
                                                 bool applyTarget, bool force)
{
    VykNodeEvalState* state = GetNodeState(node, time, pivotSet, applyTarget, force);
    if (!state)
        return false;
    VykAffineMatrix local = global;
    if (VykNode* parent = node->GetParent()) {
        VykNodeEvalState* parentState = GetNodeState(parent, time, pivotSet, applyTarget, false);
        local = parentState->globalTransform.Inverse() * global;
    }
    const VykTransform& transform = node->GetTransform();
    VykAffineMatrix rotation;
    rotation.SetR(local.GetR());
    transform.ComputeRotationEuler(outR, rotation, false);
    outS = local.GetS();
    const VykAffineMatrix scaling = VykScalingMatrix(outS);
    transform.ComputeTranslationInverse(outT, local.GetT(), rotation, scaling);
    return true;
}
