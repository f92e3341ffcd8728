/*
 * Imports small optical marker texts and checks the marker nodes and keys they leave in the scene,
 * or the error when the header is refused. Each test hands text and a file name to ImportText; the
 * extension decides the segment node's prefix, and KeysOf then reads a marker's times, positions
 * and occlusion.
 */
#include "tests/formats/motion/VykMarkerTestSupport.h"
#include "tests/support/VykNamedFailure.h"

namespace vyk_aoa_reader_test {

using namespace vyk_marker_test;

using AoaReaderTest = MarkerSceneTest;

// Rows run marker by marker within a frame, so 3 frames of 2 markers take 6 rows and Marker1 owns
// rows 1, 3 and 5.
TEST_F(AoaReaderTest, ReadsAfterFreeLinesInCapitalsWithExactZerosOccluded)
{
    const std::string text = "recorded on stage 2\nsession notes\n"
                             "FRAMES = 3 MARKERS = 2 HZ = 30\n"
                             "1 2 3\n4 5 6\n"
                             "0 0 0\n4 5 0.0001\n"
                             "7 8 9\n0 0 0\n"
                             "extra lines after the last frame are passed over\n";
    ASSERT_TRUE(ImportText(text, "stage.aoa")) << mStatus.GetErrorString();
    VykNode* segment = FindNode(mScene->GetRootNode(), "AOA:optical");
    ASSERT_NE(segment, nullptr);
    EXPECT_EQ(ChildNames(segment), (std::vector<std::string>{"Marker1", "Marker2"}));
    const MarkerKeys first = KeysOf(mScene, segment->GetChild(0), "stage");
    const MarkerKeys second = KeysOf(mScene, segment->GetChild(1), "stage");
    ASSERT_EQ(first.times.size(), 3u);
    ASSERT_EQ(second.times.size(), 3u);
    EXPECT_NEAR(first.times[2], 2.0 / 30.0, 1e-9);
    EXPECT_EQ(first.occlusion, (std::vector<double>{0, 1, 0}));
    // The occluded frame keeps the last visible position: x stays 1 instead of dropping to the 0
    // in the file.
    EXPECT_EQ(first.x, (std::vector<double>{1, 1, 7}));
    EXPECT_EQ(second.occlusion, (std::vector<double>{0, 0, 1}));
    EXPECT_NEAR(second.z[1], 0.0001, 1e-9);
    EXPECT_NEAR(second.z[2], 0.0001, 1e-9);
}

// The two data rows fit the two frames promised, which leaves the header as the only reason to
// fail.
TEST_F(AoaReaderTest, RefusesHeadersWithoutSeparateEqualsOrWithoutARate)
{
    const char* headers[] = {"frames=2 markers=1 Hz=30\n", "frames = 2 markers = 1 Hz = 0\n",
                             "frames = 2 markers = 1 Hz = -30\n"};
    for (const char* header : headers) {
        SCOPED_TRACE(header);
        EXPECT_FALSE(ImportText(std::string(header) + "1 2 3\n1 2 3\n", "bad.aoa"));
        EXPECT_TRUE(VykNamesFile(mStatus.GetErrorString(), kCorrupted, "bad.aoa"));
    }
    EXPECT_EQ(mScene->GetRootNode()->GetChildCount(), 0);
}

TEST_F(AoaReaderTest, ReadsMcdFilesTheSameWayUnderTheirOwnName)
{
    ASSERT_TRUE(ImportText("frames = 1 markers = 1 Hz = 60\n1 2 3\n", "lab.mcd"));
    VykNode* segment = FindNode(mScene->GetRootNode(), "MCD:optical");
    ASSERT_NE(segment, nullptr);
    EXPECT_EQ(ChildNames(segment), (std::vector<std::string>{"Marker1"}));
}

} // namespace vyk_aoa_reader_test
