// Motion exports left to their defaults: no node selected and no frame
// range set. They write the scene's one skeleton (or every marker) over the
// active take at the scene's frame rate, and refuse when there is no frame;
// without animation they write one frame.
#include "VykBvhTestSupport.h"

#include "vyksdk/io/VykOptionPaths.h"
#include "vyksdk/scene/animation/KFCurve.h"
#include "vyksdk/scene/animation/VykAnimCurve.h"
#include "vyksdk/scene/animation/VykAnimLayer.h"
#include "vyksdk/scene/animation/VykAnimStack.h"
#include "vyksdk/scene/nodes/VykMarker.h"
#include "vyksdk/scene/nodes/VykSkeleton.h"
#include "vyksdk/scene/document/VykGlobalSettings.h"

namespace vyk_motion_export_defaults_test {

using vyk_bvh_test::ReadText;

constexpr const char* kFrameCount = "Import|AdvOptGrp|FileFormat|Motion_Base|MotionFrameCount";
constexpr const char* kFrameRate = "Import|AdvOptGrp|FileFormat|Motion_Base|MotionFrameRate";

class MotionExportDefaults : public vyk_bvh_test::BvhSceneTest
{
protected:
    VykNode* AddNode(VykNode* parent, const char* name, VykNodeAttribute* attribute, double y)
    {
        VykNode* node = VykNode::Create(mManager, name);
        node->SetNodeAttribute(attribute);
        node->GetNodeProperties()[VykNodeProperty::LclTranslation].Set(VykDouble3(0, y, 0));
        parent->AddChild(node);
        return node;
    }
    VykSkeleton* Limb()
    {
        VykSkeleton* skeleton = VykSkeleton::Create(mManager, "");
        skeleton->SetSkeletonType(VykSkeleton::eLimbNode);
        return skeleton;
    }
    // Keys on X of the node's translation at frames 0 to 4 of 24 per second.
    void Animate(VykNode* node, VykAnimLayer* layer)
    {
        VykProperty translation = node->GetNodeProperties()[VykNodeProperty::LclTranslation];
        translation.GetCurveNodeOfLayer(layer, true);
        KFCurve* curve = translation.GetCurve(layer, "Lcl Translation", "X", true)->GetKFCurve();
        for (int f = 0; f < 5; ++f) {
            VykTime time;
            time.SetSecondDouble(f / 24.0);
            curve->AppendKeyFast(time, static_cast<float>(f * 2));
        }
    }
    // A three-joint skeleton and two markers, nothing selected; animated in
    // the active take "walk" over five frames of the scene's 24 per second.
    void BuildScene(bool animated)
    {
        mScene->GetGlobalSettings()->SetTimeMode(static_cast<int>(VykTimeMode::Frames24));
        VykNode* hips = AddNode(mScene->GetRootNode(), "Hips", Limb(), 10);
        VykNode* chest = AddNode(hips, "Chest", Limb(), 5);
        AddNode(chest, "Head", Limb(), 4);
        VykNode* markers[2];
        for (int m = 0; m < 2; ++m) {
            VykMarker* marker = VykMarker::Create(mManager, "");
            marker->SetType(VykMarker::eOptical);
            markers[m] = AddNode(mScene->GetRootNode(), m == 0 ? "LFHD" : "RFHD", marker, 20 + m);
        }
        if (!animated)
            return;
        mScene->CreateAnimStackWithLayer("walk");
        mScene->ActiveAnimStackName.Set("walk");
        VykAnimLayer* layer = mScene->FindAnimStack("walk")->GetLayer(0);
        Animate(hips, layer);
        for (VykNode* marker : markers)
            Animate(marker, layer);
    }
};

struct Target
{
    const char* file;
    const char* skeletonFile; // written (and read) first, or null
};

const Target kTargets[] = {
    {"walk.bvh", nullptr}, {"walk.htr", nullptr}, {"walk.trc", nullptr}, {"walk.aoa", nullptr},
    {"walk.mcd", nullptr}, {"walk.c3d", nullptr}, {"walk.amc", "leg.asf"},
};

TEST_F(MotionExportDefaults, WriteTheSkeletonOrMarkersOverTheActiveTakeAtTheScenesRate)
{
    BuildScene(true);
    for (const Target& target : kTargets) {
        SCOPED_TRACE(target.file);
        VykIOSettings* settings = VykIOSettings::Create(mManager, "IOSRoot");
        std::swap(settings, mSettings);
        const auto untouched = [](VykIOSettings&) {};
        if (target.skeletonFile) {
            ASSERT_TRUE(Export(mFolder.PathOf(target.skeletonFile), false, untouched)) << mStatus.GetErrorString();
        }
        ASSERT_TRUE(Export(mFolder.PathOf(target.file), false, untouched)) << mStatus.GetErrorString();
        std::swap(settings, mSettings);
        settings->Destroy();

        // Read back with settings of its own: five frames at 24 per second.
        VykIOSettings* reading = VykIOSettings::Create(mManager, "IOSRoot");
        std::swap(reading, mSettings);
        VykScene* again = VykScene::Create(mManager, "again");
        if (target.skeletonFile) {
            ASSERT_TRUE(Import(mFolder.PathOf(target.skeletonFile), again)) << mStatus.GetErrorString();
        }
        EXPECT_TRUE(Import(mFolder.PathOf(target.file), again))
            << mStatus.GetErrorString() << "\n"
            << ReadText(mFolder.PathOf(target.file));
        EXPECT_EQ(mSettings->GetInt(kFrameCount, 0), 5);
        EXPECT_NEAR(mSettings->GetDouble(kFrameRate, 0.0), 24.0, 1e-9);
        std::swap(reading, mSettings);
        reading->Destroy();
        again->Destroy();
    }
    // The skeleton written is the scene's one, from its root joint.
    EXPECT_NE(ReadText(mFolder.PathOf("walk.bvh")).find("HIERARCHY\nROOT Hips\n"), std::string::npos);
    EXPECT_NE(ReadText(mFolder.PathOf("walk.aoa")).find("frames = 5 markers = 2 Hz = 24\n"), std::string::npos);
}

TEST_F(MotionExportDefaults, RefuseWhenThereIsNoFrameToWrite)
{
    BuildScene(false);
    for (const Target& target : kTargets) {
        SCOPED_TRACE(target.file);
        const auto untouched = [](VykIOSettings&) {};
        if (target.skeletonFile) {
            ASSERT_TRUE(Export(mFolder.PathOf(target.skeletonFile), false, untouched)) << mStatus.GetErrorString();
        }
        EXPECT_FALSE(Export(mFolder.PathOf(target.file), false, untouched));
        EXPECT_EQ(mStatus.GetCode(), 1);
        EXPECT_EQ(mStatus.GetErrorString(),
                  "No frame to write: the frame count is not set and the scene has no animation to take it from: " +
                      mFolder.PathOf(target.file));
    }
}

// With the export animation option off every motion writer writes one
// frame, the pose at the start of the take (at time 0 without one), also
// for a scene that has no animation to take frames from.
TEST_F(MotionExportDefaults, WithoutAnimationWriteOneFrameThePoseAtTheStart)
{
    for (const bool animated : {true, false}) {
        SCOPED_TRACE(animated ? "animated" : "still");
        mScene = VykScene::Create(mManager, animated ? "animated" : "still");
        BuildScene(animated);
        // The static value differs from the first key's: the frame holds the key's.
        if (animated)
            mScene->FindNodeByName("Hips")->GetNodeProperties()[VykNodeProperty::LclTranslation].Set(
                VykDouble3(7, 10, 0));
        for (const Target& target : kTargets) {
            SCOPED_TRACE(target.file);
            const auto stillOnly = [](VykIOSettings& settings) { settings.SetBool(kVykExportAnimation, false); };
            if (target.skeletonFile) {
                ASSERT_TRUE(Export(mFolder.PathOf(target.skeletonFile), false, stillOnly)) << mStatus.GetErrorString();
            }
            ASSERT_TRUE(Export(mFolder.PathOf(target.file), false, stillOnly)) << mStatus.GetErrorString();

            VykIOSettings* reading = VykIOSettings::Create(mManager, "IOSRoot");
            std::swap(reading, mSettings);
            VykScene* again = VykScene::Create(mManager, "again");
            if (target.skeletonFile) {
                ASSERT_TRUE(Import(mFolder.PathOf(target.skeletonFile), again)) << mStatus.GetErrorString();
            }
            EXPECT_TRUE(Import(mFolder.PathOf(target.file), again)) << mStatus.GetErrorString();
            EXPECT_EQ(mSettings->GetInt(kFrameCount, 0), 1);
            std::swap(reading, mSettings);
            reading->Destroy();
            again->Destroy();
        }
        // The root's X is the first key's 0, not the static 7.
        const std::string bvh = ReadText(mFolder.PathOf("walk.bvh"));
        EXPECT_NE(bvh.find("MOTION\nFrames:\t1\nFrame Time:\t0.0416667\n0 10 0 "), std::string::npos) << bvh;
    }
}

} // namespace vyk_motion_export_defaults_test
