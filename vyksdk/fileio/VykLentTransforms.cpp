/*
 * Takes a snapshot of a node subtree and later puts it back. The constructor walks the subtree and
 * Keep records each node through a copy, its pivot states, and its properties' flags, curve nodes,
 * channel values and curve keys. Restore writes all this back, destroys animation objects made in
 * between, and ends with Release, which destroys the copies. The snapshot holds plain pointers, so
 * the kept nodes, curve nodes and curves must outlive it.
 */
#include "vyksdk/fileio/VykLentTransforms.h"

#include "vyksdk/animation/VykAnimCurve.h"
#include "vyksdk/animation/VykAnimCurveNode.h"
#include "vyksdk/nodes/VykNode.h"
#include "vyksdk/objectmodel/document/VykScene.h"
#include "vyksdk/objectmodel/kernel/VykCriteria.h"
#include "vyksdk/objectmodel/kernel/VykProperty.h"

#include <algorithm>

VykLentTransforms::VykLentTransforms(VykNode* root)
{
    std::vector<VykNode*> pending;
    if (root)
        pending.push_back(root);
    mScene = root ? root->GetScene() : nullptr;
    if (mScene) {
        // Remembers which objects the scene already had, so Restore can tell those made later from
        // them.
        const VykProperty objects = mScene->GetRootProperty();
        for (int i = 0; i < objects.GetSrcObjectCount(); ++i)
            mSceneObjects.insert(objects.GetSrcObject(i));
    }
    while (!pending.empty()) {
        VykNode* node = pending.back();
        pending.pop_back();
        Keep(node);
        // Pushed last to first, so the stack hands the children out in their own order.
        for (int i = node->GetChildCount() - 1; i >= 0; --i)
            pending.push_back(node->GetChild(i));
    }
}

// Covers the paths that leave early without calling Restore.
VykLentTransforms::~VykLentTransforms()
{
    if (!mRestored)
        Restore();
}

// Returns a list of its own, so callers may disconnect curve nodes while going through it.
std::vector<VykAnimCurveNode*> VykLentTransforms::CurveNodesOf(const VykProperty& property)
{
    const VykCriteria criteria = VykCriteria::ObjectType(VykAnimCurveNode::ClassId);
    std::vector<VykAnimCurveNode*> found;
    const int count = property.GetSrcObjectCountByCriteria(criteria);
    for (int i = 0; i < count; ++i)
        found.push_back(static_cast<VykAnimCurveNode*>(property.GetSrcObjectByCriteria(criteria, i)));
    return found;
}

void VykLentTransforms::Keep(VykNode* node)
{
    KeptNode kept;
    kept.node = node;
    // A node outside every scene holds the values and pivot sets.
    kept.copy = VykNode::Create(node->GetManager(), "");
    if (kept.copy)
        kept.copy->Copy(*node);
    // Pivot states are kept beside the copy and set again after it is copied back.
    for (int set = 0; set < 2; ++set) {
        int32_t state = 0;
        node->GetPivotState(set, state);
        kept.pivotStates[set] = state;
    }
    mNodes.push_back(kept);

    const VykProperty root = node->GetRootProperty();
    // Visits nested properties as well, not just the direct children of the root property.
    for (VykProperty p = root.GetNextDescendent(root); p.IsValid(); p = root.GetNextDescendent(p)) {
        KeptProperty property;
        property.property = p;
        property.flags = p.GetFlags();
        for (VykAnimCurveNode* curveNode : CurveNodesOf(p)) {
            KeptCurveNode keptNode;
            keptNode.curveNode = curveNode;
            for (int c = 0; c < curveNode->GetChannelCount(); ++c) {
                KeptChannel channel;
                channel.value = curveNode->GetChannelValue(c);
                for (int k = 0; k < curveNode->GetCurveCount(c); ++k) {
                    VykAnimCurve* curve = curveNode->GetCurve(c, k);
                    VykAnimCurve* copy = curve ? VykAnimCurve::Create(node->GetManager(), "") : nullptr;
                    if (copy)
                        copy->CopyCurve(*curve, true);
                    // The pair is recorded even when the curve or its copy is null; Restore and
                    // Release test the pointers before using them.
                    channel.curves.push_back({curve, copy});
                }
                keptNode.channels.push_back(std::move(channel));
            }
            property.curveNodes.push_back(std::move(keptNode));
        }
        mProperties.push_back(std::move(property));
    }
}

// Restores flags and animation only; the property values come back through the node copy. It runs
// after that copy, so flags and channel values written here are the final ones.
void VykLentTransforms::RestoreProperty(const KeptProperty& kept)
{
    VykProperty property = kept.property;
    if (!property.IsValid())
        return;
    // Tries each flag bit by doubling and touches only those that differ. With kept flags 5 and
    // present flags 6, bit 1 is set, bit 2 cleared and bit 4 left alone.
    for (uint32_t bit = 1; bit <= eVykPropertyNotSavable; bit <<= 1)
        if (property.GetFlag(bit) != ((kept.flags & bit) != 0))
            property.ModifyFlag(bit, (kept.flags & bit) != 0);
    // Curve nodes made since go, with the curves only they held.
    for (VykAnimCurveNode* curveNode : CurveNodesOf(property)) {
        const bool old = std::any_of(kept.curveNodes.begin(), kept.curveNodes.end(),
                                     [curveNode](const KeptCurveNode& k) { return k.curveNode == curveNode; });
        if (old)
            continue;
        property.DisconnectSrcObject(curveNode);
        // A curve node that still drives something else is only disconnected here, not destroyed.
        if (curveNode->GetRootProperty().GetDstObjectCount() == 0) {
            for (int c = 0; c < curveNode->GetChannelCount(); ++c)
                while (VykAnimCurve* curve = curveNode->GetCurve(c, 0)) {
                    // The loop takes the first curve each time, so it would never end if a failed
                    // disconnect were ignored.
                    if (!curveNode->DisconnectCurveFromChannel(curve, c))
                        break;
                    // A curve that still has another destination is shared and must survive.
                    if (curve->GetRootProperty().GetDstObjectCount() == 0)
                        curve->Destroy();
                }
            curveNode->Destroy();
        }
    }
    for (const KeptCurveNode& keptNode : kept.curveNodes) {
        VykAnimCurveNode* curveNode = keptNode.curveNode;
        for (size_t c = 0; c < keptNode.channels.size(); ++c) {
            const int channel = static_cast<int>(c);
            const KeptChannel& keptChannel = keptNode.channels[c];
            curveNode->SetChannelValue(channel, keptChannel.value);
            // Curves put on the channel since go; the kept ones get their keys back.
            for (int k = curveNode->GetCurveCount(channel) - 1; k >= 0; --k) {
                VykAnimCurve* curve = curveNode->GetCurve(channel, k);
                const bool old = std::any_of(keptChannel.curves.begin(), keptChannel.curves.end(),
                                             [curve](const KeptCurve& kc) { return kc.curve == curve; });
                if (!old && curve && curveNode->DisconnectCurveFromChannel(curve, channel)
                    && curve->GetRootProperty().GetDstObjectCount() == 0)
                    curve->Destroy();
            }
            // The keys are copied into the original curve object, so pointers held elsewhere to it
            // stay good.
            for (const KeptCurve& keptCurve : keptChannel.curves)
                if (keptCurve.curve && keptCurve.copy)
                    keptCurve.curve->CopyCurve(*keptCurve.copy, true);
        }
    }
}

void VykLentTransforms::Restore()
{
    // Set first, so the destructor does not restore a second time.
    mRestored = true;
    for (const KeptNode& kept : mNodes) {
        // Without a copy, neither the values nor the pivot states of this node are put back; its
        // animation still is.
        if (!kept.copy)
            continue;
        kept.node->Copy(*kept.copy);
        for (int set = 0; set < 2; ++set)
            kept.node->SetPivotState(set, kept.pivotStates[set]);
    }
    for (const KeptProperty& kept : mProperties)
        RestoreProperty(kept);
    // Curve nodes, then curves, that the conversion made and left in the scene.
    if (mScene) {
        // The objects are gathered before any is destroyed, since destroying one during the scan
        // would shift the indices. Slot 0 takes curve nodes and slot 1 curves, which gives the
        // order of destruction.
        std::vector<VykObject*> made[2];
        const VykProperty objects = mScene->GetRootProperty();
        for (int i = 0; i < objects.GetSrcObjectCount(); ++i) {
            VykObject* object = objects.GetSrcObject(i);
            // Objects already there when the snapshot was taken are left alone, whatever has
            // become of their connections.
            if (!object || mSceneObjects.count(object))
                continue;
            if (object->IsRuntime(VykAnimCurveNode::ClassId))
                made[0].push_back(object);
            else if (object->IsRuntime(VykAnimCurve::ClassId))
                made[1].push_back(object);
        }
        for (const std::vector<VykObject*>& objectsMade : made)
            for (VykObject* object : objectsMade)
                object->Destroy();
    }
    Release();
}

void VykLentTransforms::Release()
{
    for (KeptNode& kept : mNodes)
        if (kept.copy)
            kept.copy->Destroy();
    for (KeptProperty& kept : mProperties) {
        for (KeptCurveNode& keptNode : kept.curveNodes)
            for (KeptChannel& channel : keptNode.channels)
                for (KeptCurve& curve : channel.curves)
                    if (curve.copy)
                        curve.copy->Destroy();
    }
    // Cleared so that no pointer to a destroyed copy remains.
    mNodes.clear();
    mProperties.clear();
}
