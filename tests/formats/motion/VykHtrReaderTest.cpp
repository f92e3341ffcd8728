// HTR files through the importer: test-written files in several layouts
// against the test's own kinematics, the header rules and damaged input.
#include "VykHtrDamagedCases.h"
#include "VykHtrTestSupport.h"

#include "vyksdk/scene/animation/VykAnimLayer.h"
#include "vyksdk/scene/animation/VykAnimStack.h"
#include "vyksdk/io/VykMotionFileSettings.h"
#include "vyksdk/formats/motion/VykHtrFile.h"
#include "vyksdk/foundation/VykMatrix.h"
#include "vyksdk/scene/nodes/VykSkeleton.h"
#include "vyksdk/scene/document/VykPose.h"
#include "vyksdk/scene/document/VykTakeInfo.h"

namespace vyk_htr_reader_test {

using namespace vyk_htr_test;

// A column-vector rotation of ours against the rows of a scene matrix.
void ExpectRotation(const VykAffineMatrix& m, const Mat3& expected, const std::string& what)
{
    // Matrix entries are compared instead of Euler angles, because different angle triples can
    // describe the same rotation.
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 3; ++c)
            EXPECT_NEAR(m.GetRow(r)[c], expected[c][r], 1e-4) << what;
}

// Fixture for the import tests. Its helper reads the frame period from the import settings, so it
// has to run after a successful import.
class HtrReader : public HtrSceneTest
{
protected:
    // Evaluated globals of the segments below under, at every frame of 1/30 s,
    // against our own kinematics.
    void ExpectGlobalsOfKinematics(VykNode* under, const std::vector<HtrTestSegment>& segments,
                                   const HtrTestLayout& layout)
    {
        VykTime period;
        mSettings->GetImportMotionSettings().GetFramePeriod(period);
        // Holds only for files written at 30 frames per second; a text rendered with another rate,
        // such as 24, would fail here.
        EXPECT_EQ(period.Get(), VykTime::kTicksPerSecond / 30);
        // The first segment sets the frame count, so the other segments need at least as many
        // frames.
        for (size_t frame = 0; frame < segments[0].frames.size(); ++frame) {
            const HtrTestPose expected = HtrForwardKinematics(segments, layout, frame);
            // Frame 0 lies at time zero and frame 2 at two periods, 2/30 s.
            const VykTime time(static_cast<int64_t>(frame) * period.Get());
            for (size_t s = 0; s < segments.size(); ++s) {
                VykNode* node = FindNode(under, segments[s].name);
                // ASSERT leaves only this helper, not the calling test, which goes on with its
                // next statement.
                ASSERT_NE(node, nullptr);
                const VykAffineMatrix& global = node->EvaluateGlobalTransform(time);
                const std::string what = segments[s].name + " frame " + std::to_string(frame);
                for (int i = 0; i < 3; ++i)
                    EXPECT_NEAR(global.GetT()[i], expected.position[s][static_cast<size_t>(i)], 0.01) << what;
                ExpectRotation(global, expected.rotation[s], what);
            }
        }
    }
};

// Imports every layout twice, with the base options on and off. The two runs store the base values
// in different places but must evaluate to the same global transforms.
TEST_F(HtrReader, LayoutsImportAsTheTestsKinematicsWithBothBaseOptions)
{
    struct Case
    {
        HtrTestLayout layout;
        // Segment indices in the order handed to HtrText; the table uses four different
        // permutations, so the import may not rely on one fixed order.
        std::vector<int> sections;
    };
    // The unit scale divided by the scale factor gives the scene length of one file unit: 0.1 / 2
    // = 0.05 for the first row, 2.54 for the second, 1 for the third and 0.1 / 0.5 = 0.2 for the
    // last.
    const Case cases[] = {
        {{"mm", 0.1, true, "XYZ", 2.0}, {2, 0, 1}},
        {{"in", 2.54, false, "ZYX", 1.0}, {1, 2, 0}},
        {{"cm", 1.0, false, "YZX", 1.0}, {0, 1, 2}},
        {{"mm", 0.1, true, "ZXY", 0.5}, {2, 1, 0}},
    };
    const std::vector<HtrTestSegment> segments = HtrTestSkeleton();
    for (const Case& c : cases) {
        for (const bool baseOptions : {true, false}) {
            SCOPED_TRACE(std::string(c.layout.units) + " " + c.layout.order + (baseOptions ? " base" : " Lcl"));
            // All eight imports share one scene, and the checks below take the first child of the
            // root and the first take, so earlier results must be gone.
            mScene->Clear();
            const std::string text = HtrText(segments, c.layout, c.sections);
            ASSERT_TRUE(ImportHtr(text, "run.htr", [&](VykIOSettings& settings) {
                settings.SetBool(kVykHtrBaseTInOffset, baseOptions);
                settings.SetBool(kVykHtrBaseRInPrerotation, baseOptions);
            })) << mStatus.GetErrorString();

            VykNode* reference = mScene->GetRootNode()->GetChild(0);
            ASSERT_NE(reference, nullptr);
            EXPECT_STREQ(reference->GetName(), "HTR:reference");
            VykNode* hips = FindNode(reference, "Hips");
            VykNode* chest = FindNode(reference, "Chest");
            VykNode* head = FindNode(reference, "Head");
            VykNode* end = FindNode(reference, "Head_End");
            ASSERT_TRUE(hips && chest && head && end);
            EXPECT_EQ(hips->GetParent(), reference);
            EXPECT_EQ(chest->GetParent(), hips);
            EXPECT_EQ(head->GetParent(), chest);
            EXPECT_EQ(end->GetParent(), head);
            // The recursive count proves that nothing beyond the four nodes found above was
            // created.
            EXPECT_EQ(reference->GetChildCount(true), 4);
            for (VykNode* node : {hips, chest, head, end}) {
                ASSERT_NE(node->GetSkeleton(), nullptr);
                EXPECT_EQ(node->GetSkeleton()->GetSkeletonType(), VykSkeleton::eLimbNode);
            }
            // The End node lies on the parent's bone axis, held there by its limits.
            const VykDouble3 endAt = end->GetNodeProperties()[VykNodeProperty::LclTranslation].GetDouble3();
            // The distance is 1 in every layout; it does not follow the file's unit or scale
            // factor.
            EXPECT_NEAR(endAt[0], 1.0, 1e-9);
            EXPECT_NEAR(endAt[1], 0.0, 1e-9);
            EXPECT_TRUE(end->GetTranslationLimits().GetActive());

            // Base values: offset and pre-rotation, or the local values.
            const double length = c.layout.unitScale / c.layout.scaleFactor;
            const HtrTestSegment& chestSegment = segments[0];
            // The base array holds the translation in its first three values and the rotation
            // angles from index 3 on, given in the layout's own rotation order.
            const Mat3 chestBase = HtrRotation(c.layout.order, chestSegment.base + 3);
            VykAffineMatrix baseRotation;
            if (baseOptions) {
                const VykVector4 offset = chest->GetRotationOffset(0);
                // With the first layout a base value of 100 would arrive as 100 * 0.05 = 5.
                for (int i = 0; i < 3; ++i)
                    EXPECT_NEAR(offset[i], chestSegment.base[i] * length, 1e-9);
                // Both branches fill baseRotation from wherever the import put the base angles, so
                // one comparison after them serves both options.
                baseRotation.SetRotationEulerXYZ(chest->GetPreRotation(0));
                EXPECT_TRUE(chest->GetRotationActive());
            } else {
                const VykDouble3 t = chest->GetNodeProperties()[VykNodeProperty::LclTranslation].GetDouble3();
                for (int i = 0; i < 3; ++i)
                    EXPECT_NEAR(t[i], chestSegment.base[i] * length, 1e-9);
                const VykDouble3 r = chest->GetNodeProperties()[VykNodeProperty::LclRotation].GetDouble3();
                baseRotation.SetRotationEulerXYZ(VykVector4(r[0], r[1], r[2], 0.0));
                // With the options off the base translation must not be applied a second time as
                // an offset; only the Y component is looked at.
                EXPECT_FALSE(chest->GetRotationOffset(0)[1] != 0.0);
            }
            ExpectRotation(baseRotation, chestBase, "chest base");

            // The take and its stack carry the file's name.
            EXPECT_STREQ(mScene->ActiveAnimStackName.GetString().Buffer(), "run");
            EXPECT_NE(mScene->FindAnimStack("run"), nullptr);
            const VykTakeInfo* take = mScene->GetTakeInfo(0);
            ASSERT_NE(take, nullptr);
            EXPECT_STREQ(take->name.Buffer(), "run");

            // The rest pose holds every segment's base matrix.
            VykPose* pose = VykHtrFile::FindRestPose(mScene, "HTR:reference");
            ASSERT_NE(pose, nullptr);
            EXPECT_TRUE(pose->IsRestPose());
            // One entry for each of the three segments; Head_End and the reference node add none.
            EXPECT_EQ(pose->GetCount(), 3);
            const int at = pose->Find(chest);
            ASSERT_GE(at, 0);
            // A local matrix can be compared with the chest's own base values directly, without
            // its parent's transform.
            EXPECT_TRUE(pose->IsLocalMatrix(at));
            VykAffineMatrix posed;
            for (int r = 0; r < 4; ++r)
                posed.SetRow(r, pose->GetMatrix(at).GetRow(r));
            ExpectRotation(posed, chestBase, "rest pose");
            EXPECT_NEAR(posed.GetT()[1], chestSegment.base[1] * length, 1e-9);

            // The expected values do not depend on baseOptions, which is what ties the two storage
            // forms together.
            ExpectGlobalsOfKinematics(reference, segments, c.layout);
        }
    }
}

TEST_F(HtrReader, HeaderRulesReachTheImportOptions)
{
    const std::vector<HtrTestSegment> segments = HtrTestSkeleton();
    HtrTestLayout layout;
    // The rate of 24 differs from the 30 used elsewhere, so the frame rate check below shows that
    // the value came from the file.
    const std::string good = HtrText(segments, layout, {0, 1, 2}, 24);
    // An unknown calibration unit keeps the unit before it.
    const std::string twice = HtrReplaced(good, "CalibrationUnits mm\n", "CalibrationUnits in\nCalibrationUnits yd\n");
    ASSERT_TRUE(ImportHtr(twice, "units.htr", [](VykIOSettings& settings) {
        // A lower frame count set after the options step goes back to the file's.
        settings.SetInt("Import|AdvOptGrp|FileFormat|Motion_Base|MotionFrameCount", 1);
    })) << mStatus.GetErrorString();
    EXPECT_EQ(mSettings->GetInt("Import|AdvOptGrp|FileFormat|Motion_Base|MotionFrameCount", 0), 3);
    EXPECT_NEAR(mSettings->GetDouble("Import|AdvOptGrp|FileFormat|Motion_Base|MotionFrameRate", 0.0), 24.0, 1e-9);
    VykNode* hips = FindNode(mScene->GetRootNode(), "Hips");
    ASSERT_NE(hips, nullptr);
    // 900 units in inches give 2286; the original mm would give 90 and yards 82296. The base
    // options are left alone here, so this also relies on their defaults putting the translation
    // in the offset.
    EXPECT_NEAR(hips->GetRotationOffset(0)[1], 900 * 2.54, 1e-9);
    EXPECT_NE(VykHtrFile::FindRestPose(mScene, "HTR:reference"), nullptr);

    // Without the reference node the skeleton hangs below the scene root and
    // the pose is named after it.
    mScene->Clear();
    ASSERT_TRUE(ImportHtr(good, "root.htr", [](VykIOSettings& settings) {
        settings.SetBool(kVykHtrCreateReferenceNode, false);
    }));
    EXPECT_STREQ(mScene->GetRootNode()->GetChild(0)->GetName(), "Hips");
    // The pose lookup goes by name, so callers need the root's name when no reference node exists.
    EXPECT_NE(VykHtrFile::FindRestPose(mScene, "RootNode"), nullptr);
}

TEST_F(HtrReader, NormalisingPassStartsAtTheRootSegmentBesideOtherNodes)
{
    // The skeleton goes below the scene root, whose first child is a node
    // with a child of its own that no file section describes.
    VykNode* other = VykNode::Create(mManager, "Other");
    VykNode* otherChild = VykNode::Create(mManager, "OtherChild");
    // 270 degrees is the same rotation as -90, so a pass that rewrote this node's angles would
    // show up in the check after the import.
    otherChild->GetNodeProperties()[VykNodeProperty::LclRotation].Set(VykDouble3(270.0, 0.0, 0.0));
    other->AddChild(otherChild);
    // Added before the import, which makes it child 0 and leaves the skeleton as child 1.
    mScene->GetRootNode()->AddChild(other);
    const std::vector<HtrTestSegment> segments = HtrTestSkeleton();
    const HtrTestLayout layout;
    ASSERT_TRUE(ImportHtr(HtrText(segments, layout, {0, 1, 2}), "run.htr", [](VykIOSettings& settings) {
        settings.SetBool(kVykHtrCreateReferenceNode, false);
    })) << mStatus.GetErrorString();
    VykNode* root = mScene->GetRootNode();
    ASSERT_EQ(root->GetChildCount(), 2);
    EXPECT_EQ(root->GetChild(0), other);
    EXPECT_STREQ(root->GetChild(1)->GetName(), "Hips");
    // The other node is left as it was, and the skeleton moves as the file says.
    EXPECT_EQ(otherChild->GetNodeProperties()[VykNodeProperty::LclRotation].GetDouble3()[0], 270.0);
    // Head, the skeleton's own leaf, receives an End node on import; this leaf must not.
    EXPECT_EQ(otherChild->GetChildCount(), 0);
    // The search starts at the scene root, as there is no reference node to start from.
    ExpectGlobalsOfKinematics(root, segments, layout);
}

TEST_F(HtrReader, DamagedInputFailsAsCorrupted)
{
    // The checks are EXPECT, so one case that imports by mistake does not hide the ones after it;
    // the trace names the case.
    for (const DamagedHtr& c : DamagedHtrCases()) {
        SCOPED_TRACE(c.what);
        // Removes whatever the previous attempt may have left in the scene.
        mScene->Clear();
        EXPECT_FALSE(ImportHtr(c.text, "damaged.htr"));
        // A failed import is not enough: the status must also carry code 1, which tells this
        // failure from others.
        EXPECT_EQ(mStatus.GetCode(), 1);
    }
}

} // namespace vyk_htr_reader_test
