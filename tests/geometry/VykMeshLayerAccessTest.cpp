/*
 * Checks how a mesh finds layer-element data for corners, edges, vertices and polygons, and how it
 * answers when an index or array does not fit. The fixture makes a test mesh with its edges built.
 * The tests attach elements to it, fill their arrays directly and then ask through the mesh. The
 * sizes used are 6 polygons of 4 corners, 24 corners in all, and 12 edges.
 */
#include "vyksdk/geometry/VykLayer.h"
#include "vyksdk/geometry/VykLayerElement.h"
#include "vyksdk/geometry/VykMesh.h"
#include "vyksdk/objectmodel/VykManager.h"

#include <gtest/gtest.h>

namespace {

class MeshLayerAccess : public ::testing::Test
{
protected:
    void SetUp() override
    {
        mManager = VykManager::Create();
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
    // A corner's place is polygon * 4 + corner. Corner 1 of polygon 1 is entry 5 and unmapped
    // (-1), corner 2 is entry 6 and points at value 9, and the others share the single value 0.
    for (int i = 0; i < 24; ++i)
        normals->GetIndexArray().Add(i == 5 ? -1 : (i == 6 ? 9 : 0));
    // Starts at 7 so that the -1 below is seen to be written by the failed lookup.
    int index = 7;
    EXPECT_FALSE(mMesh->GetCornerElementIndex(normals, 6, 0, index));
    EXPECT_EQ(index, -1);
    EXPECT_FALSE(mMesh->GetCornerElementIndex(normals, 0, 4, index));
    // An unmapped corner is a successful lookup that yields -1, so callers must check the index as
    // well as the result.
    EXPECT_TRUE(mMesh->GetCornerElementIndex(normals, 1, 1, index));
    EXPECT_EQ(index, -1);
    VykVector4 value(9.0, 9.0, 9.0, 9.0);
    EXPECT_TRUE(mMesh->GetCornerElementValue(normals, 1, 1, value, true));
    EXPECT_EQ(value[0], 9.0); // unmapped: untouched
    // The last argument decides whether an unmapped corner counts as success; with false it is a
    // failure.
    EXPECT_FALSE(mMesh->GetCornerElementValue(normals, 1, 1, value, false));
    EXPECT_FALSE(mMesh->GetCornerElementValue(normals, 1, 2, value, true)); // index 9 past the values
    EXPECT_TRUE(mMesh->GetCornerElementValue(normals, 0, 0, value));
    EXPECT_EQ(value[2], 1.0);

    normals->SetMappingMode(eVykByControlPoint);
    normals->SetReferenceMode(eVykDirect);
    EXPECT_TRUE(mMesh->GetCornerElementIndex(normals, 0, 2, index));
    EXPECT_EQ(index, 3); // the corner's control point
    normals->SetMappingMode(eVykByEdge);
    // A corner has no index of its own when the data is mapped by edge.
    EXPECT_FALSE(mMesh->GetCornerElementIndex(normals, 0, 0, index));
}

TEST_F(MeshLayerAccess, CreaseAndHoleAccessorsStayInsideTheirArrays)
{
    VykLayerElementCrease* crease = mMesh->CreateElementEdgeCrease();
    crease->SetMappingMode(eVykByEdge);
    // One value per edge: 11 is the last valid index and 12 the first one refused.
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
    // Only an edge crease element exists, so the vertex queries give 0.0 and no array.
    EXPECT_EQ(mMesh->GetVertexCrease(0), 0.0);
    EXPECT_FALSE(mMesh->GetVertexCreaseArray(array));

    VykLayerElementHole* holes = mMesh->CreateElementHole();
    holes->SetMappingMode(eVykByPolygon);
    holes->GetDirectArray().Resize(6);
    EXPECT_TRUE(mMesh->SetPolygonHole(2, true));
    EXPECT_TRUE(mMesh->IsPolygonHole(2));
    EXPECT_FALSE(mMesh->IsPolygonHole(6));
    VykArray<bool> shortHoles;
    // An empty array is shorter than the 6 hole flags and is refused.
    EXPECT_FALSE(mMesh->SetHoleArray(&shortHoles));
}

TEST_F(MeshLayerAccess, UVLayerQueries)
{
    EXPECT_EQ(mMesh->GetUVLayerCount(), 0);
    mMesh->CreateElementUV("a", 14);
    mMesh->CreateElementUV("b", 16);
    // Two UV elements on different channels share one layer, so the count is 1 and both channels
    // are listed for layer 0.
    EXPECT_EQ(mMesh->GetUVLayerCount(), 1);
    const VykArray<int32_t> channels = mMesh->GetLayerUVChannels(0);
    ASSERT_EQ(channels.GetCount(), 2);
    EXPECT_EQ(channels[0], 14);
    EXPECT_EQ(channels[1], 16);
    EXPECT_EQ(mMesh->GetLayerUVChannels(5).GetCount(), 0);
}

} // namespace
