/*
 * Drives a camera manipulator on a small scene and checks both the goal it keeps and the camera it
 * moves. The fixture puts a camera on a node at (100, 0, 0), and every test but the first connects
 * that camera, which sets up the first goal. Action, or Begin, Notify and End, move the goal held
 * in position, target and rotation. Update then carries the camera to that goal, in one jump or by
 * blending. GetCameraPosition reads the camera itself, so the two differ until Update has run.
 */
#include "vyksdk/scene/nodes/VykCameraManipulator.h"

#include "vyksdk/scene/animation/VykAnimCurve.h"
#include "vyksdk/scene/animation/VykAnimCurveNode.h"
#include "vyksdk/scene/animation/VykAnimLayer.h"
#include "vyksdk/scene/animation/VykAnimStack.h"
#include "vyksdk/scene/geometry/VykMesh.h"
#include "vyksdk/scene/nodes/VykCamera.h"
#include "vyksdk/scene/nodes/VykNode.h"
#include "vyksdk/scene/document/VykScene.h"
#include "vyksdk/kernel/VykManager.h"
#include "vyksdk/scene/document/VykSceneStartup.h"

#include <gtest/gtest.h>

#include <cmath>

namespace vyk_camera_manipulator_test {

// W is left out of the sum, so two points with different W still compare by place alone.
double Distance(const VykVector4& a, const VykVector4& b)
{
    return std::sqrt((a.X() - b.X()) * (a.X() - b.X()) + (a.Y() - b.Y()) * (a.Y() - b.Y()) +
                     (a.Z() - b.Z()) * (a.Z() - b.Z()));
}

// Checks W as well as the three coordinates; the streamed index tells which component failed.
void ExpectFinite(const VykVector4& v)
{
    for (int i = 0; i < 4; ++i)
        EXPECT_TRUE(std::isfinite(v[i])) << i;
}

class VykCameraManipulatorTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        mManager = VykManager::Create(VykSceneKernelRoles());
        mScene = VykScene::Create(mManager, "scene");
        mCamera = VykCamera::Create(mScene, "camera");
        mCameraNode = VykNode::Create(mScene, "cameraNode");
        mCameraNode->SetNodeAttribute(mCamera);
        // With the interest at the origin, the camera starts exactly 100 units from its target,
        // the distance the orbit test expects to keep.
        mCameraNode->GetNodeProperties()[VykNodeProperty::LclTranslation].Set(VykDouble3(100, 0, 0));
        mManipulator = VykCameraManipulator::Create(mScene, "manipulator");
        mManipulator->ViewportWidth.Set(800.0f);
        mManipulator->ViewportHeight.Set(600.0f);
    }
    void TearDown() override { mManager->Destroy(); }

    // The object-reference setter: request, disconnect, connect, notify.
    void Connect(VykCamera* camera)
    {
        // The ASSERT leaves only this helper when it fails, so the calling test would still go on.
        // A null camera runs the same steps without a connection and thus just disconnects.
        VykProperty& property = mManipulator->Camera;
        ASSERT_TRUE(property.NotifySetRequest());
        property.DisconnectAllSrcObject();
        if (camera)
            property.ConnectSrcObject(camera);
        property.NotifySet();
    }

    // Where the camera is now, as opposed to mManipulator->position, which is where it is meant to
    // go.
    VykVector4 CameraPosition() const { return mManipulator->GetCameraPosition(); }

    VykManager* mManager = nullptr;
    VykScene* mScene = nullptr;
    VykCamera* mCamera = nullptr;
    VykNode* mCameraNode = nullptr;
    VykCameraManipulator* mManipulator = nullptr;
};

TEST_F(VykCameraManipulatorTest, PropertiesAndANeverSavedObject)
{
    struct Row {
        const VykProperty* property;
        const char* name;
        const char* dataType;
    };
    const Row rows[] = {
        {&mManipulator->Camera, "Camera", "object"},        {&mManipulator->ViewportWidth, "ViewportWidth", "Float"},
        {&mManipulator->ViewportHeight, "ViewportHeight", "Float"}, {&mManipulator->Smooth, "Smooth", "Bool"},
        {&mManipulator->SmoothSpeed, "SmoothSpeed", "Number"},  {&mManipulator->InvertX, "InvertX", "Bool"},
        {&mManipulator->InvertY, "InvertY", "Bool"},            {&mManipulator->Restore, "Restore", "Bool"},
    };
    for (const Row& row : rows) {
        EXPECT_STREQ(row.property->GetName(), row.name);
        EXPECT_STREQ(row.property->GetPropertyDataType().GetName(), row.dataType);
        // Equality on the whole flag word, not a bit test: an extra flag, such as the animatable
        // one, fails here too.
        EXPECT_EQ(row.property->GetFlags(), uint32_t(eVykPropertyDefined)) << row.name;
    }
    EXPECT_FALSE(mManipulator->GetObjectFlags(eVykObjectSavable));
    // Created on the manager and with no camera connected, so this object shows the class defaults
    // and how the calls behave without a camera.
    VykCameraManipulator* fresh = VykCameraManipulator::Create(mManager, "fresh");
    EXPECT_TRUE(fresh->Smooth.GetBool());
    EXPECT_EQ(fresh->SmoothSpeed.GetDouble(), 10.0);
    EXPECT_EQ(fresh->GetCamera(), nullptr);
    EXPECT_EQ(fresh->GetCameraPosition(), VykVector4(0, 0, 0, 0));
    // Without a camera there is nothing to manipulate, so Begin must leave the current operation
    // at None.
    fresh->Begin(VykCameraManipulationType::Orbit, 0, 0);
    EXPECT_EQ(fresh->GetCurrentOperation(), VykCameraManipulationType::None);
}

TEST_F(VykCameraManipulatorTest, ConnectingTurnsTheCameraTowardItsInterest)
{
    Connect(mCamera);
    EXPECT_EQ(mManipulator->GetCamera(), mCamera);
    EXPECT_EQ(mManipulator->GetCameraNode(), mCameraNode);
    // The goal starts from where the node already stands, so connecting turns the camera without
    // moving it.
    EXPECT_EQ(mManipulator->position, VykVector4(100, 0, 0, 1));
    EXPECT_EQ(mManipulator->target, VykVector4(0, 0, 0, 1));
    // Row 0 of the goal rotation points from the interest toward the camera.
    EXPECT_NEAR(mManipulator->rotation.Get(0, 0), 1.0, 1e-12);
    // Row 1 stays on the world's Y axis: the camera looks along X, so its up direction needs no
    // tilt.
    EXPECT_NEAR(mManipulator->rotation.Get(1, 1), 1.0, 1e-12);
}

TEST_F(VykCameraManipulatorTest, OrbitTurnsAtEqualDistanceAndDollyStopsShortOfTheTarget)
{
    Connect(mCamera);
    // Action is a whole gesture in one call; the None checked below shows that no operation stays
    // open after it.
    mManipulator->Action(VykCameraManipulationType::Orbit, 270.0f, 0.0f);
    EXPECT_NEAR(Distance(mManipulator->position, mManipulator->target), 100.0, 1e-9);
    // A quarter turn about the up axis: the camera leaves the X axis for the Z axis.
    EXPECT_NEAR(mManipulator->position.X(), 0.0, 1e-9);
    // Only the size of Z is fixed; the absolute value accepts a turn in either direction.
    EXPECT_NEAR(std::fabs(mManipulator->position.Z()), 100.0, 1e-9);
    EXPECT_EQ(mManipulator->GetCurrentOperation(), VykCameraManipulationType::None);

    mManipulator->Begin(VykCameraManipulationType::Dolly, 0.0f, 0.0f);
    // A drag this long would carry the camera far past the target. The distance must stop at 1
    // instead, which keeps the viewing direction defined.
    mManipulator->Notify(0.0f, -100000.0f);
    EXPECT_NEAR(Distance(mManipulator->position, mManipulator->target), 1.0, 1e-9);
    mManipulator->End();
}

TEST_F(VykCameraManipulatorTest, UpdateJumpsOrBlendsTowardTheGoal)
{
    Connect(mCamera);
    mManipulator->Action(VykCameraManipulationType::Pan, 100.0f, 0.0f);
    const VykVector4 goal = mManipulator->position;
    // Shows that Action moved the goal and left the camera behind. If both were equal, the
    // half-way check below would prove nothing.
    ASSERT_GT(Distance(goal, CameraPosition()), 1.0);
    const VykVector4 start = CameraPosition();

    VykTime halfStep;
    halfStep.SetSecondDouble(0.05); // 0.05 s x "SmoothSpeed" 10: half-way
    mManipulator->Update(halfStep);
    const VykVector4 half = (start + goal) * 0.5;
    EXPECT_NEAR(Distance(CameraPosition(), half), 0.0, 1e-9);

    // The same time step that covered half the way must now cover all of it, because the step
    // length counts only while smoothing is on.
    mManipulator->Smooth.Set(false);
    mManipulator->Update(halfStep);
    EXPECT_NEAR(Distance(CameraPosition(), goal), 0.0, 1e-9);
    EXPECT_NEAR(Distance(mManipulator->GetTargetPosition(), mManipulator->target), 0.0, 1e-9);
}

TEST_F(VykCameraManipulatorTest, FramingDistanceIsTheExtentOverTheArcTangentOfTheHalfAngle)
{
    VykMesh* mesh = VykMesh::Create(mScene, "mesh");
    // Two opposite corners are enough to give the mesh a box with sides of 2; no polygon is needed
    // for framing.
    mesh->SetControlPointAt(VykVector4(-1, -1, -1, 1), 0);
    mesh->SetControlPointAt(VykVector4(1, 1, 1, 1), 1);
    VykNode* node = VykNode::Create(mScene, "box");
    node->SetNodeAttribute(mesh);
    // The framing distance below comes to about 9.83, which lies inside the default near plane of
    // 10, so the plane is first moved out of the way.
    mCamera->SetNearPlane(0.001);
    Connect(mCamera);
    ASSERT_TRUE(mManipulator->FrameAll());

    // Dividing by 360 rather than 180 turns the full angle in degrees into half the angle in
    // radians, here about 0.219.
    const double h = mCamera->ComputeFieldOfView(mCamera->FocalLength.GetDouble()) * M_PI / 360.0;
    const double k = 1.0 / mCamera->FilmAspectRatio.GetDouble();
    // With the default film k is 0.612 / 0.816 = 0.75, so the extent is the square root of 2 x 1.5
    // x 1.5, about 2.12.
    const double extent = std::sqrt(2.0 * (2.0 * k) * (2.0 * k));
    EXPECT_NEAR(mManipulator->position.X(), extent / std::atan(h), 1e-9);
    EXPECT_NEAR(mManipulator->position.Y(), 0.0, 1e-9);

    // With no film height and a zero ratio there is no usable angle or reciprocal, and the call
    // must report failure instead of placing the camera.
    mCamera->FilmHeight.Set(0.0);
    mCamera->FilmAspectRatio.Set(0.0);
    EXPECT_FALSE(mManipulator->FrameAll());
    EXPECT_FALSE(mManipulator->FrameSelected()); // nothing selected
}

TEST_F(VykCameraManipulatorTest, ZeroViewportLeavesNoNaN)
{
    // The width is cleared before connecting, so the first goal is also computed with an empty
    // viewport.
    mManipulator->ViewportWidth.Set(0.0f);
    Connect(mCamera);
    // Each gesture starts from the goal the previous one left, so a NaN from one type would also
    // show up in the later ones.
    for (auto type : {VykCameraManipulationType::Pan, VykCameraManipulationType::Dolly,
                      VykCameraManipulationType::PanDolly, VykCameraManipulationType::Orbit}) {
        mManipulator->Action(type, 15.0f, 7.0f, 3.0f);
        ExpectFinite(mManipulator->position);
        ExpectFinite(mManipulator->target);
    }
    mManipulator->Update(VykTime(0));
    ExpectFinite(CameraPosition());
    ExpectFinite(mManipulator->GetCameraRotation());
}

TEST_F(VykCameraManipulatorTest, RestorePutsTheCameraBack)
{
    // Has to be set before Connect, since the pose to bring back is saved at connection, as
    // savedRotation shows below.
    mManipulator->Restore.Set(true);
    mCamera->InterestPosition.Set(VykDouble3(0, 0, 5));
    mCameraNode->GetNodeProperties()[VykNodeProperty::LclRotation].Set(VykDouble3(1, 2, 3));
    Connect(mCamera);
    // Connecting turned the camera toward its interest; restoring brings back
    // what it was before.
    EXPECT_EQ(mManipulator->savedRotation, VykVector4(1, 2, 3, 1));
    // Without smoothing, an Update with a zero time step still moves the camera all the way.
    mManipulator->Smooth.Set(false);
    mManipulator->Action(VykCameraManipulationType::Pan, 50.0f, 20.0f);
    mManipulator->Update(VykTime(0));
    // Makes sure the camera really left its place; otherwise the restored values below would hold
    // without any restoring.
    ASSERT_GT(Distance(CameraPosition(), VykVector4(100, 0, 0, 1)), 1.0);

    // Destroying the manipulator is what triggers the restore. The pointer must not be used after
    // this, so the results are read from the node and the camera.
    mManipulator->Destroy();
    const VykNodeProperties& properties = mCameraNode->GetNodeProperties();
    const VykDouble3 t = properties[VykNodeProperty::LclTranslation].GetDouble3();
    const VykDouble3 r = properties[VykNodeProperty::LclRotation].GetDouble3();
    const VykDouble3 interest = mCamera->InterestPosition.GetDouble3();
    EXPECT_EQ(t[0], 100.0);
    EXPECT_EQ(r[2], 3.0);
    EXPECT_EQ(interest[2], 5.0);
}

// A shown or hidden node holding a triangle across the X axis in the plane
// x = 0 of its own space, moved to x along X.
VykNode* Wall(VykScene* scene, const char* name, double x, bool shown)
{
    VykMesh* mesh = VykMesh::Create(scene, name);
    mesh->InitControlPoints(3);
    // The triangle encloses the origin of its plane, so a ray running along the X axis hits it at
    // exactly x.
    const VykVector4 corners[3] = {{0, -5, -5, 1}, {0, 5, -5, 1}, {0, 0, 5, 1}};
    for (int i = 0; i < 3; ++i)
        mesh->SetControlPointAt(corners[i], i);
    mesh->BeginPolygon();
    for (int v : {0, 1, 2})
        mesh->AddPolygon(v);
    mesh->EndPolygon();
    VykNode* node = VykNode::Create(scene, name);
    node->SetNodeAttribute(mesh);
    node->GetNodeProperties()[VykNodeProperty::LclTranslation].Set(VykDouble3(x, 0, 0));
    node->GetNodeProperties()[VykNodeProperty::Show].Set(shown);
    return node;
}

TEST_F(VykCameraManipulatorTest, FrameScreenPositionMovesTheGoalToTheNearestShownSurface)
{
    Connect(mCamera);
    // Copies taken before any wall exists, so the later shifts are measured from the untouched
    // goal.
    const VykVector4 target = mManipulator->target;
    const VykVector4 position = mManipulator->position;
    // Nothing under the pixel: the goal stays.
    mManipulator->FrameScreenPosition(400.0f, 300.0f, false);
    EXPECT_EQ(mManipulator->target, target);

    Wall(mScene, "far", 10.0, true);
    Wall(mScene, "near", 20.0, true);   // met later and nearer: wins
    Wall(mScene, "hidden", 50.0, false); // nearest but not shown
    mManipulator->FrameScreenPosition(400.0f, 300.0f, false);
    // Pixel (400, 300) is the centre of the 800 by 600 viewport, so the ray runs down the X axis.
    // From x = 100 the walls lie 90, 80 and 50 away; the hidden one is skipped and x = 20 wins.
    // Target and position both shift by 20, which keeps their distance.
    EXPECT_NEAR(mManipulator->target.X(), target.X() + 20.0, 1e-9);
    EXPECT_NEAR(mManipulator->target.Y(), target.Y(), 1e-9);
    EXPECT_NEAR(mManipulator->position.X(), position.X() + 20.0, 1e-9);
    EXPECT_NEAR(mManipulator->position.Z(), position.Z(), 1e-9);

    // An empty viewport leaves the goal as it was.
    const VykVector4 framed = mManipulator->target;
    for (auto size : {std::pair{0.0f, 600.0f}, std::pair{800.0f, 0.0f}}) {
        mManipulator->ViewportWidth.Set(size.first);
        mManipulator->ViewportHeight.Set(size.second);
        mManipulator->FrameScreenPosition(10.0f, 10.0f, false);
        EXPECT_EQ(mManipulator->target, framed);
        ExpectFinite(mManipulator->position);
    }
}

TEST_F(VykCameraManipulatorTest, AnAnimatedCameraIsRefusedAtConnection)
{
    VykAnimStack* stack = VykAnimStack::Create(static_cast<VykObject*>(mScene), "take");
    mScene->SetCurrentAnimationStack(stack);
    VykAnimLayer* layer = VykAnimLayer::Create(static_cast<VykObject*>(stack), "base");
    VykNode* parent = VykNode::Create(mScene, "parent");
    parent->AddChild(mCameraNode);
    // Gives the property a curve with a single key at time 0, which is enough for it to count as
    // animated.
    auto animate = [&](const VykProperty& property) {
        VykAnimCurveNode* curveNode = property.GetCurveNode(true);
        ASSERT_NE(curveNode, nullptr);
        VykAnimCurve* curve = property.GetCurve(layer, curveNode->GetName(), nullptr, true);
        ASSERT_NE(curve, nullptr);
        curve->SetKeyValue(curve->AddDefaultKey(VykTime(0)), 1.0f);
    };
    EXPECT_FALSE(VykCameraManipulator::IsNodeAnimated(nullptr));
    EXPECT_FALSE(VykCameraManipulator::IsNodeAnimated(mCameraNode));
    Connect(mCamera);
    EXPECT_EQ(mManipulator->GetCamera(), mCamera);
    // Disconnects again, so that a null camera in the loop below means a refusal and not just a
    // missing connection.
    Connect(nullptr);

    struct Case
    {
        const char* what;
        VykProperty property;
        bool nodeAnimated;
    };
    // The order matters, because curves stay in place from row to row. Roll comes first, while the
    // node itself is still free of animation; after the parent's translation is animated,
    // IsNodeAnimated stays true for the rest.
    const Case cases[] = {
        {"roll", mCamera->Roll, false},
        {"parent translation", parent->GetNodeProperties()[VykNodeProperty::LclTranslation], true},
        {"node rotation", mCameraNode->GetNodeProperties()[VykNodeProperty::LclRotation], true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        animate(c.property);
        EXPECT_EQ(VykCameraManipulator::IsNodeAnimated(mCameraNode), c.nodeAnimated);
        // The roll row is refused although its node is not animated: a curve on the camera's own
        // property is enough.
        Connect(mCamera);
        EXPECT_EQ(mManipulator->GetCamera(), nullptr);
    }
}

} // namespace vyk_camera_manipulator_test
