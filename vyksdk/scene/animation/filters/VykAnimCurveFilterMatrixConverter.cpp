/*
 * Rewrites translation, rotation and scaling curves so that they give the same transform under
 * another set of pivot matrices and another rotation order. The node form gathers nine curves,
 * three per node, and Convert samples them at a fixed period. ChangeContext composes each sample
 * into a matrix with the source set and takes it apart with the destination set. Samples go to
 * working curves and are copied back only at the end. The member mTranslationAffected links these
 * steps, as it governs both the translation limits and the copying of the translation curves.
 */
#include "vyksdk/scene/animation/filters/VykAnimCurveFilterMatrixConverter.h"

#include "vyksdk/scene/animation/KFCurve.h"
#include "vyksdk/scene/animation/KFCurveNode.h"
#include "vyksdk/scene/animation/VykAnimCurve.h"
#include "vyksdk/scene/animation/VykAnimCurveNode.h"
#include "vyksdk/scene/animation/filters/VykAnimCurveFilterConstantKeyReducer.h"
#include "vyksdk/scene/animation/filters/VykAnimCurveFilterResample.h"
#include "vyksdk/scene/animation/filters/VykAnimCurveFilterUnroll.h"
#include "vyksdk/foundation/VykStatus.h"
#include "vyksdk/scene/document/VykScene.h"
#include "vyksdk/kernel/VykProperty.h"

#include <algorithm>
#include <cmath>

namespace vyk_anim_curve_filter_matrix_converter_detail {

constexpr int kCurveCount = 9;

// The nine working curves of one conversion, destroyed with the holder.
struct WorkingCurves
{
    // The entries start null, so a return after only some curves were created destroys just those.
    VykAnimCurve* curves[kCurveCount] = {};
    ~WorkingCurves()
    {
        for (VykAnimCurve* curve : curves) {
            if (curve)
                curve->Destroy();
        }
    }
};

// The key kind a sample takes from the curve's key at or before t.
void SampleKind(VykAnimCurve& curve, VykTime t, int* hint, int32_t& interpolation, int32_t& tangentMode)
{
    // The cast cuts the fractional position down to the key at or before t: position 2.7 takes its
    // kind from key 2.
    const int index = int(curve.FindKey(t, hint));
    if (index < 0) {
        interpolation = eVykKeyCubic;
        tangentMode = 0x100;
        return;
    }
    interpolation = curve.GetKeyInterpolation(index);
    const int32_t mode = curve.GetKeyTangentMode(index, false);
    // Only these five modes are carried over unchanged. Another mode, such as 0x500, becomes 0x100
    // on a cubic key and 0 on other kinds.
    if (mode == 0x100 || mode == 0x900 || mode == 0x200 || mode == 0x400 || mode == 0xC00)
        tangentMode = mode;
    else
        tangentMode = interpolation == eVykKeyCubic ? 0x100 : 0;
}

// The rotation node's KF tree and its children take the order.
void SetKFTreeRotationOrder(VykAnimCurveNode* node, int order)
{
    KFCurveNode* tree = node ? node->GetKFCurveNode() : nullptr;
    if (!tree)
        return;
    tree->SetRotationOrder(order);
    // The order goes to the direct children only, not further down the tree.
    for (int i = 0; i < tree->GetCount(); ++i) {
        if (KFCurveNode* child = tree->Get(i))
            child->SetRotationOrder(order);
    }
}

VykAffineMatrix TranslationOnly(const VykAffineMatrix& m)
{
    VykAffineMatrix result;
    result.SetT(m.GetT());
    return result;
}

} // namespace vyk_anim_curve_filter_matrix_converter_detail

void VykPivotMatrixSet::Set(int slot, const VykAffineMatrix& matrix)
{
    if (slot < 0 || slot >= kSlotCount)
        return;
    mMatrices[slot] = matrix;
    mIdentity[slot] = matrix == VykAffineMatrix();
    // The flag can only fall here. Setting a slot back to identity does not raise it again; that
    // takes ResetFlags, and until then Decompose uses its general path.
    mAllIdentity = mAllIdentity && mIdentity[slot];
}

void VykPivotMatrixSet::ResetFlags()
{
    std::fill(mIdentity, mIdentity + kSlotCount, true);
    mAllIdentity = true;
}

VykAnimCurveFilterMatrixConverter::VykAnimCurveFilterMatrixConverter() { Reset(); }

void VykAnimCurveFilterMatrixConverter::Reset()
{
    // The period, the rotation orders and the limits are not touched, so a filter that is used
    // again keeps them.
    VykAnimCurveFilter::Reset();
    mAlignStartToPeriod = true;
    mResampleRotation = true;
    mApplyConstantKeyReducer = true;
    mSampleAtStop = true;
    mTranslationAffected = true;
    mForceConversion = false;
    mQuaternionRotationNode = nullptr;
    mRotationLimitTransform = nullptr;
    mRotationLimitSpaceOnly = false;
    mSource.ResetFlags();
    mDestination.ResetFlags();
}

bool VykAnimCurveFilterMatrixConverter::GetSourceMatrix(int slot, VykAffineMatrix& out) const
{
    if (slot < 0 || slot >= VykPivotMatrixSet::kSlotCount)
        return false;
    out = mSource.Get(slot);
    return true;
}

bool VykAnimCurveFilterMatrixConverter::GetDestinationMatrix(int slot, VykAffineMatrix& out) const
{
    if (slot < 0 || slot >= VykPivotMatrixSet::kSlotCount)
        return false;
    out = mDestination.Get(slot);
    return true;
}

VykAffineMatrix VykAnimCurveFilterMatrixConverter::Compose(const VykPivotMatrixSet& set, const VykAffineMatrix& mt,
                                                           const VykAffineMatrix& mr, const VykAffineMatrix& ms)
{
    bool affected = false;
    const VykAffineMatrix m = ComposeMatrix(set, mt, mr, ms, affected);
    // The member is raised and never lowered here, so one affected sample is enough for the
    // translation curves to be copied back at the end of Convert.
    if (affected)
        mTranslationAffected = true;
    return m;
}

VykAffineMatrix VykAnimCurveFilterMatrixConverter::ComposeMatrix(const VykPivotMatrixSet& set,
                                                                 const VykAffineMatrix& mt, const VykAffineMatrix& mr,
                                                                 const VykAffineMatrix& ms, bool& affected)
{
    // The product is built from left to right: slots 0 and 1, translation, 2, the slot 8 term, 11,
    // 3, rotation, 4, inverse 11, 12, 5, scaling, 6, inverse 12, 7. Decompose undoes exactly this
    // sequence, so a change to one needs the same change in the other.
    VykAffineMatrix m = set.Get(0);
    auto factor = [&](int slot) {
        if (!set.IsIdentity(slot))
            m = m * set.Get(slot);
    };
    factor(1);
    m = m * mt;
    factor(2);
    // Slot 8 contributes a translation only, but one that turns with the rotation. Slots 9 and 10
    // stand in for 3 and 4 where those are identity. Without rotation and with p and q identity,
    // the term is simply the translation of slot 8.
    if (!set.IsIdentity(8)) {
        const VykAffineMatrix identity;
        const VykAffineMatrix& p = !set.IsIdentity(3) ? set.Get(3) : !set.IsIdentity(9) ? set.Get(9) : identity;
        const VykAffineMatrix& q = !set.IsIdentity(4) ? set.Get(4) : !set.IsIdentity(10) ? set.Get(10) : identity;
        m = m * vyk_anim_curve_filter_matrix_converter_detail::TranslationOnly(p * mr * q * set.Get(8));
        affected = true;
    }
    factor(11);
    factor(3);
    m = m * mr;
    factor(4);
    // Slot 11 is undone after the rotation, as slot 12 is after the scaling below. The pair does
    // not cancel, because the rotation stands between them, and what remains can shift the
    // translation.
    if (!set.IsIdentity(11)) {
        m = m * set.Get(11).Inverse();
        affected = true;
    }
    factor(12);
    factor(5);
    m = m * ms;
    factor(6);
    if (!set.IsIdentity(12)) {
        m = m * set.Get(12).Inverse();
        affected = true;
    }
    factor(7);
    return m;
}

void VykAnimCurveFilterMatrixConverter::Decompose(const VykAffineMatrix& m, const VykPivotMatrixSet& set,
                                                  VykVector4& t, VykVector4& r, VykVector4& s)
{
    // With no pivots the matrix is translation * rotation * scaling, so dividing the scaling off
    // on the right leaves the other two to be read directly.
    if (set.IsAllIdentity()) {
        s = m.GetS();
        VykAffineMatrix scaling;
        scaling.SetS(s);
        const VykAffineMatrix n = m * scaling.Inverse();
        r = n.GetR();
        t = n.GetT();
        return;
    }
    // The composition undone: the factors outside the rotation and scaling
    // are peeled off, the scaling read from what is left, then the rotation,
    // and the translation from the composition of the two found.
    auto present = [&](int slot) { return set.IsIdentity(slot) ? VykAffineMatrix() : set.Get(slot); };
    auto inverseOf = [&](int slot) { return set.IsIdentity(slot) ? VykAffineMatrix() : set.Get(slot).Inverse(); };
    // These are the factors to the left of the translation; they are needed again at the end to
    // isolate it.
    const VykAffineMatrix outer = set.Get(0) * present(1);
    const VykAffineMatrix x = outer.Inverse() * m * inverseOf(7);
    // The translation and the slot 8 term are still inside y, but the factors around them reduce
    // them to a pure translation, which reading the scaling and rotation ignores.
    const VykAffineMatrix y = (present(2) * present(11) * present(3)).Inverse() * x * (present(6) * inverseOf(12)).Inverse();
    s = y.GetS();
    VykAffineMatrix ms;
    ms[0][0] = s[0];
    ms[1][1] = s[1];
    ms[2][2] = s[2];
    // These factors stand between rotation and scaling, so they can be removed only after the
    // scaling to their right has been divided off.
    const VykAffineMatrix between = present(4) * inverseOf(11) * present(12) * present(5);
    r = (y * ms.Inverse() * between.Inverse()).GetR();
    VykAffineMatrix mr;
    mr.SetR(r);
    bool affected = false;
    // Composing again without translation gives rest = outer * K, where m = outer * T * K. Then m
    // * inverse rest is outer * T * inverse outer, and the outer factors on the next line reduce
    // it to T. The static form is used so that this trial does not raise mTranslationAffected.
    const VykAffineMatrix rest = ComposeMatrix(set, VykAffineMatrix(), mr, ms, affected);
    t = (outer.Inverse() * m * rest.Inverse() * outer).GetT();
}

void VykAnimCurveFilterMatrixConverter::ChangeContext(VykVector4& t, VykVector4& r, VykVector4& s)
{
    // The copy starts as the unlimited value, so inactive limits let it through unchanged;
    // rotation and translation follow the same pattern.
    VykVector4 limited = s;
    if (mScalingLimits.GetActive())
        mScalingLimits.Apply(limited, s);
    VykAffineMatrix ms;
    ms[0][0] = limited[0];
    ms[1][1] = limited[1];
    ms[2][2] = limited[2];

    limited = r;
    // A limit transform takes precedence altogether: when one is set but its limits are inactive,
    // mRotationLimits is still not consulted.
    if (mRotationLimitTransform) {
        if (mRotationLimitTransform->GetRotationLimits().GetActive())
            mRotationLimitTransform->ApplyRotationLimits(limited, mRotationLimitSpaceOnly);
    } else if (mRotationLimits.GetActive()) {
        mRotationLimits.Apply(limited, r);
    }
    VykAffineMatrix mr;
    VykRotationOrder::ToMatrix(mSourceOrder.Get(), mr, limited);

    limited = t;
    // The flag is read before this call's Compose can raise it, so it reflects Reset and the
    // samples converted earlier.
    if (mTranslationLimits.GetActive() && mTranslationAffected)
        mTranslationLimits.Apply(limited, t);
    VykAffineMatrix mt;
    mt.SetT(limited);

    const VykAffineMatrix m = Compose(mSource, mt, mr, ms);
    Decompose(m, mDestination, t, r, s);
    // Decompose has left r as GetR reads it. For an order other than 0 the matrix is rebuilt from
    // those angles and read again in the destination order.
    if (mDestinationOrder.Get() != 0) {
        VykAffineMatrix rotation;
        rotation.SetR(r);
        VykRotationOrder::ToEuler(mDestinationOrder.Get(), r, rotation);
    }
}

bool VykAnimCurveFilterMatrixConverter::GetInterval(VykAnimCurve** curves, VykTime& from, VykTime& to,
                                                    VykStatus* status) const
{
    constexpr int64_t kNone = -INT64_MAX;
    // The limits start crossed, so the first key found sets both, and curves without keys leave
    // them alone.
    int64_t first = INT64_MAX, last = kNone;
    for (int i = 0; i < vyk_anim_curve_filter_matrix_converter_detail::kCurveCount; ++i) {
        const int keys = curves[i] ? curves[i]->GetKeyCount() : 0;
        if (keys == 0)
            continue;
        first = std::min(first, curves[i]->GetKeyTime(0).Get());
        last = std::max(last, curves[i]->GetKeyTime(keys - 1).Get());
    }
    // The span is cut to the keys: with keys from 10 to 50, a span of 0 to 100 becomes 10 to 50. A
    // start of 60 stays at 60, past the stop of 50, and is refused below.
    const int64_t stopTicks = std::min(stop.Get(), last);
    int64_t startTicks = std::max(start.Get(), std::min(stopTicks, first));
    // The start moves to a multiple of the period: 107 with period 50 becomes 100. The division
    // cuts towards zero, so -107 becomes -100.
    if (mAlignStartToPeriod && mPeriod.Get() > 0)
        startTicks = (startTicks / mPeriod.Get()) * mPeriod.Get();
    from = VykTime(startTicks);
    to = VykTime(stopTicks);
    if (stopTicks < startTicks) {
        Fail(status, "Invalid time interval definition.");
        return false;
    }
    // A stop at either extreme of the time range is accepted only if the start lies at the same
    // extreme.
    if ((stopTicks == kNone && startTicks != kNone) || (stopTicks == INT64_MAX && startTicks != INT64_MAX)) {
        Fail(status, "Bad time interval range");
        return false;
    }
    return true;
}

bool VykAnimCurveFilterMatrixConverter::Convert(VykAnimCurve** curves, VykVector4& t, VykVector4& r, VykVector4& s,
                                                VykStatus* status)
{
    using namespace vyk_anim_curve_filter_matrix_converter_detail;
    ClearStatus(status);
    for (int i = 0; i < kCurveCount; ++i) {
        if (!curves[i]) {
            Fail(status, "9 curves required");
            return false;
        }
    }
    // Results are collected here and reach t, r and s only on success, so a failed conversion
    // leaves the caller's values as they were.
    VykVector4 answer[3] = {t, r, s};
    ChangeContext(answer[0], answer[1], answer[2]);
    bool anyKey = false;
    for (int i = 0; i < kCurveCount && !anyKey; ++i)
        anyKey = curves[i]->GetKeyCount() > 0;
    if (!anyKey) {
        // Nothing to sample: the curves would be copied back unchanged.
        t = answer[0];
        r = answer[1];
        s = answer[2];
        return true;
    }
    // Working curves: keyless copies of the inputs.
    WorkingCurves working;
    VykScene* scene = curves[0]->GetScene();
    static const char* const kNames[3] = {"tmpDestT", "tmpDestR", "tmpDestS"};
    for (int i = 0; i < kCurveCount; ++i) {
        working.curves[i] = VykAnimCurve::Create(static_cast<VykObject*>(scene), kNames[i / 3]);
        if (!working.curves[i]) {
            Fail(status, "9 curves required");
            return false;
        }
        working.curves[i]->CopyCurve(*curves[i], false);
    }
    const int64_t period = mPeriod.Get();
    // This comes after the keyless return, so fixed values can be converted without a period, and
    // before the divisions by the period below.
    if (period < 1) {
        Fail(status, "Bad period");
        return false;
    }
    VykTime from, to;
    if (!GetInterval(curves, from, to, status))
        return false;
    // The margin of 2.5 percent of a period keeps a regular sample from landing almost on top of
    // the stop.
    const int64_t eps = int64_t(std::llround(0.025 * double(period)));
    // Regular samples below stop - eps, then one more (stop - eps may lie
    // below the time range).
    const __int128 span = __int128(to.Get()) - eps - from.Get();
    // The division rounds up. From 0 to 100 with period 40, eps is 1 and span 99, giving 3 regular
    // samples at 0, 40 and 80. With a stop at 81 the span is 80, which gives only 0 and 40, so the
    // stop is not crowded by a sample at 80. The 128-bit type is needed because the distance
    // between two 64-bit times can exceed 64 bits.
    const __int128 regular = span > 0 ? (span + period - 1) / period : 0;
    // The limit is tested on the wide value, before sampleCount narrows it to int.
    if (regular + 1 > KFCurve::kMaxSampleCount) {
        Fail(status, "Bad period");
        return false;
    }
    // The last sample, one period past the regular ones, must be a time.
    if (!mSampleAtStop && __int128(from.Get()) + std::max<__int128>(regular, 1) * period > INT64_MAX) {
        Fail(status, "Bad time interval range");
        return false;
    }
    const int sampleCount = int(regular) + 1;
    for (VykAnimCurve* curve : working.curves) {
        curve->ReserveKeys(sampleCount);
        // There is no return between this and the matching EndKeyChanges after the loop; one added
        // in between would leave the change open.
        curve->BeginKeyChanges();
    }
    if (mQuaternionRotationNode)
        SetKFTreeRotationOrder(mQuaternionRotationNode, mDestinationOrder.Get());

    const double periodSeconds = mPeriod.GetSecondDouble();
    // Evaluate and FindKey get separate hints, each carried from one sample to the next.
    int hints[kCurveCount] = {};
    int kindHints[kCurveCount] = {};
    VykVector4 previous[3] = {VykVector4(), VykVector4(), VykVector4()};
    for (int k = 0; k < sampleCount; ++k) {
        int64_t ticks = from.Get() + int64_t(k) * period;
        // In the example of 0 to 100 with period 40, the last sample k = 3 falls on 100 when
        // sampling at the stop and on 120 otherwise.
        if (k == sampleCount - 1) {
            if (mSampleAtStop)
                ticks = to.Get();
            else if (regular == 0)
                ticks = from.Get() + period;
        }
        const VykTime time(ticks);
        int32_t interpolation[kCurveCount], tangentMode[kCurveCount];
        for (int i = 0; i < kCurveCount; ++i)
            SampleKind(*curves[i], time, &kindHints[i], interpolation[i], tangentMode[i]);
        VykVector4 value[3];
        for (int a = 0; a < 3; ++a) {
            value[2][a] = curves[6 + a]->Evaluate(time, &hints[6 + a]);
            value[0][a] = curves[a]->Evaluate(time, &hints[a]);
        }
        // A quaternion node evaluates its three angles together instead of curve by curve. With
        // fewer than three channels the angles stay zero.
        if (mQuaternionRotationNode) {
            double channels[3] = {0.0, 0.0, 0.0};
            if (mQuaternionRotationNode->GetChannelCount() >= 3)
                mQuaternionRotationNode->EvaluateChannels(channels, 3, time);
            value[1] = VykVector4(channels[0], channels[1], channels[2], 0.0);
        } else {
            for (int a = 0; a < 3; ++a)
                value[1][a] = curves[3 + a]->Evaluate(time, &hints[3 + a]);
        }
        ChangeContext(value[0], value[1], value[2]);
        for (int i = 0; i < kCurveCount; ++i)
            working.curves[i]->SetKeyFields(k, time, float(value[i / 3][i % 3]), interpolation[i], tangentMode[i],
                                            0.0f, 0.0f, 0, 1.0f / 3.0f, 1.0f / 3.0f, 0.0f, 0.0f);
        // Continuity of the rotation for the slopes and the next sample.
        const VykVector4 written(working.curves[3]->GetKeyValue(k), working.curves[4]->GetKeyValue(k),
                                 working.curves[5]->GetKeyValue(k), 0.0);
        // The angles are brought near those of the previous sample. If 179 is followed by -179,
        // value[1] becomes 181, and the slope comes from a change of 2 instead of -358. The key
        // just stored keeps its written value; only the slopes and the next comparison use the
        // adjusted one.
        VykRotationOrder::ClosestEuler(mDestinationOrder.Get(), value[1], written, previous[1]);
        // For animated curves the first sample replaces the converted fixed values as the answer
        // given to the caller.
        if (k == 0) {
            for (int g = 0; g < 3; ++g)
                answer[g] = value[g];
        } else {
            for (int i = 0; i < kCurveCount; ++i) {
                // The mask selects modes 0x400, 0xC00 and 0x900; keys with 0x100, 0x200 or 0 keep
                // the zero slopes they were written with.
                if ((tangentMode[i] & 0xC00) == 0)
                    continue;
                const float slope = float((value[i / 3][i % 3] - previous[i / 3][i % 3]) / periodSeconds);
                // The same slope leaves the previous key and enters this one, so the previous
                // key's right side can be set only now that its successor is known.
                working.curves[i]->SetKeyRightDerivative(k - 1, slope);
                working.curves[i]->SetKeyLeftDerivative(k, slope);
            }
        }
        for (int g = 0; g < 3; ++g)
            previous[g] = value[g];
    }
    for (VykAnimCurve* curve : working.curves)
        curve->EndKeyChanges();
    // Copy back.
    for (int i = mTranslationAffected ? 0 : 3; i < kCurveCount; ++i)
        curves[i]->CopyCurve(*working.curves[i], true);
    t = answer[0];
    r = answer[1];
    s = answer[2];
    return true;
}

bool VykAnimCurveFilterMatrixConverter::Apply(VykAnimCurve** curves, int count, VykStatus* status)
{
    ClearStatus(status);
    if (count != vyk_anim_curve_filter_matrix_converter_detail::kCurveCount || !curves) {
        Fail(status, "9 curves required");
        return false;
    }
    // No caller waits for the fixed values in this form, so they start at their defaults and the
    // converted ones are dropped.
    TransformValues values;
    return Convert(curves, values.translation, values.rotation, values.scaling, status);
}

bool VykAnimCurveFilterMatrixConverter::Apply(VykAnimCurve** curves, TransformValues& values, VykStatus* status)
{
    ClearStatus(status);
    if (!curves) {
        Fail(status, "9 curves required");
        return false;
    }
    // This form has no count to check, so the array must really hold nine entries; Convert reads
    // them all.
    return Convert(curves, values.translation, values.rotation, values.scaling, status);
}

bool VykAnimCurveFilterMatrixConverter::NeedApply(VykAnimCurveNode** nodes, VykStatus* status)
{
    ClearStatus(status);
    return nodes && nodes[0] && nodes[1] && nodes[2];
}

bool VykAnimCurveFilterMatrixConverter::Apply(VykAnimCurveNode** nodes, VykStatus* status)
{
    using namespace vyk_anim_curve_filter_matrix_converter_detail;
    ClearStatus(status);
    // All three nodes are checked before any curve is created.
    if (!nodes || !nodes[0] || !nodes[1] || !nodes[2])
        return false;
    VykAnimCurve* curves[kCurveCount] = {};
    int gathered = 0;
    for (int n = 0; n < 3; ++n) {
        VykAnimCurveNode* node = nodes[n];
        for (int c = 0; c < node->GetChannelCount(); ++c) {
            // A channel without a curve is given an empty one so that the set of nine is complete.
            // The count runs on past nine while the writes stop, so extra channels are refused as
            // well.
            VykAnimCurve* curve = node->GetCurve(c, 0);
            if (!curve)
                curve = node->CreateCurve(node->GetName(), c);
            if (curve && gathered < kCurveCount)
                curves[gathered] = curve;
            if (curve)
                ++gathered;
        }
    }
    bool answer = false;
    if (gathered != kCurveCount) {
        Fail(status, "Not enough curves provided");
        return false;
    }
    bool differ = mForceConversion || mSourceOrder.Get() != mDestinationOrder.Get();
    // Equal orders and equal matrices in all slots would reproduce the input, so sampling is
    // skipped unless a conversion is forced.
    for (int slot = 0; slot < VykPivotMatrixSet::kSlotCount && !differ; ++slot)
        differ = mSource.Get(slot) != mDestination.Get(slot);
    if (!differ) {
        Fail(status, "No key were changed by filter");
    } else {
        VykVector4 t, r, s(1.0, 1.0, 1.0, 0.0);
        for (int a = 0; a < 3; ++a) {
            t[a] = nodes[0]->GetChannelValue(a);
            r[a] = nodes[1]->GetChannelValue(a);
            s[a] = nodes[2]->GetChannel(a).IsValid() ? nodes[2]->GetChannelValue(a) : 1.0;
            // A scaling of practically zero would make a matrix that cannot be inverted, so it is
            // replaced by 1; a negative value such as -0.5 is kept.
            if (std::fabs(s[a]) <= 1e-6)
                s[a] = 1.0;
        }
        // This has to be set before Convert, which looks at it to decide how the rotation is
        // evaluated.
        if (nodes[1]->GetQuaternionInterpolation() != 0)
            mQuaternionRotationNode = nodes[1];
        answer = Convert(curves, t, r, s, status);
        if (answer) {
            // On an animated node the channel values thereby become those of the first sample.
            for (int a = 0; a < 3; ++a) {
                nodes[0]->SetChannelValue(a, t[a]);
                nodes[1]->SetChannelValue(a, r[a]);
                nodes[2]->SetChannelValue(a, s[a]);
            }
            if (mResampleRotation) {
                // The new keys are angles in the destination order, so the tree must carry that
                // order before the unroll and resample filters work on the node.
                SetKFTreeRotationOrder(nodes[1], mDestinationOrder.Get());
                VykAnimCurveFilterUnroll unroll;
                unroll.SetResetTangentsOnFlip(true);
                unroll.Apply(nodes[1], nullptr);
                VykAnimCurveFilterResample resample;
                resample.SetKeepKeyAttributes(true);
                resample.SetPeriod(mPeriod);
                resample.SetAlignStart(mAlignStartToPeriod);
                resample.VykAnimCurveFilter::Apply(nodes[1], status);
                // SetKFTreeRotationOrder fetched the tree and does not release it, so that is done
                // here once the node's filters have finished.
                nodes[1]->ReleaseKFCurveNode();
            }
            if (mApplyConstantKeyReducer) {
                VykAnimCurveFilterConstantKeyReducer reducer;
                // The base array form goes straight to the reducer's single-curve form, so its
                // default precisions apply and not those chosen by kind of node.
                reducer.VykAnimCurveFilter::Apply(curves, kCurveCount, status);
            }
        }
    }
    // Keyless first curves leave their channels.
    for (int n = 0; n < 3; ++n) {
        // This runs after a refused conversion too, and removes the empty curves added above along
        // with others that have no keys. Each is disconnected before it is destroyed, so that its
        // channel is not left pointing at it.
        for (int c = 0; c < 3; ++c) {
            VykAnimCurve* curve = nodes[n]->GetCurve(c, 0);
            if (curve && curve->GetKeyCount() == 0) {
                nodes[n]->DisconnectCurveFromChannel(curve, c);
                curve->Destroy();
            }
        }
    }
    return answer;
}
