/*
 * Exercises the settings that hold a scene's seven producer cameras, an optional camera switcher,
 * the name of the default camera and a viewing mode. Some tests build settings objects on the
 * stack over the fixture's manager and scene, which makes their destruction part of the test;
 * others use the settings inside a scene and compare them with those of a newly made one. Those
 * comparisons walk the property trees and look at where a value is held as well as at the value.
 * Leaks and premature destruction are found by counting the manager's objects. The cameras are
 * made on first request, so calling a getter can itself add objects to the manager.
 */
#include "vyksdk/scene/document/VykGlobalCameraSettings.h"

#include "vyksdk/scene/nodes/VykCamera.h"
#include "vyksdk/scene/nodes/VykCameraSwitcher.h"
#include "vyksdk/scene/nodes/VykNode.h"
#include "vyksdk/scene/nodes/VykNull.h"
#include "vyksdk/scene/document/VykGlobalLightSettings.h"
#include "vyksdk/scene/document/VykGlobalSettings.h"
#include "vyksdk/scene/document/VykScene.h"
#include "vyksdk/kernel/VykEvent.h"
#include "vyksdk/kernel/VykManager.h"
#include "vyksdk/scene/document/VykSceneStartup.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>

namespace vyk_global_camera_settings_test {

// Compares with the tolerance of EXPECT_DOUBLE_EQ, which also takes 0.0 and -0.0 as equal. The
// text names the case, since many tests share these lines.
void ExpectDouble3(const VykDouble3& actual, const VykDouble3& expected, const char* what)
{
    for (int i = 0; i < 3; ++i)
        EXPECT_DOUBLE_EQ(actual[i], expected[i]) << what << " component " << i;
}

// The number of live objects of the manager with that name.
int CountNamed(VykManager* manager, const char* name)
{
    // Names need not be unique, so all matches are counted; empty slots of the manager are passed
    // over.
    int count = 0;
    for (int i = 0; i < manager->GetObjectCount(); ++i) {
        const VykObject* object = manager->GetObject(i);
        if (object && std::strcmp(object->GetName(), name) == 0)
            ++count;
    }
    return count;
}

// The getters of the seven producer cameras.
using S = VykGlobalCameraSettings;
// Pointers to const getters, called as (settings.*getter)(). Being const, they work on the changed
// settings and on the const reference settings in the same loop.
VykCamera* (S::*const kProducerGetters[])() const = {
    &S::GetCameraProducerPerspective, &S::GetCameraProducerFront, &S::GetCameraProducerBack,
    &S::GetCameraProducerLeft,        &S::GetCameraProducerRight, &S::GetCameraProducerTop,
    &S::GetCameraProducerBottom};

// Settings objects that a test puts on the stack are destroyed when its body returns, before
// TearDown ends the manager they take their objects from.
class VykGlobalCameraSettingsTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        mManager = VykManager::Create(VykSceneKernelRoles());
        mScene = VykScene::Create(mManager, "scene");
        // A fatal failure here keeps the test body from running, so the tests use the scene
        // without checking it again.
        ASSERT_NE(mScene, nullptr);
    }
    void TearDown() override { mManager->Destroy(); }

    VykManager* mManager = nullptr;
    VykScene* mScene = nullptr;
};

TEST_F(VykGlobalCameraSettingsTest, ProducerCamerasStandAtTheirStandardPlaces)
{
    // One row per camera: the getter, the name of its node, the projection value, and the position
    // and up vector it must start with.
    struct Case {
        VykCamera* (VykGlobalCameraSettings::*get)() const;
        const char* nodeName;
        int projection;
        VykDouble3 position;
        VykDouble3 upVector;
    };
    using S = VykGlobalCameraSettings;
    // The perspective camera alone has projection 0. The top and bottom cameras stand on the Y
    // axis and use -Z as up; the other five use Y.
    const Case cases[] = {
        {&S::GetCameraProducerPerspective, "Producer Perspective", 0, {0, 75, 300}, {0, 1, 0}},
        {&S::GetCameraProducerFront, "Producer Front", 1, {0, 0, 10000}, {0, 1, 0}},
        {&S::GetCameraProducerBack, "Producer Back", 1, {0, 0, -10000}, {0, 1, 0}},
        {&S::GetCameraProducerLeft, "Producer Left", 1, {-10000, 0, 0}, {0, 1, 0}},
        {&S::GetCameraProducerRight, "Producer Right", 1, {10000, 0, 0}, {0, 1, 0}},
        {&S::GetCameraProducerTop, "Producer Top", 1, {0, 10000, 0}, {0, 0, -1}},
        {&S::GetCameraProducerBottom, "Producer Bottom", 1, {0, -10000, 0}, {0, 0, -1}},
    };
    VykGlobalCameraSettings settings(mManager, mScene);
    EXPECT_STREQ(settings.GetDefaultCamera(), "Producer Perspective");
    EXPECT_EQ(settings.GetDefaultViewingMode(), 0);
    EXPECT_EQ(settings.GetCameraSwitcher(), nullptr);
    for (const Case& c : cases) {
        // The first pass through this line is also what makes the whole set of cameras.
        VykCamera* camera = (settings.*c.get)();
        ASSERT_NE(camera, nullptr) << c.nodeName;
        // The camera has an empty name. "Producer Front" and the like are the names of the nodes,
        // checked further down.
        EXPECT_STREQ(camera->GetName(), "") << c.nodeName;
        EXPECT_TRUE(settings.IsProducerCamera(camera)) << c.nodeName;
        EXPECT_EQ(camera->CameraProjectionType.GetInt(), c.projection) << c.nodeName;
        ExpectDouble3(camera->Position.GetDouble3(), c.position, c.nodeName);
        ExpectDouble3(camera->UpVector.GetDouble3(), c.upVector, c.nodeName);
        EXPECT_EQ(camera->FieldOfView.GetDouble(), 40.0) << c.nodeName;
        // The focal length has to agree with the field of view, so the expected number comes from
        // the camera's own conversion of 40.
        EXPECT_EQ(camera->FocalLength.GetDouble(), camera->ComputeFocalLength(40.0)) << c.nodeName;
        EXPECT_EQ(camera->NearPlane.GetDouble(), 0.1) << c.nodeName;
        EXPECT_EQ(camera->FarPlane.GetDouble(), 10000.0) << c.nodeName;

        VykNode* node = camera->GetNode(0);
        ASSERT_NE(node, nullptr) << c.nodeName;
        EXPECT_STREQ(node->GetName(), c.nodeName);
        EXPECT_EQ(node->GetNodeAttribute(), camera) << c.nodeName;
        // The nodes are hidden in two separate properties, and both have to be written.
        EXPECT_FALSE(node->FindProperty("Show").GetBool()) << c.nodeName;
        EXPECT_EQ(node->FindProperty("Visibility").GetDouble(), 0.0) << c.nodeName;
        // The position is stored twice, in the camera and as the translation of its node, and the
        // two must match.
        ExpectDouble3(node->FindProperty("Lcl Translation").GetDouble3(), c.position, c.nodeName);
        // Not members of the scene: found only through the settings.
        EXPECT_FALSE(mScene->GetRootProperty().IsConnectedSrcObject(node)) << c.nodeName;
    }

    // A producer camera moved away comes back with the defaults.
    VykCamera* top = settings.GetCameraProducerTop();
    // The pointer stays in use after the restore: the values are reset on the same camera, which
    // is not replaced.
    top->Position.Set(VykDouble3(1, 2, 3));
    top->FieldOfView.Set(90.0);
    settings.RestoreDefaultSettings();
    ExpectDouble3(top->Position.GetDouble3(), VykDouble3(0, 10000, 0), "restored top");
    EXPECT_EQ(top->FieldOfView.GetDouble(), 40.0);
}

// A name is accepted if it is one of the fixed names or that of a node in the scene; otherwise the
// old default stays.
TEST_F(VykGlobalCameraSettingsTest, DefaultCameraMustNameAKnownCamera)
{
    // A bare node without a camera on it. The name alone is enough to be accepted.
    VykNode::Create(mScene, "Scene Camera");
    VykNode::Create(mManager, "Loose Camera"); // not a member of the scene
    struct Case {
        const char* name;
        bool accepted;
        int code;
    };
    // Two kinds of refusal: code 3 for a missing name, null or empty, and code 1 for a name that
    // is not found. Case matters, as "producer top" shows.
    const Case cases[] = {
        {nullptr, false, 3},
        {"", false, 3},
        {"Producer Top", true, 0},
        {"Camera Switcher", true, 0}, // even without a switcher
        {"Scene Camera", true, 0},
        {"producer top", false, 1},
        {"Loose Camera", false, 1},
        {"Nowhere", false, 1},
    };
    VykGlobalCameraSettings settings(mManager, mScene);
    for (const Case& c : cases) {
        // Puts a known name in place before each row, so that a refused call can be seen to leave
        // it unchanged.
        settings.SetDefaultCamera("Producer Bottom");
        VykStatus status;
        EXPECT_EQ(settings.SetDefaultCamera(c.name, &status), c.accepted) << (c.name ? c.name : "null");
        EXPECT_EQ(status.GetCode(), c.code) << (c.name ? c.name : "null");
        EXPECT_STREQ(settings.GetDefaultCamera(), c.accepted ? c.name : "Producer Bottom");
        if (c.code == 1) {
            EXPECT_STREQ(status.GetErrorString(), "Unable to find specified camera");
        }
    }
}

TEST_F(VykGlobalCameraSettingsTest, CopyProducerCameraTakesSettingsAndConnections)
{
    VykGlobalCameraSettings settings(mManager, mScene);
    VykCamera* camera = VykCamera::Create(mManager, "user camera");
    camera->FieldOfView.Set(55.0);
    camera->Position.Set(VykDouble3(1, 2, 3));

    struct Case {
        const char* name;
        const VykCamera* camera;
        bool expected;
    };
    // The first five rows lack a usable name or a source camera and are refused; the last is the
    // only one that copies. The switcher's name is valid as a default camera but not as a target
    // here.
    const Case cases[] = {
        {nullptr, camera, false},
        {"", camera, false},
        {"Camera Switcher", camera, false},
        {"Producer Nowhere", camera, false},
        {"Producer Left", nullptr, false},
        {"Producer Left", camera, true},
    };
    for (const Case& c : cases)
        EXPECT_EQ(settings.CopyProducerCamera(c.name, c.camera, false), c.expected) << (c.name ? c.name : "null");
    VykCamera* left = settings.GetCameraProducerLeft();
    // 55 replaces the set-up value of 40, which shows that the copy was made by value into the
    // settings' own camera.
    EXPECT_EQ(left->FieldOfView.GetDouble(), 55.0);
    ExpectDouble3(left->Position.GetDouble3(), VykDouble3(1, 2, 3), "copied position");

    VykNode* userNode = VykNode::Create(mManager, "user node");
    // Connections are copied from node to node, so the source camera needs a node before the call
    // with true can have an effect.
    userNode->SetNodeAttribute(camera);
    VykNull* extra = VykNull::Create(mManager, "extra");
    // Stands for something connected to the node besides its camera.
    userNode->GetRootProperty().ConnectSrcObject(extra);
    // With true, what is connected to the user's node is connected to the producer's node as well.
    // The camera is left out of this, so the right node keeps its own camera and does not gain the
    // user's.
    ASSERT_TRUE(settings.CopyProducerCamera("Producer Right", camera, true));
    const VykProperty rightRoot = settings.GetCameraProducerRight()->GetNode(0)->GetRootProperty();
    EXPECT_TRUE(rightRoot.IsConnectedSrcObject(extra));
    EXPECT_FALSE(rightRoot.IsConnectedSrcObject(camera));
    EXPECT_TRUE(rightRoot.IsConnectedSrcObject(settings.GetCameraProducerRight()));
}

TEST_F(VykGlobalCameraSettingsTest, DestroyingCamerasRemovesTheirNodes)
{
    // The scene may hold producer cameras of its own.
    const int front = CountNamed(mManager, "Producer Front");
    // Counts from before the settings exist; the checks below add to them.
    const int top = CountNamed(mManager, "Producer Top");
    {
        VykGlobalCameraSettings settings(mManager, mScene);
        // Makes the set because there is none yet. The call that follows makes another one whether
        // or not a set is there.
        settings.MakeProducerCameras();
        EXPECT_EQ(CountNamed(mManager, "Producer Front"), front + 1);
        settings.CreateProducerCameras(); // the first set stays with the manager
        EXPECT_EQ(CountNamed(mManager, "Producer Front"), front + 2);
        // Belongs to the second set, the one the settings hold now.
        VykCamera* camera = settings.GetCameraProducerFront();

        // Reaches only the set that is held: front + 2 goes to front + 1, and the set replaced
        // earlier remains.
        settings.DestroyProducerCameras();
        EXPECT_EQ(CountNamed(mManager, "Producer Front"), front + 1);
        // After an explicit destruction the getters give null; asking does not make the cameras
        // again.
        EXPECT_EQ(settings.GetCameraProducerPerspective(), nullptr);
        EXPECT_EQ(settings.GetCameraProducerBottom(), nullptr);
        EXPECT_FALSE(settings.IsProducerCamera(camera));
        EXPECT_FALSE(settings.IsProducerCamera(nullptr));
        settings.DestroyProducerCameras(); // nothing left to destroy
    }
    // The settings have been destroyed with nothing left to hold, so the one extra node is that of
    // the first set.
    EXPECT_EQ(CountNamed(mManager, "Producer Front"), front + 1);
    {
        VykGlobalCameraSettings settings(mManager, mScene);
        settings.MakeProducerCameras();
        // One top node comes from the set left in the manager by the block above and one from
        // these settings.
        EXPECT_EQ(CountNamed(mManager, "Producer Top"), top + 2);
    }
    // Destroying the settings takes their own set along without an explicit call, which brings top
    // + 2 down to top + 1.
    EXPECT_EQ(CountNamed(mManager, "Producer Top"), top + 1);
}

// Switches fast destruction off again when the scope ends.
struct FastDestroyGuard
{
    // Sits in a destructor so that the switch is set back on an early return too. It is a global
    // setting and would otherwise reach into later tests.
    ~FastDestroyGuard() { VykSetFastDestroy(false); }
};

TEST_F(VykGlobalCameraSettingsTest, DestructionLeavesNoCameraOrNodeBehind)
{
    // Runs normal destruction first and fast destruction second; both have to end with the same
    // number of objects.
    for (bool fast : {false, true}) {
        const int before = mManager->GetObjectCount();
        {
            // Declared before the settings and therefore destroyed after them. In the other order
            // the switch would be back to false before the settings' destructor ran.
            FastDestroyGuard guard;
            VykGlobalCameraSettings settings(mManager, mScene);
            settings.MakeProducerCameras();
            VykCameraSwitcher* switcher = VykCameraSwitcher::Create(mManager, "");
            VykNode::Create(mManager, "switcher node")->SetNodeAttribute(switcher);
            settings.SetCameraSwitcher(switcher);
            // Seven cameras and their seven nodes, plus the switcher and its node, make 16.
            EXPECT_EQ(mManager->GetObjectCount(), before + 16) << "fast " << fast;
            // Set last, so that just the destruction at the end of the block runs in this mode and
            // the set-up does not.
            VykSetFastDestroy(fast);
        }
        // With fast destruction, a camera left alive would keep a connection
        // to its freed node until the manager destroys it.
        EXPECT_EQ(mManager->GetObjectCount(), before) << "fast " << fast;
    }
}

TEST_F(VykGlobalCameraSettingsTest, CamerasDestroyedElsewhereAreForgotten)
{
    const int before = mManager->GetObjectCount();
    {
        VykGlobalCameraSettings settings(mManager, mScene);
        // The node goes, and its camera with it by the ownership rule.
        settings.GetCameraProducerPerspective()->GetNode(0)->Destroy();
        // One missing camera is not made again; the getter keeps giving null while the others
        // stay.
        EXPECT_EQ(settings.GetCameraProducerPerspective(), nullptr);
        // The camera goes; its node stays with the manager.
        VykNode* topNode = settings.GetCameraProducerTop()->GetNode(0);
        // The opposite direction to the case above: here the camera goes first, and the settings
        // must forget it while its node lives on.
        settings.GetCameraProducerTop()->Destroy();
        EXPECT_EQ(settings.GetCameraProducerTop(), nullptr);
        // Removed by hand so that the final count has no stray node in it. Two of the seven
        // cameras are now gone along with their nodes.
        topNode->Destroy();
        VykCameraSwitcher* switcher = VykCameraSwitcher::Create(mManager, "");
        settings.SetCameraSwitcher(switcher);
        switcher->Destroy();
        EXPECT_EQ(settings.GetCameraSwitcher(), nullptr);
        // A set replaced by a new one is no longer the settings' concern.
        VykCamera* old = settings.GetCameraProducerFront();
        // Lets go of the five cameras that are left and makes seven new ones. The old five stay
        // with the manager.
        settings.CreateProducerCameras();
        VykNode* oldNode = old->GetNode(0);
        // Takes the old front camera with it, leaving four of the replaced set. If the settings
        // still listened to that set, this would clear the pointer to their new front camera.
        oldNode->Destroy();
        EXPECT_NE(settings.GetCameraProducerFront(), nullptr);
        // Both front cameras were alive at the same time, so their addresses are certain to
        // differ.
        EXPECT_NE(settings.GetCameraProducerFront(), old);
    }
    // What the settings still held went with them; the replaced set's four
    // remaining cameras and their nodes stay with the manager.
    EXPECT_EQ(mManager->GetObjectCount(), before + 8);
}

TEST_F(VykGlobalCameraSettingsTest, TheSwitcherBelongsToTheSettings)
{
    // Gives the switcher an empty name and its node a telling one, so the life of the pair can be
    // followed by counting nodes of that name.
    const auto makeSwitcher = [this](const char* nodeName) {
        VykCameraSwitcher* switcher = VykCameraSwitcher::Create(mManager, "");
        VykNode::Create(mManager, nodeName)->SetNodeAttribute(switcher);
        return switcher;
    };
    {
        VykGlobalCameraSettings settings(mManager, mScene);
        VykCameraSwitcher* first = makeSwitcher("first switcher");
        settings.SetCameraSwitcher(first);
        EXPECT_EQ(first->GetAttributeType(), static_cast<int32_t>(VykAttributeType::CameraSwitcher));
        // Setting the same switcher again keeps it and its node.
        settings.SetCameraSwitcher(first);
        // A setter that destroyed the old switcher first would have destroyed the one being set,
        // and its node with it.
        EXPECT_EQ(CountNamed(mManager, "first switcher"), 1);
        EXPECT_EQ(settings.GetCameraSwitcher(), first);

        VykCameraSwitcher* second = makeSwitcher("second switcher");
        // The settings own their switcher: replacing it destroys the first one and its node, hence
        // the count of 0 below.
        settings.SetCameraSwitcher(second);
        EXPECT_EQ(CountNamed(mManager, "first switcher"), 0);
        EXPECT_EQ(settings.GetCameraSwitcher(), second);

        VykGlobalCameraSettings other(mManager, mScene);
        other.SetDefaultCamera("Producer Back");
        other.SetDefaultViewingMode(3);
        other.GetCameraProducerBack()->FieldOfView.Set(70.0);
        // Assignment copies the default name, the mode and the cameras' values into the cameras
        // already here. The switcher is left as it is: the other settings have none, and the
        // second one stays.
        settings = other;
        EXPECT_STREQ(settings.GetDefaultCamera(), "Producer Back");
        EXPECT_EQ(settings.GetDefaultViewingMode(), 3);
        EXPECT_EQ(settings.GetCameraProducerBack()->FieldOfView.GetDouble(), 70.0);
        EXPECT_NE(settings.GetCameraProducerBack(), other.GetCameraProducerBack());
        EXPECT_EQ(settings.GetCameraSwitcher(), second);
    }
    // The second switcher went with the settings at the end of the block, and its node too.
    EXPECT_EQ(CountNamed(mManager, "second switcher"), 0);
}

// Each property of a against b's at the same place: the same value, held by
// the object's own page or read from the class page alike.
void ExpectSameProperties(const VykObject* a, const VykObject* b, const char* what)
{
    // Walks both trees in step from their roots, so the two objects must have the same properties
    // in the same order. An object with one property more than the other fails.
    const VykProperty rootA = a->GetRootProperty();
    const VykProperty rootB = b->GetRootProperty();
    VykProperty pb = rootB.GetFirstDescendent();
    for (VykProperty pa = rootA.GetFirstDescendent(); pa.IsValid();
         pa = rootA.GetNextDescendent(pa), pb = rootB.GetNextDescendent(pb)) {
        // Ends this helper only; the calling test goes on with its next check.
        ASSERT_TRUE(pb.IsValid()) << what;
        EXPECT_STREQ(pa.GetName(), pb.GetName()) << what;
        // Tells a value held by the object from an equal one read from the class page. Comparing
        // values alone would miss a restore that leaves an unneeded copy on the object.
        EXPECT_EQ(pa.GetValueInheritType(), pb.GetValueInheritType()) << what << " " << pa.GetName();
        // References and compounds hold no value to compare.
        if (pa.GetPropertyType() != eVykReference && VykTypeHasValue(pa.GetPropertyType())) {
            EXPECT_TRUE(pa.CompareValue(pb)) << what << " " << pa.GetName();
        }
    }
    // The loop stops when the first tree ends, so this is what catches extra properties in the
    // second.
    EXPECT_FALSE(pb.IsValid()) << what;
}

// The same for two producer cameras, with the up direction the set-up leaves.
void ExpectSameCamera(const VykCamera* a, const VykCamera* b, const char* what)
{
    ExpectSameProperties(a, b, what);
    // Read apart from the property walk above and compared with a fixed direction for the first
    // camera.
    ExpectDouble3(VykDouble3(a->lastUpDirection[0], a->lastUpDirection[1], a->lastUpDirection[2]),
                  VykDouble3(0, 1, 0), what);
}

// Restoring the defaults gives every producer camera what a new scene's
// cameras hold, whatever was changed on it: a set-up value, another value
// (a full reset), a value of a camera with a handler.
TEST_F(VykGlobalCameraSettingsTest, RestoredProducerCamerasEqualNewOnes)
{
    // A row can change a property the set-up writes, another one, both or neither, and can add a
    // handler to the camera first.
    struct Change {
        const char* what;
        const char* setUpProperty; // one the set-up writes, or null
        double value;
        const char* other; // another property changed too: a full reset
        double otherValue;
        bool handler;
    };
    // The third row writes 1 to a projection that is already 1 on the top camera. The value cannot
    // differ afterwards, but where it is held can.
    const Change changes[] = {
        {"nothing", nullptr, 0.0, nullptr, 0.0, false},
        {"set-up value", "FieldOfView", 90.0, nullptr, 0.0, false},
        {"set-up value kept at the class default", "CameraProjectionType", 1.0, nullptr, 0.0, false},
        {"other value", nullptr, 0.0, "FilmWidth", 2.0, false},
        {"other value and set-up value", "NearPlane", 3.0, "FilmWidth", 2.0, false},
        {"other enum value", nullptr, 0.0, "AspectRatioMode", 2.0, false},
        {"other colour and set-up value", "FarPlane", 50.0, "BackgroundColor", 0.5, false},
        {"value of a camera with a handler", "FieldOfView", 90.0, nullptr, 0.0, true},
        {"other value of a camera with a handler", nullptr, 0.0, "FilmHeight", 2.0, true},
    };
    // Left untouched throughout, so its cameras show what a restore has to arrive at.
    VykScene* fresh = VykScene::Create(mManager, "fresh");
    const VykGlobalCameraSettings& expected = fresh->GetGlobalCameraSettings();
    VykGlobalCameraSettings& settings = mScene->GetGlobalCameraSettings();
    using S = VykGlobalCameraSettings;
    VykCamera* (S::*const producers[])() const = {
        &S::GetCameraProducerPerspective, &S::GetCameraProducerFront, &S::GetCameraProducerBack,
        &S::GetCameraProducerLeft,        &S::GetCameraProducerRight, &S::GetCameraProducerTop,
        &S::GetCameraProducerBottom};
    // Raised by the handlers through the pointer they are given on registration, so it has to
    // outlive the calls that can fire them.
    int told = 0;
    for (const Change& change : changes) {
        VykCamera* top = settings.GetCameraProducerTop();
        if (change.handler)
            top->GetListeners().Add(new VykFuncEventHandler<VykObjectPropertyChanged>(
                [](const VykObjectPropertyChanged*, void* count) { ++*static_cast<int*>(count); }, &told));
        if (change.setUpProperty)
            top->FindProperty(change.setUpProperty).Set(change.value);
        if (change.other) {
            VykProperty other = top->FindProperty(change.other);
            ASSERT_TRUE(other.IsValid()) << change.other;
            // The table keeps its values as doubles, but the call has to match the property's
            // type: an enum gets an integer and a colour three numbers. With 0.5 the colour
            // becomes (0.5, 0.25, 0.125), three different components, so a swap would be noticed.
            switch (other.GetPropertyType()) {
            case eVykEnum:
                other.Set(static_cast<int32_t>(change.otherValue));
                break;
            case eVykDouble3:
                other.Set(VykDouble3(change.otherValue, 0.25, 0.125));
                break;
            default:
                other.Set(change.otherValue);
                break;
            }
        }
        // Cleared after the changes, which are heard as well, so that the number below comes from
        // the restore alone.
        told = 0;
        settings.RestoreDefaultSettings();
        // The handler hears the reset as well as the set-up's seven values.
        if (change.handler) {
            EXPECT_GT(told, 7) << change.what;
        }
        // Checks all seven although only the top camera was changed: the restore must not disturb
        // the others.
        for (auto producer : producers)
            ExpectSameCamera((settings.*producer)(), (expected.*producer)(), change.what);
    }
}

// New producer cameras follow what their class pages hold now: a class
// default changed since the last set was made (one the set-up writes, one it
// reads, one of the node's) gives the new set what setting it up anew gives.
TEST_F(VykGlobalCameraSettingsTest, NewProducerCamerasFollowTheirClassPages)
{
    // Each row writes one class default, on the camera class or the node class, before a new set
    // is made.
    struct Change {
        const char* what;
        bool onNode;
        const char* property;
        double value;
        // What the new perspective camera's or node's property reads, and
        // whether it holds it itself (0) or reads the class page's (1).
        double expected;
        int inheritType;
    };
    // In the second row the class default itself becomes 40, the value the set-up wants. The
    // camera then has nothing of its own to hold and reads the class page, so the inherit type is
    // 1 and not 0. The last row shows the same for a node with visibility 0.
    const Change changes[] = {
        {"nothing", false, nullptr, 0.0, 40.0, 0},
        {"set-up value made the class default", false, "FieldOfView", 40.0, 40.0, 1},
        {"value the set-up reads", false, "FilmWidth", 2.0, 40.0, 0},
        {"node set-up value made the class default", true, "Visibility", 0.0, 0.0, 1},
    };
    VykCamera* kept = VykCamera::Create(mManager, "kept"); // keeps the camera class page
    // Gives access to the class page of nodes, as the camera above does for cameras.
    VykNode* keptNode = VykNode::Create(mManager, "kept node");
    for (const Change& change : changes) {
        // The cast gives both branches of the conditional a common type.
        VykObject* owner = change.onNode ? static_cast<VykObject*>(keptNode) : kept;
        VykProperty classProperty;
        double before = 0.0;
        if (change.property) {
            classProperty = owner->GetClassRootProperty().Find(change.property);
            ASSERT_TRUE(classProperty.IsValid()) << change.what;
            // Remembered so that it can be put back at the end of the row. The class page is
            // shared by the objects of the class, and a change left on it would spill into the
            // next rows.
            before = classProperty.GetDouble();
            classProperty.Set(change.value);
        }
        // Built after the class default has changed, so the new cameras meet the changed page when
        // they are made by the getter below.
        VykGlobalCameraSettings made(mManager, mScene);
        VykCamera* perspective = made.GetCameraProducerPerspective();
        const VykObject* checked = change.onNode ? static_cast<VykObject*>(perspective->GetNode(0)) : perspective;
        // The property to read depends on the row's object and not on the property changed: in the
        // "FilmWidth" row it is still the field of view that is checked.
        const VykProperty read = checked->FindProperty(change.onNode ? "Visibility" : "FieldOfView");
        EXPECT_EQ(read.GetDouble(), change.expected) << change.what;
        EXPECT_EQ(read.GetValueInheritType(), change.inheritType) << change.what;

        VykGlobalCameraSettings expected(mManager, mScene);
        // Takes this second set through the restore explicitly, so two routes to the same state
        // are compared: newly made and restored.
        expected.RestoreDefaultSettings();
        // Uses three of the seven cameras: the perspective one, one with -Z as up and one with Y
        // as up.
        for (VykCamera* (VykGlobalCameraSettings::*producer)() const :
             {&VykGlobalCameraSettings::GetCameraProducerPerspective, &VykGlobalCameraSettings::GetCameraProducerTop,
              &VykGlobalCameraSettings::GetCameraProducerLeft}) {
            ExpectSameCamera((made.*producer)(), (expected.*producer)(), change.what);
            ExpectSameProperties((made.*producer)()->GetNode(0), (expected.*producer)()->GetNode(0), change.what);
        }
        // The first row changed nothing and has no property to put back.
        if (change.property)
            classProperty.Set(before);
    }
}

// A scene's Clear gives its producer cameras, their nodes' set-up values, the
// light settings and the global settings what a fresh scene holds, whatever
// was changed on them: the colour a reader writes on every camera, set-up
// values and others (negative zeros over equal values among them), node
// values, a camera heard by a handler. A property added to a camera stays,
// with its value; the camera's own properties are restored around it.
TEST_F(VykGlobalCameraSettingsTest, ClearGivesTheSettingsOfAFreshScene)
{
    const auto& producers = kProducerGetters;
    // The changes differ in kind, so a row carries a function to run on the scene instead of a
    // property name and a value.
    struct Change {
        const char* what;
        std::function<void(VykScene*)> apply;
    };
    int told = 0;
    const Change changes[] = {
        {"nothing", [](VykScene*) {}},
        {"background colour of every camera",
         [&](VykScene* scene) {
             for (auto producer : producers)
                 (scene->GetGlobalCameraSettings().*producer)()->BackgroundColor.Set(VykDouble3(0.1, 0.2, 0.3));
         }},
        {"set-up values and others",
         [](VykScene* scene) {
             VykGlobalCameraSettings& settings = scene->GetGlobalCameraSettings();
             VykCamera* perspective = settings.GetCameraProducerPerspective();
             perspective->FieldOfView.Set(90.0);
             perspective->NearPlane.Set(3.0);
             perspective->FilmWidth.Set(2.0);
             perspective->AspectRatioMode.Set(2);
             // The top camera's set-up projection is 1, so 0 is a real change here.
             settings.GetCameraProducerTop()->CameraProjectionType.Set(0);
             settings.GetCameraProducerBack()->Roll.Set(15.0);
             settings.SetDefaultCamera("Producer Back");
             settings.SetDefaultViewingMode(2);
         }},
        {"negative zeros",
         [](VykScene* scene) {
             VykGlobalCameraSettings& settings = scene->GetGlobalCameraSettings();
             // Compares equal to the set-up position (0, 75, 300) although the sign bit of the
             // first component differs. A test with == would not see that this value had been
             // written.
             settings.GetCameraProducerPerspective()->Position.Set(VykDouble3(-0.0, 75.0, 300.0));
             settings.GetCameraProducerFront()->FilmOffsetX.Set(-0.0);
             VykNode* top = settings.GetCameraProducerTop()->GetNode(0);
             // The same for a node: equal to the top camera's translation by value, but stored
             // differently.
             top->FindProperty("Lcl Translation").Set(VykDouble3(-0.0, 10000.0, 0.0));
         }},
        {"node values",
         [](VykScene* scene) {
             VykNode* front = scene->GetGlobalCameraSettings().GetCameraProducerFront()->GetNode(0);
             // Changes the three node values that the set-up writes: visibility, the show flag and
             // the translation.
             front->SetVisibility(true);
             front->FindProperty("Show").Set(true);
             front->FindProperty("Lcl Translation").Set(VykDouble3(1.0, 2.0, 3.0));
         }},
        {"camera heard by a handler",
         [&](VykScene* scene) {
             VykCamera* left = scene->GetGlobalCameraSettings().GetCameraProducerLeft();
             // The test does not take the handler off again, so it is still on the left camera
             // when the rows after this one clear the scene.
             left->GetListeners().Add(new VykFuncEventHandler<VykObjectPropertyChanged>(
                 [](const VykObjectPropertyChanged*, void* count) { ++*static_cast<int*>(count); }, &told));
             left->BackgroundColor.Set(VykDouble3(0.5, 0.5, 0.5));
             left->FieldOfView.Set(20.0);
         }},
        {"light and global settings",
         [](VykScene* scene) {
             VykGlobalLightSettings& light = scene->GetGlobalLightSettings();
             light.SetAmbientColor(VykColor(0.5, 0.25, 0.125));
             light.SetFogEnable(true);
             light.SetFogDensity(0.5);
             scene->GetGlobalSettings()->SetTimeMode(11);
         }},
    };
    // Neither changed nor cleared in this test, so it stays the measure for all rows.
    VykScene* fresh = VykScene::Create(mManager, "fresh");
    const VykGlobalCameraSettings& expected = fresh->GetGlobalCameraSettings();
    const VykGlobalLightSettings& expectedLight = fresh->GetGlobalLightSettings();
    for (const Change& change : changes) {
        change.apply(mScene);
        // Cleared in each round, so the count looked at after the loop is that of the last round's
        // Clear, in which the handler of the row before is still listening.
        told = 0;
        // One scene is used for all rows, so a value that a Clear fails to reset would also show
        // in the rows that follow.
        mScene->Clear();
        const VykGlobalCameraSettings& settings = mScene->GetGlobalCameraSettings();
        for (auto producer : producers) {
            ExpectSameCamera((settings.*producer)(), (expected.*producer)(), change.what);
            ExpectSameProperties((settings.*producer)()->GetNode(0), (expected.*producer)()->GetNode(0), change.what);
        }
        EXPECT_STREQ(settings.GetDefaultCamera(), expected.GetDefaultCamera()) << change.what;
        EXPECT_EQ(settings.GetDefaultViewingMode(), expected.GetDefaultViewingMode()) << change.what;
        const VykGlobalLightSettings& light = mScene->GetGlobalLightSettings();
        EXPECT_TRUE(light.GetAmbientColor() == expectedLight.GetAmbientColor()) << change.what;
        EXPECT_EQ(light.GetFogEnable(), expectedLight.GetFogEnable()) << change.what;
        EXPECT_EQ(light.GetFogDensity(), expectedLight.GetFogDensity()) << change.what;
        // Fatal, because the comparison below reads through the pointer.
        ASSERT_NE(mScene->GetGlobalSettings(), nullptr) << change.what;
        ExpectSameProperties(mScene->GetGlobalSettings(), fresh->GetGlobalSettings(), change.what);
    }
    // The handler heard the restore of its camera.
    EXPECT_GT(told, 0);

    // Used across the Clear that follows: the scene's camera has to be the same object afterwards,
    // with its values restored, and not a replacement.
    VykCamera* perspective = mScene->GetGlobalCameraSettings().GetCameraProducerPerspective();
    VykProperty added = VykProperty::Create(perspective->GetRootProperty(), "Added",
                                            VykGetStandardDataType(VykStandardDataType::Number));
    ASSERT_TRUE(added.IsValid());
    added.Set(5.0);
    perspective->BackgroundColor.Set(VykDouble3(0.1, 0.2, 0.3));
    perspective->FieldOfView.Set(90.0);
    mScene->Clear();
    // The extra property is not one the set-up knows. Its value of 5 shows that the camera was not
    // stripped back to the class's own properties.
    EXPECT_EQ(perspective->FindProperty("Added").GetDouble(), 5.0);
    const VykCamera* fresher = expected.GetCameraProducerPerspective();
    // Compares chosen properties by name. The walk in step used above would fail here, because
    // this camera has one property more than the fresh one.
    for (const char* name : {"BackgroundColor", "FieldOfView", "Position", "FocalLength"}) {
        EXPECT_TRUE(perspective->FindProperty(name).CompareValue(fresher->FindProperty(name))) << name;
        // The equal value must also be held in the same place, on the object or on the class page.
        EXPECT_EQ(perspective->FindProperty(name).GetValueInheritType(),
                  fresher->FindProperty(name).GetValueInheritType())
            << name;
    }
}

// The producer cameras are made when first asked for: until then nothing of
// them is in the manager, and what the settings answer, copy and restore is
// what cameras standing at their set-up give.
TEST_F(VykGlobalCameraSettingsTest, CamerasAreMadeWhenFirstAskedFor)
{
    const auto& producers = kProducerGetters;
    // Counts nodes by the seven fixed names across the whole manager, so the cameras of all its
    // scenes are included.
    const auto producerNodes = [this] {
        int count = 0;
        for (const char* name : {"Producer Perspective", "Producer Front", "Producer Back", "Producer Left",
                                 "Producer Right", "Producer Top", "Producer Bottom"})
            count += CountNamed(mManager, name);
        return count;
    };
    VykScene* reference = VykScene::Create(mManager, "reference");
    const VykGlobalCameraSettings& expected = reference->GetGlobalCameraSettings();
    // Made on purpose, so that these cameras are there to compare with. The call works on const
    // settings, as the getters do.
    expected.MakeProducerCameras();
    const int made = producerNodes();
    // Exactly seven: the fixture's scene has existed for longer and has made none.
    ASSERT_EQ(made, 7);

    // Each row does something that must not need the cameras, and states the name and the mode
    // expected afterwards.
    struct Use {
        const char* what;
        std::function<void(VykScene*)> apply;
        const char* defaultCamera; // afterwards
        int viewingMode;
    };
    // Given a default camera and a mode but no cameras. Naming a producer camera as the default
    // does not make it.
    VykScene* other = VykScene::Create(mManager, "other");
    other->GetGlobalCameraSettings().SetDefaultCamera("Producer Left");
    other->GetGlobalCameraSettings().SetDefaultViewingMode(4);
    const Use uses[] = {
        {"nothing", [](VykScene*) {}, "Producer Perspective", 0},
        {"default camera and viewing mode",
         [](VykScene* scene) {
             scene->GetGlobalCameraSettings().SetDefaultCamera("Producer Top");
             scene->GetGlobalCameraSettings().SetDefaultViewingMode(2);
         },
         "Producer Top", 2},
        {"restored defaults", [](VykScene* scene) { scene->GetGlobalCameraSettings().RestoreDefaultSettings(); },
         "Producer Perspective", 0},
        {"emptied", [](VykScene* scene) { scene->Clear(); }, "Producer Perspective", 0},
        {"copied from a scene without cameras made", [other](VykScene* scene) { scene->Copy(*other); },
         "Producer Left", 4},
        {"a producer camera asked for a camera of the scene",
         [](VykScene* scene) {
             S& settings = scene->GetGlobalCameraSettings();
             // Both calls can be answered without a camera to look at: null is no producer camera,
             // and the switcher's name is no target for a copy.
             EXPECT_FALSE(settings.IsProducerCamera(nullptr));
             EXPECT_FALSE(settings.CopyProducerCamera("Camera Switcher", nullptr, false));
         },
         "Producer Perspective", 0},
    };
    for (const Use& use : uses) {
        VykScene* scene = VykScene::Create(mManager, use.what);
        use.apply(scene);
        const S& settings = scene->GetGlobalCameraSettings();
        EXPECT_FALSE(settings.ProducerCamerasMade()) << use.what;
        // The flag above is the settings' own word; the number of nodes in the manager confirms it
        // independently.
        EXPECT_EQ(producerNodes(), made) << use.what;
        // Asking for one camera makes them all, keeping the name and the mode.
        EXPECT_NE(settings.GetCameraProducerBottom(), nullptr) << use.what;
        EXPECT_TRUE(settings.ProducerCamerasMade()) << use.what;
        // One getter was called, for the bottom camera, and all seven nodes appeared.
        EXPECT_EQ(producerNodes(), made + 7) << use.what;
        EXPECT_STREQ(settings.GetDefaultCamera(), use.defaultCamera) << use.what;
        EXPECT_EQ(settings.GetDefaultViewingMode(), use.viewingMode) << use.what;
        for (auto producer : producers) {
            // Cameras made late must match those made early, in spite of what the row did before
            // they existed.
            ExpectSameCamera((settings.*producer)(), (expected.*producer)(), use.what);
            ExpectSameProperties((settings.*producer)()->GetNode(0), (expected.*producer)()->GetNode(0), use.what);
        }
        // The scene takes its seven cameras along, so the count returns to that of the reference
        // scene and the next row starts level.
        scene->Destroy();
        EXPECT_EQ(producerNodes(), made) << use.what;
    }
}

// Copying between settings whose cameras are made and settings whose cameras
// are not gives what copying made cameras at their set-up gives.
TEST_F(VykGlobalCameraSettingsTest, CopiesBetweenMadeAndUnmadeCamerasKeepTheValues)
{
    VykScene* reference = VykScene::Create(mManager, "reference");
    const VykGlobalCameraSettings& expected = reference->GetGlobalCameraSettings();

    // Made and changed onto not made: the cameras come back to their set-up.
    VykGlobalCameraSettings& changed = mScene->GetGlobalCameraSettings();
    // Asking for the camera makes the set, so this side is "made" before the assignment below.
    changed.GetCameraProducerTop()->FieldOfView.Set(90.0);
    changed.GetCameraProducerFront()->BackgroundColor.Set(VykDouble3(0.1, 0.2, 0.3));
    VykScene* unmade = VykScene::Create(mManager, "unmade");
    // The source has no cameras to copy from, which stands for cameras at their set-up. The 90 and
    // the colour written above must therefore go.
    changed = unmade->GetGlobalCameraSettings();
    ExpectSameCamera(changed.GetCameraProducerTop(), expected.GetCameraProducerTop(), "top back at its set-up");
    ExpectSameCamera(changed.GetCameraProducerFront(), expected.GetCameraProducerFront(), "front back at its set-up");

    // Made and changed into not made: the cameras take the changes.
    changed.GetCameraProducerBack()->FieldOfView.Set(70.0);
    // A scene whose cameras have not been asked for, which the fatal check below confirms before
    // the copy.
    VykScene* target = VykScene::Create(mManager, "target");
    VykGlobalCameraSettings& taking = target->GetGlobalCameraSettings();
    ASSERT_FALSE(taking.ProducerCamerasMade());
    // The back camera's 70 must arrive although this side had no camera to hold it before the
    // assignment.
    taking = changed;
    EXPECT_EQ(taking.GetCameraProducerBack()->FieldOfView.GetDouble(), 70.0);
    // The values are copied but the cameras are not shared: each settings object has its own.
    EXPECT_NE(taking.GetCameraProducerBack(), changed.GetCameraProducerBack());
    // The top camera changed at the start was reset by the first assignment, so nothing of the 90
    // may come through here.
    ExpectSameCamera(taking.GetCameraProducerTop(), expected.GetCameraProducerTop(), "top of the taking scene");
}

// A scene opened for reads from several threads makes its cameras first, so
// that the threads asking for them store nothing.
TEST_F(VykGlobalCameraSettingsTest, ConcurrentReadsFindTheCamerasMade)
{
    // Makes sure that it is the next call, and nothing earlier, that makes the cameras.
    ASSERT_FALSE(mScene->GetGlobalCameraSettings().ProducerCamerasMade());
    mScene->BeginConcurrentReads();
    EXPECT_TRUE(mScene->GetGlobalCameraSettings().ProducerCamerasMade());
    // Taken once the reads have begun. A getter that still had to make something would raise this
    // count.
    const int objects = mManager->GetObjectCount();
    EXPECT_NE(mScene->GetGlobalCameraSettings().GetCameraProducerPerspective(), nullptr);
    EXPECT_EQ(mManager->GetObjectCount(), objects);
    // Closes the phase opened above before the fixture destroys the manager.
    mScene->EndConcurrentReads();
}

} // namespace vyk_global_camera_settings_test
