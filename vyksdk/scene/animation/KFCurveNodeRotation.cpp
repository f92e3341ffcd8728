// Rotation interpolation of Euler rotation nodes: between two keys of the X
// curve the rotation is interpolated in quaternion space, relative to the
// rotation of the first key (mode 1 Bezier from the key tangents, 2 spherical
// linear, 3 cubic through spherical interpolation, 4 as 3 holding constant keys).
#include "vyksdk/scene/animation/KFCurve.h"
#include "vyksdk/scene/animation/KFCurveNode.h"
#include "vyksdk/foundation/VykAffineMatrix.h"
#include "vyksdk/scene/animation/VykNodeTransform.h"

#include <cmath>

namespace kf_curve_node_rotation_detail {

constexpr double kEpsilon = 2.220446049250313e-16; // 2^-52

VykAffineMatrix EulerMatrix(int order, double x, double y, double z)
{
    VykAffineMatrix m;
    VykRotationOrder::ToMatrix(order, m, VykVector4(x, y, z, 0.0));
    return m;
}

// Key times may lie at both ends of the time range: spans between them are
// worked out wider than the times, and made-up times saturate.
double Seconds(int64_t from, int64_t to) { return double(__int128(to) - from) / double(VykTime::kTicksPerSecond); }

// The time a third of the way from one key time to another.
int64_t AThirdOfTheWay(int64_t from, int64_t to) { return from + int64_t((__int128(to) - from) / 3); }

// The time as far beyond the key time at as other lies before it: the time of
// a mirrored key where the segment has no neighbour.
int64_t Mirrored(int64_t at, int64_t other) { return (VykTime(at) - (VykTime(other) - VykTime(at))).Get(); }

// The hemisphere rule: each point joins the side of the one before it.
void SameHemisphere(VykQuaternion* points, int count)
{
    // q and -q are the same rotation, but blending components across the two sides would take the
    // long way round. The order counts: points[0] stays as given, and a flipped point is what the
    // next one is tested against.
    for (int i = 1; i < count; ++i) {
        if (points[i].DotProduct(points[i - 1]) < 0.0)
            points[i] = -points[i];
    }
}

VykQuaternion Lerp(const VykQuaternion& a, const VykQuaternion& b, double t) { return a * (1.0 - t) + b * t; }

// The key of a Y or Z curve that sits exactly at time, or -1.
int KeyAt(const KFCurve& curve, int index, int64_t time)
{
    return index >= 0 && index < curve.GetKeyCount() && curve.GetKeyTime(index).Get() == time ? index : -1;
}

} // namespace kf_curve_node_rotation_detail

// Working state for one evaluation between the X keys l and h. Curves, indices and times come
// first, then GetRelativeKeyRotations fills the rest from them. q holds the rotations at tp, tl,
// th and tn, in that order, relative to reference, the rotation at tl.
struct KFCurveNode::RotationSegment
{
    KFCurve* curves[3] = {};
    double t = 0.0;
    int l = 0, h = 0;
    int floors[3] = {}, ceilings[3] = {};
    int64_t tp = 0, tl = 0, th = 0, tn = 0;
    bool hasPrevious = false, hasNext = false;
    VykAffineMatrix reference;
    VykAffineMatrix referenceInverse;
    VykQuaternion q[4];

    // The times of the keys around l and h; where there is none, the
    // segment mirrored at its end.
    void ReadNeighbourTimes(const KFCurve& x)
    {
        using kf_curve_node_rotation_detail::Mirrored;
        hasPrevious = l >= 1;
        hasNext = h + 1 < x.GetKeyCount();
        // Needs l, h, tl and th. With keys at 10 and 14 and no neighbours, tp becomes 10 - 4 = 6
        // and tn becomes 14 + 4 = 18.
        tp = hasPrevious ? x.GetKeyTime(l - 1).Get() : Mirrored(tl, th);
        tn = hasNext ? x.GetKeyTime(h + 1).Get() : Mirrored(th, tl);
    }
};

// Takes the shorter arc: the angle comes from the absolute dot product, and b is negated where the
// product is negative. For a product of 0 and t = 0.5 both weights are sin 45 / sin 90 degrees,
// about 0.707.
VykQuaternion KFCurveNode::QuaternionSlerp(const VykQuaternion& a, const VykQuaternion& b, double t)
{
    const double d = a.DotProduct(b);
    double wa = 1.0 - t, wb = t;
    // Near 1 the sine divided by below would vanish, so the linear weights stay. Rounding can also
    // push |d| just above 1, where acos gives NaN; that fails this test too.
    if (1.0 - std::fabs(d) > kf_curve_node_rotation_detail::kEpsilon) {
        const double theta = std::acos(std::fabs(d));
        const double s = std::sin(theta);
        wa = std::sin((1.0 - t) * theta) / s;
        wb = std::sin(t * theta) / s;
    }
    return a * wa + b * ((d < 0.0 ? -1.0 : 1.0) * wb);
}

// Mirrors a across b, which must have unit length: if a lies 30 degrees before b on an arc, the
// result lies 30 degrees after it.
VykQuaternion KFCurveNode::QuaternionDouble(const VykQuaternion& a, const VykQuaternion& b)
{
    return b * (2.0 * a.DotProduct(b)) - a;
}

// Bezier control point beside key b. The mirror of a across b, averaged with c, gives the
// direction; the incoming side mirrors it back, and the point lies a third of the way there. With
// a, b and c at 0, 20 and 60 degrees of one arc, the mirror is at 40 and the average at 50, so the
// outgoing point is at 30 and the incoming one at 10.
VykQuaternion KFCurveNode::QuaternionControlPoint(const VykQuaternion& a, const VykQuaternion& b,
                                                  const VykQuaternion& c, bool outgoing)
{
    VykQuaternion s = QuaternionDouble(a, b) + c;
    s.Normalize();
    if (!outgoing)
        s = QuaternionDouble(s, b);
    return QuaternionSlerp(b, s, 0.3333333333333333);
}

// Finds the X keys around time and reads what the interpolators need. False means there is no
// segment to blend, with the struct perhaps partly filled; EvaluateEulerIn then evaluates the
// children one by one.
bool KFCurveNode::ReadRotationSegment(VykTime time, int* lastIndex, RotationSegment& segment)
{
    if (mQuaternionInterpolation == 0 || mChildren.GetCount() != 3)
        return false;
    for (int i = 0; i < 3; ++i) {
        // Interpolation reads the three curves key by key: each component
        // must be a leaf with its curve.
        const KFCurveNode* child = mChildren[i];
        if (!child->mCurve || child->GetCount() != 0)
            return false;
        segment.curves[i] = child->mCurve;
    }
    KFCurve& x = *segment.curves[0];
    if (x.GetKeyCount() < 2)
        return false;
    const double f = x.FindKeyExtrapolated(time, lastIndex);
    segment.l = int(std::floor(f));
    segment.h = int(std::ceil(f));
    // An index of 2.25 gives l = 2, h = 3 and t = 0.25.
    segment.t = f - segment.l;
    for (int i = 0; i < 3; ++i) {
        // Y and Z may be keyed at other times than X, so they get indices of their own, searched
        // without lastIndex, which serves the X curve.
        const double g = segment.curves[i]->FindKeyExtrapolated(time);
        segment.floors[i] = int(std::floor(g));
        segment.ceilings[i] = int(std::ceil(g));
    }
    const int n = mChildren[0]->GetKeyCount(false);
    // On a key the index is whole and l equals h, which leaves nothing to blend.
    if (segment.l == segment.h || segment.l < 0 || segment.h > n - 1)
        return false;
    segment.tl = x.GetKeyTime(segment.l).Get();
    segment.th = x.GetKeyTime(segment.h).Get();
    segment.ReadNeighbourTimes(x);
    return true;
}

// Evaluates the three curves at the four times and expresses the rotations relative to the one at
// tl, so q[1] is the identity up to sign. Results built from q must be multiplied by reference to
// get back.
void KFCurveNode::GetRelativeKeyRotations(RotationSegment& segment, bool mirrorEnds)
{
    using namespace kf_curve_node_rotation_detail;
    const int64_t times[4] = {segment.tp, segment.tl, segment.th, segment.tn};
    const int hints[4] = {segment.l, segment.l, segment.h, segment.h};
    VykAffineMatrix m[4];
    for (int k = 0; k < 4; ++k) {
        double v[3];
        for (int i = 0; i < 3; ++i) {
            int hint = hints[k];
            v[i] = segment.curves[i]->Evaluate(VykTime(times[k]), &hint);
        }
        m[k] = EulerMatrix(mRotationOrder, v[0], v[1], v[2]);
    }
    // Both are taken before the loop below overwrites m[1].
    segment.reference = m[1];
    segment.referenceInverse = m[1].Inverse();
    for (VykAffineMatrix& rotation : m)
        rotation = segment.referenceInverse * rotation;
    // With mirrorEnds a missing neighbour repeats the segment's own turn instead of what the
    // curves extrapolate to: 30 degrees from l to h gives -30 before and 60 after.
    if (mirrorEnds && !segment.hasPrevious)
        m[0] = m[2].Inverse();
    if (mirrorEnds && !segment.hasNext)
        m[3] = m[2] * m[2];
    for (int k = 0; k < 4; ++k)
        segment.q[k] = m[k].GetQ();
    // q[0] keeps its sign and the later ones follow in turn, so that differences and blends of
    // components run the short way.
    if (segment.q[0].DotProduct(segment.q[1]) < 0.0)
        segment.q[1] = -segment.q[1];
    if (segment.q[1].DotProduct(segment.q[2]) < 0.0)
        segment.q[2] = -segment.q[2];
    if (segment.q[3].DotProduct(segment.q[2]) < 0.0)
        segment.q[3] = -segment.q[3];
}

VykQuaternion KFCurveNode::InterpolateSlerp(const RotationSegment& segment) const
{
    return QuaternionSlerp(segment.q[1], segment.q[2], segment.t);
}

// De Casteljau's scheme with slerps for the linear steps, running from q[1] at t = 0 to q[2] at t
// = 1. q[0] and q[3] only shape the control points.
VykQuaternion KFCurveNode::InterpolateCubicSlerp(const RotationSegment& segment) const
{
    const VykQuaternion* q = segment.q;
    const double t = segment.t;
    const VykQuaternion a = QuaternionControlPoint(q[0], q[1], q[2], true);
    const VykQuaternion b = QuaternionControlPoint(q[1], q[2], q[3], false);
    const VykQuaternion s1 = QuaternionSlerp(q[1], a, t);
    const VykQuaternion s2 = QuaternionSlerp(a, b, t);
    const VykQuaternion s3 = QuaternionSlerp(b, q[2], t);
    return QuaternionSlerp(QuaternionSlerp(s1, s2, t), QuaternionSlerp(s2, s3, t), t);
}

VykQuaternion KFCurveNode::InterpolateCubicSlerpHold(const RotationSegment& segment) const
{
    // The X key at l decides for all three channels. A constant key holds the end rotation in next
    // mode and the start rotation otherwise; a linear key is still blended by the cubic.
    const int32_t flags = segment.curves[0]->GetKeyFlags(segment.l);
    if ((flags & eVykKeyInterpolationMask) == eVykKeyConstant)
        return (flags & eVykKeyConstantNext) ? segment.q[2] : segment.q[1];
    return InterpolateCubicSlerp(segment);
}

// Builds a cubic Bezier relative to reference. The X flags at l choose the kind of outgoing
// tangent and those at h the incoming one, so the two ends may differ. Returns false, with points
// untouched, if the X key at l is not cubic.
bool KFCurveNode::GetTangentControlPoints(RotationSegment& segment, VykQuaternion points[4], bool clampAutos)
{
    using namespace kf_curve_node_rotation_detail;
    KFCurve& x = *segment.curves[0];
    KFCurve& y = *segment.curves[1];
    KFCurve& z = *segment.curves[2];
    const VykQuaternion* q = segment.q;
    const int l = segment.l, h = segment.h;
    const int64_t tp = segment.tp, tl = segment.tl, th = segment.th, tn = segment.tn;
    if ((x.GetKeyFlags(l) & eVykKeyInterpolationMask) != eVykKeyCubic)
        return false;

    const VykQuaternion zero(0.0, 0.0, 0.0, 0.0);
    VykQuaternion u = zero, v = zero, w = zero;
    // Rates of change per second. Where two times coincide the rate stays zero, which avoids a
    // division by zero.
    if (tl > tp)
        u = (q[1] - q[0]) / Seconds(tp, tl);
    if (th > tl)
        v = (q[2] - q[1]) / Seconds(tl, th);
    if (tn > th)
        w = (q[3] - q[2]) / Seconds(th, tn);
    // Turns a rate into a control point offset: in a segment of 1.5 s a rate of 0.2 moves the
    // point by 0.5 * 0.2 = 0.1.
    const double third = Seconds(tl, th) / 3.0;

    // A control point given as Euler values on the three curves, relative
    // to the reference rotation.
    auto direct = [&](double xv, double yv, double zv) {
        return (segment.referenceInverse * EulerMatrix(mRotationOrder, xv, yv, zv)).GetQ();
    };

    // Outgoing tangent at key l.
    const int32_t out = x.GetKeyFlags(l);
    points[0] = q[1];
    if ((out & eVykKeyTangentMaskNoOverrides) == eVykKeyTangentTcb) {
        // With all three at 0 the tangent is (u + v) / 2; a tension of 1 makes it 0 and puts the
        // control point on the key. Without an earlier span, second also stands in for first.
        const double tension = x.GetKeyDataWord(l, 0), continuity = x.GetKeyDataWord(l, 1);
        const double bias = x.GetKeyDataWord(l, 2);
        const VykQuaternion second = v * ((1.0 - continuity) * (1.0 - bias));
        const VykQuaternion first = tl > tp ? u * ((1.0 + continuity) * (1.0 + bias)) : second;
        points[1] = q[1] + (first + second) * ((1.0 - tension) / 2.0) * third;
    } else if (out & eVykKeyTangentAuto) {
        // Y and Z contribute only with a key exactly at tl that is not their first; otherwise
        // their bias is 0.
        const int yk = segment.floors[1] >= 1 ? KeyAt(y, segment.floors[1], tl) : -1;
        const int zk = segment.floors[2] >= 1 ? KeyAt(z, segment.floors[2], tl) : -1;
        double biases[4] = {x.GetRightAuto(l, clampAutos), yk >= 0 ? y.GetRightAuto(yk, clampAutos) : 0.0,
                            zk >= 0 ? z.GetRightAuto(zk, clampAutos) : 0.0, 0.0};
        // The fourth quaternion component has no curve of its own and takes the mean: 0.3, 0 and 0
        // give 0.1.
        biases[3] = (biases[0] + biases[1] + biases[2]) / 3.0;
        VykQuaternion tangent = zero;
        for (int j = 0; j < 4; ++j)
            KFCurveRightDerivativeFromAuto(tangent[j], biases[j], u[j], v[j]);
        points[1] = q[1] + tangent * third;
    } else {
        const int yk = KeyAt(y, segment.floors[1], tl);
        const int zk = KeyAt(z, segment.floors[2], tl);
        // A curve without a key at tl has no tangent to read there, so its value a third into the
        // segment is used. For a segment from 0 to 9 that is time 3, and 6 for the incoming side.
        const VykTime at(AThirdOfTheWay(tl, th));
        points[1] = direct(x.GetRightBezierValue(l), yk >= 0 ? y.GetRightBezierValue(yk) : y.Evaluate(at),
                           zk >= 0 ? z.GetRightBezierValue(zk) : z.Evaluate(at));
    }

    // Incoming tangent at key h.
    const int32_t in = x.GetKeyFlags(h);
    if ((in & eVykKeyTangentMaskNoOverrides) == eVykKeyTangentTcb) {
        const double tension = x.GetKeyDataWord(h, 0), continuity = x.GetKeyDataWord(h, 1);
        const double bias = x.GetKeyDataWord(h, 2);
        // The outgoing formula moved on by one span, to v and w, with the signs of continuity
        // swapped. The offset is subtracted because the point lies before the key.
        const VykQuaternion first = v * ((1.0 - continuity) * (1.0 + bias));
        const VykQuaternion second = tn > th ? w * ((1.0 + continuity) * (1.0 - bias)) : first;
        points[2] = q[2] - (first + second) * ((1.0 - tension) / 2.0) * third;
    } else if (in & eVykKeyTangentAuto) {
        const int yk = segment.ceilings[1] < y.GetKeyCount() - 1 ? KeyAt(y, segment.ceilings[1], th) : -1;
        const int zk = segment.ceilings[2] < z.GetKeyCount() - 1 ? KeyAt(z, segment.ceilings[2], th) : -1;
        double biases[4] = {x.GetLeftAuto(h, clampAutos), yk >= 0 ? y.GetLeftAuto(yk, clampAutos) : 0.0,
                            zk >= 0 ? z.GetLeftAuto(zk, clampAutos) : 0.0, 0.0};
        biases[3] = (biases[0] + biases[1] + biases[2]) / 3.0;
        VykQuaternion tangent = zero;
        for (int j = 0; j < 4; ++j)
            KFCurveLeftDerivativeFromAuto(tangent[j], biases[j], v[j], w[j]);
        points[2] = q[2] - tangent * third;
    } else {
        const int yk = KeyAt(y, segment.ceilings[1], th);
        const int zk = KeyAt(z, segment.ceilings[2], th);
        const VykTime at(AThirdOfTheWay(th, tl));
        points[2] = direct(x.GetLeftBezierValue(h), yk >= 0 ? y.GetLeftBezierValue(yk) : y.Evaluate(at),
                           zk >= 0 ? z.GetLeftBezierValue(zk) : z.Evaluate(at));
    }
    points[3] = q[2];
    // Points made from Euler matrices can come with either sign, so the sides are matched once
    // more.
    SameHemisphere(points, 4);
    return true;
}

VykQuaternion KFCurveNode::InterpolateTangentBezier(RotationSegment& segment, bool& channelByChannel)
{
    using kf_curve_node_rotation_detail::Lerp;
    const int32_t interpolation = segment.curves[0]->GetKeyFlags(segment.l) & eVykKeyInterpolationMask;
    if (interpolation == eVykKeyLinear)
        return Lerp(segment.q[1], segment.q[2], segment.t);
    VykQuaternion p[4];
    // Neither linear nor cubic: the flag tells the caller to ignore the returned quaternion.
    if (!GetTangentControlPoints(segment, p, true)) {
        channelByChannel = true;
        return VykQuaternion();
    }
    const double t = segment.t;
    const VykQuaternion a = Lerp(p[0], p[1], t), b = Lerp(p[1], p[2], t), c = Lerp(p[2], p[3], t);
    return Lerp(Lerp(a, b, t), Lerp(b, c, t), t);
}

double* KFCurveNode::EvaluateChannels(double* values, VykTime time, int* lastIndex, bool useCandidate,
                                      const WarpPath* path, EvalMode mode)
{
    double* pos = values;
    // A child writes at pos and returns the place after its values, so the outputs lie side by
    // side in child order.
    for (int i = 0; i < mChildren.GetCount(); ++i) {
        KFCurveNode* child = mChildren[i];
        pos = mode == EvalMode::Full ? child->EvaluateAt(pos, time, lastIndex, useCandidate, path)
                                     : child->EvaluateLayerIn(pos, time, child->mLayerId, lastIndex, useCandidate);
    }
    return pos;
}

double* KFCurveNode::EvaluateEuler(double* values, VykTime time, int* lastIndex, bool useCandidate)
{
    return EvaluateEulerIn(values, time, lastIndex, useCandidate, nullptr, EvalMode::Full);
}

// Blends between keys where there is a segment, else evaluates the children. path and mode matter
// only for the latter; the blend writes three values.
double* KFCurveNode::EvaluateEulerIn(double* values, VykTime time, int* lastIndex, bool useCandidate,
                                     const WarpPath* path, EvalMode mode)
{
    RotationSegment segment;
    if (mQuaternionInterpolation > 4 || !ReadRotationSegment(time, lastIndex, segment))
        return EvaluateChannels(values, time, lastIndex, useCandidate, path, mode);
    const bool mirrorEnds = mQuaternionInterpolation == 1;
    GetRelativeKeyRotations(segment, mirrorEnds);
    bool channelByChannel = false;
    VykQuaternion q;
    switch (mQuaternionInterpolation) {
    case 1:
        q = InterpolateTangentBezier(segment, channelByChannel);
        break;
    case 2:
        q = InterpolateSlerp(segment);
        break;
    case 3:
        q = InterpolateCubicSlerp(segment);
        break;
    default:
        q = InterpolateCubicSlerpHold(segment);
        break;
    }
    if (channelByChannel)
        return EvaluateChannels(values, time, lastIndex, useCandidate, path, mode);

    VykAffineMatrix rotation;
    rotation.SetQ(q);
    VykVector4 euler;
    // Multiplying by reference leaves the frame of key l. A matrix keeps no count of full turns,
    // so the angles can differ from the curves' own values by whole turns.
    VykRotationOrder::ToEuler(mRotationOrder, euler, segment.reference * rotation);
    for (int i = 0; i < 3; ++i)
        values[i] = euler[i];
    // The blend bypasses the children's own evaluation, so their candidates are written from here,
    // and only on layer 0.
    if (useCandidate) {
        for (int i = 0; i < 3; ++i) {
            KFCurveNode* child = mChildren[i];
            child->mCurve->InvalidateEvaluationCache();
            if (mLayerId == 0) {
                child->mCandidateValidity = 2;
                child->mCandidateTime = time;
                child->mCandidate[0] = values[i];
            }
        }
    }
    return values + 3;
}

// Gives the Bezier points of the segment around time as absolute rotations. Unlike
// ReadRotationSegment it accepts a time right on a key, where l equals h. On false the four
// outputs are untouched.
bool KFCurveNode::GetRotationBezierPoints(VykTime time, VykQuaternion& p0, VykQuaternion& p1, VykQuaternion& p2,
                                          VykQuaternion& p3)
{
    if (mQuaternionInterpolation == 0 || mChildren.GetCount() != 3)
        return false;
    RotationSegment segment;
    for (int i = 0; i < 3; ++i) {
        if (!mChildren[i]->mCurve || mChildren[i]->GetCount() != 0)
            return false;
        segment.curves[i] = mChildren[i]->mCurve;
    }
    KFCurve& x = *segment.curves[0];
    const int n = mChildren[0]->GetKeyCount(false);
    const double f = x.FindKeyExtrapolated(time);
    segment.l = int(std::floor(f));
    segment.h = int(std::ceil(f));
    if (segment.l < 0 || segment.h < 0 || segment.l > n - 1 || segment.h > n - 1)
        return false;
    segment.t = f - segment.l;
    for (int i = 0; i < 3; ++i) {
        const double g = segment.curves[i]->FindKeyExtrapolated(time);
        segment.floors[i] = int(std::floor(g));
        segment.ceilings[i] = int(std::ceil(g));
    }
    segment.tl = x.GetKeyTime(segment.l).Get();
    segment.th = x.GetKeyTime(segment.h).Get();
    segment.ReadNeighbourTimes(x);
    GetRelativeKeyRotations(segment, true);

    VykQuaternion p[4];
    const VykQuaternion* q = segment.q;
    const int32_t interpolation = x.GetKeyFlags(segment.l) & eVykKeyInterpolationMask;
    if (interpolation == eVykKeyCubic) {
        // The result can be dropped: a key that is not cubic is the one cause of false, and this
        // branch excludes it. Auto tangents are read with clampAutos off, while
        // InterpolateTangentBezier has it on.
        GetTangentControlPoints(segment, p, false);
    } else if (interpolation == eVykKeyLinear) {
        p[0] = q[1];
        // With inner points at one and two thirds, the cubic Bezier equals the straight blend that
        // InterpolateTangentBezier uses for linear keys.
        p[1] = q[1] + (q[2] - q[1]) / 3.0;
        p[2] = q[1] + (q[2] - q[1]) * (2.0 / 3.0);
        p[3] = q[2];
    } else {
        p[0] = q[1];
        p[1] = q[2];
        p[2] = q[1];
        p[3] = q[2];
    }
    kf_curve_node_rotation_detail::SameHemisphere(p, 4);
    const VykQuaternion reference = segment.reference.GetQ();
    // One common unit factor takes the points out of the relative frame and keeps their dot
    // products, so the matched signs survive.
    p0 = reference * p[0];
    p1 = reference * p[1];
    p2 = reference * p[2];
    p3 = reference * p[3];
    return true;
}
