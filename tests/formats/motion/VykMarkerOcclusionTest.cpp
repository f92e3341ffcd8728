// Occlusion of marker files through the importer and the exporter: each
// frame's occlusion stays on that frame, from the file into the scene's
// occlusion curve and from the curve into the file written.
#include "tests/formats/motion/VykC3dTestEncoder.h"
#include "tests/formats/motion/VykMarkerTestSupport.h"

#include <cstdio>
#include <functional>

namespace vyk_marker_occlusion_test {

using namespace vyk_marker_test;
using namespace vyk_c3d_test;

constexpr int kFrames = 6;
constexpr double kRate = 30.0;
// The first frame of the TRC and C3D files: far enough from 0 that a first
// frame time rounded to single precision misses the frame by many ticks.
constexpr int kFirstFrame = 1000;

// Marker 1 is occluded in frames 2, 3 and 5 (0-based), marker 2 never.
bool Occluded(int frame, int marker)
{
    return marker == 0 && (frame == 2 || frame == 3 || frame == 5);
}

double Coordinate(int frame, int marker, int axis)
{
    return 10.0 * (marker + 1) + axis + 0.5 * frame;
}

std::string AoaText()
{
    std::string text = "frames = " + std::to_string(kFrames) + " markers = 2 Hz = 30\n";
    char line[96];
    for (int f = 0; f < kFrames; ++f) {
        for (int m = 0; m < 2; ++m) {
            std::snprintf(line, sizeof(line), "%g %g %g\n", Coordinate(f, m, 0), Coordinate(f, m, 1),
                          Coordinate(f, m, 2));
            text += Occluded(f, m) ? "0 0 0\n" : line;
        }
    }
    return text;
}

std::string TrcText()
{
    std::string text = "PathFileType\t4\t(X/Y/Z)\twalk.trc\n"
                       "DataRate\tCameraRate\tNumFrames\tNumMarkers\tUnits\tOrigDataRate\tOrigDataStartFrame\t"
                       "OrigNumFrames\n";
    text += "30.00\t30.00\t" + std::to_string(kFrames) + "\t2\tmm\t30.00\t" + std::to_string(kFirstFrame + 1) + "\t" +
            std::to_string(kFrames) + "\n";
    text += "Frame#\tTime\tLFHD\t\t\tRFHD\t\t\t\n\t\tX1\tY1\tZ1\tX2\tY2\tZ2\n\n";
    char field[48];
    for (int f = 0; f < kFrames; ++f) {
        std::snprintf(field, sizeof(field), "%d\t%.3f", kFirstFrame + 1 + f, (kFirstFrame + f) / kRate);
        text += field;
        for (int m = 0; m < 2; ++m) {
            if (Occluded(f, m)) {
                text += "\t\t\t";
                continue;
            }
            for (int axis = 0; axis < 3; ++axis) {
                std::snprintf(field, sizeof(field), "\t%g", Coordinate(f, m, axis));
                text += field;
            }
        }
        text += "\n";
    }
    return text;
}

FilePoint C3dPoint(int frame, int index)
{
    return {static_cast<float>(Coordinate(frame, index, 0)), static_cast<float>(Coordinate(frame, index, 1)),
            static_cast<float>(Coordinate(frame, index, 2)), !Occluded(frame, index)};
}

std::string C3dBytes()
{
    MarkerFileSpec spec;
    spec.frames = kFrames;
    spec.first = kFirstFrame;
    spec.rate = static_cast<float>(kRate);
    spec.labels = {"LFHD", "RFHD"};
    spec.point = C3dPoint;
    const Bytes bytes = EncodeMarkerFile(spec);
    return std::string(bytes.begin(), bytes.end());
}

// One marker file as a user has it.
struct OcclusionCase
{
    const char* file;
    std::function<std::string()> contents;
    const char* segment;
    double firstSeconds; // the time of the file's first frame
};

class MarkerOcclusionTest : public MarkerSceneTest
{
protected:
    // The segment the import of path made in scene.
    VykNode* ImportSegment(const std::string& path, VykScene* scene, const char* segment)
    {
        EXPECT_TRUE(Import(path, scene)) << mStatus.GetErrorString();
        return FindNode(scene->GetRootNode(), segment);
    }

    // The occlusion curve of the first marker below segment evaluates, at
    // each frame's time and until the next frame, to that frame's occlusion.
    void ExpectFileOcclusion(VykScene* scene, VykNode* segment, const std::string& take, double firstSeconds)
    {
        ASSERT_NE(segment, nullptr);
        ASSERT_GE(segment->GetChildCount(), 2);
        VykAnimStack* stack = scene->FindAnimStack(take.c_str());
        ASSERT_NE(stack, nullptr);
        for (int m = 0; m < 2; ++m) {
            VykMarker* marker = segment->GetChild(m)->GetMarker();
            ASSERT_NE(marker, nullptr);
            KFCurve* curve = MarkerChannel(marker->GetOcclusionProperty(), stack->GetLayer(0), nullptr);
            ASSERT_NE(curve, nullptr);
            for (int f = 0; f < kFrames; ++f) {
                VykTime at, within;
                at.SetSecondDouble(firstSeconds + f / kRate);
                within.SetSecondDouble(firstSeconds + (f + 0.5) / kRate);
                const float expected = Occluded(f, m) ? 1.0f : 0.0f;
                EXPECT_EQ(curve->Evaluate(at), expected) << "marker " << m << " frame " << f;
                EXPECT_EQ(curve->Evaluate(within), expected) << "marker " << m << " within frame " << f;
            }
        }
    }
};

TEST_F(MarkerOcclusionTest, EachFramesOcclusionIsHeldFromItsOwnFrameTime)
{
    const OcclusionCase cases[] = {
        {"walk.aoa", AoaText, "AOA:optical", 0.0},
        {"walk.mcd", AoaText, "MCD:optical", 0.0},
        {"walk.trc", TrcText, "TRC:optical", kFirstFrame / kRate},
        {"walk.c3d", C3dBytes, "C3D:optical", kFirstFrame / kRate},
    };
    for (const OcclusionCase& c : cases) {
        SCOPED_TRACE(c.file);
        VykScene* scene = VykScene::Create(mManager, c.file);
        VykNode* segment = ImportSegment(mFolder.WriteFile(c.file, c.contents()), scene, c.segment);
        ExpectFileOcclusion(scene, segment, "walk", c.firstSeconds);
    }
}

// A file exported from the import of a marker file and imported again.
struct TripCase
{
    OcclusionCase source;
    const char* exported;
    const char* segment;
};

TEST_F(MarkerOcclusionTest, RoundTripsBetweenC3dAndTrcKeepTheOccludedFrames)
{
    const double first = kFirstFrame / kRate;
    const TripCase trips[] = {
        {{"walk.c3d", C3dBytes, "C3D:optical", first}, "again.trc", "TRC:optical"},
        {{"walk.trc", TrcText, "TRC:optical", first}, "again.c3d", "C3D:optical"},
    };
    for (const TripCase& trip : trips) {
        SCOPED_TRACE(std::string(trip.source.file) + " to " + trip.exported);
        VykScene* source = VykScene::Create(mManager, "source");
        VykNode* segment =
            ImportSegment(mFolder.WriteFile(trip.source.file, trip.source.contents()), source, trip.source.segment);
        ASSERT_NE(segment, nullptr);
        SelectChildren(segment);
        // The range a user asks for: the file's frames at their own times.
        const std::string out = mFolder.PathOf(trip.exported);
        ASSERT_TRUE(Export(
            out, true, [&](VykIOSettings& s) { SetExportRange(s, trip.source.firstSeconds, kFrames, kRate); }, source))
            << mStatus.GetErrorString();
        VykScene* again = VykScene::Create(mManager, "again");
        ExpectFileOcclusion(again, ImportSegment(out, again, trip.segment), "again", trip.source.firstSeconds);
    }
}

} // namespace vyk_marker_occlusion_test
