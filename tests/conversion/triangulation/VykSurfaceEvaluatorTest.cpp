/*
 * Checks VykSurfaceEvaluator against reference evaluations written here: de Casteljau for Bezier
 * patches, de Boor for uniform B-splines and a rational de Boor for NURBS. Most tests build a
 * seeded control grid, configure an evaluator and pass both to Evaluate, which sets the control
 * points, sizes the buffers from the reported point counts and runs it. Control points and samples
 * are both stored row by row with U running fastest, and the index arithmetic throughout depends
 * on that. Other tests cover point counts, refused set-ups, recorded weights, reuse and collapsed
 * borders.
 */
#include "vyksdk/conversion/triangulation/VykSurfaceEvaluator.h"

#include "vyksdk/scene/geometry/VykWeightedMapping.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <memory>
#include <random>
#include <vector>

namespace vyk_surface_evaluator_test {

using Grid = std::vector<VykVector4>;

// Evaluators come from static Create functions and go back through Destroy, so a plain delete must
// not be used. Holding them in a unique_ptr also releases them when a failed ASSERT leaves a test
// early.
struct EvaluatorDeleter {
    void operator()(VykSurfaceEvaluator* e) const { VykSurfaceEvaluator::Destroy(e); }
};
using EvaluatorPtr = std::unique_ptr<VykSurfaceEvaluator, EvaluatorDeleter>;

// Point (i, j) is stored at j * uCount + i. The jitter of at most 0.3 keeps neighbours along a row
// at least 0.4 apart in x, so the points stay distinct; the same seed gives the same grid.
Grid RandomGrid(uint32_t uCount, uint32_t vCount, unsigned seed)
{
    std::mt19937 random(seed);
    std::uniform_real_distribution<double> jitter(-0.3, 0.3);
    Grid grid;
    for (uint32_t j = 0; j < vCount; ++j) {
        for (uint32_t i = 0; i < uCount; ++i)
            grid.push_back({i + jitter(random), j + jitter(random), std::sin(0.7 * i + 0.3 * j) + jitter(random), 1.0});
    }
    return grid;
}

struct Output {
    Grid points, normals;
};

// Runs an evaluator over a grid; the output buffers are sized from the reported counts.
Output Evaluate(VykSurfaceEvaluator& e, const Grid& grid, uint32_t uCount, uint32_t vCount,
                VykWeightedMapping* mapping = nullptr)
{
    // The control points must be set first, because the point counts that size the buffers depend
    // on them. The product is taken in 64 bits so that it cannot wrap.
    e.SetControlPoints(grid.data(), uCount, vCount);
    const uint64_t n = uint64_t(e.GetUPointCount()) * e.GetVPointCount();
    // Filling with 7 makes any component the evaluator leaves alone visible afterwards; the Bezier
    // test uses this for w.
    Output out{Grid(n, VykVector4(7, 7, 7, 7)), Grid(n, VykVector4(7, 7, 7, 7))};
    e.SetPointBuffer(out.points.data());
    e.SetNormalBuffer(out.normals.data());
    e.Evaluate(mapping);
    return out;
}

// The largest difference over x, y and z, divided by the largest component of a but by no less
// than 1. Points near the origin are thus compared absolutely: an error of 1e-11 at size 10 counts
// as 1e-12.
double RelativeError(const double a[3], const VykVector4& b)
{
    double diff = 0, scale = 1e-300;
    for (int c = 0; c < 3; ++c) {
        diff = std::max(diff, std::fabs(a[c] - b[c]));
        scale = std::max(scale, std::fabs(a[c]));
    }
    return diff / std::max(scale, 1.0);
}

void Casteljau(const double p[4][3], double t, double out[3])
{
    double q[4][3];
    // Works on a copy, since the rounds below overwrite their points and callers go on using p.
    std::copy(&p[0][0], &p[0][0] + 12, &q[0][0]);
    for (int r = 1; r < 4; ++r) {
        for (int i = 0; i < 4 - r; ++i) {
            // Rising i lets each round overwrite in place: q[i + 1] still holds the previous
            // round's value when q[i] needs it. After three rounds q[0] is the curve point.
            for (int c = 0; c < 3; ++c)
                q[i][c] = (1 - t) * q[i][c] + t * q[i + 1][c];
        }
    }
    std::copy(q[0], q[0] + 3, out);
}

// de Boor for degree p on knots u (uniform or not), at x in [u[k], u[k+1]),
// with the p + 1 points d (dimension dim) of that span; d is overwritten.
void DeBoor(int p, const double* u, int k, double x, double d[][4], int dim)
{
    for (int r = 1; r <= p; ++r) {
        // j runs downwards because d[j] needs d[j - 1] from the previous round. The result ends up
        // in d[p], not d[0].
        for (int j = p; j >= r; --j) {
            const int i = k - p + j;
            // The two knots enclose the span from u[k] to u[k + 1], as i is at most k and i + p +
            // 1 - r at least k + 1. The divisor is therefore positive whenever the span itself has
            // length.
            const double alpha = (x - u[i]) / (u[i + p + 1 - r] - u[i]);
            for (int c = 0; c < dim; ++c)
                d[j][c] = (1 - alpha) * d[j - 1][c] + alpha * d[j][c];
        }
    }
}

TEST(VykSurfaceEvaluator, PointCountsPerDirection)
{
    // Open types 3, 2 and 4 have one segment per step along the points, so 7 points of type 3 at
    // step 4 give 4 * 4 + 1 = 17. Type 0 takes 3 * step samples per segment: 2 * 12 + 1 = 25.
    const struct {
        int32_t type, closed;
        uint32_t count, step, expected;
    } cases[] = {
        {3, 0, 4, 4, 5},  {3, 0, 7, 4, 17}, {3, 1, 6, 2, 12}, {2, 1, 6, 2, 12}, {0, 0, 7, 4, 25},
        {1, 0, 5, 2, 9},  {4, 0, 2, 1, 2},  {0, 1, 4, 1, 3},  {0, 1, 7, 1, 6},  {1, 1, 5, 1, 4},
        {3, 0, 3, 4, 0},  {0, 0, 3, 4, 0},  {4, 0, 1, 4, 0},  {7, 0, 9, 4, 0},  {-1, 0, 9, 4, 0},
    };
    for (const auto& c : cases) {
        EvaluatorPtr e(VykSurfaceEvaluator::CreatePatchEvaluator(c.type, 3));
        e->SetUClosed(c.closed);
        e->SetUStep(c.step);
        const Grid grid = RandomGrid(c.count ? c.count : 1, 4, 1);
        e->SetControlPoints(grid.data(), c.count, 4);
        // Closed directions have no extra end sample: 6 points at step 2 give 12. Too few points
        // for a segment, or a type outside the known range, give 0.
        EXPECT_EQ(e->GetUPointCount(), c.expected) << "type " << c.type << " closed " << c.closed << " count " << c.count;
    }
    EvaluatorPtr e(VykSurfaceEvaluator::CreatePatchEvaluator(3, 3));
    // A step of 0 is raised to 1, and the setter returns the value actually stored.
    EXPECT_EQ(e->SetUStep(0), 1u);
    EXPECT_EQ(e->GetUStep(), 1u);
}

TEST(VykSurfaceEvaluator, RefusedConfigurationsWriteNothing)
{
    const Grid grid = RandomGrid(4, 4, 2);
    std::vector<EvaluatorPtr> refused;
    refused.emplace_back(VykSurfaceEvaluator::CreatePatchEvaluator(9, 3)); // no U basis
    refused.emplace_back(VykSurfaceEvaluator::CreateNurbsEvaluator(5, 4)); // order above 4
    refused.emplace_back(VykSurfaceEvaluator::CreateNurbsEvaluator(0, 4));
    refused.emplace_back(VykSurfaceEvaluator::CreateEmpty());
    EvaluatorPtr huge(VykSurfaceEvaluator::CreatePatchEvaluator(3, 3));
    // 100001 squared is 10,000,200,001, while an int32 ends at 2,147,483,647. Each direction alone
    // would fit; it is the product that must be refused.
    huge->SetUStep(100000);
    huge->SetVStep(100000); // 100001 x 100001 points do not fit an int32 count
    refused.push_back(std::move(huge));
    EvaluatorPtr few(VykSurfaceEvaluator::CreatePatchEvaluator(3, 3));
    refused.push_back(std::move(few)); // given 3 points in V below
    // A proper clamped knot vector for four points of order 4, so a refusal of the NURBS
    // evaluators is not down to their knots.
    const double knots[8] = {0, 0, 0, 0, 1, 1, 1, 1};
    for (auto& e : refused) {
        e->SetData(1, knots);
        e->SetData(2, knots);
        // The evaluator added last is the one given 3 points in V. Appending another after it
        // would move that case to the new one and leave the earlier one valid.
        e->SetControlPoints(grid.data(), 4, e.get() == refused.back().get() ? 3 : 4);
        EXPECT_EQ(uint64_t(e->GetUPointCount()) * e->GetVPointCount(), 0u);
        // One vector is enough as a buffer only because nothing may be written; an evaluator that
        // did run would write past it.
        VykVector4 sentinel(7, 7, 7, 7);
        e->SetPointBuffer(&sentinel);
        e->SetNormalBuffer(&sentinel);
        e->Evaluate(nullptr);
        EXPECT_EQ(sentinel[0], 7.0);
    }
}

TEST(VykSurfaceEvaluator, BezierPointsMatchDeCasteljauAndNormalsTheCrossOfThePartials)
{
    const uint32_t count = 7; // two segments each way
    const Grid grid = RandomGrid(count, count, 3);
    EvaluatorPtr e(VykSurfaceEvaluator::CreatePatchEvaluator(0, 0));
    e->SetUStep(3);
    e->SetVStep(2);
    const Output out = Evaluate(*e, grid, count, count);
    const uint32_t nu = e->GetUPointCount(), nv = e->GetVPointCount();
    ASSERT_EQ(nu, 19u);
    ASSERT_EQ(nv, 13u);
    for (uint32_t j = 0; j < nv; ++j) {
        for (uint32_t i = 0; i < nu; ++i) {
            // A segment covers 9 samples in U and 6 in V. The last sample would open a segment
            // that does not exist, so min keeps it in segment 1 at parameter 1: i = 18 gives (18 -
            // 9) / 9 = 1.
            const uint32_t su = std::min(i / 9, 1u), sv = std::min(j / 6, 1u);
            const double u = (i - 9.0 * su) / 9.0, v = (j - 6.0 * sv) / 6.0;
            // Rows first at u, then the column at v; the partials from the hodographs.
            double rows[4][3], rowsDu[4][3];
            // Segments share their border points: segment 1 starts at control point 3, hence the
            // factor 3 in the index. Each of the four rows yields a point and a U derivative at u.
            for (int k = 0; k < 4; ++k) {
                double p[4][3], d[4][3];
                for (int l = 0; l < 4; ++l) {
                    for (int c = 0; c < 3; ++c)
                        p[l][c] = grid[(3 * sv + k) * count + 3 * su + l][c];
                }
                Casteljau(p, u, rows[k]);
                // The derivative of a cubic Bezier curve is a quadratic one on three times the
                // differences of neighbouring points, weighted by the quadratic Bernstein
                // polynomials in b.
                for (int l = 0; l < 3; ++l) {
                    for (int c = 0; c < 3; ++c)
                        d[l][c] = 3 * (p[l + 1][c] - p[l][c]);
                }
                const double b[3] = {(1 - u) * (1 - u), 2 * u * (1 - u), u * u};
                for (int c = 0; c < 3; ++c)
                    rowsDu[k][c] = b[0] * d[0][c] + b[1] * d[1][c] + b[2] * d[2][c];
            }
            double point[3], du[3], dv[3];
            Casteljau(rows, v, point);
            // Interpolating the row derivatives along v gives the U partial of the surface. The V
            // partial comes from differences between the row points instead.
            Casteljau(rowsDu, v, du);
            const double b[3] = {(1 - v) * (1 - v), 2 * v * (1 - v), v * v};
            for (int c = 0; c < 3; ++c)
                dv[c] = b[0] * 3 * (rows[1][c] - rows[0][c]) + b[1] * 3 * (rows[2][c] - rows[1][c]) +
                        b[2] * 3 * (rows[3][c] - rows[2][c]);
            const uint32_t s = j * nu + i;
            EXPECT_LT(RelativeError(point, out.points[s]), 1e-12) << i << "," << j;
            EXPECT_EQ(out.points[s][3], 7.0); // w is left alone
            // The order is V partial cross U partial; swapping the two would reverse the expected
            // normal and fail the sign check below.
            const VykVector4 expected = VykVector4(dv[0], dv[1], dv[2], 0).CrossProduct(VykVector4(du[0], du[1], du[2], 0));
            VykVector4 n = out.normals[s];
            const double cross = n.CrossProduct(expected).Length();
            // Only the direction is compared, as the length of the cross product over both lengths
            // is the sine of the angle between them. A zero normal fails too, because 0 is not
            // less than 0, and the dot product rules out the opposite direction.
            EXPECT_LT(cross, 1e-9 * n.Length() * expected.Length()) << i << "," << j;
            EXPECT_GT(n.DotProduct(expected), 0.0);
        }
    }
}

TEST(VykSurfaceEvaluator, BSplinePointsMatchUniformDeBoorAndClosedDirectionsWrap)
{
    const uint32_t uCount = 6, vCount = 5;
    const Grid grid = RandomGrid(uCount, vCount, 4);
    EvaluatorPtr e(VykSurfaceEvaluator::CreatePatchEvaluator(3, 3));
    e->SetUClosed(1);
    e->SetUStep(2);
    e->SetVStep(3);
    const Output out = Evaluate(*e, grid, uCount, vCount);
    const uint32_t nu = e->GetUPointCount(), nv = e->GetVPointCount();
    ASSERT_EQ(nu, 12u);
    ASSERT_EQ(nv, 7u);
    // With uniform knots each span has the same basis, so one knot vector serves all of them. Only
    // the four points move on, and x stays between 3 and 4 in span 3.
    const double knots[8] = {0, 1, 2, 3, 4, 5, 6, 7};
    for (uint32_t j = 0; j < nv; ++j) {
        for (uint32_t i = 0; i < nu; ++i) {
            // Closed U has 6 spans of 2 samples, so i / 2 never leaves the range. Open V has 2
            // spans of 3 samples plus the end, where j = 6 is held in span 1 at v = 1.
            const uint32_t su = i / 2, sv = std::min(j / 3, 1u);
            const double u = (i - 2.0 * su) / 2.0, v = (j - 3.0 * sv) / 3.0;
            double rows[4][4];
            for (int k = 0; k < 4; ++k) {
                double d[4][4];
                for (int l = 0; l < 4; ++l) {
                    // Wrapping applies to U alone: the last span starts at column 5 and takes
                    // columns 5, 0, 1 and 2.
                    for (int c = 0; c < 3; ++c)
                        d[l][c] = grid[(sv + k) * uCount + (su + l) % uCount][c];
                }
                // DeBoor overwrites its points, so d is filled anew for each row; rows is then
                // used up by the pass along V, which leaves the surface point in rows[3].
                DeBoor(3, knots, 3, 3 + u, d, 3);
                std::copy(d[3], d[3] + 3, rows[k]);
            }
            DeBoor(3, knots, 3, 3 + v, rows, 3);
            EXPECT_LT(RelativeError(rows[3], out.points[j * nu + i]), 1e-12) << i << "," << j;
        }
    }
}

TEST(VykSurfaceEvaluator, MappedWeightsOfEverySampleAddUpToOne)
{
    for (int32_t type : {0, 3, 4}) {
        const uint32_t count = type == 4 ? 3 : 7;
        const Grid grid = RandomGrid(count, count, 5);
        EvaluatorPtr e(VykSurfaceEvaluator::CreatePatchEvaluator(type, type));
        // Set before Evaluate does the same, because the mapping has to be sized from the sample
        // count.
        e->SetControlPoints(grid.data(), count, count);
        const int32_t samples = static_cast<int32_t>(e->GetUPointCount() * e->GetVPointCount());
        VykWeightedMapping mapping(static_cast<int32_t>(grid.size()), samples);
        Evaluate(*e, grid, count, count, &mapping);
        for (int32_t s = 0; s < samples; ++s) {
            // Side 1 of the mapping is indexed by sample, side 0 by control point. The sum is 1
            // because these basis functions add up to one in each direction, and so do their
            // products.
            EXPECT_NEAR(mapping.GetWeightSum(1, s, false), 1.0, 1e-12) << "type " << type << " sample " << s;
            for (int32_t r = 0; r < mapping.GetRelationCount(1, s); ++r)
                EXPECT_NE(mapping.GetRelation(1, s, r).weight, 0.0);
        }
    }
    // A Bezier sample at a segment start rests on one control point only.
    const Grid grid = RandomGrid(4, 4, 6);
    EvaluatorPtr e(VykSurfaceEvaluator::CreatePatchEvaluator(0, 0));
    VykWeightedMapping mapping(16, 25);
    Evaluate(*e, grid, 4, 4, &mapping);
    // Sample 0 lies at u = v = 0, where the first Bernstein polynomial is 1 and the others are 0.
    // Control point 0 carries the whole weight, and the fifteen zero products must not be
    // recorded.
    ASSERT_EQ(mapping.GetRelationCount(1, 0), 1);
    EXPECT_EQ(mapping.GetRelation(1, 0, 0).index, 0);
    // A cardinal basis records its negative weights as they are.
    EvaluatorPtr cardinal(VykSurfaceEvaluator::CreatePatchEvaluator(2, 2));
    const Grid g6 = RandomGrid(6, 6, 7);
    VykWeightedMapping m6(36, 9 * 9);
    Evaluate(*cardinal, g6, 6, 6, &m6);
    bool negative = false;
    // Part of a cardinal basis drops below zero between its control points. Clamping weights or
    // storing absolute values would make this fail.
    for (int32_t r = 0; r < m6.GetRelationCount(1, 10); ++r)
        negative = negative || m6.GetRelation(1, 10, r).weight < 0;
    EXPECT_TRUE(negative);
}

TEST(VykSurfaceEvaluator, GatheredWeightsMapEveryNonZeroOneNaNIncluded)
{
    EvaluatorPtr e(VykSurfaceEvaluator::CreatePatchEvaluator(3, 3));
    double data[64] = {};
    const double* pointers[16];
    double entry[16], factors[16];
    for (int j = 0; j < 16; ++j) {
        // Since 5 and 16 have no common factor, the sixteen pointers reach each control point
        // once, but out of order. The index has to be worked out from the pointer and cannot be
        // taken from j.
        pointers[j] = data + 4 * ((j * 5) % 16); // control point (5 j) mod 16
        entry[j] = j % 4 == 0 ? 0.0 : 0.25 * j;
        factors[j] = 2.0;
    }
    // NaN differs from 0 but is not greater than it, so a filter written as a magnitude above 0
    // would lose it. It must reach the mapping.
    entry[3] = std::numeric_limits<double>::quiet_NaN();
    entry[5] = -1.5;
    double weights[16];
    int32_t indices[16];
    e->GatherWeights(data, pointers, 4, entry, factors, weights, indices);
    // Slot 7 points at control point 35 mod 16 = 3. The weight is entry times factor: 0.5 * 2 = 1
    // in slot 2 and -1.5 * 2 = -3 in slot 5.
    EXPECT_EQ(indices[1], 5);
    EXPECT_EQ(indices[7], 3);
    EXPECT_EQ(weights[2], 1.0);
    EXPECT_EQ(weights[5], -3.0);
    VykWeightedMapping mapping(16, 1);
    e->AddToMapping(&mapping, weights, indices, 0);
    EXPECT_EQ(mapping.GetRelationCount(1, 0), 12); // the four zeros stay out
    EXPECT_EQ(mapping.GetRelationCount(0, 0), 0);  // control point 0 weighs 0 at j = 0
    // Slot 3 belongs to control point 3 * 5 = 15, so that is where the NaN has to be looked up.
    ASSERT_EQ(mapping.GetRelationCount(0, 15), 1);  // j = 3 carries the NaN
    EXPECT_TRUE(std::isnan(mapping.GetRelation(0, 15, 0).weight));
}

TEST(VykSurfaceEvaluator, ReEvaluationEqualsAFreshEvaluator)
{
    const Grid first = RandomGrid(7, 5, 8);
    const Grid second = RandomGrid(7, 5, 9);
    EvaluatorPtr reused(VykSurfaceEvaluator::CreatePatchEvaluator(3, 0));
    Evaluate(*reused, first, 7, 5);
    const Output again = Evaluate(*reused, second, 7, 5);
    EvaluatorPtr fresh(VykSurfaceEvaluator::CreatePatchEvaluator(3, 0));
    const Output expected = Evaluate(*fresh, second, 7, 5);
    ASSERT_EQ(again.points.size(), expected.points.size());
    for (size_t s = 0; s < again.points.size(); ++s) {
        for (int c = 0; c < 3; ++c) {
            // Exact equality is intended: both evaluators do the same arithmetic on the same grid,
            // so any difference comes from state kept from the first run.
            EXPECT_EQ(again.points[s][c], expected.points[s][c]);
            EXPECT_EQ(again.normals[s][c], expected.normals[s][c]);
        }
    }
    // New counts without a setter: the tables follow the counts.
    const Grid bigger = RandomGrid(10, 7, 10);
    const Output grown = Evaluate(*reused, bigger, 10, 7);
    EvaluatorPtr fresh2(VykSurfaceEvaluator::CreatePatchEvaluator(3, 0));
    const Output grownExpected = Evaluate(*fresh2, bigger, 10, 7);
    ASSERT_EQ(grown.points.size(), grownExpected.points.size());
    // The last point depends on the final segment in both directions, so basis tables still sized
    // for 7 by 5 points would show here.
    EXPECT_EQ(grown.points.back()[0], grownExpected.points.back()[0]);
}

TEST(VykSurfaceEvaluator, PolesGiveOneNormalAlongTheCollapsedBorder)
{
    for (int poleRow : {0, 1}) {
        Grid grid = RandomGrid(5, 5, 11);
        // Collapsing either of the first two rows has to count as a collapsed V start, while the V
        // end and the U start must stay unaffected.
        for (uint32_t i = 0; i < 5; ++i)
            grid[poleRow * 5 + i] = VykVector4(1, 2, 3, 1);
        EvaluatorPtr e(VykSurfaceEvaluator::CreatePatchEvaluator(3, 3));
        e->SetControlPoints(grid.data(), 5, 5);
        EXPECT_TRUE(e->IsVStartCollapsed());
        EXPECT_FALSE(e->IsVEndCollapsed());
        EXPECT_FALSE(e->IsUStartCollapsed());
        const Output out = Evaluate(*e, grid, 5, 5);
        const uint32_t nu = e->GetUPointCount();
        for (uint32_t i = 1; i < nu; ++i) {
            // The first nu samples are the border at the V start. Their normals must agree
            // exactly, not just nearly, and the check after the loop excludes agreement on a zero
            // vector.
            for (int c = 0; c < 3; ++c)
                EXPECT_EQ(out.normals[i][c], out.normals[0][c]);
        }
        EXPECT_GT(out.normals[0].Length(), 0.0);
    }
}

// A rational de Boor in both directions at the evaluator's own parameters.
struct Nurbs {
    uint32_t uCount, vCount;
    int32_t uOrder, vOrder;
    std::vector<double> uKnots, vKnots, weights;
    Grid grid;
};

void RationalPoint(const Nurbs& n, double u, int uSpan, double v, int vSpan, double out[3])
{
    const int pu = n.uOrder - 1, pv = n.vOrder - 1;
    double rows[4][4] = {};
    for (int k = 0; k <= pv; ++k) {
        // Span s is governed by the points s - degree to s, so vSpan 3 with degree 3 reads rows 0
        // to 3. The modulo matters only where a direction wraps around.
        const uint32_t row = (vSpan - pv + k) % n.vCount;
        double d[4][4] = {};
        for (int l = 0; l <= pu; ++l) {
            const uint32_t c = row * n.uCount + (uSpan - pu + l) % n.uCount;
            const double w = n.weights[c];
            // Points are weighted first and the weight goes along as a fourth coordinate. Both de
            // Boor passes are then plain interpolation, and the division comes once, at the very
            // end.
            d[l][0] = w * n.grid[c][0];
            d[l][1] = w * n.grid[c][1];
            d[l][2] = w * n.grid[c][2];
            d[l][3] = w;
        }
        DeBoor(pu, n.uKnots.data(), uSpan, u, d, 4);
        std::copy(d[pu], d[pu] + 4, rows[k]);
    }
    DeBoor(pv, n.vKnots.data(), vSpan, v, rows, 4);
    for (int c = 0; c < 3; ++c)
        out[c] = rows[pv][c] / rows[pv][3];
}

// The evaluator's parameters along one direction: per sample, the knot span and x.
std::vector<std::pair<int, double>> Parameters(const std::vector<double>& knots, int order, uint32_t step, bool closed)
{
    std::vector<int> spans;
    // Spans run from order - 1 to the knot count - order - 1, and those without length are left
    // out. Besides matching the evaluator, this keeps the divisor in DeBoor from being zero.
    for (size_t i = order - 1; i + order < knots.size(); ++i) {
        if (knots[i + 1] - knots[i] > 1e-8)
            spans.push_back(static_cast<int>(i));
    }
    std::vector<std::pair<int, double>> out;
    for (size_t s = 0; s < spans.size(); ++s) {
        const double a = knots[spans[s]], b = knots[spans[s] + 1];
        // The small term shortens the step, so the end sample falls just inside the last span.
        // From 0 to 1 at step 3, three steps reach about 0.9999999967 and not 1.
        const double dx = (b - a) / (step + 1e-8);
        const uint32_t samples = step + (s + 1 == spans.size() && !closed ? 1 : 0);
        double x = a;
        for (uint32_t q = 0; q < samples; ++q, x += dx)
            out.push_back({spans[s], x});
    }
    return out;
}

TEST(VykSurfaceEvaluator, NurbsPointsMatchARationalDeBoor)
{
    std::mt19937 random(12);
    // Weights from 0.5 to 2 keep the denominator of the rational point well above zero, yet differ
    // enough that ignoring them would show.
    std::uniform_real_distribution<double> weight(0.5, 2.0);
    const struct {
        int32_t uOrder, vOrder;
        std::vector<double> uKnots, vKnots;
        uint32_t uCount, vCount;
    } cases[] = {
        {4, 4, {0, 0, 0, 0, 1, 2, 2.5, 4, 4, 4, 4}, {0, 0, 0, 0, 1, 1, 1, 1}, 7, 4},
        {3, 2, {0, 0, 0, 1, 2, 3, 3, 3}, {0, 0, 1, 2, 2}, 5, 3},
        {4, 3, {0, 0, 0, 0, 1, 1, 2, 2, 2, 2}, {0, 0, 0, 0.5, 1, 1, 1}, 6, 4}, // repeated interior U knot
    };
    for (const auto& c : cases) {
        Nurbs n{c.uCount, c.vCount, c.uOrder, c.vOrder, c.uKnots, c.vKnots, {}, RandomGrid(c.uCount, c.vCount, 13)};
        for (size_t i = 0; i < n.grid.size(); ++i)
            n.weights.push_back(weight(random));
        std::vector<double> scratch(3 * n.grid.size());
        EvaluatorPtr e(VykSurfaceEvaluator::CreateNurbsEvaluator(c.uOrder, c.vOrder));
        e->SetUStep(3);
        e->SetVStep(2);
        // Slot 1 takes the U knots, 2 the V knots, 0 the weights and 5 a work area of three
        // doubles per control point. The vectors belong to the test and have to last until the
        // evaluation is done.
        e->SetData(1, n.uKnots.data());
        e->SetData(2, n.vKnots.data());
        e->SetData(0, n.weights.data());
        e->SetData(5, scratch.data());
        // SetKnotCounts belongs to the NURBS class, so the base pointer is cast down; this holds
        // because CreateNurbsEvaluator made the object.
        static_cast<VykNurbsSurfaceEvaluator*>(e.get())->SetKnotCounts(static_cast<uint32_t>(n.uKnots.size()),
                                                                         static_cast<uint32_t>(n.vKnots.size()));
        VykWeightedMapping mapping(static_cast<int32_t>(n.grid.size()), 10000);
        const Output out = Evaluate(*e, n.grid, c.uCount, c.vCount, &mapping);
        const auto us = Parameters(n.uKnots, c.uOrder, 3, false);
        const auto vs = Parameters(n.vKnots, c.vOrder, 2, false);
        ASSERT_EQ(e->GetUPointCount(), us.size());
        ASSERT_EQ(e->GetVPointCount(), vs.size());
        for (size_t j = 0; j < vs.size(); ++j) {
            for (size_t i = 0; i < us.size(); ++i) {
                double p[3];
                RationalPoint(n, us[i].second, us[i].first, vs[j].second, vs[j].first, p);
                EXPECT_LT(RelativeError(p, out.points[j * us.size() + i]), 1e-12) << i << "," << j;
            }
        }
        // The recorded weight of a control point is its basis product times its own weight.
        double recorded = 0;
        // Sample 0 is the corner of a surface with clamped knots, so control point 0 has a basis
        // product of 1. The recorded sum is its own weight alone, and thus not 1 in general.
        for (int32_t r = 0; r < mapping.GetRelationCount(1, 0); ++r)
            recorded += mapping.GetRelation(1, 0, r).weight;
        EXPECT_NEAR(recorded, n.weights[0], 1e-12);
    }
    // The repeated interior knot drops one span: 3 spans of 3 samples, plus the end.
    EvaluatorPtr e(VykSurfaceEvaluator::CreateNurbsEvaluator(4, 4));
    const std::vector<double> knots = {0, 0, 0, 0, 1, 1, 2, 2, 2, 2};
    e->SetData(1, knots.data());
    e->SetData(2, knots.data());
    e->SetUStep(3);
    const Grid grid = RandomGrid(6, 6, 14);
    e->SetControlPoints(grid.data(), 6, 6);
    // The candidate spans are 0 to 1, 1 to 1 and 1 to 2. Two of them have length, which gives 2 *
    // 3 + 1 = 7.
    EXPECT_EQ(e->GetUPointCount(), 7u);
}

TEST(VykSurfaceEvaluator, NurbsKnotLengthsBoundWhatIsRead)
{
    // Closed (type 1) directions hold count + order + 1 knots; each vector is
    // exactly as long as told, so a read beyond it shows under the sanitizers.
    const uint32_t count = 5;
    const int32_t order = 4;
    std::vector<double> closedKnots;
    for (uint32_t k = 0; k < count + order + 1; ++k)
        closedKnots.push_back(k);
    const std::vector<double> openKnots = {0, 0, 0, 0, 1, 2, 2, 2, 2};
    const Grid grid = RandomGrid(count, count, 15);
    std::vector<double> weights(grid.size(), 1.0), scratch(3 * grid.size());
    const struct {
        // With order 4 the usable spans run from 3 to the knot count - 5: three spans for 10
        // knots, one for 8 and none for 6. Each gives 3 samples, and a closed direction adds no
        // end sample.
        uint32_t uKnotCount;
        uint32_t expectedU;
    } cases[] = {{count + order + 1, 3 * 3}, {6, 0}, {8, 3 * 1}};
    for (const auto& c : cases) {
        EvaluatorPtr e(VykSurfaceEvaluator::CreateNurbsEvaluator(order, order));
        e->SetUClosed(1);
        e->SetUStep(3);
        e->SetData(1, closedKnots.data());
        e->SetData(2, openKnots.data());
        e->SetData(0, weights.data());
        e->SetData(5, scratch.data());
        // The V length stays at 9, which is 5 points plus order 4 for the open knots. Only the U
        // length varies between the cases.
        static_cast<VykNurbsSurfaceEvaluator*>(e.get())->SetKnotCounts(c.uKnotCount, 9);
        const Output out = Evaluate(*e, grid, count, count);
        EXPECT_EQ(e->GetUPointCount(), c.expectedU) << c.uKnotCount;
        for (const VykVector4& p : out.points)
            EXPECT_TRUE(std::isfinite(p[0]));
    }
}

} // namespace vyk_surface_evaluator_test
