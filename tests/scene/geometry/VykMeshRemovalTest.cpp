/*
 * Covers removing polygons and edges from a mesh while the data attached to them stays in step.
 * The tests fill elements with values that identify their original corner, polygon or edge, remove
 * something, and check which values remain and that edges are renumbered to the remaining corners.
 * They also cover which polygons count as degenerate, that bulk removal matches single removals,
 * and that bad arguments change nothing.
 */
#include "vyksdk/scene/geometry/VykLayer.h"
#include "vyksdk/scene/geometry/VykLayerElement.h"
#include "vyksdk/scene/geometry/VykLayerElementMaterial.h"
#include "vyksdk/scene/geometry/VykLayerElementUserData.h"
#include "vyksdk/scene/geometry/VykMesh.h"
#include "vyksdk/kernel/VykDataType.h"
#include "vyksdk/kernel/VykManager.h"
#include "vyksdk/scene/document/VykSceneStartup.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

class MeshRemoval : public ::testing::Test
{
protected:
    void SetUp() override { mManager = VykManager::Create(VykSceneKernelRoles()); }
    void TearDown() override { mManager->Destroy(); }

    // Eight points by default are enough for the polygons used here, whose highest point number is
    // 7.
    VykMesh* MakeMesh(const std::vector<std::vector<int>>& polygons, int points = 8)
    {
        VykMesh* mesh = VykMesh::Create(mManager, "mesh");
        mesh->InitControlPoints(points);
        for (const auto& polygon : polygons) {
            mesh->BeginPolygon();
            for (int point : polygon)
                mesh->AddPolygon(point);
            mesh->EndPolygon();
        }
        return mesh;
    }

    template <typename T>
    static std::vector<T> Values(VykLayerElementArrayTemplate<T>& array)
    {
        std::vector<T> values;
        for (int i = 0; i < array.GetCount(); ++i)
            values.push_back(array.GetAt(i));
        return values;
    }

    static std::vector<int> Edges(const VykMesh* mesh)
    {
        std::vector<int> edges;
        for (int e = 0; e < mesh->GetMeshEdgeCount(); ++e)
            edges.push_back(mesh->GetEdges()[e]);
        return edges;
    }

    VykManager* mManager = nullptr;
};

TEST_F(MeshRemoval, RemovingOneOfTwoTrianglesKeepsTheSharedEdgeAndItsSmoothing)
{
    VykMesh* mesh = MakeMesh({{0, 1, 2}, {2, 1, 3}});
    mesh->BuildEdges();
    ASSERT_EQ(Edges(mesh), (std::vector<int>{0, 1, 2, 4, 5}));
    VykLayerElementSmoothing* smoothing = mesh->CreateElementSmoothing();
    smoothing->SetMappingMode(eVykByEdge);
    // Distinct values show which edge each remaining entry came from.
    for (int v : {10, 11, 12, 13, 14})
        smoothing->GetDirectArray().Add(v);

    // Corners 3, 4, 5 become 0, 1, 2. Edges 0 and 2 belonged only to the removed triangle and go,
    // together with values 10 and 12. Edge 1 moves to the other triangle's corner 3, now 0, and
    // keeps its value 11; the edges at corners 4 and 5 become 1 and 2.
    EXPECT_EQ(mesh->RemovePolygon(0), 0);
    EXPECT_EQ(mesh->GetPolygonCount(), 1);
    EXPECT_EQ(mesh->GetPolygonVertexIndex(0), 0);
    EXPECT_EQ(mesh->GetPolygonVertex(0, 0), 2);
    // The shared side 1-2 now starts at the remaining triangle's corner 2 -> 1.
    EXPECT_EQ(Edges(mesh), (std::vector<int>{0, 1, 2}));
    EXPECT_EQ(Values(smoothing->GetDirectArray()), (std::vector<int>{11, 13, 14}));
    EXPECT_TRUE(mesh->EdgesCoverPolygons());
}

TEST_F(MeshRemoval, CornerAndPolygonEntriesGoWithThePolygon)
{
    VykMesh* mesh = MakeMesh({{0, 1, 2}, {2, 1, 3, 4}, {4, 5, 6}});
    VykLayerElementUV* uvs = mesh->CreateElementUV("map", 14);
    uvs->SetMappingMode(eVykByPolygonVertex);
    uvs->SetReferenceMode(eVykIndexToDirect);
    uvs->GetDirectArray().Add(VykVector2(0.5, 0.5));
    for (int i = 0; i < 10; ++i)
        uvs->GetIndexArray().Add(i);
    VykLayerElementPolygonGroup* groups = mesh->CreateElementPolygonGroup();
    groups->SetMappingMode(eVykByPolygon);
    for (int v : {7, 8, 9})
        groups->GetDirectArray().Add(v);
    VykLayerElementMaterial* materials = mesh->CreateElementMaterial();
    materials->SetMappingMode(eVykByPolygon);
    materials->SetReferenceMode(eVykDirect);
    // The second layer holds another material element in direct mode, to show that the change of
    // reference mode reaches past layer 0.
    mesh->CreateLayer();
    VykLayerElementMaterial* second = static_cast<VykLayerElementMaterial*>(
        mesh->GetLayer(1)->CreateLayerElementOfType(eVykLayerElementMaterial));
    second->SetReferenceMode(eVykDirect);
    VykArray<VykDataType> types;
    types.Add(VykGetStandardDataType(VykStandardDataType::Number));
    VykArray<const char*> names;
    names.Add("weight");
    VykLayerElementUserData* userData = VykLayerElementUserData::Create(mesh, 1, types, names, "extra");
    userData->SetMappingMode(eVykByPolygonVertex);
    // The cast must match the type added above: a Number column holds doubles.
    auto* weights = static_cast<VykLayerElementArrayTemplate<double>*>(userData->GetDataArray(0));
    for (int i = 0; i < 10; ++i)
        weights->Add(i * 0.5);
    mesh->GetLayer(0)->SetUserData(userData);

    // Polygon 1 owns corners 3 to 6, so four entries leave each per-corner array and one leaves
    // each per-polygon array. Index values such as 7 are kept, not renumbered, because the UV
    // values they point to stay in place. Direct materials switch to indexed.
    EXPECT_EQ(mesh->RemovePolygon(1), 1);
    EXPECT_EQ(Values(uvs->GetIndexArray()), (std::vector<int>{0, 1, 2, 7, 8, 9}));
    EXPECT_EQ(uvs->GetDirectArray().GetCount(), 1);
    EXPECT_EQ(Values(groups->GetDirectArray()), (std::vector<int>{7, 9}));
    EXPECT_EQ(Values(*weights), (std::vector<double>{0.0, 0.5, 1.0, 3.5, 4.0, 4.5}));
    EXPECT_EQ(materials->GetReferenceMode(), eVykIndexToDirect);
    EXPECT_EQ(second->GetReferenceMode(), eVykIndexToDirect);
    EXPECT_EQ(mesh->GetPolygonVertexIndex(1), 3);
    EXPECT_EQ(mesh->GetPolygonVertex(1, 2), 6);

    struct Case { int polygon; };
    // Two polygons remain, so 2 is now one past the end and is refused like -1.
    for (const Case c : {Case{-1}, Case{2}}) {
        EXPECT_EQ(mesh->RemovePolygon(c.polygon), -1) << c.polygon;
    }
    EXPECT_EQ(mesh->GetPolygonCount(), 2);
}

TEST_F(MeshRemoval, RemovalNeverTakesEntriesThatAreNotThere)
{
    VykMesh* mesh = MakeMesh({{0, 1, 2}, {2, 1, 3}});
    VykLayerElementNormal* normals = mesh->CreateElementNormal();
    normals->SetMappingMode(eVykByPolygonVertex);
    normals->GetDirectArray().Add(VykVector4(1.0, 0.0, 0.0, 0.0)); // one value for six corners
    // Polygon 1 covers corners 3 to 5, but only entry 0 exists, so nothing is taken. Removing
    // polygon 0 then covers corners 0 to 2 and takes just the one entry there is.
    EXPECT_EQ(mesh->RemovePolygon(1), 1);
    EXPECT_EQ(normals->GetDirectArray().GetCount(), 1);
    EXPECT_EQ(mesh->RemovePolygon(0), 0);
    EXPECT_EQ(normals->GetDirectArray().GetCount(), 0);
}

TEST_F(MeshRemoval, DegeneratePolygons)
{
    struct Case
    {
        std::vector<int> polygon;
        bool degenerate;
    };
    // A polygon is degenerate with fewer than three corners or when a point occurs twice, even far
    // apart, as point 1 does in the last case. A negative point in first place also counts, while
    // one in last place does not.
    const Case cases[] = {
        {{1, 2}, true},          {{4, 4, 5}, true},     {{-1, 2, 3, 4}, true},
        {{2, 3, 4, -1}, false},  {{0, 1, 2}, false},    {{0, 1, 2, 3, 4, 5, 6, 1}, true},
    };
    for (const Case& c : cases) {
        VykMesh* mesh = MakeMesh({{0, 1, 2}, c.polygon});
        VykArray<int32_t> list;
        EXPECT_EQ(mesh->FindDegeneratePolygons(&list), c.degenerate);
        EXPECT_EQ(list.GetCount(), c.degenerate ? 1 : 0);
        EXPECT_EQ(mesh->HasDegeneratePolygons(), c.degenerate);
        EXPECT_EQ(mesh->RemoveDegeneratePolygons(), c.degenerate ? 1 : 0);
        EXPECT_EQ(mesh->GetPolygonCount(), c.degenerate ? 1 : 2);
    }
    // stopAtFirst stops at a degenerate polygon of three or more corners but
    // lists the short ones before it.
    VykMesh* mesh = MakeMesh({{1, 2}, {4, 4, 5}, {6}});
    VykArray<int32_t> list;
    list.Add(99);
    // Results are appended, so 99 stays in front. Polygon 0 is short and gets listed, polygon 1
    // has a repeated point and ends the search without being listed, and polygon 2 is not reached.
    EXPECT_TRUE(mesh->FindDegeneratePolygons(&list, true));
    ASSERT_EQ(list.GetCount(), 2);
    EXPECT_EQ(list[1], 0);
}

// Every array of the mesh that removal edits.
struct MeshState
{
    std::vector<int> vertices, firsts, edges, uvIndices, materialIndices, smoothing;
    // The x component is enough, since the build step stores the corner number there and zero
    // elsewhere.
    std::vector<double> normalX;
    bool operator==(const MeshState&) const = default;
};

TEST_F(MeshRemoval, RemovingDegeneratePolygonsEqualsRemovingThemOneByOne)
{
    const std::vector<std::vector<int>> polygons = {{0, 1, 2}, {1, 1, 3}, {2, 1, 3}, {3, 4}, {3, 4, 5, 6},
                                                    {4, 5, 5}, {5, 6, 7}, {6, 4, 7}, {7, 6}};
    // Both meshes must start out identical. Each stored value encodes its origin: a normal's x is
    // the corner number, a UV index is 100 plus the corner number, a material index is the polygon
    // number and a smoothing value is the edge number. The edges are built first because the
    // smoothing loop needs their count.
    auto build = [&]() {
        VykMesh* mesh = MakeMesh(polygons);
        mesh->BuildEdges();
        VykLayerElementNormal* normals = mesh->CreateElementNormal();
        normals->SetMappingMode(eVykByPolygonVertex);
        for (int i = 0; i < mesh->GetPolygonVertexCount(); ++i)
            normals->GetDirectArray().Add(VykVector4(i, 0.0, 0.0, 0.0));
        mesh->InitTextureUVIndices(eVykByPolygonVertex, 14);
        for (int p = 0; p < mesh->GetPolygonCount(); ++p)
            for (int k = 0; k < mesh->GetPolygonSize(p); ++k)
                mesh->SetTextureUVIndex(p, k, 100 + mesh->GetPolygonVertexIndex(p) + k, 14);
        mesh->InitMaterialIndices(eVykByPolygon);
        for (int p = 0; p < mesh->GetPolygonCount(); ++p)
            mesh->GetLayer(0)->GetMaterials()->GetIndexArray().SetAt(p, p);
        VykLayerElementSmoothing* smoothing = mesh->CreateElementSmoothing();
        smoothing->SetMappingMode(eVykByEdge);
        for (int e = 0; e < mesh->GetMeshEdgeCount(); ++e)
            smoothing->GetDirectArray().Add(e);
        return mesh;
    };
    auto state = [](VykMesh* mesh) {
        MeshState s;
        for (int c = 0; c < mesh->GetPolygonVertexCount(); ++c)
            s.vertices.push_back(mesh->GetPolygonVertices()[c]);
        for (int p = 0; p < mesh->GetPolygonCount(); ++p)
            s.firsts.push_back(mesh->GetPolygonVertexIndex(p));
        s.edges = Edges(mesh);
        VykLayer* layer = mesh->GetLayer(0);
        s.uvIndices = Values(layer->GetUVs(14)->GetIndexArray());
        s.materialIndices = Values(layer->GetMaterials()->GetIndexArray());
        s.smoothing = Values(layer->GetSmoothing()->GetDirectArray());
        for (const VykVector4& n : Values(layer->GetNormals()->GetDirectArray()))
            s.normalX.push_back(n[0]);
        return s;
    };
    VykMesh* together = build();
    VykMesh* oneByOne = build();
    VykArray<int32_t> list;
    ASSERT_TRUE(oneByOne->FindDegeneratePolygons(&list));
    ASSERT_EQ(list.GetCount(), 4);
    // The list is 1, 3, 5, 8. Going backwards keeps the remaining numbers valid; removing polygon
    // 1 first would turn polygon 3 into 2, and the list would then name the wrong ones.
    for (int i = list.GetCount() - 1; i >= 0; --i)
        oneByOne->RemovePolygon(list[i]);
    EXPECT_EQ(together->RemoveDegeneratePolygons(), 4);
    EXPECT_FALSE(together->HasDegeneratePolygons());
    const MeshState a = state(together);
    const MeshState b = state(oneByOne);
    // The arrays are compared one by one so that a failure names the array that differs.
    EXPECT_EQ(a.vertices, b.vertices);
    EXPECT_EQ(a.firsts, b.firsts);
    EXPECT_EQ(a.edges, b.edges);
    EXPECT_EQ(a.uvIndices, b.uvIndices);
    EXPECT_EQ(a.materialIndices, b.materialIndices);
    EXPECT_EQ(a.smoothing, b.smoothing);
    EXPECT_EQ(a.normalX, b.normalX);
    EXPECT_TRUE(together->EdgesCoverPolygons());
}

TEST_F(MeshRemoval, EdgeListsAreCheckedBeforeAnythingGoes)
{
    VykMesh* mesh = MakeMesh({{0, 1, 2}, {2, 1, 3}});
    mesh->BuildEdges();
    VykLayerElementCrease* crease = mesh->CreateElementEdgeCrease();
    crease->SetMappingMode(eVykByEdge);
    crease->SetReferenceMode(eVykIndexToDirect);
    for (int v : {0, 1, 2, 3, 4})
        crease->GetIndexArray().Add(v);
    mesh->CreateLayer();
    VykLayerElementSmoothing* other = static_cast<VykLayerElementSmoothing*>(
        mesh->GetLayer(1)->CreateLayerElementOfType(eVykLayerElementSmoothing));
    other->SetMappingMode(eVykByEdge);
    other->GetDirectArray().SetCount(5);

    struct Case { std::vector<int> list; int result; };
    // A list must be strictly ascending and within the five edges. In {4, 5} the first number is
    // fine and the second is not, so an unchanged count proves that the whole list is checked
    // before edge 4 could go. An empty list is valid and removes nothing.
    const Case refused[] = {{{4, 5}, -1}, {{2, 1}, -1}, {{1, 1}, -1}, {{-1}, -1}, {{}, 0}};
    for (const Case& c : refused) {
        VykArray<int32_t> list;
        for (int e : c.list)
            list.Add(e);
        EXPECT_EQ(mesh->RemoveEdges(&list), c.result);
        EXPECT_EQ(mesh->GetMeshEdgeCount(), 5);
    }
    EXPECT_EQ(mesh->RemoveEdges(nullptr), -1);
    VykArray<int32_t> list;
    list.Add(0);
    list.Add(3);
    // The list names positions in the edge array, not corner numbers. From 0, 1, 2, 4, 5 it drops
    // positions 0 and 3, which hold corners 0 and 4, leaving 1, 2, 5. The crease entries at the
    // same positions go too.
    EXPECT_EQ(mesh->RemoveEdges(&list), 2);
    EXPECT_EQ(Edges(mesh), (std::vector<int>{1, 2, 5}));
    EXPECT_EQ(Values(crease->GetIndexArray()), (std::vector<int>{1, 2, 4}));
    EXPECT_EQ(other->GetDirectArray().GetCount(), 5); // layer 0 only

    VykMesh* bare = VykMesh::Create(mManager, "bare");
    EXPECT_EQ(bare->RemoveEdges(&list), -1);
}

TEST_F(MeshRemoval, SingleElementRemovals)
{
    VykMesh* mesh = MakeMesh({{0, 1, 2}, {2, 1, 3, 4}});
    VykLayerElementUV* uvs = mesh->CreateElementUV("map", 14);
    uvs->SetMappingMode(eVykByPolygonVertex);
    for (int i = 0; i < 7; ++i)
        uvs->GetDirectArray().Add(VykVector2(i, 0.0));
    // Polygon 1 has four corners starting at corner 3, so entries 3 to 6 go and three of the seven
    // remain. A null element, tried below, must be ignored.
    mesh->RemovePolygonFromUVElement(uvs, 1, 3);
    EXPECT_EQ(uvs->GetDirectArray().GetCount(), 3);
    EXPECT_EQ(mesh->GetPolygonCount(), 2); // the mesh itself is untouched
    mesh->RemovePolygonFromUVElement(nullptr, 1, 3);

    mesh->InitTextureIndices(eVykByPolygon, 14);
    VykLayerElementTexture* textures = mesh->GetLayer(0)->GetTextures(14);
    textures->GetIndexArray().SetAt(1, 6);
    // With one entry per polygon, removing entry 0 moves the marked 6 from position 1 to position
    // 0. Polygon 5 has no entry, so the second call leaves the array as it is.
    mesh->RemovePolygonFromTextureElement(textures, 0, 0);
    EXPECT_EQ(Values(textures->GetIndexArray()), (std::vector<int>{6}));
    mesh->RemovePolygonFromTextureElement(textures, 5, 0);
    EXPECT_EQ(textures->GetIndexArray().GetCount(), 1);
}

} // namespace
