/*
 * Evaluates NURBS curves and samples them into points or a line. The curve form (open, closed or
 * periodic) decides the knot count, the evaluation count and how point indexes past the end wrap,
 * and these three must agree. Order and form therefore have to be set before the control points
 * are allocated, since the knot vector is sized from them. Tessellation walks the distinct knots,
 * evaluates each parameter through the free function and drops results marked with a negative w.
 */
#include "vyksdk/scene/geometry/VykNurbsCurve.h"

#include "vyksdk/foundation/VykAlloc.h"
#include "vyksdk/scene/geometry/VykLine.h"

#include <algorithm>
#include <cmath>

VYK_OBJECT_IMPLEMENT(VykNurbsCurve)

namespace {

// Knot-vector length by form for count points and order k.
int64_t KnotCountFor(int count, int order, int type)
{
    // Four points of order 4 need 8 knots when open, 9 when closed and 11 when periodic. The sums
    // use 64 bits so that large counts cannot overflow.
    switch (type) {
    case eVykCurveClosed: return int64_t(count) + order + 1;
    case eVykCurvePeriodic: return int64_t(count) + 2 * int64_t(order) - 1;
    default: return int64_t(count) + order;
    }
}

// n of the evaluation by form.
int64_t EvaluationCount(int count, int degree, int type)
{
    // Chosen so that the knot count equals n + degree + 1 for every form, the length the evaluator
    // demands. Four cubic points give n = 4, 5 and 7 for open, closed and periodic, matching 8, 9
    // and 11 knots.
    switch (type) {
    case eVykCurveClosed: return int64_t(count) + 1;
    case eVykCurvePeriodic: return int64_t(count) + degree;
    default: return count;
    }
}

// The negative w marks a failed evaluation; a successful one has w = 1.
const VykVector4 kNoPoint(0.0, 0.0, 0.0, -1.0);

} // namespace

void VykNurbsCurvePointAt(int n, int count, int type, int degree, double u, const double* knots, int knotCount,
                          const VykVector4* points, VykVector4& out)
{
    const int p = degree;
    // The span lies in [p, n]: fewer than p + 1 spans' worth of points would
    // read knots and points before and past their arrays.
    if (p < 0 || n < p || count <= 0 || !knots || !points || int64_t(knotCount) < int64_t(n) + p + 1 ||
        int64_t(n) + 1 >= knotCount) {
        out = kNoPoint;
        return;
    }
    // 1. The span.
    int span;
    // The search below uses half-open spans and could miss this end parameter. With knots 0 0 0 0
    // 1 1 1 1 and n = 4, u = 1 equals knots[5] and gets span 4.
    if (u == knots[n + 1]) {
        span = n;
    } else {
        int low = p;
        int high = n + 1;
        span = (low + high) / 2;
        // Bisection over the spans. The distance test ends the loop when u lies outside the knot
        // range and no span contains it.
        while (!(knots[span] <= u && u < knots[span + 1]) && high - low > 1) {
            if (u < knots[span])
                high = span;
            else
                low = span;
            span = (low + high) / 2;
        }
    }
    // 2. The basis values, in scratch arrays of p + 1 doubles (on the stack for small degrees).
    constexpr int kStackDegree = 15;
    double stackScratch[3 * (kStackDegree + 1)];
    double* scratch = p <= kStackDegree ? stackScratch : static_cast<double*>(VykMalloc(3 * sizeof(double) * size_t(p + 1)));
    if (!scratch) {
        out = kNoPoint;
        return;
    }
    double* N = scratch;
    double* left = scratch + (p + 1);
    double* right = scratch + 2 * (p + 1);
    // Cox-de Boor recurrence, done in place: after round j, N[0] to N[j] hold the basis values of
    // degree j. For degree 1 on the span from 0 to 1, u = 0.25 gives 0.75 and 0.25.
    N[0] = 1.0;
    for (int j = 1; j <= p; ++j) {
        left[j] = u - knots[span + 1 - j];
        right[j] = knots[span + j] - u;
        double saved = 0.0;
        for (int r = 0; r < j; ++r) {
            const double d = right[r + 1] + left[j - r];
            // Repeated knots make the denominator zero; such a term counts as 0.
            const double t = d == 0.0 ? 0.0 : N[r] / d;
            N[r] = saved + right[r + 1] * t;
            saved = left[j - r] * t;
        }
        N[j] = saved;
    }
    // At or past the last knot of the span the basis vanishes (a clamped end):
    // the last point takes it all. Inside the span the basis is already whole.
    if (type != eVykCurvePeriodic && span == n && u >= knots[n + 1])
        N[p] = 1.0;
    // 3. The weighted sum with the index wrapped by form: the points are stored
    // as (x, y, z, w), so each is lifted to (w x, w y, w z, w) before summing.
    double sum[4] = {0.0, 0.0, 0.0, 0.0};
    bool wrappedPast = false;
    for (int r = 0; r <= p; ++r) {
        int64_t i = int64_t(span) - p + r;
        if (i >= count) {
            // With four points, index 5 becomes 1 on a periodic curve, 0 on a closed one and 3 on
            // an open one.
            if (type == eVykCurvePeriodic)
                i -= count;
            else
                i = type == eVykCurveClosed ? 0 : count - 1;
        }
        // The periodic wrap subtracts the count just once, so a degree at or above the point count
        // can still leave the index out of range. Leaving the loop instead of returning lets the
        // scratch memory be freed first.
        if (i < 0 || i >= count) {
            wrappedPast = true;
            break;
        }
        const VykVector4& point = points[i];
        const double weighted = N[r] * point[3];
        sum[0] += weighted * point[0];
        sum[1] += weighted * point[1];
        sum[2] += weighted * point[2];
        sum[3] += weighted;
    }
    if (scratch != stackScratch)
        VykFree(scratch);
    // 4. The point, or w = -1.
    if (wrappedPast)
        out = kNoPoint;
    else if (sum[3] != 0.0)
        out = VykVector4(sum[0] / sum[3], sum[1] / sum[3], sum[2] / sum[3], 1.0);
    else
        out = VykVector4(sum[0], sum[1], sum[2], -1.0);
}

VykNurbsCurve::VykNurbsCurve(VykManager* manager, const char* name)
    : VykGeometry(manager, name)
{
}

VykNurbsCurve::~VykNurbsCurve() = default;

int32_t VykNurbsCurve::GetAttributeType() const
{
    return static_cast<int32_t>(VykAttributeType::NurbsCurve);
}

void VykNurbsCurve::Construct(const VykObject* source)
{
    VykGeometry::Construct(source);
    Reset();
}

void VykNurbsCurve::Destruct(bool recursive)
{
    Reset();
    VykGeometry::Destruct(recursive);
}

void VykNurbsCurve::Reset()
{
    mKnots.Clear();
    mRational = true;
    mType = eVykCurveOpen;
    // With this value the degree is -2, which the evaluator refuses, so a curve yields no points
    // until an order is set.
    mOrder = -1;
    mDimension = 3;
    mStep = 16;
}

VykObject& VykNurbsCurve::Copy(const VykObject& other)
{
    if (&other == this || !IsSameClassAs(&other))
        return *this;
    const VykNurbsCurve& source = static_cast<const VykNurbsCurve&>(other);
    Reset();
    mOrder = source.mOrder;
    mStep = source.mStep;
    mDimension = source.mDimension;
    mType = source.mType;
    InitControlPoints(source.GetControlPointsCount());
    // Replaces whatever knots the allocation above left with the source's own.
    mKnots = source.mKnots;
    VykGeometry::Copy(other);
    return *this;
}

void VykNurbsCurve::InitControlPoints(int count, VykNurbsCurveType type)
{
    // Form and points are set first because the knot count is computed from both. The point count
    // is read back, so the knots match what the curve really holds.
    mType = type;
    VykGeometry::InitControlPoints(count);
    mKnots.Clear();
    const int64_t knots = KnotCountFor(GetControlPointsCount(), mOrder, mType);
    // A count outside this range leaves the knot vector empty, and GetKnotVector then returns
    // null.
    if (knots > 0 && knots <= INT32_MAX)
        mKnots.Resize(int(knots));
}

// Comes from the formula, not from the stored array, so the two can differ if the order changes
// after allocation. Values past the int range are capped.
int VykNurbsCurve::GetKnotCount() const
{
    const int64_t knots = KnotCountFor(GetControlPointsCount(), mOrder, mType);
    return knots > INT32_MAX ? INT32_MAX : int(knots);
}

double* VykNurbsCurve::GetKnotVector() const
{
    return mKnots.GetCount() > 0 ? const_cast<double*>(mKnots.GetArray()) : nullptr;
}

// The smaller of the formula's count and the stored length, never negative. Code that reads knots
// uses it as its limit to stay inside the array.
int VykNurbsCurve::UsableKnotCount() const
{
    return std::max(0, std::min(GetKnotCount(), mKnots.GetCount()));
}

int VykNurbsCurve::GetSpanCount() const
{
    const int count = GetControlPointsCount();
    if (count <= 0)
        return -1;
    // Seven points of order 4 give 4 spans when open, 5 when closed and 7 when periodic.
    switch (mType) {
    case eVykCurveClosed: return count - mOrder + 2;
    case eVykCurvePeriodic: return count;
    default: return count - mOrder + 1;
    }
}

bool VykNurbsCurve::IsRational() const
{
    // Decided from the weights themselves, not from the stored flag: one weight further than 1e-6
    // from 1 is enough.
    const VykVector4* points = GetControlPoints();
    for (int i = 0; i < GetControlPointsCount(); ++i) {
        if (std::fabs(points[i][3] - 1.0) > 1e-6)
            return true;
    }
    return false;
}

bool VykNurbsCurve::IsBezier() const
{
    const int p = mOrder - 1;
    const int K = UsableKnotCount();
    if (p < 1 || (K - 2) % p != 0)
        return false;
    const double* knots = mKnots.GetArray();
    // Without the first and last knot, the rest must split into blocks of p equal values. For a
    // cubic with knots 0 0 0 0 1 1 1 1 the blocks are 0 0 0 and 1 1 1.
    for (int i = 1; i < K - 1; i += p) {
        for (int j = i + 1; j < i + p && j < K; ++j) {
            if (knots[j] != knots[i])
                return false;
        }
    }
    return true;
}

bool VykNurbsCurve::IsClamped() const
{
    const int k = mOrder;
    const int K = UsableKnotCount();
    // At least k knots are needed, or the comparisons from both ends would index outside the
    // array.
    if (K <= 0 || k <= 0 || K < k)
        return false;
    const double* knots = mKnots.GetArray();
    // The first k knots must be identical, and so must the last k; the comparison is exact.
    for (int i = 1; i < k; ++i) {
        if (knots[i] != knots[0] || knots[K - 1 - i] != knots[K - 1])
            return false;
    }
    return true;
}

// Appends the samples to whatever the array already holds and returns how many were added, which
// can be fewer than planned because failed evaluations are dropped.
int VykNurbsCurve::ComputeTessellationPoints(VykArray<VykVector4>& points, int samplesPerSpan) const
{
    const int count = GetControlPointsCount();
    const int degree = mOrder - 1;
    const int K = UsableKnotCount();
    const int64_t n = EvaluationCount(count, degree, mType);
    if (K <= 0 || count <= 0 || n > INT32_MAX)
        return 0;
    const double* knots = mKnots.GetArray();
    const int end = int(std::min<int64_t>(n + 1, K));
    // The samples the walk below asks for, counted first: a sample count no
    // array could hold is refused before anything is appended.
    int64_t planned = 0;
    for (int o = 0; o < end;) {
        // Equal knots are treated as one, here and in the walk below; the two loops must step
        // alike or the limit would check the wrong number.
        int next = o + 1;
        while (next < end && knots[next] == knots[o])
            ++next;
        planned += o == end - 1 ? 1 : std::max(samplesPerSpan, 0);
        o = next;
    }
    if (planned > kMostTessellationPoints)
        return 0;
    int appended = 0;
    for (int o = 0; o < end;) {
        const double u = knots[o];
        int next = o + 1;
        while (next < end && knots[next] == u)
            ++next;
        const double w = next < K ? knots[next] : u;
        // The end of a span is left to the next distinct knot, so no point appears twice. For
        // knots 0 0 0 0 1 1 1 1, n = 4 and 5 samples, the parameters are 0, 0.2, 0.4, 0.6 and 0.8,
        // then a single sample at 1.
        const int samples = o == end - 1 ? 1 : samplesPerSpan;
        for (int i = 0; i < samples; ++i) {
            const double t = u + i * (w - u) / samples;
            // Skips negative parameters, and NaN as well because of the negated test.
            if (!(t >= 0.0))
                continue;
            VykVector4 point;
            VykNurbsCurvePointAt(int(n), count, mType, degree, t, knots, K, GetControlPoints(), point);
            if (point[3] >= 0.0) {
                points.Add(point);
                ++appended;
            }
        }
        o = next;
    }
    return appended;
}

// Returns null when no sample survives or the line cannot be created.
VykLine* VykNurbsCurve::TessellateCurve(int samplesPerSpan) const
{
    VykArray<VykVector4> points;
    const int count = ComputeTessellationPoints(points, samplesPerSpan);
    if (count <= 0)
        return nullptr;
    VykLine* line = VykLine::Create(GetManager(), GetName());
    if (!line)
        return nullptr;
    line->InitControlPoints(count);
    for (int i = 0; i < count; ++i)
        line->SetControlPointAt(points[i], i);
    // The indexes simply follow the point order, and the single end point at the last index makes
    // it one unbroken line.
    line->SetIndexArraySize(count);
    for (int i = 0; i < count; ++i)
        line->SetPointIndexAt(i, i);
    line->AddEndPoint(count - 1);
    return line;
}
