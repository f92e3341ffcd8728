// HTR files from the exporter: the golden lines of a small chain, what the
// writer leaves out and refuses, and round trips through the reader.
#include "VykHtrTestSupport.h"

#include "vyksdk/scene/animation/VykAnimCurveNode.h"
#include "vyksdk/scene/animation/VykAnimLayer.h"
#include "vyksdk/scene/animation/VykAnimStack.h"
#include "vyksdk/io/VykMotionFileSettings.h"
#include "vyksdk/formats/motion/VykHtrWriter.h"
#include "vyksdk/scene/nodes/VykSkeleton.h"
#include "tests/support/VykNamedFailure.h"

namespace vyk_htr_writer_test {

using namespace vyk_htr_test;

// The settings are addressed by these path texts, the same two that SetExportRange of the marker
// tests sets.
constexpr const char* kFrameCount = "Export|AdvOptGrp|FileFormat|Motion_Base|MotionFrameCount";
constexpr const char* kStart = "Export|AdvOptGrp|FileFormat|Motion_Base|MotionStart";

// The lambda copies count and rate, so the hook stays usable after this call has returned. The
// range starts at tick 0: a count of 3 at rate 30 covers 0, 1/30 and 2/30 s. A count of 0 stands
// for "not set", and the length then has to come from the scene's animation.
std::function<void(VykIOSettings&)> HtrFrames(int count, double rate)
{
    return [count, rate](VykIOSettings& settings) {
        settings.SetInt(kFrameCount, count);
        settings.SetTime(kStart, VykTime(0));
        settings.GetExportMotionSettings().SetFrameRate(0, rate);
    };
}

class HtrWriter : public HtrSceneTest
{
protected:
    // Attaches one limb node below parent at once, so parents are built first, and returns it for
    // a test to add offsets, pre-rotation or selection. The translation is a static local value in
    // centimetres with no curve behind it; the vector's fourth component is ignored.
    VykNode* AddBone(VykNode* parent, const char* name, const VykVector4& translation)
    {
        VykNode* node = VykNode::Create(mManager, name);
        VykSkeleton* skeleton = VykSkeleton::Create(mManager, "");
        skeleton->SetSkeletonType(VykSkeleton::eLimbNode);
        node->SetNodeAttribute(skeleton);
        node->GetNodeProperties()[VykNodeProperty::LclTranslation].Set(
            VykDouble3(translation[0], translation[1], translation[2]));
        parent->AddChild(node);
        return node;
    }
};

TEST_F(HtrWriter, GoldenLinesOfASmallChain)
{
    VykNode* hips = AddBone(mScene->GetRootNode(), "Hips", VykVector4());
    // The offset and the pre-rotation are static pivots and are expected in [BasePosition]. The
    // local translation of Chest below is expected in its frame lines instead.
    hips->SetRotationOffset(0, VykVector4(1, 2, 3, 0));
    hips->SetPreRotation(0, VykVector4(0, 90, 0, 0));
    hips->SetSelected(true);
    VykNode* chest = AddBone(hips, "Chest", VykVector4(1, 2, 3, 0));
    // Chest_End, LeftFoot_End and Leaf are all childless, but only Leaf may reach the file.
    // LeftFoot_End hangs below Hips, so the _End suffix has to be enough even where the rest of
    // the name is not the parent's.
    AddBone(chest, "Chest_End", VykVector4(0, 1, 0, 0));
    AddBone(hips, "LeftFoot_End", VykVector4(0, -1, 0, 0));
    AddBone(hips, "Leaf", VykVector4(0, 0, 1.5, 0));
    const std::string path = mFolder.PathOf("golden.htr");
    ASSERT_TRUE(Export(path, true, HtrFrames(2, 30.0))) << mStatus.GetErrorString();
    // Five bones give NumSegments 3. Lengths go from centimetres to millimetres: the offset (1, 2,
    // 3) of Hips becomes 10 20 30, and the 1.5 of Leaf becomes 15 in each of its two frames.
    const std::string expected = "[Header]\nFileType HTR\nDataType HTRS\nFileVersion 1\nNumSegments 3\n"
                                 "NumFrames 2\nDataFrameRate 30\nEulerRotationOrder ZYX\nCalibrationUnits mm\n"
                                 "RotationUnits Degrees\nGlobalAxisofGravity Y\nBoneLengthAxis Y\nScaleFactor 1.0\n"
                                 "[SegmentNames&Hierarchy]\nHips\tGLOBAL\nChest\tHips\nLeaf\tHips\n"
                                 "[BasePosition]\nHips\t10\t20\t30\t0\t90\t0\t1\nChest\t0\t0\t0\t0\t0\t0\t1\n"
                                 "Leaf\t0\t0\t0\t0\t0\t0\t1\n"
                                 "[Hips]\n1\t0\t0\t0\t0\t0\t0\t1.0\n2\t0\t0\t0\t0\t0\t0\t1.0\n"
                                 "[Chest]\n1\t10\t20\t30\t0\t0\t0\t1.0\n2\t10\t20\t30\t0\t0\t0\t1.0\n"
                                 "[Leaf]\n1\t0\t0\t15\t0\t0\t0\t1.0\n2\t0\t0\t15\t0\t0\t0\t1.0\n[EndOfFile]\n";
    EXPECT_EQ(ReadText(path), expected);

    // No frame count and nothing animated: no frame to write.
    EXPECT_FALSE(Export(mFolder.PathOf("empty.htr"), true, HtrFrames(0, 29.97)));
    EXPECT_TRUE(VykNamesFile(
        mStatus.GetErrorString(),
        "No frame to write: the frame count is not set and the scene has no animation to take it from", "empty.htr"));
}

TEST_F(HtrWriter, RefusalsLeaveTheSceneAsItWas)
{
    struct Case
    {
        const char* name;
        bool select;
        bool secondSkeleton;
        const char* message;
    };
    // Each case breaks one rule only: the first has two roots with neither selected, the second a
    // single selected root whose name holds a space.
    const Case cases[] = {
        {"Hips", false, true,
         "No skeleton root to write: the scene holds several skeletons and none is selected; select the root node of "
         "the skeleton to write: {path}"},
        {"Left Hip", true, false, "Spaces are not allowed in HTR node names: {path}:\n    Left Hip"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Without clearing, the two skeletons of the first case would still be there when the
        // second case runs.
        mScene->Clear();
        VykNode* root = AddBone(mScene->GetRootNode(), c.name, VykVector4());
        if (c.secondSkeleton)
            AddBone(mScene->GetRootNode(), "Other", VykVector4());
        // The offset is a value the export could disturb while it prepares the nodes. Z has to
        // read 4 again after the refusal.
        root->SetRotationOffset(0, VykVector4(0, 0, 4, 0));
        root->SetSelected(c.select);
        const std::string path = mFolder.PathOf("refused.htr");
        EXPECT_FALSE(Export(path, true, HtrFrames(1, 30.0)));
        EXPECT_EQ(mStatus.GetErrorString(), VykNamedFailure(c.message, path));
        EXPECT_EQ(root->GetRotationOffset(0)[2], 4.0);
    }
}

TEST_F(HtrWriter, RoundTripKeepsTreeAndGlobalMotionWithoutTemporaryCurves)
{
    const std::vector<HtrTestSegment> segments = HtrTestSkeleton();
    HtrTestLayout layout;
    layout.order = "XYZ";
    // The section order {1, 2, 0} puts the frames of Hips first, then Head, then Chest, while the
    // hierarchy lists Chest before its parent Hips. The reader therefore has to match sections by
    // name, not by place.
    ASSERT_TRUE(ImportHtr(HtrText(segments, layout, {1, 2, 0}), "trip.htr")) << mStatus.GetErrorString();
    FindNode(mScene->GetRootNode(), "Hips")->SetSelected(true);
    // The stack carries the name of the imported file without its extension.
    VykAnimLayer* layer = mScene->FindAnimStack("trip")->GetLayer(0);
    // -1 means that no export has run yet: the first pass only records the layer's member count,
    // and the second compares against it.
    int curveNodes = -1;
    for (const bool optionsStep : {true, false}) {
        SCOPED_TRACE(optionsStep ? "options step" : "from global position");
        const std::string path = mFolder.PathOf(optionsStep ? "a.htr" : "b.htr");
        ASSERT_TRUE(Export(path, optionsStep, HtrFrames(3, 30.0))) << mStatus.GetErrorString();
        // The written values went through no curve of the exported layer:
        // a second export adds nothing to it.
        if (curveNodes >= 0) {
            EXPECT_EQ(layer->GetMemberCount(), curveNodes);
        }
        curveNodes = layer->GetMemberCount();
        // The file is read into a scene of its own, so that the same bone can be evaluated in both
        // trees at the same time.
        VykScene* again = VykScene::Create(mManager, "again");
        ASSERT_TRUE(ImportWith(path, {}, again)) << mStatus.GetErrorString();
        for (size_t frame = 0; frame < 3; ++frame) {
            // Whole ticks keep the sample times free of rounding through seconds: frame 2 is
            // exactly two steps.
            const VykTime time(static_cast<int64_t>(frame) * (VykTime::kTicksPerSecond / 30));
            for (const HtrTestSegment& s : segments) {
                const VykAffineMatrix& before = FindNode(mScene->GetRootNode(), s.name)->EvaluateGlobalTransform(time);
                const VykAffineMatrix& after = FindNode(again->GetRootNode(), s.name)->EvaluateGlobalTransform(time);
                // Rows 0 to 2 hold the rotation and row 3 the position. Positions get the wider
                // tolerance because they are much larger numbers: Hips at frame 2 is (900 + 40) *
                // 0.1 = 94 cm high. Global transforms are compared, not channels, so the file may
                // split the motion between base and frames differently from the source.
                for (int r = 0; r < 4; ++r)
                    for (int c = 0; c < 3; ++c)
                        EXPECT_NEAR(after.GetRow(r)[c], before.GetRow(r)[c], r == 3 ? 1e-3 : 1e-5)
                            << s.name << " frame " << frame;
            }
        }
        ASSERT_EQ(again->GetTakeInfoCount(), 1);
        again->Destroy();
    }
}

} // namespace vyk_htr_writer_test
