/*
 * Thins out curves by deleting keys whose neighbourhood is flat and constant. The node version
 * picks a precision by channel kind, stores it in mPrecision and mValuePrecision, runs the base
 * class's node filter and restores both. The curve version walks from the last key to the first,
 * collects runs of keys that WindowPasses accepts and removes each run as a block. ReadSettings
 * changes the channel precisions only, so they take effect through the node version.
 */
#include "vyksdk/animation/filters/VykAnimCurveFilterConstantKeyReducer.h"

#include "vyksdk/animation/KFCurve.h"
#include "vyksdk/animation/KFCurveNode.h"
#include "vyksdk/animation/VykAnimCurve.h"
#include "vyksdk/animation/VykAnimCurveNode.h"
#include "vyksdk/fileio/VykIOSettings.h"
#include "vyksdk/foundation/VykStatus.h"

#include <cstring>
#include <string>

void VykAnimCurveFilterConstantKeyReducer::Reset()
{
    VykAnimCurveFilter::Reset();
    // Single-precision defaults, widened.
    mPrecision = double(0.009f);
    mValuePrecision = double(0.009f);
    mTranslationPrecision = double(0.00009f);
    mRotationPrecision = double(0.009f);
    mScalingPrecision = double(0.004f);
    mOtherPrecision = double(0.009f);
    mKeepFirstAndLastKeys = false;
    mKeepOneKey = false;
    mOnlyAutoTangentKeys = true;
}

void VykAnimCurveFilterConstantKeyReducer::ReadSettings(bool forExport, VykIOSettings* settings)
{
    struct Setting
    {
        const char* name;
        double fallback;
        double* into;
    };
    // These fallbacks are double literals, so they are not bit-equal to the widened
    // single-precision values that Reset stores.
    const Setting table[] = {
        {"CurveFilterCstKeyRedOPrec", 0.009, &mOtherPrecision},
        {"CurveFilterCstKeyRedTPrec", 0.00009, &mTranslationPrecision},
        {"CurveFilterCstKeyRedRPrec", 0.009, &mRotationPrecision},
        {"CurveFilterCstKeyRedSPrec", 0.004, &mScalingPrecision},
    };
    for (const Setting& s : table) {
        // For example
        // "Import|IncludeGrp|Animation|CurveFilter|CurveFilterApplyCstKeyRed|CurveFilterCstKeyRedTPrec".
        const std::string path = std::string(forExport ? "Export" : "Import") +
                                 "|IncludeGrp|Animation|CurveFilter|CurveFilterApplyCstKeyRed|" + s.name;
        *s.into = settings ? settings->GetDouble(path.c_str(), s.fallback) : s.fallback;
    }
    // An export leaves the flag as it was and does not clear it.
    if (!forExport)
        mKeepOneKey = true;
}

bool VykAnimCurveFilterConstantKeyReducer::WindowPasses(VykAnimCurve& curve, int k, int first, int last, double low,
                                                        double high) const
{
    for (int j = k + 2; j >= k - 2; --j) {
        // Neighbours outside the range are skipped, so a key at the range's edge is judged by
        // fewer keys.
        if (j < first || j > last)
            continue;
        // Keys that are not cubic are judged by value alone.
        if (curve.GetKeyInterpolation(j) & eVykKeyCubic) {
            if (mOnlyAutoTangentKeys && !(curve.GetKeyTangentMode(j, false) & eVykKeyTangentAuto))
                return false;
            // Exactly flat; a NaN fails.
            if (!(curve.GetKeyLeftAuto(j, false) == 0.0f) || !(curve.GetKeyRightAuto(j, false) == 0.0f))
                return false;
        }
        const double v = curve.GetKeyValue(j);
        // Both bounds are inclusive, and a NaN value or bound fails the test.
        if (!(v >= low && v <= high))
            return false;
    }
    return true;
}

bool VykAnimCurveFilterConstantKeyReducer::Apply(VykAnimCurve* curve, VykStatus* status)
{
    ClearStatus(status);
    if (!curve || curve->GetKeyCount() == 0) {
        Fail(status, "No key to be filtered");
        return false;
    }
    const int s = GetStartKey(*curve);
    int e = GetStopKey(*curve);
    int lo = s, hi = e;
    if (mKeepFirstAndLastKeys) {
        lo = s + 1;
        hi = e - 1;
        // Only key 0 is in the range, so there is nothing between a first and a last key.
        if (hi < 0)
            return true;
    }
    int k = hi;
    // Going downwards keeps the indices of unvisited keys valid after a removal. With flat keys 1,
    // 1, 1, 1, 1, 5, keys 5, 4 and 3 fail because their windows hold both values; keys 2, 1 and 0
    // pass and are removed, leaving 1, 1, 5.
    while (k >= lo) {
        // The band stays centred on the key that starts the run, so slow drift cannot carry it
        // along.
        const double reference = curve->GetKeyValue(k);
        const double low = reference - mValuePrecision, high = reference + mValuePrecision;
        int n = 0, first = -1;
        for (;;) {
            if (!WindowPasses(*curve, k, s, e, low, high)) {
                // The key that ends a run stays and is not tried again as the start of another.
                --k;
                break;
            }
            first = k;
            ++n;
            --k;
            if (first <= lo)
                break;
        }
        if (n == 0)
            continue;
        // The run covers all remaining keys, so s is 0 here and e is the last key.
        if (n == curve->GetKeyCount()) {
            if (mKeepOneKey) {
                curve->RemoveKeys(s + 1, e);
            } else {
                // The keys' value stays the curve's, and its channel's, value.
                const float value = curve->GetKeyValue(first);
                // The value is read before this call because clearing removes the key that holds
                // it.
                curve->ClearKeys();
                if (KFCurve* engine = curve->GetKFCurve())
                    engine->SetDefaultValue(value);
                curve->SetDefaultValue(value);
            }
        } else {
            curve->RemoveKeys(first, first + n - 1);
        }
        // The end of the range moves down with the removed keys, so later windows do not reach
        // past it.
        e -= n;
    }
    return true;
}

bool VykAnimCurveFilterConstantKeyReducer::Apply(VykAnimCurveNode* node, VykStatus* status)
{
    if (!node || !node->IsAnimated(false) || node->GetQuaternionInterpolation() != 0)
        return false;
    const double keptPrecision = mPrecision, keptValuePrecision = mValuePrecision;
    KFCurveNode* tree = node->GetKFCurveNode();
    if (!tree)
        return false;
    if (tree->AreAllKeysInterpolation(eVykKeyConstant, false)) {
        node->ReleaseKFCurveNode();
        return false;
    }
    // The names are copied because the tree is released before the filter runs.
    const std::string name = tree->GetName();
    const std::string parent = tree->GetParent() ? tree->GetParent()->GetName() : "";
    auto named = [&](const char* a, const char* b) { return name == a || name == b || parent == a || parent == b; };
    // The first match wins: "T" below a parent "R" gets the rotation precision. A channel "X"
    // below "T" matches through its parent and gets the translation precision.
    const double precision = named("R", "Lcl Rotation")      ? mRotationPrecision
                             : named("S", "Lcl Scaling")     ? mScalingPrecision
                             : named("T", "Lcl Translation") ? mTranslationPrecision
                                                             : mOtherPrecision;
    mPrecision = precision;
    mValuePrecision = precision;
    node->ReleaseKFCurveNode();
    const bool applied = VykAnimCurveFilter::Apply(node, status);
    mPrecision = keptPrecision;
    mValuePrecision = keptValuePrecision;
    return applied;
}
