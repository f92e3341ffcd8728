// Animation: per-channel curves key by key, the matrix baked at the frame
// period, and both back through the reader.
#include "VykColladaWriterTestSupport.h"

#include "vyksdk/animation/VykAnimCurve.h"
#include "vyksdk/animation/VykAnimCurveNode.h"
#include "vyksdk/animation/VykAnimLayer.h"
#include "vyksdk/animation/VykAnimStack.h"
#include "vyksdk/nodes/VykNodeProperties.h"

namespace vyk_collada_writer_animation_test {

using namespace vyk_collada_test;

// Builds a node with three translation keys, exports it and reads the file into a second scene to
// compare the two. One test switches SingleMatrix off and expects the same three keys back on the
// X channel; the other expects a matrix track sampled per frame and compares evaluated positions
// instead, since the original keys are not what is stored. Each test also hands its file to the
// peer readers.
VykTime Seconds(double seconds)
{
    VykTime time;
    time.SetSecondDouble(seconds);
    return time;
}

class ColladaWriterAnimation : public ColladaWriterTest
{
protected:
    // A node whose X translation has keys at 0, 0.5 and 1 s.
    VykNode* AnimatedNode()
    {
        VykAnimStack* stack = VykAnimStack::Create(mScene, "Take");
        VykAnimLayer* layer = VykAnimLayer::Create(mScene, "Base");
        stack->AddMember(layer);
        VykNode* node = AddNode("Mover");
        // The final true asks for the curve to be created, as a new node has none. The lookups
        // after an import leave it out, so a lost curve shows up as null.
        VykAnimCurve* curve =
            node->GetNodeProperties()[VykNodeProperty::LclTranslation].GetCurve(layer, "Lcl Translation", "X", true);
        curve->SetKeyFields(0, Seconds(0.0), 0.0f, eVykKeyLinear);
        // The constant key holds 2 until the key at 1 s, while the linear key before it rises from
        // 0 to 2, passing 1 at 0.25 s.
        curve->SetKeyFields(1, Seconds(0.5), 2.0f, eVykKeyConstant);
        curve->SetKeyFields(2, Seconds(1.0), -1.0f, eVykKeyLinear);
        return node;
    }
    VykScene* Import(const std::string& path)
    {
        VykScene* back = VykScene::Create(mManager, "back");
        VykColladaReader reader(mManager, 0);
        // Read runs only if FileOpen succeeded. A function that returns a value cannot use ASSERT,
        // so a failure is recorded and the scene is returned anyway; callers check the node they
        // look up.
        EXPECT_TRUE(reader.FileOpen(path.c_str()) && reader.Read(back));
        return back;
    }
};

TEST_F(ColladaWriterAnimation, WritesChannelCurvesKeyByKey)
{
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
    const int interpolations[] = {eVykKeyLinear, eVykKeyConstant, eVykKeyLinear};
    for (int i = 0; i < 3; ++i) {
        EXPECT_NEAR(curve->GetKeyTime(i).GetSecondDouble(), times[i], 1e-6);
        EXPECT_NEAR(curve->GetKeyValue(i), values[i], 1e-5);
        EXPECT_EQ(curve->GetKeyInterpolation(i), interpolations[i]);
    }
    ExpectPeersAccept(path);
}

TEST_F(ColladaWriterAnimation, BakesTheMatrixAtTheFramePeriod)
{
    VykNode* original = AnimatedNode();
    std::vector<double> expected;
    // Row 3 of the matrix holds the translation, so [3][0] is X. At 30 frames per second 0.25 s is
    // frame 7.5, between two samples, while 0.5 s and 0.9 s are frames 15 and 27.
    for (double t : {0.0, 0.25, 0.5, 0.9})
        expected.push_back(original->EvaluateGlobalTransform(Seconds(t))[3][0]);
    const std::string path = Export("matrix.dae");
    const std::string text = ReadText(path);
    EXPECT_NE(text.find("target=\"Mover/matrix\""), std::string::npos) << text;
    // One second at 30 frames per second: 31 samples.
    EXPECT_NE(text.find("<float_array id=\"Mover-Matrix-animation-input-array\" count=\"31\">"), std::string::npos);
    VykScene* back = Import(path);
    VykNode* node = back->GetRootNode()->FindChild("Mover");
    ASSERT_NE(node, nullptr);
    // Walks the expected values in step with the times, so both time lists must stay the same and
    // in the same order.
    int i = 0;
    for (double t : {0.0, 0.25, 0.5, 0.9})
        EXPECT_NEAR(node->EvaluateGlobalTransform(Seconds(t))[3][0], expected[i++], 1e-5) << t;
    ExpectPeersAccept(path);
}

} // namespace vyk_collada_writer_animation_test
