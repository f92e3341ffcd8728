// C3D files from the test's own encoder through the importer: the three
// processor types and both point forms, units and screen axes, labels over
// several parameters, prefixes, the start with its time code, analog data.
#include "tests/formats/motion/VykC3dTestEncoder.h"
#include "tests/formats/motion/VykMarkerTestSupport.h"

#include <cmath>

namespace vyk_c3d_reader_test {

using namespace vyk_marker_test;
using namespace vyk_c3d_test;

// Point 0 moves along file X; point 1 is not measured in frame 1.
FilePoint MovingPoint(int frame, int index)
{
    if (index == 0)
        return {1.5f + frame, -4.0f, 6.0f, true};
    return {1.0f, 2.0f, 3.0f + frame, frame != 1};
}

class C3dReaderTest : public MarkerSceneTest
{
protected:
    VykNode* Import(const MarkerFileSpec& spec, const char* name = "walk.c3d")
    {
        const Bytes bytes = EncodeMarkerFile(spec);
        mScene->Clear();
        const bool imported =
            MarkerSceneTest::Import(mFolder.WriteFile(name, std::string(bytes.begin(), bytes.end())));
        EXPECT_TRUE(imported) << mStatus.GetErrorString();
        return imported ? FindNode(mScene->GetRootNode(), "C3D:optical") : nullptr;
    }
};

struct PointCase
{
    const char* behaviour;
    Processor type;
    bool real;
    const char* units;
    const char* xScreen;
    double factor; // file units after the scale to centimetres
    // The scene position of the file point (X, Y, Z).
    int sceneOfFile[3]; // 1-based file axis per scene axis, negative when negated
};

TEST_F(C3dReaderTest, PlacesPointsOfEveryProcessorTypeByUnitsAndScreenAxes)
{
    const PointCase cases[] = {
        {"Intel reals in metres", kIntel, true, "m", "", 100.0, {-1, 3, 2}},
        {"DEC reals in millimetres", kDec, true, "mm", "", 0.1, {-1, 3, 2}},
        {"MIPS words in centimetres", kMips, false, "cm", "", 1.0, {-1, 3, 2}},
        {"DEC words in inches", kDec, false, "in", "", 2.54, {-1, 3, 2}},
        {"Intel reals in feet, X_SCREEN +Y", kIntel, true, "ft", "+Y", 30.48, {3, -1, 2}},
        {"MIPS reals, no units, X_SCREEN -Z", kMips, true, "", "-Z", 0.1, {-2, 3, 1}},
    };
    for (const PointCase& c : cases) {
        SCOPED_TRACE(c.behaviour);
        MarkerFileSpec spec;
        spec.type = c.type;
        spec.real = c.real;
        spec.units = c.units;
        spec.xScreen = c.xScreen;
        spec.analog = 3;
        spec.frames = 40; // over several blocks
        spec.labels = {"LFHD", "RFHD"};
        spec.point = &MovingPoint;
        VykNode* segment = Import(spec);
        ASSERT_NE(segment, nullptr);
        ASSERT_EQ(ChildNames(segment), (std::vector<std::string>{"LFHD", "RFHD"}));
        const double scale = c.real ? 1.0 : spec.scale;
        for (int p = 0; p < 2; ++p) {
            const MarkerKeys keys = KeysOf(mScene, segment->GetChild(p), "walk");
            ASSERT_EQ(keys.times.size(), 40u);
            for (int f = 0; f < 40; ++f) {
                // An unmeasured point keeps the position of the frame before.
                const FilePoint point = MovingPoint(p == 1 && f == 1 ? 0 : f, p);
                const double file[3] = {point.x, point.y, point.z};
                const std::vector<double>* scene[3] = {&keys.x, &keys.y, &keys.z};
                for (int axis = 0; axis < 3; ++axis) {
                    const int from = c.sceneOfFile[axis];
                    // The integer form holds whole words.
                    const double value = c.real ? file[std::abs(from) - 1] : std::trunc(file[std::abs(from) - 1]);
                    const double expected = from < 0 ? -value : value;
                    EXPECT_NEAR((*scene[axis])[f], expected * scale * c.factor, 1e-4 * c.factor);
                }
                EXPECT_EQ(keys.occlusion[f], p == 1 && f == 1 ? 1.0 : 0.0);
            }
        }
    }
    // 1.5 metres along file X is 150 cm along scene -x; DEC 1.0 reads as 1.0.
    MarkerFileSpec metres;
    metres.units = "m";
    metres.type = kDec;
    metres.point = &MovingPoint;
    VykNode* segment = Import(metres);
    ASSERT_NE(segment, nullptr);
    EXPECT_EQ(KeysOf(mScene, segment->GetChild(0), "walk").x[0], -150.0);
    EXPECT_EQ(KeysOf(mScene, segment->GetChild(1), "walk").y[0], 300.0);
    EXPECT_EQ(KeysOf(mScene, segment->GetChild(1), "walk").x[0], -100.0);
}

struct LabelCase
{
    const char* behaviour;
    int points;
    int labels;
    bool usesPrefixes;
    const char* first;
    const char* last;
};

TEST_F(C3dReaderTest, NamesComeFromLabelsInFileOrderThenFromTheirIndex)
{
    const LabelCase cases[] = {
        {"300 labels over LABELS and LABELS2", 300, 300, false, "L000", "L299"},
        {"labels for 10 of 20 points", 20, 10, false, "L000", "0019"},
        {"no labels", 3, 0, false, "0000", "0002"},
        {"actor prefixes cut", 2, 2, false, "L000", "L001"},
        {"actor prefixes kept", 2, 2, true, "Actor1_L000", "Actor1_L001"},
    };
    for (const LabelCase& c : cases) {
        SCOPED_TRACE(c.behaviour);
        MarkerFileSpec spec;
        spec.points = c.points;
        spec.frames = 1;
        spec.usesPrefixes = c.usesPrefixes;
        for (int i = 0; i < c.labels; ++i) {
            char label[32];
            std::snprintf(label, sizeof(label), c.points == 2 ? "Actor1:L%03d" : "L%03d", i);
            spec.labels.push_back(label);
        }
        VykNode* segment = Import(spec);
        ASSERT_NE(segment, nullptr);
        const std::vector<std::string> names = ChildNames(segment);
        ASSERT_EQ(names.size(), static_cast<size_t>(c.points));
        EXPECT_EQ(names.front(), c.first);
        EXPECT_EQ(names.back(), c.last);
        if (c.labels == 10) {
            EXPECT_EQ(names[9], "L009");
            EXPECT_EQ(names[10], "0010");
        }
    }
}

TEST_F(C3dReaderTest, StartIsTheFirstFrameOverTheRatePlusTheTimeCode)
{
    MarkerFileSpec spec;
    spec.first = 1;
    spec.rate = 100.0f;
    spec.frames = 4;
    VykNode* segment = Import(spec);
    ASSERT_NE(segment, nullptr);
    // Without an options step every frame is keyed, 1/100 s apart from 0.01 s.
    const MarkerKeys keys = KeysOf(mScene, segment->GetChild(0), "walk");
    ASSERT_EQ(keys.times.size(), 4u);
    for (int i = 0; i < 4; ++i)
        EXPECT_NEAR(keys.times[i], 0.01 + 0.01 * i, 1e-6);
    EXPECT_EQ(mSettings->GetDouble("Import|AdvOptGrp|FileFormat|Motion_Base|MotionFrameRate", 0.0), 100.0);

    // TIMECODES 0:00:02 and 3 frames of the global time mode, its first word
    // across a block end.
    spec.timecodes = {0, 0, 2, 3, 0};
    segment = Import(spec);
    ASSERT_NE(segment, nullptr);
    VykTime code;
    code.SetTime(0, 0, 2, 3);
    const MarkerKeys coded = KeysOf(mScene, segment->GetChild(0), "walk");
    ASSERT_EQ(coded.times.size(), 4u);
    EXPECT_NEAR(coded.times[0], 0.01 + code.GetSecondDouble(), 1e-6);
    const VykTakeInfo* take = mScene->FindTakeInfo("walk");
    ASSERT_NE(take, nullptr);
    EXPECT_NEAR(take->localTimeSpan.GetStart().GetSecondDouble(), 0.01 + code.GetSecondDouble(), 1e-6);
}

// The last UNITS record of the POINT group gives the units: records before
// it are replaced, not compounded.
TEST_F(C3dReaderTest, ARepeatedUnitsRecordReplacesTheOneBefore)
{
    struct Case
    {
        const char* units;
        std::vector<std::string> more;
        double factor; // file units to centimetres
    };
    const Case cases[] = {
        {"m", {"m"}, 100.0},
        {"cm", {"mm"}, 0.1},
        {"mm", {"ft", "in"}, 2.54},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.units);
        MarkerFileSpec spec;
        spec.units = c.units;
        spec.moreUnits = c.more;
        spec.point = &MovingPoint;
        VykNode* segment = Import(spec);
        ASSERT_NE(segment, nullptr);
        // File X of point 0 is 1.5 in frame 0; it lies along scene -x.
        EXPECT_NEAR(KeysOf(mScene, segment->GetChild(0), "walk").x[0], -1.5 * c.factor, 1e-4 * c.factor);
    }
}

// The coordinate point 1 has in frame 1 (the others are as MovingPoint's).
float gStrayCoordinate = 0.0f;

FilePoint PointWithStrayCoordinate(int frame, int index)
{
    FilePoint point = MovingPoint(frame, index);
    point.valid = true;
    if (index == 1 && frame == 1)
        point.y = gStrayCoordinate;
    return point;
}

// A real point with a coordinate that is no number reads as not measured:
// it keeps the position of the frame before, and no key holds the value.
TEST_F(C3dReaderTest, RealPointsWithCoordinatesThatAreNoNumberAreNotMeasured)
{
    const float strays[] = {std::nanf(""), INFINITY, -INFINITY};
    for (Processor type : {kIntel, kMips}) {
        for (float stray : strays) {
            SCOPED_TRACE(testing::Message() << "type " << int(type) << ", coordinate " << stray);
            gStrayCoordinate = stray;
            MarkerFileSpec spec;
            spec.type = type;
            spec.frames = 3;
            spec.point = &PointWithStrayCoordinate;
            VykNode* segment = Import(spec);
            ASSERT_NE(segment, nullptr);
            const MarkerKeys keys = KeysOf(mScene, segment->GetChild(1), "walk");
            ASSERT_EQ(keys.times.size(), 3u);
            EXPECT_EQ(keys.occlusion, (std::vector<double>{0.0, 1.0, 0.0}));
            const std::vector<double>* axes[3] = {&keys.x, &keys.y, &keys.z};
            for (const std::vector<double>* axis : axes) {
                for (double value : *axis)
                    EXPECT_TRUE(std::isfinite(value));
                EXPECT_EQ((*axis)[1], (*axis)[0]);
            }
        }
    }
}

} // namespace vyk_c3d_reader_test
