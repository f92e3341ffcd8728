// ASF and AMC through the importer: the skeleton held between the two, the
// takes, the reference node and what a failure leaves.
#include "VykAcclaimTestData.h"
#include "VykBvhTestSupport.h"

#include "vyksdk/io/VykMotionFileSettings.h"
#include "vyksdk/scene/nodes/VykSkeleton.h"
#include "vyksdk/scene/document/VykTakeInfo.h"
#include "tests/support/VykNamedFailure.h"

namespace vyk_acclaim_readers_test {

using vyk_acclaim_test::kLegAsf;
using vyk_bvh_test::FindNode;


// Reads ASF and AMC texts through the importer and checks what one import leaves for the next: an
// AMC holds motion alone, so it needs the skeleton of an earlier ASF and animates the nodes made
// then. Motion writes AMC text for the bones of kLegAsf, frames numbered from 1 and values growing
// with the frame; frame 2 reads "root 2 0 0 0 0 0", "hip 0 0 10", "knee 6". The failure cases
// check the messages, and that a rejected skeleton leaves no node in the scene.
std::string Motion(int frames, const std::string& header = ":FULLY-SPECIFIED\n:DEGREES\n")
{
    std::string text = header;
    for (int f = 1; f <= frames; ++f)
        text += std::to_string(f) + "\nroot " + std::to_string(f) + " 0 0 0 0 0\nhip 0 0 " + std::to_string(f * 5) +
                "\nknee " + std::to_string(f * 3) + "\n";
    return text;
}

class AcclaimReaders : public vyk_bvh_test::BvhSceneTest
{
};

TEST_F(AcclaimReaders, AmcNeedsAnAsfFirst)
{
    EXPECT_FALSE(ImportText(Motion(3), "walk.amc"));
    EXPECT_EQ(mStatus.GetCode(), 1);
    EXPECT_TRUE(VykNamesFile(mStatus.GetErrorString(),
                             "No ASF skeleton to read the motion onto: import the skeleton's ASF file first",
                             "walk.amc"));
}

TEST_F(AcclaimReaders, AsfThenAmcAnimatesTheSameNodes)
{
    ASSERT_TRUE(ImportText(kLegAsf, "leg.asf")) << mStatus.GetErrorString();
    VykNode* reference = mScene->GetRootNode()->GetChild(0);
    ASSERT_NE(reference, nullptr);
    EXPECT_STREQ(reference->GetName(), "leg:reference");
    // root, hip, knee and knee_End.
    EXPECT_EQ(reference->GetChildCount(true), 4);
    // Kept to compare the pointer after the AMC import: the motion must land on this very node and
    // not on a new one of the same name.
    VykNode* hip = FindNode(reference, "hip");
    ASSERT_NE(hip, nullptr);

    ASSERT_TRUE(ImportText(Motion(3), "walk.amc")) << mStatus.GetErrorString();
    EXPECT_EQ(mScene->GetRootNode()->GetChildCount(), 1);
    EXPECT_EQ(reference->GetChildCount(true), 4);
    EXPECT_EQ(FindNode(reference, "hip"), hip);
    EXPECT_TRUE(hip->GetNodeProperties()[VykNodeProperty::LclRotation].IsAnimated());
    ASSERT_NE(mScene->FindTakeInfo("walk"), nullptr);
    EXPECT_EQ(mScene->ActiveAnimStackName.GetString(), "walk");

    // The same motion again makes a second take.
    ASSERT_TRUE(ImportText(Motion(3), "walk.amc")) << mStatus.GetErrorString();
    EXPECT_NE(mScene->FindTakeInfo("walk 1"), nullptr);
    EXPECT_EQ(mScene->ActiveAnimStackName.GetString(), "walk 1");
    EXPECT_EQ(reference->GetChildCount(true), 4);
}

TEST_F(AcclaimReaders, RangeLimitsTheFramesRead)
{
    ASSERT_TRUE(ImportText(kLegAsf, "leg.asf"));
    // The text has frames 1 to 25, of which 10 to 19 are asked for: 19 - 10 + 1 = 10 frames. At 30
    // per second the take runs from 10/30 to 19/30 of a second.
    ASSERT_TRUE(ImportText(Motion(25, ":SAMPLES-PER-SECOND 30\n:FRAME-RANGE 10-19\n"), "range.amc"))
        << mStatus.GetErrorString();
    EXPECT_EQ(mSettings->GetInt("Import|AdvOptGrp|FileFormat|Motion_Base|MotionFrameCount", 0), 10);
    const VykTakeInfo* take = mScene->FindTakeInfo("range");
    ASSERT_NE(take, nullptr);
    EXPECT_NEAR(take->localTimeSpan.GetStart().GetSecondDouble(), 10.0 / 30.0, 1e-9);
    EXPECT_NEAR(take->localTimeSpan.GetStop().GetSecondDouble(), 19.0 / 30.0, 1e-9);
}

TEST_F(AcclaimReaders, FailuresLeaveNothingBehind)
{
    // Two bones of one name: the nodes made are destroyed with the skeleton.
    const std::string twice = std::string(kLegAsf).replace(std::string(kLegAsf).find("name knee"), 9, "name hip");
    // The hierarchy is written anew with hip alone, because the name knee no longer exists once
    // the second bone is renamed.
    EXPECT_FALSE(ImportText(twice.substr(0, twice.find(":hierarchy")) + ":hierarchy\n  begin\n    root hip\n  end\n", "twice.asf"));
    EXPECT_TRUE(VykNamesFile(mStatus.GetErrorString(), "File is corrupted (or invalid)", "twice.asf"));
    EXPECT_EQ(mScene->GetRootNode()->GetChildCount(), 0);

    // An unnamed skeleton hangs below "ASF:reference"; a failed AMC keeps no
    // curve in the held skeleton, so the scene may go first.
    const std::string unnamed = std::string(kLegAsf).replace(std::string(kLegAsf).find(":name leg\n"), 10, "");
    ASSERT_TRUE(ImportText(unnamed, "anon.asf"));
    EXPECT_STREQ(mScene->GetRootNode()->GetChild(0)->GetName(), "ASF:reference");
    // Frame 1 fits the skeleton, then frame 2 names shin, a bone it does not have, so the failure
    // comes after some motion has been read.
    EXPECT_FALSE(ImportText("1\nroot 0 0 0 0 0 0\nhip 1 2 3\n2\nshin 0\n", "bad.amc"));
    EXPECT_EQ(mStatus.GetCode(), 7);
    mScene->Destroy();
    mScene = VykScene::Create(mManager, "again");
    // The new scene never had an ASF import. The motion is read onto the skeleton still held from
    // anon.asf, which therefore survived both the failed AMC and the end of its scene.
    ASSERT_TRUE(ImportText(Motion(2), "after.amc")) << mStatus.GetErrorString();
}

} // namespace vyk_acclaim_readers_test
