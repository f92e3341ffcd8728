// The whole scene an import leaves, pinned: the shared 3DS files and one made
// file (a material with two maps, one with one map, a plain one, a mesh of
// mixed materials, a uniform one, one without texture vertices, one whose
// node record has an instance name, lights and a camera) import, with the default options
// and with Filter and Smoothgroup off, into scenes whose dump equals the
// stored one in tests/data/3ds/scenes/. VYK_WRITE_3DS_SCENES=1 rewrites the
// stored dumps (after a change that is meant to change the scenes).
#include "tests/formats/3ds/Vyk3dsReaderTestFiles.h"
#include "tests/formats/3ds/Vyk3dsReaderTestScene.h"
#include "tests/support/VykSceneDump.h"
#include "tests/support/VykTestTempFolder.h"

#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <utility>
#include <vector>

namespace vyk_3ds_reader_test {

class Vyk3dsSceneDumpTest : public Vyk3dsImportTest
{
protected:
    // Imports the file twice (defaults; Filter and Smoothgroup off) and
    // compares both dumps with the stored one of that name.
    void Check(const std::string& path, const std::string& folder, const std::string& stored)
    {
        std::string dump;
        for (const bool defaults : {true, false}) {
            TearDown();
            SetUp();
            if (!defaults) {
                SetOption("Filter", false);
                SetOption("Smoothgroup", false);
            }
            EXPECT_TRUE(Import(path)) << path << ": " << mStatus.GetErrorString();
            dump += defaults ? "== defaults\n" : "== Filter and Smoothgroup off\n";
            dump += vyk_scene_dump::DumpScene(mScene, folder);
        }
        const std::string storedPath = k3dsData + "scenes/" + stored + ".txt";
        const char* rewrite = std::getenv("VYK_WRITE_3DS_SCENES");
        if (rewrite && std::string(rewrite) == "1") {
            std::ofstream(storedPath, std::ios::binary) << dump;
            return;
        }
        std::ifstream in(storedPath, std::ios::binary);
        ASSERT_TRUE(in.good()) << storedPath;
        std::stringstream expected;
        expected << in.rdbuf();
        ExpectSameLines(expected.str(), dump, stored);
    }

    // Meshes of mixed materials (first, second and "plain"; faces 7 and 8 of
    // "mixed" in no group), a uniform one, one without texture vertices
    // ("bare"), one with two node records, and their nodes.
    static void AddMixedMeshes(Vyk3dsTestFile& file, const char* first, const char* second)
    {
        Tk3dsMesh* mixed = file.Mesh("mixed", 12, 10, true, true);
        for (int f = 0; f < 10; ++f)
            mixed->smoothGroups[f] = 1u << (f % 3);
        Vyk3dsTestFile::Groups(mixed, {{first, {0, 1, 2}}, {second, {3, 4, 9}}, {"plain", {5, 6}}});
        Tk3dsMesh* uniform = file.Mesh("uniform", 6, 4, true);
        Vyk3dsTestFile::Groups(uniform, {{second, {0, 1, 2, 3}}});
        Tk3dsMesh* bare = file.Mesh("bare", 5, 3);
        Vyk3dsTestFile::Groups(bare, {{second, {0, 1}}, {"plain", {2}}});
        Tk3dsMesh* shared = file.Mesh("shared", 4, 2, true);
        Vyk3dsTestFile::Groups(shared, {{"plain", {0}}, {second, {1}}});
        file.MeshNode("mixed");
        file.MeshNode("uniform", "mixed");
        file.MeshNode("bare");
        // The second node record of the name replaces the first.
        file.MeshNode("shared");
        std::strcpy(file.MeshNode("shared", "bare")->instanceName, "again");
    }

    // Line by line, so that a difference names its place.
    static void ExpectSameLines(const std::string& expected, const std::string& actual, const std::string& label)
    {
        std::istringstream a(expected), b(actual);
        std::string lineA, lineB;
        for (int line = 1;; ++line) {
            const bool moreA = static_cast<bool>(std::getline(a, lineA));
            const bool moreB = static_cast<bool>(std::getline(b, lineB));
            if (!moreA && !moreB)
                break;
            ASSERT_EQ(moreA ? lineA : "<end>", moreB ? lineB : "<end>") << label << " line " << line;
        }
    }
};

TEST_F(Vyk3dsSceneDumpTest, SharedFilesImportIntoThePinnedScenes)
{
    for (const char* file : {"test1.3ds", "RotatingCube.3DS", "CameraRollAnimWithChildObject.3ds",
                             "cube_with_diffuse_texture.3DS"})
        Check(k3dsData + file, k3dsData, file);
}

// With the default options the keyframer's motion comes through at every
// frame as its keys give it, not only at the keys a fit keeps.
TEST_F(Vyk3dsSceneDumpTest, DefaultImportKeepsTheMotionAtEveryFrame)
{
    const std::string path = k3dsData + "CameraRollAnimWithChildObject.3ds";
    std::vector<VykAffineMatrix> exact;
    for (const bool defaults : {false, true}) {
        TearDown();
        SetUp();
        if (!defaults)
            SetOption("Filter", false);
        ASSERT_TRUE(Import(path)) << mStatus.GetErrorString();
        int sampled = 0;
        for (int n = 0; n < mScene->GetNodeCount(); ++n) {
            VykNode* node = mScene->GetNode(n);
            for (int frame = 0; frame <= 120; ++frame) {
                VykTime time;
                time.SetTime(0, 0, 0, frame, 0, VykTimeMode::Frames30);
                const VykAffineMatrix global = node->EvaluateGlobalTransform(time);
                if (!defaults) {
                    exact.push_back(global);
                    continue;
                }
                ASSERT_LT(static_cast<size_t>(sampled), exact.size());
                const VykAffineMatrix& want = exact[static_cast<size_t>(sampled++)];
                for (int r = 0; r < 4; ++r)
                    for (int c = 0; c < 4; ++c)
                        ASSERT_NEAR(global.Get(r, c), want.Get(r, c), 1e-6)
                            << node->GetName() << " at frame " << frame;
            }
        }
    }
}

TEST_F(Vyk3dsSceneDumpTest, MixedMaterialsImportIntoThePinnedScene)
{
    VykTestTempFolder folder("vyk3ds");
    Vyk3dsTestFile file;
    file.Material("twoMaps", "first.png", "second.png");
    file.Material("oneMap", "first.png");
    file.Material("plain");
    AddMixedMeshes(file, "twoMaps", "oneMap");
    file.Light("omni", false, 0.5f);
    file.Light("spot", true);
    file.Camera("camera");
    file.OmniNode("omni");
    file.SpotNode("spot", "mixed");
    file.CameraNode("camera");
    const std::string path = folder.PathOf("mixed.3ds");
    ASSERT_TRUE(file.Write(path));
    Check(path, folder.PathOf(""), "mixed");
}

// Into an empty scene the reader builds at once the materials the material
// converter would leave; a scene holding one more node takes the converter's
// way. Once that node is gone, both scenes must be the same.
TEST_F(Vyk3dsSceneDumpTest, MaterialsBuiltAtOnceEqualTheConvertedOnes)
{
    VykTestTempFolder folder("vyk3ds");
    Vyk3dsTestFile file;
    file.Material("oneMap", "first.png");
    file.Material("other", "second.png");
    file.Material("plain");
    file.Material("unused", "third.png");
    // "oneMap" only converting nodes hold; "other" and "plain" also "bare",
    // whose node keeps its materials as they are.
    AddMixedMeshes(file, "oneMap", "other");
    const std::string path = folder.PathOf("direct.3ds");
    ASSERT_TRUE(file.Write(path));
    for (const auto& [source, prefix] : {std::pair(path, folder.PathOf("")), std::pair(k3dsData + "test1.3ds", k3dsData),
                                         std::pair(k3dsData + "cube_with_diffuse_texture.3DS", k3dsData)}) {
        std::string dumps[2];
        for (int standBy = 0; standBy < 2; ++standBy) {
            TearDown();
            SetUp();
            VykNode* extra = standBy ? VykNode::Create(mScene, "standBy") : nullptr;
            EXPECT_TRUE(Import(source)) << source << ": " << mStatus.GetErrorString();
            if (extra)
                extra->Destroy();
            dumps[standBy] = vyk_scene_dump::DumpScene(mScene, prefix);
        }
        ExpectSameLines(dumps[1], dumps[0], source);
    }
}

} // namespace vyk_3ds_reader_test
