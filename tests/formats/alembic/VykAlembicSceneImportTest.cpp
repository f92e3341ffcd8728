// Scene import of archives from the tests' writer: hierarchy, winding,
// face-varying data, timing, deformers and the cache that plays them.
#include "tests/support/alembic/VykAlembicSceneBuilders.h"

#include "vyksdk/scene/animation/VykAnimCurveNode.h"
#include "vyksdk/scene/animation/VykAnimStack.h"
#include "components/alembic/archive/VykAlembicObject.h"
#include "vyksdk/scene/geometry/VykCache.h"
#include "vyksdk/scene/geometry/VykLayer.h"
#include "vyksdk/scene/geometry/VykLayerElement.h"
#include "vyksdk/scene/geometry/VykLayerElementArray.h"
#include "vyksdk/scene/geometry/VykMesh.h"
#include "vyksdk/scene/geometry/VykVertexCacheDeformer.h"
#include "vyksdk/scene/nodes/VykNode.h"

#include "tests/support/VykTestTempFolder.h"

namespace vyk_alembic_scene_import_test {

using namespace vyk_alembic_builders;

// Imports archives assembled by the tests and checks the resulting scene as a whole.
// HierarchyArchive supplies one archive with moving, still and grouped meshes. One test imports it
// from memory and examines nodes, corner data, deformers and timing; another writes it to disk so
// that the imported cache can open it and play the points, with Moved giving the expected
// positions. The remaining tests cover transforms baked into the points when the hierarchy is left
// out, and an archive without objects.
constexpr double kFrame = 1.0 / 24.0;

const std::vector<float> kQuadAndTriangle = {0, 0, 0, 1, 0, 0, 1, 1, 0, 0, 1, 0, 2, 0, 0};
const std::vector<int32_t> kCounts = {4, 3};
const std::vector<int32_t> kIndices = {0, 1, 2, 3, 1, 4, 2};

// Works on a copy, so the shared constant stays as it is. The step of 3 visits the x of each
// point: with dx = 0.5 the point (1, 0, 0) becomes (1.5, 0, 0).
std::vector<float> Moved(std::vector<float> points, float dx)
{
    for (size_t i = 0; i < points.size(); i += 3)
        points[i] += dx;
    return points;
}

// "/xf" (a transform moving along X at 1/24 s and 2/24 s) holding "mesh"
// (moving points, face-varying normals and UVs) and "still" (one sample);
// "/grp" (a plain group) holding "loose".
std::string HierarchyArchive()
{
    Writer writer;
    // A step of 1/24 s with the first sample at 1/24 s puts the second at 2/24 s. No sample lies
    // at time 0, which the checks of the time span rely on.
    const uint32_t frames = writer.AddSampling(kFrame, {kFrame});
    Writer::Object top;
    Writer::Object& xf = top.Add(Xform("xf", {Translation(0, 0, 0), Translation(1, 0, 0)}, frames));
    Writer::Object& mesh = xf.Add(Mesh("mesh", {kQuadAndTriangle, Moved(kQuadAndTriangle, 0.5f)}, kCounts, kIndices,
                                       frames));
    std::vector<float> normals;
    // The x of each normal is its stored corner number, so a normal met on the imported mesh tells
    // which corner it came from.
    for (int corner = 0; corner < 7; ++corner)
        normals.insert(normals.end(), {float(corner), 10.0f, 20.0f});
    AddNormals(mesh, normals, "fvr");
    AddUVs(mesh, {0, 0, 1, 0, 1, 1}, {0, 1, 2, 0, 2, 1, 0});
    xf.Add(Mesh("still", {kQuadAndTriangle}, kCounts, kIndices));
    Writer::Object& group = top.Add({"grp", "", {}, {}});
    group.Add(Mesh("loose", {kQuadAndTriangle}, kCounts, kIndices));
    // It has to be this writer, as it holds the sampling that frames refers to.
    return writer.Write(top);
}

// Searches direct children and returns the first match, or null when there is none. Callers that
// chain a call onto the result depend on the child being there.
VykNode* ChildNamed(VykNode* parent, const char* name)
{
    for (int i = 0; i < parent->GetChildCount(); ++i)
        if (std::string(parent->GetChild(i)->GetName()) == name)
            return parent->GetChild(i);
    return nullptr;
}

using AlembicSceneImport = SceneTest;

// Follows each kind of object through one import: the moving mesh gets a deformer, the still one
// below the transform takes just its timing, and the one in the plain group gets neither.
TEST_F(AlembicSceneImport, KeepsTheHierarchyAndReversesFacesWithTheirCornerData)
{
    VykAlembicArchive archive(true);
    ASSERT_TRUE(Import(archive, HierarchyArchive(), "/data/anim.abc"));
    VykNode* root = mScene->GetRootNode();
    ASSERT_EQ(root->GetChildCount(), 2);
    VykNode* xf = ChildNamed(root, "xf");
    ASSERT_NE(xf, nullptr);
    // The plain group makes no node: its mesh hangs from the root.
    EXPECT_NE(ChildNamed(root, "loose"), nullptr);
    ASSERT_EQ(xf->GetChildCount(), 2);
    VykMesh* mesh = ChildNamed(xf, "mesh")->GetMesh();
    ASSERT_NE(mesh, nullptr);
    ASSERT_EQ(mesh->GetPolygonCount(), 2);
    // The faces are stored as 0, 1, 2, 3 and 1, 4, 2, and both come out reversed.
    EXPECT_EQ(std::vector<int>({mesh->GetPolygonVertex(0, 0), mesh->GetPolygonVertex(0, 1),
                                mesh->GetPolygonVertex(0, 2), mesh->GetPolygonVertex(0, 3)}),
              std::vector<int>({3, 2, 1, 0}));
    EXPECT_EQ(std::vector<int>({mesh->GetPolygonVertex(1, 0), mesh->GetPolygonVertex(1, 1),
                                mesh->GetPolygonVertex(1, 2)}),
              std::vector<int>({2, 4, 1}));

    // Each corner keeps the normal and UV authored for its geometric corner.
    VykLayerElementNormal* normals = mesh->GetLayer(0)->GetNormals();
    ASSERT_NE(normals, nullptr);
    EXPECT_EQ(normals->GetMappingMode(), eVykByPolygonVertex);
    EXPECT_EQ(normals->GetReferenceMode(), eVykIndexToDirect);
    VykLayerElementUV* uvs = mesh->GetElementUV("uv");
    ASSERT_NE(uvs, nullptr);
    EXPECT_EQ(uvs->GetMappingMode(), eVykByPolygonVertex);
    EXPECT_EQ(uvs->GetReferenceMode(), eVykIndexToDirect);
    const std::vector<uint32_t> storedUvIndices = {0, 1, 2, 0, 2, 1, 0};
    const std::vector<VykVector2> uvValues = {VykVector2(0, 0), VykVector2(1, 0), VykVector2(1, 1)};
    ASSERT_EQ(normals->GetIndexArray().GetCount(), 7);
    ASSERT_EQ(uvs->GetIndexArray().GetCount(), 7);
    // Leads each imported corner back to its stored one through the normal's index; point, normal
    // and UV must agree there. For p = 4, the triangle's first corner is point 2 and its index is
    // 6: kIndices[6] is 2, the normal is (6, 10, 20), and stored UV index 0 gives (0, 0).
    for (int p = 0; p < 7; ++p) {
        const int polygon = p < 4 ? 0 : 1;
        const int point = mesh->GetPolygonVertex(polygon, p < 4 ? p : p - 4);
        const int stored = normals->GetIndexArray().GetAt(p);
        EXPECT_EQ(kIndices[size_t(stored)], point) << p;
        EXPECT_EQ(normals->GetDirectArray().GetAt(stored), VykVector4(stored, 10, 20, 1)) << p;
        const VykVector2 uv = uvs->GetDirectArray().GetAt(uvs->GetIndexArray().GetAt(p));
        EXPECT_EQ(uv, uvValues[storedUvIndices[size_t(stored)]]) << p;
    }

    // Deformers for the moving points only, all on the file's one cache.
    ASSERT_EQ(mesh->GetDeformerCount(), 1);
    VykVertexCacheDeformer* deformer = static_cast<VykVertexCacheDeformer*>(mesh->GetDeformer(0));
    EXPECT_STREQ(deformer->GetName(), "mesh");
    // The channel is the object's full path followed by the property in brackets, the same form
    // the cache is later asked for.
    EXPECT_STREQ(deformer->ChannelName.GetString().Buffer(), "/xf/mesh[P]");
    EXPECT_EQ(deformer->Type.GetInt(), 0);
    EXPECT_TRUE(deformer->Active.GetBool());
    VykCache* cache = deformer->GetCache();
    ASSERT_NE(cache, nullptr);
    EXPECT_STREQ(cache->GetName(), "anim.abcCache");
    EXPECT_EQ(cache->GetCacheFileFormat(), VykCache::eAlembic);
    EXPECT_STREQ(cache->CacheFileAbsolute.GetString().Buffer(), "/data/anim.abc");
    EXPECT_EQ(CountOf(mScene, VykCache::ClassId), 1);
    // The mesh counts as animated further down because its parent moves, but its own points have a
    // single sample, so there is nothing for a deformer to play.
    EXPECT_EQ(ChildNamed(xf, "still")->GetMesh()->GetDeformerCount(), 0);

    // Timing: the transform's samples give the span; the one-sample mesh
    // takes its timing from the moving transform above it.
    VykAlembicObjectEntry* still = nullptr;
    vykabc::IObject stillObject;
    ASSERT_TRUE(archive.GetObjectAt(2, stillObject));
    ASSERT_TRUE(archive.FindEntry(stillObject, still));
    EXPECT_EQ(stillObject.getFullName(), "/xf/still");
    EXPECT_TRUE(still->IsAnimated());
    // The mesh stores one sample; the count of two is the transform's.
    EXPECT_EQ(still->GetSampleCount(), 2u);
    VykTime first, last;
    first.SetSecondDouble(kFrame);
    last.SetSecondDouble(2 * kFrame);
    EXPECT_EQ(still->GetStartTime(), first);
    EXPECT_EQ(still->GetEndTime(), last);
    VykAlembicObjectEntry* loose = archive.GetEntry(3);
    EXPECT_FALSE(loose->IsAnimated());
    EXPECT_EQ(loose->GetStartTime(), VykTime(0));
    EXPECT_EQ(loose->GetEndTime(), VykTime(0));

    VykAnimStack* stack = nullptr;
    for (int i = 0; i < mScene->GetRootProperty().GetSrcObjectCount(); ++i)
        if (mScene->GetRootProperty().GetSrcObject(i)->GetClassId().Is(VykAnimStack::ClassId))
            stack = static_cast<VykAnimStack*>(mScene->GetRootProperty().GetSrcObject(i));
    ASSERT_NE(stack, nullptr);
    EXPECT_STREQ(stack->GetName(), "anim.abc");
    // The stack starts at 0 although the first sample lies at 1/24 s; its end is the last sample.
    EXPECT_EQ(stack->GetLocalTimeSpan().GetStart(), VykTime(0));
    EXPECT_EQ(stack->GetLocalTimeSpan().GetStop(), last);
    // The transform moves along X: its translation stays animated.
    EXPECT_NE(xf->FindProperty("Lcl Translation").GetCurveNode(), nullptr);
    EXPECT_EQ(xf->FindProperty("Lcl Rotation").GetCurveNode(), nullptr);
}

// The archive goes to disk because the cache that the import makes refers to its file by path and
// opens it for reading here.
TEST_F(AlembicSceneImport, PlaysTheArchivesPointsThroughTheImportedCache)
{
    VykTestTempFolder temp;
    const std::string path = temp.WriteFile("anim.abc", HierarchyArchive());
    VykAlembicArchive archive(true);
    ASSERT_TRUE(archive.Open(path.c_str(), 1));
    ASSERT_TRUE(archive.ImportScene(mScene));
    VykMesh* mesh = ChildNamed(ChildNamed(mScene->GetRootNode(), "xf"), "mesh")->GetMesh();
    VykCache* cache = static_cast<VykVertexCacheDeformer*>(mesh->GetDeformer(0))->GetCache();
    ASSERT_TRUE(cache->OpenFileForRead());
    const int channel = cache->GetChannelIndex("/xf/mesh[P]");
    ASSERT_GE(channel, 0);
    // Asking for the same name again returns the same index and, as the count of 1 below shows,
    // adds no second channel.
    EXPECT_EQ(cache->GetChannelIndex("/xf/mesh[P]"), channel);
    VykString name;
    EXPECT_TRUE(cache->GetChannelName(channel, name));
    EXPECT_STREQ(name.Buffer(), "P");
    EXPECT_EQ(cache->GetChannelCount(), 1);
    unsigned int samples = 0;
    EXPECT_TRUE(cache->GetChannelSampleCount(channel, samples));
    EXPECT_EQ(samples, 2u);
    VykTime start, stop;
    ASSERT_TRUE(cache->GetAnimationRange(channel, start, stop));
    EXPECT_NEAR(start.GetSecondDouble(), kFrame, 1e-8);
    EXPECT_NEAR(stop.GetSecondDouble(), 2 * kFrame, 1e-8);
    struct Case {
        double seconds;
        float dx; // of the nearest sample
    };
    // Times outside the samples take the nearer end, and times between them the nearest sample
    // without blending: 1.4 frames is closer to the sample at 1 frame, 1.6 frames to the one at 2.
    for (const Case& c : {Case{0.0, 0.0f}, Case{kFrame * 1.4, 0.0f}, Case{kFrame * 1.6, 0.5f}, Case{9.0, 0.5f}}) {
        SCOPED_TRACE(c.seconds);
        VykTime time;
        time.SetSecondDouble(c.seconds);
        std::vector<float> points(15);
        // This overload fills the caller's buffer and is given a number of points, 5. The one
        // below hands out a buffer and reports a number of floats, 5 x 3 = 15.
        ASSERT_TRUE(cache->Read(channel, time, points.data(), 5));
        EXPECT_EQ(points, Moved(kQuadAndTriangle, c.dx));
        float* buffer = nullptr;
        unsigned int count = 0;
        ASSERT_TRUE(cache->Read(&buffer, count, time, unsigned(channel)));
        ASSERT_EQ(count, 15u);
        EXPECT_EQ(std::vector<float>(buffer, buffer + 15), Moved(kQuadAndTriangle, c.dx));
    }
    std::vector<float> points(15);
    // Four points do not match the five stored ones, so the read is refused.
    EXPECT_FALSE(cache->Read(channel, VykTime(0), points.data(), 4));
    // Without brackets the whole name is the object: a channel with no record.
    const int bare = cache->GetChannelIndex("/xf/mesh");
    ASSERT_GE(bare, 0);
    EXPECT_NE(bare, channel);
    EXPECT_FALSE(cache->Read(bare, VykTime(0), points.data(), 5));
    // A path without an object gives -1, unlike the bare name above, which gets a channel that
    // cannot be read.
    EXPECT_EQ(cache->GetChannelIndex("/nothing[P]"), -1);
    EXPECT_TRUE(cache->CloseFile());
}

// With the hierarchy off, the product of both transforms goes into the mesh's points, and the mesh
// hangs directly from the root. The same product is then compared with VykAlembicGetWorldMatrix at
// three levels.
TEST_F(AlembicSceneImport, BakesWorldTransformsWithoutTheHierarchy)
{
    // Outer T1 moves by (10, 0, 0); inner T2 scales by 2, moves by (0, 1, 0)
    // and has w = 2 in its last row, which divides the result.
    Imath::M44d inner(2, 0, 0, 0, 0, 2, 0, 0, 0, 0, 2, 0, 0, 1, 0, 2);
    Writer::Object top;
    Writer::Object& outer = top.Add(Xform("t1", {Translation(10, 0, 0)}));
    outer.Add(Xform("t2", {inner})).Add(Mesh("mesh", {kQuadAndTriangle}, kCounts, kIndices));
    const std::string bytes = Writer().Write(top);

    VykAlembicArchive archive(false);
    ASSERT_TRUE(Import(archive, bytes));
    // The mesh is the one entry; in this mode the two transforms have none of their own.
    EXPECT_EQ(archive.GetEntryCount(), 1);
    VykNode* node = ChildNamed(mScene->GetRootNode(), "mesh");
    ASSERT_NE(node, nullptr);
    VykMesh* mesh = node->GetMesh();
    ASSERT_EQ(mesh->GetControlPointsCount(), 5);
    // Vectors are rows here, so the inner matrix stands on the left and is applied first. Point
    // (1, 0, 0) becomes (2, 1, 0) with w = 2, the outer translation times that w adds 20 to x, and
    // dividing (22, 1, 0) by 2 gives (11, 0.5, 0).
    const Imath::M44d world = inner * Translation(10, 0, 0);
    for (int i = 0; i < 5; ++i) {
        const Imath::V3d p(kQuadAndTriangle[size_t(3 * i)], kQuadAndTriangle[size_t(3 * i + 1)],
                           kQuadAndTriangle[size_t(3 * i + 2)]);
        Imath::V3d q;
        world.multVecMatrix(p, q); // divides by w
        // The expected position is worked out in double and rounded to float at the end; the
        // comparison is exact.
        EXPECT_EQ(mesh->GetControlPoints()[i], VykVector4(float(q.x), float(q.y), float(q.z), 1.0)) << i;
    }
    EXPECT_EQ(mesh->GetControlPoints()[1], VykVector4(11, 0.5, 0, 1));

    vykabc::IObject object;
    ASSERT_TRUE(archive.GetObjectAt(0, object));
    const Imath::M44d matrix = VykAlembicGetWorldMatrix(object, 0.0);
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c)
            EXPECT_EQ(matrix[r][c], world[r][c]);
    // The mesh adds no transform of its own, so its parent t2 has the same world matrix; one level
    // further up just the outer translation is left.
    EXPECT_EQ(VykAlembicGetWorldMatrix(object.getParent(), 0.0), world);
    EXPECT_EQ(VykAlembicGetWorldMatrix(object.getParent().getParent(), 0.0), Translation(10, 0, 0));
}

// An archive without objects is still a successful import: it makes no node and no cache, but one
// animation stack whose span runs from 0 to 0.
TEST_F(AlembicSceneImport, ImportsAnArchiveWithoutObjectsIntoAnEmptySpan)
{
    VykAlembicArchive archive(true);
    ASSERT_TRUE(Import(archive, Writer().Write(Writer::Object())));
    EXPECT_EQ(mScene->GetRootNode()->GetChildCount(), 0);
    EXPECT_EQ(CountOf(mScene, VykCache::ClassId), 0);
    ASSERT_EQ(CountOf(mScene, VykAnimStack::ClassId), 1);
    // Looking by type is enough, since the count above has shown that there is just one stack.
    VykAnimStack* stack = static_cast<VykAnimStack*>(
        mScene->GetRootProperty().GetSrcObjectByCriteria(VykCriteria::ObjectType(VykAnimStack::ClassId)));
    EXPECT_EQ(stack->GetLocalTimeSpan().GetStart(), VykTime(0));
    EXPECT_EQ(stack->GetLocalTimeSpan().GetStop(), VykTime(0));
    // The same archive has just been imported into a scene, so here it is the null scene that
    // makes the call fail.
    EXPECT_FALSE(archive.ImportScene(nullptr));
}

} // namespace vyk_alembic_scene_import_test
