// Each shared 3DS file imported, exported again and checked: the written file
// holds the imported scene's counts for the second 3DS library and the
// general importer, and reads back with every node where it was at every frame.
#include "tests/formats/3ds/Vyk3dsReaderTestScene.h"
#include "tests/formats/3ds/Vyk3dsWriterTestSupport.h"
#include "vyksdk/scene/animation/VykAnimStack.h"
#include "vyksdk/formats/3ds/toolkit/Tk3dsMeshMotion.h"
#include "vyksdk/foundation/VykAffineMatrix.h"
#include "vyksdk/foundation/VykFileUtils.h"
#include "vyksdk/foundation/VykTimeSpan.h"
#include "vyksdk/scene/materials/VykTexture.h"

#include <cmath>
#include <set>

namespace vyk_3ds_reexport_test {

using vyk_3ds_reader_test::Figures;
using vyk_3ds_reader_test::SceneFigures;

class Vyk3dsReexport : public Vyk3dsWriterTest
{
protected:
    bool Import(const std::string& path)
    {
        mSettings->SetBool("Import|AdvOptGrp|FileFormat|Ketra_3ds|Filter", false);
        mSettings->SetBool("Import|AdvOptGrp|FileFormat|Ketra_3ds|Smoothgroup", false);
        VykImporter* importer = VykImporter::Create(mManager, "importer");
        const bool read = importer->Initialize(path.c_str(), -1, mSettings) && importer->Import(mScene);
        EXPECT_TRUE(read) << importer->GetStatus().GetErrorString();
        importer->Destroy();
        return read;
    }
};

// The meshes the general importer makes of a scene: one per material a mesh's
// polygons use, at least one per mesh.
int MaterialGroups(VykScene* scene)
{
    int groups = 0;
    for (int i = 0; i < scene->GetMemberCount<VykMesh>(); ++i) {
        VykMesh* mesh = scene->GetMember<VykMesh>(i);
        const VykLayerElementMaterial* materials = mesh->GetLayer(0) ? mesh->GetLayer(0)->GetMaterials() : nullptr;
        std::set<int> used;
        for (int p = 0; materials && p < materials->GetIndexArray().GetCount(); ++p)
            used.insert(materials->GetIndexArray().GetAt(p));
        groups += std::max<int>(1, static_cast<int>(used.size()));
    }
    return groups;
}

// The materials the writer makes of a scene: one per material that faces
// use, textured or not (meshes that share a textured material share its 3DS
// material).
int WrittenMaterials(VykScene* scene)
{
    std::set<VykSurfaceMaterial*> written;
    for (int i = 0; i < scene->GetMemberCount<VykMesh>(); ++i) {
        VykMesh* mesh = scene->GetMember<VykMesh>(i);
        VykNode* node = mesh->GetNode();
        const VykLayerElementMaterial* materials = mesh->GetLayer(0) ? mesh->GetLayer(0)->GetMaterials() : nullptr;
        for (int p = 0; node && materials && p < materials->GetIndexArray().GetCount(); ++p) {
            if (VykSurfaceMaterial* material = node->GetMaterial(materials->GetIndexArray().GetAt(p)))
                written.insert(material);
        }
    }
    return static_cast<int>(written.size());
}

// Global transforms of every named node at frames 0 .. last.
std::map<std::string, std::vector<VykAffineMatrix>> Motion(VykScene* scene, int last)
{
    std::map<std::string, std::vector<VykAffineMatrix>> motion;
    for (int n = 0; n < scene->GetNodeCount(); ++n) {
        VykNode* node = scene->GetNode(n);
        if (node == scene->GetRootNode())
            continue;
        std::vector<VykAffineMatrix>& frames = motion[node->GetName()];
        for (int f = 0; f <= last; ++f) {
            VykTime time;
            time.SetTime(0, 0, 0, f, 0, VykTimeMode::Frames30);
            frames.push_back(node->EvaluateGlobalTransform(time));
        }
    }
    return motion;
}

TEST_F(Vyk3dsReexport, EachSharedFileReexportsWithItsCountsAndMotion)
{
    for (const char* file :
         {"test1.3ds", "RotatingCube.3DS", "CameraRollAnimWithChildObject.3ds", "cube_with_diffuse_texture.3DS"}) {
        SCOPED_TRACE(file);
        TearDown();
        SetUp();
        ASSERT_TRUE(Import(vyk_3ds_reader_test::k3dsData + file));
        const SceneFigures figures = Figures(mScene);
        // The writer samples the keyed span; a file without motion gets 100 frames.
        VykTimeSpan span;
        VykAnimStack* stack = mScene->GetMember<VykAnimStack>(0);
        const bool keyed = mScene->GetRootNode()->GetAnimationInterval(span, stack, 0) &&
                           span.GetStop().Get() > span.GetStart().Get();
        const int last = keyed ? static_cast<int>(span.GetStop().GetFrameCount(VykTimeMode::Frames30)) : 100;
        const auto motion = Motion(mScene, last);
        const int groups = MaterialGroups(mScene);
        const int materials = WrittenMaterials(mScene);
        // Each point keeps its one UV: the points are written as they are.
        SetOption("TexuvbyPoly", false);
        const std::string path = Export(std::string("again_") + file);

        VykScene* back = ReadBack(path);
        if (!back)
            GTEST_SKIP() << "no 3DS reader is registered";
        SceneFigures backFigures = Figures(back);
        // The file holds a dummy for the scene's root node; it comes back as
        // the import root, not as a node of its own.
        EXPECT_EQ(back->FindNodeByName("$$$DUMMY.RootNode"), nullptr);
        // Sampled at every frame, the keys are the written file's own, with
        // those of the root's dummy, which no node takes.
        int writtenKeys = backFigures.keys;
        {
            Vyk3dsReadBack file(path);
            ASSERT_TRUE(file.Loaded());
            Tk3dsMeshMotion* rootDummy = nullptr;
            FetchMeshMotionByName3ds(file.Db(), "$$$DUMMY.RootNode", &rootDummy);
            ASSERT_NE(rootDummy, nullptr);
            writtenKeys += int(rootDummy->position.keyCount + rootDummy->rotation.keyCount + rootDummy->scale.keyCount);
            FreeMeshMotion3ds(&rootDummy);
        }
        backFigures.keys = figures.keys;
        EXPECT_EQ(backFigures.materials, materials);
        backFigures.materials = figures.materials;
        EXPECT_EQ(backFigures, figures);

        Tk3dsPeerCounts expected;
        expected.meshes = figures.meshes;
        expected.points = expected.texels = figures.points;
        expected.faces = figures.faces;
        expected.materials = materials;
        expected.cameras = figures.cameras;
        expected.lights = figures.lights;
        expected.nodes = figures.nodes + 1;
        expected.keys = writtenKeys;
        expected.frames = last;
        ExpectReaders(path, expected, groups);

        for (int i = 0; i < back->GetMemberCount<VykFileTexture>(); ++i) {
            const char* texture = back->GetMember<VykFileTexture>(i)->GetFileName();
            EXPECT_TRUE(VykFileUtils::Exist(texture)) << texture;
        }
        for (const auto& [name, frames] : motion) {
            VykNode* node = back->FindNodeByName(name.c_str());
            ASSERT_NE(node, nullptr) << name;
            for (int f = 0; f <= last; ++f) {
                VykTime time;
                time.SetTime(0, 0, 0, f, 0, VykTimeMode::Frames30);
                const VykAffineMatrix global = node->EvaluateGlobalTransform(time);
                for (int row = 0; row < 4; ++row)
                    for (int c = 0; c < 3; ++c) {
                        const double want = frames[size_t(f)].GetRow(row)[c];
                        ASSERT_NEAR(global.GetRow(row)[c], want, 1e-4 * std::fmax(1.0, std::fabs(want)))
                            << name << " frame " << f << " row " << row;
                    }
            }
        }
    }
}

} // namespace vyk_3ds_reexport_test
