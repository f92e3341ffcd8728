// The shared 3DS files import with the figures two independent readers give.
#include "tests/formats/3ds/Vyk3dsReaderTestScene.h"

#include "vyksdk/foundation/VykFileUtils.h"
#include "vyksdk/scene/materials/VykFileTexture.h"
#include "vyksdk/scene/nodes/VykCamera.h"

namespace vyk_3ds_reader_test {

// With Filter and Smoothgroup off: control points, faces, UV entries,
// materials, cameras, lights, nodes and keys as the second 3DS library
// counts them; meshes, faces, cameras and lights as the raw figures of
// the general importer (which agree where both count).
struct FixtureFigures
{
    const char* file;
    SceneFigures figures;
};

const FixtureFigures kFixtures[] = {
    {"test1.3ds", {9, 288, 108, 288, 3, 0, 0, 9, 27}},
    {"RotatingCube.3DS", {1, 26, 12, 26, 0, 0, 0, 1, 184}},
    {"CameraRollAnimWithChildObject.3ds", {2, 52, 24, 52, 0, 1, 0, 4, 131}},
    {"cube_with_diffuse_texture.3DS", {1, 32, 12, 32, 1, 0, 0, 1, 3}},
};

TEST_F(Vyk3dsImportTest, FixturesImportWithThePeersFigures)
{
    for (const FixtureFigures& fixture : kFixtures) {
        TearDown();
        SetUp();
        SetOption("Filter", false);
        SetOption("Smoothgroup", false);
        EXPECT_TRUE(Import(k3dsData + fixture.file)) << fixture.file << ": " << mStatus.GetErrorString();
        EXPECT_EQ(Figures(mScene), fixture.figures) << fixture.file;
        for (int i = 0; i < mScene->GetMemberCount<VykFileTexture>(); ++i) {
            const char* path = mScene->GetMember<VykFileTexture>(i)->GetFileName();
            EXPECT_TRUE(VykFileUtils::Exist(path)) << fixture.file << ": " << path;
        }
    }
}

TEST_F(Vyk3dsImportTest, KeyframerHierarchyAndTargetsOfTheCameraFile)
{
    ASSERT_TRUE(Import(k3dsData + "CameraRollAnimWithChildObject.3ds")) << mStatus.GetErrorString();
    VykNode* camera = Node("Camera01");
    ASSERT_NE(camera, nullptr);
    ASSERT_NE(Node("Box02"), nullptr);
    EXPECT_EQ(Node("Box02")->GetParent(), camera);
    ASSERT_NE(camera->GetCamera(), nullptr);
    EXPECT_EQ(camera->GetTarget(), Node("Camera01.Target"));
    EXPECT_NE(camera->GetCamera()->Roll.GetCurveNode(false), nullptr);
}

// The default options (Filter and Smoothgroup on) change only the control
// points (smoothing splits) and the keys (key reduction).
TEST_F(Vyk3dsImportTest, DefaultsChangeOnlyControlPointsAndKeys)
{
    for (const FixtureFigures& fixture : kFixtures) {
        TearDown();
        SetUp();
        EXPECT_TRUE(Import(k3dsData + fixture.file)) << fixture.file << ": " << mStatus.GetErrorString();
        SceneFigures figures = Figures(mScene);
        EXPECT_GE(figures.points, fixture.figures.points) << fixture.file;
        EXPECT_LE(figures.keys, fixture.figures.keys) << fixture.file;
        figures.points = fixture.figures.points;
        figures.keys = fixture.figures.keys;
        EXPECT_EQ(figures, fixture.figures) << fixture.file;
    }
}

// A texture name stored upper-cased finds the file in its other letter case.
// The cube's one textured material ends with the texture on its diffuse
// colour and an index per polygon.
TEST_F(Vyk3dsImportTest, TextureNamesTakeTheLetterCaseOnDisk)
{
    ASSERT_TRUE(Import(k3dsData + "cube_with_diffuse_texture.3DS")) << mStatus.GetErrorString();
    ASSERT_EQ(mScene->GetMemberCount<VykFileTexture>(), 1);
    VykFileTexture* texture = mScene->GetMember<VykFileTexture>(0);
    EXPECT_STREQ(texture->GetName(), "TEST.PNG");
    EXPECT_EQ(std::string(texture->GetFileName()), k3dsData + "test.png");

    ASSERT_EQ(mScene->GetMemberCount<VykSurfaceMaterial>(), 1);
    EXPECT_EQ(mScene->GetMember<VykSurfaceMaterial>(0)->FindProperty("DiffuseColor").GetSrcObject(0), texture);
    auto* mesh = mScene->GetMember<VykMesh>(0);
    ASSERT_NE(mesh->GetNode(), nullptr);
    EXPECT_EQ(mesh->GetNode()->GetMaterialCount(), 1);
    EXPECT_EQ(mesh->GetLayer(0)->GetTextures(eVykTextureDiffuse), nullptr);
    const VykLayerElementMaterial* materials = mesh->GetLayer(0)->GetMaterials();
    ASSERT_NE(materials, nullptr);
    EXPECT_EQ(materials->GetMappingMode(), eVykByPolygon);
    ASSERT_EQ(materials->GetIndexArray().GetCount(), 12);
    for (int p = 0; p < 12; ++p)
        EXPECT_EQ(materials->GetIndexArray().GetAt(p), 0) << p;
}

} // namespace vyk_3ds_reader_test
