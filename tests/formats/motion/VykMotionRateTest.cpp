// Skeleton motion files at their own rate: a reader sets the scene's time
// mode to the file's rate, an export left to its defaults writes at the
// take's rate, and a rate the caller chooses resamples with one notice.
#include "VykAcclaimTestData.h"
#include "VykHtrTestSupport.h"

#include "vyksdk/io/VykMotionFileSettings.h"
#include "vyksdk/iocore/base/VykIssueLog.h"
#include "vyksdk/scene/animation/KFCurve.h"
#include "vyksdk/scene/animation/VykAnimCurve.h"
#include "vyksdk/scene/animation/VykAnimLayer.h"
#include "vyksdk/scene/animation/VykAnimStack.h"
#include "vyksdk/scene/document/VykGlobalSettings.h"
#include "vyksdk/scene/document/VykTakeInfo.h"
#include "vyksdk/scene/nodes/VykSkeleton.h"

#include <functional>
#include <string>
#include <vector>

namespace vyk_motion_rate_test {

using namespace vyk_bvh_test;

constexpr const char* kImportCount = "Import|AdvOptGrp|FileFormat|Motion_Base|MotionFrameCount";

// The fixture's frames again, at 250 per second: a rate of no standard mode.
std::string Capture250()
{
    std::string text = ReadText(kBvhData + "capture120.bvh");
    const std::string from = "Frame Time: 0.00833333";
    return text.replace(text.find(from), from.size(), "Frame Time: 0.004");
}

// Five frames of the two segments at 120 per second.
std::string Capture120Htr()
{
    std::vector<vyk_htr_test::HtrTestSegment> segments = {
        {"Hips", "GLOBAL", {0, 900, 0, 0, 0, 0, 100}, {}},
        {"Chest", "Hips", {0, 100, 0, 0, 0, 0, 50}, {}},
    };
    for (int f = 0; f < 5; ++f) {
        segments[0].frames.push_back({{f * 10.0, 0, 0, 0, f * 3.0, 0}});
        segments[1].frames.push_back({{0, 0, 0, f * 2.0, 0, -f * 1.0}});
    }
    return vyk_htr_test::HtrText(segments, {}, {0, 1}, 120);
}

// Five frames of the leg skeleton's motion at 120 per second.
std::string Capture120Amc()
{
    std::string text = ":FULLY-SPECIFIED\n:DEGREES\n:SAMPLES-PER-SECOND 120\n";
    for (int f = 1; f <= 5; ++f) {
        const std::string v = std::to_string(f * 2);
        text += std::to_string(f) + "\nroot " + v + " 0 0 0 0 0\nhip " + v + " 0 0\nknee " + v + "\n";
    }
    return text;
}

std::string Capture120Bvh()
{
    return ReadText(kBvhData + "capture120.bvh");
}

class MotionRate : public BvhSceneTest
{
protected:
    void SetUp() override
    {
        BvhSceneTest::SetUp();
        VykIssueLog::Create(mManager, VykString(), VykString());
    }
    // Runs step with IO settings of its own, so that no rate chosen and no
    // skeleton held by an earlier step leaks into it.
    void WithFreshSettings(const std::function<void()>& step)
    {
        VykIOSettings* fresh = VykIOSettings::Create(mManager, "IOSRoot");
        std::swap(fresh, mSettings);
        step();
        std::swap(fresh, mSettings);
        fresh->Destroy();
    }
    // Reads the motion file (after its skeleton file, when given) into scene
    // and checks that every frame came in, one file frame apart, and that
    // the scene's time mode is the file's rate.
    void ReadAndExpect(VykScene* scene, const std::string& stem, const std::string& extension, bool skeleton,
                       int frames, double rate, VykTimeMode mode)
    {
        WithFreshSettings([&] {
            if (skeleton) {
                ASSERT_TRUE(Import(mFolder.PathOf(stem + ".asf"), scene)) << mStatus.GetErrorString();
            }
            ASSERT_TRUE(Import(mFolder.PathOf(stem + extension), scene)) << mStatus.GetErrorString();
            EXPECT_EQ(mSettings->GetInt(kImportCount, 0), frames);
        });
        const VykGlobalSettings* global = scene->GetGlobalSettings();
        EXPECT_EQ(global->GetTimeMode(), static_cast<int>(mode));
        if (mode == VykTimeMode::Custom) {
            EXPECT_DOUBLE_EQ(global->GetCustomFrameRate(), rate);
        }
        const VykTakeInfo* take = scene->FindTakeInfo(stem.c_str());
        ASSERT_NE(take, nullptr);
        const VykTimeSpan span = take->localTimeSpan;
        EXPECT_NEAR(span.GetStop().GetSecondDouble() - span.GetStart().GetSecondDouble(), (frames - 1) / rate, 1e-6);
    }
    // The notices of the issue log that name a resampling.
    std::vector<std::string> ResampleNotices()
    {
        std::vector<std::string> notices;
        VykIssueLog* log = mManager->GetUserNotification();
        VykIssueEntry* entry = log ? log->GetEntry(VykIssueLog::eReadingOrWriting) : nullptr;
        for (int i = 0; entry && i < entry->GetDetailCount(); ++i) {
            const std::string text = entry->GetDetail(i)->Buffer();
            if (text.find("resampled") != std::string::npos)
                notices.push_back(text);
        }
        return notices;
    }
};

struct RateCase
{
    const char* extension;
    std::string (*text)();
    bool skeleton; // the leg skeleton's ASF file is read and written first
    double rate;
    VykTimeMode mode;
    const char* rateText;
    // Half the rate, chosen for an export, and its time mode.
    VykTimeMode halfMode;
    const char* halfText;
};

const RateCase kCases[] = {
    {".bvh", Capture120Bvh, false, 120.0, VykTimeMode::Frames120, "120", VykTimeMode::Frames60, "60"},
    {".bvh", Capture250, false, 250.0, VykTimeMode::Custom, "250", VykTimeMode::Custom, "125"},
    {".htr", Capture120Htr, false, 120.0, VykTimeMode::Frames120, "120", VykTimeMode::Frames60, "60"},
    {".amc", Capture120Amc, true, 120.0, VykTimeMode::Frames120, "120", VykTimeMode::Frames60, "60"},
};

TEST_F(MotionRate, ReadAtTheFilesRateAndWrittenAtTheTakesUnlessChosen)
{
    for (const RateCase& c : kCases) {
        SCOPED_TRACE(std::string(c.extension) + " at " + c.rateText);
        mScene->Clear();
        mFolder.WriteFile(std::string("capture") + c.extension, c.text());
        if (c.skeleton)
            mFolder.WriteFile("capture.asf", vyk_acclaim_test::kLegAsf);
        ReadAndExpect(mScene, "capture", c.extension, c.skeleton, 5, c.rate, c.mode);

        // Written by default, every frame is kept at the take's rate, with no
        // notice; at half the rate, chosen, every other frame, with one.
        for (const bool chosen : {false, true}) {
            SCOPED_TRACE(chosen ? "half the rate chosen" : "default rate");
            const std::string stem = chosen ? "chosen" : "default";
            const std::string written = mFolder.PathOf(stem + c.extension);
            const size_t noticesBefore = ResampleNotices().size();
            WithFreshSettings([&] {
                const auto choose = [&](VykIOSettings& settings) {
                    if (chosen)
                        settings.GetExportMotionSettings().SetFrameRate(0, c.rate / 2);
                };
                if (c.skeleton) {
                    ASSERT_TRUE(Export(mFolder.PathOf(stem + ".asf"), false, choose)) << mStatus.GetErrorString();
                }
                ASSERT_TRUE(Export(written, false, choose)) << mStatus.GetErrorString();
            });
            const std::vector<std::string> notices = ResampleNotices();
            ASSERT_EQ(notices.size(), noticesBefore + (chosen ? 1 : 0));
            if (chosen) {
                EXPECT_EQ(notices.back(), written + ": written at " + c.halfText +
                                              " frames per second, resampled from the take's " + c.rateText +
                                              " frames per second");
            }
            VykScene* again = VykScene::Create(mManager, "again");
            if (chosen)
                ReadAndExpect(again, stem, c.extension, c.skeleton, 3, c.rate / 2, c.halfMode);
            else
                ReadAndExpect(again, stem, c.extension, c.skeleton, 5, c.rate, c.mode);
            again->Destroy();
        }
    }
    // The default BVH states the file's own frame time.
    EXPECT_NE(ReadText(mFolder.PathOf("default.bvh")).find("Frames:\t5\nFrame Time:\t0.004\n"), std::string::npos);
}

TEST_F(MotionRate, TakeRateIsTheScenesTimeModeElseTheKeysRate)
{
    struct Case
    {
        const char* what;
        VykTimeMode stored; // Default: the scene stores no time mode
        std::vector<double> keys; // seconds
        const char* header;
    };
    const Case cases[] = {
        {"keys at 120 per second", VykTimeMode::Default, {0, 1 / 120.0, 2 / 120.0, 3 / 120.0},
         "Frames:\t4\nFrame Time:\t0.00833333\n"},
        {"keys a second apart: the default rate", VykTimeMode::Default, {0, 1, 2}, "Frames:\t61\nFrame Time:\t0.0333333\n"},
        {"the scene's time mode over the keys", VykTimeMode::Frames24, {0, 1 / 120.0, 2 / 120.0, 3 / 120.0, 4 / 120.0},
         "Frames:\t2\nFrame Time:\t0.0416667\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        mScene->Clear();
        mScene->GetGlobalSettings()->SetTimeMode(static_cast<int>(c.stored));
        VykNode* hips = VykNode::Create(mManager, "Hips");
        VykSkeleton* skeleton = VykSkeleton::Create(mManager, "");
        skeleton->SetSkeletonType(VykSkeleton::eLimbNode);
        hips->SetNodeAttribute(skeleton);
        mScene->GetRootNode()->AddChild(hips);
        mScene->CreateAnimStackWithLayer("walk");
        mScene->ActiveAnimStackName.Set("walk");
        VykAnimLayer* layer = mScene->FindAnimStack("walk")->GetLayer(0);
        VykProperty translation = hips->GetNodeProperties()[VykNodeProperty::LclTranslation];
        translation.GetCurveNodeOfLayer(layer, true);
        KFCurve* curve = translation.GetCurve(layer, "Lcl Translation", "X", true)->GetKFCurve();
        for (size_t k = 0; k < c.keys.size(); ++k) {
            VykTime time;
            time.SetSecondDouble(c.keys[k]);
            curve->AppendKeyFast(time, static_cast<float>(k));
        }
        const std::string path = mFolder.PathOf("keys.bvh");
        WithFreshSettings([&] { ASSERT_TRUE(Export(path, true, [](VykIOSettings&) {})) << mStatus.GetErrorString(); });
        EXPECT_NE(ReadText(path).find(c.header), std::string::npos) << ReadText(path);
    }
}

} // namespace vyk_motion_rate_test
