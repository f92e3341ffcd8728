/*
 * Strips keys that do not alter a curve's shape. The single-curve form wraps the curve in
 * CurveKeys and lets VykRemoveConstantKeyRuns work through that view, between the key indices of
 * the filter's span. The node form picks a precision from the names in the KF tree, puts it in
 * both precision members for the length of the call, and reaches the single-curve form through the
 * base class.
 */
#include "vyksdk/scene/animation/filters/VykAnimCurveFilterConstantKeyReducer.h"

#include "vyksdk/scene/animation/KFCurve.h"
#include "vyksdk/scene/animation/KFCurveNode.h"
#include "vyksdk/scene/animation/VykAnimCurve.h"
#include "vyksdk/scene/animation/VykAnimCurveNode.h"
#include "vyksdk/scene/animation/filters/VykConstantKeyRuns.h"
#include "vyksdk/foundation/VykStatus.h"

#include <cstring>
#include <string>

void VykAnimCurveFilterConstantKeyReducer::Reset()
{
    VykAnimCurveFilter::Reset();
    // Single-precision defaults, widened.
    ResetSettings(double(0.009f), double(0.00009f), double(0.004f));
}

namespace vyk_anim_curve_filter_constant_key_reducer_detail {

// The run removal's view of a curve object.
struct CurveKeys
{
    // This has to stay the first member, since the initialiser of engine below reads it. It is a
    // reference, so the view must not outlive the curve.
    VykAnimCurve& curve;
    int Count() const { return curve.GetKeyCount(); }
    float Value(int j) const { return curve.GetKeyValue(j); }
    bool IsCubic(int j) const { return (curve.GetKeyInterpolation(j) & eVykKeyCubic) != 0; }
    bool HasAutoTangent(int j) const { return (curve.GetKeyTangentMode(j, false) & eVykKeyTangentAuto) != 0; }
    float LeftAuto(int j) const { return curve.GetKeyLeftAuto(j, false); }
    float RightAuto(int j) const { return curve.GetKeyRightAuto(j, false); }
    void RemoveKeys(int first, int last) { curve.RemoveKeys(first, last); }
    // The keys' value stays the curve's, and its channel's, value.
    void ClearKeepingValue(float value)
    {
        curve.ClearKeys();
        if (KFCurve* engine = curve.GetKFCurve())
            engine->SetDefaultValue(value);
        curve.SetDefaultValue(value);
    }
    // Through the engine; a curve without one keeps every key in place.
    bool CanSetAside() const { return engine != nullptr; }
    // Call this only when CanSetAside is true: engine is dereferenced without a test, unlike in
    // PutBackAside.
    void SetLastAside() { aside.TakeLast(*engine); }
    void PutBackAside()
    {
        if (engine)
            aside.PutBack(*engine);
    }
    KFCurve* engine = curve.GetKFCurve();
    VykKeysAside aside{};
};

} // namespace vyk_anim_curve_filter_constant_key_reducer_detail

bool VykAnimCurveFilterConstantKeyReducer::Apply(VykAnimCurve* curve, VykStatus* status)
{
    ClearStatus(status);
    if (!curve || curve->GetKeyCount() == 0) {
        Fail(status, "No key to be filtered");
        return false;
    }
    vyk_anim_curve_filter_constant_key_reducer_detail::CurveKeys keys{*curve};
    VykRemoveConstantKeyRuns(keys, GetStartKey(*curve), GetStopKey(*curve), RunOptions(false));
    return true;
}

bool VykAnimCurveFilterConstantKeyReducer::Apply(VykAnimCurveNode* node, VykStatus* status)
{
    if (!node || !node->IsAnimated(false) || node->GetQuaternionInterpolation() != 0)
        return false;
    // Both members are overwritten below for this node only, so the caller's settings are kept
    // here and put back after the run.
    const double keptPrecision = mPrecision, keptValuePrecision = mValuePrecision;
    KFCurveNode* tree = node->GetKFCurveNode();
    if (!tree)
        return false;
    // The tree is released on this exit too, so that each successful GetKFCurveNode here is
    // matched by one release.
    if (tree->AreAllKeysInterpolation(eVykKeyConstant, false)) {
        node->ReleaseKFCurveNode();
        return false;
    }
    // The names belong to the tree and must be read before it is released; a missing name counts
    // as an empty one.
    const double precision =
        ChannelPrecision(tree->GetName() ? tree->GetName() : "",
                         tree->GetParent() && tree->GetParent()->GetName() ? tree->GetParent()->GetName() : "");
    mPrecision = precision;
    mValuePrecision = precision;
    node->ReleaseKFCurveNode();
    // The base form is named explicitly because a plain Apply(node, status) would call this method
    // again without end. No return may be put between here and the restoring lines.
    const bool applied = VykAnimCurveFilter::Apply(node, status);
    mPrecision = keptPrecision;
    mValuePrecision = keptValuePrecision;
    return applied;
}
