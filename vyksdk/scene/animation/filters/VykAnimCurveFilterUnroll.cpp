/*
 * Rewrites three rotation curves so that each key's angles lie near those of the keys before it.
 * The node form checks the node, picks up its layer type and rotation order, and hands its three
 * curves to the array form. That one works on synchronised temporary copies, walks their keys in
 * time order against a reference triple, and writes the result back over the span. The optional
 * path test decides whether a new triple becomes the next reference. The layer type left by the
 * last node check selects how the result is written back.
 */
#include "vyksdk/scene/animation/filters/VykAnimCurveFilterUnroll.h"

#include "vyksdk/scene/animation/KFCurve.h"
#include "vyksdk/scene/animation/KFCurveNode.h"
#include "vyksdk/scene/animation/KFCurveSettings.h"
#include "vyksdk/scene/animation/VykAnimCurve.h"
#include "vyksdk/scene/animation/VykAnimCurveNode.h"
#include "vyksdk/scene/animation/VykEulerSeamOffset.h"
#include "vyksdk/scene/animation/VykNodeTransform.h"
#include "vyksdk/scene/animation/filters/VykAnimCurveFilterKeySynchronizer.h"
#include "vyksdk/foundation/VykAffineMatrix.h"
#include "vyksdk/foundation/VykStatus.h"
#include "vyksdk/scene/document/VykScene.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>

namespace vyk_anim_curve_filter_unroll_detail {

// Temporary curves named "tmp0" to "tmp2", destroyed with the holder.
struct Copies
{
    // Unfilled entries stay null, so a return halfway through creating the copies destroys just
    // those that exist.
    VykAnimCurve* curves[3] = {};
    ~Copies()
    {
        for (VykAnimCurve* curve : curves) {
            if (curve)
                curve->Destroy();
        }
    }
};

// The path test of the filter's walk, which measures every key's triple
// from the last one it accepted: the accepted triple's rotation and its
// inverse are made once, not once per key measured from it.
class PathMeasure
{
public:
    // PathRatio(from, to), to the bit.
    double Ratio(const double* from, const double* to)
    {
        // Equal triples would divide by zero, so they get 100; the negated test sends a NaN
        // distance the same way.
        const double d2 = SquaredDistance(from, to);
        if (!(d2 > 2.220446049250313e-16))
            return 100.0;
        // While the walk keeps the same start, its inverse is reused. When the start has moved to
        // the last target, that target's matrix is already at hand, which is why this runs before
        // mToMatrix is overwritten below.
        if (!mFromSet || !SameTriple(mFrom, from)) {
            // The last target becomes the start when the walk accepted it.
            mFromInverse = InverseOf(mToSet && SameTriple(mTo, from) ? mToMatrix : RotationOf(from), from);
            std::copy(from, from + 3, mFrom);
            mFromSet = true;
        }
        mToMatrix = RotationOf(to);
        std::copy(to, to + 3, mTo);
        mToSet = true;
        return RatioOf(mFromInverse * mToMatrix, d2);
    }

    // Euler XYZ angles in degrees as a matrix: SetR on the identity. SetR
    // keeps the matrix's translation (zero) and scaling (exactly 1 on each
    // row, which changes no bit), so only the rotation rows are written.
    static VykAffineMatrix RotationOf(const double* r)
    {
        VykAffineMatrix m;
        m.SetRotationEulerXYZ(VykVector4(r[0], r[1], r[2], 0.0));
        return m;
    }
    // The inverse of RotationOf(r): that of a pure rotation for finite angles
    // (the same bits, without the general inverse's tests).
    static VykAffineMatrix InverseOf(const VykAffineMatrix& rotation, const double* r)
    {
        const bool finite = std::isfinite(r[0]) && std::isfinite(r[1]) && std::isfinite(r[2]);
        return finite ? rotation.InverseOfRotation() : rotation.Inverse();
    }
    static double SquaredDistance(const double* a, const double* b)
    {
        return (a[0] - b[0]) * (a[0] - b[0]) + (a[1] - b[1]) * (a[1] - b[1]) + (a[2] - b[2]) * (a[2] - b[2]);
    }
    // (rotation angle in degrees)^2 / d2 of the relative turn.
    static double RatioOf(const VykAffineMatrix& turn, double d2)
    {
        // The clamp keeps a W that rounding pushed just past 1 from turning acos into NaN. A turn
        // from (0, 0, 0) to (90, 0, 0) gives 90 * 90 / 8100 = 1; a longer Euler path to the same
        // rotation gives less.
        const VykQuaternion q = turn.GetQ();
        const double angle = 2.0 * std::acos(std::clamp(q.W(), -1.0, 1.0)) * 57.29577951308232;
        return angle * angle / d2;
    }

private:
    // Compares bits, not values: 0.0 and -0.0 count as different, which merely costs a
    // recomputation, while a NaN triple can match itself.
    static bool SameTriple(const double* a, const double* b) { return std::memcmp(a, b, 3 * sizeof(double)) == 0; }

    double mFrom[3] = {};
    double mTo[3] = {};
    bool mFromSet = false;
    bool mToSet = false;
    VykAffineMatrix mFromInverse;
    VykAffineMatrix mToMatrix;
};

} // namespace vyk_anim_curve_filter_unroll_detail

VykAnimCurveFilterUnroll::VykAnimCurveFilterUnroll() { Reset(); }

// Also run by the constructor. It drops a forced rotation order, so the next node form takes the
// node's order again.
void VykAnimCurveFilterUnroll::Reset()
{
    VykAnimCurveFilter::Reset();
    mQuality = KFCurveGetUnrollQuality();
    mPathTest = KFCurveGetUnrollPathTest();
    mResetTangentsOnFlip = false;
    mRotationOrder = 0;
    mRotationOrderForced = false;
    mLayerType = 0;
}

// Looks at the count alone; the curve pointers are not read.
bool VykAnimCurveFilterUnroll::NeedApply(VykAnimCurve**, int count, VykStatus* status)
{
    ClearStatus(status);
    if (count == 3)
        return true;
    if (status)
        status->SetCode(1);
    return false;
}

// Besides checking, this stores the node's layer type in the filter, even when the check then
// fails, and the array form reads it later. The rotation order is taken only on request and never
// over a forced one.
bool VykAnimCurveFilterUnroll::CheckNode(VykAnimCurveNode* node, VykStatus* status, bool takeOrder,
                                         VykAnimCurve** curves)
{
    ClearStatus(status);
    if (!node || !node->IsAnimated(false)) {
        Fail(status, "At least one of the 3 channels should have one or more animation keys");
        return false;
    }
    KFCurveNode* tree = node->GetKFCurveNode();
    if (!tree)
        return false;
    mLayerType = tree->GetLayerType();
    if (takeOrder && !mRotationOrderForced)
        mRotationOrder = tree->GetRotationOrder();
    node->ReleaseKFCurveNode();
    if (mLayerType != 2) {
        Fail(status, "Not an Euler rotation node");
        return false;
    }
    // Counting goes on past three so that a node with more curves is refused too, while only the
    // first three are stored.
    int found = 0;
    for (int c = 0; c < node->GetChannelCount(); ++c) {
        if (VykAnimCurve* curve = node->GetCurve(c, 0)) {
            if (found < 3 && curves)
                curves[found] = curve;
            ++found;
        }
    }
    if (found != 3) {
        Fail(status, "Number of animation curves is not 3");
        return false;
    }
    return true;
}

bool VykAnimCurveFilterUnroll::NeedApply(VykAnimCurveNode* node, VykStatus* status)
{
    return CheckNode(node, status, false, nullptr);
}

// CheckNode must come first: it sets the layer type and rotation order that the array form works
// with.
bool VykAnimCurveFilterUnroll::Apply(VykAnimCurveNode* node, VykStatus* status)
{
    VykAnimCurve* curves[3] = {};
    if (!CheckNode(node, status, true, curves))
        return false;
    return Apply(curves, 3, nullptr);
}

// The stand-alone form of PathMeasure::Ratio: it builds both matrices on every call and keeps
// nothing between calls.
double VykAnimCurveFilterUnroll::PathRatio(const double* a, const double* b)
{
    using vyk_anim_curve_filter_unroll_detail::PathMeasure;
    const double d2 = PathMeasure::SquaredDistance(a, b);
    if (!(d2 > 2.220446049250313e-16))
        return 100.0;
    return PathMeasure::RatioOf(PathMeasure::InverseOf(PathMeasure::RotationOf(a), a) * PathMeasure::RotationOf(b), d2);
}

bool VykAnimCurveFilterUnroll::Apply(VykAnimCurve** curves, int count, VykStatus* status)
{
    using namespace vyk_anim_curve_filter_unroll_detail;
    ClearStatus(status);
    if (count != 3) {
        Fail(status, "Number of animation curves is not 3");
        return false;
    }
    if (!curves[0] || !curves[1] || !curves[2]) {
        Fail(status, "Not enough animation curves found");
        return false;
    }
    // Curves without keys are passed over; if first never moves from its start value, none of the
    // three has a key.
    int64_t first = INT64_MAX, last = INT64_MIN;
    for (int a = 0; a < 3; ++a) {
        const int keys = curves[a]->GetKeyCount();
        if (keys == 0)
            continue;
        first = std::min(first, curves[a]->GetKeyTime(0).Get());
        last = std::max(last, curves[a]->GetKeyTime(keys - 1).Get());
    }
    if (first == INT64_MAX) {
        Fail(status, "No keys");
        return false;
    }
    // The write-back over a span ending before it starts would put keys
    // where the curves have none.
    if (RefuseReversedSpan(status))
        return false;
    // The walk covers the part of the filter span that holds keys.
    const VykTime low(std::max(start.Get(), first)), high(std::min(stop.Get(), last));

    // Synchronised copies.
    Copies copies;
    VykScene* scene = curves[0]->GetScene();
    for (int a = 0; a < 3; ++a) {
        char name[8];
        std::snprintf(name, sizeof name, "tmp%d", a);
        copies.curves[a] = scene ? VykAnimCurve::Create(static_cast<VykObject*>(scene), name) : nullptr;
        if (!copies.curves[a]) {
            Fail(status, "Not enough animation curves found");
            return false;
        }
        copies.curves[a]->CopyCurve(*curves[a], true);
    }
    VykAnimCurveFilterKeySynchronizer synchronizer;
    // The walk below uses one key index for all three copies, so their keys have to line up over
    // the same span.
    synchronizer.start = start;
    synchronizer.stop = stop;
    if (synchronizer.NeedApply(copies.curves, 3, nullptr))
        synchronizer.Apply(copies.curves, 3, nullptr);

    VykAnimCurve* const* copy = copies.curves;
    int hint = 0;
    const int h = int(copy[0]->FindKey(low, &hint));
    const int end = int(copy[0]->FindKey(high, &hint));
    if (h == -1) {
        Fail(status, "No key to be filtered");
        return false;
    }
    // A walk from the curve's first key measures it from (0, 0, 0). One that starts later takes
    // its first key's own triple as reference, so that key is compared with itself.
    double previous[3] = {0.0, 0.0, 0.0};
    PathMeasure path;
    if (h > 0) {
        for (int a = 0; a < 3; ++a)
            previous[a] = copy[a]->GetKeyValue(h);
    }
    // With 170 as reference on one axis, a key at -170 can become 190, the same angle but 20 away
    // instead of 340. The new triple is stored whatever the path test says afterwards.
    for (int j = h; j <= end; ++j) {
        VykVector4 closest;
        const bool flip = VykRotationOrder::ClosestEuler(
            mRotationOrder, closest,
            VykVector4(copy[0]->GetKeyValue(j), copy[1]->GetKeyValue(j), copy[2]->GetKeyValue(j), 0.0),
            VykVector4(previous[0], previous[1], previous[2], 0.0));
        for (int a = 0; a < 3; ++a)
            copy[a]->SetKeyValue(j, float(closest[a]));
        // Only cubic keys in one of these two tangent modes are reset, to zero slopes and weights
        // of one third on both sides; other keys keep their tangents.
        if (mResetTangentsOnFlip && flip) {
            for (int a = 0; a < 3; ++a) {
                const int32_t mode = copy[a]->GetKeyTangentMode(j, false);
                if (copy[a]->GetKeyInterpolation(j) != eVykKeyCubic || (mode != 0x400 && mode != 0xc00))
                    continue;
                copy[a]->SetKeyTangentMode(j, 0x6100);
                copy[a]->SetKeyLeftDerivative(j, 0.0f);
                copy[a]->SetKeyLeftWeight(j, 1.0f / 3.0f, true);
                copy[a]->SetKeyRightDerivative(j, 0.0f);
                copy[a]->SetKeyRightWeight(j, 1.0f / 3.0f, true);
            }
        }
        // With the path test on, a triple becomes the reference only if its ratio reaches the
        // quality. At 0.25, a 10 degree turn over an Euler distance of 20 passes (100 / 400), but
        // over 40 it gives 0.0625, and the next key is measured from the older reference.
        const double reached[3] = {closest[0], closest[1], closest[2]};
        if (!mPathTest || mQuality <= path.Ratio(previous, reached))
            std::copy(reached, reached + 3, previous);
    }
    // So far only the copies have changed, so the caller's curves stay as they were here.
    if (h == end)
        return true;

    // Written back over the filter's span.
    if (mLayerType == 2) {
        // The three curves are replaced together, because equivalent Euler triples differ across
        // axes and a seam has to be judged on all of them.
        KFCurve* sources[3] = {copy[0]->GetKFCurve(), copy[1]->GetKFCurve(), copy[2]->GetKFCurve()};
        if (sources[0] && sources[1] && sources[2])
            VykReplaceEulerSpan(curves, sources, mRotationOrder, start, stop);
    } else {
        // Each curve is replaced on its own here. Reset leaves the layer type at 0, so the array
        // form comes this way unless a node check has stored 2.
        for (int x = 0; x < 3; ++x) {
            KFCurve* target = curves[x]->GetKFCurve();
            KFCurve* source = copy[x]->GetKFCurve();
            if (target && source)
                target->ReplaceRange(*source, start, stop, false, true, VykTime(0));
        }
    }
    return true;
}
