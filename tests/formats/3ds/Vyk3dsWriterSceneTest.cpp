/*
 * Exports whole scenes to 3DS and checks the files by reading them back. A typical test builds
 * nodes, meshes, materials or curves through the fixture, sets options, calls Export, and compares
 * the total counts with ExpectReaders. It then opens the file with Vyk3dsReadBack and fetches
 * single objects through the toolkit, freeing each one after its checks. Throughout, a scene point
 * (x, y, z) is expected in the file as (x, -z, y). Snapshots taken around some exports show that
 * the scene itself is left unchanged, and the issue log shows what the writer reported.
 */
#include "tests/formats/3ds/Vyk3dsWriterTestSupport.h"
#include "vyksdk/scene/animation/VykAnimCurve.h"
#include "vyksdk/scene/animation/VykAnimCurveNode.h"
#include "vyksdk/scene/animation/VykAnimLayer.h"
#include "vyksdk/scene/animation/VykAnimStack.h"
#include "vyksdk/formats/3ds/toolkit/Tk3dsCamera.h"
#include "vyksdk/formats/3ds/toolkit/Tk3dsCameraMotion.h"
#include "vyksdk/formats/3ds/toolkit/Tk3dsLight.h"
#include "vyksdk/formats/3ds/toolkit/Tk3dsLightMotion.h"
#include "vyksdk/formats/3ds/toolkit/Tk3dsMaterial.h"
#include "vyksdk/formats/3ds/toolkit/Tk3dsMesh.h"
#include "vyksdk/formats/3ds/toolkit/Tk3dsMeshMotion.h"
#include "vyksdk/formats/3ds/toolkit/Tk3dsMeshSettings.h"
#include "vyksdk/formats/3ds/toolkit/Tk3dsRelease.h"
#include "vyksdk/formats/3ds/Vyk3dsWriter.h"
#include "vyksdk/io/VykFormatRegistry.h"
#include "vyksdk/scene/geometry/VykLayerElement.h"
#include "vyksdk/scene/materials/VykFileTexture.h"
#include "vyksdk/scene/materials/VykSurfacePhong.h"
#include "vyksdk/scene/nodes/VykCamera.h"
#include "vyksdk/scene/nodes/VykLight.h"
#include "vyksdk/scene/document/VykGlobalSettings.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <fstream>

namespace vyk_3ds_writer_scene_test {

constexpr double kPi = 3.14159265358979323846;

using Vyk3dsWriterScene = Vyk3dsWriterTest;

TEST_F(Vyk3dsWriterScene, TheRegistryFindsTheWriterForThreeDsNames)
{
    const VykFormatRegistry* registry = mManager->GetIOPluginRegistry();
    int index = -1;
    // The upper-case extension must match as well. This is an ASSERT because the calls below use
    // the index it fills in.
    ASSERT_TRUE(registry->DetectWriterFileFormat("scene.3DS", index));
    EXPECT_STREQ(registry->GetWriterFormatDescription(index), "Velmar 3DS (*.3ds)");
    EXPECT_STREQ(registry->GetWriterFormatExtension(index), "3ds");
    EXPECT_TRUE(registry->IsBuiltInWriter(index));
    EXPECT_FALSE(registry->IsNativeWriter(index));
    // The fallback passed here is false, so a true result can only come from a stored setting.
    EXPECT_TRUE(mSettings->GetBool("Export|AdvOptGrp|FileFormat|Ketra_3ds|TexuvbyPoly", false));
}

TEST_F(Vyk3dsWriterScene, AnEmptySceneHoldsTheMeshSettingsAndAHundredFrames)
{
    mScene->GetGlobalSettings()->SetAmbientColor(VykColor(0.25, 0.5, 0.75));
    struct Case
    {
        bool referenceNode;
        bool ambient;
        uint32_t nodes;
    };
    for (const Case& c : {Case{true, true, 1}, Case{false, false, 0}}) {
        // Both options are set on each pass because the second export would otherwise inherit the
        // first one's values.
        SetOption("ReferenceNode", c.referenceNode);
        SetOption("AmbientLight", c.ambient);
        const std::string path = Export("empty.3ds");
        Tk3dsPeerCounts expected;
        expected.nodes = c.nodes;
        // Position, rotation and scale of the root's dummy.
        expected.keys = 3 * c.nodes;
        // With nothing animated the file still gets a length of 100 frames.
        expected.frames = 100;
        ExpectReaders(path, expected, 0);
        Vyk3dsReadBack file(path);
        ASSERT_TRUE(file.Loaded());
        Tk3dsMeshSettings* settings = nullptr;
        // The settings record has to be allocated before it can be filled, and it is released once
        // its checks are done.
        InitMeshSet3ds(&settings);
        GetMeshSet3ds(file.Db(), &settings);
        EXPECT_FLOAT_EQ(settings->masterScale, 0.393700787f);
        EXPECT_EQ(settings->shadowMapSize, 500);
        EXPECT_FLOAT_EQ(settings->rayBias, 3.0f);
        EXPECT_FLOAT_EQ(settings->shadowFilter, 3.0f);
        // The blue channel is enough to tell the scene's colour from the black written when the
        // option is off.
        EXPECT_FLOAT_EQ(settings->ambientLight[2], c.ambient ? 0.75f : 0.0f);
        ReleaseMeshSet3ds(&settings);
        // Only the root's dummy can appear here, so the count is 1 with the reference node and 0
        // without it.
        EXPECT_EQ(CountMeshMotions3ds(file.Db()), c.nodes);
    }
}

TEST_F(Vyk3dsWriterScene, TexturedQuadsKeepPositionsUvsColoursAndShortTextureNames)
{
    AddTexturedQuads("Quads_with_long_name");
    // Without its namespace this name equals the first node's, so after cutting it clashes with
    // "Quads_with" and is shortened to "Quads_w".
    AddNode("ns::Quads_with_long_name");
    // The export must not alter the scene it reads, so its state is compared before and after.
    const std::vector<std::string> before = Vyk3dsSceneSnapshot(mScene);
    const std::string path = Export("quads.3ds");
    EXPECT_EQ(Vyk3dsSceneSnapshot(mScene), before);

    // One object of 8 points (a vertex per corner), 4 faces, two material groups.
    Tk3dsPeerCounts expected;
    expected.meshes = 1;
    expected.points = expected.texels = 8;
    expected.faces = 4;
    expected.materials = 2;
    // The root's dummy, the mesh node and a dummy for the second, empty node. Each has one key for
    // position, rotation and scale, which makes 9 keys.
    expected.nodes = 3;
    expected.keys = 9;
    expected.frames = 100;
    ExpectReaders(path, expected, 2);

    Vyk3dsReadBack file(path);
    ASSERT_TRUE(file.Loaded());
    Tk3dsMesh* mesh = nullptr;
    GetMeshByIndex3ds(file.Db(), 0, &mesh);
    ASSERT_NE(mesh, nullptr);
    EXPECT_STREQ(mesh->name, "Quads_with");
    ASSERT_EQ(mesh->vertexCount, 8);
    ASSERT_EQ(mesh->faceCount, 4);
    // The quads meet along x = 1, but (1, 0) and (1, 1) are listed twice because each corner
    // carries its own UV and so needs its own vertex.
    const double corners[8][2] = {{0, 0}, {1, 0}, {1, 1}, {0, 1}, {1, 0}, {2, 0}, {2, 1}, {1, 1}};
    for (int i = 0; i < 8; ++i) {
        // (x + 1, y + 2, 3) in file coordinates (x, -z, y).
        EXPECT_NEAR(mesh->vertices[i].x, corners[i][0] + 1, 1e-6) << i;
        EXPECT_NEAR(mesh->vertices[i].y, -3.0, 1e-6) << i;
        EXPECT_NEAR(mesh->vertices[i].z, corners[i][1] + 2, 1e-6) << i;
        EXPECT_FLOAT_EQ(mesh->texVertices[i].u, 0.125f * i) << i;
        // V is flipped on top of the even steps of U: corner 2 has U 0.25 and V 0.75.
        EXPECT_FLOAT_EQ(mesh->texVertices[i].v, 1.0f - 0.125f * i) << i;
    }
    // Each quad is split along its first and third corners: 0, 1, 2, 3 becomes (0, 1, 2) and (2,
    // 3, 0). The fourth number is the face's flags.
    const Tk3dsFace faces[4] = {{0, 1, 2, 7}, {2, 3, 0, 7}, {4, 5, 6, 7}, {6, 7, 4, 7}};
    for (int f = 0; f < 4; ++f) {
        EXPECT_EQ(mesh->faces[f].vertexA, faces[f].vertexA) << f;
        EXPECT_EQ(mesh->faces[f].vertexB, faces[f].vertexB) << f;
        EXPECT_EQ(mesh->faces[f].vertexC, faces[f].vertexC) << f;
        EXPECT_EQ(mesh->faces[f].flags, 7) << f;
    }
    ASSERT_EQ(mesh->matGroupCount, 2);
    // A textured material keeps its own name.
    EXPECT_STREQ(mesh->matGroups[0].name, "Red");
    EXPECT_STREQ(mesh->matGroups[1].name, "Blue");
    EXPECT_EQ(mesh->matGroups[1].faceCount, 2);
    // Groups list faces by index. Faces 0 and 1 come from the first quad, so the second material
    // starts at face 2.
    EXPECT_EQ(mesh->matGroups[1].faces[0], 2);
    FreeMesh3ds(&mesh);

    Tk3dsMaterial* red = nullptr;
    GetMaterialByName3ds(file.Db(), "Red", &red);
    ASSERT_NE(red, nullptr);
    EXPECT_FLOAT_EQ(red->diffuse[0], 1.0f);
    EXPECT_FLOAT_EQ(red->diffuse[2], 0.0f);
    // Exponent 32 is stored so that 2^(20 s) gives it back.
    EXPECT_NEAR(std::pow(2.0, 20.0 * red->shininess), 32.0, 1e-4);
    EXPECT_STREQ(red->texture.name, "longtext.png");
    EXPECT_FLOAT_EQ(red->texture.percent, 1.0f);
    EXPECT_EQ(red->texture.tiling, 1);
    ReleaseMaterial3ds(&red);
    // The texture is copied beside the 3DS file under the same short name that the material holds,
    // so the reference resolves.
    EXPECT_EQ(VykTestTempFolder::ReadFile(mFolder.PathOf("longtext.png")), "pixels");
    const VykIssueEntry* entry = mIssueLog->GetEntry(VykIssueLog::eConversionLimit);
    ASSERT_NE(entry, nullptr);
    // The names cut to fit, then the texture file's, each posted once.
    ASSERT_EQ(entry->GetDetailCount(), 3);
    EXPECT_EQ(std::string(entry->GetDetail(0)->Buffer()),
              "The node \"Quads_with_long_name\" is written as \"Quads_with\": 3DS holds 10 characters.");
    EXPECT_EQ(std::string(entry->GetDetail(1)->Buffer()),
              "The node \"ns::Quads_with_long_name\" is written as \"Quads_w\": 3DS holds 10 characters.");
    EXPECT_EQ(std::string(entry->GetDetail(2)->Buffer()),
              "The texture file name \"longtexturename.png\" is too long for 3DS; material \"Red\" names the "
              "texture \"" + mTexturePath + "\" as \"longtext.png\"");
    // Counts how often this entry was posted, skipping other entries. Three postings for three
    // details mean that no detail was posted twice.
    int postings = 0;
    for (int i = 0; i < mIssueLog->GetPostingCount(); ++i)
        postings += mIssueLog->GetPostingAt(i)->entry == entry ? 1 : 0;
    EXPECT_EQ(postings, 3);
}

TEST_F(Vyk3dsWriterScene, DummiesAnimatedOverThirtyOneFramesGetAKeyPerFrame)
{
    VykAnimLayer* layer = AddTake();
    VykNode* group = AddNode("Group");
    VykNode* child = AddNode("Child", group);
    // Three different factors show which axis goes where: the file's Y scale must be the scene's Z
    // factor, 4, without the sign change that positions get.
    child->GetNodeProperties()[VykNodeProperty::LclScaling].Set(VykDouble3(2, 3, 4));
    // The curves have keys only at frames 0 and 30, so the keys between them in the file must come
    // from sampling.
    VykAnimCurve* x = Animate(layer, child, VykNodeProperty::LclTranslation, 0, {{0, 0.0}, {30, 30.0}});
    VykAnimCurve* z = Animate(layer, child, VykNodeProperty::LclTranslation, 2, {{0, 5.0}, {30, -5.0}});
    Animate(layer, child, VykNodeProperty::LclRotation, 1, {{0, 0.0}, {30, 90.0}});
    const std::string path = Export("dummies.3ds");

    Tk3dsPeerCounts expected;
    expected.nodes = 3;
    // The root's dummy and the group cover their children's keys: three tracks of 31 keys each.
    expected.keys = 3 * 3 * 31;
    // The length is the last frame number, while the keys count both ends: frames 0 to 30 make 31
    // keys.
    expected.frames = 30;
    ExpectReaders(path, expected, 0);

    Vyk3dsReadBack file(path);
    ASSERT_TRUE(file.Loaded());
    Tk3dsKeyframerSettings* header = nullptr;
    InitKeyframerSettings3ds(&header);
    GetKeyframerSettings3ds(file.Db(), &header);
    EXPECT_EQ(header->animationLength, 30);
    FreeKeyframerSettings3ds(&header);
    Tk3dsMeshMotion* motion = nullptr;
    // Nodes without a mesh are stored under a "$$$DUMMY." prefix, and a parent that is a dummy is
    // referred to with the prefix too.
    FetchMeshMotionByName3ds(file.Db(), "$$$DUMMY.Child", &motion);
    ASSERT_NE(motion, nullptr);
    EXPECT_STREQ(motion->parentName, "$$$DUMMY.Group");
    ASSERT_EQ(motion->position.keyCount, 31u);
    ASSERT_EQ(motion->rotation.keyCount, 31u);
    ASSERT_EQ(motion->scale.keyCount, 31u);
    // Rotation keys hold only the turn since the previous key, so the angles have to be summed to
    // get the whole rotation.
    double turned = 0.0;
    for (uint32_t i = 0; i < 31; ++i) {
        // Evaluates the source curves at the same 30 frames per second, so frame i of the file is
        // compared with the curve's value at that frame.
        VykTime time;
        time.SetTime(0, 0, 0, i, 0, VykTimeMode::Frames30);
        EXPECT_EQ(motion->position.keys[i].frame, i);
        EXPECT_EQ(motion->position.keys[i].flags, 7);
        EXPECT_NEAR(motion->position.values[i].x, x->Evaluate(time), 1e-5) << i;
        EXPECT_NEAR(motion->position.values[i].y, -z->Evaluate(time), 1e-5) << i;
        EXPECT_FLOAT_EQ(motion->scale.values[i].y, 4.0f);
        // Turns about the SDK's Y axis are about the file's Z axis, relative to the previous key.
        const Tk3dsRotationValue& r = motion->rotation.values[i];
        EXPECT_NEAR(r.axisY, 0.0, 1e-6) << i;
        // The same turn can be stored with the axis pointing either way, so the sign of Z is
        // folded in. The angle itself is negated because the file turns in the opposite sense.
        turned += -r.angle * (r.axisZ >= 0 ? 1 : -1);
    }
    EXPECT_NEAR(turned * 180.0 / kPi, 90.0, 1e-3);
    FreeMeshMotion3ds(&motion);
}

TEST_F(Vyk3dsWriterScene, CamerasAndLightsWithAndWithoutTargets)
{
    // A null target makes a free camera, for which the writer has to invent a target point.
    const auto addCamera = [&](const char* name, VykNode* target) {
        VykNode* node = AddNode(name);
        auto* camera = VykCamera::Create(mScene, "");
        camera->ApertureMode.Set(1);
        camera->FieldOfView.Set(40.0);
        node->SetNodeAttribute(camera);
        if (target)
            node->SetTarget(target);
        return node;
    };
    // Only the outer angle is set. The checks below expect 30 for both hotspot and falloff, and
    // the intensity of 50 as a multiplier of 0.5.
    const auto addLight = [&](const char* name, int type, VykNode* target) {
        VykNode* node = AddNode(name);
        auto* light = VykLight::Create(mScene, "");
        light->LightType.Set(type);
        light->Intensity.Set(50.0);
        light->OuterAngle.Set(30.0);
        node->SetNodeAttribute(light);
        if (target)
            node->SetTarget(target);
        return node;
    };
    VykNode* cameraTarget = AddNode("camTarget");
    // Minus 50 along the scene's Z becomes plus 50 along the file's Y, which is the aimed camera's
    // expected target.
    cameraTarget->GetNodeProperties()[VykNodeProperty::LclTranslation].Set(VykDouble3(0, 0, -50));
    VykNode* spotTarget = AddNode("spotTarget");
    addCamera("FreeCamera", nullptr);
    addCamera("AimedCamera", cameraTarget);
    addLight("FreeSpot", 2, nullptr);
    addLight("AimedSpot", 2, spotTarget);
    addLight("Omni", 0, nullptr);
    addLight("Sun", 1, nullptr);
    // A triangle, so that assimp reads the file too.
    VykMesh* floor = VykMesh::Create(mScene, "floor");
    AddNode("Floor")->SetNodeAttribute(floor);
    floor->InitControlPoints(3);
    // The third point is moved to z = 1 so that the three do not lie on one line.
    for (int i = 0; i < 3; ++i)
        floor->SetControlPointAt(VykVector4(i, 0, i == 2 ? 1 : 0, 1), i);
    floor->BeginPolygon();
    for (int i = 0; i < 3; ++i)
        floor->AddPolygon(i);
    const std::string path = Export("lights.3ds");

    // Root dummy, two nodes per camera and spot, one for the omni, the
    // triangle and the directional light's dummy (3DS has no directional
    // light; its node is kept); the target nodes write none.
    Tk3dsPeerCounts expected;
    expected.meshes = 1;
    // The triangle has no UVs, yet a texture vertex is expected for each of its points.
    expected.points = expected.texels = 3;
    expected.faces = 1;
    expected.cameras = 2;
    expected.lights = 3;
    // 1 root dummy, 4 for the cameras, 4 for the spots, and one each for the omni, the triangle
    // and the sun.
    expected.nodes = 12;
    // Three tracks per camera, spot, mesh and dummy, two for the omni, one per target.
    expected.keys = 27;
    expected.frames = 100;
    ExpectReaders(path, expected, 1);

    Vyk3dsReadBack file(path);
    ASSERT_TRUE(file.Loaded());
    Tk3dsCameraMotion* free = nullptr;
    FetchCameraMotionByName3ds(file.Db(), "FreeCamera", &free);
    ASSERT_NE(free, nullptr);
    ASSERT_EQ(free->target.keyCount, 1u);
    // A free camera looks along the scene's X axis, so its target is placed 10 units that way from
    // the origin.
    EXPECT_FLOAT_EQ(free->target.values[0].x, 10.0f);
    // The tolerance is narrow enough that a roll of exactly 0 would fail.
    EXPECT_NEAR(free->roll.values[0], 0.00021, 1e-5);
    EXPECT_FLOAT_EQ(free->fov.values[0], 40.0f);
    FreeCameraMotion3ds(&free);
    Tk3dsCamera* aimed = nullptr;
    // "AimedCamera" has 11 characters and is stored cut to 10, while "FreeCamera" fits whole.
    GetCameraByName3ds(file.Db(), "AimedCamer", &aimed);
    ASSERT_NE(aimed, nullptr);
    EXPECT_FLOAT_EQ(aimed->target.y, 50.0f);
    ReleaseCamera3ds(&aimed);

    Tk3dsSpotMotion* spot = nullptr;
    FetchSpotMotionByName3ds(file.Db(), "FreeSpot", &spot);
    ASSERT_NE(spot, nullptr);
    ASSERT_EQ(spot->target.keyCount, 1u);
    // A free spot points down the scene's Y axis, which is the file's Z, so its target lies at
    // -10.
    EXPECT_FLOAT_EQ(spot->target.values[0].z, -10.0f);
    EXPECT_EQ(spot->roll.keyCount, 1u);
    EXPECT_FLOAT_EQ(spot->hotspot.values[0], 30.0f);
    EXPECT_FLOAT_EQ(spot->falloff.values[0], 30.0f);
    FreeSpotMotion3ds(&spot);
    Tk3dsLight* light = nullptr;
    GetSpotlightByName3ds(file.Db(), "AimedSpot", &light);
    ASSERT_NE(light, nullptr);
    EXPECT_FLOAT_EQ(light->multiplier, 0.5f);
    ASSERT_NE(light->spot, nullptr);
    EXPECT_FLOAT_EQ(light->spot->hotspot, 30.0f);
    ReleaseLight3ds(&light);
}

TEST_F(Vyk3dsWriterScene, AHundredThousandFacesSplitIntoPartsWithinBothLimits)
{
    // A grid of 250 x 200 quads with a UV per corner and one textured material.
    VykNode* node = AddNode("Big");
    AddNode("Leaf", node);
    VykMesh* mesh = VykMesh::Create(mScene, "grid");
    node->SetNodeAttribute(mesh);
    constexpr int kColumns = 250, kRows = 200;
    // A grid has one more point than quads in each direction: 251 x 201 = 50451 points, the
    // minimum expected below when corners share them.
    mesh->InitControlPoints((kColumns + 1) * (kRows + 1));
    for (int r = 0; r <= kRows; ++r)
        for (int c = 0; c <= kColumns; ++c)
            mesh->SetControlPointAt(VykVector4(c, r, 0, 1), r * (kColumns + 1) + c);
    VykLayerElementUV* uvs = mesh->CreateElementUV("map");
    uvs->SetMappingMode(eVykByPolygonVertex);
    for (int r = 0; r < kRows; ++r)
        for (int c = 0; c < kColumns; ++c) {
            mesh->BeginPolygon();
            const int corner = r * (kColumns + 1) + c;
            // Goes round the quad from its lower left corner. A row holds kColumns + 1 points, so
            // adding that moves up one row, and one more moves right as well.
            for (int point : {corner, corner + 1, corner + kColumns + 2, corner + kColumns + 1}) {
                mesh->AddPolygon(point);
                // UVs mapped by polygon vertex are matched by order, so one has to be added for
                // each corner as it is added.
                uvs->GetDirectArray().Add(VykVector2(c * 0.004, r * 0.005));
            }
        }
    auto* material = VykSurfacePhong::Create(mManager, "Grid");
    node->AddMaterial(material);
    auto* texture = VykFileTexture::Create(mScene, "grid");
    texture->SetFileName(mFolder.PathOf("grid.png").c_str());
    material->DiffuseColor.ConnectSrcObject(texture);

    struct Case
    {
        bool perCorner;
        // Counts and indices are 16-bit. Per corner, 200000 vertices need four parts. Shared, the
        // 50451 points fit in one, but the 100000 faces need two.
        uint32_t parts;
    };
    // Per corner, the vertex limit cuts; shared, the face limit does.
    for (const Case& c : {Case{true, 4}, Case{false, 2}}) {
        SetOption("TexuvbyPoly", c.perCorner);
        const std::string path = Export("big.3ds");
        Vyk3dsReadBack file(path);
        ASSERT_TRUE(file.Loaded());
        ASSERT_EQ(GetMeshCount3ds(file.Db()), c.parts);
        uint32_t faces = 0, points = 0;
        for (uint32_t i = 0; i < c.parts; ++i) {
            Tk3dsMesh* part = nullptr;
            GetMeshByIndex3ds(file.Db(), i, &part);
            ASSERT_NE(part, nullptr);
            // Later parts append a counter to the node's name: "Big", "Big1", "Big2". The first
            // keeps the plain name, which children use for their parent.
            EXPECT_STREQ(part->name, i == 0 ? "Big" : ("Big" + std::to_string(i)).c_str());
            EXPECT_GT(part->vertexCount, 0);
            EXPECT_GT(part->faceCount, 0);
            uint16_t highest = 0;
            for (uint16_t f = 0; f < part->faceCount; ++f)
                highest = std::max({highest, part->faces[f].vertexA, part->faces[f].vertexB, part->faces[f].vertexC});
            // Indices restart in each part and must stay below that part's own vertex count, not
            // the count of the whole grid.
            EXPECT_LT(highest, part->vertexCount);
            ASSERT_EQ(part->matGroupCount, 1);
            EXPECT_EQ(part->matGroups[0].faceCount, part->faceCount);
            faces += part->faceCount;
            points += part->vertexCount;
            FreeMesh3ds(&part);
        }
        // The 50000 quads give two triangles each, so this sum shows that no face was lost or
        // written twice at a cut.
        EXPECT_EQ(faces, 100000u);
        // A quad cut between parts repeats its shared corners in the next part.
        EXPECT_GE(points, c.perCorner ? 200000u : 50451u);
        // Every part moves with the node; the leaf still names the first.
        EXPECT_EQ(CountMeshMotions3ds(file.Db()), c.parts + 2);
        Tk3dsMeshMotion* leaf = nullptr;
        FetchMeshMotionByName3ds(file.Db(), "$$$DUMMY.Leaf", &leaf);
        ASSERT_NE(leaf, nullptr);
        EXPECT_STREQ(leaf->parentName, "Big");
        FreeMeshMotion3ds(&leaf);

        Tk3dsPeerCounts expected;
        expected.meshes = c.parts;
        // The number of repeated corners depends on where the cuts fall, so the total just read is
        // used in place of a fixed figure.
        expected.points = expected.texels = points;
        expected.faces = 100000;
        expected.materials = 1;
        expected.nodes = c.parts + 2;
        expected.keys = 3 * expected.nodes;
        expected.frames = 100;
        ExpectReaders(path, expected, static_cast<int>(c.parts));
    }
}

TEST_F(Vyk3dsWriterScene, AFileThatCannotBeOpenedReportsItsPathAndCause)
{
    AddTexturedQuads("Quads");
    // A folder that does not exist: the file cannot be opened, even by root.
    const std::string path = mFolder.PathOf("missing/kept.3ds");
    const std::vector<std::string> before = Vyk3dsSceneSnapshot(mScene);
    bool ok = true;
    Export("missing/kept.3ds", &ok);
    EXPECT_FALSE(ok);
    EXPECT_EQ(mLastCode, 1);
    EXPECT_EQ(mLastMessage, "File not created: " + path + ": No such file or directory");
    // The failed export must not create the folder on its way.
    EXPECT_FALSE(std::filesystem::exists(mFolder.PathOf("missing")));
    // Nothing may linger in the toolkit after the failure: no open entry for the path and no
    // pending error, which later calls could trip over.
    EXPECT_EQ(FindOpenFile3ds(path.c_str()), nullptr);
    EXPECT_FALSE(ErrorPending3ds());
    EXPECT_EQ(Vyk3dsSceneSnapshot(mScene), before);

    // A document that is missing fails before anything is touched.
    VykStatus status;
    Vyk3dsWriter writer(mManager, 0, &status);
    // Creating the file succeeds, so the failure that follows is due to the null document alone.
    // The writer reports it through the status given to its constructor.
    ASSERT_TRUE(writer.FileCreate(mFolder.PathOf("none.3ds").c_str()));
    EXPECT_FALSE(writer.Write(nullptr));
    EXPECT_EQ(status.GetCode(), 1);
    EXPECT_STREQ(status.GetErrorString(), "Invalid document handle");
}

TEST_F(Vyk3dsWriterScene, FacesWhoseNormalsAreTheirOwnGetFlatSmoothingGroups)
{
    struct Case
    {
        VykVector4 normal;
        uint32_t first, second;
    };
    // The quad lies in the XY plane and faces +Z. Normals along +Z are therefore the faces' own,
    // and the two triangles get groups 4 and 16. Normals along +Y are not, so both stay in group
    // 1.
    for (const Case& c : {Case{VykVector4(0, 0, 1, 0), 4, 16}, Case{VykVector4(0, 1, 0, 0), 1, 1}}) {
        // Each case needs an empty scene. This ends the one the framework has set up, and the
        // framework's own TearDown later ends the last.
        TearDown();
        SetUp();
        VykMesh* mesh = VykMesh::Create(mScene, "quad");
        AddNode("Quad")->SetNodeAttribute(mesh);
        mesh->InitControlPoints(4);
        const double points[4][2] = {{0, 0}, {1, 0}, {1, 1}, {0, 1}};
        for (int i = 0; i < 4; ++i)
            mesh->SetControlPointAt(VykVector4(points[i][0], points[i][1], 0, 1), i);
        mesh->BeginPolygon();
        for (int i = 0; i < 4; ++i)
            mesh->AddPolygon(i);
        VykLayerElementNormal* normals = mesh->CreateElementNormal();
        normals->SetMappingMode(eVykByControlPoint);
        for (int i = 0; i < 4; ++i)
            normals->GetDirectArray().Add(c.normal);
        Vyk3dsReadBack file(Export("quad.3ds"));
        Tk3dsMesh* written = nullptr;
        GetMeshByIndex3ds(file.Db(), 0, &written);
        ASSERT_NE(written, nullptr);
        ASSERT_EQ(written->faceCount, 2);
        ASSERT_NE(written->smoothGroups, nullptr);
        EXPECT_EQ(written->smoothGroups[0], c.first);
        EXPECT_EQ(written->smoothGroups[1], c.second);
        // No material is assigned, so the mesh has no material groups.
        EXPECT_EQ(written->matGroupCount, 0);
        FreeMesh3ds(&written);
    }
}

TEST_F(Vyk3dsWriterScene, EachOptionSwitchesItsPartOff)
{
    VykAnimLayer* layer = AddTake();
    VykNode* quads = AddTexturedQuads("Quads");
    AddNode("Leaf", quads);
    // Keys at frames 0 and 10 give 11 sampled keys, or a single one when the Animation option is
    // off.
    Animate(layer, quads, VykNodeProperty::LclTranslation, 0, {{0, 0.0}, {10, 1.0}});
    struct Case
    {
        const char* option;
        // The object nodes are the root's dummy, "Quads" and "Leaf". Sharing points along the
        // quads' common edge lowers the vertices from 8 to 6.
        uint32_t meshes, vertices, groups, materials, keys, objectNodes;
        const char* firstGroup;
        float masterScale;
    };
    const Case cases[] = {
        {nullptr, 1, 8, 2, 2, 11, 3, "Red", 0.393700787f},
        // Without textures the corners share points, each with its last corner's UV.
        {"Texture", 1, 6, 2, 2, 11, 3, "Red", 0.393700787f},
        {"Material", 1, 8, 0, 0, 11, 3, nullptr, 0.393700787f},
        {"Animation", 1, 8, 2, 2, 1, 3, "Red", 0.393700787f},
        // The mesh node goes; its child is still written, and so are the
        // scene's materials, which the file lists apart from the meshes.
        {"Mesh", 0, 0, 0, 2, 0, 2, nullptr, 0.393700787f},
        {"Rescaling", 1, 8, 2, 2, 11, 3, "Red", 1.0f},
    };
    for (const Case& c : cases) {
        // Sets all five options on each pass, so the one switched off before is on again. A null
        // option leaves all of them on, and testing for it first keeps strcmp away from the null
        // pointer.
        for (const char* name : {"Texture", "Material", "Animation", "Mesh", "Rescaling"})
            SetOption(name, !c.option || std::strcmp(name, c.option) != 0);
        Vyk3dsReadBack file(Export("options.3ds"));
        ASSERT_TRUE(file.Loaded()) << (c.option ? c.option : "all");
        const std::string label = c.option ? c.option : "all";
        EXPECT_EQ(GetMeshCount3ds(file.Db()), c.meshes) << label;
        EXPECT_EQ(GetMaterialCount3ds(file.Db()), c.materials) << label;
        EXPECT_EQ(CountMeshMotions3ds(file.Db()), c.objectNodes) << label;
        Tk3dsMeshSettings* settings = nullptr;
        InitMeshSet3ds(&settings);
        GetMeshSet3ds(file.Db(), &settings);
        EXPECT_FLOAT_EQ(settings->masterScale, c.masterScale) << label;
        ReleaseMeshSet3ds(&settings);
        // A parent that is not written leaves the parent name empty.
        Tk3dsMeshMotion* leaf = nullptr;
        FetchMeshMotionByName3ds(file.Db(), "$$$DUMMY.Leaf", &leaf);
        ASSERT_NE(leaf, nullptr) << label;
        EXPECT_STREQ(leaf->parentName, c.meshes ? "Quads" : "") << label;
        FreeMeshMotion3ds(&leaf);
        // With no mesh written there is neither an object nor a "Quads" track to fetch for the
        // checks below.
        if (c.meshes == 0)
            continue;
        Tk3dsMesh* mesh = nullptr;
        GetMeshByIndex3ds(file.Db(), 0, &mesh);
        ASSERT_NE(mesh, nullptr);
        EXPECT_EQ(mesh->vertexCount, c.vertices) << label;
        EXPECT_EQ(mesh->matGroupCount, c.groups) << label;
        if (c.firstGroup && mesh->matGroupCount > 0) {
            EXPECT_STREQ(mesh->matGroups[0].name, c.firstGroup) << label;
        }
        // The shared point keeps the UV written last: corner 7 gives 7 x 0.125 = 0.875, where
        // corner 2 would have given 0.25.
        if (c.vertices == 6) {
            // Point 2 is corner 2 of the first quad and corner 3 (UV 7) of the second.
            EXPECT_FLOAT_EQ(mesh->texVertices[2].u, 0.875f);
        }
        FreeMesh3ds(&mesh);
        Tk3dsMeshMotion* motion = nullptr;
        FetchMeshMotionByName3ds(file.Db(), "Quads", &motion);
        ASSERT_NE(motion, nullptr) << label;
        EXPECT_EQ(motion->position.keyCount, c.keys) << label;
        FreeMeshMotion3ds(&motion);
    }
}

TEST_F(Vyk3dsWriterScene, AMeshSharedByNodesTakesEachNodesTransformAndGeometricOffset)
{
    VykMesh* mesh = VykMesh::Create(mScene, "shared");
    mesh->InitControlPoints(3);
    for (int i = 0; i < 3; ++i)
        mesh->SetControlPointAt(VykVector4(i, i == 2 ? 1 : 0, 0, 1), i);
    mesh->BeginPolygon();
    for (int i = 0; i < 3; ++i)
        mesh->AddPolygon(i);
    VykNode* first = AddNode("First");
    VykNode* second = AddNode("Second");
    first->SetNodeAttribute(mesh);
    second->SetNodeAttribute(mesh);
    second->GetNodeProperties()[VykNodeProperty::LclTranslation].Set(VykDouble3(0, 10, 0));
    // The geometric offset also has to reach the vertices, together with the node's own
    // translation.
    second->GetNodeProperties()[VykNodeProperty::GeometricTranslation].Set(VykDouble3(5, 0, 0));
    Vyk3dsReadBack file(Export("shared.3ds"));
    // One mesh under two nodes is written twice, since the vertices are stored with each node's
    // placement already applied.
    ASSERT_EQ(GetMeshCount3ds(file.Db()), 2u);
    Tk3dsMesh* written = nullptr;
    GetMeshByName3ds(file.Db(), "First", &written);
    ASSERT_NE(written, nullptr);
    EXPECT_FLOAT_EQ(written->vertices[1].x, 1.0f);
    EXPECT_FLOAT_EQ(written->vertices[1].z, 0.0f);
    FreeMesh3ds(&written);
    GetMeshByName3ds(file.Db(), "Second", &written);
    ASSERT_NE(written, nullptr);
    // Point 1 is (1, 0, 0) in the scene. The offset of 5 moves X to 6, and the translation of 10
    // along Y appears as the file's Z.
    EXPECT_FLOAT_EQ(written->vertices[1].x, 6.0f);
    EXPECT_FLOAT_EQ(written->vertices[1].z, 10.0f);
    FreeMesh3ds(&written);
}

TEST_F(Vyk3dsWriterScene, AllSameUvsProjectTheMovedPointsOntoTheirOwnExtents)
{
    VykNode* node = AddTexturedQuads("Quads");
    node->GetNodeProperties()[VykNodeProperty::LclScaling].Set(VykDouble3(2, 4, 1));
    auto* mesh = static_cast<VykMesh*>(node->GetNodeAttribute());
    VykLayerElementUV* uvs = mesh->GetLayer(0)->GetUVs(eVykTextureDiffuse);
    // One UV for the whole mesh says nothing about single points, so the writer has to derive them
    // from positions instead of the UVs stored here.
    uvs->SetMappingMode(eVykAllSame);
    uvs->SetReferenceMode(eVykDirect);
    Vyk3dsReadBack file(Export("projected.3ds"));
    Tk3dsMesh* written = nullptr;
    GetMeshByIndex3ds(file.Db(), 0, &written);
    ASSERT_NE(written, nullptr);
    // Projected UVs depend only on the position, so corners that meet can share a point, leaving 6
    // vertices instead of 8.
    ASSERT_EQ(written->vertexCount, 6);
    // Points (0..2, 0..1) scaled to (0..4, 0..4): UV = position / 4.
    const float expected[6][2] = {{0, 0}, {0.5f, 0}, {0.5f, 1}, {0, 1}, {1, 0}, {1, 1}};
    for (int i = 0; i < 6; ++i) {
        EXPECT_FLOAT_EQ(written->texVertices[i].u, expected[i][0]) << i;
        EXPECT_FLOAT_EQ(written->texVertices[i].v, expected[i][1]) << i;
    }
    FreeMesh3ds(&written);
}

} // namespace vyk_3ds_writer_scene_test
