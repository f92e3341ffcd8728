// Copies of KF curve-node trees: structure copies, content copies with or
// without moving the curves, time-range copies, and source and reference links.
#include "vyksdk/scene/animation/KFCurve.h"
#include "vyksdk/scene/animation/KFCurveNode.h"

#include <cstring>

// Copies this node and its children, but does not follow the links to further layers. copyCurves
// wins over emptyCurves, and with neither the copy has no curves. A layerId of -1 lets every node
// keep its own id; with a shared header the argument has no effect.
KFCurveNode* KFCurveNode::Copy(bool shareHeader, bool copyCurves, bool emptyCurves, int32_t layerId)
{
    KFCurveNode* copy = nullptr;
    if (shareHeader) {
        copy = new KFCurveNode(this);
    } else {
        const int32_t id = layerId == -1 ? mLayerId : layerId;
        copy = new KFCurveNode(GetName(), GetUserName(), GetDataType(), mLayerType, id);
        copy->mLockCount = mLockCount;
        copy->mQuaternionInterpolation = mQuaternionInterpolation;
        copy->mRotationOrder = mRotationOrder;
        // Only the marked bit is taken over; the other flags stay as the constructor set them.
        copy->mFlags = (copy->mFlags & ~kFlagMarked) | (mFlags & kFlagMarked);
        // A copy for an upper layer belongs to the chain of the original, so the clearing and the
        // notification below go to that chain's root. This must therefore come before them.
        if (id != 0)
            copy->mLayerRoot = mLayerRoot;
        copy->mLayerRoot->CandidateClear(0, true);
        copy->mLayerRoot->CallbackNotify(kKFCurveNodeChangeLayers);
    }
    if (mCurve) {
        if (copyCurves)
            copy->mCurve = mCurve->Copy();
        else if (emptyCurves)
            copy->mCurve = KFCurve::Create();
    }
    for (int i = 0; i < GetCount(); ++i)
        copy->Add(mChildren[i]->Copy(shareHeader, copyCurves, emptyCurves, layerId));
    return copy;
}

// Copies candidates, curve and layer type onto the existing tree. Children are paired by index and
// surplus ones on either side are left alone. Layers are copied for the children but not for this
// node, which is what CopyFrom adds.
void KFCurveNode::CopyContentFrom(KFCurveNode* source, bool moveCurves)
{
    if (!source || source == this)
        return;
    mCandidateState = source->mCandidateState;
    mCandidateValidity = source->mCandidateValidity;
    std::memcpy(mCandidate, source->mCandidate, sizeof mCandidate);
    mCandidateTime = source->mCandidateTime;
    if (source->mCurve) {
        if (moveCurves) {
            // The curve is detached from the source before it is attached here, so that two nodes
            // never hold it at once.
            KFCurve* moved = source->mCurve;
            source->mCurve = nullptr;
            source->CallbackNotify(kKFCurveNodeChangeCurve);
            SetCurve(moved, true);
        } else if (mCurve) {
            // An existing curve is overwritten in place, so pointers to it stay valid.
            mCurve->CopyFrom(*source->mCurve, true);
        } else {
            SetCurve(source->mCurve->Copy(), true);
        }
    }
    SetLayerType(source->mLayerType, nullptr);
    for (int i = 0; i < GetCount() && i < source->GetCount(); ++i) {
        mChildren[i]->CopyContentFrom(source->mChildren[i], moveCurves);
        mChildren[i]->CopyLayersFrom(source->mChildren[i], moveCurves);
    }
}

void KFCurveNode::CopyFrom(KFCurveNode* source, bool moveCurves)
{
    CopyContentFrom(source, moveCurves);
    CopyLayersFrom(source, moveCurves);
}

// withLayers concerns the top node only, since the children are always copied with their layers.
KFCurveNode* KFCurveNode::CopyRange(VykTime start, VykTime stop, bool withLayers)
{
    KFCurveNode* copy = new KFCurveNode(GetName(), GetUserName(), GetDataType(), mLayerType, mLayerId);
    copy->mCandidateState = mCandidateState;
    copy->mCandidateValidity = mCandidateValidity;
    std::memcpy(copy->mCandidate, mCandidate, sizeof mCandidate);
    copy->mCandidateTime = mCandidateTime;
    if (mCurve)
        copy->mCurve = mCurve->Copy(start, stop);
    if (withLayers && mNextLayer) {
        if (KFCurveNode* layer = copy->CreateLayer(mNextLayer->mLayerId, true)) {
            layer->mFlags = mNextLayer->mFlags;
            copy->CopyLayersFrom(this, false);
        }
    }
    for (int i = 0; i < GetCount(); ++i)
        copy->Add(mChildren[i]->CopyRange(start, stop, true));
    return copy;
}

KFCurveNode* KFCurveNode::CopyTimeRange(VykTime start, VykTime stop) { return CopyRange(start, stop, false); }

KFCurveNode* KFCurveNode::CopyTimeRangeWithLayers(VykTime start, VykTime stop)
{
    return CopyRange(start, stop, true);
}

// A null source only clears this node's link: its header and the links of its children stay.
void KFCurveNode::SetSourceNode(KFCurveNode* source)
{
    mSourceNode = source;
    if (!source)
        return;
    ShareHeader(source->mHeader);
    for (int i = 0; i < GetCount() && i < source->GetCount(); ++i)
        mChildren[i]->SetSourceNode(source->mChildren[i]);
}

// A reference to itself is stored as null, which ends the walk in GetReferenceRoot. A null other
// clears this node alone, even when recursive is set.
void KFCurveNode::SetReference(KFCurveNode* other, bool recursive)
{
    mReference = other == this ? nullptr : other;
    if (!recursive || !other)
        return;
    for (int i = 0; i < GetCount() && i < other->GetCount(); ++i)
        mChildren[i]->SetReference(other->mChildren[i], true);
}

// For A to B to C the result is C; for a loop of A and B it is B when starting from A and A when
// starting from B.
KFCurveNode* KFCurveNode::GetReferenceRoot()
{
    // References may form a loop; the walk stops at the node whose link
    // would lead back to one already visited.
    VykArray<KFCurveNode*> visited;
    KFCurveNode* node = this;
    visited.Add(node);
    while (node->mReference && visited.Find(node->mReference) < 0) {
        node = node->mReference;
        visited.Add(node);
    }
    return node;
}
