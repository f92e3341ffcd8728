// Animation: per-channel curves key by key, the matrix baked at the key
// times and, where it leaves a straight line, at the frame period, within a
// bound; the curves of visibility, lights, cameras and blend-shape weights,
// and what the reader reads of them back.
#include "VykColladaWriterTestSupport.h"

#include "vyksdk/scene/animation/VykAnimCurve.h"
#include "vyksdk/scene/animation/VykAnimCurveNode.h"
#include "vyksdk/scene/animation/VykAnimLayer.h"
#include "vyksdk/scene/animation/VykAnimStack.h"
#include "vyksdk/formats/collada/VykColladaWriterMatrixTimes.h"
#include "vyksdk/scene/geometry/VykBlendShape.h"
#include "vyksdk/scene/geometry/VykBlendShapeChannel.h"
#include "vyksdk/scene/geometry/VykShape.h"
#include "vyksdk/scene/nodes/VykCamera.h"
#include "vyksdk/scene/nodes/VykLight.h"
#include "vyksdk/scene/nodes/VykNodeProperties.h"

#include <cmath>

namespace vyk_collada_writer_animation_test {

using namespace vyk_collada_test;

// Builds small animated scenes, exports them, and checks both the written text and the scene read
// back from it. The fixture supplies the steps: a stack with one layer, keys on a property's
// curve, the export, and an import into a second scene. The source scene stays in place, so its
// nodes can still be evaluated and compared after the round trip. By default a node's transform is
// written as one matrix curve, and only the test that switches SingleMatrix off gets a curve for
// each channel.
VykTime Seconds(double seconds)
{
    VykTime time;
    time.SetSecondDouble(seconds);
    return time;
}

// AnimatedNode and Layer each create a stack of their own, so a test uses one or the other. Using
// both would split its curves over two stacks, while BackCurve looks only at the active one.
class ColladaWriterAnimation : public ColladaWriterTest
{
protected:
    // A node whose X translation has keys at 0, 0.5 and 1 s.
    VykNode* AnimatedNode()
    {
        VykAnimStack* stack = VykAnimStack::Create(mScene, "Take");
        VykAnimLayer* layer = VykAnimLayer::Create(mScene, "Base");
        // The layer has to be a member of the stack, since the stack is where curves are looked up
        // by layer.
        stack->AddMember(layer);
        VykNode* node = AddNode("Mover");
        VykAnimCurve* curve =
            node->GetNodeProperties()[VykNodeProperty::LclTranslation].GetCurve(layer, "Lcl Translation", "X", true);
        curve->SetKeyFields(0, Seconds(0.0), 0.0f, eVykKeyLinear);
        // The interpolation of a key governs the span after it: the value stays at 2 from 0.5 s
        // and jumps to -1 at 1 s.
        curve->SetKeyFields(1, Seconds(0.5), 2.0f, eVykKeyConstant);
        curve->SetKeyFields(2, Seconds(1.0), -1.0f, eVykKeyLinear);
        return node;
    }
    VykAnimLayer* Layer()
    {
        // Made on the first call and kept, so that all curves a test keys through it share one
        // layer.
        if (!mLayer) {
            VykAnimStack* stack = VykAnimStack::Create(mScene, "Take");
            mLayer = VykAnimLayer::Create(mScene, "Base");
            stack->AddMember(mLayer);
        }
        return mLayer;
    }
    // Two linear keys, at 0 and 1 s.
    static void Key(VykAnimCurve* curve, float first, float second)
    {
        curve->SetKeyFields(0, Seconds(0.0), first, eVykKeyLinear);
        curve->SetKeyFields(1, Seconds(1.0), second, eVykKeyLinear);
    }
    // Looks up a curve without asking for it to be created, so null means that the reader made
    // none; a scene without a stack or layer gives null as well. The channel stays null for
    // properties with a single value.
    static VykAnimCurve* BackCurve(VykScene* back, VykProperty property, const char* channel = nullptr)
    {
        VykAnimStack* stack = back->GetActiveAnimStack();
        if (!stack || stack->GetLayerCount() == 0)
            return nullptr;
        return property.GetCurve(stack->GetLayer(0), property.GetName(), channel);
    }
    // Returns a value, so a fatal assertion cannot be used here: a failed read is recorded and the
    // scene is still returned, perhaps empty. The reader ends with the call, while the scene lives
    // on for the caller.
    VykScene* Import(const std::string& path)
    {
        VykScene* back = VykScene::Create(mManager, "back");
        VykColladaReader reader(mManager, 0);
        EXPECT_TRUE(reader.FileOpen(path.c_str()) && reader.Read(back));
        return back;
    }
    VykAnimLayer* mLayer = nullptr;
};

TEST_F(ColladaWriterAnimation, WritesChannelCurvesKeyByKey)
{
    // With one matrix per node there would be no translate element for a channel to target.
    SetOption("SingleMatrix", false);
    AnimatedNode();
    const std::string path = Export("channels.dae");
    const std::string text = ReadText(path);
    EXPECT_NE(text.find("target=\"Mover/translate.X\""), std::string::npos) << text;
    EXPECT_NE(text.find("<animation id=\"Mover-anim\" name=\"Mover\">"), std::string::npos);
    VykScene* back = Import(path);
    VykNode* node = back->GetRootNode()->FindChild("Mover");
    ASSERT_NE(node, nullptr);
    VykAnimStack* stack = back->GetActiveAnimStack();
    ASSERT_TRUE(stack && stack->GetLayerCount() > 0);
    VykAnimCurve* curve =
        node->GetNodeProperties()[VykNodeProperty::LclTranslation].GetCurve(stack->GetLayer(0), "Lcl Translation", "X");
    ASSERT_NE(curve, nullptr);
    ASSERT_EQ(curve->GetKeyCount(), 3);
    const double times[] = {0.0, 0.5, 1.0};
    const float values[] = {0.0f, 2.0f, -1.0f};
    // The constant key must come back as such in the middle; otherwise the step would turn into a
    // slope with the same key values.
    const int interpolations[] = {eVykKeyLinear, eVykKeyConstant, eVykKeyLinear};
    for (int i = 0; i < 3; ++i) {
        EXPECT_NEAR(curve->GetKeyTime(i).GetSecondDouble(), times[i], 1e-6);
        EXPECT_NEAR(curve->GetKeyValue(i), values[i], 1e-5);
        EXPECT_EQ(curve->GetKeyInterpolation(i), interpolations[i]);
    }
    ExpectPeersAccept(path);
}

TEST_F(ColladaWriterAnimation, BakesTheMatrixAtTheKeysAndHoldsASteppedKey)
{
    VykNode* original = AnimatedNode();
    std::vector<double> expected;
    // At 0.25 s the node is halfway up the linear span, at 1. At 0.5 and 0.9 s it is at 2, the
    // start and the inside of the held span. Row 3 holds the translation.
    for (double t : {0.0, 0.25, 0.5, 0.9})
        expected.push_back(original->EvaluateGlobalTransform(Seconds(t))[3][0]);
    const std::string path = Export("matrix.dae");
    const std::string text = ReadText(path);
    EXPECT_NE(text.find("target=\"Mover/matrix\""), std::string::npos) << text;
    // A translation between its keys is a straight line: the three keys, and
    // a frame at each end of the stepped span that holds the step.
    EXPECT_NE(text.find("<float_array id=\"Mover-Matrix-animation-input-array\" count=\"5\">"), std::string::npos)
        << text;
    // At 30 frames per second the extra samples lie one frame inside the stepped span, at 0.5 +
    // 1/30 and 1 - 1/30. Samples joined by straight lines then hold 2 until 0.9667 s and confine
    // the jump to the last frame, so the check at 0.9 s still finds 2.
    EXPECT_NE(text.find("0 0.5 0.5333333333333333 0.9666666666666667 1</float_array>"), std::string::npos);
    VykScene* back = Import(path);
    VykNode* node = back->GetRootNode()->FindChild("Mover");
    ASSERT_NE(node, nullptr);
    int i = 0;
    for (double t : {0.0, 0.25, 0.5, 0.9})
        EXPECT_NEAR(node->EvaluateGlobalTransform(Seconds(t))[3][0], expected[i++], 1e-5) << t;
    ExpectPeersAccept(path);
}

TEST_F(ColladaWriterAnimation, AKeyedChildOfAKeyedUnevenlyScaledParentComesBackInPlace)
{
    // The child's matrices hold the parent's uneven scaling inside its turn
    // at every time; read back, the child keeps that placement throughout.
    VykNode* parent = AddNode("Stretch");
    VykProperty scaling = parent->GetNodeProperties()[VykNodeProperty::LclScaling];
    // X and Y run in opposite directions: at 0.3 s the scales are 1.3 and 2.25 while the child has
    // turned by 27 degrees. The product of the two is sheared, which a plain translation, rotation
    // and scaling of the child could not hold.
    Key(scaling.GetCurve(Layer(), "Lcl Scaling", "X", true), 1.0f, 2.0f);
    Key(scaling.GetCurve(Layer(), "Lcl Scaling", "Y", true), 3.0f, 0.5f);
    VykNode* child = AddNode("Turner", parent);
    child->GetNodeProperties()[VykNodeProperty::LclTranslation].Set(VykDouble3(1.0, 2.0, 0.0));
    Key(child->GetNodeProperties()[VykNodeProperty::LclRotation].GetCurve(Layer(), "Lcl Rotation", "Z", true), 0.0f,
        90.0f);
    const double times[] = {0.0, 0.3, 0.7, 1.0};
    std::vector<VykAffineMatrix> expected;
    // The global placement is recorded, since it includes the parent's scaling that the local
    // values of the child leave out.
    for (double t : times)
        expected.push_back(child->EvaluateGlobalTransform(Seconds(t)));
    VykScene* back = Import(Export("stretched.dae"));
    // The node is a child of Stretch, so it is looked up by name in the scene and not among the
    // children of the root.
    VykNode* node = back->FindNodeByName("Turner");
    ASSERT_NE(node, nullptr);
    for (size_t i = 0; i < expected.size(); ++i) {
        const VykAffineMatrix have = node->EvaluateGlobalTransform(Seconds(times[i]));
        for (int r = 0; r < 4; ++r) {
            // The fourth column of an affine matrix is constant, so three columns are enough.
            for (int c = 0; c < 3; ++c)
                EXPECT_NEAR(have[r][c], expected[i][r][c], 1e-5) << "time " << times[i] << " [" << r << "][" << c << "]";
        }
    }
}

TEST_F(ColladaWriterAnimation, SamplesFramesOnlyWhereTheMatrixLeavesAStraightLine)
{
    // Keys an hour apart: a straight translation needs its two keys; a
    // rotation turning between two keys, and a cubic curve, need the frames
    // between them.
    struct Case
    {
        const char* node;
        VykNodeProperty property;
        int interpolation;
        // The time of the second key; the first is at 0.
        double seconds;
        // The expected length of the list of sample times in the document.
        int samples;
    };
    // At 30 frames per second a span of 1 s has 30 steps and so 31 samples, and 2 s have 61. The
    // slide would need 108001 over its hour, but a straight line is fully given by its two keys.
    const Case cases[] = {
        {"Slide", VykNodeProperty::LclTranslation, eVykKeyLinear, 3600.0, 2},
        {"Turn", VykNodeProperty::LclRotation, eVykKeyLinear, 1.0, 31},
        {"Ease", VykNodeProperty::LclScaling, eVykKeyCubic, 2.0, 61},
    };
    std::vector<VykNode*> nodes;
    for (const Case& test : cases) {
        VykNode* node = AddNode(test.node);
        VykProperty property = node->GetNodeProperties()[test.property];
        VykAnimCurve* curve = property.GetCurve(Layer(), property.GetName(), "Y", true);
        curve->SetKeyFields(0, Seconds(0.0), 1.0f, test.interpolation);
        curve->SetKeyFields(1, Seconds(test.seconds), 45.0f, test.interpolation);
        // Kept in the order of the cases, so that the loop below can pair each original with its
        // copy.
        nodes.push_back(node);
    }
    const std::string path = Export("sparse.dae");
    const std::string text = ReadText(path);
    VykScene* back = Import(path);
    for (size_t c = 0; c < std::size(cases); ++c) {
        const Case& test = cases[c];
        SCOPED_TRACE(test.node);
        EXPECT_NE(text.find(std::string("<float_array id=\"") + test.node + "-Matrix-animation-input-array\" count=\"" +
                            std::to_string(test.samples) + "\">"),
                  std::string::npos);
        VykNode* node = back->GetRootNode()->FindChild(test.node);
        ASSERT_NE(node, nullptr);
        // Fractions of the length of the case, so that one list serves spans from 1 s to an hour.
        for (double f : {0.0, 0.3, 0.5, 1.0}) {
            const VykAffineMatrix a = nodes[c]->EvaluateGlobalTransform(Seconds(f * test.seconds));
            const VykAffineMatrix b = node->EvaluateGlobalTransform(Seconds(f * test.seconds));
            // Walks the 16 entries by row and column. The tolerance is 0.02 near zero and grows
            // with the entry: a scale of 45 may be off by 0.92.
            for (int k = 0; k < 16; ++k)
                EXPECT_NEAR(b[k / 4][k % 4], a[k / 4][k % 4], 0.02 * (1.0 + std::fabs(a[k / 4][k % 4]))) << f;
        }
    }
    // These curves stay within the sample limit, so no detail may say that a node needs more.
    for (const std::string& detail : Details())
        EXPECT_EQ(detail.find("needs more samples"), std::string::npos) << detail;
    ExpectPeersAccept(path);
}

TEST_F(ColladaWriterAnimation, BoundsTheFramesOfALongCurveAndSaysSo)
{
    // A rotation turning over a day at 30 frames per second.
    VykNode* node = AddNode("Day");
    VykProperty rotation = node->GetNodeProperties()[VykNodeProperty::LclRotation];
    Key(rotation.GetCurve(Layer(), "Lcl Rotation", "Z", true), 0.0f, 360.0f);
    // Key puts its second key at 1 s, and this moves it to the end of the day. Sampling each frame
    // would take 86400 * 30, about 2.6 million samples, far more than the limit checked below.
    rotation.GetCurve(Layer(), "Lcl Rotation", "Z")->SetKeyTime(1, Seconds(86400.0));
    const std::string path = Export("day.dae");
    const std::string text = ReadText(path);
    const std::string label = "<float_array id=\"Day-Matrix-animation-input-array\" count=\"";
    const size_t at = text.find(label);
    ASSERT_NE(at, std::string::npos);
    // The number starts right behind the label, and the conversion stops at the closing quote.
    const long count = std::atol(text.c_str() + at + label.size());
    EXPECT_LE(count, VykColladaWriterMatrixTimes::kMaxNodeSamples + 2);
    // The lower bound makes sure that the limit thins the samples out and does not drop the curve
    // back to its two keys.
    EXPECT_GE(count, VykColladaWriterMatrixTimes::kMaxNodeSamples / 2);
    bool reported = false;
    // A match at position 0 means that the detail begins with this text; the rest of the message
    // is left open.
    for (const std::string& detail : Details())
        reported = reported || detail.find("The animation of node 'Day'") == 0;
    EXPECT_TRUE(reported);
}

TEST_F(ColladaWriterAnimation, VisibilityAloneGetsItsCurveWithoutAMatrix)
{
    VykNode* node = AddNode("Blink");
    Key(node->GetNodeProperties()[VykNodeProperty::Visibility].GetCurve(Layer(), "Visibility", nullptr, true), 1.0f,
        0.0f);
    const std::string path = Export("visibility.dae");
    const std::string text = ReadText(path);
    EXPECT_NE(text.find("target=\"Blink/visibility\""), std::string::npos) << text;
    // No transform property has keys here, so a matrix curve would only repeat a constant.
    EXPECT_EQ(text.find("/matrix\""), std::string::npos);
    VykScene* back = Import(path);
    VykNode* blink = back->GetRootNode()->FindChild("Blink");
    ASSERT_NE(blink, nullptr);
    VykAnimCurve* curve = BackCurve(back, blink->GetNodeProperties()[VykNodeProperty::Visibility]);
    ASSERT_NE(curve, nullptr);
    ASSERT_EQ(curve->GetKeyCount(), 2);
    EXPECT_NEAR(curve->GetKeyValue(1), 0.0f, 1e-6);
    ExpectPeersAccept(path);
}

TEST_F(ColladaWriterAnimation, LightCurvesTargetTheLightAndIntensityIsAFraction)
{
    VykNode* node = AddNode("Lamp");
    VykLight* light = VykLight::Create(mScene, "LampLight");
    light->LightType.SetInt(2);
    node->SetNodeAttribute(light);
    // The SDK counts intensity in percent and the document as a fraction: 100 and 50 are written
    // as 1 and 0.5 and must come back as 100 and 50.
    Key(light->Intensity.GetCurve(Layer(), "Intensity", nullptr, true), 100.0f, 50.0f);
    VykProperty color = light->FindProperty("Color");
    // The X channel of the colour is the one that the document addresses as color.R.
    Key(color.GetCurve(Layer(), "Color", "X", true), 0.25f, 0.75f);
    Key(light->OuterAngle.GetCurve(Layer(), "OuterAngle", nullptr, true), 30.0f, 60.0f);
    const std::string path = Export("light.dae");
    const std::string text = ReadText(path);
    for (const char* target : {"LampLight/intensity", "LampLight/color.R", "LampLight/angle"})
        EXPECT_NE(text.find(std::string("target=\"") + target + "\""), std::string::npos) << target;
    EXPECT_NE(text.find(">1 0.5</float_array>"), std::string::npos) << text;

    VykScene* back = Import(path);
    VykNode* lamp = back->GetRootNode()->FindChild("Lamp");
    ASSERT_TRUE(lamp && lamp->GetLight());
    VykLight* backLight = lamp->GetLight();
    // The value expected at the second key after the round trip, in the units of the SDK, with a
    // null channel for properties of a single value.
    const struct
    {
        VykProperty property;
        const char* channel;
        float second;
    } rows[] = {{backLight->Intensity, nullptr, 50.0f},
                {backLight->FindProperty("Color"), "X", 0.75f},
                {backLight->OuterAngle, nullptr, 60.0f}};
    for (const auto& row : rows) {
        VykAnimCurve* curve = BackCurve(back, row.property, row.channel);
        ASSERT_NE(curve, nullptr) << row.property.GetName();
        ASSERT_EQ(curve->GetKeyCount(), 2);
        EXPECT_NEAR(curve->GetKeyValue(1), row.second, 1e-4) << row.property.GetName();
    }
    ExpectPeersAccept(path);
}

TEST_F(ColladaWriterAnimation, CameraCurvesFollowTheApertureMode)
{
    VykNode* wide = AddNode("Wide");
    VykCamera* fov = VykCamera::Create(mScene, "WideCam");
    // In this mode the keyed field of view is written as it stands. The second camera uses another
    // mode, in which the focal length is keyed and has to be converted; both end up on xfov.
    fov->ApertureMode.SetInt(1);
    wide->SetNodeAttribute(fov);
    Key(fov->FieldOfView.GetCurve(Layer(), "FieldOfView", nullptr, true), 40.0f, 60.0f);

    VykNode* lens = AddNode("Lens");
    VykCamera* focal = VykCamera::Create(mScene, "LensCam");
    focal->ApertureMode.SetInt(3);
    lens->SetNodeAttribute(focal);
    VykAnimCurve* focalCurve = focal->FocalLength.GetCurve(Layer(), "FocalLength", nullptr, true);
    // Slopes of 10 mm/s on both sides of the middle key.
    focalCurve->SetKeyFields(0, Seconds(0.0), 35.0f, eVykKeyCubic, eVykKeyTangentUser, 10.0f, 10.0f);
    focalCurve->SetKeyFields(1, Seconds(0.5), 50.0f, eVykKeyCubic, eVykKeyTangentUser, 10.0f, 10.0f);
    focalCurve->SetKeyFields(2, Seconds(1.0), 85.0f, eVykKeyLinear);
    // The expected angles come from the camera's own conversion, so the test holds for its
    // aperture without naming numbers.
    const double fovAt50 = focal->ComputeFieldOfView(50.0);
    // The slope over the key's left tangent handle (a third of the half
    // second), converted last, so the unbroken key keeps it on both sides.
    const double h = 0.5 * focalCurve->GetKeyLeftWeight(1);
    // With a weight of a third, h is 1/6 s, in which the focal length changes by about 1.67 mm.
    // The slope is therefore taken between 48.33 and 50 mm and not as the derivative at 50, which
    // would differ because the conversion is not linear.
    const double slopeAt50 = (fovAt50 - focal->ComputeFieldOfView(50.0 - h * 10.0)) / h;

    const std::string path = Export("camera.dae");
    const std::string text = ReadText(path);
    EXPECT_NE(text.find("target=\"WideCam/xfov\""), std::string::npos) << text;
    EXPECT_NE(text.find("target=\"LensCam/xfov\""), std::string::npos);
    // Changing the animated quantity is reported to the user.
    EXPECT_TRUE(HasDetail("Camera Focal Length converted to Field Of View"));

    VykScene* back = Import(path);
    VykNode* wideBack = back->GetRootNode()->FindChild("Wide");
    VykNode* lensBack = back->GetRootNode()->FindChild("Lens");
    ASSERT_TRUE(wideBack && wideBack->GetCamera() && lensBack && lensBack->GetCamera());
    VykAnimCurve* wideCurve = BackCurve(back, wideBack->GetCamera()->FieldOfView);
    ASSERT_TRUE(wideCurve && wideCurve->GetKeyCount() == 2);
    EXPECT_NEAR(wideCurve->GetKeyValue(1), 60.0f, 1e-4);
    // The focal lengths come back as the fields of view they give, the user
    // slope of the middle key converted with them.
    VykAnimCurve* lensCurve = BackCurve(back, lensBack->GetCamera()->FieldOfView);
    ASSERT_TRUE(lensCurve && lensCurve->GetKeyCount() == 3);
    EXPECT_NEAR(lensCurve->GetKeyValue(0), focal->ComputeFieldOfView(35.0), 1e-4);
    EXPECT_NEAR(lensCurve->GetKeyValue(1), fovAt50, 1e-4);
    // The angle shrinks as the focal length grows, so the slope is negative; without the absolute
    // value the tolerance would be negative too and nothing could pass.
    EXPECT_NEAR(lensCurve->GetKeyRightDerivative(1), slopeAt50, std::fabs(slopeAt50) * 0.01);
    ExpectPeersAccept(path);
}

TEST_F(ColladaWriterAnimation, BlendShapeWeightsTargetTheMorphWeightsByIndex)
{
    VykNode* node = AddNode("Face");
    VykMesh* mesh = AddQuad(node);
    VykBlendShape* blend = VykBlendShape::Create(mScene, "");
    mesh->AddDeformer(blend);
    // The order of creation gives the index: Smile becomes channel 0 and Frown channel 1.
    for (const char* name : {"Smile", "Frown"}) {
        VykBlendShapeChannel* channel = VykBlendShapeChannel::Create(mScene, "");
        VykShape* shape = VykShape::Create(mScene, name);
        // One point for each corner of the quad, since a shape replaces the points of its mesh one
        // for one.
        shape->InitControlPoints(4);
        for (int i = 0; i < 4; ++i)
            shape->SetControlPointAt(VykVector4(i, 1.0, 0.5, 1.0), i);
        channel->AddTargetShape(shape);
        blend->AddBlendShapeChannel(channel);
    }
    // Only channel 1 of blend shape 0 is keyed, so the document may target weights(1) alone. Its
    // percentages 0 and 50 are written as the fractions 0 and 0.5.
    Key(mesh->GetShapeChannel(0, 1, Layer(), true), 0.0f, 50.0f);
    const std::string path = Export("morph.dae");
    const std::string text = ReadText(path);
    EXPECT_NE(text.find("target=\"Face-lib-morph-weights(1)\""), std::string::npos) << text;
    EXPECT_NE(text.find(">0 0.5</float_array>"), std::string::npos);
    // A channel without keys gets no curve, not even a constant one.
    EXPECT_EQ(text.find("weights(0)"), std::string::npos);
    ExpectPeersAccept(path);
}

} // namespace vyk_collada_writer_animation_test
