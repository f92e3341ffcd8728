// The curve node's bridge to the KF curve-node tree: the tree is built
// from the channels and shares their curves' engines; engines the bridge had
// to make for channels without one are flagged as owned and die with the tree.
#include "vyksdk/scene/animation/KFCurve.h"
#include "vyksdk/scene/animation/KFCurveNode.h"
#include "vyksdk/scene/animation/KFCurveNodeDataType.h"
#include "vyksdk/scene/animation/KFCurveNodeScratch.h"
#include "vyksdk/scene/animation/VykAnimCurveKFCurve.h"
#include "vyksdk/scene/animation/VykAnimCurveNode.h"
#include "vyksdk/kernel/VykConcurrentReads.h"

#include <algorithm>
#include <mutex>

namespace vyk_anim_curve_node_tree_bridge_detail {

const char* KFTypeName(int32_t kind)
{
    switch (kind) {
    case VykAnimCurveNode::eTransformTranslation:
        return "Translation";
    case VykAnimCurveNode::eTransformEulerRotation:
    case VykAnimCurveNode::eTransformQuaternionRotation:
        return "Lcl Rotation";
    case VykAnimCurveNode::eTransformScaling:
        return "Scaling";
    default:
        return "Number";
    }
}

// Registered on the tree's nodes that share a channel's engine: a node that
// the tree itself destroys while it is bound (a retrieve dropping a
// component) lets go of an engine that a channel's curve object still holds.
void KeepChannelEngine(KFCurveNode* node, KFCurveNodeCallbackRecord* record, void* owner)
{
    KFCurve* engine = node->GetCurve();
    if (!(record->mask & kKFCurveNodeChangeDestroyed) || !engine)
        return;
    auto* curveNode = static_cast<VykAnimCurveNode*>(owner);
    for (int c = 0; c < curveNode->GetChannelCount(); ++c) {
        VykAnimCurve* curve = curveNode->GetCurve(c, 0);
        if (curve && curve->IsRuntime(VykAnimCurveKFCurve::ClassId) && curve->GetKFCurve() == engine) {
            node->SetCurve(nullptr, false);
            return;
        }
    }
}

} // namespace vyk_anim_curve_node_tree_bridge_detail

KFCurveNode* VykAnimCurveNode::GetKFCurveNode(bool noCreate)
{
    using namespace vyk_anim_curve_node_tree_bridge_detail;
    if (!mBoundKFCurveNode && !noCreate) {
        const char* typeName = KFTypeName(mTransformKind);
        mBoundKFCurveNode = KFCurveNode::Create(GetName(), KFCurveNodeDataType::Find(typeName), mTransformKind, 0);
        if (typeName == KFTypeName(eTransformEulerRotation))
            mBoundKFCurveNode->SetQuaternionInterpolation(mQuaternionInterpolation);
    }
    UnbindKFCurveNode();
    if (!mBoundKFCurveNode)
        return nullptr;

    const int count = GetChannelCount();
    mOwnedCurves.Resize(count);
    // The channel's first curve's engine, or a new one the bridge owns.
    auto attach = [this](KFCurveNode* node, int index, const VykProperty& channel) {
        VykAnimCurve* curve = GetCurve(index, 0);
        KFCurve* engine = curve && curve->IsRuntime(VykAnimCurveKFCurve::ClassId) ? curve->GetKFCurve() : nullptr;
        if (engine) {
            node->CallbackAdd(KeepChannelEngine, this);
        } else {
            engine = KFCurve::Create();
            mOwnedCurves[index] = 1;
        }
        if (channel.IsValid())
            engine->SetDefaultValue(static_cast<float>(channel.GetDouble()));
        node->SetCurve(engine, false);
    };
    if (count == 1) {
        attach(mBoundKFCurveNode, 0, GetChannel(0));
        return mBoundKFCurveNode;
    }
    KFCurveNodeDataType* number = KFCurveNodeDataType::Find("Number");
    for (int i = 0; i < count; ++i) {
        const VykProperty channel = GetChannel(i);
        if (!channel.IsValid())
            continue;
        KFCurveNode* child = KFCurveNode::Create(GetChannelName(i), number, 0, 0);
        attach(child, i, channel);
        mBoundKFCurveNode->Add(child);
    }
    return mBoundKFCurveNode;
}

void VykAnimCurveNode::UnbindKFCurveNode()
{
    if (!mBoundKFCurveNode)
        return;
    // Every engine the tree was built on that is not the bridge's own goes
    // back to its curve. The tree's nodes are walked rather than the
    // channels, so that no shared engine stays attached when channels came or
    // went since the tree was built (or their curve objects are gone); nodes
    // past the channels built (a component a retrieve added) keep their
    // engines, which are the tree's.
    const int children = mBoundKFCurveNode->GetCount();
    for (int i = 0; i < std::max(children, 1); ++i) {
        KFCurveNode* node = children > 0 ? mBoundKFCurveNode->Get(i) : mBoundKFCurveNode;
        if (!node)
            continue;
        node->CallbackRemove(vyk_anim_curve_node_tree_bridge_detail::KeepChannelEngine, this);
        if (i < mOwnedCurves.GetCount() && !mOwnedCurves[i])
            node->SetCurve(nullptr, false);
    }
    mOwnedCurves.Clear();
    // A shared time warp is let go without being destroyed: its owner frees it.
    if (KFCurveNode* warp = mBoundKFCurveNode->GetTimeWarp()) {
        warp->AddReference();
        mBoundKFCurveNode->SetTimeWarp(nullptr);
        warp->DropReference();
    }
    mBoundKFCurveNode->Clear();
}

void VykAnimCurveNode::ReleaseKFCurveNode()
{
    UnbindKFCurveNode();
    KFCurveNode::Destroy(mBoundKFCurveNode);
    mBoundKFCurveNode = nullptr;
}

void VykAnimCurveNode::ClearOwnedCurveFlag(int index)
{
    if (index >= 0 && index < mOwnedCurves.GetCount())
        mOwnedCurves[index] = 0;
}

void VykAnimCurveNode::WriteStaticValues(double* out, int from)
{
    const int count = GetChannelCount();
    for (int i = from; i < count; ++i)
        out[i] = GetChannelValue(i);
}

void VykAnimCurveNode::EvaluateLegacy(double* out, const VykTime& time)
{
    // The tree is the node's own and rebuilt by every evaluation: readers on
    // several threads (VykConcurrentReads) take turns.
    static std::mutex turns;
    std::unique_lock<std::mutex> turn(turns, std::defer_lock);
    if (VykConcurrentReads::Active())
        turn.lock();
    KFCurveNode* tree = GetKFCurveNode(false);
    if (!tree) {
        WriteStaticValues(out, 0);
        return;
    }
    // The tree is rebuilt for every evaluation, so no candidate could be
    // reused: it is evaluated without.
    const int count = GetChannelCount();
    const int written = tree->GetValueCount();
    KFCurveNodeScratch values(written);
    tree->Evaluate(values.Data(), time, nullptr, false);
    std::copy(values.Data(), values.Data() + std::min(written, count), out);
    WriteStaticValues(out, written);
}
