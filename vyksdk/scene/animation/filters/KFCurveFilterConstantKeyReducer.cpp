/*
 * Removes redundant keys curve by curve, with the node form choosing a precision for each node of
 * the tree. The precision members are shared by the recursion, so each node call saves them, sets
 * its own and puts them back.
 */
#include "vyksdk/scene/animation/filters/KFCurveFilterConstantKeyReducer.h"

#include "vyksdk/scene/animation/KFCurve.h"
#include "vyksdk/scene/animation/KFCurveNode.h"
#include "vyksdk/scene/animation/filters/KFCurveKeyRuns.h"

KFCurveFilterConstantKeyReducer::KFCurveFilterConstantKeyReducer() : KFCurveFilter("Constant Key Reducer")
{
    Reset();
}

void KFCurveFilterConstantKeyReducer::Reset()
{
    ResetSettings(0.009, 0.00009, 0.004);
    KFCurveFilter::Reset();
}

bool KFCurveFilterConstantKeyReducer::Apply(KFCurve& curve)
{
    if (curve.GetKeyCount() == 0)
        return Fail("No key to be filtered");
    KFCurveKeyRuns keys{curve};
    // Both key indexes are inclusive and come from the filter's time range, so keys outside that
    // range are not candidates for removal.
    VykRemoveConstantKeyRuns(keys, GetStartKey(curve), GetStopKey(curve), RunOptions(true));
    return true;
}

bool KFCurveFilterConstantKeyReducer::Apply(KFCurve** curves, int count)
{
    for (int i = 0; i < count; ++i) {
        if (curves[i])
            Apply(*curves[i]);
    }
    return true;
}

bool KFCurveFilterConstantKeyReducer::Apply(KFCurveNode& node, bool recursive)
{
    if (node.GetQuaternionInterpolation() != 0)
        return false;
    const double keptPrecision = mPrecision, keptValuePrecision = mValuePrecision;
    if (node.AreAllKeysInterpolation(eVykKeyConstant, false))
        return false;
    const char* name = node.GetName() ? node.GetName() : "";
    const char* parent = node.GetParent() && node.GetParent()->GetName() ? node.GetParent()->GetName() : "";
    const double precision = ChannelPrecision(name, parent);
    mPrecision = precision;
    mValuePrecision = precision;
    // Each child call leaves the precision as it found it, so the node's own curve below is still
    // reduced with the precision chosen from this node's names.
    if (recursive) {
        for (int i = 0; i < node.GetCount(); ++i)
            Apply(*node.Get(i), true);
    }
    if (KFCurve* curve = node.GetCurve())
        Apply(*curve);
    mPrecision = keptPrecision;
    mValuePrecision = keptValuePrecision;
    return true;
}
