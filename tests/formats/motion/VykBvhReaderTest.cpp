// BVH files through the importer: the fixtures against the test's own
// forward kinematics, the header and hierarchy rules, and damaged input.
#include "VykBvhDamagedCases.h"
#include "VykBvhTestSupport.h"

#include "vyksdk/scene/animation/VykAnimCurve.h"
#include "vyksdk/scene/animation/VykAnimCurveNode.h"
#include "vyksdk/scene/animation/VykAnimLayer.h"
#include "vyksdk/scene/animation/VykAnimStack.h"
#include "vyksdk/io/VykMotionFileSettings.h"
#include "vyksdk/formats/motion/VykBvhFile.h"
#include "vyksdk/scene/nodes/VykSkeleton.h"
#include "vyksdk/scene/document/VykTakeInfo.h"
#include "tests/support/VykNamedFailure.h"

namespace vyk_bvh_reader_test {

using namespace vyk_bvh_test;

class BvhReader : public BvhSceneTest
{
protected:
    // Every joint's global position and local rotation at the frames named,
    // against the test's own kinematics of the rows.
    void ExpectPoses(const TestBvh& bvh, int frames, std::initializer_list<int> checked, VykScene* scene = nullptr)
    {
        // A null scene means the scene of the fixture; the export test passes its second scene
        // here.
        scene = scene ? scene : mScene;
        const VykTakeInfo* take = scene->GetTakeInfo(0);
        ASSERT_NE(take, nullptr);
        const int64_t start = take->localTimeSpan.GetStart().Get();
        const int64_t stop = take->localTimeSpan.GetStop().Get();
        // Each entry of checked indexes bvh.rows directly, so it must be below the number of rows
        // read.
        for (int frame : checked) {
            // The step is divided out in whole ticks before it is multiplied, so a remainder is
            // dropped: a span of 10 over 4 frames gives a step of 3 and puts frame 3 at 9. A
            // single frame uses the start, which also avoids dividing by zero.
            const VykTime time(frames > 1 ? start + (stop - start) / (frames - 1) * frame : start);
            const TestPose pose = ForwardKinematics(bvh, bvh.rows[static_cast<size_t>(frame)]);
            for (size_t j = 0; j < bvh.joints.size(); ++j) {
                // The lookup is by name and takes the first match, so joint names have to be
                // unique within the scene.
                VykNode* node = FindNode(scene->GetRootNode(), bvh.joints[j].name);
                // A failed ASSERT leaves this helper only; the calling test goes on with its next
                // statement.
                ASSERT_NE(node, nullptr) << bvh.joints[j].name;
                const VykVector4 t = node->EvaluateGlobalTransform(time).GetT();
                for (int i = 0; i < 3; ++i)
                    EXPECT_NEAR(t[i], pose.position[j][i], 0.05) << bvh.joints[j].name << " frame " << frame;
                const VykAffineMatrix local = node->EvaluateLocalTransform(time);
                // The indices are swapped on purpose. The test's matrices are built for column
                // vectors, so row r of the scene's matrix is held against column r of the pose.
                for (int r = 0; r < 3; ++r)
                    for (int c = 0; c < 3; ++c)
                        EXPECT_NEAR(local.GetRow(r)[c], pose.local[j][c][r], 2e-4)
                            << bvh.joints[j].name << " frame " << frame;
            }
        }
    }
};

// Each fixture is checked in two passes: first the node tree, the settings and the take, then the
// poses at a few frames against an independent reading of the same file.
TEST_F(BvhReader, FixturesImportAsReferenceSkeletonWithOneTake)
{
    struct Case
    {
        const char* file;
        int joints;
        int ends;
        int frames;
        // One less than frames, because the first frame stands at time 0: 2752 frames at 120 per
        // second stop at 2751 / 120 = 22.925 seconds.
        int64_t frameTicks; // stop time in frames of the rate
        double rate;
    };
    const Case cases[] = {
        {"01_01", 31, 7, 2752, 2751, 120.0},
        {"Boxing_Toes", 21, 5, 3069, 3068, 100.0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        // Both cases share one scene, and the checks below expect a single take and the reference
        // node as first child, so each case starts from an emptied scene.
        mScene->Clear();
        const std::string path = kBvhData + c.file + ".bvh";
        ASSERT_TRUE(Import(path)) << mStatus.GetErrorString();
        VykNode* reference = mScene->GetRootNode()->GetChild(0);
        ASSERT_NE(reference, nullptr);
        EXPECT_STREQ(reference->GetName(), "BVH:reference");
        // The count takes in all descendants, so End Sites are included: 31 + 7 = 38 nodes for the
        // first fixture. The reference node itself is not counted.
        EXPECT_EQ(reference->GetChildCount(true), c.joints + c.ends);
        int ends = 0;
        // An explicit stack walks the tree from the root joint down. The reference node is left
        // out, so the limb node check applies to joints and End Sites only.
        std::vector<VykNode*> pending{reference->GetChild(0)};
        while (!pending.empty()) {
            VykNode* node = pending.back();
            pending.pop_back();
            const std::string name = node->GetName();
            // The length test comes first because size() - 4 would wrap around for a shorter name.
            // The result is a bool, which adds 0 or 1 to the count.
            ends += name.size() > 4 && name.compare(name.size() - 4, 4, "_End") == 0;
            ASSERT_NE(node->GetSkeleton(), nullptr);
            EXPECT_EQ(node->GetSkeleton()->GetSkeletonType(), VykSkeleton::eLimbNode);
            for (int i = 0; i < node->GetChildCount(); ++i)
                pending.push_back(node->GetChild(i));
        }
        EXPECT_EQ(ends, c.ends);
        EXPECT_EQ(mSettings->GetInt("Import|AdvOptGrp|FileFormat|Motion_Base|MotionFrameCount", 0), c.frames);
        EXPECT_EQ(mSettings->GetDouble("Import|AdvOptGrp|FileFormat|Motion_Base|MotionFrameRate", 0.0), c.rate);
        ASSERT_EQ(mScene->GetTakeInfoCount(), 1);
        const VykTakeInfo* take = mScene->GetTakeInfo(0);
        EXPECT_EQ(take->name, c.file);
        EXPECT_EQ(mScene->ActiveAnimStackName.GetString(), c.file);
        EXPECT_EQ(take->localTimeSpan.GetStart().Get(), 0);
        // Compared in seconds with a tolerance, since the quotient need not be a whole number of
        // time ticks.
        EXPECT_NEAR(take->localTimeSpan.GetStop().GetSecondDouble(), c.frameTicks / c.rate, 1e-9);
        EXPECT_EQ(take->referenceTimeSpan.GetStop(), take->localTimeSpan.GetStop());

        // The expected poses come from the test's own parser, so an error in the importer's
        // reading cannot cancel itself out.
        const TestBvh bvh = ParseTestBvh(ReadText(path));
        // First, second, middle and last frame; for 2752 frames these are 0, 1, 1376 and 2751.
        ExpectPoses(bvh, c.frames, {0, 1, c.frames / 2, c.frames - 1});
    }
}

// Only the header is read here, without an import, to check how the frame time becomes a whole
// rate and how the options are filled.
TEST_F(BvhReader, HeaderRatesAndCounts)
{
    struct Case
    {
        const char* frameTime;
        const char* frames;
        double rate; // the frame-rate option afterwards
        int count;
    };
    // The expected rate is the reciprocal brought to a whole number: 1 / 0.0333333 is about
    // 30.00003 and gives 30, while 1 / 0.4 = 2.5 gives 2. Zero and negative times both give 0.
    const Case cases[] = {
        {"0.0333333", "3", 30.0, 3},
        {"0.0416667", "3", 24.0, 3},
        {"0.4", "3", 2.0, 3},     // 2.5 rounds down
        {"0.0285714", "3", 35.0, 3},
        {"0", "3", 0.0, 3},        // no rate from a zero time
        {"-1", "-4", 0.0, 0},      // negative count: no frames
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.frameTime);
        // New settings for each case, so a value left by the case before cannot satisfy the
        // checks.
        VykIOSettings* settings = VykIOSettings::Create(mManager, "IOSRoot");
        VykBvhFile file;
        file.SetSettings(settings);
        std::string text = SmallBvh(kSix, kThree, c.frames, "");
        const size_t at = text.find("0.0333333");
        // 9 is the length of the frame time that SmallBvh writes; the replacement may be shorter
        // or longer.
        text.replace(at, 9, c.frameTime);
        ASSERT_TRUE(file.Open(mFolder.WriteFile("h.bvh", text).c_str(), "r"));
        // Turned off after Open and before ReadHeader, so that finding it on afterwards proves
        // ReadHeader set it.
        settings->SetBool("Import|AdvOptGrp|FileFormat|Biovision_BVH|MotionCreateReferenceNode", false);
        ASSERT_TRUE(file.ReadHeader());
        // The fallbacks of -1 differ from every expected value, so an option that was never
        // written fails the check instead of passing by accident.
        EXPECT_EQ(settings->GetDouble("Import|AdvOptGrp|FileFormat|Motion_Base|MotionFrameRate", -1.0), c.rate);
        EXPECT_EQ(settings->GetInt("Import|AdvOptGrp|FileFormat|Motion_Base|MotionFrameCount", -1), c.count);
        EXPECT_TRUE(settings->GetBool("Import|AdvOptGrp|FileFormat|Biovision_BVH|MotionCreateReferenceNode", false));
        settings->Destroy();
    }
    // Without MOTION the scan fails and still sets the reference-node option.
    VykBvhFile file;
    // This part uses the fixture's settings, which the loop above did not touch.
    file.SetSettings(mSettings);
    mSettings->SetBool("Import|AdvOptGrp|FileFormat|Biovision_BVH|MotionCreateReferenceNode", false);
    ASSERT_TRUE(file.Open(mFolder.WriteFile("m.bvh", "HIERARCHY\nROOT A\n").c_str(), "r"));
    EXPECT_FALSE(file.ReadHeader());
    EXPECT_TRUE(mSettings->GetBool("Import|AdvOptGrp|FileFormat|Biovision_BVH|MotionCreateReferenceNode", false));
}

TEST_F(BvhReader, ChannelsKeysAndNames)
{
    // CR LF lines; Z X Y 90 0 0 keys the Euler XYZ angles (0, 0, 90); the
    // three-channel joint keys rotation only and keeps its offset.
    const std::string rows = "5 6 7 90 0 0 0 0 0\n5 6 7 90 0 0 10 20 30\n";
    ASSERT_TRUE(ImportText(SmallBvh(kSix, kThree, "2", rows, "\r\n"), "walk.bvh")) << mStatus.GetErrorString();
    // The stack takes its name from the file name without the extension, which is why this test
    // passes its own name to ImportText.
    EXPECT_EQ(mScene->ActiveAnimStackName.GetString(), "walk");
    VykNode* hips = FindNode(mScene->GetRootNode(), "Hips");
    VykNode* hand = FindNode(mScene->GetRootNode(), "LeftHand");
    ASSERT_NE(hips, nullptr);
    ASSERT_NE(hand, nullptr);
    ASSERT_NE(FindNode(mScene->GetRootNode(), "LeftHand_End"), nullptr);
    EXPECT_STREQ(hips->GetParent()->GetName(), "BVH:reference");
    // Row 0 turns the root by 90 about Z, the first rotation channel in the file, yet the value
    // has to appear in the third component.
    const VykVector4 r = hips->EvaluateLocalRotation(VykTime(0));
    EXPECT_NEAR(r[0], 0.0, 1e-4);
    EXPECT_NEAR(r[1], 0.0, 1e-4);
    EXPECT_NEAR(r[2], 90.0, 1e-4);
    const VykVector4 t = hips->EvaluateLocalTranslation(VykTime(0));
    EXPECT_EQ(t[0], 5.0);
    EXPECT_EQ(t[2], 7.0);

    VykAnimStack* stack = mScene->FindAnimStack("walk");
    ASSERT_NE(stack, nullptr);
    VykAnimLayer* layer = stack->GetLayer(0);
    VykProperty handT = hand->GetNodeProperties()[VykNodeProperty::LclTranslation];
    // The child has no position channels: its translation curves must exist but hold no keys, and
    // the offset is then read from the property itself.
    for (const char* channel : {"X", "Y", "Z"}) {
        VykAnimCurve* curve = handT.GetCurve(layer, "Lcl Translation", channel, false);
        ASSERT_NE(curve, nullptr) << channel;
        EXPECT_EQ(curve->GetKeyCount(), 0) << channel;
    }
    VykDouble3 offset;
    ASSERT_TRUE(handT.Get(offset));
    EXPECT_EQ(offset[0], 1.0);
    EXPECT_EQ(offset[1], 2.0);
    EXPECT_EQ(offset[2], 3.0);
    // The same content with plain LF ends feeds the test's parser. Frame 1 also turns the child by
    // 10, 20 and 30, which frame 0 leaves at rest.
    const TestBvh bvh = ParseTestBvh(SmallBvh(kSix, kThree, "2", rows));
    ExpectPoses(bvh, 2, {0, 1});
}

// Each case is imported, exported and imported again, and both scenes are held against the poses
// of the first text.
TEST_F(BvhReader, RootWithoutAllPositionChannelsStandsAtItsOffsetThroughExport)
{
    // The root's offset is (1, 2, 3); a position channel replaces its axis only.
    struct Case
    {
        const char* what;
        std::string rootChannels;
        std::string rows;
    };
    // In the first case the root stays at (1, 2, 3). In the second, Xposition is the second
    // channel, so the root stands at (7, 2, 3) and then at (8, 2, 3).
    const Case cases[] = {
        {"three rotation channels", "3 Zrotation Xrotation Yrotation", "0 0 0 0 0 0\n30 -20 10 5 15 25\n"},
        {"one position channel among four", "4 Yrotation Xposition Xrotation Zrotation",
         "0 7 0 0 0 0 0\n10 8 20 30 5 15 25\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        mScene->Clear();
        std::string text = SmallBvh(c.rootChannels, kThree, "2", c.rows);
        // find returns the first match, which is the root's offset, as the root is written before
        // its child.
        text.replace(text.find("OFFSET 0 0 0"), 12, "OFFSET 1 2 3");
        const TestBvh bvh = ParseTestBvh(text);
        ASSERT_TRUE(ImportText(text)) << mStatus.GetErrorString();
        ExpectPoses(bvh, 2, {0, 1});

        // The export writes the skeleton where it stands.
        FindNode(mScene->GetRootNode(), "Hips")->SetSelected(true);
        const std::string written = mFolder.PathOf("again.bvh");
        VykExporter* exporter = VykExporter::Create(mManager, "exporter");
        ASSERT_TRUE(exporter->Initialize(written.c_str(), -1, mSettings));
        // The count matches the two rows, and the rate of 30 corresponds to the frame time of
        // 0.0333333 in the source text.
        mSettings->SetInt("Export|AdvOptGrp|FileFormat|Motion_Base|MotionFrameCount", 2);
        mSettings->GetExportMotionSettings().SetFrameRate(0, 30.0);
        EXPECT_TRUE(exporter->Export(mScene)) << exporter->GetStatus().GetErrorString();
        exporter->Destroy();
        // Expected in both cases, even where the keys hold X at 7 and 8: the written offset is the
        // root's own, not its position at some frame.
        EXPECT_NE(ReadText(written).find("ROOT Hips\n{\n  OFFSET 1 2 3\n"), std::string::npos) << ReadText(written);
        // A scene of its own keeps the nodes of the first import from being found by name in place
        // of the newly read ones.
        VykScene* again = VykScene::Create(mManager, "again");
        ASSERT_TRUE(Import(written, again)) << mStatus.GetErrorString();
        // Checked against the original text rather than the written file, so a loss during export
        // shows up as well.
        ExpectPoses(bvh, 2, {0, 1}, again);
        again->Destroy();
    }
}

TEST_F(BvhReader, HierarchyForms)
{
    struct Case
    {
        const char* what;
        std::string text;
        // When false, the import must fail and nodes is not looked at.
        bool reads;
        std::vector<std::string> nodes; // below the reference node, first children down
    };
    const std::string longName(140, 'n');
    // Two of the refusals follow from earlier rules. The line after End Site is passed over even
    // if it is the closing brace of A, so A is still open at MOTION. Two End Sites under A would
    // both be named A_End. In the repeated hierarchy B must be the first node, with nothing of A
    // before it.
    const Case cases[] = {
        {"root with three channels", SmallBvh(kThree, kThree, "1", "0 0 0 0 0 0\n"), true,
         {"Hips", "LeftHand", "LeftHand_End"}},
        {"channels in any order and mix",
         SmallBvh("4 Yrotation Xposition Xrotation Zrotation", "2 Zposition Yrotation", "1", "1 2 3 4 5 6\n"), true,
         {"Hips", "LeftHand", "LeftHand_End"}},
        {"blank in a name keeps the first word",
         "HIERARCHY\nROOT Hip Bone\n{\nOFFSET 0 0 0\nCHANNELS 1 Xrotation\n}\nMOTION\nFrames: 1\nFrame Time: "
         "0.04\n5\n",
         true, {"Hip"}},
        {"long name cut to 127",
         "HIERARCHY\nROOT " + longName + "\n{\nOFFSET 0 0 0\nCHANNELS 1 Xrotation\n}\nMOTION\nFrames: 1\nFrame "
                                         "Time: 0.04\n5\n",
         true, {longName.substr(0, 127)}},
        {"End Site without a brace passes the next line over",
         "HIERARCHY\nROOT A\n{\nOFFSET 0 0 0\nCHANNELS 1 Xrotation\nEnd Site\n}\nMOTION\nFrames: 1\nFrame Time: "
         "0.04\n5\n",
         false, {}},
        {"a second hierarchy starts over",
         "HIERARCHY\nROOT A\n{\nOFFSET 0 0 0\nCHANNELS 1 Xrotation\n}\nHIERARCHY\nROOT B\n{\nOFFSET 0 0 0\nCHANNELS "
         "1 Yrotation\n}\nMOTION\nFrames: 1\nFrame Time: 0.04\n5\n",
         true, {"B"}},
        {"two End Sites make a duplicate name",
         "HIERARCHY\nROOT A\n{\nOFFSET 0 0 0\nCHANNELS 1 Xrotation\nEnd Site\n{\nOFFSET 0 1 0\n}\nEnd Site\n{\nOFFSET "
         "0 2 0\n}\n}\nMOTION\nFrames: 1\nFrame Time: 0.04\n5\n",
         false, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        mScene->Clear();
        EXPECT_EQ(ImportText(c.text), c.reads) << mStatus.GetErrorString();
        if (!c.reads) {
            // take.bvh is the default file name of ImportText, and the message has to name it.
            EXPECT_TRUE(VykNamesFile(mStatus.GetErrorString(), "File is corrupted (or invalid)", "take.bvh"));
            continue;
        }
        VykNode* reference = mScene->GetRootNode()->GetChild(0);
        ASSERT_NE(reference, nullptr);
        VykNode* node = reference;
        // Follows first children only, so further siblings or nodes below the last name would go
        // unnoticed.
        for (const std::string& name : c.nodes) {
            ASSERT_GE(node->GetChildCount(), 1);
            node = node->GetChild(0);
            EXPECT_EQ(node->GetName(), name);
        }
    }
}

// Drives the importer directly because the options must change between Initialize and Import,
// where the Import helper leaves no gap.
TEST_F(BvhReader, ReferenceNodeOffAndFrameCountRestored)
{
    // With the option off after the options step the joints hang below the
    // scene root, and a lowered count is set back by the parse.
    VykImporter* importer = VykImporter::Create(mManager, "importer");
    const std::string rows = "0 0 0 0 0 0 0 0 0\n1 1 1 0 0 0 0 0 0\n2 2 2 0 0 0 0 0 0\n";
    ASSERT_TRUE(importer->Initialize(mFolder.WriteFile("r.bvh", SmallBvh(kSix, kThree, "3", rows)).c_str(), -1,
                                     mSettings));
    // Reading a header turns this option on, as HeaderRatesAndCounts shows, so switching it off
    // before Initialize could be undone.
    mSettings->SetBool("Import|AdvOptGrp|FileFormat|Biovision_BVH|MotionCreateReferenceNode", false);
    // Lower than the three frames in the file; the check at the end expects 3 again.
    mSettings->SetInt("Import|AdvOptGrp|FileFormat|Motion_Base|MotionFrameCount", 1);
    ASSERT_TRUE(importer->Import(mScene));
    importer->Destroy();
    // Without a reference node the root joint itself is the first child of the scene root.
    VykNode* hips = mScene->GetRootNode()->GetChild(0);
    ASSERT_NE(hips, nullptr);
    EXPECT_STREQ(hips->GetName(), "Hips");
    EXPECT_EQ(mSettings->GetInt("Import|AdvOptGrp|FileFormat|Motion_Base|MotionFrameCount", 0), 3);
}

// A refusal must come back as a failed import with a message; the scene's content afterwards is
// not checked.
TEST_F(BvhReader, DamagedInputFailsCleanly)
{
    for (const DamagedBvh& c : DamagedBvhCases()) {
        SCOPED_TRACE(c.what);
        mScene->Clear();
        EXPECT_FALSE(ImportText(c.text));
        const std::string message = mStatus.GetErrorString();
        // rfind with position 0 can only match at the start, so this tests the prefix and allows
        // further detail after it.
        EXPECT_EQ(message.rfind("File is corrupted (or invalid)", 0), 0u) << message;
        // A file cut short says so.
        if (c.what == std::string("truncated")) {
            EXPECT_TRUE(VykNamesFile(message, "File is corrupted (or invalid): the file ends early", "take.bvh"));
        }
    }
}

} // namespace vyk_bvh_reader_test
