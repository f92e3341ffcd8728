/*
 * Multiplies key values, and for a node also its channel values, by mScale. The node version
 * scales each valid channel's value and then passes the channel's first curve to the curve
 * version.
 */
#include "vyksdk/animation/filters/VykAnimCurveFilterScale.h"

#include "vyksdk/animation/VykAnimCurve.h"
#include "vyksdk/animation/VykAnimCurveNode.h"
#include "vyksdk/foundation/VykStatus.h"

void VykAnimCurveFilterScale::Reset()
{
    VykAnimCurveFilter::Reset();
    mScale = 1.0;
}

bool VykAnimCurveFilterScale::Apply(VykAnimCurve* curve, VykStatus* status)
{
    ClearStatus(status);
    // Checked before the curve, so these scales fail even for a null or empty curve, which
    // otherwise counts as success.
    if (mScale == 0.0 || mScale == 1.0) {
        Fail(status, "FilterScale, No key were changed by filter");
        return false;
    }
    if (!curve || curve->GetKeyCount() == 0)
        return true;
    const int first = GetStartKey(*curve), last = GetStopKey(*curve);
    curve->BeginKeyChanges();
    for (int k = first; k <= last; ++k) {
        curve->MultiplyKeyValue(k, float(mScale));
        // A negative scale mirrors the curve, so the slopes of cubic keys with user or automatic
        // tangents must change sign too.
        if (mScale >= 0.0 || curve->GetKeyInterpolation(k) != eVykKeyCubic)
            continue;
        const int32_t mode = curve->GetKeyTangentMode(k, false);
        if (!(mode & (eVykKeyTangentUser | eVykKeyTangentAuto)))
            continue;
        // Both sides are read before either is written, so setting one cannot affect the value
        // used for the other.
        const float right = curve->GetKeyRightDerivative(k);
        const float left = curve->GetKeyLeftDerivative(k);
        curve->SetKeyRightDerivative(k, -right);
        curve->SetKeyLeftDerivative(k, -left);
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
        // The value is rounded to single precision before and after the product, as key values are
        // scaled by a float.
        if (node->GetChannel(c).IsValid())
            node->SetChannelValue(c, double(float(mScale * double(float(node->GetChannelValue(c))))));
        // Apply stands on the left of &&, so later curves are still filtered after one has failed.
        if (VykAnimCurve* curve = node->GetCurve(c, 0))
            answer = Apply(curve, status) && answer;
    }
    return answer;
}
