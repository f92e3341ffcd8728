/*
 * Removes runs of constant keys from engine curves, singly, in arrays or over a tree of curve
 * nodes. The single-curve Apply wraps the curve in EngineKeys and leaves the removal to
 * VykRemoveConstantKeyRuns. The node version chooses a precision from the node's and its parent's
 * names, puts it in the members the filter works with and restores them afterwards.
 */
#include "vyksdk/animation/filters/KFCurveFilterConstantKeyReducer.h"

#include "vyksdk/animation/KFCurve.h"
#include "vyksdk/animation/KFCurveNode.h"

namespace kf_curve_filter_constant_key_reducer_detail {

// The run removal's view of an engine.
struct EngineKeys
{
    // A reference, so the curve must outlive the view.
    KFCurve& curve;
    int Count() const { return curve.GetKeyCount(); }
    float Value(int j) const { return curve.GetKeyValue(j); }
    bool IsCubic(int j) const { return (curve.GetKeyFlags(j) & eVykKeyCubic) != 0; }
    bool HasAutoTangent(int j) const { return (curve.GetKeyFlags(j) & eVykKeyTangentAuto) != 0; }
    float LeftAuto(int j) const { return curve.GetLeftAuto(j); }
    float RightAuto(int j) const { return curve.GetRightAuto(j); }
    void RemoveKeys(int first, int last) { curve.RemoveKeys(first, last); }
    void ClearKeepingValue(float value)
    {
        // The value becomes the default once the keys are gone, so the curve still evaluates to
        // it.
        curve.ClearKeys();
        curve.SetDefaultValue(value);
    }
    bool CanSetAside() const { return true; }
    void SetLastAside() { aside.TakeLast(curve); }
    void PutBackAside() { aside.PutBack(curve); }
    VykKeysAside aside{};
};

} // namespace kf_curve_filter_constant_key_reducer_detail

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
    kf_curve_filter_constant_key_reducer_detail::EngineKeys keys{curve};
    VykRemoveConstantKeyRuns(keys, GetStartKey(curve), GetStopKey(curve), RunOptions(true));
    return true;
}

// Null entries are skipped and single answers dropped, so a curve without keys does not make the
// result false.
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
    // Both refusals come before the precisions change, so they have nothing to restore.
    if (node.AreAllKeysInterpolation(eVykKeyConstant, false))
        return false;
    const char* name = node.GetName() ? node.GetName() : "";
    const char* parent = node.GetParent() && node.GetParent()->GetName() ? node.GetParent()->GetName() : "";
    const double precision = ChannelPrecision(name, parent);
    mPrecision = precision;
    mValuePrecision = precision;
    // Each child sets its own precision and restores this node's before returning, so the curve
    // below is still filtered with this node's value.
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
