/*
 * Rewrites a rotation node's three curves by walking their keys into new curves and replacing the
 * node's keys over the filter's range with them. The refusals come first, then key
 * synchronisation, then the walk, so a refused node keeps its keys. The array form wraps its
 * curves in a temporary rotation node and goes the same way.
 */
#include "vyksdk/scene/animation/filters/KFCurveFilterGimbleKiller.h"

#include "vyksdk/scene/animation/KFCurve.h"
#include "vyksdk/scene/animation/KFCurveNode.h"
#include "vyksdk/scene/animation/filters/KFCurveFilterKeySynchronizer.h"
#include "vyksdk/scene/animation/filters/KFCurveFilterRotationNode.h"
#include "vyksdk/scene/animation/filters/VykGimbalKillerWalk.h"

KFCurveFilterGimbleKiller::KFCurveFilterGimbleKiller() : KFCurveFilter("Gimble Killer") { Reset(); }

void KFCurveFilterGimbleKiller::Reset()
{
    mSynchronizeKeys = true;
    KFCurveFilter::Reset();
}

bool KFCurveFilterGimbleKiller::Apply(KFCurve&) { return Fail("Need 3 KFCurve to apply a gimble killer filter"); }

bool KFCurveFilterGimbleKiller::Apply(KFCurve** curves, int count)
{
    if (count != 3 || !curves[0] || !curves[1] || !curves[2])
        return Fail("Need 3 KFCurve to apply a gimble killer filter");
    // The array form has no node to read an order from, so it passes 0.
    KFCurveFilterRotationNode node(curves, 0);
    return Apply(node.Get(), true);
}

bool KFCurveFilterGimbleKiller::Apply(KFCurveNode& node, bool)
{
    if (node.GetCount() != 3)
        return Fail("CurveNode does not have 3 childs");
    if (node.GetLayerType() != 2)
        return Fail("Not a Rotation node");
    KFCurve* sources[3] = {};
    const char* const names[3] = {"X", "Y", "Z"};
    // The children are looked up by name, so their position under the node does not matter: the
    // walk gets X, Y and Z in that order.
    for (int c = 0; c < 3; ++c) {
        const int index = node.Find(names[c]);
        sources[c] = index < 0 ? nullptr : node.Get(index)->GetCurve();
        if (!sources[c])
            return Fail("Not a Rotation node");
    }
    const int order = node.GetRotationOrder();
    // Taken before the synchroniser can insert keys; the walk is given this earlier count next to
    // the new key indexes.
    const int countBefore = sources[0]->GetKeyCount();
    if (countBefore == 0)
        return Fail("No keys");
    // The replacement over a span ending before it starts would put keys
    // where the curves have none.
    if (RefuseReversedSpan())
        return false;
    // Has to be asked before synchronising, which changes the node's own curves; a refusal after
    // that would leave extra keys behind.
    if (!VykGimbalKillerCountsAgree(sources, 3, GetStartTime(), GetStopTime(), mSynchronizeKeys))
        return Fail("Key count is different in the Curves to be filtered");
    if (mSynchronizeKeys) {
        KFCurveFilterKeySynchronizer synchronizer;
        synchronizer.SetStartTime(GetStartTime());
        synchronizer.SetStopTime(GetStopTime());
        if (synchronizer.NeedApply(sources, 3))
            synchronizer.Apply(sources, 3);
    }
    // Looked up only now because inserted keys shift the indexes: a key at index 1 moves to 2 when
    // one is added before it.
    const int first = GetStartKey(*sources[0]);
    const int last = GetStopKey(*sources[0]);
    KFCurve* walked[3] = {};
    VykGimbalKillerWalk(sources, 3, first, last, countBefore, order, walked);
    // A structure-only copy carries the walked curves into the replacement.
    KFCurveNode* clone = node.Copy(false, false, false, -1);
    // The walked curves belong to this function until the clone takes them over; one without a
    // matching child is destroyed here, or it would leak.
    for (int c = 0; c < 3; ++c) {
        const int index = clone->Find(names[c]);
        if (index >= 0)
            clone->Get(index)->SetCurve(walked[c], true);
        else
            KFCurve::Destroy(walked[c]);
    }
    node.Replace(clone, GetStartTime(), GetStopTime(), false, true, VykTime(0));
    KFCurveNode::Destroy(clone);
    return true;
}
