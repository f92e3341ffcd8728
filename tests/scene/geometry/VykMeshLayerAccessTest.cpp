/*
 * Covers reading and writing per-corner, per-edge and per-polygon data in a mesh's layer elements.
 * Each test starts from the test mesh of six quads, 24 corners, eight points and twelve edges,
 * adds or initialises an element, and checks how mapping and reference modes turn a polygon corner
 * into an index and then a value. Edge cases include unmapped corners, indexes past the values,
 * absent elements and source arrays that are too short.
 */
#include "vyksdk/scene/geometry/VykLayer.h"
#include "vyksdk/scene/geometry/VykLayerElement.h"
#include "vyksdk/scene/geometry/VykLayerElementMaterial.h"
#include "vyksdk/scene/geometry/VykMesh.h"
#include "vyksdk/kernel/VykManager.h"
#include "vyksdk/scene/document/VykSceneStartup.h"

#include <gtest/gtest.h>

namespace {

class MeshLayerAccess : public ::testing::Test
{
protected:
    void SetUp() override
    {
        mManager = VykManager::Create(VykSceneKernelRoles());
        mMesh = VykMesh::CreateTestMesh(mManager);
        mMesh->BuildEdges();
    }
    void TearDown() override { mManager->Destroy(); }

    VykManager* mManager = nullptr;
    VykMesh* mMesh = nullptr;
};

TEST_F(MeshLayerAccess, CornersResolveByMappingAndReference)
{
    VykLayerElementNormal* normals = mMesh->CreateElementNormal();
    normals->SetMappingMode(eVykByPolygonVertex);
    normals->SetReferenceMode(eVykIndexToDirect);
    normals->GetDirectArray().Add(VykVector4(0.0, 0.0, 1.0, 0.0));
    // Corner k of quad p has entry 4 * p + k. Entry 5, polygon 1 corner 1, is marked unmapped with
    // -1, and entry 6, polygon 1 corner 2, points past the single value.
    for (int i = 0; i < 24; ++i)
        normals->GetIndexArray().Add(i == 5 ? -1 : (i == 6 ? 9 : 0));
    int index = 7;
    EXPECT_FALSE(mMesh->GetCornerElementIndex(normals, 6, 0, index));
    EXPECT_EQ(index, -1);
    EXPECT_FALSE(mMesh->GetCornerElementIndex(normals, 0, 4, index));
    EXPECT_TRUE(mMesh->GetCornerElementIndex(normals, 1, 1, index));
    EXPECT_EQ(index, -1);
    VykVector4 value(9.0, 9.0, 9.0, 9.0);
    // The last argument says whether an unmapped corner is acceptable. With true the call succeeds
    // and leaves the value alone; with false it fails. An index past the values fails even with
    // true.
    EXPECT_TRUE(mMesh->GetCornerElementValue(normals, 1, 1, value, true));
    EXPECT_EQ(value[0], 9.0); // unmapped: untouched
    EXPECT_FALSE(mMesh->GetCornerElementValue(normals, 1, 1, value, false));
    EXPECT_FALSE(mMesh->GetCornerElementValue(normals, 1, 2, value, true)); // index 9 past the values
    EXPECT_TRUE(mMesh->GetCornerElementValue(normals, 0, 0, value));
    EXPECT_EQ(value[2], 1.0);

    normals->SetMappingMode(eVykByControlPoint);
    normals->SetReferenceMode(eVykDirect);
    EXPECT_TRUE(mMesh->GetCornerElementIndex(normals, 0, 2, index));
    EXPECT_EQ(index, 3); // the corner's control point
    // A corner has no index under edge mapping, so the lookup is refused even though the corner
    // itself exists.
    normals->SetMappingMode(eVykByEdge);
    EXPECT_FALSE(mMesh->GetCornerElementIndex(normals, 0, 0, index));
}

TEST_F(MeshLayerAccess, CreaseAndHoleAccessorsStayInsideTheirArrays)
{
    VykLayerElementCrease* crease = mMesh->CreateElementEdgeCrease();
    crease->SetMappingMode(eVykByEdge);
    // The accessors check against this array's size, so it needs one value for each of the twelve
    // edges; edge 12 is then the first one refused.
    crease->GetDirectArray().Resize(12);
    EXPECT_TRUE(mMesh->SetEdgeCrease(3, 0.5));
    EXPECT_EQ(mMesh->GetEdgeCrease(3), 0.5);
    EXPECT_FALSE(mMesh->SetEdgeCrease(12, 0.5));
    EXPECT_EQ(mMesh->GetEdgeCrease(-1), 0.0);
    VykArray<double> shortSource;
    shortSource.Add(1.0);
    EXPECT_FALSE(mMesh->SetEdgeCreaseArray(&shortSource)); // shorter than the direct array
    EXPECT_FALSE(mMesh->SetEdgeCreaseArray(nullptr));
    VykArray<double> full;
    for (int i = 0; i < 12; ++i)
        full.Add(0.1 * i);
    EXPECT_TRUE(mMesh->SetEdgeCreaseArray(&full));
    VykLayerElementArrayTemplate<double>* array = nullptr;
    ASSERT_TRUE(mMesh->GetEdgeCreaseArray(array));
    EXPECT_DOUBLE_EQ(array->GetAt(11), 1.1);
    // Only an edge crease element exists, so the vertex getter falls back to 0.0 and the array
    // getter reports failure.
    EXPECT_EQ(mMesh->GetVertexCrease(0), 0.0);
    EXPECT_FALSE(mMesh->GetVertexCreaseArray(array));

    VykLayerElementHole* holes = mMesh->CreateElementHole();
    holes->SetMappingMode(eVykByPolygon);
    holes->GetDirectArray().Resize(6);
    EXPECT_TRUE(mMesh->SetPolygonHole(2, true));
    EXPECT_TRUE(mMesh->IsPolygonHole(2));
    EXPECT_FALSE(mMesh->IsPolygonHole(6));
    VykArray<bool> shortHoles;
    EXPECT_FALSE(mMesh->SetHoleArray(&shortHoles));
}

TEST_F(MeshLayerAccess, UVLayerQueries)
{
    EXPECT_EQ(mMesh->GetUVLayerCount(), 0);
    mMesh->CreateElementUV("a", 14);
    mMesh->CreateElementUV("b", 16);
    // Both channels share layer 0, so two UV elements still count as one UV layer.
    EXPECT_EQ(mMesh->GetUVLayerCount(), 1);
    const VykArray<int32_t> channels = mMesh->GetLayerUVChannels(0);
    ASSERT_EQ(channels.GetCount(), 2);
    EXPECT_EQ(channels[0], 14);
    EXPECT_EQ(channels[1], 16);
    EXPECT_EQ(mMesh->GetLayerUVChannels(5).GetCount(), 0);
}

TEST_F(MeshLayerAccess, CornerNormalsFollowTheFirstNormalElement)
{
    VykVector4 normal(7.0, 7.0, 7.0, 7.0);
    mMesh->GetCornerNormal(0, 0, normal);
    EXPECT_EQ(normal[0], 7.0); // no element: untouched
    VykArray<VykVector4> normals;
    // This stale entry shows that a failed call empties the output list instead of leaving old
    // normals in it.
    normals.Add(VykVector4());
    EXPECT_FALSE(mMesh->GetCornerNormals(&normals));
    EXPECT_EQ(normals.GetCount(), 0);

    VykLayerElementNormal* element = mMesh->CreateElementNormal();
    element->SetMappingMode(eVykByControlPoint);
    // Each normal carries its point number in x, so a value read back tells which control point
    // was used. Corner 23, the last corner of polygon 5, reads 4.0 because it sits on point 4.
    for (int i = 0; i < 8; ++i)
        element->GetDirectArray().Add(VykVector4(i, 0.0, 0.0, 0.0));
    mMesh->GetCornerNormal(1, 2, normal);
    EXPECT_EQ(normal[0], 5.0); // polygon 1's third corner is point 5
    ASSERT_TRUE(mMesh->GetCornerNormals(&normals));
    ASSERT_EQ(normals.GetCount(), 24);
    EXPECT_EQ(normals[23][0], 4.0);

    element->GetDirectArray().SetCount(7); // point 7 loses its normal
    // One missing normal fails the whole call. The list comes back empty, not filled up to the bad
    // corner.
    EXPECT_FALSE(mMesh->GetCornerNormals(&normals));
    EXPECT_EQ(normals.GetCount(), 0);
}

TEST_F(MeshLayerAccess, CornerUVsListTheUnmappedCorners)
{
    VykLayerElementUV* uvs = mMesh->CreateElementUV("map", 14);
    uvs->SetMappingMode(eVykByPolygonVertex);
    uvs->SetReferenceMode(eVykIndexToDirect);
    uvs->GetDirectArray().Add(VykVector2(0.25, 0.5));
    // Corners 1, 6, 11, 16 and 21 leave remainder 1 when divided by 5, so these five are unmapped
    // and the other 19 use the single UV.
    for (int i = 0; i < 24; ++i)
        uvs->GetIndexArray().Add(i % 5 == 1 ? -1 : 0);
    VykVector2 uv(9.0, 9.0);
    bool unmapped = false;
    EXPECT_TRUE(mMesh->GetCornerUV(0, 1, "map", uv, unmapped));
    EXPECT_TRUE(unmapped);
    EXPECT_EQ(uv[0], 9.0);
    EXPECT_TRUE(mMesh->GetCornerUV(0, 0, "map", uv, unmapped));
    EXPECT_FALSE(unmapped);
    EXPECT_EQ(uv[1], 0.5);
    EXPECT_FALSE(mMesh->GetCornerUV(0, 0, "other", uv, unmapped));

    VykArray<VykVector2> all;
    VykArray<int32_t> unmappedCorners;
    ASSERT_TRUE(mMesh->GetCornerUVs("map", &all, &unmappedCorners));
    ASSERT_EQ(all.GetCount(), 24);
    const int expected[] = {1, 6, 11, 16, 21};
    ASSERT_EQ(unmappedCorners.GetCount(), 5);
    // In the full list an unmapped corner still takes a place, filled with zero, so that entries
    // stay aligned with corner numbers. The single-corner call above left its output untouched
    // instead.
    for (int i = 0; i < 5; ++i) {
        EXPECT_EQ(unmappedCorners[i], expected[i]);
        EXPECT_EQ(all[expected[i]][0], 0.0);
    }
    EXPECT_EQ(all[2][0], 0.25);

    uvs->GetIndexArray().SetAt(3, 4); // past the one UV
    EXPECT_FALSE(mMesh->GetCornerUVs("map", &all, nullptr));
    EXPECT_EQ(all.GetCount(), 0);
}

TEST_F(MeshLayerAccess, InitTableSetsModesAndIndexArrays)
{
    // The index array is sized by the mapping: six for polygons, eight for control points and one
    // for all-same. Edge mapping is not supported for materials and falls back to all-same. The
    // array pointer fetched once is read again after each later call, so the element must be kept
    // and not recreated.
    mMesh->InitMaterialIndices(eVykByPolygon);
    VykLayerElementArrayTemplate<int>* indices = nullptr;
    ASSERT_TRUE(mMesh->GetMaterialIndices(&indices));
    EXPECT_EQ(indices->GetCount(), 6);
    mMesh->InitMaterialIndices(eVykByControlPoint);
    EXPECT_EQ(mMesh->GetLayer(0)->GetMaterials()->GetMappingMode(), eVykByControlPoint);
    EXPECT_EQ(indices->GetCount(), 8);
    mMesh->InitMaterialIndices(eVykByEdge);
    EXPECT_EQ(mMesh->GetLayer(0)->GetMaterials()->GetMappingMode(), eVykAllSame);
    EXPECT_EQ(indices->GetCount(), 1);

    mMesh->InitTextureIndices(eVykByPolygon, eVykTextureBump);
    ASSERT_TRUE(mMesh->GetTextureIndices(&indices, eVykTextureBump));
    EXPECT_EQ(indices->GetCount(), 6);
    // Failure also clears the caller's pointer, which still held the bump array from the call
    // before.
    EXPECT_FALSE(mMesh->GetTextureIndices(&indices, eVykTextureDiffuse));
    EXPECT_EQ(indices, nullptr);
    // Corner mapping is not accepted for textures either and ends as all-same.
    mMesh->InitElementIndices(mMesh->GetLayer(0)->GetTextures(eVykTextureBump), eVykByPolygonVertex);
    EXPECT_EQ(mMesh->GetLayer(0)->GetTextures(eVykTextureBump)->GetMappingMode(), eVykAllSame);

    struct Case
    {
        VykMappingMode mapping;
        bool result;
        VykMappingMode endMapping;
        VykReferenceMode endReference;
    };
    // Only corner mapping uses the index array; control point and all-same mapping read the UVs
    // directly. Polygon mapping is refused, and the refusal also resets the element to no mapping,
    // so the mode set by the previous case does not survive it.
    const Case cases[] = {
        {eVykByControlPoint, true, eVykByControlPoint, eVykDirect},
        {eVykByPolygonVertex, true, eVykByPolygonVertex, eVykIndexToDirect},
        {eVykAllSame, true, eVykAllSame, eVykDirect},
        {eVykByPolygon, false, eVykNoMappingInformation, eVykDirect},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(mMesh->InitTextureUVIndices(c.mapping, 14), c.result) << c.mapping;
        const VykLayerElementUV* uv = mMesh->GetLayer(0)->GetUVs(14);
        EXPECT_EQ(uv->GetMappingMode(), c.endMapping) << c.mapping;
        EXPECT_EQ(uv->GetReferenceMode(), c.endReference) << c.mapping;
    }
    mMesh->InitTextureUV(3, 14);
    EXPECT_EQ(mMesh->GetTextureUVCount(14), 3);
    // Three UVs exist already, so the added one goes to position 3 and does not overwrite any of
    // them.
    mMesh->AddTextureUV(VykVector2(1.0, 2.0), 14);
    VykLayerElementArrayTemplate<VykVector2>* direct = nullptr;
    ASSERT_TRUE(mMesh->GetTextureUV(&direct, 14));
    EXPECT_EQ(direct->GetAt(3)[1], 2.0);
    EXPECT_EQ(mMesh->GetTextureUVCount(15), 0);
    EXPECT_FALSE(mMesh->GetTextureUV(nullptr, 14));
}

TEST_F(MeshLayerAccess, MaterialIndicesByPointWithoutPointsKeepTheMapping)
{
    VykMesh* empty = VykMesh::Create(mManager, "");
    empty->InitMaterialIndices(eVykByPolygon);
    empty->GetLayer(0)->GetMaterials()->GetIndexArray().Add(3);
    // With no control points there is nothing to map, so the earlier polygon mapping and its
    // reference mode stay. The index array is still emptied, which is why an entry was added by
    // hand before this call.
    empty->InitMaterialIndices(eVykByControlPoint);
    const VykLayerElementMaterial* materials = empty->GetLayer(0)->GetMaterials();
    EXPECT_EQ(materials->GetMappingMode(), eVykByPolygon);
    EXPECT_EQ(materials->GetReferenceMode(), eVykIndexToDirect);
    EXPECT_EQ(materials->GetIndexArray().GetCount(), 0);
}

TEST_F(MeshLayerAccess, UVIndexesGrowToTheCorners)
{
    EXPECT_EQ(mMesh->GetTextureUVIndex(1, 0, 14), -1); // no element
    mMesh->SetTextureUVIndex(1, 0, 5, 14);              // creates nothing
    EXPECT_EQ(mMesh->GetLayer(0)->GetUVs(14), nullptr);
    ASSERT_TRUE(mMesh->InitTextureUVIndices(eVykByPolygonVertex, 14));
    // Writing one corner makes the index array cover all 24 corners. Polygon 1 corner 0 is entry
    // 4, because the first quad uses entries 0 to 3.
    mMesh->SetTextureUVIndex(1, 0, 5, 14);
    VykLayerElementArrayTemplate<int>& indices = mMesh->GetLayer(0)->GetUVs(14)->GetIndexArray();
    EXPECT_EQ(indices.GetCount(), 24);
    EXPECT_EQ(mMesh->GetTextureUVIndex(1, 0, 14), 5);
    EXPECT_EQ(indices.GetAt(4), 5);
    EXPECT_EQ(mMesh->GetTextureUVIndex(1, 4, 14), -1);
    EXPECT_EQ(mMesh->GetTextureUVIndex(6, 0, 14), -1);
    // A negative polygon number must be ignored. The control point mapping set next has no
    // per-corner indexes, so the value 5 stored earlier is no longer reported.
    mMesh->SetTextureUVIndex(-1, 0, 5, 14);
    mMesh->InitTextureUVIndices(eVykByControlPoint, 14);
    EXPECT_EQ(mMesh->GetTextureUVIndex(1, 0, 14), -1);
}

TEST_F(MeshLayerAccess, LastPolygonTextureIsMadeOnlyForTheFirstPolygon)
{
    VykLayer* layer = mMesh->GetLayer(0);
    mMesh->SetLastPolygonTexture(layer, 2, eVykTextureSpecular); // six polygons: nothing made
    EXPECT_EQ(layer->GetTextures(eVykTextureSpecular), nullptr);

    VykMesh* single = VykMesh::Create(mManager, "");
    single->BeginPolygon();
    VykLayer* singleLayer = single->GetLayer(0);
    single->SetLastPolygonTexture(singleLayer, -1, eVykTextureSpecular);
    EXPECT_EQ(singleLayer->GetTextures(eVykTextureSpecular), nullptr);
    // The mesh now has exactly one polygon and the index is not negative, so the element is
    // created. The same call with -1 just above made nothing.
    single->SetLastPolygonTexture(singleLayer, 2, eVykTextureSpecular);
    ASSERT_NE(singleLayer->GetTextures(eVykTextureSpecular), nullptr);

    single->InitTextureIndices(eVykByPolygon, eVykTextureSpecular);
    single->BeginPolygon();
    single->BeginPolygon();
    // The index array had one entry when it was initialised and two polygons were added since.
    // Writing the last polygon's texture must grow it to three entries and put 4 in entry 2.
    single->SetLastPolygonTexture(singleLayer, 4, eVykTextureSpecular);
    VykLayerElementArrayTemplate<int>* indices = nullptr;
    ASSERT_TRUE(single->GetTextureIndices(&indices, eVykTextureSpecular));
    EXPECT_EQ(indices->GetCount(), 3);
    EXPECT_EQ(indices->GetAt(2), 4);
}

TEST_F(MeshLayerAccess, SmoothingIndexCount)
{
    EXPECT_EQ(mMesh->GetSmoothingIndexCount(), 0);
    VykLayerElementSmoothing* smoothing = mMesh->CreateElementSmoothing();
    // Only the index array is filled, so the count comes from there and not from the direct
    // values.
    smoothing->GetIndexArray().SetCount(3);
    EXPECT_EQ(mMesh->GetSmoothingIndexCount(), 3);
}

} // namespace
