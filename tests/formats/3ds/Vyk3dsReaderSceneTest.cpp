// Meshes, nodes, lights, cameras, targets and keyframer tracks of files
// made for the purpose.
#include "tests/formats/3ds/Vyk3dsReaderTestFiles.h"
#include "tests/formats/3ds/Vyk3dsReaderTestScene.h"
#include "tests/support/VykTestTempFolder.h"

#include "vyksdk/scene/animation/VykAnimStack.h"
#include "vyksdk/foundation/VykAffineMatrix.h"
#include "vyksdk/foundation/VykQuaternion.h"
#include "vyksdk/formats/3ds/Vyk3dsReader.h"
#include "vyksdk/formats/3ds/toolkit/Tk3dsChunk.h"
#include "vyksdk/formats/3ds/toolkit/Tk3dsMemory.h"
#include "vyksdk/scene/nodes/VykCamera.h"
#include "vyksdk/scene/nodes/VykLight.h"
#include "vyksdk/scene/document/VykGlobalSettings.h"
#include "vyksdk/scene/document/VykTakeInfo.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <numbers>
#include <random>
#include <vector>

namespace vyk_3ds_reader_test {

class Vyk3dsSceneImport : public Vyk3dsImportTest
{
protected:
    void WriteAndImport()
    {
        const std::string path = mFolder.PathOf("scene.3ds");
        ASSERT_TRUE(mFile.Write(path));
        ASSERT_TRUE(Import(path)) << mStatus.GetErrorString();
    }
    // The file's first mesh, imported afresh with the Smoothgroup option as given.
    VykMesh* ImportFirstMesh(const std::string& path, bool smoothgroup)
    {
        TearDown();
        SetUp();
        SetOption("Smoothgroup", smoothgroup);
        EXPECT_TRUE(Import(path)) << mStatus.GetErrorString();
        return mScene->GetMember<VykMesh>(0);
    }
    static VykDouble3 Value(VykObject* object, const char* property)
    {
        VykDouble3 value;
        object->FindProperty(property).Get(value);
        return value;
    }

    VykTestTempFolder mFolder{"vyk3ds"};
    Vyk3dsTestFile mFile;
};

// A cube of 8 points whose 12 faces carry one smoothing group per side: 24
// control points with the split, 8 without.
TEST_F(Vyk3dsSceneImport, SmoothingGroupsSplitControlPoints)
{
    Tk3dsMesh* cube = mFile.Mesh("cube", 8, 12, false, true);
    const uint16_t faces[12][3] = {{0, 1, 2}, {0, 2, 3}, {4, 5, 6}, {4, 6, 7}, {0, 1, 5}, {0, 5, 4},
                                   {1, 2, 6}, {1, 6, 5}, {2, 3, 7}, {2, 7, 6}, {3, 0, 4}, {3, 4, 7}};
    for (int f = 0; f < 12; ++f) {
        cube->faces[f] = {faces[f][0], faces[f][1], faces[f][2], 7};
        cube->smoothGroups[f] = 1u << (f / 2);
    }
    const std::string path = mFolder.PathOf("cube.3ds");
    ASSERT_TRUE(mFile.Write(path));
    for (const bool smoothgroup : {true, false}) {
        VykMesh* mesh = ImportFirstMesh(path, smoothgroup);
        ASSERT_NE(mesh, nullptr);
        EXPECT_EQ(mesh->GetControlPointsCount(), smoothgroup ? 24 : 8);
        EXPECT_EQ(mesh->GetPolygonCount(), 12);
    }
}

// Every control point is some polygon's: a vertex no face uses, and a split
// entry that a later face's groups merged into an earlier one, leave none
// behind at the origin. Vertex 0 is met by groups 1, 2 and then 3, which
// joins the first two; vertex 2 keeps one point per group; vertex 5 is unused.
TEST_F(Vyk3dsSceneImport, NoControlPointWithoutAPolygon)
{
    Tk3dsMesh* mesh = mFile.Mesh("m", 6, 3, false, true);
    const Tk3dsPoint points[6] = {{10, 0, 0}, {11, 0, 0}, {10, 1, 0}, {11, 1, 0}, {10, 0, 1}, {12, 5, 5}};
    const uint16_t faces[3][3] = {{0, 1, 2}, {0, 2, 4}, {0, 1, 3}};
    const uint32_t groups[3] = {1, 2, 3};
    for (int i = 0; i < 6; ++i)
        mesh->vertices[i] = points[i];
    for (int f = 0; f < 3; ++f) {
        mesh->faces[f] = {faces[f][0], faces[f][1], faces[f][2], 7};
        mesh->smoothGroups[f] = groups[f];
    }
    mFile.MeshNode("m");
    const std::string path = mFolder.PathOf("split.3ds");
    ASSERT_TRUE(mFile.Write(path));
    for (const bool smoothgroup : {true, false}) {
        VykMesh* imported = ImportFirstMesh(path, smoothgroup);
        ASSERT_NE(imported, nullptr);
        const int count = imported->GetControlPointsCount();
        EXPECT_EQ(count, smoothgroup ? 6 : 5);
        std::vector<int> uses(size_t(std::max(count, 0)), 0);
        for (int p = 0; p < imported->GetPolygonCount(); ++p)
            for (int k = 0; k < imported->GetPolygonSize(p); ++k)
                ++uses.at(size_t(imported->GetPolygonVertex(p, k)));
        for (int i = 0; i < count; ++i) {
            EXPECT_GT(uses[size_t(i)], 0) << "control point " << i << (smoothgroup ? " with" : " without") << " split";
            EXPECT_GE(imported->GetControlPointAt(i)[0], 10.0) << "control point " << i;
        }
        if (smoothgroup) {
            EXPECT_EQ(uses[0], 3) << "vertex 0 is one point for all three faces";
        }
    }
}

// The toolkit keeps chunks and small blocks on the thread for the next file;
// once a reader is done with a file of many chunks, it keeps no more than
// reading a small file takes.
TEST_F(Vyk3dsSceneImport, ReaderLeavesABoundedStoreBehind)
{
    for (int m = 0; m < 300; ++m) {
        const std::string name = "part" + std::to_string(m);
        mFile.Mesh(name.c_str(), 3, 1);
        mFile.MeshNode(name.c_str());
    }
    WriteAndImport();
    EXPECT_EQ(mScene->GetMemberCount<VykMesh>(), 300);
    EXPECT_LE(KeptChunks3ds(), 512);
    EXPECT_LE(KeptBlockBytes3ds(), size_t(128) * (16 + 32 + 64 + 128 + 256 + 5 * 16));
}

// Points are scaled by 2.54 times the master scale unless "Vyk_Root"
// carries the scale; (x, y, z) becomes (x, z, -y).
TEST_F(Vyk3dsSceneImport, ScaleFactorAndReferenceNode)
{
    InitMeshSet3ds(&mFile.settings);
    mFile.settings->masterScale = 10.0f;
    Tk3dsMesh* mesh = mFile.Mesh("m", 3, 1);
    mesh->vertices[0] = {1, 2, 3};
    Tk3dsMeshMotion* node = mFile.MeshNode("m");
    node->position.values[0] = {1, 2, 3};
    const std::string path = mFolder.PathOf("scaled.3ds");
    ASSERT_TRUE(mFile.Write(path));
    for (const bool reference : {false, true}) {
        TearDown();
        SetUp();
        SetOption("ReferenceNode", reference);
        ASSERT_TRUE(Import(path)) << mStatus.GetErrorString();
        const double k = reference ? 1.0 : 25.4;
        const VykVector4 point = mScene->GetMember<VykMesh>(0)->GetControlPointAt(0);
        EXPECT_NEAR(point[0], 1 * k, 1e-4);
        EXPECT_NEAR(point[1], 3 * k, 1e-4);
        EXPECT_NEAR(point[2], -2 * k, 1e-4);
        const VykDouble3 position = Value(Node("m"), "Lcl Translation");
        EXPECT_NEAR(position[1], 3 * k, 1e-4);
        VykNode* root = Node("Vyk_Root");
        EXPECT_EQ(root != nullptr, reference);
        if (root) {
            EXPECT_EQ(Node("m")->GetParent(), root);
            EXPECT_NEAR(Value(root, "Lcl Scaling")[0], 25.4, 1e-4);
        }
    }
}

TEST_F(Vyk3dsSceneImport, CamerasAndSpotsGetTargetNodes)
{
    Tk3dsCamera* camera = mFile.Camera("cam");
    camera->fov = 45.0f;
    camera->nearRange = 10.0f;
    camera->farRange = 1000.0f;
    mFile.Light("spot", true, 0.5f);
    mFile.Light("omni", false, 2.0f);
    mFile.Mesh("holder", 3, 1);
    mFile.MeshNode("holder");
    mFile.CameraNode("cam");
    mFile.SpotNode("spot", "holder");
    SetOption("Rescaling", false);
    WriteAndImport();

    VykNode* camNode = Node("cam");
    ASSERT_NE(camNode, nullptr);
    VykCamera* cam = camNode->GetCamera();
    ASSERT_NE(cam, nullptr);
    EXPECT_NEAR(cam->FocalLength.GetDouble(), 2400.0 / 45.0, 1e-3);
    EXPECT_NEAR(cam->NearPlane.GetDouble(), 10.0, 1e-6);
    EXPECT_NEAR(cam->FarPlane.GetDouble(), 1000.0, 1e-3);
    EXPECT_EQ(camNode->GetTarget(), Node("cam.Target"));

    VykNode* spotNode = Node("spot");
    ASSERT_NE(spotNode, nullptr);
    ASSERT_NE(spotNode->GetLight(), nullptr);
    EXPECT_EQ(spotNode->GetLight()->LightType.GetInt(), 2);
    EXPECT_EQ(spotNode->GetParent(), Node("holder"));
    // The target follows its spot under the same parent.
    EXPECT_EQ(Node("spot.Target")->GetParent(), Node("holder"));
    EXPECT_EQ(spotNode->GetPostTargetRotation()[2], 90.0);
    EXPECT_NEAR(spotNode->GetLight()->Intensity.GetDouble(), 50.0, 1e-4);
    // Without keyframer records the omni light still gets its node.
    ASSERT_NE(Node("omni"), nullptr);
    ASSERT_NE(Node("omni")->GetLight(), nullptr);
    EXPECT_NEAR(Node("omni")->GetLight()->Intensity.GetDouble(), 200.0, 1e-4);
}

// Lights listed by the keyframer in the other order than their records: each
// takes the intensity of the record whose name it matched.
TEST_F(Vyk3dsSceneImport, IntensityComesFromTheMatchingLight)
{
    mFile.Light("first", false, 1.0f);
    mFile.Light("second", false, 3.0f);
    mFile.OmniNode("second");
    mFile.OmniNode("first");
    WriteAndImport();
    EXPECT_NEAR(Node("first")->GetLight()->Intensity.GetDouble(), 100.0, 1e-4);
    EXPECT_NEAR(Node("second")->GetLight()->Intensity.GetDouble(), 300.0, 1e-4);
}

TEST_F(Vyk3dsSceneImport, KeysSkipFramesThatDoNotIncrease)
{
    mFile.Mesh("m", 3, 1);
    Tk3dsMeshMotion* node = mFile.MeshNode("m", "", 3, 2, 1);
    const uint32_t frames[3] = {0, 10, 10};
    for (int k = 0; k < 3; ++k) {
        node->position.keys[k].frame = frames[k];
        node->position.values[k] = {float(k), 0, 0};
    }
    node->position.keys[1].flags = 0x1;
    node->position.keys[1].tension = 0.5f;
    node->rotation.keys[1].frame = 30;
    node->rotation.values[0] = {float(std::numbers::pi / 2), 0, 0, 1};
    node->rotation.values[1] = {float(std::numbers::pi / 2), 0, 0, 1};
    SetOption("Filter", false);
    SetOption("ReferenceNode", false);
    WriteAndImport();

    VykNode* imported = Node("m");
    VykAnimCurveNode* position = imported->FindProperty("Lcl Translation").GetCurveNode(false);
    ASSERT_NE(position, nullptr);
    VykAnimCurve* x = position->GetCurve(0);
    ASSERT_EQ(x->GetKeyCount(), 2);
    EXPECT_EQ(x->GetKeyTime(1).Get(), 10 * 4704000);
    EXPECT_NEAR(x->GetKeyValue(1), 2.54, 1e-5);

    VykAnimCurveNode* rotation = imported->FindProperty("Lcl Rotation").GetCurveNode(false);
    ASSERT_NE(rotation, nullptr);
    VykAnimCurve* y = rotation->GetCurve(1);
    ASSERT_EQ(y->GetKeyCount(), 2);
    EXPECT_EQ(y->GetKeyTime(1).Get(), 141120000);
    // Two turns of 90 degrees about the file's z axis: -90, then -180 about y.
    EXPECT_NEAR(y->GetKeyValue(0), -90.0, 1e-3);
    EXPECT_NEAR(std::fabs(y->GetKeyValue(1)), 180.0, 1e-3);

    // The take spans the keys.
    VykAnimStack* stack = mScene->GetMember<VykAnimStack>(0);
    ASSERT_NE(stack, nullptr);
    EXPECT_STREQ(stack->GetName(), "Take 001");
    const VykTakeInfo* take = mScene->FindTakeInfo("Take 001");
    ASSERT_NE(take, nullptr);
    EXPECT_EQ(take->localTimeSpan.GetStop().Get(), 141120000);
}

// Turns repeated from node to node and turns in between: each node's static
// rotation and its key hold the angles of its own turn.
TEST_F(Vyk3dsSceneImport, RepeatedTurnsKeepEachNodesOwnAngles)
{
    const float quarter = float(std::numbers::pi / 2), eighth = float(std::numbers::pi / 4);
    struct Turn {
        float value[4];  // angle, then the file's axis
        double angles[3];
    };
    const Turn aboutZ{{quarter, 0, 0, 1}, {0, -90, 0}};
    const Turn aboutX{{eighth, 1, 0, 0}, {-45, 0, 0}};
    const Turn none{{0, 0, 0, 1}, {0, 0, 0}};
    const Turn turns[] = {aboutZ, aboutZ, aboutX, aboutZ, none, aboutX, none, aboutZ};
    const int count = int(std::size(turns));
    for (int i = 0; i < count; ++i) {
        const std::string name = "m" + std::to_string(i);
        mFile.Mesh(name.c_str(), 3, 1);
        Tk3dsMeshMotion* node = mFile.MeshNode(name.c_str());
        node->rotation.values[0] = {turns[i].value[0], turns[i].value[1], turns[i].value[2], turns[i].value[3]};
    }
    SetOption("Filter", false);
    WriteAndImport();
    for (int i = 0; i < count; ++i) {
        SCOPED_TRACE(i);
        VykNode* imported = Node(("m" + std::to_string(i)).c_str());
        ASSERT_NE(imported, nullptr);
        const VykDouble3 value = Value(imported, "Lcl Rotation");
        VykAnimCurveNode* rotation = imported->FindProperty("Lcl Rotation").GetCurveNode(false);
        ASSERT_NE(rotation, nullptr);
        for (int c = 0; c < 3; ++c) {
            EXPECT_NEAR(value[c], turns[i].angles[c], 1e-3);
            VykAnimCurve* curve = rotation->GetCurve(c);
            ASSERT_NE(curve, nullptr);
            ASSERT_EQ(curve->GetKeyCount(), 1);
            EXPECT_NEAR(curve->GetKeyValue(0), turns[i].angles[c], 1e-3);
        }
    }
}

// A key's angles have the bits of SetQ on an identity matrix and GetR, for
// random turns (unit and not), turns on and near the gimbal lock (a quarter
// turn about Y and a small one of any size about any axis), signed zeros,
// the zero turn and NaN.
TEST(Vyk3dsTurnAngles, SameBitsAsSetQOnTheIdentity)
{
    const double nan = std::numeric_limits<double>::quiet_NaN(), h = std::sqrt(0.5);
    std::vector<VykQuaternion> turns = {{0.0, 0.0, 0.0, 1.0},   {-0.0, 0.0, -0.0, 1.0}, {0.0, 0.0, 0.0, -1.0},
                                        {0.0, 0.0, 0.0, 0.0},   {-0.0, -0.0, -0.0, -0.0}, {nan, 0.0, 0.0, 1.0},
                                        {1.0, 0.0, 0.0, 0.0},   {0.0, -1.0, 0.0, 0.0},  {0.0, 0.0, 0.0, 2.0},
                                        {0.0, h, 0.0, h},       {0.0, -h, -0.0, h},     {-0.0, h, 0.0, -h}};
    std::mt19937_64 random(106);
    std::uniform_real_distribution<double> unit(-1.0, 1.0);
    for (int i = 0; i < 50000; ++i) {
        VykQuaternion turn(unit(random), unit(random), unit(random), unit(random));
        turns.push_back(turn);
        turn.Normalize();
        turns.push_back(turn);
        const double half = std::ldexp(unit(random), -int(random() % 60));
        VykQuaternion small(unit(random), unit(random), unit(random), 0.0);
        small.Normalize();
        small = VykQuaternion(small[0] * std::sin(half), small[1] * std::sin(half), small[2] * std::sin(half),
                              std::cos(half));
        const VykQuaternion quarter(0.0, i % 2 ? h : -h, 0.0, h);
        turns.push_back(quarter * small);
        turns.push_back(small * quarter);
    }
    int differing = 0;
    for (const VykQuaternion& turn : turns) {
        VykAffineMatrix matrix;
        matrix.SetQ(turn);
        const VykVector4 expected = matrix.GetR(), got = Vyk3dsReader::TurnAngles(turn);
        if (std::memcmp(&expected, &got, sizeof got) != 0 && ++differing == 1) {
            ADD_FAILURE() << turn[0] << ' ' << turn[1] << ' ' << turn[2] << ' ' << turn[3] << ": " << got[0] << ' '
                          << got[1] << ' ' << got[2] << " for " << expected[0] << ' ' << expected[1] << ' '
                          << expected[2];
        }
    }
    EXPECT_EQ(differing, 0);
}

TEST_F(Vyk3dsSceneImport, AnimationOffKeepsStaticValuesOnly)
{
    mFile.Mesh("m", 3, 1);
    Tk3dsMeshMotion* node = mFile.MeshNode("m", "", 2, 1, 1);
    node->position.keys[1].frame = 5;
    node->position.values[0] = {1, 0, 0};
    node->scale.values[0] = {1, 2, 3};
    SetOption("Animation", false);
    SetOption("Rescaling", false);
    WriteAndImport();
    VykNode* imported = Node("m");
    EXPECT_EQ(imported->FindProperty("Lcl Translation").GetCurveNode(false), nullptr);
    EXPECT_NEAR(Value(imported, "Lcl Translation")[0], 1.0, 1e-6);
    const VykDouble3 scale = Value(imported, "Lcl Scaling");
    EXPECT_NEAR(scale[1], 3.0, 1e-6);
    EXPECT_NEAR(scale[2], 2.0, 1e-6);
    EXPECT_EQ(mScene->GetMemberCount<VykAnimStack>(), 0);
}

// A long chain of nodes, each the child of the one before, listed in the
// file from the last to the first: each finds its own parent.
TEST_F(Vyk3dsSceneImport, LongHierarchyChains)
{
    constexpr int kNodes = 80;
    for (int n = kNodes - 1; n >= 0; --n) {
        const std::string name = "link" + std::to_string(n);
        const std::string parent = n > 0 ? "link" + std::to_string(n - 1) : "";
        mFile.Mesh(name.c_str(), 3, 1);
        mFile.MeshNode(name.c_str(), parent.c_str());
    }
    WriteAndImport();
    VykNode* importRoot = Node("Vyk_Root") ? Node("Vyk_Root") : mScene->GetRootNode();
    for (int n = 0; n < kNodes; ++n) {
        VykNode* node = Node(("link" + std::to_string(n)).c_str());
        ASSERT_NE(node, nullptr) << n;
        VykNode* expected = n > 0 ? Node(("link" + std::to_string(n - 1)).c_str()) : importRoot;
        EXPECT_EQ(node->GetParent(), expected) << n;
    }
}

// A dummy is named by its instance name; one whose instance name another
// node of the file has keeps its keyframer name. Children find both.
TEST_F(Vyk3dsSceneImport, DummiesAndHierarchy)
{
    mFile.Mesh("child", 3, 1);
    mFile.Mesh("other", 3, 1);
    mFile.Mesh("solo", 3, 1);
    std::strcpy(mFile.MeshNode("$$$DUMMY")->instanceName, "group");
    std::strcpy(mFile.MeshNode("$$$DUMMY")->instanceName, "solo");
    mFile.MeshNode("solo");
    mFile.MeshNode("child", "$$$DUMMY.group");
    mFile.MeshNode("other", "$$$DUMMY.solo");
    WriteAndImport();
    const struct
    {
        const char* dummy;
        const char* child;
    } cases[] = {{"group", "child"}, {"$$$DUMMY.solo", "other"}};
    for (const auto& c : cases) {
        VykNode* dummy = Node(c.dummy);
        ASSERT_NE(dummy, nullptr) << c.dummy;
        EXPECT_EQ(dummy->GetNodeAttribute(), nullptr) << c.dummy;
        EXPECT_EQ(Node(c.child)->GetParent(), dummy) << c.dummy;
    }
    EXPECT_EQ(Node("$$$DUMMY.group"), nullptr);
    ASSERT_NE(Node("solo"), nullptr);
    EXPECT_NE(Node("solo")->GetMesh(), nullptr);
}

// Two nodes sharing one mesh: the points move by the first node's pivot only;
// the second node keeps the difference of the pivots as its geometric
// translation, so both instances still place the points where the file has them.
TEST_F(Vyk3dsSceneImport, SharedMeshMovesByTheFirstPivotOnly)
{
    SetOption("ReferenceNode", true);
    Tk3dsMesh* mesh = mFile.Mesh("m", 3, 1);
    mesh->vertices[0] = {10, 20, 30};
    Tk3dsMeshMotion* first = mFile.MeshNode("m");
    std::strcpy(first->instanceName, "a");
    first->pivot = {1, 2, 3};
    Tk3dsMeshMotion* second = mFile.MeshNode("m");
    std::strcpy(second->instanceName, "b");
    second->pivot = {4, 8, 16};
    WriteAndImport();
    ASSERT_EQ(mScene->GetMemberCount<VykMesh>(), 1);
    // (x, y, z) - pivot, converted to (x, z, -y).
    const VykVector4 point = mScene->GetMember<VykMesh>(0)->GetControlPointAt(0);
    EXPECT_DOUBLE_EQ(point[0], 10 - 1);
    EXPECT_DOUBLE_EQ(point[1], 30 - 3);
    EXPECT_DOUBLE_EQ(point[2], -(20 - 2));
    VykNode* a = Node("m.a");
    VykNode* b = Node("m.b");
    ASSERT_NE(a, nullptr);
    ASSERT_NE(b, nullptr);
    EXPECT_EQ(a->GetNodeAttribute(), b->GetNodeAttribute());
    const VykVector4 none = a->GetGeometricTranslation(0);
    EXPECT_EQ(none[0], 0.0);
    EXPECT_EQ(none[1], 0.0);
    EXPECT_EQ(none[2], 0.0);
    // The first pivot less the second, converted.
    const VykVector4 shift = b->GetGeometricTranslation(0);
    EXPECT_DOUBLE_EQ(shift[0], 1 - 4);
    EXPECT_DOUBLE_EQ(shift[1], 3 - 16);
    EXPECT_DOUBLE_EQ(shift[2], -(2 - 8));
}

} // namespace vyk_3ds_reader_test
