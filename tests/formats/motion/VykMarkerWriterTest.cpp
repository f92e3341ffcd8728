/*
 * Exports small marker scenes to TRC and AOA and checks the written text, then sends imported
 * files through an export and a second import. The text tests share a fixed scene, which
 * BuildScene must set up before Export runs. The round trip makes two scenes of its own and takes
 * the range from the imported take and the rate from mSettings, so both are read between the
 * import and the export.
 */
#include "tests/formats/motion/VykMarkerTestSupport.h"

#include <cmath>

namespace vyk_marker_writer_test {

using namespace vyk_marker_test;

class MarkerWriterTest : public MarkerSceneTest
{
protected:
    // A segment with one selected marker "Actor1:LFHD" at (1.5, 2, -3) cm,
    // occluded from frame 2 (1/60 s) on, and one unselected marker.
    void BuildScene()
    {
        BuildMarkerScene(mManager, mScene, "TRC:optical",
                         {{"Actor1:LFHD", VykDouble3(1.5, 2.0, -3.0), true, true},
                          {"Hidden", VykDouble3(1.5, 2.0, -3.0), false, true}});
    }
};

TEST_F(MarkerWriterTest, WritesTheGoldenTrcAndAoaTexts)
{
    BuildScene();
    const std::string trc = mFolder.PathOf("out.trc");
    ASSERT_TRUE(Export(trc, false, [](VykIOSettings& s) { SetExportRange(s, 0.0, 2, 60.0); }));
    // Positions are in centimetres and the header says mm, so 1.5 becomes 15.00000. Frame 2 lies
    // at 1/60 s, printed as 0.017, and its occluded marker leaves three empty fields. The name
    // loses its Actor1: prefix, and NumMarkers is 1 because Hidden is not selected.
    EXPECT_EQ(ReadText(trc), "PathFileType\t4\t(X/Y/Z)\tTolvern\t\n"
                             "DataRate\tCameraRate\tNumFrames\tNumMarkers\tUnits\tOrigDataRate\tOrigDataStartFrame\t"
                             "OrigNumFrames\t\n"
                             "60.00\t60.00\t2\t1\tmm\t60.00\t1\t2\t\n"
                             "Frame#\tTime\tLFHD\t\t\t\n"
                             "\t\tX1\tY1\tZ1\t\n"
                             "\n"
                             "1\t0.000\t15.00000\t20.00000\t-30.00000 \n"
                             "2\t0.017\t\t\t \n");
    const std::string aoa = mFolder.PathOf("out.aoa");
    ASSERT_TRUE(Export(aoa, false, [](VykIOSettings& s) { SetExportRange(s, 0.0, 2, 60.0); }));
    // One line per marker and frame, in centimetres. The occluded frame 2 keeps its position here,
    // where the TRC text leaves a gap.
    EXPECT_EQ(ReadText(aoa), "frames = 2 markers = 1 Hz = 60\n1.5 2 -3\n1.5 2 -3\n");
}

TEST_F(MarkerWriterTest, HeaderStatesTheRateTheFramesAreSampledAt)
{
    BuildScene();
    // A time mode of 30 frames a second beside a rate option of 60.
    const std::string aoa = mFolder.PathOf("out.aoa");
    ASSERT_TRUE(Export(aoa, false, [](VykIOSettings& s) {
        SetExportRange(s, 0.0, 1, 30.0);
        // Set after the range, so that the helper cannot replace the 60; the header must still say
        // 30.
        s.SetDouble("Export|AdvOptGrp|FileFormat|Motion_Base|MotionFrameRate", 60.0);
    }));
    EXPECT_EQ(ReadText(aoa), "frames = 1 markers = 1 Hz = 30\n1.5 2 -3\n");
}

TEST_F(MarkerWriterTest, GapsAsValidDataWriteOccludedMarkersAsMeasured)
{
    BuildScene();
    const std::string trc = mFolder.PathOf("gaps.trc");
    ASSERT_TRUE(Export(trc, false, [](VykIOSettings& s) {
        SetExportRange(s, 0.0, 2, 60.0);
        s.SetBool("Export|AdvOptGrp|FileFormat|Motion_Base|MotionGapsAsValidData", true);
    }));
    // Only frame 2 is looked up: frame 1 is visible and has its values without the option too.
    EXPECT_NE(ReadText(trc).find("2\t0.017\t15.00000\t20.00000\t-30.00000 \n"), std::string::npos);
}

// Exports an import with the take's range and rate and imports it again.
struct RoundTripCase
{
    // The stem must be walk: the take is looked up under that name, and the extension is taken
    // from index 5, just after "walk.".
    const char* file;
    const char* text;
    double tolerance; // centimetres, relative above 1
    // False for AOA, where an occluded frame is written as a position like the others, so a gap
    // cannot come back.
    bool keepsOcclusion;
};

TEST_F(MarkerWriterTest, RoundTripsKeepNamesCountsRateStartOcclusionAndPositions)
{
    // The TRC take starts at frame 25, which is 24 / 120 = 0.2 s, so a start lost on the way shows
    // in the key times. LFHD has its gap in the second frame.
    const RoundTripCase cases[] = {
        {"walk.trc",
         "PathFileType\t4\t(X/Y/Z)\twalk.trc\n"
         "DataRate\tCameraRate\tNumFrames\tNumMarkers\tUnits\tOrigDataRate\tOrigDataStartFrame\tOrigNumFrames\n"
         "120.00\t120.00\t3\t2\tmm\t120.00\t25\t3\n"
         "Frame#\tTime\tLFHD\t\t\tRKNE\t\t\t\n\t\tX1\tY1\tZ1\tX2\tY2\tZ2\n\n"
         "25\t0.2\t123.45678\t-0.00012\t987.65432\t1\t2\t3\n"
         "26\t0.208\t\t\t\t4.5\t5.25\t-6.125\n"
         "27\t0.217\t-1.5\t2.75\t333.33333\t7\t8\t9\n",
         1e-6, true},
        {"walk.aoa", "frames = 3 markers = 2 Hz = 50\n1.23456 -2.5 3\n4 5 6\n0 0 0\n7 8 9\n10 11.5 -12.25\n1e-3 2 3\n",
         1e-5, false},
    };
    for (const RoundTripCase& c : cases) {
        SCOPED_TRACE(c.file);
        VykScene* first = VykScene::Create(mManager, "first");
        ASSERT_TRUE(Import(mFolder.WriteFile(c.file, c.text), first));
        VykNode* segment = first->GetRootNode()->GetChild(0);
        SelectChildren(segment);
        const VykTakeInfo* take = first->FindTakeInfo("walk");
        ASSERT_NE(take, nullptr);
        const double start = take->localTimeSpan.GetStart().GetSecondDouble();
        const double rate = mSettings->GetDouble("Import|AdvOptGrp|FileFormat|Motion_Base|MotionFrameRate", 0.0);
        const std::string out = mFolder.PathOf(std::string("again.") + (c.file + 5));
        ASSERT_TRUE(Export(out, true, [&](VykIOSettings& s) { SetExportRange(s, start, 3, rate); }, first));

        VykScene* second = VykScene::Create(mManager, "second");
        ASSERT_TRUE(Import(out, second)) << mStatus.GetErrorString();
        VykNode* again = second->GetRootNode()->GetChild(0);
        EXPECT_STREQ(again->GetName(), segment->GetName());
        EXPECT_EQ(ChildNames(again), ChildNames(segment));
        EXPECT_EQ(mSettings->GetDouble("Import|AdvOptGrp|FileFormat|Motion_Base|MotionFrameRate", 0.0), rate);
        for (int m = 0; m < segment->GetChildCount(); ++m) {
            const MarkerKeys a = KeysOf(first, segment->GetChild(m), "walk");
            const MarkerKeys b = KeysOf(second, again->GetChild(m), "again");
            ASSERT_EQ(a.times.size(), 3u);
            ASSERT_EQ(b.times.size(), 3u);
            for (size_t i = 0; i < 3; ++i) {
                EXPECT_NEAR(b.times[i], a.times[i], 1e-6);
                // The slack grows with the value: 123.45678 mm is 12.345678 cm, which allows about
                // 1.3e-5 cm at 1e-6. Rounding to the five decimals of a TRC millimetre costs at
                // most 5e-7 cm.
                EXPECT_NEAR(b.x[i], a.x[i], c.tolerance * (1 + std::fabs(a.x[i])));
                EXPECT_NEAR(b.y[i], a.y[i], c.tolerance * (1 + std::fabs(a.y[i])));
                EXPECT_NEAR(b.z[i], a.z[i], c.tolerance * (1 + std::fabs(a.z[i])));
                if (c.keepsOcclusion) {
                    EXPECT_EQ(b.occlusion[i], a.occlusion[i]);
                }
            }
        }
    }
}

} // namespace vyk_marker_writer_test
