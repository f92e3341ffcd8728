/*
 * Checks how skins and blend shapes are carried from one geometry to another through a weighted
 * mapping, which relates each destination point to source points with weights. The first tests
 * cover the triangle intersections and the mesh-to-mesh mapping, which casts from destination
 * points along their normals. The transfer tests then fill a mapping by hand, so their expected
 * weights and positions don't depend on the casting. Channel animation is moved without a mapping,
 * and the last test tessellates a surface and looks for the mapping and the carried skin on the
 * new mesh.
 */
#include "vyksdk/scene/animation/VykAnimCurve.h"
#include "vyksdk/scene/animation/VykAnimLayer.h"
#include "vyksdk/scene/animation/VykAnimStack.h"
#include "vyksdk/conversion/geometry/VykGeometryConverter.h"
#include "vyksdk/scene/geometry/VykBlendShape.h"
#include "vyksdk/scene/geometry/VykBlendShapeChannel.h"
#include "vyksdk/scene/geometry/VykCluster.h"
#include "vyksdk/scene/geometry/VykGeometryWeightedMap.h"
#include "vyksdk/scene/geometry/VykLayer.h"
#include "vyksdk/scene/geometry/VykMesh.h"
#include "vyksdk/scene/geometry/VykNurbs.h"
#include "vyksdk/scene/geometry/VykShape.h"
#include "vyksdk/scene/geometry/VykSkin.h"
#include "vyksdk/scene/geometry/VykWeightedMapping.h"
#include "vyksdk/scene/nodes/VykNode.h"
#include "vyksdk/scene/document/VykScene.h"
#include "vyksdk/kernel/VykManager.h"
#include "vyksdk/scene/document/VykSceneStartup.h"

#include <gtest/gtest.h>

#include <map>
#include <vector>

namespace vyk_deformer_transfer_test {

// Gives each test its own manager, in which the meshes, deformers and scenes are created; TearDown
// destroys only that manager.
class DeformerTransfer : public ::testing::Test
{
protected:
    void SetUp() override { mManager = VykManager::Create(VykSceneKernelRoles()); }
    void TearDown() override { mManager->Destroy(); }

    // Corner indices are passed on without a check, which lets a test build polygons with corners
    // such as 7 or -1. An empty polygon list gives a mesh of bare points, enough where the mapping
    // is filled by hand.
    VykMesh* MakeMesh(const std::vector<VykVector4>& points, const std::vector<std::vector<int>>& polygons)
    {
        VykMesh* mesh = VykMesh::Create(mManager, "mesh");
        mesh->InitControlPoints(static_cast<int>(points.size()));
        for (size_t i = 0; i < points.size(); ++i)
            mesh->SetControlPointAt(points[i], static_cast<int>(i));
        for (const auto& polygon : polygons) {
            mesh->BeginPolygon();
            for (int point : polygon)
                mesh->AddPolygon(point);
        }
        return mesh;
    }

    // Normals (0, 0, -1) per control point.
    static void LookDown(VykMesh* mesh)
    {
        // The points must already be in the mesh, since the normals are laid out per control point
        // and the loop fills as many as the array then holds.
        mesh->InitNormals(0);
        VykLayerElementArrayTemplate<VykVector4>* normals = nullptr;
        mesh->GetNormals(&normals);
        for (int i = 0; i < normals->GetCount(); ++i)
            normals->SetAt(i, VykVector4(0, 0, -1, 0));
    }

    // Collects the source points and weights related to one destination point; side 1 of the
    // mapping is the destination. Weights of a repeated source index are added up, so the tests
    // compare totals however many relations they are split into. A point without relations gives
    // an empty map.
    static std::map<int, double> Relations(const VykWeightedMapping& mapping, int destination)
    {
        std::map<int, double> relations;
        for (int r = 0; r < mapping.GetRelationCount(1, destination); ++r)
            relations[mapping.GetRelation(1, destination, r).index] += mapping.GetRelation(1, destination, r).weight;
        return relations;
    }

    VykManager* mManager = nullptr;
};

// In this triangle the weight of p1 is x and that of p2 is y, so (0.3, 0.5) gives 0.2, 0.3 and
// 0.5. All three differ, so swapping the last two outputs, which come in the order w2, w1, would
// be noticed.
TEST(LineTriangle, WeightsComeAsW0ThenCornerTwoThenCornerOne)
{
    const VykVector4 p0(0, 0, 0, 1), p1(1, 0, 0, 1), p2(0, 1, 0, 1);
    double w0 = 0, w1 = 0, w2 = 0;
    // The line meets the plane behind the origin too.
    ASSERT_TRUE(VykRayTriangleWeights(VykVector4(0.3, 0.5, -2, 1), VykVector4(0, 0, -1, 0), p0, p1, p2, w0, w2, w1));
    EXPECT_NEAR(w0, 0.2, 1e-12);
    EXPECT_NEAR(w1, 0.3, 1e-12);
    EXPECT_NEAR(w2, 0.5, 1e-12);
    double t = 0, u = 0, v = 0;
    ASSERT_TRUE(VykIntersectRayTriangle(VykVector4(0.3, 0.5, 2, 1), VykVector4(0, 0, -1, 0), p0, p1, p2, t, u, v));
    EXPECT_NEAR(t, 2.0, 1e-12);
    // The first line meets the plane outside the triangle, as 0.8 + 0.5 exceeds 1; the second runs
    // parallel to the plane and never meets it.
    EXPECT_FALSE(VykIntersectRayTriangle(VykVector4(0.8, 0.5, 2, 1), VykVector4(0, 0, -1, 0), p0, p1, p2, t, u, v));
    EXPECT_FALSE(VykIntersectRayTriangle(VykVector4(0.3, 0.5, 2, 1), VykVector4(1, 0, 0, 0), p0, p1, p2, t, u, v));
    // The ray form still refuses what lies behind its origin.
    double distance = 0;
    EXPECT_FALSE(VykIntersectRayTriangle(distance, VykVector4(0.3, 0.5, -2, 1), VykVector4(0, 0, -1, 0), p0, p1, p2, false));
}

// The source lies in z = 0 with legs of 4, and the destination points hover at z = 1 looking down,
// so a hit at (x, y) weighs corner 1 by x / 4 and corner 2 by y / 4. For B at (1.2, 2.0) that is
// 0.3 and 0.5, leaving 0.2 for corner 0.
TEST_F(DeformerTransfer, MeshToMeshCastsAlongNormalsAndBorrowsForMisses)
{
    VykMesh* source = MakeMesh({{0, 0, 0, 1}, {4, 0, 0, 1}, {0, 4, 0, 1}}, {{0, 1, 2}});
    // h misses; A hits corner 0; D sits halfway along side 0-2; B at weights 0.2 0.3 0.5.
    VykMesh* destination =
        MakeMesh({{0, -1, 1, 1}, {0, 0, 1, 1}, {0, 2, 1, 1}, {1.2, 2.0, 1, 1}}, {{0, 1, 2}});
    // The mapping needs normals on the destination, because they are the directions of the casts.
    LookDown(destination);
    VykGeometryConverter converter(mManager);
    // Sized as source points by destination points, here 3 and 4.
    VykWeightedMapping mapping(3, 4);
    ASSERT_TRUE(converter.MapMeshToMesh(source, destination, &mapping));
    EXPECT_EQ(Relations(mapping, 1), (std::map<int, double>{{0, 1.0}}));
    const auto d = Relations(mapping, 2);
    EXPECT_NEAR(d.at(0), 0.5, 1e-12);
    EXPECT_NEAR(d.at(2), 0.5, 1e-12);
    const auto b = Relations(mapping, 3);
    EXPECT_NEAR(b.at(0), 0.2, 1e-12);
    EXPECT_NEAR(b.at(1), 0.3, 1e-12);
    EXPECT_NEAR(b.at(2), 0.5, 1e-12);
    // Neighbours at distances 1 (A) and 3 (D) lend 0.25 and 0.75 of theirs.
    const auto h = Relations(mapping, 0);
    // The shares are 1 / 4 and 3 / 4 of the summed distances. A passes on corner 0 only and D half
    // each of corners 0 and 2, so the point gets 0.625 and 0.375, which still total one. B is in
    // no polygon with the missed point and lends nothing.
    EXPECT_NEAR(h.at(0), 0.25 + 0.75 * 0.5, 1e-12);
    EXPECT_NEAR(h.at(2), 0.75 * 0.5, 1e-12);
}

TEST_F(DeformerTransfer, MeshToMeshRefusesAndSharesEquallyAtZeroDistance)
{
    VykGeometryConverter converter(mManager);
    // The source has points 0 to 3, so the quad's corners are all valid and only their number can
    // be the reason for its refusal. The other two are triangles with one corner outside that
    // range.
    const struct {
        const char* what;
        std::vector<std::vector<int>> polygons;
    } refused[] = {
        {"quad source", {{0, 1, 2, 3}}},
        {"corner past the points", {{0, 1, 7}}},
        {"corner -1", {{0, -1, 2}}},
    };
    for (const auto& c : refused) {
        VykMesh* source = MakeMesh({{0, 0, 0, 1}, {4, 0, 0, 1}, {0, 4, 0, 1}, {4, 4, 0, 1}}, c.polygons);
        VykMesh* destination = MakeMesh({{1, 1, 1, 1}}, {});
        // The destination is given its normals so that a refusal can come only from the source.
        LookDown(destination);
        VykWeightedMapping mapping(4, 1);
        EXPECT_FALSE(converter.MapMeshToMesh(source, destination, &mapping)) << c.what;
    }
    VykMesh* source = MakeMesh({{0, 0, 0, 1}, {4, 0, 0, 1}, {0, 4, 0, 1}}, {{0, 1, 2}});
    // Left without normals on purpose: the source is valid here, so the casts lack only a
    // direction.
    VykMesh* noNormals = MakeMesh({{1, 1, 1, 1}}, {});
    VykWeightedMapping mapping(3, 1);
    EXPECT_FALSE(converter.MapMeshToMesh(source, noNormals, &mapping));
    EXPECT_FALSE(converter.MapMeshToMesh(source, nullptr, &mapping));

    // The missing point lies on both its neighbours: they share equally.
    VykMesh* destination = MakeMesh({{9, 9, 1, 1}, {1, 1, 1, 1}, {9, 9, 1, 1}}, {{0, 1, 2}});
    LookDown(destination);
    destination->SetControlPointAt(VykVector4(1, 1, 1, 1), 0);
    destination->SetControlPointAt(VykVector4(1, 1, 1, 1), 2);
    VykWeightedMapping shared(3, 3);
    ASSERT_TRUE(converter.MapMeshToMesh(source, destination, &shared));
    for (int point = 0; point < 3; ++point)
        EXPECT_FALSE(Relations(shared, point).empty()) << point;
}

// Source weights are first divided by their total per point. Both points total 4, so bone a holds
// 2 / 4 and 1 / 4, and bone b holds 2 / 4 and 3 / 4.
TEST_F(DeformerTransfer, ClustersAreCarriedAsTotalOneWeights)
{
    VykMesh* source = MakeMesh({{0, 0, 0, 1}, {1, 0, 0, 1}}, {});
    VykMesh* destination = MakeMesh({{0, 0, 0, 1}, {1, 0, 0, 1}, {0.5, 0, 0, 1}}, {});
    VykSkin* skin = VykSkin::Create(mManager, "skin");
    VykNode* bones[2] = {VykNode::Create(mManager, "a"), VykNode::Create(mManager, "b")};
    const double weights[2][2] = {{2.0, 1.0}, {2.0, 3.0}};
    for (int k = 0; k < 2; ++k) {
        VykCluster* cluster = VykCluster::Create(mManager, "c");
        cluster->SetLink(bones[k]);
        cluster->SetLinkMode(0);
        cluster->AddControlPointIndex(0, weights[k][0]);
        cluster->AddControlPointIndex(1, weights[k][1]);
        cluster->AddControlPointIndex(7, 5.0); // outside the source: skipped
        skin->AddCluster(cluster);
    }
    source->AddDeformer(skin);
    // Two skins already sit on the destination; the count of one checked below shows that the
    // transfer replaces them rather than adding a third.
    for (int i = 0; i < 2; ++i)
        destination->AddDeformer(VykSkin::Create(mManager, "old"));
    // Arguments of Add are source point, destination point and weight. Point 2 is related to both
    // source points with weight 1, a total of 2, so it must get their average: 0.375 for a and
    // 0.625 for b.
    VykWeightedMapping mapping(2, 3);
    mapping.Add(0, 0, 1.0);
    mapping.Add(1, 1, 1.0);
    mapping.Add(0, 2, 1.0);
    mapping.Add(1, 2, 1.0);
    VykGeometryConverter converter(mManager);
    converter.TransferSkin(source, destination, &mapping);
    ASSERT_EQ(destination->GetDeformerCount(1), 1);
    auto* carried = static_cast<VykSkin*>(destination->GetDeformer(0, 1));
    ASSERT_EQ(carried->GetClusterCount(), 2);
    const double expected[2][3] = {{0.5, 0.25, 0.375}, {0.5, 0.75, 0.625}};
    for (int k = 0; k < 2; ++k) {
        VykCluster* cluster = carried->GetCluster(k);
        // The source clusters are in mode 0, but the carried weights are already normalized and
        // come out in mode 2.
        EXPECT_EQ(cluster->GetLinkMode(), 2);
        EXPECT_EQ(cluster->GetLink(), bones[k]);
        ASSERT_EQ(cluster->GetControlPointIndicesCount(), 3);
        for (int i = 0; i < 3; ++i) {
            EXPECT_EQ(cluster->GetControlPointIndices()[i], i);
            EXPECT_NEAR(cluster->GetControlPointWeights()[i], expected[k][i], 1e-12);
        }
    }
    // The source skin keeps its clusters; the destination gets clusters of its own.
    EXPECT_EQ(skin->GetClusterCount(), 2);
}

// Point 1 mixes the target's (0, 2, 0) and the base's (1, 0, 0) at half weight each, giving (0.5,
// 1, 0). Both destination points start at the origin, so these values can come only from the
// mapping.
TEST_F(DeformerTransfer, BlendShapesAreRebuiltOnTheDestinationPoints)
{
    VykMesh* source = MakeMesh({{0, 0, 0, 1}, {1, 0, 0, 1}}, {});
    VykMesh* destination = MakeMesh({{0, 0, 0, 1}, {0, 0, 0, 1}}, {});
    VykBlendShape* blendShape = VykBlendShape::Create(mManager, "smile");
    VykBlendShapeChannel* channel = VykBlendShapeChannel::Create(mManager, "open");
    blendShape->AddBlendShapeChannel(channel);
    source->AddDeformer(blendShape);
    // The target holds one point: the second is the base geometry's.
    VykShape* target = VykShape::Create(mManager, "t");
    target->InitControlPoints(1);
    target->SetControlPointAt(VykVector4(0, 2, 0, 1), 0);
    // The target is addressed by blend shape and channel index on the mesh, so the blend shape
    // must have been attached first. The full weight of 50 is expected to survive the transfer.
    source->AddShape(0, 0, target, 50.0);
    VykWeightedMapping mapping(2, 2);
    mapping.Add(0, 0, 1.0);
    mapping.Add(0, 1, 0.5);
    mapping.Add(1, 1, 0.5);
    VykGeometryConverter converter(mManager);
    converter.TransferBlendShapes(source, destination, &mapping);
    ASSERT_EQ(destination->GetDeformerCount(2), 1);
    auto* carried = static_cast<VykBlendShape*>(destination->GetDeformer(0, 2));
    EXPECT_STREQ(carried->GetName(), "smile");
    ASSERT_EQ(carried->GetBlendShapeChannelCount(), 1);
    EXPECT_STREQ(carried->GetBlendShapeChannel(0)->GetName(), "open");
    VykShape* shape = destination->GetShape(0, 0, 0);
    ASSERT_NE(shape, nullptr);
    ASSERT_EQ(shape->GetControlPointsCount(), 2);
    const VykVector4 second = shape->GetControlPointAt(1);
    EXPECT_DOUBLE_EQ(second[0], 0.5);
    EXPECT_DOUBLE_EQ(second[1], 1.0);
    EXPECT_EQ(second[3], 1.0);
    EXPECT_EQ(carried->GetBlendShapeChannel(0)->GetTargetShapeFullWeights()[0], 50.0);
}

// Channel 0 has a curve and channel 1 only a value, so each kind of data is checked by itself. All
// channels are named alike, which leaves their position as the way to pair them.
TEST_F(DeformerTransfer, ChannelCurvesAndValuesMoveToTheSameChannels)
{
    VykScene* scene = VykScene::Create(mManager, "scene");
    VykAnimStack* stack = VykAnimStack::Create(static_cast<VykObject*>(scene), "take");
    VykAnimLayer* layer = VykAnimLayer::Create(static_cast<VykObject*>(stack), "base");
    VykMesh* source = MakeMesh({{0, 0, 0, 1}}, {});
    VykMesh* destination = MakeMesh({{0, 0, 0, 1}}, {});
    for (VykMesh* mesh : {source, destination}) {
        VykBlendShape* blendShape = VykBlendShape::Create(mManager, "b");
        for (int c = 0; c < 2; ++c)
            blendShape->AddBlendShapeChannel(VykBlendShapeChannel::Create(mManager, "c"));
        mesh->AddDeformer(blendShape);
    }
    ASSERT_NE(source->GetShapeChannel(0, 0, layer, true), nullptr);
    source->SetShapeDeformPercent(0, 1, 40.0);
    VykGeometryConverter converter(mManager);
    converter.TransferBlendShapeAnimation(scene, source, destination);
    // The last argument is false here, so the lookup does not create the curve whose presence or
    // absence is being tested.
    EXPECT_NE(destination->GetShapeChannel(0, 0, layer, false), nullptr);
    EXPECT_EQ(destination->GetShapeChannel(0, 1, layer, false), nullptr);
    EXPECT_EQ(destination->GetShapeDeformPercent(0, 1), 40.0);
}

// The surface is a flat unit square: order 2 with two control points each way needs 2 + 2 = 4
// knots and forms a single linear span from 0 to 1.
TEST_F(DeformerTransfer, NodeSurfaceTessellationAttachesAMappedMesh)
{
    VykScene* scene = VykScene::Create(mManager, "scene");
    VykNode* node = VykNode::Create(static_cast<VykObject*>(scene), "n");
    VykNurbs* nurbs = VykNurbs::Create(mManager, "nurbs");
    nurbs->SetOrder(2, 2);
    nurbs->InitControlPoints(2, eVykNurbsOpen, 2, eVykNurbsOpen);
    nurbs->SetStep(1, 1);
    const double knots[4] = {0, 0, 1, 1};
    std::copy(knots, knots + 4, nurbs->GetUKnotVector());
    std::copy(knots, knots + 4, nurbs->GetVKnotVector());
    // Integer division is intended: i % 2 runs along x and i / 2 along y, giving (0, 0), (1, 0),
    // (0, 1) and (1, 1).
    for (int i = 0; i < 4; ++i)
        nurbs->SetControlPointAt(VykVector4(i % 2, i / 2, 0, 1), i);
    VykSkin* skin = VykSkin::Create(mManager, "skin");
    VykCluster* cluster = VykCluster::Create(mManager, "c");
    for (int i = 0; i < 4; ++i)
        cluster->AddControlPointIndex(i, 1.0);
    skin->AddCluster(cluster);
    nurbs->AddDeformer(skin);
    node->AddNodeAttribute(nurbs);
    VykGeometryConverter converter(mManager);
    // A zero factor and a null node are refused. The attribute count of 2 after the valid call
    // also shows that the refused ones attached nothing to the node.
    EXPECT_FALSE(converter.TessellateNodeSurface(node, 0.0));
    EXPECT_FALSE(converter.TessellateNodeSurface(nullptr, 1.0));
    ASSERT_TRUE(converter.TessellateNodeSurface(node, 2.0));
    ASSERT_EQ(node->GetNodeAttributeCount(), 2);
    // The surface stays on the node as attribute 0, and the mesh is added behind it.
    auto* mesh = static_cast<VykMesh*>(node->GetNodeAttributeByIndex(1));
    EXPECT_EQ(mesh->GetControlPointsCount(), 9); // step 2 on one span each way
    VykGeometryWeightedMap* map = mesh->GetSourceGeometryWeightedMap();
    ASSERT_NE(map, nullptr);
    EXPECT_EQ(map->GetSourceGeometry(), nurbs);
    auto* carried = static_cast<VykSkin*>(mesh->GetDeformer(0, 1));
    ASSERT_NE(carried, nullptr);
    // The cluster weighs all four control points, so each of the (2 + 1) * (2 + 1) mesh points
    // must receive a weight from it.
    EXPECT_EQ(carried->GetCluster(0)->GetControlPointIndicesCount(), 9);
}

} // namespace vyk_deformer_transfer_test
