// Root positions of skeleton-motion files through the importer and exporter:
// the file's values come back, import after import, unless the caller asks
// for the constant-key reducer.
#include "VykAcclaimTestData.h"
#include "VykHtrTestSupport.h"
#include "VykMarkerTestSupport.h"

#include "vyksdk/io/VykMotionFileSettings.h"

#include <cmath>
#include <cstdio>
#include <functional>

namespace vyk_motion_drift_test {

using namespace vyk_bvh_test;

constexpr int kFrames = 8;
constexpr double kRate = 30.0;

// The root position of a frame in file units: x and y swing by less than the
// reducer's band from frame to frame, z moves on.
double Position(int frame, int axis)
{
    const double swing = frame % 2 == 0 ? 0.0 : 1.0;
    if (axis == 0)
        return 3.903 + 0.003 * swing;
    if (axis == 1)
        return -7.25 - 0.002 * swing;
    return 1.5 + 0.25 * frame;
}

std::string Number(double value)
{
    char text[32];
    std::snprintf(text, sizeof(text), "%.10g", value);
    return text;
}

std::string Row(int frame)
{
    return Number(Position(frame, 0)) + " " + Number(Position(frame, 1)) + " " + Number(Position(frame, 2));
}

std::string BvhText()
{
    std::string text = "HIERARCHY\nROOT Hips\n{\n  OFFSET 0 0 0\n"
                       "  CHANNELS 6 Xposition Yposition Zposition Zrotation Xrotation Yrotation\n"
                       "  JOINT Chest\n  {\n    OFFSET 0 10 0\n    CHANNELS 3 Zrotation Xrotation Yrotation\n"
                       "    End Site\n    {\n      OFFSET 0 5 0\n    }\n  }\n}\n"
                       "MOTION\nFrames: " +
                       std::to_string(kFrames) + "\nFrame Time: 0.0333333\n";
    for (int f = 0; f < kFrames; ++f)
        text += Row(f) + " 0 0 0 0 0 0\n";
    return text;
}

std::string HtrText()
{
    vyk_htr_test::HtrTestSegment hips{"Hips", "GLOBAL", {0, 0, 0, 0, 0, 0, 100}, {}};
    vyk_htr_test::HtrTestSegment chest{"Chest", "Hips", {0, 100, 0, 0, 0, 0, 50}, {}};
    for (int f = 0; f < kFrames; ++f) {
        hips.frames.push_back({Position(f, 0), Position(f, 1), Position(f, 2), 0, 0, 0});
        chest.frames.push_back({0, 0, 0, 0, 0, 0});
    }
    vyk_htr_test::HtrTestLayout layout;
    layout.units = "cm";
    layout.unitScale = 1.0;
    return vyk_htr_test::HtrText({hips, chest}, layout, {0, 1}, static_cast<int>(kRate));
}

std::string AmcText()
{
    std::string text = ":FULLY-SPECIFIED\n:DEGREES\n";
    for (int f = 0; f < kFrames; ++f)
        text += std::to_string(f + 1) + "\nroot " + Row(f) + " 0 0 0\nhip 0 0 0\nknee 0\n";
    return text;
}

// One skeleton-motion format: the files a user has, read in order, and the
// extensions an export writes, in order.
struct DriftCase
{
    const char* format;
    std::vector<std::pair<std::string, std::function<std::string()>>> files;
    std::vector<std::string> exported;
    const char* root;
    double centimetresPerUnit;
};

class MotionDriftTest : public BvhSceneTest
{
protected:
    // Imports the paths in order into a new scene with new IO settings;
    // reduce asks the readers for the constant-key reducer.
    VykScene* ImportAll(const std::vector<std::string>& paths, bool reduce)
    {
        mSettings = VykIOSettings::Create(mManager, "settings");
        mSettings->GetImportMotionSettings().reduceConstantKeys = reduce;
        VykScene* scene = VykScene::Create(mManager, "scene");
        for (const std::string& path : paths)
            EXPECT_TRUE(Import(path, scene)) << path << ": " << mStatus.GetErrorString();
        return scene;
    }
    // The root's position at each frame, centimetres.
    static std::vector<VykVector4> RootPositions(VykScene* scene, const char* root)
    {
        std::vector<VykVector4> positions;
        VykNode* node = FindNode(scene->GetRootNode(), root);
        EXPECT_NE(node, nullptr) << root;
        for (int f = 0; node && f < kFrames; ++f)
            positions.push_back(node->EvaluateGlobalTransform(VykTime(f * (VykTime::kTicksPerSecond / 30))).GetT());
        return positions;
    }
    // Keys of the root's X translation curve in the active take.
    static int RootXKeys(VykScene* scene, const char* root)
    {
        VykNode* node = FindNode(scene->GetRootNode(), root);
        VykAnimStack* stack = scene->GetCurrentAnimationStack();
        if (!node || !stack)
            return -1;
        KFCurve* curve = vyk_marker_test::MarkerChannel(node->GetNodeProperties()[VykNodeProperty::LclTranslation],
                                                        stack->GetLayer(0), "X");
        return curve ? curve->GetKeyCount() : -1;
    }
    // Writes the scene's motion under stem, each file through its own export.
    bool ExportAll(VykScene* scene, const DriftCase& c, const std::string& stem)
    {
        FindNode(scene->GetRootNode(), c.root)->SetSelected(true);
        const auto frames = [](VykIOSettings& settings) {
            settings.SetInt("Export|AdvOptGrp|FileFormat|Motion_Base|MotionFrameCount", kFrames);
            settings.SetTime("Export|AdvOptGrp|FileFormat|Motion_Base|MotionStart", VykTime(0));
            settings.GetExportMotionSettings().SetFrameRate(0, kRate);
        };
        bool written = true;
        for (size_t i = 0; i < c.exported.size(); ++i)
            written = written && Export(mFolder.PathOf(stem + c.exported[i]), i == 0, frames, scene);
        return written;
    }
};

std::vector<DriftCase> Cases()
{
    return {
        {"BVH", {{"take.bvh", BvhText}}, {".bvh"}, "Hips", 1.0},
        {"HTR", {{"take.htr", HtrText}}, {".htr"}, "Hips", 1.0},
        {"ASF and AMC",
         {{"take.asf", [] { return std::string(vyk_acclaim_test::kLegAsf); }}, {"take.amc", AmcText}},
         {".asf", ".amc"},
         "root",
         2.54},
    };
}

TEST_F(MotionDriftTest, RootPositionsComeBackAsInTheFileImportAfterImport)
{
    for (const DriftCase& c : Cases()) {
        SCOPED_TRACE(c.format);
        std::vector<std::string> paths;
        for (const auto& [name, text] : c.files)
            paths.push_back(mFolder.WriteFile(name, text()));
        std::vector<VykVector4> previous;
        for (int cycle = 0; cycle < 3; ++cycle) {
            SCOPED_TRACE("import " + std::to_string(cycle + 1));
            VykScene* scene = ImportAll(paths, false);
            EXPECT_EQ(RootXKeys(scene, c.root), kFrames);
            // The first export may move a value to another slot (HTR: base
            // position and frame), which may change its last float bit; from
            // then on an import gives the values of the one before.
            const std::vector<VykVector4> positions = RootPositions(scene, c.root);
            ASSERT_EQ(positions.size(), static_cast<size_t>(kFrames));
            for (int f = 0; f < kFrames; ++f) {
                for (int axis = 0; axis < 3; ++axis) {
                    const double expected = Position(f, axis) * c.centimetresPerUnit;
                    EXPECT_NEAR(positions[f][axis], expected, 1e-6 * std::fabs(expected))
                        << "frame " << f << " axis " << axis;
                    if (cycle > 1) {
                        EXPECT_EQ(positions[f][axis], previous[f][axis]) << "frame " << f << " axis " << axis;
                    }
                }
            }
            previous = positions;
            const std::string stem = "cycle" + std::to_string(cycle);
            ASSERT_TRUE(ExportAll(scene, c, stem)) << mStatus.GetErrorString();
            paths.clear();
            for (const std::string& extension : c.exported)
                paths.push_back(mFolder.PathOf(stem + extension));
        }
    }
}

TEST_F(MotionDriftTest, TheReducerRunsWhenTheCallerAsksForIt)
{
    for (const DriftCase& c : Cases()) {
        SCOPED_TRACE(c.format);
        std::vector<std::string> paths;
        for (const auto& [name, text] : c.files)
            paths.push_back(mFolder.WriteFile(name, text()));
        // x swings inside the reducer's band: its keys go.
        EXPECT_LT(RootXKeys(ImportAll(paths, true), c.root), kFrames);
    }
}

} // namespace vyk_motion_drift_test
