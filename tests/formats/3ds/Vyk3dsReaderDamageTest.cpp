// Damaged 3DS input ends with its status and without a crash; damage that
// is passed over leaves what can be imported, a refused file leaves nothing.
#include "tests/formats/3ds/Vyk3dsReaderTestFiles.h"
#include "tests/formats/3ds/Vyk3dsReaderTestScene.h"
#include "tests/support/VykTestTempFolder.h"

#include "vyksdk/formats/3ds/Vyk3dsReader.h"
#include "vyksdk/io/VykFormatRegistry.h"
#include "vyksdk/scene/document/VykDocument.h"

#include <fstream>
#include <functional>

namespace vyk_3ds_reader_test {

// What follows "File not read: <path>: " for a file the toolkit finds damaged.
constexpr const char* kInvalidData = "it is cut off or damaged, or it is not a 3DS file";

struct DamageCase
{
    const char* what;
    std::function<void(Vyk3dsTestFile&)> build;
    int code;            // status code after the import
    const char* message; // exact text, or null to skip
    int meshes;          // meshes with polygons afterwards
    int nodes;           // nodes below the import root
};

const DamageCase kDamageCases[] = {
    {"a face on vertex 300 of 200 refuses the file: no mesh or node of it stays",
     [](Vyk3dsTestFile& f) {
         f.Mesh("good", 10, 4);
         Tk3dsMesh* bad = f.Mesh("bad", 200, 5);
         bad->faces[3].vertexB = 300;
         f.Mesh("after", 10, 4);
     },
     4, kInvalidData, 0, 0},
    {"the same with smoothing groups: the split finds it first",
     [](Vyk3dsTestFile& f) {
         Tk3dsMesh* bad = f.Mesh("bad", 200, 5, false, true);
         bad->faces[4].vertexC = 300;
         f.Mesh("after", 10, 4, false, true);
     },
     4, kInvalidData, 0, 0},
    {"texture vertices shorter than the vertices read (0, 0) past their end",
     [](Vyk3dsTestFile& f) {
         Tk3dsMesh* mesh = f.Mesh("short", 12, 6, true);
         mesh->texVertexCount = 4;
     },
     0, "", 1, 1},
    {"material group faces past the face count are passed over",
     [](Vyk3dsTestFile& f) {
         f.Material("mat");
         Tk3dsMesh* mesh = f.Mesh("grouped", 12, 6);
         Vyk3dsTestFile::Groups(mesh, {{"mat", {0, 5, 6, 400}}, {"missing", {1}}});
     },
     0, "", 1, 1},
    {"parents naming each other keep one of them at the root",
     [](Vyk3dsTestFile& f) {
         f.Mesh("a", 4, 2);
         f.Mesh("b", 4, 2);
         f.MeshNode("a", "b");
         f.MeshNode("b", "a");
     },
     0, "", 2, 2},
    {"a node naming itself as parent",
     [](Vyk3dsTestFile& f) {
         f.Mesh("self", 4, 2);
         f.MeshNode("self", "self");
     },
     0, "", 1, 1},
};

TEST_F(Vyk3dsImportTest, DamagedInputEndsWithItsStatus)
{
    VykTestTempFolder folder("vyk3ds");
    for (const DamageCase& c : kDamageCases) {
        TearDown();
        SetUp();
        Vyk3dsTestFile file;
        c.build(file);
        const std::string path = folder.PathOf("damaged.3ds");
        ASSERT_TRUE(file.Write(path)) << c.what;
        EXPECT_EQ(Import(path), c.code == 0) << c.what;
        EXPECT_EQ(mStatus.GetCode(), c.code) << c.what << ": " << mStatus.GetErrorString();
        if (c.message && c.code != 0) {
            EXPECT_EQ(std::string(mStatus.GetErrorString()), "File not read: " + path + ": " + c.message) << c.what;
        }
        int meshes = 0;
        for (int i = 0; i < mScene->GetMemberCount<VykMesh>(); ++i)
            meshes += mScene->GetMember<VykMesh>(i)->GetPolygonCount() > 0 ? 1 : 0;
        EXPECT_EQ(meshes, c.meshes) << c.what;
        EXPECT_EQ(Figures(mScene).nodes, c.nodes) << c.what;
    }
}

TEST_F(Vyk3dsImportTest, ShortTextureVerticesReadZero)
{
    VykTestTempFolder folder("vyk3ds");
    Vyk3dsTestFile file;
    Tk3dsMesh* mesh = file.Mesh("short", 12, 6, true);
    mesh->texVertexCount = 4;
    const std::string path = folder.PathOf("short.3ds");
    ASSERT_TRUE(file.Write(path));
    ASSERT_TRUE(Import(path)) << mStatus.GetErrorString();
    const VykLayerElementUV* uv = mScene->GetMember<VykMesh>(0)->GetLayer(0)->GetUVs();
    ASSERT_NE(uv, nullptr);
    auto& direct = uv->GetDirectArray();
    // The six faces use vertices 0 to 7.
    ASSERT_EQ(direct.GetCount(), 8);
    EXPECT_EQ(direct.GetAt(3)[0], 3.0);
    EXPECT_EQ(direct.GetAt(3)[1], 0.5);
    EXPECT_EQ(direct.GetAt(4)[0], 0.0);
    EXPECT_EQ(direct.GetAt(7)[1], 0.0);
}

// Files the toolkit cannot load: the toolkit's error becomes code 1 and
// nothing is added to the scene.
TEST_F(Vyk3dsImportTest, UnreadableFilesEndWithCodeOne)
{
    VykTestTempFolder folder("vyk3ds");
    const struct
    {
        const char* what;
        std::string bytes; // null for a missing file
        bool exists;
    } cases[] = {
        {"missing", "", false},
        {"empty", "", true},
        {"a chunk header cut short", std::string("\x4d\x4d\x10\x00", 4), true},
        {"a chunk longer than the file", std::string("\x4d\x4d\x00\x01\x00\x00\x3d\x3d\x06\x00\x00\x00", 12), true},
    };
    for (const auto& c : cases) {
        TearDown();
        SetUp();
        const std::string path = folder.PathOf(std::string(c.what) + ".3ds");
        if (c.exists)
            std::ofstream(path, std::ios::binary) << c.bytes;
        // The reader straight, so that the importer's own checks do not answer
        // first. A missing file is refused at the open already.
        Vyk3dsReader reader(mManager, 0, &mStatus);
        reader.SetSettings(mSettings);
        EXPECT_EQ(reader.FileOpen(path.c_str()), c.exists) << c.what;
        EXPECT_FALSE(reader.Read(mScene)) << c.what;
        EXPECT_NE(mStatus.GetCode(), 0) << c.what;
        EXPECT_EQ(mScene->GetRootNode()->GetChildCount(), 0) << c.what;
        EXPECT_TRUE(reader.FileClose());
    }
}

TEST_F(Vyk3dsImportTest, DocumentsThatAreNotScenesAreRefused)
{
    Vyk3dsReader reader(mManager, 0, &mStatus);
    EXPECT_FALSE(reader.Read(nullptr));
    EXPECT_STREQ(mStatus.GetErrorString(), "Invalid document handle");
    VykDocument* document = VykDocument::Create(mManager, "document");
    EXPECT_FALSE(reader.Read(document));
    EXPECT_EQ(mStatus.GetCode(), 1);
    EXPECT_STREQ(mStatus.GetErrorString(), "Document not supported");
}

// The built-in row: a ".3ds" name (any letter case) finds the 3DS reader,
// which reports into the importer's status with the importer's settings.
TEST_F(Vyk3dsImportTest, TheRegistryCreatesTheReaderForThreeDsNames)
{
    const VykFormatRegistry* registry = mManager->GetIOPluginRegistry();
    int index = -1;
    ASSERT_TRUE(registry->DetectReaderFileFormat("scene.3DS", index));
    EXPECT_STREQ(registry->GetReaderFormatDescription(index), "Velmar 3DS (*.3ds)");
    EXPECT_TRUE(registry->IsBuiltInReader(index));
    VykImporter* importer = VykImporter::Create(mManager, "importer");
    ASSERT_TRUE(importer->Initialize((k3dsData + "test1.3ds").c_str(), -1, mSettings));
    VykFileReader* reader = registry->CreateReader(mManager, importer, index);
    ASSERT_NE(dynamic_cast<Vyk3dsReader*>(reader), nullptr);
    EXPECT_EQ(reader->GetStatus(), &importer->GetStatus());
    EXPECT_EQ(reader->GetSettings(), mSettings);
    delete reader;
    importer->Destroy();
}

} // namespace vyk_3ds_reader_test
