// The meshes' arrays compressed ahead of the writer: every stream made on a
// worker is the stream the writer makes itself for the same array, the
// writer's compression takes it while its mesh is entered, and what is not
// made ahead (points moved by a pivot, other objects) is left to the writer.
#include "tests/support/VykVectorCompressionSink.h"
#include "vyksdk/formats/VykFormatsStartup.h"
#include "vyksdk/formats/vyk/v7/VykGeometryRecordCoding.h"
#include "vyksdk/formats/vyk/v7/VykMeshArraysAhead.h"
#include "vyksdk/iocore/field/VykCompression.h"
#include "vyksdk/foundation/VykAffineMatrix.h"
#include "vyksdk/scene/geometry/VykLayerElement.h"
#include "vyksdk/scene/geometry/VykMesh.h"
#include "vyksdk/scene/nodes/VykNode.h"
#include "vyksdk/scene/document/VykScene.h"
#include "vyksdk/kernel/VykManager.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

namespace vyk_mesh_arrays_ahead_test {

using Bytes = std::vector<uint8_t>;

using VectorSink = VykVectorCompressionSink;

// A grid mesh of columns x rows points and quads; seed varies the points.
VykMesh* GridMesh(VykScene* scene, int columns, int rows, double seed)
{
    VykMesh* mesh = VykMesh::Create(scene, "grid");
    mesh->InitControlPoints(columns * rows);
    for (int i = 0; i < columns * rows; ++i)
        mesh->GetControlPoints()[i] = VykVector4(i % columns, i / columns, seed * i, 1.0);
    for (int r = 0; r + 1 < rows; ++r) {
        for (int c = 0; c + 1 < columns; ++c) {
            mesh->BeginPolygon();
            mesh->AddPolygon(r * columns + c);
            mesh->AddPolygon(r * columns + c + 1);
            mesh->AddPolygon((r + 1) * columns + c + 1);
            mesh->AddPolygon((r + 1) * columns + c);
            mesh->EndPolygon();
        }
    }
    return mesh;
}

struct Expected
{
    VykArrayStreamKey key;
    Bytes stream;
};

// The stream the writer makes for an array, compressed with the arguments it uses.
Expected Compress(const void* data, int32_t count, int32_t elementSize, int32_t stride, int32_t components)
{
    Expected expected{};
    EXPECT_TRUE(VykCompressor::MakeStreamKey(data, count, elementSize, stride, components, 1, &expected.key));
    VectorSink sink;
    EXPECT_GT(VykCompressor::CompressArray(&sink, data, count, elementSize, stride, components, 1), 0);
    expected.stream = sink.mBytes;
    return expected;
}

Bytes Found(VykMeshArraysAhead& ahead, const VykArrayStreamKey& key)
{
    size_t length = 0;
    const uint8_t* bytes = ahead.FindStream(key, &length);
    return bytes ? Bytes(bytes, bytes + length) : Bytes();
}

TEST(VykMeshArraysAheadThreads, StreamsMadeAheadAreTheWritersOwnAndTakenOnlyForTheEnteredMesh)
{
    VykManager* manager = VykManager::Create(VykFormatsKernelRoles());
    VykScene* scene = VykScene::Create(manager, "scene");
    std::vector<VykObject*> objects;
    std::vector<VykMesh*> meshes;
    for (int m = 0; m < 3; ++m) {
        meshes.push_back(GridMesh(scene, 40, 25 + m, 0.25 * (m + 1)));
        objects.push_back(meshes.back());
        objects.push_back(VykNode::Create(scene, "node"));
    }
    // Edges on the first mesh; a pivot on the second moves its points.
    VykMesh* withEdges = meshes[0];
    ASSERT_TRUE(withEdges->SetEdgeCount(600));
    for (int e = 0; e < 600; ++e)
        withEdges->GetEdges()[e] = (e * 7) % withEdges->GetPolygonVertexCount();
    meshes[1]->SetPivot(VykAffineMatrix(VykVector4(1, 2, 3, 0), VykVector4(), VykVector4(1, 1, 1, 0)));

    // The writer's own streams, made before anything is installed.
    std::vector<Expected> points;
    std::vector<Expected> corners;
    std::vector<std::vector<int32_t>> encoded(meshes.size());
    for (size_t m = 0; m < meshes.size(); ++m) {
        points.push_back(Compress(&meshes[m]->GetControlPoints()[0][0], meshes[m]->GetControlPointsCount(), 8, 32, 3));
        VykEncodePolygonVertexIndex(*meshes[m], encoded[m]);
        corners.push_back(Compress(encoded[m].data(), static_cast<int32_t>(encoded[m].size() * 4), 1, 0, 1));
    }
    const Expected edges = Compress(withEdges->GetEdges(), 600 * 4, 1, 0, 1);

    {
        VykMeshArraysAhead ahead(objects, 1, 1024, true);
        for (size_t m = 0; m < meshes.size(); ++m) {
            SCOPED_TRACE(m);
            ahead.Enter(2 * m);
            const std::vector<int32_t>* index = ahead.GetPolygonVertexIndex(meshes[m]);
            ASSERT_NE(index, nullptr);
            EXPECT_EQ(*index, encoded[m]);
            // The stream of the encoded index is found under the key of the
            // writer's vector, which is the one handed out here.
            VykArrayStreamKey key{};
            ASSERT_TRUE(VykCompressor::MakeStreamKey(index->data(), static_cast<int32_t>(index->size() * 4), 1, 0, 1,
                                                     1, &key));
            EXPECT_EQ(Found(ahead, key), corners[m].stream);
            // Through the writer's call on this thread, too.
            VectorSink sink;
            EXPECT_EQ(VykCompressor::CompressArray(&sink, index->data(), static_cast<int32_t>(index->size() * 4), 1,
                                                   0, 1, 1),
                      static_cast<int32_t>(corners[m].stream.size()));
            EXPECT_EQ(sink.mBytes, corners[m].stream);
            // Points moved by a pivot are the writer's to make.
            EXPECT_EQ(Found(ahead, points[m].key), m == 1 ? Bytes() : points[m].stream);
            EXPECT_EQ(Found(ahead, edges.key), m == 0 ? edges.stream : Bytes());
            // Another mesh's arrays, or another level, are not found.
            EXPECT_EQ(Found(ahead, points[(m + 1) % meshes.size()].key), Bytes());
            VykArrayStreamKey otherLevel = points[0].key;
            otherLevel.level = 2;
            EXPECT_EQ(Found(ahead, otherLevel), Bytes());
            ahead.Enter(2 * m + 1);
            EXPECT_EQ(ahead.GetPolygonVertexIndex(meshes[m]), nullptr);
            EXPECT_EQ(Found(ahead, points[m].key), Bytes());
        }
    }
    // Uninstalled with the instance: the writer compresses again.
    VectorSink sink;
    EXPECT_GT(VykCompressor::CompressArray(&sink, encoded[0].data(), static_cast<int32_t>(encoded[0].size() * 4), 1, 0,
                                           1, 1),
              0);
    EXPECT_EQ(sink.mBytes, corners[0].stream);
    manager->Destroy();
}

TEST(VykMeshArraysAheadThreads, TheLayerArraysOfASingleMeshAreMadeAheadAsTheWriterMakesThem)
{
    VykManager* manager = VykManager::Create(VykFormatsKernelRoles());
    VykScene* scene = VykScene::Create(manager, "scene");
    VykMesh* mesh = GridMesh(scene, 60, 50, 0.5);
    const int points = mesh->GetControlPointsCount();
    mesh->InitNormals();
    VykLayerElementArrayTemplate<VykVector4>* normals = nullptr;
    ASSERT_TRUE(mesh->GetNormals(&normals));
    for (int i = 0; i < points; ++i)
        normals->SetAt(i, VykVector4(0.01 * (i % 7), 0.02 * (i % 5), 1.0, 0.5));
    VykLayerElementUV* uvs = mesh->CreateElementUV("map");
    uvs->SetMappingMode(eVykByPolygonVertex);
    uvs->SetReferenceMode(eVykIndexToDirect);
    for (int i = 0; i < points; ++i)
        uvs->GetDirectArray().Add(VykVector2(i % 60 / 60.0, i / 60 / 50.0));
    for (int c = 0; c < mesh->GetPolygonVertexCount(); ++c)
        uvs->GetIndexArray().Add(mesh->GetPolygonVertices()[c]);
    // UVs by index alone are not written: none is made for them.
    VykLayerElementUV* indexOnly = mesh->CreateElementUV("indexOnly");
    indexOnly->SetReferenceMode(eVykIndex);
    for (int i = 0; i < points; ++i)
        indexOnly->GetDirectArray().Add(VykVector2(i, -i));

    const VykVector4* normalValues = normals->GetLocked(eVykArrayAccessRead);
    const VykVector2* uvValues = uvs->GetDirectArray().GetLocked(eVykArrayAccessRead);
    const int* uvIndex = uvs->GetIndexArray().GetLocked(eVykArrayAccessRead);
    const VykVector2* indexOnlyValues = indexOnly->GetDirectArray().GetLocked(eVykArrayAccessRead);
    // The arguments the writer's layer records compress each array with.
    const Expected normalsXyz = Compress(&normalValues[0][0], points, 8, 32, 3);
    const Expected normalsW = Compress(&normalValues[0][3], points, 8, 32, 1);
    const Expected uv = Compress(uvValues, points * 16, 1, 0, 1);
    const Expected uvIndices = Compress(uvIndex, mesh->GetPolygonVertexCount() * 4, 1, 0, 1);
    const Expected unwritten = Compress(indexOnlyValues, points * 16, 1, 0, 1);

    for (const bool withW : {true, false}) {
        SCOPED_TRACE(withW);
        VykMeshArraysAhead ahead({mesh}, 1, 1024, withW);
        ahead.Enter(0);
        EXPECT_EQ(Found(ahead, normalsXyz.key), normalsXyz.stream);
        EXPECT_EQ(Found(ahead, normalsW.key), withW ? normalsW.stream : Bytes());
        EXPECT_EQ(Found(ahead, uv.key), uv.stream);
        EXPECT_EQ(Found(ahead, uvIndices.key), uvIndices.stream);
        EXPECT_EQ(Found(ahead, unwritten.key), Bytes());
        // The writer's own call takes the stream made ahead.
        VectorSink sink;
        EXPECT_EQ(VykCompressor::CompressArray(&sink, &normalValues[0][0], points, 8, 32, 3, 1),
                  static_cast<int32_t>(normalsXyz.stream.size()));
        EXPECT_EQ(sink.mBytes, normalsXyz.stream);
    }
    manager->Destroy();
}

} // namespace vyk_mesh_arrays_ahead_test
