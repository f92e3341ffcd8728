// Every motion-file reader advances the progress it is given while it reads
// a file of many frames (or bones), and stops when the progress callback
// cancels: the import then fails with "Import cancelled" and leaves the
// caller's scene exactly as it was. Without a cancel the progress grows to
// 100 and the scene is the one an import without a callback makes. Every
// motion writer's progress grows the same way, frame by frame (or bone by
// bone); what a cancelled export leaves is the failed-export test's.
#include "tests/formats/motion/VykAcclaimTestData.h"
#include "tests/formats/motion/VykHtrTestSupport.h"
#include "tests/formats/motion/VykMarkerTestSupport.h"
#include "tests/support/VykProgressRecorder.h"
#include "tests/support/VykSceneDump.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace vyk_motion_cancel_test {

using vyk_marker_test::MarkerSceneTest;

constexpr int kFrames = 600;
constexpr int kBones = 300;

using Recorder = VykProgressRecorder;

std::string BvhText()
{
    std::string text = "HIERARCHY\nROOT Hips\n{\n  OFFSET 0 0 0\n"
                       "  CHANNELS 6 Xposition Yposition Zposition Zrotation Xrotation Yrotation\n"
                       "  JOINT Spine\n  {\n    OFFSET 0 10 0\n    CHANNELS 3 Zrotation Xrotation Yrotation\n"
                       "    End Site\n    {\n      OFFSET 0 3 0\n    }\n  }\n}\n"
                       "MOTION\nFrames: " +
                       std::to_string(kFrames) + "\nFrame Time: 0.0333333\n";
    for (int f = 0; f < kFrames; ++f) {
        const std::string v = std::to_string(f % 90);
        text += "1 2 3 " + v + " 10 20 5 " + v + " 15\n";
    }
    return text;
}

std::string HtrText()
{
    std::vector<vyk_htr_test::HtrTestSegment> segments = vyk_htr_test::HtrTestSkeleton();
    for (vyk_htr_test::HtrTestSegment& segment : segments) {
        const auto first = segment.frames[0];
        segment.frames.assign(kFrames, first);
        for (int f = 0; f < kFrames; ++f)
            segment.frames[static_cast<size_t>(f)][3] += f % 45;
    }
    return vyk_htr_test::HtrText(segments, vyk_htr_test::HtrTestLayout(), {0, 1, 2});
}

std::string TrcText()
{
    std::string text = "PathFileType\t4\t(X/Y/Z)\tmany.trc\n"
                       "DataRate\tCameraRate\tNumFrames\tNumMarkers\tUnits\tOrigDataRate\tOrigDataStartFrame\t"
                       "OrigNumFrames\n120.00\t120.00\t" +
                       std::to_string(kFrames) + "\t2\tmm\t120.00\t1\t" + std::to_string(kFrames) +
                       "\nFrame#\tTime\tLFHD\t\t\tRKNE\t\t\t\n\t\tX1\tY1\tZ1\tX2\tY2\tZ2\n\n";
    for (int f = 0; f < kFrames; ++f)
        text += std::to_string(f + 1) + "\t" + std::to_string(f / 120.0) + "\t1.5\t2\t" + std::to_string(f) +
                "\t4\t5\t6\n";
    return text;
}

// The text of both AOA and MCD files.
std::string AoaText()
{
    std::string text = "frames = " + std::to_string(kFrames) + " markers = 2 Hz = 60\n";
    for (int f = 0; f < kFrames; ++f)
        text += "1.5 2 " + std::to_string(f) + "\n4 5 6\n";
    return text;
}

// A chain of kBones bones, each turning on three axes.
std::string AsfText()
{
    std::string text = ":version 1.10\n:name chain\n:units\n  length 1\n  angle deg\n"
                       ":root\n  order TX TY TZ RX RY RZ\n  axis XYZ\n  position 0 0 0\n  orientation 0 0 0\n"
                       ":bonedata\n";
    for (int b = 0; b < kBones; ++b)
        text += "  begin\n    name b" + std::to_string(b) +
                "\n    direction 0 1 0\n    length 1\n    axis 0 0 0 XYZ\n    dof rx ry rz\n  end\n";
    text += ":hierarchy\n  begin\n    root b0\n";
    for (int b = 0; b + 1 < kBones; ++b)
        text += "    b" + std::to_string(b) + " b" + std::to_string(b + 1) + "\n";
    return text + "  end\n";
}

// Motion for the leg skeleton of the Acclaim tests.
std::string AmcText()
{
    std::string text = ":FULLY-SPECIFIED\n:DEGREES\n";
    for (int f = 1; f <= kFrames; ++f) {
        const std::string v = std::to_string(f % 60);
        text += std::to_string(f) + "\nroot 0 " + v + " 0 0 0 0\nhip " + v + " 0 0\nknee " + v + "\n";
    }
    return text;
}

class VykMotionCancelTest : public MarkerSceneTest
{
protected:
    // The file of the format, many frames (or bones) long.
    std::string WriteFile(const std::string& extension)
    {
        const std::string name = "many." + extension;
        if (extension == "bvh")
            return mFolder.WriteFile(name, BvhText());
        if (extension == "htr")
            return mFolder.WriteFile(name, HtrText());
        if (extension == "trc")
            return mFolder.WriteFile(name, TrcText());
        if (extension == "aoa" || extension == "mcd")
            return mFolder.WriteFile(name, AoaText());
        if (extension == "asf")
            return mFolder.WriteFile(name, AsfText());
        if (extension == "amc")
            return mFolder.WriteFile(name, AmcText());
        // C3D is binary: the writer makes it from a scene of two markers.
        VykScene* source = VykScene::Create(mManager, "source");
        vyk_marker_test::BuildMarkerScene(mManager, source, "C3D:optical",
                                          {{"LFHD", {1, 2, 3}, true, false}, {"RKNE", {4, 5, 6}, true, true}});
        const std::string path = mFolder.PathOf(name);
        const bool written = Export(
            path, true, [](VykIOSettings& s) { vyk_marker_test::SetExportRange(s, 0.0, kFrames, 60.0); }, source);
        source->Destroy();
        EXPECT_TRUE(written) << mStatus.GetErrorString();
        return path;
    }

    // A scene that already holds the caller's content: a node of its own
    // and, for motion that needs one, the skeleton it is read onto.
    VykScene* CallerScene(const std::string& extension)
    {
        VykScene* scene = VykScene::Create(mManager, "scene");
        scene->GetRootNode()->AddChild(VykNode::Create(mManager, "earlier"));
        if (extension == "amc") {
            EXPECT_TRUE(Import(mFolder.WriteFile("leg.asf", vyk_acclaim_test::kLegAsf), scene))
                << mStatus.GetErrorString();
        }
        return scene;
    }

    // Imports path into scene with the recorder as progress callback.
    bool ImportRecorded(const std::string& path, VykScene* scene, Recorder& recorder)
    {
        VykImporter* importer = VykImporter::Create(mManager, "importer");
        bool imported = importer->Initialize(path.c_str(), -1, mSettings);
        importer->SetProgressCallback(&Recorder::Report, &recorder);
        imported = imported && importer->Import(scene);
        mStatus = importer->GetStatus();
        importer->Destroy();
        return imported;
    }

    // Exports scene to path with the recorder as progress callback, count
    // frames at rate from the start. The writer's options step runs first
    // except for AMC, whose step would drop the skeleton an ASF export left.
    bool ExportRecorded(const std::string& path, VykScene* scene, int count, double rate, Recorder& recorder)
    {
        VykExporter* exporter = VykExporter::Create(mManager, "exporter");
        const bool amc = path.size() > 4 && path.compare(path.size() - 4, 4, ".amc") == 0;
        bool written = exporter->Initialize(path.c_str(), -1, mSettings) && (amc || exporter->GetExportOptions());
        vyk_marker_test::SetExportRange(*mSettings, 0.0, count, rate);
        exporter->SetProgressCallback(&Recorder::Report, &recorder);
        written = written && exporter->Export(scene);
        mStatus = exporter->GetStatus();
        exporter->Destroy();
        return written;
    }
};

// Every report of the reader above the one before it; the last report is
// the importer's closing one, at 100 whatever the reader reached.
bool GrowsStrictly(const std::vector<float>& percents)
{
    for (size_t i = 1; i + 1 < percents.size(); ++i) {
        if (!(percents[i] > percents[i - 1]))
            return false;
    }
    return true;
}

std::string Listing(const std::vector<float>& percents)
{
    std::string text;
    for (float p : percents)
        text += std::to_string(p) + " ";
    return text;
}

TEST_F(VykMotionCancelTest, EveryMotionReaderReportsGrowingProgressAndStopsWhenCancelledLeavingTheScene)
{
    for (const std::string extension : {"bvh", "htr", "trc", "aoa", "mcd", "c3d", "asf", "amc"}) {
        SCOPED_TRACE(extension);
        const std::string path = WriteFile(extension);

        VykScene* plain = CallerScene(extension);
        ASSERT_TRUE(Import(path, plain)) << mStatus.GetErrorString();
        const std::string expected = vyk_scene_dump::DumpScene(plain, "");

        // Without a cancel: many reports, each above the one before, up to 100.
        VykScene* followed = CallerScene(extension);
        Recorder growing;
        ASSERT_TRUE(ImportRecorded(path, followed, growing)) << mStatus.GetErrorString();
        EXPECT_GE(growing.percents.size(), 10u) << Listing(growing.percents);
        EXPECT_TRUE(GrowsStrictly(growing.percents)) << Listing(growing.percents);
        ASSERT_FALSE(growing.percents.empty());
        EXPECT_LT(growing.percents.front(), 50.0f);
        EXPECT_EQ(growing.percents.back(), 100.0f);
        EXPECT_EQ(vyk_scene_dump::DumpScene(followed, ""), expected);

        // Cancelled half way: the import fails and the scene is as it was.
        VykScene* cancelled = CallerScene(extension);
        const std::string before = vyk_scene_dump::DumpScene(cancelled, "");
        Recorder halfWay;
        halfWay.cancelFrom = 50.0f;
        EXPECT_FALSE(ImportRecorded(path, cancelled, halfWay));
        EXPECT_NE(mStatus.GetCode(), 0);
        EXPECT_STREQ(mStatus.GetErrorString(), "Import cancelled");
        EXPECT_EQ(vyk_scene_dump::DumpScene(cancelled, ""), before);
        // The reports end at the cancelling one, then comes the importer's 100.
        EXPECT_TRUE(GrowsStrictly(halfWay.percents)) << Listing(halfWay.percents);
        ASSERT_GE(halfWay.percents.size(), 3u) << Listing(halfWay.percents);
        const float cancelling = halfWay.percents[halfWay.percents.size() - 2];
        EXPECT_GE(cancelling, 50.0f);
        EXPECT_LT(cancelling, 100.0f);
        EXPECT_EQ(halfWay.percents.back(), 100.0f);
    }
}

TEST_F(VykMotionCancelTest, EveryMotionWriterReportsProgressThatGrowsFrameByFrame)
{
    VykScene* skeleton = VykScene::Create(mManager, "skeleton");
    ASSERT_TRUE(Import(WriteFile("bvh"), skeleton)) << mStatus.GetErrorString();
    VykScene* chain = VykScene::Create(mManager, "chain");
    ASSERT_TRUE(Import(WriteFile("asf"), chain)) << mStatus.GetErrorString();
    VykScene* markers = VykScene::Create(mManager, "markers");
    ASSERT_TRUE(Import(WriteFile("trc"), markers)) << mStatus.GetErrorString();
    struct WriterCase
    {
        const char* extension;
        VykScene* scene;
        double rate;
    };
    const WriterCase cases[] = {
        {"bvh", skeleton, 30.0}, {"htr", skeleton, 30.0}, {"asf", chain, 30.0},   {"amc", skeleton, 30.0},
        {"trc", markers, 120.0}, {"aoa", markers, 120.0}, {"mcd", markers, 120.0}, {"c3d", markers, 120.0},
    };
    for (const WriterCase& c : cases) {
        SCOPED_TRACE(c.extension);
        // Motion goes out through the skeleton of an ASF export of its scene.
        if (std::string(c.extension) == "amc") {
            Recorder unused;
            ASSERT_TRUE(ExportRecorded(mFolder.PathOf("out-skeleton.asf"), c.scene, kFrames, c.rate, unused))
                << mStatus.GetErrorString();
        }
        Recorder recorder;
        ASSERT_TRUE(ExportRecorded(mFolder.PathOf(std::string("out.") + c.extension), c.scene, kFrames, c.rate,
                                   recorder))
            << mStatus.GetErrorString();
        EXPECT_GE(recorder.percents.size(), 10u) << Listing(recorder.percents);
        EXPECT_TRUE(GrowsStrictly(recorder.percents)) << Listing(recorder.percents);
        ASSERT_FALSE(recorder.percents.empty());
        EXPECT_LT(recorder.percents.front(), 50.0f);
        EXPECT_EQ(recorder.percents.back(), 100.0f);
    }
}

} // namespace vyk_motion_cancel_test
