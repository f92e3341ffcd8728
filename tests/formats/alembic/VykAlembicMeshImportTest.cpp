// Mesh conversion: the normal and UV elements by count and scope, damaged
// meshes refused without a mesh left, and the float reads of caches.
#include "tests/support/alembic/VykAlembicSceneBuilders.h"

#include "vyksdk/formats/alembic/VykAlembicMeshConverter.h"
#include "vyksdk/scene/geometry/VykLayer.h"
#include "vyksdk/scene/geometry/VykLayerElement.h"
#include "vyksdk/scene/geometry/VykLayerElementArray.h"
#include "vyksdk/scene/geometry/VykMesh.h"
#include "vyksdk/scene/nodes/VykNode.h"

#include <set>

namespace vyk_alembic_mesh_import_test {

using namespace vyk_alembic_builders;

// Builds small archives in memory, runs their mesh object through VykAlembicMeshConverter and
// checks the layer elements, refusals and float reads that come out. The tests share a shape of
// five points, a quad and a triangle, so seven corners. Because the counts of faces, points and
// corners differ (2, 5 and 7), an element's mapping shows which count it was matched against. The
// fixture turns written bytes into an archive object and holds that archive until its next call.
// Cases of a table share one scene, so each made mesh is destroyed before the next.
const std::vector<float> kPoints = {0, 0, 0, 1, 0, 0, 1, 1, 0, 0, 1, 0, 2, 0, 0};
const std::vector<int32_t> kCounts = {4, 3};
const std::vector<int32_t> kIndices = {0, 1, 2, 3, 1, 4, 2};

// Normal i is (0, 0, i + 1), so its z tells which one it is. Most are not of unit length, so
// normalizing them on the way would show in the comparisons.
std::vector<float> Normals(size_t count)
{
    std::vector<float> normals;
    for (size_t i = 0; i < count; ++i)
        normals.insert(normals.end(), {0.0f, 0.0f, float(i + 1)});
    return normals;
}

class AlembicMeshImport : public SceneTest
{
protected:
    // Opens bytes as an archive and returns the top-level child called name. Each call replaces
    // mArchive, so a test that needs two objects of one archive calls this once and takes the
    // other from mArchive.
    vykabc::IObject Object(const std::string& bytes, const std::string& name)
    {
        // The old archive is let go before mBytes changes, since it was opened on a pointer into
        // that string.
        mArchive = vykabc::IArchive();
        mBytes = bytes;
        vykabc::IFactory factory;
        vykabc::IFactory::CoreType type;
        // The pointer is taken from the member and not from the parameter, which can be bound to a
        // temporary that ends with the caller's statement.
        mArchive = factory.getArchive(mBytes.data(), mBytes.size(), type);
        return mArchive.getTop().getChild(name);
    }

    vykabc::IArchive mArchive;
    VykAlembicMeshConverter mConverter;
};

// A count of 7 gives normals per corner, 5 per point and 2 per face, where each corner repeats its
// face's index. For two normals the scope matters as well: written as uniform they are passed over
// and normals are generated.
TEST_F(AlembicMeshImport, ChoosesTheNormalElementByCountAndScope)
{
    struct Case {
        const char* name;
        size_t count; // 0: no normals
        const char* scope;
        VykMappingMode mapping;
        VykReferenceMode reference;
        std::vector<int> indices;
        bool generated;
    };
    // Corner indices run backwards within each face: the quad's stored corners 0 to 3 are read as
    // 3, 2, 1, 0 and the triangle's 4 to 6 as 6, 5, 4. Elements per point are direct, hence their
    // empty lists.
    const Case cases[] = {
        // Normals per corner are stored in the order the mesh's corners reverse.
        {"corners, face-varying", 7, "fvr", eVykByPolygonVertex, eVykIndexToDirect, {3, 2, 1, 0, 6, 5, 4}, false},
        {"corners, vertex scope", 7, "vtx", eVykByPolygonVertex, eVykIndexToDirect, {3, 2, 1, 0, 6, 5, 4}, false},
        // The count decides what the normals belong to: every corner finds one.
        {"points, face-varying", 5, "fvr", eVykByControlPoint, eVykDirect, {}, false},
        {"points, vertex scope", 5, "vtx", eVykByControlPoint, eVykDirect, {}, false},
        {"points, varying", 5, "var", eVykByControlPoint, eVykDirect, {}, false},
        {"faces, varying", 2, "var", eVykByPolygonVertex, eVykIndexToDirect, {0, 0, 0, 0, 1, 1, 1}, false},
        {"faces, face-varying", 2, "fvr", eVykByPolygonVertex, eVykIndexToDirect, {0, 0, 0, 0, 1, 1, 1}, false},
        {"faces, uniform scope is not read", 2, "uni", eVykByControlPoint, eVykDirect, {}, true},
        {"a count matching nothing", 3, "var", eVykByControlPoint, eVykDirect, {}, true},
        {"no normals", 0, "", eVykByControlPoint, eVykDirect, {}, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Writer::Object top;
        Writer::Object& mesh = top.Add(Mesh("mesh", {kPoints}, kCounts, kIndices));
        if (c.count)
            AddNormals(mesh, Normals(c.count), c.scope);
        VykMesh* made = mConverter.CreateMesh(Object(Writer().Write(top), "mesh"), mScene, false, 0.0);
        ASSERT_NE(made, nullptr);
        // The archive object is called mesh, yet the converter leaves the mesh it makes unnamed.
        EXPECT_STREQ(made->GetName(), "");
        ASSERT_EQ(made->GetElementNormalCount(), 1);
        const VykLayerElementNormal* normals = made->GetLayer(0)->GetNormals();
        EXPECT_EQ(normals->GetMappingMode(), c.mapping);
        EXPECT_EQ(normals->GetReferenceMode(), c.reference);
        std::vector<int> indices;
        for (int i = 0; i < normals->GetIndexArray().GetCount(); ++i)
            indices.push_back(normals->GetIndexArray().GetAt(i));
        EXPECT_EQ(indices, c.indices);
        if (!c.generated) {
            ASSERT_EQ(normals->GetDirectArray().GetCount(), int(c.count));
            // The values stay in file order, with w set to 1; the reversal of the corners is
            // expressed by the indices alone.
            EXPECT_EQ(normals->GetDirectArray().GetAt(1), VykVector4(0, 0, 2, 1));
        } else {
            // Generated normals come one per point, whatever count was stored.
            EXPECT_EQ(normals->GetDirectArray().GetCount(), 5);
        }
        made->Destroy();
    }
}

// The number of UV indices picks the mapping: 7 matches the corners, 5 the points, and 2, one per
// face, yields no element. The scope written is the same in each case, so it is not what decides.
TEST_F(AlembicMeshImport, MakesUVElementsOnlyForCornerOrPointIndices)
{
    const std::vector<float> three = {0, 0, 1, 0, 1, 1};
    const std::vector<float> five = {0, 0, 1, 0, 1, 1, 0, 1, 2, 0};
    struct Case {
        const char* name;
        std::vector<float> values;
        std::vector<uint32_t> indices;
        // When false, no element is expected and the three fields below are not looked at.
        bool made;
        VykMappingMode mapping;
        VykReferenceMode reference;
        // By corner, the quad's stored 0, 1, 2, 0 becomes 0, 2, 1, 0 and the triangle's 1, 2, 0
        // becomes 0, 2, 1. Indices per point keep their order, because reversing a face moves its
        // corners and not its points.
        std::vector<int> elementIndices;
    };
    // Indices per point that share or reorder the values keep them: a point
    // reads the value its index names, and every point has one.
    const Case cases[] = {
        {"by corner", three, {0, 1, 2, 0, 1, 2, 0}, true, eVykByPolygonVertex, eVykIndexToDirect,
         {0, 2, 1, 0, 0, 2, 1}},
        {"by point, one value each", five, {0, 1, 2, 3, 4}, true, eVykByControlPoint, eVykDirect, {}},
        {"by point, shared values", three, {0, 1, 2, 0, 1}, true, eVykByControlPoint, eVykIndexToDirect,
         {0, 1, 2, 0, 1}},
        {"by point, reordered values", five, {4, 3, 2, 1, 0}, true, eVykByControlPoint, eVykIndexToDirect,
         {4, 3, 2, 1, 0}},
        {"by face", three, {0, 1}, false, eVykByControlPoint, eVykDirect, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Writer::Object top;
        AddUVs(top.Add(Mesh("mesh", {kPoints}, kCounts, kIndices)), c.values, c.indices, "uni");
        VykMesh* made = mConverter.CreateMesh(Object(Writer().Write(top), "mesh"), mScene, false, 0.0);
        ASSERT_NE(made, nullptr);
        const VykLayerElementUV* uvs = made->GetElementUV("uv");
        ASSERT_EQ(uvs != nullptr, c.made);
        if (uvs) {
            EXPECT_EQ(uvs->GetMappingMode(), c.mapping);
            EXPECT_EQ(uvs->GetReferenceMode(), c.reference);
            // Two floats make one UV. Shared values are not expanded: five points over three
            // values still give a direct array of three.
            EXPECT_EQ(uvs->GetDirectArray().GetCount(), int(c.values.size() / 2));
            std::vector<int> indices;
            for (int i = 0; i < uvs->GetIndexArray().GetCount(); ++i)
                indices.push_back(uvs->GetIndexArray().GetAt(i));
            EXPECT_EQ(indices, c.elementIndices);
        }
        made->Destroy();
    }
}

// A mesh with points no corner uses has fewer corner indices than points:
// its UVs per corner are read from the corner indices alone.
TEST_F(AlembicMeshImport, UVsPerCornerOfAMeshWithUnusedPoints)
{
    const std::vector<float> five = {0, 0, 1, 0, 1, 1, 0, 1, 2, 0};
    Writer::Object top;
    // The five values equal the point count while the three indices equal the corner count; the
    // element has to follow the indices.
    AddUVs(top.Add(Mesh("mesh", {kPoints}, {3}, {0, 1, 2})), five, {4, 3, 2}, "uni");
    VykMesh* made = mConverter.CreateMesh(Object(Writer().Write(top), "mesh"), mScene, false, 0.0);
    ASSERT_NE(made, nullptr);
    const VykLayerElementUV* uvs = made->GetElementUV("uv");
    ASSERT_NE(uvs, nullptr);
    EXPECT_EQ(uvs->GetMappingMode(), eVykByPolygonVertex);
    EXPECT_EQ(uvs->GetReferenceMode(), eVykIndexToDirect);
    ASSERT_EQ(uvs->GetIndexArray().GetCount(), 3);
    // A multiset ignores order, so this test leaves the order of the corners open and requires
    // just that 2, 3 and 4 appear once each.
    std::multiset<int> indices;
    for (int i = 0; i < 3; ++i)
        indices.insert(uvs->GetIndexArray().GetAt(i));
    EXPECT_EQ(indices, (std::multiset<int>{2, 3, 4}));
    made->Destroy();
}

TEST_F(AlembicMeshImport, RefusesMeshesThatCannotBeReadSoundly)
{
    struct Case {
        const char* name;
        std::vector<int32_t> counts;
        std::vector<int32_t> indices;
        std::vector<uint32_t> uvIndices; // none when empty
        std::vector<float> laterPoints;  // a second point sample, read at 1 s
    };
    // In the first two cases the face sizes still add up to the number of indices, 2 + 3 = 5 and 0
    // + 4 + 3 = 7, so the total gives no ground for refusal. Valid point indices are 0 to 4, which
    // makes 5 the first one past the end.
    const Case cases[] = {
        {"a face of two corners", {2, 3}, {0, 1, 1, 4, 2}, {}, {}},
        {"a face of no corner", {0, 4, 3}, kIndices, {}, {}},
        {"an index past the points", kCounts, {0, 1, 2, 3, 1, 5, 2}, {}, {}},
        {"a negative index", kCounts, {0, 1, 2, 3, 1, -1, 2}, {}, {}},
        {"indices short of the counts", kCounts, {0, 1, 2, 3, 1, 4}, {}, {}},
        {"a texture index past its values", kCounts, kIndices, {0, 1, 2, 3, 0, 1, 2}, {}},
        {"points that change count", kCounts, kIndices, {}, {0, 0, 0, 1, 0, 0, 1, 1, 0, 0, 1, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<std::vector<float>> points = {kPoints};
        // The later sample has four points, so face index 4, valid in the first sample, has no
        // point at 1 s.
        if (!c.laterPoints.empty())
            points.push_back(c.laterPoints);
        Writer::Object top;
        Writer::Object& mesh = top.Add(Mesh("mesh", points, c.counts, c.indices));
        if (!c.uvIndices.empty())
            AddUVs(mesh, {0, 0, 1, 0, 1, 1}, c.uvIndices);
        EXPECT_EQ(mConverter.CreateMesh(Object(Writer().Write(top), "mesh"), mScene, false, 1.0), nullptr);
        // A null result alone would not reveal a mesh that was begun and left in the scene, so the
        // scene's meshes are counted too.
        EXPECT_EQ(CountOf(mScene, VykMesh::ClassId), 0);
    }
    // Through the import: the node stays without a mesh.
    Writer::Object top;
    top.Add(Mesh("mesh", {kPoints}, {2, 3}, {0, 1, 1, 4, 2}));
    VykAlembicArchive archive(true);
    // The import as a whole succeeds: the damaged mesh costs its node the geometry, not the scene
    // its node.
    ASSERT_TRUE(Import(archive, Writer().Write(top)));
    ASSERT_EQ(mScene->GetRootNode()->GetChildCount(), 1);
    EXPECT_EQ(mScene->GetRootNode()->GetChild(0)->GetNodeAttribute(), nullptr);
    EXPECT_EQ(CountOf(mScene, VykMesh::ClassId), 0);

    // A caller's node gets the mesh of a sound object.
    Writer::Object sound;
    sound.Add(Mesh("mesh", {kPoints}, kCounts, kIndices));
    VykNode* node = VykNode::Create(mScene, "node");
    archive.ImportMesh(node, Object(Writer().Write(sound), "mesh"), mScene, 0.0);
    ASSERT_NE(node->GetMesh(), nullptr);
    EXPECT_EQ(node->GetMesh()->GetPolygonCount(), 2);
}

// Reads counts and then floats into a caller's buffer, without building a mesh. The element count
// passed to a read has to equal the stored one: 4 for 5 points, 5 for 7 normals and even the
// larger 7 for 3 UVs are turned down.
TEST_F(AlembicMeshImport, ReadsCountsAndSamplesAsFloats)
{
    Writer::Object top;
    Writer::Object& mesh = top.Add(Mesh("mesh", {kPoints, std::vector<float>(15, 7.0f)}, kCounts, kIndices));
    AddNormals(mesh, Normals(7), "fvr");
    AddUVs(mesh, {0, 0, 1, 0, 1, 1}, {0, 1, 2, 0, 1, 2, 0});
    top.Add(Xform("xf", {Translation(1, 2, 3)}));
    const vykabc::IObject object = Object(Writer().Write(top), "mesh");
    uint32_t count = 0;
    EXPECT_TRUE(mConverter.GetPositionCount(object, count));
    EXPECT_EQ(count, 5u);
    EXPECT_TRUE(mConverter.GetNormalCount(object, count));
    EXPECT_EQ(count, 7u);
    EXPECT_TRUE(mConverter.GetUVCount(object, count));
    // Seven indices refer to three stored pairs; the count is that of the pairs.
    EXPECT_EQ(count, 3u);
    // Taken from mArchive, because a second call of Object would replace the archive that object
    // belongs to.
    const vykabc::IObject xf = mArchive.getTop().getChild("xf");
    EXPECT_FALSE(mConverter.GetPositionCount(xf, count));
    // count still held 3 from the UVs, so the failing call has to write the 0.
    EXPECT_EQ(count, 0u);

    // Room for the largest read, 7 normals of 3 floats; 5 points fill 15 and 3 UVs fill 6.
    std::vector<float> floats(21);
    // The two times lie on either side of the middle between the samples: 0.4 s gives the first
    // and 0.6 s the second, with no blending.
    EXPECT_TRUE(mConverter.ReadPositions(object, floats.data(), 5, false, 0.4));
    EXPECT_EQ(std::vector<float>(floats.begin(), floats.begin() + 15), kPoints);
    EXPECT_TRUE(mConverter.ReadPositions(object, floats.data(), 5, false, 0.6));
    EXPECT_EQ(std::vector<float>(floats.begin(), floats.begin() + 15), std::vector<float>(15, 7.0f));
    EXPECT_FALSE(mConverter.ReadPositions(object, floats.data(), 4, false, 0.0));
    EXPECT_FALSE(mConverter.ReadPositions(object, nullptr, 5, false, 0.0));
    EXPECT_FALSE(mConverter.ReadPositions(xf, floats.data(), 5, false, 0.0));
    EXPECT_TRUE(mConverter.ReadNormals(object, floats.data(), 7, false, 0.0));
    EXPECT_EQ(std::vector<float>(floats.begin(), floats.end()), Normals(7));
    EXPECT_FALSE(mConverter.ReadNormals(object, floats.data(), 5, false, 0.0));
    EXPECT_TRUE(mConverter.ReadUVs(object, floats.data(), 3, true, 0.0));
    EXPECT_EQ(std::vector<float>(floats.begin(), floats.begin() + 6), std::vector<float>({0, 0, 1, 0, 1, 1}));
    EXPECT_FALSE(mConverter.ReadUVs(object, floats.data(), 7, false, 0.0));
}

} // namespace vyk_alembic_mesh_import_test
