// Where 3DS files put what they hold. A 3DS file keeps mesh vertices in
// world space beside each mesh's matrix, and its keyframer places every node
// relative to its parent. Readers either take the stored vertices as they are
// or take them into the mesh's space (mirrored back on X when the matrix is
// left-handed) and place them with the keyframer: both must see the scene.
#include "tests/formats/3ds/Vyk3dsReaderTestFiles.h"
#include "tests/formats/3ds/Vyk3dsWriterTestSupport.h"
#include "vyksdk/formats/3ds/toolkit/Tk3dsLightMotion.h"
#include "vyksdk/formats/3ds/toolkit/Tk3dsMesh.h"
#include "vyksdk/formats/3ds/toolkit/Tk3dsMeshMotion.h"
#include "vyksdk/formats/3ds/Vyk3dsWriterContext.h"
#include "vyksdk/foundation/VykAffineMatrix.h"
#include "vyksdk/scene/nodes/VykCamera.h"
#include "vyksdk/scene/nodes/VykLight.h"

#include <cmath>
#include <functional>
#include <random>
#include <string>
#include <vector>

namespace vyk_3ds_placement_test {

using Vyk3dsPlacement = Vyk3dsWriterTest;

// A Y-up point as 3DS stores it, and back.
VykVector4 ToFile(const VykVector4& p)
{
    return VykVector4(p[0], -p[2], p[1], 1.0);
}
VykVector4 FromFile(const VykVector4& p)
{
    return VykVector4(p[0], p[2], -p[1], 1.0);
}

// The control points of the node's mesh where the scene draws them.
std::vector<VykVector4> WorldPoints(VykNode* node, const VykTime& time = VykTime(0))
{
    const VykAffineMatrix geometric(node->GetGeometricTranslation(0), node->GetGeometricRotation(0),
                                    node->GetGeometricScaling(0));
    const VykAffineMatrix world = node->EvaluateGlobalTransform(time) * geometric;
    VykMesh* mesh = node->GetMesh();
    std::vector<VykVector4> result;
    for (int i = 0; mesh && i < mesh->GetControlPointsCount(); ++i) {
        const VykVector4 p = world.MultT(mesh->GetControlPointAt(i));
        result.push_back(VykVector4(p[0], p[1], p[2], 1.0));
    }
    return result;
}

// A 3DS rotation key as a matrix, read the way the keyframer is read back.
VykAffineMatrix KeyRotation(const Tk3dsRotationValue& key)
{
    VykVector4 axis(key.axisX, key.axisY, key.axisZ, 0.0);
    if (axis.Normalize() == 0.0)
        return VykAffineMatrix();
    const double half = -key.angle / 2.0;
    const VykQuaternion q(axis[0] * std::sin(half), axis[1] * std::sin(half), axis[2] * std::sin(half),
                          std::cos(half));
    return VykAffineMatrix(VykVector4(), q, VykVector4(1, 1, 1, 0));
}

// The placement of a keyframer object node at its first keys, its parents'
// placements composed (file axes).
VykAffineMatrix NodePlacement(Tk3dsDatabase* db, const std::string& name)
{
    Tk3dsMeshMotion* motion = nullptr;
    FetchMeshMotionByName3ds(db, name.c_str(), &motion);
    if (!motion)
        return VykAffineMatrix();
    const Tk3dsPoint& t = motion->position.values[0];
    const Tk3dsPoint& s = motion->scale.values[0];
    const VykAffineMatrix local = VykAffineMatrix(VykVector4(t.x, t.y, t.z, 0), VykVector4(), VykVector4(1, 1, 1, 0)) *
                                  KeyRotation(motion->rotation.values[0]) *
                                  VykAffineMatrix(VykVector4(), VykVector4(), VykVector4(s.x, s.y, s.z, 0));
    const std::string parent = motion->parentName;
    FreeMeshMotion3ds(&motion);
    return parent.empty() ? local : NodePlacement(db, parent) * local;
}

struct StoredMesh
{
    // As stored (file axes), and as a reader that follows the keyframer
    // places them (Y-up).
    std::vector<VykVector4> stored, placed;
};

StoredMesh ReadStoredMesh(Tk3dsDatabase* db, const char* name)
{
    StoredMesh result;
    Tk3dsMesh* mesh = nullptr;
    GetMeshByName3ds(db, name, &mesh);
    if (!mesh)
        return result;
    VykAffineMatrix matrix;
    for (int row = 0; row < 4; ++row)
        matrix.SetRow(row, VykVector4(mesh->localMatrix[3 * row], mesh->localMatrix[3 * row + 1],
                                      mesh->localMatrix[3 * row + 2], row == 3 ? 1.0 : 0.0));
    const bool mirrored = matrix.Determinant() < 0.0;
    const VykAffineMatrix inverse = matrix.Inverse();
    const VykAffineMatrix node = NodePlacement(db, name);
    // Mesh nodes are looked up by their object's name; this test gives every
    // mesh node its own object.
    for (uint16_t i = 0; i < mesh->vertexCount; ++i) {
        const Tk3dsPoint& v = mesh->vertices[i];
        const VykVector4 point(v.x, v.y, v.z, 1.0);
        result.stored.push_back(point);
        VykVector4 local = inverse.MultT(point);
        if (mirrored)
            local[0] = -local[0];
        result.placed.push_back(FromFile(node.MultT(local)));
    }
    FreeMesh3ds(&mesh);
    return result;
}

void ExpectSamePoints(const std::vector<VykVector4>& actual, const std::vector<VykVector4>& expected,
                      const std::string& what, double tolerance = 1e-4)
{
    ASSERT_EQ(actual.size(), expected.size()) << what;
    for (size_t i = 0; i < expected.size(); ++i)
        for (int axis = 0; axis < 3; ++axis)
            EXPECT_NEAR(actual[i][axis], expected[i][axis], tolerance) << what << ", point " << i << ", axis " << axis;
}

// One triangle off the origin, so that every rotation and scale moves it.
VykMesh* Triangle(VykScene* scene)
{
    VykMesh* mesh = VykMesh::Create(scene, "");
    const double points[3][3] = {{1, 0.5, 0.25}, {2, 0.5, -0.5}, {1.5, 2, 0.75}};
    mesh->InitControlPoints(3);
    for (int i = 0; i < 3; ++i)
        mesh->SetControlPointAt(VykVector4(points[i][0], points[i][1], points[i][2], 1.0), i);
    mesh->BeginPolygon();
    for (int i = 0; i < 3; ++i)
        mesh->AddPolygon(i);
    mesh->EndPolygon();
    return mesh;
}

using Feature = std::function<void(VykNode*)>;

void Translate(VykNode* node, double x, double y, double z)
{
    node->GetNodeProperties()[VykNodeProperty::LclTranslation].Set(VykDouble3(x, y, z));
}
void Rotate(VykNode* node, double x, double y, double z)
{
    node->GetNodeProperties()[VykNodeProperty::LclRotation].Set(VykDouble3(x, y, z));
}
void Scale(VykNode* node, double x, double y, double z)
{
    node->GetNodeProperties()[VykNodeProperty::LclScaling].Set(VykDouble3(x, y, z));
}
// Rotation order, pre- and post-rotation take effect while the rotation is active.
void RotationSpace(VykNode* node, int order, const VykVector4& pre, const VykVector4& post)
{
    node->SetRotationActive(true);
    node->SetRotationOrder(0, order);
    node->SetPreRotation(0, pre);
    node->SetPostRotation(0, post);
}

// Each transform feature alone, some together, and chains of parents: the
// stored vertices are the scene's world points, a reader that follows the
// keyframer places them there too, and so does the SDK's own reader.
TEST_F(Vyk3dsPlacement, EveryTransformFeatureKeepsTheWorldPointsInTheFileAndAfterReading)
{
    struct Case
    {
        const char* name;
        Feature parent; // null: the mesh node hangs at the root
        Feature node;
    };
    const Case cases[] = {
        {"local translation", nullptr, [](VykNode* n) { Translate(n, 1, -2, 3); }},
        {"local rotation", nullptr, [](VykNode* n) { Rotate(n, 30, 45, 60); }},
        {"local scaling", nullptr, [](VykNode* n) { Scale(n, 2, 3, 0.5); }},
        {"rotation pivot", nullptr,
         [](VykNode* n) {
             n->SetRotationPivot(0, VykVector4(1, 2, 0, 0));
             Rotate(n, 0, 0, 90);
         }},
        {"rotation offset", nullptr, [](VykNode* n) { n->SetRotationOffset(0, VykVector4(0, 2, -1, 0)); }},
        {"scaling pivot", nullptr,
         [](VykNode* n) {
             n->SetScalingPivot(0, VykVector4(0, 1, 2, 0));
             Scale(n, 2, 2, 3);
         }},
        {"scaling offset", nullptr, [](VykNode* n) { n->SetScalingOffset(0, VykVector4(1.5, 0, 0, 0)); }},
        {"pre-rotation", nullptr, [](VykNode* n) { RotationSpace(n, 0, VykVector4(0, 90, 0, 0), VykVector4()); }},
        {"post-rotation", nullptr,
         [](VykNode* n) {
             RotationSpace(n, 0, VykVector4(), VykVector4(45, 0, 0, 0));
             Rotate(n, 0, 30, 0);
         }},
        {"rotation order", nullptr,
         [](VykNode* n) {
             RotationSpace(n, 5, VykVector4(), VykVector4());
             Rotate(n, 30, 45, 60);
         }},
        {"geometric translation", nullptr, [](VykNode* n) { n->SetGeometricTranslation(0, VykVector4(4, 0, 1, 0)); }},
        {"geometric rotation", nullptr, [](VykNode* n) { n->SetGeometricRotation(0, VykVector4(0, 0, 90, 0)); }},
        {"geometric scaling", nullptr, [](VykNode* n) { n->SetGeometricScaling(0, VykVector4(1, 3, 1, 0)); }},
        {"all together", nullptr,
         [](VykNode* n) {
             Translate(n, 1, 2, 3);
             Rotate(n, 10, 20, 30);
             Scale(n, 1.5, 0.5, 2);
             n->SetRotationPivot(0, VykVector4(0.5, 0, 1, 0));
             n->SetScalingPivot(0, VykVector4(0, 1, 0, 0));
             n->SetRotationOffset(0, VykVector4(1, 0, 0, 0));
             RotationSpace(n, 2, VykVector4(0, 0, 45, 0), VykVector4(20, 0, 0, 0));
             n->SetGeometricTranslation(0, VykVector4(0, 1, 0, 0));
             n->SetGeometricRotation(0, VykVector4(30, 0, 0, 0));
         }},
        {"mirrored", nullptr, [](VykNode* n) { Scale(n, -1, 1, 1); }},
        {"under a moved parent", [](VykNode* p) { Translate(p, 0, 10, 0); },
         [](VykNode* n) { Translate(n, 1, 0, 0); }},
        {"under a turned, pivoted parent",
         [](VykNode* p) {
             Translate(p, 2, 0, -1);
             Rotate(p, 0, 90, 0);
             p->SetRotationPivot(0, VykVector4(1, 0, 0, 0));
             RotationSpace(p, 0, VykVector4(0, 0, 30, 0), VykVector4());
         },
         [](VykNode* n) {
             Translate(n, 0, 3, 0);
             Rotate(n, 45, 0, 0);
             n->SetGeometricTranslation(0, VykVector4(0, 0, 2, 0));
         }},
        {"turned under an unevenly scaled parent", [](VykNode* p) { Scale(p, 1, 3, 1); },
         [](VykNode* n) { Rotate(n, 0, 0, 45); }},
        {"under a mirrored parent", [](VykNode* p) { Scale(p, 1, 1, -2); },
         [](VykNode* n) { Translate(n, 0, 0, 4); }},
    };
    int number = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        mScene->Destroy();
        mScene = VykScene::Create(mManager, "scene");
        const std::string name = "Tri" + std::to_string(number);
        VykNode* parent = nullptr;
        if (c.parent) {
            parent = AddNode(("Grp" + std::to_string(number)).c_str());
            c.parent(parent);
        }
        VykNode* node = AddNode(name.c_str(), parent);
        node->SetNodeAttribute(Triangle(mScene));
        c.node(node);
        const std::vector<VykVector4> world = WorldPoints(node);

        const std::string path = Export("placed" + std::to_string(number++) + ".3ds");
        {
            Vyk3dsReadBack file(path);
            ASSERT_TRUE(file.Loaded());
            const StoredMesh stored = ReadStoredMesh(file.Db(), name.c_str());
            std::vector<VykVector4> expected;
            for (const VykVector4& p : world)
                expected.push_back(ToFile(p));
            ExpectSamePoints(stored.stored, expected, "stored vertices");
            ExpectSamePoints(stored.placed, world, "keyframer placement");
        }
        VykScene* back = ReadBack(path);
        ASSERT_NE(back, nullptr);
        VykNode* read = back->FindNodeByName(name.c_str());
        ASSERT_NE(read, nullptr);
        ASSERT_NE(read->GetMesh(), nullptr);
        ExpectSamePoints(WorldPoints(read), world, "after reading");
        back->Destroy();
    }
}

// An animated chain with pivots and a rotation space: the keyframer, sampled
// per frame, places the points where the scene draws them at every frame.
TEST_F(Vyk3dsPlacement, AnAnimatedPivotedChainKeepsItsWorldPointsAtEveryFrame)
{
    VykAnimLayer* layer = AddTake();
    VykNode* arm = AddNode("Arm");
    Translate(arm, 1, 2, 0);
    arm->SetRotationPivot(0, VykVector4(2, 0, 0, 0));
    Animate(layer, arm, VykNodeProperty::LclRotation, 2, {{0, 0.0}, {20, 90.0}});
    VykNode* hand = AddNode("Hand", arm);
    hand->SetNodeAttribute(Triangle(mScene));
    RotationSpace(hand, 3, VykVector4(0, 30, 0, 0), VykVector4());
    hand->SetScalingPivot(0, VykVector4(1, 1, 0, 0));
    Animate(layer, hand, VykNodeProperty::LclScaling, 1, {{0, 1.0}, {20, 2.0}});
    Animate(layer, hand, VykNodeProperty::LclTranslation, 0, {{0, 0.0}, {10, 3.0}, {20, 1.0}});
    const int frames[] = {0, 5, 10, 20};
    std::vector<std::vector<VykVector4>> expected;
    for (int frame : frames)
        expected.push_back(WorldPoints(hand, Vyk3dsFrameTime(frame)));

    VykScene* back = ReadBack(Export("chain.3ds"));
    ASSERT_NE(back, nullptr);
    VykNode* read = back->FindNodeByName("Hand");
    ASSERT_NE(read, nullptr);
    for (size_t i = 0; i < std::size(frames); ++i)
        ExpectSamePoints(WorldPoints(read, Vyk3dsFrameTime(frames[i])), expected[i],
                         "frame " + std::to_string(frames[i]), 1e-3);
    back->Destroy();
}

// What moves a node: curves of more than one key on its own or an
// ancestor's local transform, or a look-at target.
TEST_F(Vyk3dsPlacement, ANodeHoldsStillWhenNothingAboveItOrInItMoves)
{
    VykAnimLayer* layer = AddTake();
    VykNode* post = AddNode("Post");
    Translate(post, 1, 2, 3);
    VykNode* sign = AddNode("Sign", post);
    VykNode* arm = AddNode("Arm");
    Animate(layer, arm, VykNodeProperty::LclRotation, 2, {{0, 0.0}, {20, 90.0}});
    VykNode* hand = AddNode("Hand", arm);
    VykNode* turned = AddNode("Turned");
    Animate(layer, turned, VykNodeProperty::LclScaling, 0, {{0, 1.0}, {10, 2.0}});
    VykNode* watcher = AddNode("Watcher");
    watcher->SetTarget(post);
    // A track of one key, as a 3DS file holds for a node that does not move.
    VykNode* keyed = AddNode("Keyed");
    Animate(layer, keyed, VykNodeProperty::LclTranslation, 0, {{5, 2.0}});
    VykNode* below = AddNode("Below", keyed);
    const struct
    {
        VykNode* node;
        bool still;
    } cases[] = {{post, true},    {sign, true},     {arm, false},  {hand, false},
                 {turned, false}, {watcher, false}, {keyed, true}, {below, true}};
    for (const auto& c : cases)
        EXPECT_EQ(Vyk3dsHoldsStill(c.node), c.still) << c.node->GetName();
}

// A node that holds still above an animated child is written with a key at
// every frame of the child's animation; every key places it as the scene
// does, and the child moving below it keeps its points at every frame.
TEST_F(Vyk3dsPlacement, AStillParentOfAnAnimatedChildKeepsItsPlaceAtEveryFrame)
{
    VykAnimLayer* layer = AddTake();
    VykNode* post = AddNode("Post");
    Translate(post, 1, 2, 3);
    post->GetNodeProperties()[VykNodeProperty::LclRotation].Set(VykDouble3(10, 20, 30));
    post->SetNodeAttribute(Triangle(mScene));
    VykNode* flag = AddNode("Flag", post);
    flag->SetNodeAttribute(Triangle(mScene));
    Animate(layer, flag, VykNodeProperty::LclTranslation, 1, {{0, 0.0}, {20, 4.0}});
    const int frames[] = {0, 1, 7, 20};
    std::vector<std::vector<VykVector4>> postPoints, flagPoints;
    for (int frame : frames) {
        postPoints.push_back(WorldPoints(post, Vyk3dsFrameTime(frame)));
        flagPoints.push_back(WorldPoints(flag, Vyk3dsFrameTime(frame)));
    }
    const std::string path = Export("still.3ds");
    {
        Vyk3dsReadBack file(path);
        ASSERT_TRUE(file.Loaded());
        Tk3dsMeshMotion* motion = nullptr;
        FetchMeshMotionByName3ds(file.Db(), "Post", &motion);
        ASSERT_NE(motion, nullptr);
        EXPECT_EQ(motion->position.keyCount, 21u);
        FreeMeshMotion3ds(&motion);
    }
    VykScene* back = ReadBack(path);
    ASSERT_NE(back, nullptr);
    for (size_t i = 0; i < std::size(frames); ++i) {
        const std::string at = "frame " + std::to_string(frames[i]);
        ExpectSamePoints(WorldPoints(back->FindNodeByName("Post"), Vyk3dsFrameTime(frames[i])), postPoints[i],
                         "Post at " + at, 1e-3);
        ExpectSamePoints(WorldPoints(back->FindNodeByName("Flag"), Vyk3dsFrameTime(frames[i])), flagPoints[i],
                         "Flag at " + at, 1e-3);
    }
    back->Destroy();
}

// A hand-made file of two parts: a right one, and its mirror image on the
// left, stored as the tools write mirrored parts: world points, a
// left-handed mesh matrix and a right-handed keyframer node. Read back, each
// part sits where its points are stored; so it does in a file without a
// keyframer, where nothing moves the stored points.
TEST_F(Vyk3dsPlacement, AMirroredPartIsReadOnTheSideItsPointsAreStored)
{
    const float right[3][3] = {{6, 0, 0}, {7, 0, 0}, {6.5f, 1, 0.5f}};
    const std::pair<const char*, float> parts[] = {{"Right", 1.0f}, {"Left", -1.0f}};
    mSettings->SetBool("Import|AdvOptGrp|FileFormat|Ketra_3ds|Rescaling", false);
    for (const bool keyframed : {true, false}) {
        SCOPED_TRACE(keyframed ? "with a keyframer" : "without a keyframer");
        Vyk3dsTestFile source;
        for (const auto& [name, side] : parts) {
            Tk3dsMesh* mesh = source.Mesh(name, 3, 1);
            for (int i = 0; i < 3; ++i)
                mesh->vertices[i] = {side * right[i][0], right[i][1], right[i][2]};
            // The part's frame: at (±5, 0, 0), its X axis pointing away from
            // the middle, so that the left one is left-handed.
            const float matrix[12] = {side, 0, 0, 0, 1, 0, 0, 0, 1, side * 5, 0, 0};
            std::copy(matrix, matrix + 12, mesh->localMatrix);
            // The keyframer holds the frame right-handed, its X axis mirrored back.
            if (keyframed)
                source.MeshNode(name)->position.values[0] = {side * 5, 0, 0};
        }
        const std::string path = mFolder.PathOf(keyframed ? "mirrored.3ds" : "unplaced.3ds");
        ASSERT_TRUE(source.Write(path));
        VykScene* back = ReadBack(path);
        ASSERT_NE(back, nullptr);
        for (const auto& [name, side] : parts) {
            SCOPED_TRACE(name);
            VykNode* node = back->FindNodeByName(name);
            ASSERT_NE(node, nullptr);
            std::vector<VykVector4> expected;
            for (const auto& p : right)
                expected.push_back(FromFile(VykVector4(side * p[0], p[1], p[2], 1.0)));
            ExpectSamePoints(WorldPoints(node), expected, "world points");
        }
        back->Destroy();
    }
}

// A node holding a directional light, which 3DS cannot hold, stays as a
// dummy with a warning, and its child point light keeps its place.
TEST_F(Vyk3dsPlacement, ADirectionalLightNodeStaysAsADummyAndItsChildKeepsItsPlace)
{
    VykNode* sun = AddNode("Sun");
    auto* directional = VykLight::Create(mScene, "");
    directional->LightType.Set(1);
    sun->SetNodeAttribute(directional);
    Translate(sun, 0, 10, 0);
    VykNode* lamp = AddNode("Lamp", sun);
    auto* point = VykLight::Create(mScene, "");
    point->LightType.Set(0);
    lamp->SetNodeAttribute(point);
    Translate(lamp, 1, 0, 0);

    const std::string path = Export("sun.3ds");
    const VykIssueEntry* entry = mIssueLog->GetEntry(VykIssueLog::eReadingOrWriting);
    ASSERT_NE(entry, nullptr);
    ASSERT_EQ(entry->GetDetailCount(), 1);
    EXPECT_EQ(std::string(entry->GetDetail(0)->Buffer()),
              "3DS has no directional light: the light of node \"Sun\" is not written, the node is written as a "
              "dummy.");
    {
        Vyk3dsReadBack file(path);
        ASSERT_TRUE(file.Loaded());
        Tk3dsOmniMotion* motion = nullptr;
        FetchOmniMotionByName3ds(file.Db(), "Lamp", &motion);
        ASSERT_NE(motion, nullptr);
        EXPECT_STREQ(motion->parentName, "$$$DUMMY.Sun");
        FreeOmniMotion3ds(&motion);
        Tk3dsMeshMotion* dummy = nullptr;
        FetchMeshMotionByName3ds(file.Db(), "$$$DUMMY.Sun", &dummy);
        EXPECT_NE(dummy, nullptr);
        FreeMeshMotion3ds(&dummy);
    }
    VykScene* back = ReadBack(path);
    ASSERT_NE(back, nullptr);
    VykNode* read = back->FindNodeByName("Lamp");
    ASSERT_NE(read, nullptr);
    ASSERT_NE(read->GetLight(), nullptr);
    ASSERT_NE(read->GetParent(), nullptr);
    EXPECT_EQ(read->GetParent()->GetNodeAttribute(), nullptr);
    const VykVector4 at = read->EvaluateGlobalTransform(VykTime(0)).GetT();
    EXPECT_NEAR(at[0], 1.0, 1e-5);
    EXPECT_NEAR(at[1], 10.0, 1e-5);
    EXPECT_NEAR(at[2], 0.0, 1e-5);
    back->Destroy();
}

// Cameras come back with the field of view, near and far planes they were
// written with: the vertical angle goes through the file's horizontal lens
// and back, the planes through the camera-ranges record.
TEST_F(Vyk3dsPlacement, CamerasReturnWithTheirFieldOfViewAndClipPlanes)
{
    struct Lens
    {
        double fov, nearPlane, farPlane;
    };
    std::vector<Lens> lenses{{40.0, 5.0, 2000.0}};
    std::mt19937 random(20261216);
    std::uniform_real_distribution<double> angle(5.0, 120.0), near(0.1, 50.0), depth(100.0, 50000.0);
    for (int i = 0; i < 12; ++i) {
        const double nearPlane = near(random);
        lenses.push_back({angle(random), nearPlane, nearPlane + depth(random)});
    }
    for (size_t i = 0; i < lenses.size(); ++i) {
        VykNode* node = AddNode(("Cam" + std::to_string(i)).c_str());
        auto* camera = VykCamera::Create(mScene, "");
        camera->FieldOfView.Set(lenses[i].fov);
        camera->SetNearPlane(lenses[i].nearPlane);
        camera->SetFarPlane(lenses[i].farPlane);
        node->SetNodeAttribute(camera);
        Translate(node, static_cast<double>(i), 0, 0);
    }
    VykScene* back = ReadBack(Export("lenses.3ds"));
    ASSERT_NE(back, nullptr);
    for (size_t i = 0; i < lenses.size(); ++i) {
        SCOPED_TRACE("camera " + std::to_string(i));
        VykNode* node = back->FindNodeByName(("Cam" + std::to_string(i)).c_str());
        ASSERT_NE(node, nullptr);
        VykCamera* camera = node->GetCamera();
        ASSERT_NE(camera, nullptr);
        EXPECT_NEAR(camera->FieldOfView.GetDouble(), lenses[i].fov, 1e-3);
        EXPECT_NEAR(camera->GetNearPlane(), lenses[i].nearPlane, lenses[i].nearPlane * 1e-6);
        EXPECT_NEAR(camera->GetFarPlane(), lenses[i].farPlane, lenses[i].farPlane * 1e-6);
    }
    back->Destroy();
}

} // namespace vyk_3ds_placement_test
