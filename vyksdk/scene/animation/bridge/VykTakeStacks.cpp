/*
 * Cuts a source stack into one new stack per take, and shares curves between two properties. The
 * cutting goes down from stack to layer to curve node to curve, and the take's span matters only
 * at the bottom, where keys are filtered. Creation failures travel back up as a result code and
 * end the work at once, with nothing undone. Linking copies no keys: it connects the existing
 * curves to a second node.
 */
#include "vyksdk/scene/animation/bridge/VykTakeStacks.h"

#include "vyksdk/scene/animation/VykAnimCurve.h"
#include "vyksdk/scene/animation/VykAnimCurveNode.h"
#include "vyksdk/scene/animation/VykAnimLayer.h"
#include "vyksdk/scene/animation/VykAnimStack.h"
#include "vyksdk/scene/document/VykScene.h"
#include "vyksdk/kernel/VykCriteria.h"
#include "vyksdk/kernel/VykProperty.h"

namespace vyk_take_stacks_detail {

// The keys of source within [start, stop] appended to destination.
void CopyKeysInTake(VykAnimCurve& source, VykAnimCurve& destination, VykTime start, VykTime stop)
{
    // The additions are bracketed as one run of key changes, so the closing call must be reached
    // once the loop is done.
    destination.BeginKeyChanges();
    for (int i = 0; i < source.GetKeyCount(); ++i) {
        const VykTime t = source.GetKeyTime(i);
        // Both ends count and times are not shifted: with takes 0 to 10 and 10 to 20, a key at 10
        // lands in both, still at 10.
        if (t.Get() >= start.Get() && t.Get() <= stop.Get())
            destination.AddKey(t, source.GetKey(i), nullptr);
    }
    destination.EndKeyChanges();
}

// Copies of the source node on every property it animates, in layer.
int32_t CopyCurveNode(VykAnimCurveNode& source, VykAnimLayer& layer, const VykTakeRange& take)
{
    const VykProperty root = source.GetRootProperty();
    // A node driving several properties gets a separate copy, with its own curves, for each of
    // them; one driving none is not copied.
    for (int p = 0; p < root.GetDstPropertyCount(); ++p) {
        VykAnimCurveNode* node = layer.CreateCurveNode(root.GetDstProperty(p));
        if (!node)
            return eVykTakeStacksCreateFailed;
        node->Copy(source);
        // Without animation the copied node is enough, and no curves are made for it.
        if (!source.IsAnimated(false))
            continue;
        for (int c = 0; c < source.GetChannelCount(); ++c) {
            for (int k = 0; k < source.GetCurveCount(c); ++k) {
                // The curve is created before its keys are filtered, so a take holding none of the
                // source's keys still gets an empty curve on the channel.
                VykAnimCurve* curve = node->CreateCurve(node->GetName(), c);
                if (!curve)
                    return eVykTakeStacksCreateFailed;
                CopyKeysInTake(*source.GetCurve(c, k), *curve, take.start, take.stop);
            }
        }
    }
    return eVykTakeStacksDone;
}

} // namespace vyk_take_stacks_detail

int32_t VykCreateTakeStacks(VykScene* scene, const VykTakeRange* takes, int takeCount, VykAnimStack* source,
                            VykArray<VykAnimStack*>& stacks)
{
    using namespace vyk_take_stacks_detail;
    if (!scene || !takes || takeCount <= 0 || !source)
        return eVykTakeStacksBadArguments;
    const VykCriteria nodeCriteria = VykCriteria::ObjectType(VykAnimCurveNode::ClassId);
    int32_t result = eVykTakeStacksDone;
    for (int t = 0; t < takeCount; ++t) {
        const VykTakeRange& take = takes[t];
        VykAnimStack* stack = VykAnimStack::Create(static_cast<VykObject*>(scene), take.name.Buffer());
        if (!stack)
            return eVykTakeStacksCreateFailed;
        stack->Description.Set("");
        stack->LocalStart.Set(take.start);
        stack->ReferenceStart.Set(take.start);
        stack->LocalStop.Set(take.stop);
        stack->ReferenceStop.Set(take.stop);
        // The stack is handed out before its layers are filled, so after a later failure the
        // caller still finds the partly built stack in the array.
        stacks.Add(stack);
        for (int l = 0; l < source->GetLayerCount(); ++l) {
            VykAnimLayer* sourceLayer = source->GetLayer(l);
            VykAnimLayer* layer = VykAnimLayer::Create(static_cast<VykObject*>(scene), sourceLayer->GetName());
            if (!layer)
                return eVykTakeStacksCreateFailed;
            layer->Copy(*sourceLayer);
            stack->AddMember(layer);
            const VykProperty layerRoot = sourceLayer->GetRootProperty();
            for (int n = 0; n < layerRoot.GetSrcObjectCountByCriteria(nodeCriteria); ++n) {
                auto* node = static_cast<VykAnimCurveNode*>(layerRoot.GetSrcObjectByCriteria(nodeCriteria, n));
                if (node->IsComposite()) {
                    // Skipping a composite node does not stop the work: the code is remembered
                    // while the other nodes and takes are still copied, and a creation failure
                    // later on is returned in its place.
                    result = eVykTakeStacksCompositeSkipped;
                    continue;
                }
                if (CopyCurveNode(*node, *layer, take) == eVykTakeStacksCreateFailed)
                    return eVykTakeStacksCreateFailed;
            }
        }
    }
    return result;
}

void VykLinkPropertyAnimation(VykProperty& destination, const VykProperty& source, VykAnimStack* stack)
{
    // A null stack ends the loop before it starts, so nothing is linked.
    for (int l = 0; stack && l < stack->GetLayerCount(); ++l) {
        VykAnimLayer* layer = stack->GetLayer(l);
        // The source is only looked up, so a layer that does not animate it leaves the destination
        // without a new node there.
        const VykAnimCurveNode* from = source.GetCurveNodeOfLayer(layer, false);
        if (!from)
            continue;
        VykAnimCurveNode* to = destination.GetCurveNodeOfLayer(layer, true);
        for (int c = 0; to && c < from->GetChannelCount(); ++c) {
            for (int k = 0; k < from->GetCurveCount(c); ++k)
                to->ConnectCurveToChannel(from->GetCurve(c, k), c, false);
        }
    }
}
