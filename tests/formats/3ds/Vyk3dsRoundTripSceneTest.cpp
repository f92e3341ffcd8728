// Cameras, lights, cubes and animated transforms written by the 3DS writer
// and read back by the 3DS reader (Filter off).
#include "tests/formats/3ds/Vyk3dsWriterTestSupport.h"
#include "vyksdk/formats/3ds/Vyk3dsFieldOfView.h"
#include "vyksdk/scene/animation/VykDefaultKeyImplementation.h"
#include "vyksdk/foundation/VykAffineMatrix.h"
#include "vyksdk/scene/nodes/VykCamera.h"
#include "vyksdk/scene/nodes/VykLight.h"

#include <cmath>

namespace vyk_3ds_round_trip_scene_test {

// Degrees in one radian, for turning the result of acos into degrees.
constexpr double kDegrees = 180.0 / 3.14159265358979323846;

// Each test builds a scene in mScene, writes it with Export, and compares the scene that ReadBack
// returns with the values it put in. A null scene from ReadBack skips the rest of the test.
class Vyk3dsRoundTripScene : public Vyk3dsWriterTest
{
protected:
    // A unit cube of 8 points and 6 quads; flat, each corner carries its
    // face's normal, else each point the normal pointing away from the centre.
    VykNode* AddCube(const char* name, bool flat);
};

VykVector4 WorldPosition(VykNode* node)
{
    // Taken at time 0 and through the parents, so an imported node compares with its source even
    // if the reader puts nodes above it.
    return node->EvaluateGlobalTransform(VykTime(0)).GetT();
}

// The angle in degrees between two directions.
double AngleBetween(VykVector4 a, VykVector4 b)
{
    // Both vectors are copies, so the caller's stay as they are. The fourth component is cleared
    // to keep it out of the lengths and the dot product.
    a[3] = b[3] = 0.0;
    a.Normalize();
    b.Normalize();
    // Rounding can push the dot product of two unit vectors just past 1, where acos gives NaN and
    // every comparison with it fails; hence the clamp.
    return std::acos(std::fmax(-1.0, std::fmin(1.0, a.DotProduct(b)))) * kDegrees;
}

// A direction moved by the matrix, without its translation.
VykVector4 Direction(const VykAffineMatrix& matrix, const VykVector4& direction)
{
    // MultT adds the translation, so the image of the origin is taken off again: under a move by
    // (3, 0, 0), direction (1, 0, 0) gives (4, 0, 0) - (3, 0, 0). Scaling still changes the
    // length, which AngleBetween evens out.
    return matrix.MultT(direction) - matrix.MultT(VykVector4(0, 0, 0, 0));
}

VykVector4 Turned(const VykVector4& euler, const VykVector4& direction)
{
    VykAffineMatrix rotation;
    rotation.SetR(euler);
    return Direction(rotation, direction);
}

void ExpectNearPoint(const VykVector4& actual, const VykVector4& expected, const char* what)
{
    // The tolerance is 1e-5 for values up to 1 and relative above that, so an expected 8 may be
    // off by 8e-5. The fourth component is not compared.
    for (int i = 0; i < 3; ++i)
        EXPECT_NEAR(actual[i], expected[i], 1e-5 * std::fmax(1.0, std::fabs(expected[i]))) << what << " " << i;
}

TEST_F(Vyk3dsRoundTripScene, CamerasAndLightsWithAndWithoutTargetsKeepTheirAngles)
{
    // Sets local values. They are later compared with world positions, which works because these
    // nodes are added without a parent argument.
    const auto place = [](VykNode* node, VykDouble3 position, VykDouble3 rotation) {
        node->GetNodeProperties()[VykNodeProperty::LclTranslation].Set(position);
        node->GetNodeProperties()[VykNodeProperty::LclRotation].Set(rotation);
    };
    // One table drives both the building and the checking, so a new row is tested on both sides. A
    // null target also selects the check by direction instead of by target position.
    struct Case
    {
        const char* name;
        bool camera;
        VykDouble3 position, rotation;
        const char* target; // null: no target node
        VykDouble3 targetPosition;
    };
    // The free camera turns about its viewing axis only, so that its roll
    // is the whole turn; the free spot is tilted every way.
    const Case cases[] = {
        {"Aimed", true, VykDouble3(1, 2, 3), VykDouble3(0, 0, 0), "AimTgt", VykDouble3(4, -5, 6)},
        {"Free", true, VykDouble3(-3, 1, 2), VykDouble3(25, 0, 0), nullptr, VykDouble3()},
        {"ASpot", false, VykDouble3(0, 8, 0), VykDouble3(0, 0, 0), "SpotTgt", VykDouble3(2, 0, -1)},
        {"FSpot", false, VykDouble3(5, 5, 5), VykDouble3(20, 35, -15), nullptr, VykDouble3()},
    };
    for (const Case& c : cases) {
        VykNode* node = AddNode(c.name);
        place(node, c.position, c.rotation);
        if (c.camera) {
            auto* camera = VykCamera::Create(mScene, "");
            // The 52.5 degrees are set as the horizontal angle, in a mode other than the one that
            // comes back, so the returned value has to be converted before it can be compared.
            camera->ApertureMode.Set(1);
            camera->FieldOfView.Set(52.5);
            // The aimed camera takes its roll from this property. The free one leaves it at 0, so
            // that the roll that returns can come only from the node's X rotation.
            camera->Roll.Set(c.target ? 12.5 : 0.0);
            node->SetNodeAttribute(camera);
        } else {
            auto* light = VykLight::Create(mScene, "");
            light->LightType.Set(2);
            light->OuterAngle.Set(37.5);
            light->Intensity.Set(80.0);
            light->Color.Set(VykDouble3(0.25, 0.5, 0.75));
            node->SetNodeAttribute(light);
        }
        if (c.target) {
            VykNode* target = AddNode(c.target);
            place(target, c.targetPosition, VykDouble3(0, 0, 0));
            node->SetTarget(target);
        }
    }
    // The omni light stays out of the table because every row there must come back with a target
    // node.
    VykNode* omni = AddNode("Omni");
    place(omni, VykDouble3(-1, -2, -3), VykDouble3(0, 0, 0));
    auto* omniLight = VykLight::Create(mScene, "");
    omniLight->LightType.Set(0);
    omniLight->Intensity.Set(150.0);
    omni->SetNodeAttribute(omniLight);

    VykScene* back = ReadBack(Export("aimed.3ds"));
    if (!back)
        GTEST_SKIP() << "no 3DS reader is registered";
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        VykNode* node = back->FindNodeByName(c.name);
        ASSERT_NE(node, nullptr);
        // A target is required for the free camera and the free spot too, although they were
        // exported without one.
        VykNode* target = node->GetTarget();
        ASSERT_NE(target, nullptr);
        // The target's own name does not survive: "AimTgt" comes back as "Aimed.Target", named
        // after the node that looks at it.
        EXPECT_EQ(std::string(target->GetName()), std::string(c.name) + ".Target");
        const VykVector4 position(c.position[0], c.position[1], c.position[2], 1.0);
        ExpectNearPoint(WorldPosition(node), position, "position");
        // For a node exported without a target only the direction of this vector is checked, since
        // the scene gave no distance to compare.
        const VykVector4 aim = WorldPosition(target) - WorldPosition(node);
        if (c.target) {
            ExpectNearPoint(WorldPosition(target),
                            VykVector4(c.targetPosition[0], c.targetPosition[1], c.targetPosition[2], 1.0), "target");
        } else {
            // Cameras look down their X axis, spots down their -Y axis.
            const VykVector4 axis = c.camera ? VykVector4(1, 0, 0, 0) : VykVector4(0, -1, 0, 0);
            const VykVector4 rotation(c.rotation[0], c.rotation[1], c.rotation[2], 0.0);
            // The free camera's turn of 25 degrees about X leaves its X axis in place, so its aim
            // must stay (1, 0, 0) and the turn shows only in the roll. The free spot's three
            // angles do move its axis.
            EXPECT_LT(AngleBetween(aim, Turned(rotation, axis)), 1e-3);
        }
        if (c.camera) {
            VykCamera* camera = node->GetCamera();
            ASSERT_NE(camera, nullptr);
            // The horizontal angle comes back as the vertical one of the
            // default film, in the default (vertical) aperture mode.
            EXPECT_EQ(camera->GetApertureMode(), 2);
            // Film width, height and squeeze turn the vertical angle back into the horizontal one,
            // so the check holds whatever default film the imported camera has.
            EXPECT_NEAR(Vyk3dsHorizontalFieldOfView(camera->FieldOfView.GetDouble(), camera->GetApertureWidth(),
                                                    camera->GetApertureHeight(), camera->GetSqueezeRatio()),
                        52.5, 1e-3);
            // A positive roll turns the up direction towards (eye - target) x up:
            // a turn of +25 degrees about the viewing X axis is a roll of -25.
            EXPECT_NEAR(camera->Roll.GetDouble(), c.target ? 12.5 : -c.rotation[0], 1e-3);
        } else {
            VykLight* light = node->GetLight();
            ASSERT_NE(light, nullptr);
            EXPECT_EQ(light->LightType.GetInt(), 2);
            EXPECT_NEAR(light->OuterAngle.GetDouble(), 37.5, 1e-3);
            EXPECT_NEAR(light->Intensity.GetDouble(), 80.0, 1e-4);
            const VykDouble3 color = light->Color.GetDouble3();
            // The tolerance is one step of an 8-bit channel: 0.75 x 255 = 191.25, and 191 / 255 =
            // 0.7490 is within it.
            EXPECT_NEAR(color[2], 0.75, 1.0 / 255);
        }
    }
    VykNode* omniBack = back->FindNodeByName("Omni");
    ASSERT_NE(omniBack, nullptr);
    ASSERT_NE(omniBack->GetLight(), nullptr);
    EXPECT_EQ(omniBack->GetLight()->LightType.GetInt(), 0);
    EXPECT_NEAR(omniBack->GetLight()->Intensity.GetDouble(), 150.0, 1e-4);
    ExpectNearPoint(WorldPosition(omniBack), VykVector4(-1, -2, -3, 1), "omni");
}

VykNode* Vyk3dsRoundTripScene::AddCube(const char* name, bool flat)
{
    VykMesh* mesh = VykMesh::Create(mScene, "");
    VykNode* node = AddNode(name);
    node->SetNodeAttribute(mesh);
    mesh->InitControlPoints(8);
    // The bits of the index are the coordinates: x is bit 0, y bit 1 and z bit 2, so point 5 is
    // (1, 0, 1). The quads below and the corner mask in the cube test use the same numbering.
    for (int i = 0; i < 8; ++i)
        mesh->SetControlPointAt(VykVector4(i & 1, (i >> 1) & 1, (i >> 2) & 1, 1), i);
    // The corners run so that (second - first) x (third - first) points out of the cube: quad 0
    // gives (0, 0, -1). Row p of faceNormals belongs to row p of quads, so reorder them together.
    const int quads[6][4] = {{0, 2, 3, 1}, {4, 5, 7, 6}, {0, 1, 5, 4}, {2, 6, 7, 3}, {0, 4, 6, 2}, {1, 3, 7, 5}};
    const double faceNormals[6][3] = {{0, 0, -1}, {0, 0, 1}, {0, -1, 0}, {0, 1, 0}, {-1, 0, 0}, {1, 0, 0}};
    VykLayerElementNormal* normals = mesh->CreateElementNormal();
    // The mode fixes how many normals must follow and in which order: 24 for the flat cube, one
    // per polygon corner as it is added, or 8 for the smooth one, in point order.
    normals->SetMappingMode(flat ? eVykByPolygonVertex : eVykByControlPoint);
    for (int p = 0; p < 6; ++p) {
        mesh->BeginPolygon();
        for (int corner : quads[p]) {
            mesh->AddPolygon(corner);
            if (flat)
                normals->GetDirectArray().Add(VykVector4(faceNormals[p][0], faceNormals[p][1], faceNormals[p][2], 0));
        }
        mesh->EndPolygon();
    }
    // Runs only for the smooth cube. Subtracting a centre whose fourth component is 1 leaves 0
    // there, so the length is that of the direction alone; point 0 gets about -0.577 on each axis.
    for (int i = 0; i < 8 && !flat; ++i) {
        VykVector4 n = mesh->GetControlPointAt(i) - VykVector4(0.5, 0.5, 0.5, 1);
        n.Normalize();
        normals->GetDirectArray().Add(n);
    }
    return node;
}

TEST_F(Vyk3dsRoundTripScene, AFlatCubeKeepsItsFaceNormalsAndASmoothOneItsEightPoints)
{
    AddCube("Flat", true);
    AddCube("Smooth", false)->GetNodeProperties()[VykNodeProperty::LclTranslation].Set(VykDouble3(3, 0, 0));
    VykScene* back = ReadBack(Export("cubes.3ds"));
    if (!back)
        GTEST_SKIP() << "no 3DS reader is registered";

    VykNode* flat = back->FindNodeByName("Flat");
    ASSERT_NE(flat, nullptr);
    auto* flatMesh = static_cast<VykMesh*>(flat->GetNodeAttribute());
    ASSERT_NE(flatMesh, nullptr);
    // Six quads come back as two triangles each.
    ASSERT_EQ(flatMesh->GetPolygonCount(), 12);
    // Each flat triangle has a smoothing group of its own, and so its own
    // three points, whose normals are the triangle's.
    EXPECT_EQ(flatMesh->GetControlPointsCount(), 36);
    const VykLayerElementNormal* normals = flatMesh->GetLayer(0)->GetNormals();
    ASSERT_NE(normals, nullptr);
    const VykAffineMatrix global = flat->EvaluateGlobalTransform(VykTime(0));
    for (int p = 0; p < flatMesh->GetPolygonCount(); ++p) {
        VykVector4 corners[3];
        for (int k = 0; k < 3; ++k)
            corners[k] = global.MultT(flatMesh->GetControlPointAt(flatMesh->GetPolygonVertex(p, k)));
        // The face normal is worked out from the order of the corners, so a triangle with reversed
        // winding fails too, with an angle of 180 degrees.
        VykVector4 face = (corners[1] - corners[0]).CrossProduct(corners[2] - corners[0]);
        face.Normalize();
        for (int k = 0; k < 3; ++k) {
            // The normal is looked up by control point index, which relies on the imported mesh
            // keeping one normal per point.
            const VykVector4 n = Direction(global, normals->GetDirectArray().GetAt(flatMesh->GetPolygonVertex(p, k)));
            EXPECT_LT(AngleBetween(n, face), 1e-3) << p << " " << k;
        }
    }

    VykNode* smooth = back->FindNodeByName("Smooth");
    ASSERT_NE(smooth, nullptr);
    auto* smoothMesh = static_cast<VykMesh*>(smooth->GetNodeAttribute());
    ASSERT_NE(smoothMesh, nullptr);
    EXPECT_EQ(smoothMesh->GetPolygonCount(), 12);
    ASSERT_EQ(smoothMesh->GetControlPointsCount(), 8);
    const VykAffineMatrix moved = smooth->EvaluateGlobalTransform(VykTime(0));
    int seen = 0;
    for (int i = 0; i < 8; ++i) {
        const VykVector4 p = moved.MultT(smoothMesh->GetControlPointAt(i));
        // Takes off the move by 3 and rounds to the nearest cube corner. The check that follows
        // makes sure the rounding hid no real offset.
        const int x = static_cast<int>(std::lround(p[0] - 3)), y = static_cast<int>(std::lround(p[1])),
                  z = static_cast<int>(std::lround(p[2]));
        ExpectNearPoint(p, VykVector4(x + 3, y, z, 1), "smooth point");
        // Sets one bit per corner, so (1, 0, 1) sets bit 5. Eight points fill 0xff only if no
        // corner is repeated, and their order does not matter.
        seen |= 1 << (x + 2 * y + 4 * z);
    }
    EXPECT_EQ(seen, 0xff);
}

TEST_F(Vyk3dsRoundTripScene, TranslationRotationAndScalingReturnAtEveryFrameOnTcbKeys)
{
    VykAnimLayer* layer = AddTake();
    VykNode* node = AddNode("Spinner");
    VykMesh* mesh = VykMesh::Create(mScene, "");
    node->SetNodeAttribute(mesh);
    // The points (0, 0), (1, 0) and (2, 1) do not lie on one line, so the triangle has an area.
    mesh->InitControlPoints(3);
    for (int i = 0; i < 3; ++i)
        mesh->SetControlPointAt(VykVector4(i, i == 2 ? 1 : 0, 0, 1), i);
    mesh->BeginPolygon();
    for (int i = 0; i < 3; ++i)
        mesh->AddPolygon(i);
    mesh->EndPolygon();
    VykNode* child = AddNode("Child", node);
    // Each pair is a frame and a value. The channels have keys at different frames, and Z has none
    // at 0 or 30, so copying the keys of one channel would not give the motion of the others.
    Animate(layer, node, VykNodeProperty::LclTranslation, 0, {{0, 0.0}, {10, 4.0}, {30, -2.0}});
    Animate(layer, node, VykNodeProperty::LclTranslation, 1, {{0, 1.0}, {30, 7.0}});
    Animate(layer, node, VykNodeProperty::LclTranslation, 2, {{5, -3.0}, {20, 3.0}});
    Animate(layer, node, VykNodeProperty::LclRotation, 0, {{0, 10.0}, {30, 100.0}});
    Animate(layer, node, VykNodeProperty::LclRotation, 1, {{0, 0.0}, {15, 45.0}, {30, -30.0}});
    Animate(layer, node, VykNodeProperty::LclRotation, 2, {{0, -20.0}, {30, 60.0}});
    Animate(layer, node, VykNodeProperty::LclScaling, 0, {{0, 1.0}, {30, 2.0}});
    Animate(layer, node, VykNodeProperty::LclScaling, 1, {{0, 0.5}, {30, 1.5}});
    // The child scales along Z below a parent that turns and scales unevenly, so its global matrix
    // depends on how the whole chain is combined.
    Animate(layer, child, VykNodeProperty::LclScaling, 2, {{0, 1.0}, {30, 3.0}});
    child->GetNodeProperties()[VykNodeProperty::LclTranslation].Set(VykDouble3(0, 2, 0));

    // Evaluated before the export, which leaves the scene as it was.
    struct Frame
    {
        VykVector4 t, r, s;
        VykAffineMatrix childGlobal;
    };
    std::vector<Frame> frames;
    // Both ends count: frames 0 to 30 give 31 samples, and frames[f] is frame f in the comparison
    // below.
    for (int f = 0; f <= 30; ++f) {
        VykTime time;
        time.SetTime(0, 0, 0, f, 0, VykTimeMode::Frames30);
        frames.push_back({node->EvaluateLocalTranslation(time), node->EvaluateLocalRotation(time),
                          node->EvaluateLocalScaling(time), child->EvaluateGlobalTransform(time)});
    }
    VykScene* back = ReadBack(Export("spinner.3ds"));
    if (!back)
        GTEST_SKIP() << "no 3DS reader is registered";
    VykNode* spinner = back->FindNodeByName("Spinner");
    VykNode* childBack = back->FindNodeByName("Child");
    ASSERT_NE(spinner, nullptr);
    ASSERT_NE(childBack, nullptr);
    ASSERT_EQ(childBack->GetParent(), spinner);
    for (int f = 0; f <= 30; ++f) {
        SCOPED_TRACE(f);
        VykTime time;
        time.SetTime(0, 0, 0, f, 0, VykTimeMode::Frames30);
        ExpectNearPoint(spinner->EvaluateLocalTranslation(time), frames[size_t(f)].t, "translation");
        ExpectNearPoint(spinner->EvaluateLocalScaling(time), frames[size_t(f)].s, "scaling");
        // Rotations are compared by where they take the three axes, because different Euler angles
        // can mean the same turn: (180, 0, 180) equals (0, 180, 0).
        VykAffineMatrix expected, actual;
        expected.SetR(frames[size_t(f)].r);
        actual.SetR(spinner->EvaluateLocalRotation(time));
        for (const VykVector4& axis : {VykVector4(1, 0, 0, 0), VykVector4(0, 1, 0, 0), VykVector4(0, 0, 1, 0)})
            EXPECT_LT(AngleBetween(actual.MultT(axis), expected.MultT(axis)), 1e-3);
        const VykAffineMatrix global = childBack->EvaluateGlobalTransform(time);
        for (int row = 0; row < 4; ++row)
            ExpectNearPoint(global.GetRow(row), frames[size_t(f)].childGlobal.GetRow(row), "child");
    }
    // A TCB key per frame, frame n at n x 4,704,000 ticks.
    for (VykNodeProperty which :
         {VykNodeProperty::LclTranslation, VykNodeProperty::LclRotation, VykNodeProperty::LclScaling}) {
        VykAnimCurveNode* curves = spinner->GetNodeProperties()[which].GetCurveNode(false);
        ASSERT_NE(curves, nullptr);
        for (int channel = 0; channel < 3; ++channel) {
            VykAnimCurve* curve = curves->GetCurve(channel);
            ASSERT_NE(curve, nullptr);
            // Holds for all three channels of each property, even for Z scaling, which had no keys
            // in the exported scene.
            ASSERT_EQ(curve->GetKeyCount(), 31);
            for (int k = 0; k < 31; ++k) {
                // Times must match exactly, without a tolerance: key 30 lies at 141,120,000 ticks,
                // one second at 30 frames per second.
                EXPECT_EQ(curve->GetKeyTime(k).Get(), int64_t(k) * 4704000) << k;
                EXPECT_EQ(curve->GetKeyTangentMode(k), eVykKeyTangentTcb) << k;
            }
        }
    }
}

} // namespace vyk_3ds_round_trip_scene_test
