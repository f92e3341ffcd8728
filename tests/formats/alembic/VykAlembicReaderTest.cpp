// The reader plug-in through the importer: the shared fixtures, messages,
// registration and the reader's own life.
#include "tests/support/alembic/VykAlembicSceneBuilders.h"

#include "vyksdk/scene/animation/VykAnimLayer.h"
#include "vyksdk/scene/animation/VykAnimStack.h"
#include "vyksdk/io/VykFormatRegistry.h"
#include "vyksdk/io/VykImporter.h"
#include "vyksdk/formats/alembic/VykAlembicReader.h"
#include "components/alembic/geom/VykAbcPolyMesh.h"
#include "vyksdk/foundation/VykStatus.h"
#include "vyksdk/scene/geometry/VykCache.h"
#include "vyksdk/scene/geometry/VykDeformer.h"
#include "vyksdk/scene/geometry/VykLayer.h"
#include "vyksdk/scene/geometry/VykLayerElement.h"
#include "vyksdk/scene/geometry/VykLayerElementArray.h"
#include "vyksdk/scene/geometry/VykMesh.h"
#include "vyksdk/scene/materials/VykSurfaceMaterial.h"
#include "vyksdk/scene/nodes/VykNode.h"
#include "vyksdk/scene/document/VykDocument.h"

#include "tests/support/VykFinishesWithin.h"
#include "tests/support/VykTestTempFolder.h"

#include <chrono>
#include <filesystem>

namespace vyk_alembic_reader_test {

using namespace vyk_alembic_builders;

// Exercises the Alembic reader at three depths: through VykImporter, through VykAlembicArchive and
// directly as a VykAlembicReader. Whole imports go through ImportFile, which initializes an
// importer, imports into the test's scene and keeps the final status and progress for the checks
// that follow. The largest test compares the imported mesh with the same file opened by the
// Alembic library itself. The others cover archive metadata, refusals, a reader's single open and
// the format registration, and end with a timed pass over the fixture folder.
const std::string kFixtures = VYK_TEST_DATA_DIR "/alembic/";

class AlembicReader : public SceneTest
{
protected:
    // Imports path through a new importer; the status and the percentages
    // the progress reported are kept.
    bool ImportFile(const std::string& path)
    {
        VykImporter* importer = VykImporter::Create(mManager, "importer");
        // Emptied for each import, so that the first entry is the first report of the latest one.
        mPercents.clear();
        importer->SetProgressCallback(
            [](void* data, float percent, const char*) {
                // The lambda captures nothing and reaches mPercents through the data pointer
                // registered with it.
                static_cast<std::vector<float>*>(data)->push_back(percent);
                return true;
            },
            &mPercents);
        bool imported = importer->Initialize(path.c_str());
        // Import runs only after a successful Initialize; otherwise the status below is the one
        // the failed start left.
        imported = imported && importer->Import(mScene);
        // Copied before Destroy, since the status is read from the importer.
        mStatus = importer->GetStatus();
        importer->Destroy();
        return imported;
    }

    VykStatus mStatus;
    std::vector<float> mPercents;
};

// Takes a file with one transform and one mesh below it, checks fixed figures first and then each
// point, face and normal against the stored data.
TEST_F(AlembicReader, ImportsSuzanne)
{
    ASSERT_TRUE(ImportFile(kFixtures + "suzanne.abc"));
    VykNode* root = mScene->GetRootNode();
    ASSERT_EQ(root->GetChildCount(), 1);
    VykNode* suzanne = root->GetChild(0);
    EXPECT_STREQ(suzanne->GetName(), "Suzanne");
    VykDouble3 value;
    for (const char* name : {"Lcl Translation", "Lcl Rotation"}) {
        ASSERT_TRUE(suzanne->FindProperty(name).Get(value));
        EXPECT_EQ(Values(value), Values(VykDouble3(0, 0, 0))) << name;
        // A property without a curve node is constant, so the transform must not have been given
        // animation.
        EXPECT_EQ(suzanne->FindProperty(name).GetCurveNode(), nullptr) << name;
    }
    ASSERT_TRUE(suzanne->FindProperty("Lcl Scaling").Get(value));
    EXPECT_EQ(Values(value), Values(VykDouble3(1, 1, 1)));
    EXPECT_EQ(suzanne->FindProperty("Lcl Scaling").GetCurveNode(), nullptr);

    ASSERT_EQ(suzanne->GetChildCount(), 1);
    VykNode* shape = suzanne->GetChild(0);
    EXPECT_STREQ(shape->GetName(), "SuzanneShape");
    EXPECT_EQ(shape->GetChildCount(), 0);
    VykMesh* mesh = shape->GetMesh();
    ASSERT_NE(mesh, nullptr);
    ASSERT_EQ(mesh->GetControlPointsCount(), 507);
    EXPECT_EQ(mesh->GetControlPoints()[0], VykVector4(0.4375f, 0.1640625f, 0.765625f, 1.0));
    ASSERT_EQ(mesh->GetPolygonCount(), 500);
    EXPECT_EQ(mesh->GetPolygonVertexCount(), 1968);
    int quads = 0, triangles = 0;
    // Each comparison adds 1 or 0. The expected figures agree with one another: 468 quads and 32
    // triangles make 500 faces, and 468 x 4 + 32 x 3 = 1968 corners.
    for (int p = 0; p < 500; ++p) {
        quads += mesh->GetPolygonSize(p) == 4;
        triangles += mesh->GetPolygonSize(p) == 3;
    }
    EXPECT_EQ(quads, 468);
    EXPECT_EQ(triangles, 32);
    EXPECT_EQ((std::vector<int>{mesh->GetPolygonVertex(0, 0), mesh->GetPolygonVertex(0, 1),
                                mesh->GetPolygonVertex(0, 2), mesh->GetPolygonVertex(0, 3)}),
              (std::vector<int>{46, 0, 2, 44}));

    // Every point, face and normal against the file itself.
    vykabc::IFactory factory;
    // The file is opened a second time with the library, so the expected values do not pass
    // through the importer.
    const vykabc::IArchive archive = factory.getArchive(kFixtures + "suzanne.abc");
    const vykabc::IPolyMesh stored(archive.getTop().getChild("Suzanne").getChild("SuzanneShape"));
    vykabc::IPolyMeshSchema::Sample sample;
    ASSERT_TRUE(stored.getSchema().get(sample));
    for (int i = 0; i < 507; ++i) {
        const Imath::V3f& p = sample.getPositions()[i];
        ASSERT_EQ(mesh->GetControlPoints()[i], VykVector4(p.x, p.y, p.z, 1.0)) << i;
    }
    size_t first = 0;
    for (int f = 0; f < 500; ++f) {
        const int n = sample.getFaceCounts()[f];
        ASSERT_EQ(mesh->GetPolygonSize(f), n);
        // Each face is reversed on import. With n = 4, corners k = 0 to 3 read the stored
        // positions first + 3 down to first; the face checked above as 46, 0, 2, 44 is therefore
        // stored as 44, 2, 0, 46. Afterwards first moves on by n to the next face.
        for (int k = 0; k < n; ++k)
            ASSERT_EQ(mesh->GetPolygonVertex(f, k), sample.getFaceIndices()[first + size_t(n - 1 - k)]) << f;
        first += size_t(n);
    }
    vykabc::IN3fGeomParam::Sample normals;
    // getExpanded resolves indices, if the file has them, so the normals can be compared position
    // by position.
    ASSERT_TRUE(stored.getSchema().getNormalsParam().getExpanded(normals));
    ASSERT_EQ(mesh->GetLayerCount(), 1);
    VykLayerElementNormal* element = mesh->GetLayer(0)->GetNormals();
    ASSERT_NE(element, nullptr);
    EXPECT_EQ(mesh->GetElementNormalCount(), 1);
    // There is one normal for each of the 507 points, so the element is mapped by control point
    // and its values keep their stored order, untouched by the reversed faces.
    EXPECT_EQ(element->GetMappingMode(), eVykByControlPoint);
    EXPECT_EQ(element->GetReferenceMode(), eVykDirect);
    ASSERT_EQ(element->GetDirectArray().GetCount(), 507);
    for (int i = 0; i < 507; ++i) {
        const Imath::V3f& n = normals.getVals()[size_t(i)];
        ASSERT_EQ(element->GetDirectArray().GetAt(i), VykVector4(n.x, n.y, n.z, 1.0)) << i;
    }
    EXPECT_EQ(mesh->GetElementUVCount(), 0);
    EXPECT_EQ(shape->GetMaterialCount(), 0);
    EXPECT_EQ(mesh->GetDeformerCount(), 0);
    // Nothing moves in this file, so neither a deformer nor a cache is expected.
    EXPECT_EQ(CountOf(mScene, VykCache::ClassId), 0);
    EXPECT_EQ(CountOf(mScene, VykSurfaceMaterial::ClassId), 0);

    ASSERT_EQ(CountOf(mScene, VykAnimStack::ClassId), 1);
    VykAnimStack* stack = nullptr;
    // The stack is found by type and by name; its name is that of the file without the folder.
    for (int i = 0; i < mScene->GetRootProperty().GetSrcObjectCount(); ++i)
        if (VykObject* object = mScene->GetRootProperty().GetSrcObject(i);
            object->GetClassId().Is(VykAnimStack::ClassId) && std::string(object->GetName()) == "suzanne.abc")
            stack = static_cast<VykAnimStack*>(object);
    ASSERT_NE(stack, nullptr);
    // Without animation both ends of the span are zero.
    EXPECT_EQ(stack->GetLocalTimeSpan().GetStart(), VykTime(0));
    EXPECT_EQ(stack->GetLocalTimeSpan().GetStop(), VykTime(0));
    EXPECT_EQ(stack->GetReferenceTimeSpan().GetStop(), VykTime(0));
    ASSERT_EQ(stack->GetRootProperty().GetSrcObjectCount(), 1);
    EXPECT_STREQ(stack->GetRootProperty().GetSrcObject(0)->GetName(), "BaseLayer");
    // Total 6: one top child, two entries, two again for the transforms, one.
    ASSERT_FALSE(mPercents.empty());
    EXPECT_FLOAT_EQ(mPercents.front(), 100.0f / 6.0f);
}

// Opens the archive without importing a scene and reads its metadata. The number 10600 is 1.6.0 in
// the library's numeric form, 1 x 10000 + 6 x 100 + 0.
TEST_F(AlembicReader, ReadsSuzannesArchiveInformation)
{
    VykAlembicArchive archive(true);
    ASSERT_TRUE(archive.Open((kFixtures + "suzanne.abc").c_str(), 1));
    VykAlembicArchiveInfo info;
    archive.GetInfo(info);
    EXPECT_STREQ(info.applicationWriter.Buffer(), "Blender");
    EXPECT_STREQ(info.alembicVersion.Buffer(), "Alembic 1.6.0 (built Jul  2 2016 18:04:24)");
    EXPECT_EQ(info.apiVersion, 10600u);
    EXPECT_STREQ(info.dateWritten.Buffer(), "Tue Oct 11 02:06:20 2016");
    EXPECT_STREQ(info.userDescription.Buffer(), "untitled");
    EXPECT_EQ(archive.GetCoreType(), eVykAlembicOgawa);
}

// A refusal names the back end that was recognized, or Unknown, and ends with the path as it was
// given. The HDF5 file is recognized and still refused, since it is not a supported back end here.
TEST_F(AlembicReader, RefusesFilesItCannotReadWithTheirBackEnd)
{
    VykTestTempFolder temp;
    const std::string text = temp.WriteFile("text.abc", "not an archive, just text\n");
    struct Case {
        std::string path;
        const char* message;
    };
    const Case cases[] = {
        {kFixtures + "cube.abc", "Invalid or unsupported Alembic archive (HDF5)"},
        {kFixtures + "badver.abc", "Invalid or unsupported Alembic archive (Unknown)"},
        {text, "Invalid or unsupported Alembic archive (Unknown)"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        EXPECT_FALSE(ImportFile(c.path));
        EXPECT_EQ(mStatus.GetCode(), 1);
        EXPECT_EQ(mStatus.GetErrorString(), std::string(c.message) + ": " + c.path);
    }
    // Checked once after the loop, because the three imports share the scene and none may leave a
    // node in it.
    EXPECT_EQ(mScene->GetRootNode()->GetChildCount(), 0);
}

// Takes one reader through its life, in an order that matters: an open refused for its empty path
// does not use up the single open, a successful one does, and closing does not give it back.
TEST_F(AlembicReader, ReadsScenesOnlyAndOpensOnce)
{
    VykAlembicReader reader(mManager, 1);
    int major = 0, minor = 0, revision = 0;
    EXPECT_TRUE(reader.GetVersion(major, minor, revision));
    EXPECT_EQ(std::vector<int>({major, minor, revision}), std::vector<int>({1, 0, 0}));
    EXPECT_FALSE(reader.FileOpen(""));
    ASSERT_TRUE(reader.FileOpen((kFixtures + "suzanne.abc").c_str()));
    EXPECT_TRUE(reader.IsFileOpen());
    EXPECT_TRUE(reader.GetReadOptions(true));
    EXPECT_FALSE(reader.Read(nullptr));
    EXPECT_EQ(reader.GetStatus()->GetCode(), 1);
    EXPECT_STREQ(reader.GetStatus()->GetErrorString(), "Invalid document handle");
    // The error from the null document is cleared because the next check expects code 0: a
    // document that is not a scene is refused without an error.
    reader.GetStatus()->Clear();
    VykDocument* document = VykDocument::Create(mManager, "document");
    EXPECT_FALSE(reader.Read(document));
    EXPECT_EQ(reader.GetStatus()->GetCode(), 0);
    EXPECT_TRUE(reader.FileClose());
    EXPECT_TRUE(reader.FileClose());
    EXPECT_FALSE(reader.IsFileOpen());
    // This path opened before, so it is the reader's earlier use that makes the call fail; reading
    // after the close fails as well.
    EXPECT_FALSE(reader.FileOpen((kFixtures + "suzanne.abc").c_str()));
    EXPECT_FALSE(reader.Read(mScene));

    // Each reader keeps its own status.
    VykAlembicReader other(mManager, 1);
    EXPECT_FALSE(other.FileOpen((kFixtures + "badver.abc").c_str()));
    EXPECT_EQ(other.GetStatus()->GetCode(), 1);
    // Still 0 since the Clear above: neither the refused second open nor the read after closing
    // recorded an error, and the other reader's failure did not reach this one.
    EXPECT_EQ(reader.GetStatus()->GetCode(), 0);
    EXPECT_NE(reader.GetStatus(), other.GetStatus());
}

// The upper-case name shows that the extension is matched without regard to case. Asking for a
// writer with the same extension finds none.
TEST_F(AlembicReader, IsRegisteredAsAReaderWithoutWriter)
{
    VykFormatRegistry registry;
    int reader = -1;
    ASSERT_TRUE(registry.DetectReaderFileFormat("scene.ABC", reader));
    EXPECT_STREQ(registry.GetReaderFormatDescription(reader), "Alembic ABC (*.abc)");
    EXPECT_STREQ(registry.GetReaderFormatExtension(reader), "abc");
    int writer = -1;
    EXPECT_FALSE(registry.DetectWriterFileFormat("scene.abc", writer));
}

// Every other shared fixture is refused with the message or imports what is
// valid, and none makes the reader hang.
TEST_F(AlembicReader, ImportsOrRefusesEveryFixtureQuickly)
{
    for (const auto& entry : std::filesystem::directory_iterator(kFixtures)) {
        SCOPED_TRACE(entry.path().string());
        // Each file gets its own scene and reader: a reader opens once, and content from one
        // fixture must not mix with the next.
        VykScene* scene = VykScene::Create(mManager, "fixture");
        VykAlembicReader reader(mManager, 1);
        bool opened = false, read = false;
        // The timed block just stores its two results, which are judged after it returns.
        VykFinishesWithin(std::chrono::seconds(30), entry.path().c_str(), [&] {
            opened = reader.FileOpen(entry.path().string().c_str());
            read = opened && reader.Read(scene);
        });
        if (opened) {
            // A file that opens must also read; failing between the two is not an accepted
            // outcome.
            EXPECT_TRUE(read);
        } else {
            EXPECT_EQ(reader.GetStatus()->GetCode(), 1);
            // With position 0, rfind can match only at the start, so a result of 0 means the text
            // begins with this prefix. The back end and path that follow it differ between files.
            EXPECT_EQ(std::string(reader.GetStatus()->GetErrorString()).rfind("Invalid or unsupported Alembic archive", 0),
                      0u);
        }
        scene->Destroy(true);
    }
}

} // namespace vyk_alembic_reader_test
