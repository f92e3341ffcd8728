/*
 * Snapshots a node subtree so that a conversion can rewrite it and the old state can be put back.
 * The constructor lists the scene's objects, then records each node and swaps the curves on its
 * properties for copies. Restore, or the destructor when Restore was not called, gives back values
 * and pivots, then flags, channels and curves, and last destroys the curve nodes and curves that
 * are not on that list. The kept nodes are used again by pointer, so they must outlive this
 * record.
 */
#include "vyksdk/io/VykLentTransforms.h"
#include "vyksdk/scene/nodes/VykNodeTreeOrder.h"

#include "vyksdk/scene/animation/VykAnimCurve.h"
#include "vyksdk/scene/animation/VykAnimCurveNode.h"
#include "vyksdk/scene/nodes/VykNode.h"
#include "vyksdk/scene/document/VykScene.h"
#include "vyksdk/kernel/VykCriteria.h"
#include "vyksdk/kernel/VykProperty.h"

#include <algorithm>

VykLentTransforms::VykLentTransforms(VykNode* root)
{
    mScene = root ? root->GetScene() : nullptr;
    if (mScene) {
        // This list has to be complete before Keep runs. The curve copies Keep makes are then
        // missing from it, which is how Restore recognises them as made since and destroys them.
        const VykProperty objects = mScene->GetRootProperty();
        for (int i = 0; i < objects.GetSrcObjectCount(); ++i)
            mSceneObjects.insert(objects.GetSrcObject(i));
    }
    for (VykNode* node : VykNodesInTreeOrder(root))
        Keep(node);
}

VykLentTransforms::~VykLentTransforms()
{
    if (!mRestored)
        Restore();
}

std::vector<VykAnimCurveNode*> VykLentTransforms::CurveNodesOf(const VykProperty& property)
{
    const VykCriteria criteria = VykCriteria::ObjectType(VykAnimCurveNode::ClassId);
    // The matches are gathered into a separate list because RestoreProperty disconnects curve
    // nodes from the property while it walks the result.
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
    // A node whose copy could not be made is skipped when values and pivots go back, but its
    // property flags, channel values and curves are still recorded below and restored.
    if (kept.copy)
        kept.copy->Copy(*node);
    for (int set = 0; set < 2; ++set) {
        int32_t state = 0;
        node->GetPivotState(set, state);
        kept.pivotStates[set] = state;
    }
    mNodes.push_back(kept);

    const VykProperty root = node->GetRootProperty();
    for (VykProperty p = root.GetNextDescendent(root); p.IsValid(); p = root.GetNextDescendent(p)) {
        KeptProperty property;
        property.property = p;
        property.flags = p.GetFlags();
        for (VykAnimCurveNode* curveNode : CurveNodesOf(p)) {
            KeptCurveNode keptNode;
            keptNode.curveNode = curveNode;
            keptNode.uniqueId = curveNode->GetUniqueID();
            for (int c = 0; c < curveNode->GetChannelCount(); ++c) {
                KeptChannel channel;
                channel.value = curveNode->GetChannelValue(c);
                LendCurves(curveNode, c, channel);
                keptNode.channels.push_back(std::move(channel));
            }
            property.curveNodes.push_back(std::move(keptNode));
        }
        mProperties.push_back(std::move(property));
    }
}

void VykLentTransforms::LendCurves(VykAnimCurveNode* curveNode, int channel, KeptChannel& kept)
{
    // The whole list is taken before anything is disconnected, so the count and indexes this loop
    // relies on do not change under it. Its order is the order in which the curves are connected
    // again.
    for (int k = 0; k < curveNode->GetCurveCount(channel); ++k)
        if (VykAnimCurve* curve = curveNode->GetCurve(channel, k))
            kept.curves.push_back(curve);
    // Without a scene nothing converts the curves: they stay where they are.
    if (!mScene)
        return;
    for (VykAnimCurve* curve : kept.curves)
        curveNode->DisconnectCurveFromChannel(curve, channel);
    // Copies in the scene, in the same order, for the conversion to work on.
    for (VykAnimCurve* curve : kept.curves) {
        VykAnimCurve* copy = VykAnimCurve::Create(mScene, curve->GetName());
        // A curve that could not be copied is absent from the channel during the conversion. The
        // original is still in the kept list and returns with the others.
        if (!copy)
            continue;
        copy->CopyCurve(*curve, true);
        curveNode->ConnectCurveToChannel(copy, channel);
    }
}

void VykLentTransforms::RestoreProperty(const KeptProperty& kept, const std::unordered_set<VykObject*>& alive)
{
    VykProperty property = kept.property;
    if (!property.IsValid())
        return;
    // Tests one bit at a time and changes just those that differ. With kept flags 5 and current
    // flags 3, bit 1 agrees, bit 2 is switched off and bit 4 is switched on.
    for (uint32_t bit = 1; bit <= eVykPropertyNotSavable; bit <<= 1)
        if (property.GetFlag(bit) != ((kept.flags & bit) != 0))
            property.ModifyFlag(bit, (kept.flags & bit) != 0);
    // Curve nodes made since leave the property; they and their curves are
    // destroyed with the other objects made since.
    for (VykAnimCurveNode* curveNode : CurveNodesOf(property)) {
        const bool old = std::any_of(kept.curveNodes.begin(), kept.curveNodes.end(),
                                     [curveNode](const KeptCurveNode& k) { return k.curveNode == curveNode; });
        if (!old)
            property.DisconnectSrcObject(curveNode);
    }
    for (const KeptCurveNode& keptNode : kept.curveNodes) {
        // A kept curve node a conversion destroyed is not touched again.
        VykAnimCurveNode* curveNode = keptNode.curveNode;
        // The address is looked up before the curve node is read, because the pointer may belong
        // to a destroyed object. Asking for its id first would read freed memory.
        if (!alive.count(curveNode) || curveNode->GetUniqueID() != keptNode.uniqueId)
            continue;
        for (size_t c = 0; c < keptNode.channels.size(); ++c) {
            const int channel = static_cast<int>(c);
            const KeptChannel& keptChannel = keptNode.channels[c];
            curveNode->SetChannelValue(channel, keptChannel.value);
            // The copies and whatever the conversion put on the channel leave
            // it; the lent curves come back in their order.
            for (int k = curveNode->GetCurveCount(channel) - 1; k >= 0; --k)
                if (VykAnimCurve* curve = curveNode->GetCurve(channel, k))
                    curveNode->DisconnectCurveFromChannel(curve, channel);
            for (VykAnimCurve* curve : keptChannel.curves)
                curveNode->ConnectCurveToChannel(curve, channel);
        }
    }
}

void VykLentTransforms::Restore()
{
    // Set at the start so that the destructor does not restore a second time.
    mRestored = true;
    for (const KeptNode& kept : mNodes) {
        if (!kept.copy)
            continue;
        // Values go back before RestoreProperty runs, so the recorded flags, channel values and
        // curves have the last word over whatever this copy changes in them.
        kept.node->Copy(*kept.copy);
        for (int set = 0; set < 2; ++set)
            kept.node->SetPivotState(set, kept.pivotStates[set]);
    }
    // The scene's objects now: a kept curve node missing from them was destroyed.
    std::unordered_set<VykObject*> alive;
    const VykProperty objects = mScene ? mScene->GetRootProperty() : VykProperty();
    for (int i = 0; mScene && i < objects.GetSrcObjectCount(); ++i)
        alive.insert(objects.GetSrcObject(i));
    // Without a scene there is no object list to check against, so each kept curve node counts as
    // alive.
    if (!mScene)
        for (const KeptProperty& kept : mProperties)
            for (const KeptCurveNode& keptNode : kept.curveNodes)
                alive.insert(keptNode.curveNode);
    for (const KeptProperty& kept : mProperties)
        RestoreProperty(kept, alive);
    // Curve nodes, then curves, that the conversion made, and the copies lent
    // in place of the kept curves.
    if (mScene) {
        // Objects are collected first and destroyed afterwards, since destroying them inside the
        // loop would change the list being indexed. Two groups keep the order: curve nodes go
        // before the curves.
        std::vector<VykObject*> made[2];
        for (int i = 0; i < objects.GetSrcObjectCount(); ++i) {
            VykObject* object = objects.GetSrcObject(i);
            // The test covers the whole scene, not just the subtree: a curve node or curve made
            // anywhere in it since the constructor ran is destroyed here. New objects of other
            // kinds stay.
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
    // The copies were made outside the scene, so the clean-up over the scene's objects does not
    // reach them and they are destroyed here.
    for (KeptNode& kept : mNodes)
        if (kept.copy)
            kept.copy->Destroy();
    mNodes.clear();
    mProperties.clear();
}
