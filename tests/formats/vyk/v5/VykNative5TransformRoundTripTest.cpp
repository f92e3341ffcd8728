// A node's transform written as a VYK 5 file and read back: the pivots set
// through its properties, and the static channels of a translation that is
// animated on one channel only.
#include "vyksdk/scene/animation/VykAnimCurve.h"
#include "vyksdk/scene/animation/VykAnimCurveNode.h"
#include "vyksdk/scene/animation/VykAnimLayer.h"
#include "vyksdk/scene/animation/VykAnimStack.h"

#include "tests/formats/vyk/v5/VykNative5TestSupport.h"

#include <string>
#include <vector>

namespace vyk5_transform_round_trip_test {

using vyk5_test::Native5;

// Copies the three components into a std::vector, so that EXPECT_EQ can compare a whole vector at
// once and print every component when it fails. The comparison is exact, without a tolerance.
std::vector<double> Components(const VykDouble3& v)
{
    return {v[0], v[1], v[2]};
}

class Native5Transform : public Native5
{
protected:
    // Hands back two things: the scene as the result and its one node through the reference, since
    // a test sets up the node but writes the scene. RoundTrip finds the node again by the name
    // "hips", so the two names must stay the same.
    VykScene* SceneWith(VykNode*& node)
    {
        VykScene* scene = VykScene::Create(mManager, "transform");
        node = VykNode::Create(scene, "hips");
        scene->GetRootNode()->AddChild(node);
        return scene;
    }

    // Writes the scene in the file type (0 ASCII, 1 binary), reads it into a
    // new scene and gives that scene's node "hips".
    VykNode* RoundTrip(VykScene* scene, int fileType)
    {
        const std::string path = PathOf("transform" + std::to_string(fileType) + ".vyk");
        // EXPECT and not ASSERT, because an ASSERT macro returns without a value and does not
        // compile in a function that returns a pointer. After a failed write or import the helper
        // therefore runs on, and its callers check the node for null.
        EXPECT_TRUE(WriteFile(scene, path, fileType));
        VykScene* read = VykScene::Create(mManager, "read");
        EXPECT_EQ(Import(read, path), 0);
        return read->FindNodeByName("hips");
    }
};

TEST_F(Native5Transform, PivotsSetThroughThePropertiesComeBack)
{
    struct Case
    {
        const char* property;
        VykDouble3 value;
    };
    // All five values differ, so two properties swapped on the way fail the test. Each component
    // is a short binary fraction such as 0.125, which decimal text can hold exactly; that is why
    // the exact comparison also suits the ASCII pass.
    const Case cases[] = {
        {"RotationOffset", VykDouble3(0.5, 0.25, 0.125)}, {"RotationPivot", VykDouble3(1.5, 0.0, -1.5)},
        {"PreRotation", VykDouble3(5.0, 0.0, 0.0)},       {"PostRotation", VykDouble3(0.0, 0.0, -5.0)},
        {"ScalingPivot", VykDouble3(0.0, 0.75, 0.0)},
    };
    for (int fileType : {0, 1}) {
        SCOPED_TRACE(fileType == 0 ? "ASCII" : "binary");
        VykNode* hips = nullptr;
        VykScene* scene = SceneWith(hips);
        for (const Case& c : cases)
            hips->FindProperty(c.property).Set(c.value);
        VykNode* back = RoundTrip(scene, fileType);
        ASSERT_NE(back, nullptr);
        for (const Case& c : cases) {
            SCOPED_TRACE(c.property);
            EXPECT_EQ(Components(back->FindProperty(c.property).GetDouble3()), Components(c.value));
            // The caller's scene keeps what it set.
            EXPECT_EQ(Components(hips->FindProperty(c.property).GetDouble3()), Components(c.value));
        }
    }
}

TEST_F(Native5Transform, PivotsReadFromAnOldLayoutRecordShowInTheProperties)
{
    VykNode* hips = nullptr;
    VykScene* scene = SceneWith(hips);
    // Here the pivots go in through the node's own setters instead of its properties. Only three
    // of the four components are compared after reading.
    hips->SetPreRotation(0, VykVector4(10.0, 20.0, 30.0, 0.0));
    hips->SetScalingPivot(0, VykVector4(1.0, 2.0, 3.0, 0.0));
    VykNode* back = RoundTrip(scene, 0);
    ASSERT_NE(back, nullptr);
    EXPECT_EQ(Components(back->FindProperty("PreRotation").GetDouble3()), (std::vector<double>{10.0, 20.0, 30.0}));
    EXPECT_EQ(Components(back->FindProperty("ScalingPivot").GetDouble3()), (std::vector<double>{1.0, 2.0, 3.0}));
    // The getter must agree with the property: component 1 of (10, 20, 30) is 20.
    EXPECT_EQ(back->GetPreRotation(0)[1], 20.0);
}

TEST_F(Native5Transform, StaticChannelsOfAPartlyAnimatedTranslationComeBack)
{
    for (int fileType : {0, 1}) {
        SCOPED_TRACE(fileType == 0 ? "ASCII" : "binary");
        VykNode* hips = nullptr;
        VykScene* scene = SceneWith(hips);
        VykAnimStack* stack = VykAnimStack::Create(static_cast<VykObject*>(scene), "take");
        VykAnimLayer* layer = VykAnimLayer::Create(static_cast<VykObject*>(scene), "base");
        stack->AddMember(layer);
        VykProperty translation = hips->FindProperty("Lcl Translation");
        // The Y and Z values, 2 and 3, are what the reading side expects from the channels without
        // a curve.
        translation.Set(VykDouble3(1.0, 2.0, 3.0));
        VykAnimCurveNode* curveNode = translation.GetCurveNodeOfLayer(layer, true);
        ASSERT_NE(curveNode, nullptr);
        // Only channel 0 gets a curve, with keys at zero and one second; channels 1 and 2 stay
        // without one.
        VykAnimCurve* curve = curveNode->CreateCurve(curveNode->GetName(), 0);
        curve->SetKeyFields(0, VykTime(0), 1.0f, eVykKeyLinear);
        curve->SetKeyFields(1, VykTime(VykTime::kTicksPerSecond), 4.0f, eVykKeyLinear);
        translation.ModifyFlag(eVykPropertyAnimated, true);

        VykNode* back = RoundTrip(scene, fileType);
        ASSERT_NE(back, nullptr);
        VykAnimStack* readStack = back->GetScene()->FindAnimStack("take");
        ASSERT_NE(readStack, nullptr);
        // The false asks for an existing curve node only, so one found here came with the file.
        VykAnimCurveNode* read = back->FindProperty("Lcl Translation").GetCurveNodeOfLayer(readStack->GetLayer(0), false);
        ASSERT_NE(read, nullptr);
        // Has to hold before channels 1 and 2 are asked for below.
        ASSERT_EQ(read->GetChannelCount(), 3);
        // Y and Z keep their values and stay static: no curve without keys.
        EXPECT_EQ(read->GetChannelValue(1), 2.0);
        EXPECT_EQ(read->GetChannelValue(2), 3.0);
        EXPECT_EQ(read->GetCurveCount(1), 0);
        EXPECT_EQ(read->GetCurveCount(2), 0);
        ASSERT_NE(read->GetCurve(0, 0), nullptr);
        EXPECT_EQ(read->GetCurve(0, 0)->GetKeyCount(), 2);
    }
}

} // namespace vyk5_transform_round_trip_test
