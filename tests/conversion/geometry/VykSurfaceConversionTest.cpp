/*
 * Tests how the geometry converter turns patches, NURBS and NURBS surfaces into meshes and into
 * one another, and how skins, blend shape targets and weights travel with them. The fixture makes
 * small control grids under a manager of its own, and the tests compare the converter's results
 * with counts and orders worked out by hand. Samples and DeBoor form an independent reference: the
 * first lists the span and parameter of each grid line, the second evaluates the surface there.
 * Control points are stored with U running fastest, so the point (u, v) has index u + v * uCount,
 * and the expected orders rest on that. The last tests cover the knot helpers and the validity
 * check.
 */
#include "vyksdk/conversion/VykSceneValidator.h"
#include "vyksdk/conversion/geometry/VykGeometryConverter.h"
#include "vyksdk/scene/geometry/VykBlendShape.h"
#include "vyksdk/scene/geometry/VykBlendShapeChannel.h"
#include "vyksdk/scene/geometry/VykCluster.h"
#include "vyksdk/scene/geometry/VykLayer.h"
#include "vyksdk/scene/geometry/VykMesh.h"
#include "vyksdk/scene/geometry/VykNurbs.h"
#include "vyksdk/scene/geometry/VykNurbsSurface.h"
#include "vyksdk/scene/geometry/VykPatch.h"
#include "vyksdk/scene/geometry/VykShape.h"
#include "vyksdk/scene/geometry/VykSkin.h"
#include "vyksdk/scene/geometry/VykWeightedMapping.h"
#include "vyksdk/scene/nodes/VykNode.h"
#include "vyksdk/scene/document/VykScene.h"
#include "vyksdk/kernel/VykManager.h"
#include "vyksdk/scene/document/VykSceneStartup.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace vyk_surface_conversion_test {

// The manager is made anew for each test, so no object or scene is carried from one test to the
// next.
class SurfaceConversion : public ::testing::Test
{
protected:
    void SetUp() override { mManager = VykManager::Create(VykSceneKernelRoles()); }
    // Apart from the copies in the swap test, the tests destroy nothing they create, so cleanup is
    // left to this call.
    void TearDown() override { mManager->Destroy(); }

    // The raw type number is cast and used for both directions, and only U can be closed. Point i
    // lies at x = i % uCount, y = i / uCount in integer division: with uCount 4, point 6 is at (2,
    // 1) with z 0.6. The step of 1 fixes the mesh sizes that the tests expect.
    VykPatch* MakePatch(int type, int uCount, int vCount, bool uClosed = false)
    {
        VykPatch* patch = VykPatch::Create(mManager, "patch");
        patch->InitControlPoints(uCount, VykPatchType(type), vCount, VykPatchType(type));
        patch->SetStep(1, 1);
        patch->SetClosed(uClosed, false);
        for (int i = 0; i < uCount * vCount; ++i)
            patch->SetControlPointAt(VykVector4(i % uCount, i / uCount, 0.1 * i, 1), i);
        return patch;
    }

    // An open cubic NURBS of 5 x 4 points, U knots 0 0 0 0 1 2 2 2 2, V Bezier, varied weights.
    VykNurbs* MakeNurbs(int uStep, int vStep)
    {
        // A direction needs as many knots as points plus order: 5 + 4 = 9 in U and 4 + 4 = 8 in V.
        // Orders and counts are set before the knots, because the copies below write straight into
        // the arrays without a length check.
        VykNurbs* nurbs = VykNurbs::Create(mManager, "nurbs");
        nurbs->SetOrder(4, 4);
        nurbs->InitControlPoints(5, eVykNurbsOpen, 4, eVykNurbsOpen);
        nurbs->SetStep(uStep, vStep);
        const double u[9] = {0, 0, 0, 0, 1, 2, 2, 2, 2};
        const double v[8] = {0, 0, 0, 0, 1, 1, 1, 1};
        std::copy(u, u + 9, nurbs->GetUKnotVector());
        std::copy(v, v + 8, nurbs->GetVKnotVector());
        // The weights cycle from 0.5 to 1.1 (point 6 has 1.1, point 7 has 0.5 again). They stay
        // positive, so dividing by a blended weight is defined, and they vary, so an evaluation
        // that ignored them would give other points.
        for (int i = 0; i < 20; ++i)
            nurbs->SetControlPointAt(VykVector4(i % 5, i / 5, std::sin(i), 0.5 + 0.1 * (i % 7)), i);
        return nurbs;
    }

    VykManager* mManager = nullptr;
};

// A rational point by the de Boor recursion on homogeneous coordinates.
void DeBoor(const std::vector<double>& knots, int order, int span, double t, const std::vector<VykVector4>& controls,
            double out[4])
{
    // Only the order control points that act on the span are loaded, from span - order + 1 to
    // span. For order 4, span 3 takes points 0 to 3 and span 4 takes points 1 to 4. Each is
    // multiplied by its weight so that the blending below stays linear.
    std::vector<VykVector4> d;
    for (int j = 0; j < order; ++j) {
        const VykVector4& p = controls[size_t(span - order + 1 + j)];
        d.emplace_back(p[0] * p[3], p[1] * p[3], p[2] * p[3], p[3]);
    }
    for (int r = 1; r < order; ++r) {
        // j runs downwards because d is overwritten in place: d[j - 1] must still hold the value
        // of the previous round when d[j] is computed.
        for (int j = order - 1; j >= r; --j) {
            const int i = span - order + 1 + j;
            // The divisor can't be zero for a non-empty span: i is at most span and i + order - r
            // is at least span + 1, so the two knots enclose it.
            const double alpha = (t - knots[size_t(i)]) / (knots[size_t(i + order - r)] - knots[size_t(i)]);
            for (int c = 0; c < 4; ++c)
                d[size_t(j)][c] = (1 - alpha) * d[size_t(j - 1)][c] + alpha * d[size_t(j)][c];
        }
    }
    // The last slot holds the finished point, still multiplied by its weight. The caller has to
    // divide by out[3] to get a position.
    for (int c = 0; c < 4; ++c)
        out[c] = d[size_t(order - 1)][c];
}

// The grid parameters of an open direction: step samples per non-empty span, plus the end.
std::vector<std::pair<int, double>> Samples(const std::vector<double>& knots, int order, int step)
{
    std::vector<int> spans;
    // The bounds keep to the domain of the curve, leaving out the repeated end knots. With order 4
    // and the 9 U knots, i takes 3 and 4, which are the spans 0 to 1 and 1 to 2. Zero-length spans
    // are dropped, since DeBoor would divide by zero there.
    for (size_t i = size_t(order - 1); i + size_t(order) < knots.size(); ++i)
        if (knots[i + 1] - knots[i] > 1e-8)
            spans.push_back(int(i));
    std::vector<std::pair<int, double>> out;
    for (size_t s = 0; s < spans.size(); ++s) {
        const double a = knots[size_t(spans[s])], b = knots[size_t(spans[s]) + 1];
        // The small addition to step makes the final sample land just short of b, so it still
        // belongs to the last span.
        const double dx = (b - a) / (step + 1e-8);
        // Only the last span adds its end; the end of any other span is the first sample of the
        // next. Two spans at step 3 give 3 + 4 = 7 samples.
        const int count = step + (s + 1 == spans.size() ? 1 : 0);
        double x = a;
        for (int q = 0; q < count; ++q, x += dx)
            out.push_back({spans[s], x});
    }
    return out;
}

TEST_F(SurfaceConversion, PatchGridsGiveTheirPointsCellsAndUVs)
{
    // Both cases have 3 x 3 cells, hence 18 triangles and 9 * 4 = 36 UVs. Closing U merges the
    // last column with the first, so 4 rows of 3 leave 12 points instead of 16, while the number
    // of cells stays the same.
    const struct {
        bool uClosed;
        int points, triangles, uvs;
        std::vector<double> rowU;
    } cases[] = {
        {false, 16, 18, 36, {0.0, 1.0 / 3, 1.0 / 3, 2.0 / 3, 2.0 / 3, 1.0}},
        // Closed: 3 points per row, the row's wrap cell reaching u = 1.
        {true, 12, 18, 36, {0.0, 1.0 / 3, 1.0 / 3, 2.0 / 3, 2.0 / 3, 1.0}},
    };
    VykGeometryConverter converter(mManager);
    for (const auto& c : cases) {
        VykPatch* patch = MakePatch(0, 4, 4, c.uClosed);
        VykMesh* mesh = converter.TessellatePatch(patch);
        ASSERT_NE(mesh, nullptr) << c.uClosed;
        EXPECT_EQ(mesh->GetControlPointsCount(), c.points);
        EXPECT_EQ(mesh->GetPolygonCount(), c.triangles);
        EXPECT_TRUE(mesh->IsTriangleMesh());
        VykLayerElementUV* uvs = mesh->GetElementUV();
        ASSERT_NE(uvs, nullptr);
        EXPECT_EQ(uvs->GetDirectArray().GetCount(), c.uvs);
        // The u of the first row's cells, two per cell: (u, u') of each cell's first UVs.
        std::vector<double> rowU;
        // The UVs are stored four to a cell, so cell 2 starts at entry 8. Neighbouring cells don't
        // share entries, which is why 1/3 and 2/3 appear twice, and why the closing cell can end
        // at 1 although its points wrap back to the first column.
        for (int cell = 0; cell < 3; ++cell) {
            rowU.push_back(uvs->GetDirectArray().GetAt(4 * cell)[0]);
            rowU.push_back(uvs->GetDirectArray().GetAt(4 * cell + 1)[0]);
        }
        for (size_t i = 0; i < rowU.size(); ++i)
            EXPECT_NEAR(rowU[i], c.rowU[i], 1e-12) << c.uClosed << " " << i;
        for (int i : {0, 1, 2})
            EXPECT_GE(uvs->GetIndexArray().GetAt(i), 0);
        EXPECT_EQ(mesh->GetElementNormal()->GetMappingMode(), eVykByControlPoint);
    }
}

TEST_F(SurfaceConversion, RefusedGridsGiveNoMesh)
{
    VykGeometryConverter converter(mManager);
    // The order is raised after the grid was built with 5 points in U, so order 7 asks for more
    // points than there are.
    VykNurbs* order7 = MakeNurbs(1, 1);
    order7->SetOrder(7, 4);
    EXPECT_EQ(converter.TessellateNurbs(order7), nullptr);
    EXPECT_EQ(converter.TessellateNurbs(nullptr), nullptr);
    EXPECT_EQ(converter.TessellatePatch(MakePatch(0, 3, 4)), nullptr); // fewer points than the order
    // This patch never gets any control points, so it has no grid to sample.
    VykPatch* empty = VykPatch::Create(mManager, "empty");
    EXPECT_EQ(converter.TessellatePatch(empty), nullptr);
    // The grid is declared as 4 x 4, but only 10 of its 16 points are left; reading it by its
    // counts would run past the end.
    VykPatch* short_ = MakePatch(0, 4, 4);
    short_->SetControlPointCount(10);
    EXPECT_EQ(converter.TessellatePatch(short_), nullptr);
    // Patch types 1 and 2 have no conversion here: both target kinds must report null rather than
    // return a surface of another shape.
    for (int type : {1, 2}) {
        EXPECT_EQ(converter.ConvertPatchToNurbs(MakePatch(type, 4, 4)), nullptr) << type;
        EXPECT_EQ(converter.ConvertPatchToNurbsSurface(MakePatch(type, 4, 4)), nullptr) << type;
    }
    // A single point in U can't span anything, even though V has enough points.
    EXPECT_EQ(converter.PatchToNurbs(MakePatch(4, 1, 4)), nullptr);
}

TEST_F(SurfaceConversion, TessellatedNurbsPointsFollowARationalDeBoor)
{
    // The steps differ between the directions so that mixing them up would change the size: U
    // gives 2 * 3 + 1 = 7 samples and V gives 2 + 1 = 3, so 21 points are expected.
    VykNurbs* nurbs = MakeNurbs(3, 2);
    VykGeometryConverter converter(mManager);
    VykMesh* mesh = converter.TessellateNurbs(nurbs);
    ASSERT_NE(mesh, nullptr);
    const std::vector<double> u(nurbs->GetUKnotVector(), nurbs->GetUKnotVector() + 9);
    const std::vector<double> v(nurbs->GetVKnotVector(), nurbs->GetVKnotVector() + 8);
    const auto us = Samples(u, 4, 3);
    const auto vs = Samples(v, 4, 2);
    ASSERT_EQ(mesh->GetControlPointsCount(), int(us.size() * vs.size()));
    std::vector<VykVector4> controls(nurbs->GetControlPoints(), nurbs->GetControlPoints() + 20);
    for (size_t j = 0; j < vs.size(); ++j) {
        for (size_t i = 0; i < us.size(); ++i) {
            // Along U first (each of the 4 rows), then along V over the row results.
            std::vector<VykVector4> column;
            for (int row = 0; row < 4; ++row) {
                std::vector<VykVector4> rowPoints(controls.begin() + row * 5, controls.begin() + row * 5 + 5);
                double h[4];
                DeBoor(u, 4, us[i].first, us[i].second, rowPoints, h);
                // The position is divided out but the weight stays in the fourth slot, because
                // DeBoor multiplies by it again on the V pass. Storing 1 there would lose the
                // rational part of the U pass.
                column.emplace_back(h[0] / h[3], h[1] / h[3], h[2] / h[3], h[3]);
            }
            double h[4];
            DeBoor(v, 4, vs[j].first, vs[j].second, column, h);
            // Mesh points follow the same layout as the controls, U fastest: with 7 samples per
            // row, sample (2, 1) is point 9.
            const VykVector4 p = mesh->GetControlPointAt(int(j * us.size() + i));
            for (int c = 0; c < 3; ++c)
                EXPECT_NEAR(p[c], h[c] / h[3], 1e-9) << i << "," << j;
            // The mesh point is already projected, so its own weight must be exactly 1.
            EXPECT_EQ(p[3], 1.0);
        }
    }
}

TEST_F(SurfaceConversion, TessellationCarriesSkinsAndTargets)
{
    VykNurbs* nurbs = MakeNurbs(2, 2);
    VykSkin* skin = VykSkin::Create(mManager, "skin");
    // Both clusters hold all 20 points, with weights 0.25 and 0.75, so each control point sums to
    // 1. Any blend of them by basis functions that sum to 1 must keep that total, and this is what
    // the sums below check.
    for (int k = 0; k < 2; ++k) {
        VykCluster* cluster = VykCluster::Create(mManager, "c");
        for (int i = 0; i < 20; ++i)
            cluster->AddControlPointIndex(i, k == 0 ? 0.25 : 0.75);
        skin->AddCluster(cluster);
    }
    nurbs->AddDeformer(skin);
    VykBlendShape* blendShape = VykBlendShape::Create(mManager, "b");
    nurbs->AddDeformer(blendShape);
    for (int c = 0; c < 2; ++c) {
        blendShape->AddBlendShapeChannel(VykBlendShapeChannel::Create(mManager, c == 0 ? "c0" : "c1"));
        // Channel 0 gets one target and channel 1 gets two, three in all. The second target of
        // channel 1 has only 3 of the 20 points.
        for (int k = 0; k < (c == 0 ? 1 : 2); ++k) {
            VykShape* shape = VykShape::Create(mManager, "t");
            shape->InitControlPoints(k == 1 ? 3 : 20); // a short target takes the base points
            nurbs->AddShape(0, c, shape, 100.0);
        }
    }
    VykGeometryConverter converter(mManager);
    VykMesh* mesh = converter.TessellateNurbs(nurbs);
    ASSERT_NE(mesh, nullptr);
    const int points = mesh->GetControlPointsCount();
    // The second argument selects the kind of deformer: 1 is the skin and 2, used further down, is
    // the blend shape. The casts are valid only for those numbers.
    auto* carried = static_cast<VykSkin*>(mesh->GetDeformer(0, 1));
    ASSERT_NE(carried, nullptr);
    std::vector<double> sums(size_t(points), 0.0);
    for (int k = 0; k < carried->GetClusterCount(); ++k) {
        VykCluster* cluster = carried->GetCluster(k);
        for (int i = 0; i < cluster->GetControlPointIndicesCount(); ++i)
            sums[size_t(cluster->GetControlPointIndices()[i])] += cluster->GetControlPointWeights()[i];
    }
    for (double sum : sums)
        EXPECT_NEAR(sum, 1.0, 1e-12);
    ASSERT_EQ(mesh->GetDeformerCount(2), 1);
    auto* shapes = static_cast<VykBlendShape*>(mesh->GetDeformer(0, 2));
    ASSERT_EQ(shapes->GetBlendShapeChannelCount(), 2);
    EXPECT_EQ(mesh->GetShapeCount(), 3);
    // Every carried target must be resampled to the size of the mesh, the short one included.
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(mesh->GetShapeOverall(i)->GetControlPointsCount(), points);
}

TEST_F(SurfaceConversion, SwapExchangesDirectionsClustersAndTargets)
{
    VykNurbs* nurbs = VykNurbs::Create(mManager, "n");
    nurbs->SetOrder(3, 2);
    nurbs->InitControlPoints(3, eVykNurbsOpen, 2, eVykNurbsPeriodic);
    nurbs->SetStep(5, 7);
    // The x coordinate is the point's old index, so reading x back from a copy shows where each
    // point went.
    for (int i = 0; i < 6; ++i)
        nurbs->SetControlPointAt(VykVector4(i, 0, 0, 1), i);
    // The first knots are marked with different values to tell the two vectors apart after the
    // exchange.
    nurbs->GetUKnotVector()[0] = 11;
    nurbs->GetVKnotVector()[0] = 22;
    VykSkin* skin = VykSkin::Create(mManager, "skin");
    VykCluster* cluster = VykCluster::Create(mManager, "c");
    for (int i = 0; i < 6; ++i)
        cluster->AddControlPointIndex(i, 1.0);
    skin->AddCluster(cluster);
    nurbs->AddDeformer(skin);
    // The order column lists old indices by new position, the clusters column new indices by old
    // position. Old point 1 is (u 1, v 0); with 2 points per row it moves to 0 + 2 * 1 = 2, so
    // order[2] is 1 and clusters[1] is 2. The two flags work independently, hence all four
    // combinations.
    const struct {
        bool swapUV, swapClusters;
        std::vector<double> order;
        std::vector<int> clusters;
        int uCount;
    } cases[] = {
        {true, true, {0, 3, 1, 4, 2, 5}, {0, 2, 4, 1, 3, 5}, 2},
        {false, false, {0, 1, 2, 3, 4, 5}, {0, 1, 2, 3, 4, 5}, 3},
        {false, true, {0, 1, 2, 3, 4, 5}, {0, 2, 4, 1, 3, 5}, 3},
        {true, false, {0, 3, 1, 4, 2, 5}, {0, 1, 2, 3, 4, 5}, 2},
    };
    VykGeometryConverter converter(mManager);
    for (const auto& c : cases) {
        VykNurbs* copy = converter.SwapNurbsUV(nurbs, c.swapUV, c.swapClusters);
        ASSERT_NE(copy, nullptr);
        std::vector<double> order;
        for (int i = 0; i < 6; ++i)
            order.push_back(copy->GetControlPointAt(i)[0]);
        EXPECT_EQ(order, c.order) << c.swapUV << c.swapClusters;
        EXPECT_EQ(copy->GetUCount(), c.uCount);
        auto* copySkin = static_cast<VykSkin*>(copy->GetDeformer(0, 1));
        ASSERT_NE(copySkin, nullptr);
        VykCluster* copyCluster = copySkin->GetCluster(0);
        EXPECT_EQ(std::vector<int>(copyCluster->GetControlPointIndices(), copyCluster->GetControlPointIndices() + 6),
                  c.clusters);
        if (c.swapUV) {
            EXPECT_EQ(copy->GetUOrder(), 2);
            EXPECT_EQ(copy->GetVStep(), 5);
            EXPECT_EQ(copy->GetNurbsUType(), eVykNurbsPeriodic);
            EXPECT_EQ(copy->GetUKnotVector()[0], 22.0);
            EXPECT_EQ(copy->GetVKnotVector()[0], 11.0);
        }
        copy->Destroy();
    }
    // The indices were rewritten in the copies' clusters only; the source skin has to keep its own
    // through all four calls.
    EXPECT_EQ(std::vector<int>(cluster->GetControlPointIndices(), cluster->GetControlPointIndices() + 6),
              (std::vector<int>{0, 1, 2, 3, 4, 5}));
}

TEST_F(SurfaceConversion, SurfaceToNurbsKeepsWeightsAndExchangesUnlessFlipped)
{
    VykGeometryConverter converter(mManager);
    for (bool flip : {false, true}) {
        VykNurbsSurface* surface = VykNurbsSurface::Create(mManager, "s");
        surface->SetOrder(2, 2);
        surface->InitControlPoints(3, eVykNurbsOpen, 2, eVykNurbsOpen);
        const double u[5] = {0, 0, 1, 2, 2};
        const double v[4] = {0, 0, 1, 1};
        std::copy(u, u + 5, surface->GetUKnotVector());
        std::copy(v, v + 4, surface->GetVKnotVector());
        // The weight is tied to the x coordinate, 0.5 + x, so a point separated from its weight by
        // the reordering shows up at once. These values are exact in binary, which allows an exact
        // comparison.
        for (int i = 0; i < 6; ++i)
            surface->SetControlPointAt(VykVector4(i, 0, 0, 0.5 + i), i);
        surface->SetFlipNormals(flip);
        VykNurbs* nurbs = converter.ConvertNurbsSurfaceToNurbs(surface);
        ASSERT_NE(nurbs, nullptr);
        EXPECT_STREQ(nurbs->GetName(), "s");
        // The 3 x 2 grid becomes 2 x 3 by default, while the flip flag leaves the directions as
        // they are.
        EXPECT_EQ(nurbs->GetUCount(), flip ? 3 : 2) << flip;
        for (int i = 0; i < 6; ++i) {
            const VykVector4 p = nurbs->GetControlPointAt(i);
            EXPECT_EQ(p[3], 0.5 + p[0]) << "weight kept with its point";
        }
        // And back: a NURBS to a surface exchanges again.
        VykNurbsSurface* back = converter.ConvertNurbsToNurbsSurface(nurbs);
        ASSERT_NE(back, nullptr);
        // The way back exchanges in both cases, so only the unflipped surface returns to 3 points
        // in U; the flipped one ends with 2.
        EXPECT_EQ(back->GetUCount(), flip ? 2 : 3);
    }
}

TEST_F(SurfaceConversion, InPlaceFormsReplaceTheNodeGeometryOnlyOfTheirType)
{
    VykScene* scene = VykScene::Create(mManager, "scene");
    VykNode* node = VykNode::Create(static_cast<VykObject*>(scene), "n");
    VykNode* other = VykNode::Create(static_cast<VykObject*>(scene), "m");
    // One patch is attached to both nodes, so that an in-place conversion called on one node can
    // be seen on the other.
    VykPatch* patch = MakePatch(0, 4, 4);
    node->AddNodeAttribute(patch);
    other->AddNodeAttribute(patch);
    VykGeometryConverter converter(mManager);
    // The node holds a patch at this point, so the NURBS form must refuse it and leave the patch
    // for the conversion below.
    EXPECT_FALSE(converter.ConvertNurbsToNurbsSurfaceInPlace(node));
    EXPECT_FALSE(converter.ConvertNurbsSurfaceToNurbsInPlace(nullptr));
    ASSERT_TRUE(converter.ConvertPatchToNurbsInPlace(node));
    ASSERT_NE(node->GetNurbs(), nullptr);
    // The replacement is shared as the patch was: both nodes must point to the same new object,
    // not to one copy each.
    EXPECT_EQ(other->GetNurbs(), node->GetNurbs());
    EXPECT_EQ(node->GetNurbs()->GetUKnotCount(), 8);
    EXPECT_EQ(std::vector<double>(node->GetNurbs()->GetUKnotVector(), node->GetNurbs()->GetUKnotVector() + 8),
              (std::vector<double>{0, 0, 0, 0, 1, 1, 1, 1}));
    ASSERT_TRUE(converter.ConvertNurbsToNurbsSurfaceInPlace(node));
    ASSERT_NE(node->GetNurbsSurface(), nullptr);
    ASSERT_TRUE(converter.ConvertNurbsSurfaceToNurbsInPlace(node));
    ASSERT_NE(node->GetNurbs(), nullptr);
    // With these flags the mesh is both returned and put in place of the NURBS, on every node that
    // used it.
    VykMesh* mesh = static_cast<VykMesh*>(converter.Triangulate(node->GetNurbs(), true, false));
    ASSERT_NE(mesh, nullptr);
    EXPECT_EQ(node->GetMesh(), mesh);
    EXPECT_EQ(other->GetMesh(), mesh);
    EXPECT_EQ(mesh->GetControlPointsCount(), 4); // one span each way at step 1
}

TEST_F(SurfaceConversion, SurfaceMapsMeshPointsThroughTheirUVs)
{
    VykNurbs* nurbs = MakeNurbs(2, 2);
    VykGeometryConverter converter(mManager);
    VykMesh* mesh = converter.TessellateNurbs(nurbs);
    ASSERT_NE(mesh, nullptr);
    VykNurbsSurface* surface = converter.ConvertNurbsToNurbsSurface(nurbs);
    ASSERT_NE(surface, nullptr);
    // The mapping has one source per control point (5 * 4 = 20) and one destination per mesh
    // point. Its size must match both sides before the call.
    VykWeightedMapping mapping(20, mesh->GetControlPointsCount());
    ASSERT_TRUE(converter.MapSurfaceToMesh(surface, mesh, &mapping, true, true));
    // Side 1 is the mesh side. The weights that a mesh point receives from the control points must
    // sum to 1, or moving all controls together would not move the mesh by the same amount.
    for (int point = 0; point < mesh->GetControlPointsCount(); ++point)
        EXPECT_NEAR(mapping.GetWeightSum(1, point, false), 1.0, 1e-9) << point;
    // UVs outside 0..1 are clamped into the domain; corners without a UV index are skipped.
    VykLayerElementUV* uvs = mesh->GetElementUV();
    // The edits reuse the tessellated mesh: UV entry 0 goes far outside the domain, and the second
    // corner loses its index. The call must still succeed, and point 0 must still get a full set
    // of weights.
    uvs->GetDirectArray().SetAt(0, VykVector2(-5.0, 7.0));
    uvs->GetIndexArray().SetAt(1, -1);
    VykWeightedMapping clamped(20, mesh->GetControlPointsCount());
    EXPECT_TRUE(converter.MapSurfaceToMesh(surface, mesh, &clamped, true, true));
    EXPECT_NEAR(clamped.GetWeightSum(1, 0, false), 1.0, 1e-9);
    // Only 3 destinations are offered, while the mesh has 5 * 3 = 15 points, so the call is
    // refused.
    VykWeightedMapping wrongSize(20, 3);
    EXPECT_FALSE(converter.MapSurfaceToMesh(surface, mesh, &wrongSize, true, true));
    EXPECT_FALSE(converter.MapSurfaceToMesh(surface, nullptr, &clamped, true, true));
}

TEST_F(SurfaceConversion, SceneNurbsSurfacesBecomeNurbsOnTheirNodes)
{
    VykScene* scene = VykScene::Create(mManager, "scene");
    VykNurbsSurface* surface = VykNurbsSurface::Create(scene, "surface");
    surface->SetOrder(2, 2);
    ASSERT_TRUE(surface->InitControlPoints(2, eVykNurbsOpen, 2, eVykNurbsOpen));
    // One loop can fill both vectors because the directions have equal counts: 2 points plus order
    // 2 make 4 knots, 0 0 1 1.
    for (int k = 0; k < surface->GetUKnotCount(); ++k) {
        surface->GetUKnotVector()[k] = k < 2 ? 0 : 1;
        surface->GetVKnotVector()[k] = k < 2 ? 0 : 1;
    }
    for (int p = 0; p < 4; ++p)
        surface->SetControlPointAt(VykVector4(p % 2, p / 2, 0, 1), p);
    VykNode* node = VykNode::Create(scene, "N");
    scene->GetRootNode()->AddChild(node);
    node->SetNodeAttribute(surface);
    // A node without any attribute has to pass through the scene walk unchanged.
    VykNode* empty = VykNode::Create(scene, "E");
    scene->GetRootNode()->AddChild(empty);

    VykGeometryConverter(mManager).ReplaceNurbsSurfacesByNurbs(scene);

    VykNurbs* nurbs = node->GetNurbs();
    ASSERT_NE(nurbs, nullptr);
    EXPECT_EQ(node->GetNurbsSurface(), nullptr);
    ASSERT_EQ(nurbs->GetControlPointsCount(), 4);
    // Point 3 is the corner (1, 1), which lies on the diagonal of the grid, so it keeps its index
    // even when U and V are exchanged. Points 1 and 2 would trade places.
    EXPECT_DOUBLE_EQ(nurbs->GetControlPointAt(3)[0], 1.0);
    EXPECT_DOUBLE_EQ(nurbs->GetControlPointAt(3)[1], 1.0);
    EXPECT_EQ(empty->GetNodeAttribute(), nullptr);
}

TEST(SurfaceHelpers, PatchKnotsSpansAndTransposition)
{
    // Type 0 repeats each end four times and type 4 twice, with whole numbers between: 10 knots of
    // type 0 leave 2 inner ones, so the end value is 3. Type 3 simply counts up. With 3 knots,
    // type 0 has no room for more than its leading zeros.
    const struct {
        int type, count;
        std::vector<double> knots;
    } knotCases[] = {
        {0, 8, {0, 0, 0, 0, 1, 1, 1, 1}},
        {0, 10, {0, 0, 0, 0, 1, 2, 3, 3, 3, 3}},
        {3, 5, {0, 1, 2, 3, 4}},
        {4, 4, {0, 0, 1, 1}},
        {4, 6, {0, 0, 1, 2, 3, 3}},
        {0, 3, {0, 0, 0}},
    };
    for (const auto& c : knotCases) {
        // The -1 filler appears in no expected vector, so an entry that was not written makes the
        // comparison fail.
        std::vector<double> knots(size_t(c.count), -1.0);
        VykFillPatchKnots(knots.data(), c.count, c.type);
        EXPECT_EQ(knots, c.knots) << c.type << " " << c.count;
    }
    const double knots[] = {0, 0, 0, 1, 2, 3, 3, 3};
    // The arguments 4 and 2 are the last point index and the degree, matching 5 + 2 + 1 = 8 knots.
    // A value on an inner knot belongs to the span that starts there (1.0 gives 3), but the end
    // value 3.0 stays in the last non-empty span, 4.
    const struct {
        double u;
        int span;
    } spans[] = {{0.0, 2}, {0.5, 2}, {1.0, 3}, {2.5, 4}, {3.0, 4}};
    for (const auto& c : spans)
        EXPECT_EQ(VykFindKnotSpan(4, 2, c.u, knots), c.span) << c.u;
    EXPECT_EQ(VykFindKnotSpan(4, 2, 1.0, nullptr), -1);
}

TEST_F(SurfaceConversion, ValidityBoundsEachDirectionByItsOwnOrder)
{
    VykNurbs* nurbs = VykNurbs::Create(mManager, "n");
    // The orders are far apart on purpose, so a check that used one direction's order for the
    // other would reject this valid surface.
    nurbs->SetOrder(1, 6);
    ASSERT_TRUE(nurbs->InitControlPoints(1, eVykNurbsOpen, 6, eVykNurbsOpen));
    // 6 points: the 12 V knots are within 6 + the V order, though past 6 + the U order.
    EXPECT_TRUE(VykSceneValidator::IsValidNurbs(nurbs));
    // Order 7 in V is more than its 6 points can support, while U is unchanged, so V alone makes
    // the surface invalid.
    nurbs->SetOrder(1, 7);
    EXPECT_FALSE(VykSceneValidator::IsValidNurbs(nurbs));
    EXPECT_FALSE(VykSceneValidator::IsValidNurbs(nullptr));
    EXPECT_FALSE(VykSceneValidator::IsValidNurbsSurface(nullptr));
}

} // namespace vyk_surface_conversion_test
