/*
 * Checks how the converter splits a mesh into one part per material, and how it gives every
 * polygon corner a control point of its own. The fixture builds a node with one mesh whose points
 * have x equal to their number, so a point in a result tells its source. The material split adds
 * the parts as further attributes of that node, where a helper collects them, whereas the corner
 * split changes the mesh it is given. Both kinds of test also cover refused input, which must stay
 * as it was.
 */
#include "vyksdk/conversion/geometry/VykGeometryConverter.h"
#include "vyksdk/scene/geometry/VykCluster.h"
#include "vyksdk/scene/geometry/VykLayer.h"
#include "vyksdk/scene/geometry/VykLayerElementMaterial.h"
#include "vyksdk/scene/geometry/VykMesh.h"
#include "vyksdk/scene/geometry/VykSkin.h"
#include "vyksdk/scene/materials/VykSurfaceMaterial.h"
#include "vyksdk/scene/nodes/VykNode.h"
#include "vyksdk/scene/document/VykScene.h"
#include "vyksdk/kernel/VykManager.h"
#include "vyksdk/scene/document/VykSceneStartup.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace vyk_mesh_split_test {

// Returns the corners of all polygons as one flat list. A mesh without a corner array gives an
// empty list, so no null pointer is used to build the vector.
std::vector<int> Corners(const VykMesh* mesh)
{
    const int* pv = mesh->GetPolygonVertices();
    return pv ? std::vector<int>(pv, pv + mesh->GetPolygonVertexCount()) : std::vector<int>();
}

// The node member is replaced by every call to MakeBox, so the helpers and checks that read it see
// the latest box only. TearDown destroys just the manager.
class MeshSplit : public ::testing::Test
{
protected:
    void SetUp() override
    {
        mManager = VykManager::Create(VykSceneKernelRoles());
        mScene = VykScene::Create(mManager, "scene");
    }
    void TearDown() override { mManager->Destroy(); }

    // A node Box holding a mesh of the polygons with the given materials (ByPolygon).
    VykMesh* MakeBox(const std::vector<std::vector<int>>& polygons, const std::vector<int>& materials,
                     int materialCount, int points = 10)
    {
        // The node's name matters to the tests: it is the first half of each part's name, as in
        // Box_Material0.
        mNode = VykNode::Create(static_cast<VykObject*>(mScene), "Box");
        VykMesh* mesh = VykMesh::Create(static_cast<VykObject*>(mScene), "mesh");
        mesh->InitControlPoints(points);
        for (int i = 0; i < points; ++i)
            mesh->SetControlPointAt(VykVector4(i, 0, 0, 1), i);
        // The element is set to one index per polygon first, and each BeginPolygon below then
        // passes the material of the polygon it opens.
        mesh->InitMaterialIndices(eVykByPolygon);
        for (size_t p = 0; p < polygons.size(); ++p) {
            mesh->BeginPolygon(materials[p]);
            for (int point : polygons[p])
                mesh->AddPolygon(point);
        }
        mNode->AddNodeAttribute(mesh);
        // The number of materials on the node is independent of the indices in the mesh, so a test
        // can leave a material unused or give an index that fits none.
        for (int m = 0; m < materialCount; ++m)
            mNode->AddMaterial(VykSurfaceMaterial::Create(mManager, ("m" + std::to_string(m)).c_str()));
        return mesh;
    }

    // Lists the node's attributes in their order, leaving out the given mesh. The cast is
    // unchecked and relies on the node holding nothing but meshes. Callers pass the source mesh
    // when the split was told to keep it.
    std::vector<VykMesh*> Parts(VykMesh* except = nullptr)
    {
        std::vector<VykMesh*> parts;
        for (int i = 0; i < mNode->GetNodeAttributeCount(); ++i) {
            VykNodeAttribute* attribute = mNode->GetNodeAttributeByIndex(i);
            if (attribute != except)
                parts.push_back(static_cast<VykMesh*>(attribute));
        }
        return parts;
    }

    VykManager* mManager = nullptr;
    VykScene* mScene = nullptr;
    VykNode* mNode = nullptr;
};

// One part is made for each material in use, in material order, and the points of each part are
// numbered again from 0. In the first case polygons 0 and 2 share material 1, so the second part
// has six points, 0 to 5.
TEST_F(MeshSplit, EachUsedMaterialGetsItsPolygonsAndPoints)
{
    const struct {
        const char* what;
        std::vector<int> materials;
        int materialCount;
        std::vector<std::string> names;
        std::vector<std::vector<int>> corners;
        // The index stored in each part is the node's material slot and not the part's number:
        // with only the third material used, the single part holds 2. A polygon with index -1 on a
        // node with two materials goes to a part of its own with index 2, one past the last slot.
        std::vector<int> materialIndex;
    } cases[] = {
        {"two materials", {1, 0, 1}, 2, {"Box_Material0", "Box_Material1"}, {{0, 1, 2}, {0, 1, 2, 3, 4, 5}}, {0, 1}},
        {"only the third used", {2, 2, 2}, 3, {"Box_Material2"}, {{0, 1, 2, 3, 4, 5, 6, 7, 8}}, {2}},
        {"an index outside", {0, -1, 1}, 2, {"Box_Material0", "Box_Material1", "Box_Material2"},
         {{0, 1, 2}, {0, 1, 2}, {0, 1, 2}}, {0, 1, 2}},
    };
    VykGeometryConverter converter(mManager);
    for (const auto& c : cases) {
        VykMesh* mesh = MakeBox({{0, 1, 2}, {3, 4, 5}, {6, 7, 8}}, c.materials, c.materialCount);
        ASSERT_TRUE(converter.SplitMeshPerMaterial(mesh, false)) << c.what;
        // The split ran without replacing, so the source is still on the node and has to be left
        // out of the count.
        std::vector<VykMesh*> parts = Parts(mesh);
        ASSERT_EQ(parts.size(), c.names.size()) << c.what;
        for (size_t i = 0; i < parts.size(); ++i) {
            EXPECT_EQ(std::string(parts[i]->GetName()), c.names[i]) << c.what;
            EXPECT_EQ(Corners(parts[i]), c.corners[i]) << c.what;
            VykLayerElementMaterial* material = parts[i]->GetElementMaterial();
            ASSERT_NE(material, nullptr);
            // A part holds polygons of one material, so one index for the whole mesh is enough.
            EXPECT_EQ(material->GetMappingMode(), eVykAllSame);
            EXPECT_EQ(material->GetIndexArray().GetAt(0), c.materialIndex[i]) << c.what;
        }
        EXPECT_EQ(mNode->GetNodeAttributeByIndex(0), mesh);
    }
    // The two-material split took polygons 0 and 2 (points 0 1 2, 6 7 8) for material 1.
    VykMesh* mesh = MakeBox({{0, 1, 2}, {3, 4, 5}, {6, 7, 8}}, {1, 0, 1}, 2);
    ASSERT_TRUE(converter.SplitMeshPerMaterial(mesh, false));
    // The fourth point of the part for material 1 is the first corner of polygon 2, source point
    // 6, whose x is 6.
    EXPECT_EQ(Parts(mesh)[1]->GetControlPointAt(3)[0], 6.0);
}

// Covers replacing the source, the meshes for which there is nothing to split (true, mesh kept)
// and the ones that are refused (false, mesh kept).
TEST_F(MeshSplit, ReplaceRemovesTheSourceAndNothingToSplitChangesNothing)
{
    VykGeometryConverter converter(mManager);
    // All polygons use slot 2 of three. That is still a split: the one part replaces the source,
    // and the node is left with a single attribute, which is also its default.
    VykMesh* mesh = MakeBox({{0, 1, 2}, {3, 4, 5}}, {2, 2}, 3);
    ASSERT_TRUE(converter.SplitMeshPerMaterial(mesh, true));
    ASSERT_EQ(mNode->GetNodeAttributeCount(), 1);
    EXPECT_STREQ(mNode->GetNodeAttribute()->GetName(), "Box_Material2");
    EXPECT_EQ(mNode->GetDefaultNodeAttributeIndex(), 0);

    // With one material on the node there is nothing to separate, so the call succeeds and the
    // same mesh object stays in place even though replacing was asked for.
    VykMesh* single = MakeBox({{0, 1, 2}, {3, 4, 5}}, {0, 0}, 1);
    ASSERT_TRUE(converter.SplitMeshPerMaterial(single, true));
    EXPECT_EQ(mNode->GetNodeAttribute(), single);
    // One material for the whole mesh is likewise nothing to split, and adding a second material
    // to the node does not change that.
    single->GetElementMaterial()->SetMappingMode(eVykAllSame);
    mNode->AddMaterial(VykSurfaceMaterial::Create(mManager, "extra"));
    ASSERT_TRUE(converter.SplitMeshPerMaterial(single, true));
    EXPECT_EQ(mNode->GetNodeAttribute(), single);

    VykMesh* twoLayers = MakeBox({{0, 1, 2}, {3, 4, 5}}, {0, 1}, 2);
    // A second layer with its own material element makes the split refuse the mesh. The source
    // must remain on the node despite the replace flag.
    VykLayer* second = twoLayers->GetLayer(twoLayers->CreateLayer());
    second->SetMaterials(VykLayerElementMaterial::Create(twoLayers, "second"));
    EXPECT_FALSE(converter.SplitMeshPerMaterial(twoLayers, true));
    EXPECT_EQ(mNode->GetNodeAttribute(), twoLayers);
    EXPECT_FALSE(converter.SplitMeshPerMaterial(nullptr, true));
    // A null mesh is refused, and so is a mesh that hangs on no node.
    EXPECT_FALSE(converter.SplitMeshPerMaterial(VykMesh::Create(mManager, "alone"), true));
}

// Cluster indices must be translated to the point numbers of each part, and points a part does not
// hold must drop out of its cluster.
TEST_F(MeshSplit, ClustersKeepOnlyTheirPointsInEachPart)
{
    VykMesh* mesh = MakeBox({{0, 1, 2}, {3, 4, 5}, {6, 7, 8}}, {0, 1, 0}, 2);
    VykSkin* skin = VykSkin::Create(mManager, "skin");
    VykCluster* cluster = VykCluster::Create(mManager, "c");
    // Point 0 lies in a polygon of material 0, point 5 in the one of material 1, and point 9 in no
    // polygon at all, so its weight reaches neither part.
    cluster->AddControlPointIndex(0, 0.1);
    cluster->AddControlPointIndex(5, 0.5);
    cluster->AddControlPointIndex(9, 0.9);
    skin->AddCluster(cluster);
    mesh->AddDeformer(skin);
    VykGeometryConverter converter(mManager);
    ASSERT_TRUE(converter.SplitMeshPerMaterial(mesh, false));
    std::vector<VykMesh*> parts = Parts(mesh);
    ASSERT_EQ(parts.size(), 2u);
    VykCluster* second = static_cast<VykSkin*>(parts[1]->GetDeformer(0, 1))->GetCluster(0);
    ASSERT_EQ(second->GetControlPointIndicesCount(), 1);
    EXPECT_EQ(second->GetControlPointIndices()[0], 2); // point 5 is the part's third
    EXPECT_EQ(second->GetControlPointWeights()[0], 0.5);
    // The first part holds points 0 1 2 6 7 8. Of the three weighted points only 0 is among them,
    // and it keeps its number.
    VykCluster* first = static_cast<VykSkin*>(parts[0]->GetDeformer(0, 1))->GetCluster(0);
    ASSERT_EQ(first->GetControlPointIndicesCount(), 1);
    EXPECT_EQ(first->GetControlPointIndices()[0], 0);
}

// Afterwards corner i uses point i, and everything stored per point has to be spread over the
// corners that used that point.
TEST_F(MeshSplit, CornersGetTheirOwnControlPoints)
{
    VykMesh* mesh = VykMesh::Create(mManager, "quad");
    mesh->InitControlPoints(5);
    for (int i = 0; i < 5; ++i)
        mesh->SetControlPointAt(VykVector4(i, 0, 0, 1), i);
    // The two triangles share points 1 and 3, which must be doubled, and no triangle uses point 0,
    // which must disappear. That takes five points to six.
    for (const auto& polygon : {std::vector<int>{3, 1, 2}, std::vector<int>{1, 3, 4}}) {
        mesh->BeginPolygon();
        for (int point : polygon)
            mesh->AddPolygon(point);
    }
    VykLayerElementNormal* normals = mesh->CreateElementNormal();
    // The normals are already one per corner. Once points and corners match one to one they can
    // stay as they are, and only their mapping mode changes to by control point.
    normals->SetMappingMode(eVykByPolygonVertex);
    for (int i = 0; i < 6; ++i)
        normals->GetDirectArray().Add(VykVector4(0, 0, i, 0));
    VykLayerElementUV* uvs = mesh->CreateElementUV("map");
    // These values are one per point, so they have to be repeated: value 30 of point 3 is needed
    // at corners 0 and 4.
    uvs->SetMappingMode(eVykByControlPoint);
    for (int i = 0; i < 5; ++i)
        uvs->GetDirectArray().Add(VykVector2(i * 10, 0));
    VykSkin* skin = VykSkin::Create(mManager, "skin");
    // The skin itself carries a point index besides the one in its cluster, so both lists are
    // checked for the renumbering.
    skin->AddControlPointIndex(3, 0.5);
    VykCluster* cluster = VykCluster::Create(mManager, "c");
    cluster->AddControlPointIndex(1, 1.0);
    skin->AddCluster(cluster);
    mesh->AddDeformer(skin);

    VykGeometryConverter converter(mManager);
    ASSERT_TRUE(converter.SplitControlPointsPerPolygonVertex(mesh));
    EXPECT_EQ(Corners(mesh), (std::vector<int>{0, 1, 2, 3, 4, 5}));
    ASSERT_EQ(mesh->GetControlPointsCount(), 6);
    // The source point at each corner, read off the two triangles. It gives the expected x of each
    // new point and, times ten, the u of its UV.
    const std::vector<double> expected = {3, 1, 2, 1, 3, 4};
    for (int i = 0; i < 6; ++i) {
        EXPECT_EQ(mesh->GetControlPointAt(i)[0], expected[size_t(i)]);
        EXPECT_EQ(uvs->GetDirectArray().GetAt(i)[0], expected[size_t(i)] * 10);
    }
    EXPECT_EQ(normals->GetMappingMode(), eVykByControlPoint);
    // Point 3 stood at corners 0 and 4, so its one entry becomes two. For the cluster, point 1
    // gives corners 1 and 3 in the same way.
    ASSERT_EQ(skin->GetControlPointIndicesCount(), 2);
    EXPECT_EQ(skin->GetControlPointIndices()[0], 0);
    EXPECT_EQ(skin->GetControlPointIndices()[1], 4);
    VykCluster* carried = skin->GetCluster(0);
    ASSERT_NE(carried, nullptr);
    ASSERT_EQ(carried->GetControlPointIndicesCount(), 2);
    EXPECT_EQ(carried->GetControlPointIndices()[0], 1);
    EXPECT_EQ(carried->GetControlPointIndices()[1], 3);

    // A corner outside the points: refused, unchanged.
    VykMesh* outside = VykMesh::Create(mManager, "outside");
    // With two control points, corner index 7 refers to nothing, and the whole mesh is refused
    // before its corners or mapping modes are touched.
    outside->InitControlPoints(2);
    outside->BeginPolygon();
    for (int point : {0, 1, 7})
        outside->AddPolygon(point);
    VykLayerElementNormal* three = outside->CreateElementNormal();
    three->SetMappingMode(eVykByPolygonVertex);
    for (int i = 0; i < 3; ++i)
        three->GetDirectArray().Add(VykVector4(0, 0, 1, 0));
    EXPECT_FALSE(converter.SplitControlPointsPerPolygonVertex(outside));
    EXPECT_EQ(Corners(outside), (std::vector<int>{0, 1, 7}));
    EXPECT_EQ(three->GetMappingMode(), eVykByPolygonVertex);
    three->GetDirectArray().Add(VykVector4(0, 0, 1, 0)); // four normals for three corners
    // Eight points make corner 7 valid, so the second refusal can only be due to the normals, four
    // for three corners.
    outside->SetControlPointCount(8);
    EXPECT_FALSE(converter.SplitControlPointsPerPolygonVertex(outside));
}

} // namespace vyk_mesh_split_test
