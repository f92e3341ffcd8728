// The layer chain of a KF curve node: layer nodes sorted by id after the
// base node, created with neutral values, linked, unlinked and matched.
#include "vyksdk/scene/animation/KFCurve.h"
#include "vyksdk/scene/animation/KFCurveNode.h"

// Keeps a node's layers as a singly linked chain through mNextLayer, starting at the base node and
// rising by layer id. Searches and inserts rely on that order to stop early or to find the gap for
// a new id. New layers come from one helper, which copies the node and resets the copied curves to
// the value that changes nothing when combined. Whoever changes the chain then notifies
// mLayerRoot, after the links are consistent again. Copying layers between nodes walks both chains
// in step.
void KFCurveNode::SetNeutralValues(KFCurveNode* layer, int32_t layerType, int component) const
{
    if (mCurve && layer->mCurve) {
        // Type 3 layers multiply, so their neutral value is 1. Type 4 is a quaternion, whose
        // neutral is (0, 0, 0, 1), hence the 1 for component 3.
        float neutral = layerType == 3 ? 1.0f : 0.0f;
        if (layerType == 4)
            neutral = component == 3 ? 1.0f : 0.0f;
        layer->mCurve->SetDefaultValue(neutral);
        const float* color = mCurve->GetColor();
        layer->mCurve->SetColor(color[0], color[1], color[2]);
    }
    // The child index becomes the component, so four children of a type 4 node get 0, 0, 0 and 1.
    for (int i = 0; i < GetCount() && i < layer->GetCount(); ++i)
        mChildren[i]->SetNeutralValues(layer->mChildren[i], layerType, i);
}

KFCurveNode* KFCurveNode::NewLayerNode(int32_t id)
{
    KFCurveNode* layer = Copy(false, false, true, id);
    SetNeutralValues(layer, mLayerType, 0);
    return layer;
}

KFCurveNode* KFCurveNode::CreateLayer(int32_t id, bool destroyOld)
{
    if (!(mFlags & kFlagLayered))
        return nullptr;
    KFCurveNode* layer = NewLayerNode(id);
    KFCurveNode* old = mNextLayer;
    // The new layer takes the place of the whole former chain and is not linked to it. With
    // destroyOld false, a caller that still needs the old layers must hold them beforehand.
    mNextLayer = layer;
    if (destroyOld)
        delete old;
    mLayerRoot->CallbackNotify(kKFCurveNodeChangeLayers);
    return layer;
}

void KFCurveNode::EnsureLayer(int32_t id)
{
    if (!(mFlags & kFlagLayered) || id == mLayerId)
        return;
    KFCurveNode* at = this;
    // Stops at the last node with a smaller id. In a chain 0, 2, 5, id 3 stops at 2 and the layer
    // goes between 2 and 5.
    while (at->mNextLayer && at->mNextLayer->mLayerId < id)
        at = at->mNextLayer;
    KFCurveNode* rest = at->mNextLayer;
    if ((rest && rest->mLayerId == id) || (!rest && at == this && id == 0))
        return;
    KFCurveNode* layer = NewLayerNode(id);
    layer->mNextLayer = rest;
    at->mNextLayer = layer;
    mLayerRoot->CallbackNotify(kKFCurveNodeChangeLayers);
}

KFCurveNode* KFCurveNode::FindLayerInsertPoint(int32_t id)
{
    if (id == 0)
        return nullptr;
    KFCurveNode* at = this;
    while (at->mNextLayer && at->mNextLayer->mLayerId < id)
        at = at->mNextLayer;
    // The layer after the returned node may already carry this id, so a caller has to check before
    // inserting.
    return at;
}

KFCurveNode* KFCurveNode::DetachLayer(int32_t id, bool destroy)
{
    if (id == 0)
        return nullptr;
    for (KFCurveNode* at = this; at->mNextLayer; at = at->mNextLayer) {
        KFCurveNode* node = at->mNextLayer;
        if (node->mLayerId != id)
            continue;
        at->mNextLayer = node->mNextLayer;
        // Cutting this link leaves the later layers in the chain and hands the node over alone.
        node->mNextLayer = nullptr;
        node->mLayerRoot = this;
        mLayerRoot->CallbackNotify(kKFCurveNodeChangeLayers);
        if (destroy) {
            delete node;
            return nullptr;
        }
        return node;
    }
    return nullptr;
}

KFCurveNode* KFCurveNode::CopyIntoLayer(int32_t id, KFCurveNode* source)
{
    KFCurveNode* node = FindLayer(id);
    if (!node) {
        EnsureLayer(id);
        // EnsureLayer adds nothing to a node without kFlagLayered, so the second lookup can still
        // fail.
        node = FindLayer(id);
    }
    if (node && source)
        node->CopyContentFrom(source, false);
    return node;
}

KFCurveNode* KFCurveNode::GetOrCreateLayerNode(int32_t id, bool create)
{
    KFCurveNode* node = GetLayerNode(id);
    if (!node && create) {
        EnsureLayer(GetEffectiveLayerId(id));
        node = GetLayerNode(id);
    }
    return node;
}

void KFCurveNode::CopyLayersFrom(KFCurveNode* source, bool moveCurves)
{
    if (!source)
        return;
    // With source layers 1, 3 and local layers 2, 3, layer 1 is created, 2 is deleted and 3 is
    // kept and refilled.
    KFCurveNode* previous = this;
    for (KFCurveNode* from = source->mNextLayer; from; from = from->mNextLayer) {
        KFCurveNode* next = previous->mNextLayer;
        // Local ids the source lacks go.
        while (next && next->mLayerId < from->mLayerId) {
            previous->mNextLayer = next->mNextLayer;
            next->mNextLayer = nullptr;
            delete next;
            mLayerRoot->CallbackNotify(kKFCurveNodeChangeLayers);
            next = previous->mNextLayer;
        }
        if (!next || next->mLayerId != from->mLayerId) {
            KFCurveNode* layer = NewLayerNode(from->mLayerId);
            layer->mNextLayer = next;
            previous->mNextLayer = layer;
            mLayerRoot->CallbackNotify(kKFCurveNodeChangeLayers);
            next = layer;
        }
        next->CopyContentFrom(from, moveCurves);
        previous = next;
    }
    if (KFCurveNode* rest = previous->mNextLayer) {
        // What remains has ids above the source's last layer, or is the whole local chain if the
        // source has none.
        previous->mNextLayer = nullptr;
        delete rest;
        mLayerRoot->CallbackNotify(kKFCurveNodeChangeLayers);
    }
}

void KFCurveNode::SetQuaternionInterpolation(uint16_t mode)
{
    for (KFCurveNode* node = this; node; node = node->mNextLayer)
        node->mQuaternionInterpolation = mode;
    mLayerRoot->CandidateClear(0, true);
    mLayerRoot->CallbackNotify(kKFCurveNodeChangeLayers);
}

void KFCurveNode::CandidateClear(int32_t layerId, bool includeNextLayers)
{
    const int32_t id = GetEffectiveLayerId(layerId);
    KFCurveNode* node = this;
    // Moves on only while the next id does not pass the wanted one. The exact match is tested
    // afterwards, so an absent layer clears nothing.
    while (node && node->mLayerId != id && node->mNextLayer && node->mNextLayer->mLayerId <= id)
        node = node->mNextLayer;
    if (!node || node->mLayerId != id)
        return;
    for (; node; node = includeNextLayers ? node->mNextLayer : nullptr) {
        node->mCandidateTime = VykTime(INT64_MAX);
        node->mCandidateState = 1;
        node->mCandidateValidity = 1;
        for (int i = 0; i < node->GetCount(); ++i)
            node->mChildren[i]->CandidateClear(node->mChildren[i]->mLayerId, false);
    }
}
