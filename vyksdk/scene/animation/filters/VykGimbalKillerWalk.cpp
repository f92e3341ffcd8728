#include "vyksdk/scene/animation/filters/VykGimbalKillerWalk.h"

#include "vyksdk/scene/animation/KFCurve.h"
#include "vyksdk/foundation/VykAffineMatrix.h"
#include "vyksdk/scene/animation/VykNodeTransform.h"

namespace vyk_gimbal_killer_walk_detail {

// Squared Euler distance below which two keys interpolate well (degrees squared).
constexpr double kMaxStep = 75.0;
// Keys closer than this many seconds get nothing in between.
constexpr double kMinGap = 1.0 / 1200.0;
constexpr int kGrowth = 250;

double Distance2(const VykVector4& a, const VykVector4& b)
{
    const double x = a[0] - b[0], y = a[1] - b[1], z = a[2] - b[2];
    return x * x + y * y + z * z;
}

VykAffineMatrix Rotation(int order, const VykVector4& euler)
{
    VykAffineMatrix m;
    VykRotationOrder::ToMatrix(order, m, euler);
    return m;
}

VykVector4 Closest(int order, const VykVector4& euler, const VykVector4& previous)
{
    VykVector4 out;
    VykRotationOrder::ClosestEuler(order, out, euler, previous);
    return out;
}

// The triple of previous turned by the fraction s of the rotation q.
VykVector4 Between(int order, const VykAffineMatrix& previousMatrix, const VykQuaternion& q, double s,
                   const VykVector4& previous)
{
    VykAffineMatrix turn;
    turn.SetQ(VykQuaternion(s * q[0], s * q[1], s * q[2], s * q[3] + (1.0 - s)));
    VykVector4 euler;
    VykRotationOrder::ToEuler(order, euler, previousMatrix * turn);
    return Closest(order, euler, previous);
}

// The working engines, grown by steps as the walk writes.
struct Writer
{
    KFCurve** curves;
    int count;
    int room;
    // A cubic key with flat auto tangents and weights of one third on each
    // curve, at times[c] (a time out of a curve's order is not written).
    void Append(const VykTime* times, const float* values)
    {
        Grow();
        for (int c = 0; c < count; ++c)
            curves[c]->AppendKeyFast(times[c], values[c]);
    }
    // Key g of every source as it is, attribute shared.
    void AppendCopies(KFCurve* const* sources, int g)
    {
        Grow();
        for (int c = 0; c < count; ++c)
            curves[c]->AppendKeyFrom(sources[c]->GetKeyTime(g), *sources[c], g);
    }
    void Grow()
    {
        if (curves[0]->GetKeyCount() < room)
            return;
        room += kGrowth;
        for (int c = 0; c < count; ++c)
            curves[c]->ReserveKeys(room);
    }
};

} // namespace vyk_gimbal_killer_walk_detail

bool VykGimbalKillerCountsAgree(KFCurve* const* curves, int count, VykTime start, VykTime stop, bool synchronize)
{
    int expected = -1;
    for (int c = 0; c < count; ++c) {
        int n = curves[c]->GetKeyCount();
        if (synchronize) {
            n = 0;
            for (int i = 0; i < curves[c]->GetKeyCount(); ++i) {
                const int64_t t = curves[c]->GetKeyTime(i).Get();
                n += t < start.Get() || t > stop.Get();
            }
        }
        if (expected != -1 && n != expected)
            return false;
        expected = n;
    }
    return true;
}

void VykGimbalKillerWalk(KFCurve* const* sources, int count, int first, int last, int countBefore, int order,
                         KFCurve** out)
{
    using namespace vyk_gimbal_killer_walk_detail;
    const int room = sources[0]->GetKeyCount() > countBefore ? sources[0]->GetKeyCount() : countBefore;
    for (int c = 0; c < count; ++c) {
        out[c] = KFCurve::Create();
        out[c]->CopyFrom(*sources[c], false);
        out[c]->ReserveKeys(room);
        out[c]->BeginModify();
        out[c]->AppendKeyFrom(sources[c]->GetKeyTime(first), *sources[c], first);
    }
    Writer writer{out, count, room};
    VykVector4 prev(sources[0]->GetKeyValue(first), sources[1]->GetKeyValue(first), sources[2]->GetKeyValue(first),
                    0.0);
    double tPrev = sources[0]->GetKeyTime(first).GetSecondDouble();
    const int keys = sources[0]->GetKeyCount();
    float values[4] = {};
    for (int g = first + 1; g < keys && (g <= last || g < countBefore); ++g) {
        VykVector4 cur(sources[0]->GetKeyValue(g), sources[1]->GetKeyValue(g), sources[2]->GetKeyValue(g), 0.0);
        const double tCur = sources[0]->GetKeyTime(g).GetSecondDouble();
        const VykAffineMatrix curMatrix = Rotation(order, cur);
        cur = Closest(order, cur, prev);
        bool inserted = false;
        while (Distance2(cur, prev) >= kMaxStep && tCur - tPrev >= kMinGap) {
            inserted = true;
            const VykAffineMatrix prevMatrix = Rotation(order, prev);
            const VykQuaternion q = (prevMatrix.Inverse() * curMatrix).GetQ();
            double s = 0.5, tMid = 0.5 * tCur + 0.5 * tPrev;
            VykVector4 mid = Between(order, prevMatrix, q, s, prev);
            while (Distance2(mid, prev) >= kMaxStep && tMid - tPrev >= kMinGap) {
                s *= 0.5;
                tMid = (1.0 - s) * tPrev + s * tCur;
                mid = Between(order, prevMatrix, q, s, prev);
            }
            VykTime at[4];
            at[0].SetSecondDouble(tMid);
            for (int c = 0; c < 3; ++c)
                values[c] = float(mid[c]);
            // A fourth curve keeps its own value at the inserted time.
            if (count > 3)
                values[3] = sources[3]->Evaluate(at[0]);
            for (int c = 1; c < count; ++c)
                at[c] = at[0];
            writer.Append(at, values);
            prev = mid;
            tPrev = tMid;
            cur = Closest(order, cur, prev);
        }
        for (int c = 0; c < 3; ++c)
            values[c] = float(cur[c]);
        if (count > 3)
            values[3] = sources[3]->GetKeyValue(g);
        // A key that needs no fixing, neither moved nor preceded by a new
        // key, keeps its tangents: the curves stay as they were.
        bool unchanged = !inserted;
        for (int c = 0; c < 3 && unchanged; ++c)
            unchanged = values[c] == sources[c]->GetKeyValue(g);
        if (unchanged) {
            writer.AppendCopies(sources, g);
            prev = cur;
            tPrev = tCur;
            continue;
        }
        // Each curve's key keeps its own time.
        VykTime times[4];
        for (int c = 0; c < count; ++c)
            times[c] = sources[c]->GetKeyTime(g);
        writer.Append(times, values);
        prev = cur;
        tPrev = tCur;
    }
    for (int c = 0; c < count; ++c)
        out[c]->EndModify();
}
