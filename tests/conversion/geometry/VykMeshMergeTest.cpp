/*
 * Runs the geometry converter on small scenes and checks the merged mesh, the recentred scene and
 * the cleaned-up meshes value by value. The fixture makes a new manager and scene for each test,
 * and its cube builder records each node in a shared list that the merge tests hand to
 * MergeMeshes. The order of that list matters, because the expected point, polygon and corner
 * numbers of a later cube are its own numbers plus the totals of the cubes before it. Most inputs
 * encode their source mesh and position, so that a wrong offset shows up as a wrong number.
 */
#include "vyksdk/conversion/geometry/VykGeometryConverter.h"
#include "vyksdk/scene/geometry/VykCluster.h"
#include "vyksdk/scene/geometry/VykLayer.h"
#include "vyksdk/scene/geometry/VykLayerElementMaterial.h"
#include "vyksdk/scene/geometry/VykLayerElementUserData.h"
#include "vyksdk/scene/geometry/VykMesh.h"
#include "vyksdk/scene/geometry/VykSkin.h"
#include "vyksdk/scene/materials/VykSurfaceMaterial.h"
#include "vyksdk/scene/nodes/VykNode.h"
#include "vyksdk/scene/nodes/VykNodeProperties.h"
#include "vyksdk/scene/document/VykScene.h"
#include "vyksdk/kernel/VykManager.h"
#include "vyksdk/scene/document/VykSceneStartup.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace vyk_mesh_merge_test {

// Copies the elements out one by one through GetAt, so that a test can compare a whole array, its
// length included, in one EXPECT_EQ against a literal vector.
template <typename T>
std::vector<T> Values(VykLayerElementArrayTemplate<T>& array)
{
    std::vector<T> values;
    for (int i = 0; i < array.GetCount(); ++i)
        values.push_back(array.GetAt(i));
    return values;
}

// TearDown destroys only the manager, and the tests delete none of the nodes, meshes or materials
// they create. Pointers kept in the members are therefore good for one test at most.
class MeshMerge : public ::testing::Test
{
protected:
    void SetUp() override
    {
        mManager = VykManager::Create(VykSceneKernelRoles());
        mScene = VykScene::Create(mManager, "scene");
    }
    void TearDown() override { mManager->Destroy(); }

    // A node under the root holding a unit cube (8 points, 6 quads, 12 edges), moved by x.
    VykNode* Cube(double x)
    {
        VykNode* node = VykNode::Create(static_cast<VykObject*>(mScene), "cube");
        mScene->GetRootNode()->AddChild(node);
        VykMesh* mesh = VykMesh::CreateTestMesh(mManager);
        // The edges are built explicitly so that the merge has an edge list to carry over. The
        // first test counts on 12 from each cube.
        mesh->BuildEdges();
        node->AddNodeAttribute(mesh);
        // The offset goes on the node and not into the points, so the mesh keeps its local
        // coordinates and only a merge that applies the node transform can give the expected
        // positions.
        node->GetNodeProperties()[VykNodeProperty::LclTranslation].Set(VykDouble3(x, 0, 0));
        // The position in this list decides the numbering after a merge: the cube added as number
        // n has its points from 8 * n and its polygons from 6 * n.
        mNodes.Add(node);
        return node;
    }

    VykManager* mManager = nullptr;
    VykScene* mScene = nullptr;
    // Holds plain pointers to nodes made by Cube. A test that builds several sets of cubes has to
    // clear it between them, or the nodes of the earlier set would be merged as well.
    VykArray<VykNode*> mNodes;
};

// The merge joins the meshes one after another in list order and writes the points in world space.
// Nothing is welded: two cubes keep 16 points, 12 polygons and 24 edges.
TEST_F(MeshMerge, TwoCubesMergeInWorldSpace)
{
    Cube(0);
    Cube(10);
    VykGeometryConverter converter(mManager);
    VykNode* node = converter.MergeMeshes(&mNodes, "merged", mScene);
    ASSERT_NE(node, nullptr);
    EXPECT_STREQ(node->GetName(), "merged");
    VykMesh* mesh = node->GetMesh();
    ASSERT_NE(mesh, nullptr);
    ASSERT_EQ(mesh->GetControlPointsCount(), 16);
    VykMesh* source = mNodes[0]->GetMesh();
    for (int k = 0; k < 8; ++k) {
        // Point 8 + k is point k of the second cube, whose node stands at x = 10, so x grows by
        // exactly 10. The first cube can serve as the source for both, as both meshes come from
        // the same CreateTestMesh.
        EXPECT_EQ(mesh->GetControlPointAt(8 + k)[0], source->GetControlPointAt(k)[0] + 10.0);
        EXPECT_EQ(mesh->GetControlPointAt(k)[1], source->GetControlPointAt(k)[1]);
    }
    ASSERT_EQ(mesh->GetPolygonCount(), 12);
    // Polygons 6 to 11 come from the second cube, and their corners must be raised by the 8 points
    // placed before them. A corner at point 3 of source polygon 0 becomes point 11 in polygon 6.
    for (int p = 6; p < 12; ++p)
        for (int c = 0; c < 4; ++c)
            EXPECT_EQ(mesh->GetPolygonVertex(p, c), source->GetPolygonVertex(p - 6, c) + 8);
    EXPECT_EQ(mesh->GetMeshEdgeCount(), 24);
}

// Normals, UVs and vertex colours exist on both meshes and are joined. The hole flags exist on the
// first only and are filled up for the second, while a tangent element on the first only is left
// out of the result.
TEST_F(MeshMerge, SharedElementsMergeAndPartialOnesFollowTheirRule)
{
    // Both cubes stay at the origin, so the normals written below must come through exactly as
    // they are, without being scaled to unit length either.
    VykNode* first = Cube(0);
    VykNode* second = Cube(0);
    VykMesh* meshes[2] = {first->GetMesh(), second->GetMesh()};
    for (int m = 0; m < 2; ++m) {
        VykLayerElementNormal* normals = meshes[m]->CreateElementNormal();
        normals->SetMappingMode(eVykByPolygonVertex);
        // Six quads have 24 corners. The normal's x holds the mesh and its y the corner, so any
        // value in the result tells where it came from.
        for (int i = 0; i < 24; ++i)
            normals->GetDirectArray().Add(VykVector4(m, i, 1, 0));
        VykLayerElementUV* uvs = meshes[m]->CreateElementUV("map");
        uvs->SetMappingMode(eVykByPolygonVertex);
        uvs->SetReferenceMode(eVykIndexToDirect);
        // The two meshes get different numbers of UV values, so that an index offset taken from
        // the wrong mesh (6 in place of 4) would show in the index range checked below.
        const int values = m == 0 ? 4 : 6;
        for (int v = 0; v < values; ++v)
            uvs->GetDirectArray().Add(VykVector2(v, m));
        for (int i = 0; i < 24; ++i)
            uvs->GetIndexArray().Add(i % values);
        VykLayerElementVertexColor* colors = meshes[m]->CreateElementVertexColor();
        colors->SetMappingMode(eVykByControlPoint);
        for (int i = 0; i < 8; ++i)
            colors->GetDirectArray().Add(VykColor(0.1 * m, 0.1 * i, 0, 1));
    }
    VykLayerElementHole* hole = meshes[0]->CreateElementHole();
    hole->SetMappingMode(eVykByPolygon);
    for (int p = 0; p < 6; ++p)
        hole->GetDirectArray().Add(true);
    // This element gets a mapping mode but no values. Because the second mesh has no tangents at
    // all, the merged mesh must have none.
    VykLayerElementTangent* tangents = meshes[0]->CreateElementTangent();
    tangents->SetMappingMode(eVykByPolygonVertex);

    VykGeometryConverter converter(mManager);
    VykMesh* mesh = converter.MergeMeshes(&mNodes, "merged", mScene)->GetMesh();
    VykLayerElementNormal* normals = mesh->GetElementNormal();
    ASSERT_NE(normals, nullptr);
    EXPECT_EQ(normals->GetMappingMode(), eVykByPolygonVertex);
    ASSERT_EQ(normals->GetDirectArray().GetCount(), 48);
    // Entry 30 is 24 + 6, which is corner 6 of the second mesh, so the normal reads (1, 6, 1).
    EXPECT_EQ(normals->GetDirectArray().GetAt(30)[0], 1.0);
    EXPECT_EQ(normals->GetDirectArray().GetAt(30)[1], 6.0);
    // The merged set is found in layer 0 under the diffuse channel, and it bears a generated name
    // instead of the source name "map".
    VykLayerElementUV* uvs = mesh->GetElementUV(0, eVykTextureDiffuse);
    ASSERT_NE(uvs, nullptr);
    EXPECT_STREQ(uvs->GetName(), "MergedUVSet0");
    EXPECT_EQ(uvs->GetDirectArray().GetCount(), 10);
    // The second mesh used indices 0 to 5. With the first mesh's 4 values ahead of its own they
    // must become 4 to 9.
    for (int i = 24; i < 48; ++i) {
        EXPECT_GE(uvs->GetIndexArray().GetAt(i), 4);
        EXPECT_LE(uvs->GetIndexArray().GetAt(i), 9);
    }
    VykLayerElementVertexColor* colors = mesh->GetElementVertexColor();
    ASSERT_NE(colors, nullptr);
    ASSERT_EQ(colors->GetDirectArray().GetCount(), 16);
    // Colour 9 is 8 + 1, point 1 of the second mesh, for which red is 0.1 * 1 and green is 0.1 *
    // 1.
    EXPECT_NEAR(colors->GetDirectArray().GetAt(9).GetRed(), 0.1, 1e-12);
    EXPECT_NEAR(colors->GetDirectArray().GetAt(9).GetGreen(), 0.1, 1e-12);
    // The first six flags are copied and the six polygons of the mesh without the element get
    // false. Comparing the full vector also fixes the length at 12.
    EXPECT_EQ(Values(mesh->GetElementHole()->GetDirectArray()),
              (std::vector<bool>{true, true, true, true, true, true, false, false, false, false, false, false}));
    EXPECT_EQ(mesh->GetElementTangent(), nullptr);
}

// The two nodes hold the same materials in opposite order and their clusters follow the same
// joint. The merge must therefore join equal materials and equal links, and renumber what refers
// to them.
TEST_F(MeshMerge, MaterialsAndClustersAreTranslated)
{
    VykSurfaceMaterial* a = VykSurfaceMaterial::Create(mManager, "A");
    VykSurfaceMaterial* b = VykSurfaceMaterial::Create(mManager, "B");
    VykNode* bone = VykNode::Create(static_cast<VykObject*>(mScene), "joint");
    for (int n = 0; n < 2; ++n) {
        VykNode* node = Cube(0);
        node->AddMaterial(n == 0 ? a : b);
        node->AddMaterial(n == 0 ? b : a);
        VykMesh* mesh = node->GetMesh();
        mesh->InitMaterialIndices(eVykByPolygon);
        // Polygons 0 to 4 alternate between slots 0 and 1, and polygon 5 gets 7, which neither
        // node has a material for.
        for (int p = 0; p < 6; ++p)
            mesh->GetElementMaterial()->GetIndexArray().SetAt(p, p == 5 ? 7 : p % 2);
        VykSkin* skin = VykSkin::Create(mManager, "skin");
        VykCluster* cluster = VykCluster::Create(mManager, "c");
        cluster->SetLink(bone);
        // Each node weights a different point, 0 on the first and 1 on the second, so the merged
        // cluster shows whether the point offset was applied.
        cluster->AddControlPointIndex(n, 1.0);
        skin->AddCluster(cluster);
        mesh->AddDeformer(skin);
    }
    VykGeometryConverter converter(mManager);
    VykNode* node = converter.MergeMeshes(&mNodes, "merged", mScene);
    ASSERT_NE(node, nullptr);
    ASSERT_EQ(node->GetMaterialCount(), 2);
    EXPECT_EQ(node->GetMaterial(0), a);
    EXPECT_EQ(node->GetMaterial(1), b);
    VykMesh* mesh = node->GetMesh();
    // On the second node slot 0 means B and slot 1 means A, so its 0 1 0 1 0 turns into 1 0 1 0 1
    // in the merged list A, B. The 7 fits no material and becomes -1 on both halves.
    EXPECT_EQ(Values(mesh->GetElementMaterial()->GetIndexArray()),
              (std::vector<int>{0, 1, 0, 1, 0, -1, 1, 0, 1, 0, 1, -1}));
    auto* skin = static_cast<VykSkin*>(mesh->GetDeformer(0, 1));
    ASSERT_NE(skin, nullptr);
    // Both clusters link to the same joint, so they end up as one cluster. Its second index is 8 +
    // 1 = 9.
    ASSERT_EQ(skin->GetClusterCount(), 1);
    VykCluster* cluster = skin->GetCluster(0);
    ASSERT_EQ(cluster->GetControlPointIndicesCount(), 2);
    EXPECT_EQ(cluster->GetControlPointIndices()[0], 0);
    EXPECT_EQ(cluster->GetControlPointIndices()[1], 9);
}

// User data is merged when the element's listed names agree on both meshes. In the second round
// one name differs, and then the merged mesh has no user data at all.
TEST_F(MeshMerge, UserDataMergesWhenEveryListedElementMatches)
{
    for (const char* secondName : {"w", "other"}) {
        // The cubes of the previous round stay in the scene, but dropping them from the list keeps
        // them out of this round's merge.
        mNodes.Clear();
        for (int n = 0; n < 2; ++n) {
            VykMesh* mesh = Cube(0)->GetMesh();
            VykArray<VykDataType> types;
            types.Add(VykGetStandardDataType(VykStandardDataType::Number));
            VykArray<const char*> names;
            names.Add(n == 0 ? "w" : secondName);
            auto* userData = VykLayerElementUserData::Create(mesh, 1, types, names, "data");
            userData->SetMappingMode(eVykByPolygon);
            mesh->GetLayer(0)->SetUserData(userData);
            // The static_cast is not checked at run time, so the double here has to agree with the
            // Number type the element was created with.
            auto* values = static_cast<VykLayerElementArrayTemplate<double>*>(userData->GetDataArray(0));
            for (int p = 0; p < 6; ++p)
                values->Add(10.0 * n + p);
        }
        VykGeometryConverter converter(mManager);
        VykMesh* mesh = converter.MergeMeshes(&mNodes, "merged", mScene)->GetMesh();
        VykLayerElementUserData* merged = mesh->GetElementUserData();
        // The name is wrapped in a std::string because comparing two const char pointers with !=
        // would compare addresses and not text.
        if (std::string(secondName) != "w") {
            EXPECT_EQ(merged, nullptr);
            continue;
        }
        ASSERT_NE(merged, nullptr);
        EXPECT_EQ(merged->GetMappingMode(), eVykByPolygon);
        auto* values = static_cast<VykLayerElementArrayTemplate<double>*>(merged->GetDataArray(0));
        EXPECT_EQ(Values(*values), (std::vector<double>{0, 1, 2, 3, 4, 5, 10, 11, 12, 13, 14, 15}));
    }
}

// One node without a mesh makes the whole merge fail, even though a usable cube stands before it
// in the list. An empty list and a null list give null as well.
TEST_F(MeshMerge, ANodeWithoutMeshCreatesNothing)
{
    Cube(0);
    mNodes.Add(VykNode::Create(static_cast<VykObject*>(mScene), "empty"));
    VykGeometryConverter converter(mManager);
    // Counted after the nodes and the converter exist and right before the call, so a difference
    // could only come from objects that the failed merge left behind.
    const int before = mManager->GetObjectCount();
    EXPECT_EQ(converter.MergeMeshes(&mNodes, "merged", mScene), nullptr);
    EXPECT_EQ(mManager->GetObjectCount(), before);
    VykArray<VykNode*> none;
    EXPECT_EQ(converter.MergeMeshes(&none, "merged", mScene), nullptr);
    EXPECT_EQ(converter.MergeMeshes(nullptr, "merged", mScene), nullptr);
}

// The scene centre is placed at x = 10. A threshold of 10.0 still moves the scene, which makes the
// limit inclusive, while 10.5 leaves it alone.
TEST_F(MeshMerge, RecentringMovesTheWholeSceneUnderOneNode)
{
    const struct {
        double threshold;
        bool moved;
    } cases[] = {{10.0, true}, {10.5, false}};
    for (const auto& c : cases) {
        // Each case starts from a new scene, because the holder node from a move would change the
        // next case. The list is cleared too, as its pointers belong to the destroyed scene.
        mScene->Destroy(true);
        mScene = VykScene::Create(mManager, "scene");
        mNodes.Clear();
        // Cubes span x in [-0.5, 0.5] (assumed by the test mesh) moved to 9.5 and 10.5: centre 10.
        VykNode* left = Cube(9.5);
        VykNode* right = Cube(10.5);
        VykVector4 min, max, centre;
        ASSERT_TRUE(mScene->ComputeBoundingBox(min, max, centre));
        // The centre is measured and the nodes are corrected by the difference, so the test does
        // not depend on the cube's real extent. If the centre came out at 10.5, shift would be
        // -0.5; y and z are brought to 0 in the same way.
        const double shift = 10.0 - centre[0];
        left->GetNodeProperties()[VykNodeProperty::LclTranslation].Set(VykDouble3(9.5 + shift, -centre[1], -centre[2]));
        right->GetNodeProperties()[VykNodeProperty::LclTranslation].Set(VykDouble3(10.5 + shift, -centre[1], -centre[2]));
        VykGeometryConverter converter(mManager);
        EXPECT_EQ(converter.RecenterSceneToWorldCenter(mScene, c.threshold), c.moved) << c.threshold;
        VykNode* root = mScene->GetRootNode();
        if (!c.moved) {
            EXPECT_EQ(root->GetChildCount(), 2);
            continue;
        }
        ASSERT_EQ(root->GetChildCount(), 1);
        VykNode* holder = root->GetChild(0);
        EXPECT_STREQ(holder->GetName(), "Re-center Root Node");
        ASSERT_EQ(holder->GetChildCount(), 2);
        // The original nodes are moved under the holder in their old order, not copied, which is
        // why the pointers themselves are compared.
        EXPECT_EQ(holder->GetChild(0), left);
        EXPECT_EQ(holder->GetChild(1), right);
        VykDouble3 t = holder->GetNodeProperties()[VykNodeProperty::LclTranslation].GetDouble3();
        // The holder carries the whole correction: a centre at x = 10 needs a translation of -10.
        EXPECT_NEAR(t[0], -10.0, 1e-9);
    }
    VykGeometryConverter converter(mManager);
    EXPECT_FALSE(converter.RecenterSceneToWorldCenter(nullptr, 0.0));
}

// The bad mesh has a single polygon with only two corners. Removing it leaves no polygons, so the
// mesh goes from its node too, while the cube keeps all six.
TEST_F(MeshMerge, BadPolygonsGoAndEmptiedMeshesWithThem)
{
    VykNode* clean = Cube(0);
    VykNode* bad = VykNode::Create(static_cast<VykObject*>(mScene), "bad");
    mScene->GetRootNode()->AddChild(bad);
    VykMesh* mesh = VykMesh::Create(mManager, "bad");
    mesh->InitControlPoints(3);
    mesh->BeginPolygon();
    mesh->AddPolygon(0);
    mesh->AddPolygon(1);
    bad->AddNodeAttribute(mesh);
    VykArray<VykNode*> changed;
    // The output list starts with a node that will not be changed. Since only the bad node is
    // expected in it afterwards, the call has to clear the list before filling it.
    changed.Add(clean);
    VykGeometryConverter converter(mManager);
    converter.RemoveBadPolygonsFromMeshes(mScene, &changed);
    ASSERT_EQ(changed.GetCount(), 1);
    EXPECT_EQ(changed[0], bad);
    EXPECT_EQ(bad->GetMesh(), nullptr);
    EXPECT_EQ(clean->GetMesh()->GetPolygonCount(), 6);
}

} // namespace vyk_mesh_merge_test
