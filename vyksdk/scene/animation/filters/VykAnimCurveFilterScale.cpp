#include "vyksdk/scene/animation/filters/VykAnimCurveFilterScale.h"

#include "vyksdk/scene/animation/VykAnimCurve.h"
#include "vyksdk/scene/animation/VykAnimCurveNode.h"
#include "vyksdk/foundation/VykStatus.h"

void VykAnimCurveFilterScale::Reset()
{
    VykAnimCurveFilter::Reset();
    mScale = 1.0;
}

namespace {

bool IsUserCubic(const VykAnimCurve& curve, int k)
{
    const int32_t mode = curve.GetKeyTangentMode(k, false);
    return curve.GetKeyInterpolation(k) == eVykKeyCubic && (mode == 0x400 || mode == 0xc00);
}

// Whether key k's left derivative is a stored slope rather than one computed
// from the key values (auto, TCB and linear slopes scale with the values).
bool HasStoredLeftSlope(const VykAnimCurve& curve, int k)
{
    if (k < 1 || curve.GetKeyInterpolation(k - 1) != eVykKeyCubic)
        return false;
    if (curve.GetKeyInterpolation(k) == eVykKeyCubic)
        return IsUserCubic(curve, k);
    return IsUserCubic(curve, k - 1);
}

} // namespace

bool VykAnimCurveFilterScale::Apply(VykAnimCurve* curve, VykStatus* status)
{
    ClearStatus(status);
    if (mScale == 0.0 || mScale == 1.0) {
        Fail(status, "FilterScale, No key were changed by filter");
        return false;
    }
    if (!curve || curve->GetKeyCount() == 0)
        return true;
    const int first = GetStartKey(*curve), last = GetStopKey(*curve);
    const float scale = float(mScale);
    curve->BeginKeyChanges();
    // Stored slopes are scaled with the values so that the curve is scale
    // times the original at every time; slopes computed from the values
    // (auto, clamped, TCB) follow the values by themselves.
    for (int k = first; k <= last; ++k) {
        const bool left = HasStoredLeftSlope(*curve, k), right = IsUserCubic(*curve, k);
        const float leftSlope = left ? curve->GetKeyLeftDerivative(k) : 0.0f;
        const float rightSlope = right ? curve->GetKeyRightDerivative(k) : 0.0f;
        curve->MultiplyKeyValue(k, scale);
        // The left setter may also set the right slope of an unbroken key:
        // the right one is written last.
        if (left)
            curve->SetKeyLeftDerivative(k, leftSlope * scale);
        if (right)
            curve->SetKeyRightDerivative(k, rightSlope * scale);
    }
    curve->EndKeyChanges();
    return true;
}

bool VykAnimCurveFilterScale::Apply(VykAnimCurveNode* node, VykStatus* status)
{
    if (!node)
        return false;
    bool answer = true;
    for (int c = 0; c < node->GetChannelCount(); ++c) {
        if (node->GetChannel(c).IsValid())
            node->SetChannelValue(c, double(float(mScale * double(float(node->GetChannelValue(c))))));
        if (VykAnimCurve* curve = node->GetCurve(c, 0))
            answer = Apply(curve, status) && answer;
    }
    return answer;
}
