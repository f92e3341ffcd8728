/*
 * Covers how a mesh stores its data: polygons as runs in one corner array, layer elements filled
 * while polygons are built, subdivision settings, copying, swapping to a stream, and finding
 * corners by control point. Polygons are added corner by corner with BeginPolygon and AddPolygon,
 * or in bulk with the append calls, and are then read back from the records. Layer elements start
 * unmapped and take values once a mapping mode is set, so the tests set modes between polygons.
 * Refused appends are checked for their result and for leaving the mesh unchanged. The last test
 * compares attribute type and colour across the geometry classes.
 */
#include "vyksdk/scene/geometry/VykMesh.h"

#include "tests/scene/geometry/GeometrySwapStream.h"

#include "vyksdk/scene/geometry/VykBoundary.h"
#include "vyksdk/scene/geometry/VykLayer.h"
#include "vyksdk/scene/geometry/VykLayerElement.h"
#include "vyksdk/scene/geometry/VykLayerElementMaterial.h"
#include "vyksdk/scene/geometry/VykLine.h"
#include "vyksdk/scene/geometry/VykMeshCornerLists.h"
#include "vyksdk/scene/geometry/VykNurbs.h"
#include "vyksdk/scene/geometry/VykNurbsCurve.h"
#include "vyksdk/scene/geometry/VykNurbsSurface.h"
#include "vyksdk/scene/geometry/VykPatch.h"
#include "vyksdk/scene/geometry/VykProceduralGeometry.h"
#include "vyksdk/scene/geometry/VykShape.h"
#include "vyksdk/scene/geometry/VykSubDiv.h"
#include "vyksdk/scene/geometry/VykTrimNurbsSurface.h"
#include "vyksdk/kernel/VykManager.h"
#include "vyksdk/scene/document/VykSceneStartup.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace vyk_mesh_test {

std::vector<int> Values(VykLayerElementArrayTemplate<int>& array)
{
    std::vector<int> values;
    for (int i = 0; i < array.GetCount(); ++i)
        values.push_back(array.GetAt(i));
    return values;
}

// A null list comes back as an empty vector, so a comparison through this cannot tell a missing
// list from an empty one. Where that matters, the pointer itself is checked.
std::vector<int> List(const VykArray<int>* list)
{
    return list ? std::vector<int>(list->begin(), list->end()) : std::vector<int>{};
}

// Gives a test its own manager and one empty mesh. Further objects are created through the manager
// or the mesh, and TearDown destroys just the manager.
class Mesh : public ::testing::Test
{
protected:
    void SetUp() override
    {
        mManager = VykManager::Create(VykSceneKernelRoles());
        mMesh = VykMesh::Create(mManager, "");
        // A fatal failure in SetUp makes GoogleTest skip the test body, so the tests can use mMesh
        // without a null check.
        ASSERT_NE(mMesh, nullptr);
    }
    void TearDown() override { mManager->Destroy(); }

    // One polygon per list of control points.
    void Build(VykMesh* mesh, std::initializer_list<std::initializer_list<int>> polygons)
    {
        // The first BeginPolygon also gives the mesh its layer 0, so a mesh built here has one
        // layer before elements are added.
        for (const auto& polygon : polygons) {
            mesh->BeginPolygon();
            for (const int point : polygon)
                mesh->AddPolygon(point);
            mesh->EndPolygon();
        }
    }

    VykManager* mManager = nullptr;
    VykMesh* mMesh = nullptr;
};

TEST_F(Mesh, AppendedPolygonsMatchPolygonsBuiltOneByOne)
{
    VykMesh* built = VykMesh::Create(mManager, "");
    Build(built, {{0, 1, 2}});
    // These two polygons get group 5, while the first keeps the default -1. EndPolygon is not
    // called here, and the records are still expected to match.
    for (const auto& polygon : {std::vector<int>{2, 1, 3, 4}, std::vector<int>{4, 3, 5}}) {
        built->BeginPolygon(-1, -1, 5);
        for (const int point : polygon)
            built->AddPolygon(point);
    }

    // Appended after the polygons already there, corners written by the caller.
    Build(mMesh, {{0, 1, 2}});
    const int32_t sizes[] = {4, 3};
    // The sizes add up to 7, so the pointer covers seven zeroed corners. Polygon 1 starts at
    // corner 3 with size 4 and polygon 2 at corner 7 with size 3, which is the order the points
    // are written in below.
    int32_t* corners = mMesh->AppendPolygons(sizes, 2, 5);
    ASSERT_NE(corners, nullptr);
    EXPECT_EQ(std::vector<int>(corners, corners + 7), std::vector<int>(7, 0));
    for (const int point : {2, 1, 3, 4, 4, 3, 5})
        *corners++ = point;

    // The same polygon records and corners as the mesh built one by one.
    const auto expectSameAsBuilt = [&](VykMesh* mesh) {
        // A failed ASSERT leaves just the lambda, but that is enough to keep the raw reads below
        // inside the arrays when the counts differ. The 10 corners are the first triangle's 3 and
        // the appended 7.
        ASSERT_EQ(mesh->GetPolygonCount(), built->GetPolygonCount());
        ASSERT_EQ(mesh->GetPolygonVertexCount(), built->GetPolygonVertexCount());
        for (int p = 0; p < built->GetPolygonCount(); ++p) {
            const VykMeshPolygon& a = mesh->GetPolygons()[p];
            const VykMeshPolygon& b = built->GetPolygons()[p];
            EXPECT_EQ((std::vector<int>{a.first, a.size, a.group}), (std::vector<int>{b.first, b.size, b.group})) << p;
        }
        EXPECT_EQ(std::vector<int>(mesh->GetPolygonVertices(), mesh->GetPolygonVertices() + 10),
                  std::vector<int>(built->GetPolygonVertices(), built->GetPolygonVertices() + 10));
    };
    expectSameAsBuilt(mMesh);

    // Refused appends change nothing: no polygon, no corner, no allocation.
    const int32_t empty[] = {3, 0};
    const int32_t negative[] = {-3, 3};
    // Both sizes are valid alone, but their sum is INT32_MAX + 1, which a 32-bit corner count
    // cannot hold.
    const int32_t huge[] = {INT32_MAX, 1};
    struct Refused
    {
        const char* what;
        const int32_t* sizes;
        int count;
    };
    for (const Refused& refused : {Refused{"no sizes", nullptr, 2}, Refused{"no polygons", sizes, 0},
                                   Refused{"a polygon without corners", empty, 2},
                                   Refused{"a negative size", negative, 2}, Refused{"corners past INT32_MAX", huge, 2}}) {
        // One bad size rejects the whole batch: {3, 0} must not add its first polygon, so the
        // counts stay at 3 polygons and 10 corners.
        EXPECT_EQ(mMesh->AppendPolygons(refused.sizes, refused.count), nullptr) << refused.what;
        EXPECT_EQ(mMesh->GetPolygonCount(), 3) << refused.what;
        EXPECT_EQ(mMesh->GetPolygonVertexCount(), 10) << refused.what;
    }
    // Appending makes no layer.
    VykMesh* bare = VykMesh::Create(mManager, "");
    // BeginPolygon differs here, since it creates layer 0 for a mesh that has none.
    ASSERT_NE(bare->AppendPolygons(sizes, 2), nullptr);
    EXPECT_EQ(bare->GetLayerCount(), 0);

    // The overwrite form makes the same records and refuses the same sizes;
    // its corners are the caller's to write.
    VykMesh* overwritten = VykMesh::Create(mManager, "");
    Build(overwritten, {{0, 1, 2}});
    corners = overwritten->AppendPolygonsForOverwrite(sizes, 2, 5);
    ASSERT_NE(corners, nullptr);
    for (const int point : {2, 1, 3, 4, 4, 3, 5})
        *corners++ = point;
    expectSameAsBuilt(overwritten);
    EXPECT_EQ(overwritten->AppendPolygonsForOverwrite(negative, 2), nullptr);
    EXPECT_EQ(overwritten->AppendPolygonsForOverwrite(huge, 2), nullptr);
    EXPECT_EQ(overwritten->GetPolygonCount(), 3);
    EXPECT_EQ(overwritten->GetPolygonVertexCount(), 10);

    // Corners written first and the polygons made from them: the same mesh;
    // a failed fill or sizes that do not cover the corners change nothing.
    const int32_t points[] = {2, 1, 3, 4, 4, 3, 5};
    const auto fillWith = [&](const int32_t* runs, int runCount, bool ok) {
        return [=](int32_t* out, const int32_t** outSizes, int* outCount) {
            // The corners are written before the result is reported, so when ok is false the mesh
            // has to drop corners it has already received.
            std::copy(points, points + 7, out);
            *outSizes = runs;
            *outCount = runCount;
            return ok;
        };
    };
    VykMesh* filled = VykMesh::Create(mManager, "");
    Build(filled, {{0, 1, 2}});
    // 4 + 2 covers 6 of the 7 corners, which would leave the last corner in no polygon.
    const int32_t shortOfCorners[] = {4, 2};
    EXPECT_FALSE(filled->AppendPolygonsFromCorners(7, fillWith(sizes, 2, false), 5)) << "fill failed";
    EXPECT_FALSE(filled->AppendPolygonsFromCorners(7, fillWith(shortOfCorners, 2, true), 5)) << "sizes short";
    EXPECT_FALSE(filled->AppendPolygonsFromCorners(7, fillWith(negative, 2, true), 5)) << "a negative size";
    EXPECT_FALSE(filled->AppendPolygonsFromCorners(0, fillWith(sizes, 2, true), 5)) << "no corners";
    EXPECT_EQ(filled->GetPolygonCount(), 1);
    EXPECT_EQ(filled->GetPolygonVertexCount(), 3);
    // This runs on the mesh that has just refused four calls, so a corner or record left behind by
    // them would shift these polygons and break the comparison.
    ASSERT_TRUE(filled->AppendPolygonsFromCorners(7, fillWith(sizes, 2, true), 5));
    expectSameAsBuilt(filled);
}

TEST_F(Mesh, PolygonsAreRunsOfCornersInBuildingOrder)
{
    // An empty mesh has no corner array to point to and no layer. It counts as a triangle mesh
    // because it has no polygon of another size.
    EXPECT_EQ(mMesh->GetPolygonCount(), 0);
    EXPECT_EQ(mMesh->GetPolygonVertices(), nullptr);
    EXPECT_TRUE(mMesh->IsTriangleMesh());
    EXPECT_EQ(mMesh->GetLayerCount(), 0);

    mMesh->BeginPolygon(-1, -1, 4);
    for (const int point : {0, 1, 2})
        mMesh->AddPolygon(point);
    mMesh->BeginPolygon();
    for (const int point : {2, 1, 3})
        mMesh->AddPolygon(point);
    EXPECT_EQ(mMesh->GetLayerCount(), 1);
    ASSERT_EQ(mMesh->GetPolygonCount(), 2);
    const VykMeshPolygon* records = mMesh->GetPolygons();
    // A record holds first corner, size and group. The second triangle starts at corner 3, where
    // the first one ends.
    EXPECT_EQ((std::vector<int>{records[0].first, records[0].size, records[0].group}), (std::vector<int>{0, 3, 4}));
    EXPECT_EQ((std::vector<int>{records[1].first, records[1].size, records[1].group}), (std::vector<int>{3, 3, -1}));
    EXPECT_TRUE(mMesh->IsTriangleMesh());
    EXPECT_EQ(std::vector<int>(mMesh->GetPolygonVertices(), mMesh->GetPolygonVertices() + 6),
              (std::vector<int>{0, 1, 2, 2, 1, 3}));

    // A polygon started right after another has no corners.
    mMesh->BeginPolygon();
    // Polygon 2 is left empty, so polygons 2 and 3 both start at corner 6. Their sizes 0 and 1 are
    // what makes IsTriangleMesh false below.
    mMesh->BeginPolygon();
    mMesh->AddPolygon(7);
    EXPECT_EQ(mMesh->GetPolygonSize(2), 0);
    EXPECT_EQ(mMesh->GetPolygonSize(3), 1);
    EXPECT_FALSE(mMesh->IsTriangleMesh());

    struct Case
    {
        const char* query;
        std::function<int()> call;
        int expected;
    };
    // Bad indexes give -1. For the group this is also the value of a polygon that was given none,
    // so -1 alone does not show that the index was bad. Vertex (1, 2) is corner 3 + 2 = 5, which
    // holds point 3; (1, 3) is refused although corner 6 exists, because it lies outside polygon
    // 1.
    const Case cases[] = {
        {"size of polygon 1", [&] { return mMesh->GetPolygonSize(1); }, 3},
        {"size of polygon -1", [&] { return mMesh->GetPolygonSize(-1); }, -1},
        {"size past the end", [&] { return mMesh->GetPolygonSize(4); }, -1},
        {"first corner of polygon 3", [&] { return mMesh->GetPolygonVertexIndex(3); }, 6},
        {"first corner of polygon 4", [&] { return mMesh->GetPolygonVertexIndex(4); }, -1},
        {"vertex (1, 2)", [&] { return mMesh->GetPolygonVertex(1, 2); }, 3},
        {"vertex (1, 3)", [&] { return mMesh->GetPolygonVertex(1, 3); }, -1},
        {"vertex (1, -1)", [&] { return mMesh->GetPolygonVertex(1, -1); }, -1},
        {"vertex of an empty polygon", [&] { return mMesh->GetPolygonVertex(2, 0); }, -1},
        {"group of polygon 0", [&] { return mMesh->GetPolygonGroup(0); }, 4},
        {"group of polygon -1", [&] { return mMesh->GetPolygonGroup(-1); }, -1},
        {"group past the end", [&] { return mMesh->GetPolygonGroup(4); }, -1},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.call(), c.expected) << c.query;
}

TEST_F(Mesh, CornersAddedWithoutAPolygonGrowNoPolygon)
{
    // The corner is stored with no record to cover it, so the corner count runs ahead of the
    // polygon count. The second argument is the corner's UV index.
    mMesh->AddPolygon(3, 5);
    EXPECT_EQ(mMesh->GetPolygonCount(), 0);
    EXPECT_EQ(mMesh->GetPolygonVertexCount(), 1);
    // The UV index still finds a layer to go to.
    ASSERT_NE(mMesh->GetLayer(0), nullptr);
    EXPECT_NE(mMesh->GetLayer(0)->GetUVs(eVykTextureDiffuse), nullptr);
}

TEST_F(Mesh, BuildingFillsIndexedLayerZeroElementsPerPolygonAndCorner)
{
    // The first polygon creates the elements, unmapped: nothing is written yet.
    mMesh->BeginPolygon(5, 8);
    mMesh->AddPolygon(0, 7);
    VykLayer* layer = mMesh->GetLayer(0);
    ASSERT_NE(layer, nullptr);
    VykLayerElementMaterial* materials = layer->GetMaterials();
    VykLayerElementTexture* textures = layer->GetTextures(eVykTextureDiffuse);
    VykLayerElementUV* uvs = layer->GetUVs(eVykTextureDiffuse);
    ASSERT_NE(materials, nullptr);
    ASSERT_NE(textures, nullptr);
    ASSERT_NE(uvs, nullptr);
    EXPECT_EQ(layer->GetLayerElementOfType(eVykLayerElementUV), uvs);
    for (VykLayerElementArraysBase* element : std::initializer_list<VykLayerElementArraysBase*>{materials, textures, uvs}) {
        EXPECT_EQ(element->GetMappingMode(), eVykNoMappingInformation);
        EXPECT_EQ(element->GetIndexArray().GetCount(), 0);
    }

    // Once mapped and indexed, every polygon and corner stores its value.
    materials->SetMappingMode(eVykByPolygon);
    materials->SetReferenceMode(eVykIndexToDirect);
    // This entry and the ones added to the textures and UVs below are put in by hand for polygon 0
    // and corner 0, which were built while the elements were still unmapped.
    materials->GetIndexArray().Add(0);
    textures->SetMappingMode(eVykByPolygon);
    textures->GetIndexArray().Add(1);
    uvs->SetMappingMode(eVykByPolygonVertex);
    uvs->SetReferenceMode(eVykIndexToDirect);
    uvs->GetIndexArray().Add(7);
    mMesh->BeginPolygon(2, 3);
    mMesh->AddPolygon(1, 4);
    // No UV index is given, so nothing is stored for corner 2 yet. When corner 3 stores its 6 at
    // position 3, position 2 is filled with 0.
    mMesh->AddPolygon(2);
    mMesh->AddPolygon(3, 6);
    // With false as the last argument, texture 9 stays out of the texture element while material 6
    // is still stored. The materials therefore end with three entries and the textures with two.
    mMesh->BeginPolygon(6, 9, -1, false);
    EXPECT_EQ(Values(materials->GetIndexArray()), (std::vector<int>{0, 2, 6}));
    EXPECT_EQ(Values(textures->GetIndexArray()), (std::vector<int>{1, 3}));
    // A corner without a UV index leaves its entry to the next one that has one.
    EXPECT_EQ(Values(uvs->GetIndexArray()), (std::vector<int>{7, 4, 0, 6}));

    // Elements appear only on the first polygon: a later material makes none.
    VykMesh* other = VykMesh::Create(mManager, "");
    // The first polygon names no material or texture, so the moment for creating the elements has
    // passed when the second one does.
    other->BeginPolygon();
    other->BeginPolygon(3, 3);
    EXPECT_EQ(other->GetLayer(0)->GetMaterials(), nullptr);
    EXPECT_EQ(other->GetLayer(0)->GetTextures(eVykTextureDiffuse), nullptr);
}

TEST_F(Mesh, BuildingWithChannelsReadsEachTextureChannelFromTheTable)
{
    // The table is indexed by the channel number itself, not counted from the first texture
    // channel, so its low entries exist without being used. A value of -1 means no texture on that
    // channel.
    int textures[31];
    for (int& value : textures)
        value = -1;
    textures[3] = 2; // below the channels: never read
    textures[eVykTextureEmissive] = 4;
    textures[eVykTextureVectorDisplacement] = 1;
    mMesh->BeginPolygonWithChannels(-1, textures);
    VykLayer* layer = mMesh->GetLayer(0);
    ASSERT_NE(layer, nullptr);
    // Walks the whole channel range, so an element made on a wrong channel fails the test just as
    // a missing one does.
    for (int channel = VykLayer::kFirstTextureChannel; channel <= VykLayer::kLastTextureChannel; ++channel) {
        const bool expected = channel == eVykTextureEmissive || channel == eVykTextureVectorDisplacement;
        EXPECT_EQ(layer->GetTextures(channel) != nullptr, expected) << "channel " << channel;
    }
    EXPECT_EQ(layer->GetMaterials(), nullptr);

    VykLayerElementTexture* emissive = layer->GetTextures(eVykTextureEmissive);
    emissive->SetMappingMode(eVykByPolygon);
    // The 4 fills the place of polygon 0, whose value was not stored because the element was
    // unmapped then. The next polygon adds its 6 behind it.
    emissive->GetIndexArray().Add(4);
    textures[eVykTextureEmissive] = 6;
    mMesh->BeginPolygonWithChannels(-1, textures);
    EXPECT_EQ(Values(emissive->GetIndexArray()), (std::vector<int>{4, 6}));
}

TEST_F(Mesh, SubdivisionSettingsStoreTheirValuesAndClampNegativeLevels)
{
    // Smoothness and the boundary rule are stored as given, negative values included. The two
    // division levels are raised to 0.
    mMesh->SetSmoothness(-3);
    mMesh->SetPreviewDivisionLevels(-3);
    mMesh->SetRenderDivisionLevels(-1);
    mMesh->SetBoundaryRule(-2);
    EXPECT_EQ(mMesh->GetSmoothness(), -3);
    EXPECT_EQ(mMesh->GetPreviewDivisionLevels(), 0);
    EXPECT_EQ(mMesh->GetRenderDivisionLevels(), 0);
    EXPECT_EQ(mMesh->GetBoundaryRule(), -2);
    mMesh->SetPreviewDivisionLevels(2);
    mMesh->SetRenderDivisionLevels(3);
    EXPECT_EQ(mMesh->GetPreviewDivisionLevels(), 2);
    EXPECT_EQ(mMesh->GetRenderDivisionLevels(), 3);
}

TEST_F(Mesh, CopyTakesEverythingOfAnotherMeshAndResetEmptiesIt)
{
    mMesh->InitControlPoints(4);
    mMesh->SetControlPointAt(VykVector4(1, 2, 3, 1), 3);
    Build(mMesh, {{0, 1, 2, 3}, {3, 2, 1}});
    mMesh->InitNormals(4);
    mMesh->SetSmoothness(2);
    mMesh->SetRenderDivisionLevels(4);
    mMesh->SetDisplaySubdivisions(true);
    mMesh->SetBoundaryRule(1);
    mMesh->SetPreserveBorders(true);
    mMesh->SetPreserveHardEdges(true);
    mMesh->SetPropagateEdgeHardness(true);

    // Another class, or the mesh itself: nothing changes.
    VykGeometryBase* plain = VykGeometryBase::Create(mManager, "");
    mMesh->Copy(*plain);
    // Copying a mesh onto itself has to be caught before the target is cleared, or the source
    // would be gone before it is read.
    mMesh->Copy(*mMesh);
    EXPECT_EQ(mMesh->GetPolygonCount(), 2);
    EXPECT_EQ(mMesh->GetControlPointsCount(), 4);

    VykMesh* copy = VykMesh::Create(mManager, "");
    // Copy returns the target itself, not a new object.
    EXPECT_EQ(&copy->Copy(*mMesh), copy);
    ASSERT_EQ(copy->GetPolygonCount(), 2);
    EXPECT_EQ(copy->GetPolygonSize(0), 4);
    EXPECT_EQ(copy->GetPolygonVertex(1, 0), 3);
    EXPECT_EQ(copy->GetControlPointAt(3)[0], 1.0);
    ASSERT_EQ(copy->GetLayerCount(), 1);
    // The normals are duplicated. With a shared element, resetting or editing one mesh would reach
    // into the other.
    EXPECT_NE(copy->GetLayer(0)->GetNormals(), mMesh->GetLayer(0)->GetNormals());
    EXPECT_EQ(copy->GetSmoothness(), 2);
    EXPECT_EQ(copy->GetRenderDivisionLevels(), 4);
    EXPECT_TRUE(copy->GetDisplaySubdivisions());
    EXPECT_EQ(copy->GetBoundaryRule(), 1);
    EXPECT_TRUE(copy->GetPreserveBorders());
    EXPECT_TRUE(copy->GetPreserveHardEdges());
    EXPECT_TRUE(copy->GetPropagateEdgeHardness());

    // Compacting must not change the contents, so the last corner of polygon 0 still reads 3.
    mMesh->Compact();
    EXPECT_EQ(mMesh->GetPolygonVertex(0, 3), 3);
    // Reset goes beyond the geometry: the registered elements are dropped and the settings return
    // to their defaults, such as smoothness 0.
    mMesh->Reset();
    EXPECT_EQ(mMesh->GetPolygonCount(), 0);
    EXPECT_EQ(mMesh->GetPolygonVertexCount(), 0);
    EXPECT_EQ(mMesh->GetControlPointsCount(), 0);
    EXPECT_EQ(mMesh->GetLayerCount(), 0);
    EXPECT_EQ(mMesh->GetRegisteredElementCount(), 0);
    EXPECT_EQ(mMesh->GetSmoothness(), 0);
    EXPECT_FALSE(mMesh->GetPropagateEdgeHardness());
    // The copy owns its own data.
    EXPECT_EQ(copy->GetPolygonCount(), 2);
}

TEST_F(Mesh, SwappingOutKeepsThePolygonsAndRestoresPointsAndLayers)
{
    mMesh->InitControlPoints(3);
    mMesh->SetControlPointAt(VykVector4(0, 5, 0, 1), 1);
    Build(mMesh, {{0, 1, 2}});
    mMesh->InitNormals();

    geometry_swap_stream::MemoryStream stream;
    // Write, clear and read have to come in this order: clearing drops the points and layers from
    // the mesh, so the stream must hold them by then. The polygons are not dropped, as the count
    // of 1 after the clear shows.
    ASSERT_TRUE(mMesh->WriteSwapData(&stream));
    mMesh->ClearSwapData();
    EXPECT_EQ(mMesh->GetControlPointsCount(), 0);
    EXPECT_EQ(mMesh->GetLayerCount(), 0);
    EXPECT_EQ(mMesh->GetPolygonCount(), 1);

    ASSERT_TRUE(mMesh->ReadSwapData(&stream));
    EXPECT_EQ(mMesh->GetControlPointAt(1)[1], 5.0);
    ASSERT_EQ(mMesh->GetLayerCount(), 1);
    ASSERT_NE(mMesh->GetLayer(0)->GetNormals(), nullptr);
    EXPECT_EQ(mMesh->GetLayer(0)->GetNormals()->GetDirectArray().GetCount(), 3);
    EXPECT_EQ(mMesh->GetPolygonVertex(0, 2), 2);
}

TEST_F(Mesh, CornersAreFiledUnderTheirControlPoints)
{
    Build(mMesh, {{0, 1, 2, 3}, {2, 1, 4}});
    VykMeshCornerLists untouched;
    // Seven corners exist, but without control points there is no list to file them under, not
    // even a last one.
    mMesh->GetControlPointCorners(&untouched);
    EXPECT_EQ(untouched.GetCount(), 0); // no control points yet

    mMesh->InitControlPoints(5);
    VykMeshCornerLists lists;
    mMesh->GetControlPointCorners(&lists);
    ASSERT_EQ(lists.GetCount(), 5);
    // Corners 0 to 6 name the points 0, 1, 2, 3, 2, 1, 4, so point 1 gets corners 1 and 5 and
    // point 2 gets corners 2 and 4. Inside a list the corners are in ascending order.
    const std::vector<std::vector<int>> expected = {{0}, {1, 5}, {2, 4}, {3}, {6}};
    for (int i = 0; i < 5; ++i)
        EXPECT_EQ(List(lists.GetList(i)), expected[size_t(i)]) << "control point " << i;
    EXPECT_EQ(lists.GetList(5), nullptr);
    EXPECT_EQ(lists.GetList(-1), nullptr);

    // Indexes outside the points, negative ones too, go to the last list.
    mMesh->BeginPolygon();
    // The two bad indexes become corners 7 and 8. Point 4 is the last of five, so its list grows
    // from {6} to {6, 7, 8}; a caller must expect corners there that do not name the point.
    mMesh->AddPolygon(9);
    mMesh->AddPolygon(-2);
    VykMeshCornerLists capped;
    mMesh->GetControlPointCorners(&capped);
    EXPECT_EQ(List(capped.GetList(4)), (std::vector<int>{6, 7, 8}));
}

TEST_F(Mesh, CappedCornerLookupsStayInsideTheCornerArray)
{
    // The mesh has no control points, so the cap comes from the count passed in. A bad stored
    // point and a bad corner are handled differently: the first becomes count - 1, the second
    // gives -1.
    Build(mMesh, {{0, 7, -2}});
    struct Case
    {
        int corner;
        int count;
        int expected;
    };
    const Case cases[] = {
        {0, 5, 0},   // inside the count
        {1, 5, 4},   // at or past the count: the last point
        {2, 5, 4},   // negative stored values are capped too
        {3, 5, -1},  // a corner past the array is refused
        {-1, 5, -1}, // and so is a negative corner
    };
    for (const Case& c : cases)
        EXPECT_EQ(mMesh->GetPolygonVertexCapped(c.corner, c.count), c.expected) << "corner " << c.corner;
}

TEST_F(Mesh, RemapSpreadsByPolygonIndexesOverTheMeshCorners)
{
    Build(mMesh, {{0, 1, 2}, {0, 2, 3, 4}});
    VykLayerElementMaterial* materials = mMesh->CreateElementMaterial();
    ASSERT_NE(materials, nullptr);
    materials->SetMappingMode(eVykByPolygon);
    materials->SetReferenceMode(eVykIndexToDirect);
    materials->GetIndexArray().Add(7);
    materials->GetIndexArray().Add(9);
    // The array is both source and target, so an old value must be read before its place is
    // overwritten. 7 is repeated for the 3 corners of polygon 0 and 9 for the 4 corners of polygon
    // 1.
    EXPECT_EQ(materials->RemapIndexTo(eVykByPolygonVertex, &materials->GetIndexArray()), 1);
    EXPECT_EQ(Values(materials->GetIndexArray()), (std::vector<int>{7, 7, 7, 9, 9, 9, 9}));
    EXPECT_EQ(materials->GetMappingMode(), eVykByPolygonVertex);

    // Entries past the mesh's polygons contribute nothing.
    VykLayerElementSmoothing* smoothing = VykLayerElementSmoothing::Create(mMesh, "");
    smoothing->SetMappingMode(eVykByPolygon);
    smoothing->SetReferenceMode(eVykIndex);
    // The mesh has two polygons, so the third value has no corners to spread over and the result
    // has 3 + 4 = 7 entries.
    for (const int value : {1, 2, 3})
        smoothing->GetIndexArray().Add(value);
    EXPECT_EQ(smoothing->RemapIndexTo(eVykByPolygonVertex, &smoothing->GetIndexArray()), 1);
    EXPECT_EQ(Values(smoothing->GetIndexArray()), (std::vector<int>{1, 1, 1, 2, 2, 2, 2}));
}

TEST_F(Mesh, EveryGeometryClassReportsItsAttributeTypeAndCarriesTheColour)
{
    struct Case
    {
        const char* name;
        std::function<VykNodeAttribute*()> create;
        int type;
    };
    // The four general classes at the top report 0. The types are written as plain numbers, so
    // renumbering them breaks this test.
    const Case cases[] = {
        {"layer container", [&] { return VykLayerContainer::Create(mManager, ""); }, 0},
        {"geometry base", [&] { return VykGeometryBase::Create(mManager, ""); }, 0},
        {"geometry", [&] { return VykGeometry::Create(mManager, ""); }, 0},
        {"procedural geometry", [&] { return VykProceduralGeometry::Create(mManager, ""); }, 0},
        {"mesh", [&] { return VykMesh::Create(mManager, ""); }, 4},
        {"nurbs", [&] { return VykNurbs::Create(mManager, ""); }, 5},
        {"patch", [&] { return VykPatch::Create(mManager, ""); }, 6},
        {"nurbs curve", [&] { return VykNurbsCurve::Create(mManager, ""); }, 13},
        {"trimmed surface", [&] { return VykTrimNurbsSurface::Create(mManager, ""); }, 14},
        {"boundary", [&] { return VykBoundary::Create(mManager, ""); }, 15},
        {"nurbs surface", [&] { return VykNurbsSurface::Create(mManager, ""); }, 16},
        {"shape", [&] { return VykShape::Create(mManager, ""); }, 17},
        {"subdivision surface", [&] { return VykSubDiv::Create(mManager, ""); }, 19},
        {"line", [&] { return VykLine::Create(mManager, ""); }, 21},
    };
    for (const Case& c : cases) {
        VykNodeAttribute* attribute = c.create();
        ASSERT_NE(attribute, nullptr) << c.name;
        EXPECT_EQ(attribute->GetAttributeType(), c.type) << c.name;
        // The property is looked up by name through the base class, so a class that does not carry
        // the colour yields an invalid property and the test stops before reading it.
        const VykProperty color = attribute->FindProperty("Color");
        ASSERT_TRUE(color.IsValid()) << c.name;
        EXPECT_EQ(color.GetDouble3()[0], 0.8) << c.name;
    }
}

} // namespace vyk_mesh_test
