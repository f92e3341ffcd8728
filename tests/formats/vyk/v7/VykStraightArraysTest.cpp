// A mesh large enough for compressed arrays, whose points, polygons and
// element arrays a binary file reads straight into the mesh: the same mesh
// as the ASCII file gives, and a damaged array of either kind refuses the
// import as a corrupt file.
#include "tests/formats/vyk/v7/VykNativeVyk7TestSupport.h"

#include "vyksdk/scene/geometry/VykLayer.h"
#include "vyksdk/scene/geometry/VykLayerElement.h"
#include "vyksdk/scene/geometry/VykMesh.h"
#include "vyksdk/scene/nodes/VykNode.h"

#include <algorithm>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace vyk7_test {

// Builds a grid mesh in memory, exports it and checks what an import makes of the file. MakeScene
// supplies the source, MeshOf finds the mesh in a scene, and ExpectSameMesh compares the two sides
// array by array. The damage test works on raw bytes instead: Load takes in a good binary export,
// the test alters one place in a copy, and the import of that copy must fail. Both tests depend on
// the grid being large enough for its arrays to be stored compressed.
class NativeVyk7StraightArrays : public NativeVyk7
{
protected:
    // 30 by 30 quads need 31 by 31 points, so the grid has 961 points. Together with the pentagon
    // this gives 901 polygons and 30 * 30 * 4 + 5 = 3605 polygon vertices. A much smaller grid
    // could fall below the size at which arrays are compressed, and the damage test asserts that
    // they are.
    static constexpr int kSide = 30;
    static constexpr int kColumns = kSide + 1;

    // A grid of quads with a pentagon at its end, normals and colours by
    // control point, UVs by polygon vertex through an index.
    VykScene* MakeScene()
    {
        VykScene* scene = VykScene::Create(mManager, "source");
        VykMesh* mesh = VykMesh::Create(scene, "grid");
        const int points = kColumns * kColumns;
        // One point more than the grid holds: index 961 is the tip of the pentagon and belongs to
        // no quad.
        mesh->InitControlPoints(points + 1);
        for (int p = 0; p < points; ++p)
            mesh->SetControlPointAt(VykVector4(p % kColumns, p / kColumns, 0.01 * (p % 13), 0), p);
        mesh->SetControlPointAt(VykVector4(-1, -1, 0.5, 0), points);
        for (int r = 0; r < kSide; ++r) {
            for (int c = 0; c < kSide; ++c) {
                mesh->BeginPolygon();
                // Corners run round the quad, not row by row: the first quad is 0, 1, 32, 31.
                for (const int corner : {r * kColumns + c, r * kColumns + c + 1, (r + 1) * kColumns + c + 1,
                                         (r + 1) * kColumns + c})
                    mesh->AddPolygon(corner);
                mesh->EndPolygon();
            }
        }
        // A polygon of another size than the quads, so a reader that assumed four corners
        // throughout would fail the size comparison.
        mesh->BeginPolygon();
        for (const int corner : {0, 1, 2, points, kColumns})
            mesh->AddPolygon(corner);
        mesh->EndPolygon();
        VykLayerElementNormal* normals = mesh->CreateElementNormal();
        normals->SetMappingMode(eVykByControlPoint);
        // The loop runs to points inclusive, because by control point mapping needs a normal for
        // the extra point too: 962 entries.
        for (int p = 0; p <= points; ++p)
            normals->GetDirectArray().Add(VykVector4(0.001 * p, -0.5, 1.0 - 0.0001 * p, 0));
        VykLayerElementVertexColor* colors = mesh->CreateElementVertexColor();
        colors->SetMappingMode(eVykByControlPoint);
        // The remainders are taken before the products, so point 7 gets red 2 * 0.25 = 0.5, blue
        // 1.0 - 1 * 0.5 = 0.5 and alpha 1.0. The alpha varies as well, so losing it would show.
        for (int p = 0; p <= points; ++p)
            colors->GetDirectArray().Add(VykColor(p % 5 * 0.25, 0.5, 1.0 - p % 3 * 0.5, p % 2 ? 1.0 : 0.5));
        VykLayerElementUV* uvs = mesh->CreateElementUV("map1");
        uvs->SetMappingMode(eVykByPolygonVertex);
        uvs->SetReferenceMode(eVykIndexToDirect);
        for (int p = 0; p <= points; ++p)
            uvs->GetDirectArray().Add(VykVector2(p % kColumns * 0.125, p / kColumns * 0.25));
        // There is one UV per control point, so the control point index of a corner serves as its
        // UV index. The index array is thus 3605 long against 962 direct values.
        for (int corner = 0; corner < mesh->GetPolygonVertexCount(); ++corner)
            uvs->GetIndexArray().Add(mesh->GetPolygonVertices()[corner]);
        VykNode* node = VykNode::Create(scene, "n");
        node->SetNodeAttribute(mesh);
        scene->GetRootNode()->AddChild(node);
        return scene;
    }

    static VykMesh* MeshOf(VykScene* scene)
    {
        // Returns the first mesh in node order, which is enough as the source scene has one. A
        // null result is caught by the first check of ExpectSameMesh.
        for (int i = 0; i < scene->GetNodeCount(); ++i)
            if (VykMesh* mesh = VykMesh::AsMesh(scene->GetNode(i)->GetNodeAttribute()))
                return mesh;
        return nullptr;
    }

    template <typename T>
    static std::vector<T> Elements(VykLayerElementArrayTemplate<T>& array)
    {
        // Copies the elements into a vector, so that a comparison covers the length as well as the
        // values.
        std::vector<T> out;
        for (int i = 0; i < array.GetCount(); ++i)
            out.push_back(array.GetAt(i));
        return out;
    }

    static void ExpectSameMesh(VykMesh* read, VykMesh* source)
    {
        // The fatal checks end this function only, not the test that calls it. Counts are compared
        // before the loops that index both meshes, so that no loop runs past the shorter one.
        ASSERT_NE(read, nullptr);
        ASSERT_EQ(read->GetControlPointsCount(), source->GetControlPointsCount());
        for (int p = 0; p < source->GetControlPointsCount(); ++p)
            ASSERT_EQ(read->GetControlPoints()[p], source->GetControlPoints()[p]) << "point " << p;
        ASSERT_EQ(read->GetPolygonCount(), source->GetPolygonCount());
        for (int p = 0; p < source->GetPolygonCount(); ++p)
            ASSERT_EQ(read->GetPolygonSize(p), source->GetPolygonSize(p)) << "polygon " << p;
        ASSERT_EQ(read->GetPolygonVertexCount(), source->GetPolygonVertexCount());
        // std::equal takes its length from the read mesh alone; the count check above keeps it
        // inside the source array.
        EXPECT_TRUE(std::equal(read->GetPolygonVertices(), read->GetPolygonVertices() + read->GetPolygonVertexCount(),
                               source->GetPolygonVertices()));
        VykLayer* from = source->GetLayer(0);
        VykLayer* to = read->GetLayer(0);
        ASSERT_NE(to, nullptr);
        ASSERT_NE(to->GetNormals(), nullptr);
        ASSERT_NE(to->GetVertexColors(), nullptr);
        ASSERT_NE(to->GetUVs(), nullptr);
        EXPECT_EQ(Elements(to->GetNormals()->GetDirectArray()), Elements(from->GetNormals()->GetDirectArray()));
        EXPECT_EQ(Elements(to->GetVertexColors()->GetDirectArray()),
                  Elements(from->GetVertexColors()->GetDirectArray()));
        EXPECT_EQ(Elements(to->GetUVs()->GetDirectArray()), Elements(from->GetUVs()->GetDirectArray()));
        EXPECT_EQ(Elements(to->GetUVs()->GetIndexArray()), Elements(from->GetUVs()->GetIndexArray()));
    }

    static std::string Load(const std::string& path)
    {
        std::ifstream in(path, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }
};

TEST_F(NativeVyk7StraightArrays, BinaryAndAsciiFilesReadTheSameMesh)
{
    VykScene* source = MakeScene();
    for (const int format : {0, 1}) {
        SCOPED_TRACE(format == 0 ? "binary" : "ascii");
        const std::string path = PathOf(format == 0 ? "grid.vyk" : "grid_ascii.vyk");
        ASSERT_TRUE(Export(source, path, format));
        VykScene* read = VykScene::Create(mManager, "read");
        ASSERT_EQ(Import(read, path), 0);
        ExpectSameMesh(MeshOf(read), MeshOf(source));
    }
}

// Each large array is stored compressed; one changed byte in its stream
// (which the stream's checksum catches) or a count one more or one less
// than its stream makes refuses the import.
TEST_F(NativeVyk7StraightArrays, ADamagedCompressedArrayRefusesTheImport)
{
    const struct {
        const char* field;
        char code;
    } arrays[] = {
        {"Vertices", 'd'}, {"PolygonVertexIndex", 'i'}, {"Normals", 'd'},
        {"Colors", 'd'},   {"UV", 'd'},                 {"UVIndex", 'i'},
    };
    const std::string path = PathOf("grid.vyk");
    ASSERT_TRUE(Export(MakeScene(), path, 0));
    const std::string whole = Load(path);
    for (const auto& array : arrays) {
        // Builds the bytes that stand before the array: a length byte, the name and the type code,
        // as in 8, "Vertices", 'd'. The length byte and the code keep "UV" from matching inside
        // "UVIndex".
        const std::string key = std::string(1, static_cast<char>(std::strlen(array.field))) + array.field + array.code;
        const size_t at = whole.find(key);
        ASSERT_NE(at, std::string::npos) << array.field;
        const size_t header = at + key.size();
        // The element count starts at header, the compression flag 4 bytes on and the stream 12
        // bytes on. Without this check the damage below could land in plain array data.
        ASSERT_EQ(whole[header + 4], 1) << array.field << " is stored compressed";
        for (const int damage : {0, 1, 2}) {
            SCOPED_TRACE(std::string(array.field) + (damage == 0 ? " stream byte" : damage == 1 ? " +1" : " -1"));
            // Starts again from the good bytes, so each pass holds a single fault.
            std::string damaged = whole;
            if (damage == 0)
                damaged[header + 12 + 30] = static_cast<char>(damaged[header + 12 + 30] ^ 0x21);
            else
                damaged[header] = static_cast<char>(damaged[header] + (damage == 1 ? 1 : -1));
            const std::string damagedPath = PathOf("damaged.vyk");
            // The temporary stream is closed at the end of this statement, so the bytes are on
            // disk before the import opens the file.
            std::ofstream(damagedPath, std::ios::binary | std::ios::trunc) << damaged;
            VykScene* read = VykScene::Create(mManager, "target");
            EXPECT_EQ(Import(read, damagedPath), VykStatus::InvalidFile);
        }
    }
}

} // namespace vyk7_test
