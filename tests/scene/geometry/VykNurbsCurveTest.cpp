/*
 * Checks NURBS curves against an independent rational de Boor evaluator, and also covers knot and
 * span counts, Bezier, clamped and rational queries, tessellation, refusal of bad input, and
 * copying. Most tests build a curve through the fixture's Make, which sets the order before the
 * control points and then overwrites the knots. PointAt hands that curve's stored data to the free
 * evaluation function, and the result is compared with DeBoor or with known values. The curves are
 * created on a manager that each test gets fresh and that is destroyed afterwards.
 */
#include "vyksdk/scene/geometry/VykNurbsCurve.h"

#include "vyksdk/scene/geometry/VykLine.h"
#include "vyksdk/kernel/VykManager.h"
#include "vyksdk/scene/document/VykSceneStartup.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <random>
#include <vector>

namespace {

using Vec4 = std::array<double, 4>;

// The test's own rational de Boor evaluation: each (x, y, z, w) point is lifted
// to (w x, w y, w z, w), the control-point index wrapped by form as the curve
// does, and the result projected back by its w.
Vec4 DeBoor(const std::vector<Vec4>& points, const std::vector<double>& knots, int degree, int type, double u)
{
    const int count = int(points.size());
    // n is the number of control points after wrapping: five points of a cubic give 5 open, 6
    // closed and 8 periodic. The domain runs from knots[degree] to knots[n], and n + degree + 1
    // knots are needed.
    const int n = type == eVykCurveOpen ? count : (type == eVykCurveClosed ? count + 1 : count + degree);
    int span = degree;
    // The intervals are half-open, so an empty one between repeated knots cannot match. With knots
    // 0 0 0 0 1 2 2 2 2 and u = 1, span 3 fails (1 < 1) and span 4 is taken, which uses points 1
    // to 4. At u = knots[n] the loop stops with span = n.
    while (span < n && !(knots[size_t(span)] <= u && u < knots[size_t(span) + 1]))
        ++span;
    auto point = [&](int i) {
        // With five points, index 7 of a periodic curve becomes 2 and index 5 of a closed one
        // becomes 0. An open curve gets here only when span is n; with distinct knots alpha is
        // then 0 for that point, so its value does not matter.
        if (i >= count)
            i = type == eVykCurvePeriodic ? i - count : (type == eVykCurveClosed ? 0 : count - 1);
        const Vec4& p = points[size_t(i)];
        return Vec4{p[0] * p[3], p[1] * p[3], p[2] * p[3], p[3]};
    };
    std::vector<Vec4> d;
    for (int j = 0; j <= degree; ++j)
        d.push_back(point(j + span - degree));
    for (int r = 1; r <= degree; ++r) {
        // j runs downward because d[j - 1] must still hold its value from round r - 1 when d[j] is
        // overwritten.
        for (int j = degree; j >= r; --j) {
            const double a = knots[size_t(j + span - degree)];
            const double b = knots[size_t(j + 1 + span - r)];
            // a lies at or before knots[span] and b at or after knots[span + 1], so the divisor is
            // positive for a span the search has matched. At the last knot of a clamped curve it
            // would be 0 / 0, so callers must stay below that knot.
            const double alpha = (u - a) / (b - a);
            for (int e = 0; e < 4; ++e)
                d[size_t(j)][e] = (1.0 - alpha) * d[size_t(j) - 1][e] + alpha * d[size_t(j)][e];
        }
    }
    const Vec4& h = d[size_t(degree)];
    return {h[0] / h[3], h[1] / h[3], h[2] / h[3], 1.0};
}

class NurbsCurve : public ::testing::Test
{
protected:
    void SetUp() override { mManager = VykManager::Create(VykSceneKernelRoles()); }
    void TearDown() override { mManager->Destroy(); }

    // The order has to be set first: InitControlPoints sizes the knot vector from it, and a later
    // SetOrder does not resize it. The knot list must have the length that form, order and point
    // count imply, such as five for three open points of order 2.
    VykNurbsCurve* Make(int order, VykNurbsCurveType type, const std::vector<Vec4>& points,
                        const std::vector<double>& knots)
    {
        VykNurbsCurve* curve = VykNurbsCurve::Create(mManager, "curve");
        curve->SetOrder(order);
        curve->InitControlPoints(int(points.size()), type);
        for (size_t i = 0; i < points.size(); ++i)
            curve->SetControlPointAt(VykVector4(points[i][0], points[i][1], points[i][2], points[i][3]), int(i));
        // A wrong length is reported without stopping, as fatal assertions cannot be used in a
        // function that returns a value. The second bound in the loop then keeps the writes inside
        // the allocated knots.
        EXPECT_EQ(curve->GetKnotCount(), int(knots.size()));
        for (size_t i = 0; i < knots.size() && i < size_t(curve->GetAllocatedKnotCount()); ++i)
            curve->GetKnotVector()[i] = knots[i];
        return curve;
    }

    static VykVector4 PointAt(const VykNurbsCurve* curve, double u)
    {
        const int count = curve->GetControlPointsCount();
        const int degree = curve->GetOrder() - 1;
        const int type = curve->GetType();
        const int n = type == eVykCurveOpen ? count : (type == eVykCurveClosed ? count + 1 : count + degree);
        VykVector4 out;
        // Passes the allocated knot count because it can be smaller than GetKnotCount after a late
        // SetOrder.
        VykNurbsCurvePointAt(n, count, type, degree, u, curve->GetKnotVector(), curve->GetAllocatedKnotCount(),
                             curve->GetControlPoints(), out);
        return out;
    }

    VykManager* mManager = nullptr;
};

// The weights 2 and 0.5 make the curve truly rational, so the division by w affects the results.
const std::vector<Vec4> kFive = {{0, 0, 0, 1}, {1, 2, 0, 1}, {3, 3, 1, 2}, {4, 0, -1, 1}, {6, 1, 2, 0.5}};

TEST_F(NurbsCurve, CubicsOfEveryFormMatchDeBoor)
{
    struct Case
    {
        const char* name;
        VykNurbsCurveType type;
        std::vector<double> knots;
    };
    // Each list holds n + 4 knots: 9, 10 and 12 for n = 5, 6 and 8.
    const Case cases[] = {
        {"open", eVykCurveOpen, {0, 0, 0, 0, 1, 2, 2, 2, 2}},
        {"closed", eVykCurveClosed, {-3, -2, -1, 0, 1, 2, 3, 4, 5, 6}},
        {"periodic", eVykCurvePeriodic, {-3, -2, -1, 0, 1, 2, 3, 4, 5, 6, 7, 8}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        VykNurbsCurve* curve = Make(4, c.type, kFive, c.knots);
        const int count = 5;
        const int n = c.type == eVykCurveOpen ? count : (c.type == eVykCurveClosed ? count + 1 : count + 3);
        const double first = c.knots[3];
        const double last = c.knots[size_t(n)];
        for (int i = 0; i < 9; ++i) {
            // i / 9 stays below 1, so u does not reach the last knot, which DeBoor cannot evaluate
            // on the clamped open curve.
            const double u = first + (last - first) * i / 9.0;
            const VykVector4 got = PointAt(curve, u);
            const Vec4 want = DeBoor(kFive, c.knots, 3, c.type, u);
            for (int e = 0; e < 4; ++e)
                EXPECT_NEAR(got[e], want[e], 1e-12) << u << " " << e;
        }
    }
}

TEST_F(NurbsCurve, RationalQuarterCircleLiesOnTheUnitCircle)
{
    const double h = std::sqrt(0.5);
    // The middle point is the corner (1, 1) with weight sqrt(1/2).
    VykNurbsCurve* curve = Make(3, eVykCurveOpen, {{1, 0, 0, 1}, {1, 1, 0, h}, {0, 1, 0, 1}}, {0, 0, 0, 1, 1, 1});
    EXPECT_TRUE(curve->IsRational());
    // At u = 0.5 the weighted sums are x = y = 0.25 + 0.5 h = 0.6036 and w = 0.5 + 0.5 h = 0.8536,
    // so x = y = 0.7071. The step i = 8 covers the last knot as well.
    for (int i = 0; i <= 8; ++i) {
        const VykVector4 p = PointAt(curve, i / 8.0);
        EXPECT_NEAR(std::hypot(p[0], p[1]), 1.0, 1e-12) << i;
        EXPECT_EQ(p[3], 1.0);
    }
}

TEST_F(NurbsCurve, RandomWeightsMatchRationalDeBoorInPointsAndTessellation)
{
    std::mt19937 random(1234);
    std::uniform_real_distribution<double> coordinate(-10.0, 10.0);
    std::uniform_real_distribution<double> weight(0.1, 5.0);
    const VykNurbsCurveType types[] = {eVykCurveOpen, eVykCurveClosed, eVykCurvePeriodic};
    for (int trial = 0; trial < 30; ++trial) {
        // The form repeats every 3 trials and the degree every 4, so 12 trials in a row pair each
        // form with each degree from 1 to 4.
        const VykNurbsCurveType type = types[trial % 3];
        const int degree = 1 + trial % 4;
        // Having at least degree + 1 points ensures that a periodic index wraps no more than once.
        const int count = degree + 1 + int(random() % 5);
        std::vector<Vec4> points;
        for (int i = 0; i < count; ++i)
            points.push_back({coordinate(random), coordinate(random), coordinate(random), weight(random)});
        const int n = type == eVykCurveOpen ? count : (type == eVykCurveClosed ? count + 1 : count + degree);
        // Open curves are clamped in every other trial; the rest have uniform knots.
        const bool clamped = type == eVykCurveOpen && trial % 2 == 0;
        std::vector<double> knots;
        // For degree 1 and four open points the clamped list is 0 0 1 2 3 3 and the uniform one -1
        // 0 1 2 3 4. Both have the domain 0 to n - degree.
        for (int i = 0; i < n + degree + 1; ++i)
            knots.push_back(clamped ? std::clamp(i - degree, 0, n - degree) : i - degree);
        SCOPED_TRACE(trial);
        VykNurbsCurve* curve = Make(degree + 1, type, points, knots);
        const double first = knots[size_t(degree)];
        const double last = knots[size_t(n)];
        for (int i = 0; i < 12; ++i) {
            const double u = first + (last - first) * i / 12.0;
            const VykVector4 got = PointAt(curve, u);
            const Vec4 want = DeBoor(points, knots, degree, type, u);
            for (int e = 0; e < 4; ++e)
                EXPECT_NEAR(got[e], want[e], 1e-9) << u << " " << e;
        }
        // Integer knots and 3 samples per span: the parameters are j / 3 over
        // the domain, the last one at its end (a clamped curve's last point).
        VykArray<VykVector4> tessellated;
        const int samples = 3 * int(last - first) + 1;
        ASSERT_EQ(curve->ComputeTessellationPoints(tessellated, 3), samples);
        for (int j = 0; j < samples; ++j) {
            const Vec4 end = {points.back()[0], points.back()[1], points.back()[2], 1.0};
            // The clamped end needs its own expected value because DeBoor finds no span there.
            // With uniform knots it stops at span n and still gives the right point.
            const Vec4 want = clamped && j == samples - 1 ? end : DeBoor(points, knots, degree, type, first + j / 3.0);
            for (int e = 0; e < 4; ++e)
                EXPECT_NEAR(tessellated[j][e], want[e], 1e-9) << j << " " << e;
        }
    }
}

TEST_F(NurbsCurve, KnotAndSpanCountsPerForm)
{
    struct Case { VykNurbsCurveType type; int knots; int spans; };
    // Knots are n + 4 and spans n - 3, where four points give n = 4, 5 and 7.
    const Case cases[] = {{eVykCurveOpen, 8, 1}, {eVykCurveClosed, 9, 2}, {eVykCurvePeriodic, 11, 4}};
    for (const Case& c : cases) {
        VykNurbsCurve* curve = VykNurbsCurve::Create(mManager, "curve");
        EXPECT_EQ(curve->GetSpanCount(), -1);
        curve->SetOrder(4);
        curve->InitControlPoints(4, c.type);
        EXPECT_EQ(curve->GetKnotCount(), c.knots);
        EXPECT_EQ(curve->GetAllocatedKnotCount(), c.knots);
        EXPECT_EQ(curve->GetSpanCount(), c.spans);
    }
    VykNurbsCurve* unordered = VykNurbsCurve::Create(mManager, "curve");
    unordered->InitControlPoints(0, eVykCurveOpen); // order -1: no knot vector
    EXPECT_EQ(unordered->GetKnotVector(), nullptr);
    EXPECT_EQ(unordered->GetOrder(), -1);
    EXPECT_EQ(unordered->GetDimension(), 3);
    EXPECT_EQ(unordered->GetStep(), 16);
}

TEST_F(NurbsCurve, BezierClampedAndRational)
{
    VykNurbsCurve* cubic = Make(4, eVykCurveOpen, {{0, 0, 0, 1}, {1, 1, 0, 1}, {2, 1, 0, 1}, {3, 0, 0, 1}},
                                {0, 0, 0, 0, 1, 1, 1, 1});
    EXPECT_TRUE(cubic->IsClamped());
    // 8 - 2 = 6 is a multiple of the degree 3.
    EXPECT_TRUE(cubic->IsBezier());
    EXPECT_EQ(PointAt(cubic, 0.0)[0], 0.0);
    EXPECT_EQ(PointAt(cubic, 1.0)[0], 3.0);
    EXPECT_EQ(PointAt(cubic, 1.0)[1], 0.0);

    VykNurbsCurve* quadratic = Make(3, eVykCurveOpen, {{0, 0, 0, 1}, {1, 0, 0, 1}, {2, 0, 0, 1}, {3, 0, 0, 1}},
                                    {0, 0, 0, 1, 2, 2, 2});
    EXPECT_TRUE(quadratic->IsClamped());
    EXPECT_FALSE(quadratic->IsBezier()); // 7 - 2 is not a multiple of 2

    struct Case { double w; bool rational; };
    // Weights count as equal within a tolerance: a difference of 1e-6 is ignored, one of 1e-5 is
    // not.
    for (const Case c : {Case{1.0, false}, Case{1.000001, false}, Case{1.00001, true}}) {
        cubic->SetControlPointAt(VykVector4(3.0, 0.0, 0.0, c.w), 3);
        EXPECT_EQ(cubic->IsRational(), c.rational) << c.w;
    }
}

TEST_F(NurbsCurve, TessellationSamplesEachSpanAndEndsAtTheLastKnot)
{
    VykNurbsCurve* cubic = Make(4, eVykCurveOpen, {{0, 0, 0, 1}, {1, 2, 0, 1}, {2, 2, 0, 1}, {3, 0, 0, 1}},
                                {0, 0, 0, 0, 1, 1, 1, 1});
    VykArray<VykVector4> points;
    points.Add(VykVector4(9.0, 9.0, 9.0, 1.0)); // appended to, not cleared
    ASSERT_EQ(cubic->ComputeTessellationPoints(points, 4), 5);
    ASSERT_EQ(points.GetCount(), 6);
    const double parameters[5] = {0.0, 0.25, 0.5, 0.75, 1.0};
    for (int i = 0; i < 5; ++i) {
        const VykVector4 want = PointAt(cubic, parameters[i]);
        for (int e = 0; e < 4; ++e)
            EXPECT_EQ(points[i + 1][e], want[e]) << i;
    }
    // The five samples form a single polyline, so its one end point is index 4.
    VykLine* line = cubic->TessellateCurve(4);
    ASSERT_NE(line, nullptr);
    EXPECT_STREQ(line->GetName(), "curve");
    EXPECT_EQ(line->GetControlPointsCount(), 5);
    EXPECT_EQ(line->GetIndexArraySize(), 5);
    EXPECT_EQ(line->GetPointIndexAt(3), 3);
    ASSERT_EQ(line->GetEndPointCount(), 1);
    EXPECT_EQ(line->GetEndPointAt(0), 4);

    // Negative parameters are skipped; nothing at all gives no line.
    VykNurbsCurve* negative = Make(2, eVykCurveOpen, {{0, 0, 0, 1}, {1, 0, 0, 1}}, {-2, -2, -1, -1});
    VykArray<VykVector4> none;
    EXPECT_EQ(negative->ComputeTessellationPoints(none, 3), 0);
    EXPECT_EQ(negative->TessellateCurve(3), nullptr);
}

TEST_F(NurbsCurve, TessellationRefusesMoreSamplesThanAnArrayCouldHold)
{
    VykNurbsCurve* cubic = Make(4, eVykCurveOpen, {{0, 0, 0, 1}, {1, 2, 0, 1}, {2, 2, 0, 1}, {3, 0, 0, 1}},
                                {0, 0, 0, 0, 1, 1, 1, 1});
    // One span plus the last knot: s + 1 points; one past the most is refused
    // before anything is appended.
    const int64_t most = VykNurbsCurve::kMostTessellationPoints;
    struct Case { int samples; int appended; };
    // Asking for int(most) samples would give most + 1 points, and INT32_MAX + 1 does not fit a
    // 32-bit int. In both cases only the point added beforehand remains.
    for (const Case c : {Case{1000, 1001}, Case{int(most), 0}, Case{INT32_MAX, 0}}) {
        VykArray<VykVector4> points;
        points.Add(VykVector4(9.0, 9.0, 9.0, 1.0));
        EXPECT_EQ(cubic->ComputeTessellationPoints(points, c.samples), c.appended) << c.samples;
        EXPECT_EQ(points.GetCount(), c.appended + 1) << c.samples;
    }
    EXPECT_EQ(cubic->TessellateCurve(INT32_MAX), nullptr);
}

TEST_F(NurbsCurve, EvaluationRefusesWhatItCannotRead)
{
    const VykVector4 points[2] = {VykVector4(0, 0, 0, 1), VykVector4(1, 0, 0, 1)};
    const double knots[9] = {0, 1, 2, 3, 4, 5, 6, 7, 8};
    struct Case
    {
        const char* name;
        int n, count, type, degree, knotCount;
    };
    // Degree 1 with n = 2 needs 4 knots, so 3 are too few. In the periodic case index 4 wraps to 4
    // - 2 = 2, past the two points. A cubic needs four points, not one.
    const Case cases[] = {
        {"order below 1", 2, 2, eVykCurveOpen, -1, 9},
        {"short knots", 2, 2, eVykCurveOpen, 1, 3},
        {"periodic wrap past the points", 5, 2, eVykCurvePeriodic, 3, 9},
        {"degree above the points", 1, 1, eVykCurveOpen, 3, 9},
    };
    for (const Case& c : cases) {
        // Filled with 5 so that a w of -1, the mark of a refused evaluation, must have been
        // written by the call.
        VykVector4 out(5.0, 5.0, 5.0, 5.0);
        VykNurbsCurvePointAt(c.n, c.count, c.type, c.degree, 4.5, knots, c.knotCount, points, out);
        EXPECT_EQ(out[3], -1.0) << c.name;
    }
    VykVector4 out;
    VykNurbsCurvePointAt(2, 2, eVykCurveOpen, 1, 0.5, nullptr, 9, points, out);
    EXPECT_EQ(out[3], -1.0);
}

TEST_F(NurbsCurve, KnotVectorsKeepTheirLengthAndCopiesAreRational)
{
    VykNurbsCurve* curve = Make(2, eVykCurveOpen, {{0, 0, 0, 1}, {1, 0, 0, 1}, {2, 0, 0, 1}}, {0, 0, 1, 2, 2});
    curve->SetRational(false);
    curve->SetOrder(6); // the rule now asks for 9 knots; only 5 exist
    EXPECT_EQ(curve->GetKnotCount(), 9);
    EXPECT_EQ(curve->GetAllocatedKnotCount(), 5);
    // With fewer knots than the order requires, the queries answer false and tessellation yields
    // no points.
    EXPECT_FALSE(curve->IsClamped());
    EXPECT_FALSE(curve->IsBezier());
    VykArray<VykVector4> points;
    EXPECT_EQ(curve->ComputeTessellationPoints(points, 4), 0);

    VykNurbsCurve* copy = VykNurbsCurve::Create(mManager, "copy");
    copy->Copy(*curve);
    // The source had its flag set to false, yet the copy reports true. The order and the five
    // existing knots are taken over as they are, mismatch included.
    EXPECT_TRUE(copy->GetRational());
    EXPECT_EQ(copy->GetOrder(), 6);
    EXPECT_EQ(copy->GetAllocatedKnotCount(), 5);
    EXPECT_EQ(copy->GetKnotVector()[3], 2.0);
    EXPECT_EQ(copy->GetControlPointAt(2)[0], 2.0);
    EXPECT_EQ(copy->GetAttributeType(), 13);
}

} // namespace
