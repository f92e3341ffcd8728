#include "vyksdk/scene/animation/bridge/VykMergeLayerAndTimewarp.h"

#include "vyksdk/scene/animation/KFCurve.h"
#include "vyksdk/scene/animation/KFCurveNode.h"
#include "vyksdk/scene/animation/KFCurveSettings.h"
#include "vyksdk/scene/animation/VykAnimCurveKFCurve.h"
#include "vyksdk/scene/animation/VykAnimCurveNode.h"
#include "vyksdk/scene/animation/VykAnimLayer.h"
#include "vyksdk/scene/animation/filters/KFCurveFilterApply.h"
#include "vyksdk/scene/animation/filters/VykAnimCurveFilterConstantKeyReducer.h"
#include "vyksdk/kernel/VykProperty.h"

namespace vyk_merge_layer_and_timewarp_detail {

// A base-layer channel of the tree whose engine a curve object owns: during
// the merge the tree works on a copy, so that the merge, which destroys the
// curves it replaces, never destroys an engine the object still holds.
struct SharedChannel
{
    KFCurveNode* channel;
    VykAnimCurveKFCurve* owner;
    KFCurve* engine;
    KFCurve* copy;
};

// The tree's base channels (the node itself when it carries its curve
// without children, else its children) whose engine is the first curve's of
// a channel of the curve node.
void ShareOutChannels(VykAnimCurveNode& curveNode, KFCurveNode& tree, VykArray<SharedChannel>& shared)
{
    const int children = tree.GetCount();
    for (int i = 0; i < (children > 0 ? children : 1); ++i) {
        KFCurveNode* channel = children > 0 ? tree.Get(i) : &tree;
        KFCurve* engine = channel ? channel->GetCurve() : nullptr;
        if (!engine)
            continue;
        for (int c = 0; c < curveNode.GetChannelCount(); ++c) {
            VykAnimCurve* curve = curveNode.GetCurve(c, 0);
            if (!curve || !curve->IsRuntime(VykAnimCurveKFCurve::ClassId) || curve->GetKFCurve() != engine)
                continue;
            KFCurve* copy = engine->Copy();
            channel->SetCurve(copy, false);
            shared.Add({channel, static_cast<VykAnimCurveKFCurve*>(curve), engine, copy});
            break;
        }
    }
}

// Each object takes the curve the merge left on its channel (its former
// engine is deleted) and the tree shares it again; where the merge left the
// copy, the object keeps its engine and the copy goes.
void HandBackChannels(const VykArray<SharedChannel>& shared)
{
    for (int i = 0; i < shared.GetCount(); ++i) {
        const SharedChannel& s = shared[i];
        KFCurve* merged = s.channel->GetCurve();
        if (merged == s.copy || !merged) {
            s.channel->SetCurve(s.engine, false);
            KFCurve::Destroy(s.copy);
            continue;
        }
        s.owner->SetKFCurve(merged);
    }
}

} // namespace vyk_merge_layer_and_timewarp_detail

void VykMergeLayerAndTimewarp(VykObject* object, VykAnimLayer* layer)
{
    using namespace vyk_merge_layer_and_timewarp_detail;
    if (!object || !layer)
        return;
    const VykProperty root = object->GetRootProperty();
    for (VykProperty property = root.GetFirstDescendent(); property.IsValid();
         property = root.GetNextDescendent(property)) {
        VykAnimCurveNode* curveNode = property.GetCurveNodeOfLayer(layer, false);
        // A tree rebuilt from the channels has no layers: only the tree the
        // caller gave layers or a time warp can need the merge.
        KFCurveNode* tree = curveNode ? curveNode->GetBoundKFCurveNode() : nullptr;
        if (!tree || !tree->GetNextLayer())
            continue;
        VykTime start(INT64_MAX), stop(KFCurve::kOpenStart);
        (tree->GetTimeWarp() ? tree->GetTimeWarp() : tree)->WidenAnimationInterval(start, stop);

        VykArray<SharedChannel> shared;
        ShareOutChannels(*curveNode, *tree, shared);
        tree->MergeLayersAndTimeWarp(nullptr, 0, 0x10, start, stop, KFCurveGetMergePeriod(), nullptr, nullptr, true);
        HandBackChannels(shared);

        KFCurveApplyRotationFilter(*tree, VykTime(KFCurve::kOpenStart), VykTime(INT64_MAX));
        if (KFCurveGetApplyConstantKeyReducer()) {
            VykAnimCurveFilterConstantKeyReducer reducer;
            reducer.Apply(curveNode, nullptr);
        }
    }
}
