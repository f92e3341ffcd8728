// A refused read of an exchange format leaves the caller's scene exactly as
// it was: each file below is damaged past the point where its reader has
// already made objects (or changed scene settings), and the scene, holding a
// small scene of the caller's own, dumps the same afterwards.
#include "tests/formats/3ds/Vyk3dsReaderTestFiles.h"
#include "tests/formats/motion/VykBvhDamagedCases.h"
#include "tests/formats/motion/VykHtrDamagedCases.h"
#include "tests/formats/motion/VykHtrTestSupport.h"
#include "tests/support/VykSceneDump.h"
#include "tests/support/VykTestTempFolder.h"

#include "vyksdk/scene/animation/VykAnimCurveKFCurve.h"
#include "vyksdk/scene/animation/VykAnimCurveNode.h"
#include "vyksdk/scene/animation/VykAnimLayer.h"
#include "vyksdk/scene/animation/VykAnimStack.h"
#include "vyksdk/formats/3ds/Vyk3dsReader.h"
#include "vyksdk/formats/3ds/Vyk3dsFormat.h"
#include "vyksdk/io/VykIOSettings.h"
#include "vyksdk/io/VykImporter.h"
#include "vyksdk/formats/obj/VykObjReader.h"
#include "vyksdk/scene/geometry/VykMesh.h"
#include "vyksdk/scene/materials/VykSurfaceLambert.h"
#include "vyksdk/scene/nodes/VykCamera.h"
#include "vyksdk/scene/nodes/VykNode.h"
#include "vyksdk/scene/document/VykGlobalCameraSettings.h"
#include "vyksdk/scene/document/VykGlobalSettings.h"
#include "vyksdk/scene/document/VykScene.h"
#include "vyksdk/kernel/VykManager.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <utility>

namespace vyk_refused_exchange_read_test {

struct RefusedRead
{
    const char* what;
    // Writes the damaged file (and what it names) into the folder; returns its path.
    std::function<std::string(const VykTestTempFolder&)> write;
};

std::string ThreeDsWithBadFace(const VykTestTempFolder& folder)
{
    Vyk3dsTestFile file;
    file.Material("red");
    file.Mesh("good", 10, 4, false, true);
    Tk3dsMesh* bad = file.Mesh("bad", 20, 5, false, true);
    bad->faces[4].vertexC = 300;
    const std::string path = folder.PathOf("damaged.3ds");
    return file.Write(path) ? path : std::string();
}

// A triangle of material "red" from a library beside it; damaged, it has a
// second face of material "blue" and a last vertex that is not one.
std::string RedTriangleObj(const VykTestTempFolder& folder, const std::string& name, bool damaged)
{
    folder.WriteFile("colours.mtl", "newmtl red\nKd 1 0 0\nnewmtl blue\nKd 0 0 1\n");
    return folder.WriteFile(name, std::string("mtllib colours.mtl\nusemtl red\nv 0 0 0\nv 1 0 0\nv 0 1 0\nf 1 2 3\n") +
                                      (damaged ? "usemtl blue\nf 3 2 1\nv x\n" : ""));
}

const RefusedRead kRefusedReads[] = {
    {"OBJ: a vertex without numbers after a material was made",
     [](const VykTestTempFolder& folder) { return RedTriangleObj(folder, "damaged.obj", true); }},
    {"3DS: a face on a vertex past the count, after materials and meshes were made", ThreeDsWithBadFace},
    {"DXF: a file that ends before its EOF record, after the import root was made",
     [](const VykTestTempFolder& folder) {
         return folder.WriteFile("damaged.dxf", "0\nSECTION\n2\nHEADER\n0\nENDSEC\n0\nSECTION\n2\nTABLES\n0\n"
                                                "ENDSEC\n");
     }},
    {"BVH: a short motion row, after the skeleton was built",
     [](const VykTestTempFolder& folder) {
         return folder.WriteFile("damaged.bvh", vyk_bvh_test::SmallBvh(vyk_bvh_test::kSix, vyk_bvh_test::kThree, "2",
                                                                        "0 0 0 0 0 0 0 0 0\n1 1 1\n"));
     }},
    {"HTR: a rotation that is not a number, after the skeleton was built",
     [](const VykTestTempFolder& folder) {
         const std::string good = vyk_htr_test::HtrText(vyk_htr_test::HtrTestSkeleton(), vyk_htr_test::HtrTestLayout(),
                                                        {0, 1, 2});
         return folder.WriteFile("damaged.htr",
                                 vyk_htr_test::HtrReplaced(good, "[Hips]\n1\t0\t0\t0\t0", "[Hips]\n1\t0\t0\t0\tnan"));
     }},
};

class RefusedExchangeRead : public ::testing::Test
{
protected:
    void SetUp() override
    {
        mManager = VykManager::Create();
        mScene = VykScene::Create(mManager, "mine");
        mSettings = VykIOSettings::Create(mManager, "IOSRoot");
        VykFill3dsImportOptions(mSettings);
        AddOwnScene();
    }
    void TearDown() override { mManager->Destroy(); }

    // The caller's own content: a node with a triangle mesh and a material,
    // and a take whose curve has a key.
    void AddOwnScene()
    {
        VykNode* node = VykNode::Create(mScene, "Own");
        mScene->GetRootNode()->AddChild(node);
        VykMesh* mesh = VykMesh::Create(mScene, "OwnMesh");
        mesh->InitControlPoints(3);
        mesh->SetControlPointAt(VykVector4(0.0, 0.0, 0.0, 1.0), 0);
        mesh->SetControlPointAt(VykVector4(1.0, 0.0, 0.0, 1.0), 1);
        mesh->SetControlPointAt(VykVector4(0.0, 1.0, 0.0, 1.0), 2);
        mesh->BeginPolygon();
        for (int i = 0; i < 3; ++i)
            mesh->AddPolygon(i);
        mesh->EndPolygon();
        node->SetNodeAttribute(mesh);
        node->AddMaterial(VykSurfaceLambert::Create(mScene, "OwnMaterial"));

        VykAnimStack* stack = VykAnimStack::Create(mScene, "OwnTake");
        VykAnimLayer* layer = VykAnimLayer::Create(mScene, "OwnLayer");
        stack->AddMember(layer);
        VykAnimCurveNode* curveNode =
            VykAnimCurveNode::CreateTypedCurveNode(node->FindProperty("Lcl Translation"), mScene);
        layer->AddMember(curveNode);
        VykAnimCurve* curve = VykAnimCurveKFCurve::Create(mScene, "OwnX");
        curve->SetKeyFields(0, VykTime(0), 2.0f, eVykKeyLinear);
        curveNode->ConnectCurveToChannel(curve, 0);
        mScene->ActiveAnimStackName.Set("OwnTake");
        mScene->GetGlobalSettings()->SetAmbientColor(VykColor(0.25, 0.5, 0.75));
    }

    bool Import(const std::string& path)
    {
        VykImporter* importer = VykImporter::Create(mManager, "importer");
        bool imported = importer->Initialize(path.c_str(), -1, mSettings);
        imported = imported && importer->Import(mScene);
        mStatus = importer->GetStatus();
        importer->Destroy();
        return imported;
    }

    VykManager* mManager = nullptr;
    VykScene* mScene = nullptr;
    VykIOSettings* mSettings = nullptr;
    VykStatus mStatus;
};

TEST_F(RefusedExchangeRead, LeavesTheCallersSceneAsItWas)
{
    for (const RefusedRead& c : kRefusedReads) {
        SCOPED_TRACE(c.what);
        TearDown();
        SetUp();
        VykTestTempFolder folder("vykrefused");
        const std::string path = c.write(folder);
        ASSERT_FALSE(path.empty());
        const std::string before = vyk_scene_dump::DumpScene(mScene, folder.PathOf(""));
        EXPECT_FALSE(Import(path));
        EXPECT_NE(mStatus.GetCode(), 0);
        EXPECT_EQ(vyk_scene_dump::DumpScene(mScene, folder.PathOf("")), before);
    }
}

TEST_F(RefusedExchangeRead, ProducerCamerasNeverAskedForStandAtTheirSetUpAfterARefusal)
{
    // The 3DS reader gives every producer camera the file's background before
    // the bad face: in a scene that had not made its cameras yet, the refusal
    // leaves them as a scene that never read the file makes them.
    VykTestTempFolder folder("vykrefused");
    const std::string damaged = ThreeDsWithBadFace(folder);
    ASSERT_FALSE(damaged.empty());
    ASSERT_FALSE(mScene->GetGlobalCameraSettings().ProducerCamerasMade());
    EXPECT_FALSE(Import(damaged));
    VykScene* untouched = VykScene::Create(mManager, "untouched");
    const VykGlobalCameraSettings& read = mScene->GetGlobalCameraSettings();
    const VykGlobalCameraSettings& fresh = untouched->GetGlobalCameraSettings();
    const std::pair<VykCamera*, VykCamera*> cameras[] = {
        {read.GetCameraProducerPerspective(), fresh.GetCameraProducerPerspective()},
        {read.GetCameraProducerTop(), fresh.GetCameraProducerTop()},
        {read.GetCameraProducerBack(), fresh.GetCameraProducerBack()},
    };
    for (const auto& [camera, expected] : cameras) {
        ASSERT_TRUE(camera && expected);
        for (int i = 0; i < 3; ++i)
            EXPECT_EQ(camera->BackgroundColor.GetDouble3()[i], expected->BackgroundColor.GetDouble3()[i]);
    }
}

TEST_F(RefusedExchangeRead, AReaderReadsAgainAfterARefusal)
{
    // The refused file's materials are destroyed: the next file naming one
    // makes its own, as a reader that never saw the refused file does.
    VykTestTempFolder folder("vykrefused");
    const std::string damaged = RedTriangleObj(folder, "damaged.obj", true);
    const std::string good = RedTriangleObj(folder, "good.obj", false);
    VykStatus status;
    {
        VykObjReader reader(mManager, 0, &status);
        ASSERT_TRUE(reader.FileOpen(good.c_str()));
        ASSERT_TRUE(reader.Read(mScene)) << status.GetErrorString();
    }
    const std::string alone = vyk_scene_dump::DumpScene(mScene, folder.PathOf(""));
    TearDown();
    SetUp();
    VykObjReader reader(mManager, 0, &status);
    ASSERT_TRUE(reader.FileOpen(damaged.c_str()));
    EXPECT_FALSE(reader.Read(mScene));
    reader.FileClose();
    status.Clear();
    ASSERT_TRUE(reader.FileOpen(good.c_str()));
    ASSERT_TRUE(reader.Read(mScene)) << status.GetErrorString();
    EXPECT_EQ(vyk_scene_dump::DumpScene(mScene, folder.PathOf("")), alone);
}

TEST_F(RefusedExchangeRead, A3dsReaderReadsAgainAfterARefusal)
{
    // The refused file's import root is destroyed: the next file, read
    // without one, goes below the scene's root as it does for a new reader.
    VykTestTempFolder folder("vykrefused");
    const std::string damaged = ThreeDsWithBadFace(folder);
    Vyk3dsTestFile file;
    file.Mesh("plain", 10, 4);
    const std::string good = folder.PathOf("good.3ds");
    ASSERT_TRUE(file.Write(good));
    const char* kReferenceNode = "Import|AdvOptGrp|FileFormat|Ketra_3ds|ReferenceNode";
    VykStatus status;
    {
        ASSERT_TRUE(mSettings->SetBool(kReferenceNode, false));
        Vyk3dsReader reader(mManager, 0, &status);
        reader.SetSettings(mSettings);
        ASSERT_TRUE(reader.FileOpen(good.c_str()));
        ASSERT_TRUE(reader.Read(mScene)) << status.GetErrorString();
    }
    const std::string alone = vyk_scene_dump::DumpScene(mScene, folder.PathOf(""));
    TearDown();
    SetUp();
    Vyk3dsReader reader(mManager, 0, &status);
    reader.SetSettings(mSettings);
    ASSERT_TRUE(reader.FileOpen(damaged.c_str()));
    EXPECT_FALSE(reader.Read(mScene));
    status.Clear();
    ASSERT_TRUE(mSettings->SetBool(kReferenceNode, false));
    ASSERT_TRUE(reader.FileOpen(good.c_str()));
    ASSERT_TRUE(reader.Read(mScene)) << status.GetErrorString();
    EXPECT_EQ(vyk_scene_dump::DumpScene(mScene, folder.PathOf("")), alone);
}

} // namespace vyk_refused_exchange_read_test
