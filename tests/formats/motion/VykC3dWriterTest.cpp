// Written C3D files checked by the test's own decoder: header words, the
// parameter section, labels and points in both storage forms; the range
// refusals; and a round trip of a test-encoded file.
#include "tests/formats/motion/VykC3dTestEncoder.h"
#include "tests/formats/motion/VykMarkerTestSupport.h"
#include "tests/support/VykNamedFailure.h"

#include "vyksdk/formats/motion/VykC3dFile.h"

#include <cmath>
#include <map>

namespace vyk_c3d_writer_test {

using namespace vyk_marker_test;
using namespace vyk_c3d_test;

constexpr const char* kRealFormat = "Export|AdvOptGrp|FileFormat|Motion_Base|MotionC3DRealFormat";

// One record of a written parameter section.
struct DecodedRecord
{
    int id = 0;
    int type = 0;
    std::vector<int> dims; // fastest first, as in the file
    Bytes data;
};

// The records from the section starting at offset at, by name.
std::map<std::string, DecodedRecord> DecodeRecords(const Bytes& b, size_t at)
{
    std::map<std::string, DecodedRecord> records;
    while (at + 2 <= b.size() && b[at] != 0 && b[at + 1] != 0) {
        const int length = std::abs(static_cast<int8_t>(b[at]));
        DecodedRecord record;
        record.id = static_cast<int8_t>(b[at + 1]);
        const std::string name(b.begin() + static_cast<long>(at) + 2, b.begin() + static_cast<long>(at) + 2 + length);
        const size_t offsetAt = at + 2 + length;
        const int offset = DecodeWord(b, offsetAt);
        if (record.id > 0) {
            size_t p = offsetAt + 2;
            record.type = b[p++];
            const int ndims = b[p++];
            size_t count = 1;
            for (int d = 0; d < ndims; ++d) {
                record.dims.push_back(b[p++]);
                count *= record.dims.back();
            }
            const size_t size = record.type == 255 ? 1 : record.type;
            record.data.assign(b.begin() + static_cast<long>(p), b.begin() + static_cast<long>(p + count * size));
        }
        records[name] = record;
        at = offsetAt + offset;
    }
    return records;
}

class C3dWriterTest : public MarkerSceneTest
{
protected:
    // A segment with one selected marker "Actor1:LFHD" at (1.5, 2, -3) cm,
    // occluded from frame 2 (1/60 s) on, a second one "RKNE" far away, and
    // an unselected one.
    void BuildScene(double far = 40.0)
    {
        BuildMarkerScene(mManager, mScene, "C3D:optical",
                         {{"Actor1:LFHD", VykDouble3(1.5, 2.0, -3.0), true, true},
                          {"RKNE", VykDouble3(far, 0.0, 0.0), true, false},
                          {"Hidden", VykDouble3(1.5, 2.0, -3.0), false, false}});
    }
    Bytes ReadBytes(const std::string& path)
    {
        const std::string text = ReadText(path);
        return Bytes(text.begin(), text.end());
    }
};

TEST_F(C3dWriterTest, WrittenFileHoldsTheHeaderParametersAndPointsTheDecoderExpects)
{
    struct Form
    {
        const char* behaviour;
        bool optionsStep; // real storage
        float scale;
    };
    for (const Form& form : {Form{"real storage", true, -1.0f}, Form{"integer storage", false, 0.1449f}}) {
        SCOPED_TRACE(form.behaviour);
        mScene->Clear();
        // The second marker lies beyond what the integer form holds.
        BuildScene(1000.0);
        const std::string path = mFolder.PathOf("out.c3d");
        ASSERT_TRUE(Export(path, form.optionsStep, [&](VykIOSettings& s) {
            SetExportRange(s, 0.0, 2, 60.0);
            s.SetBool(kRealFormat, form.optionsStep);
        })) << mStatus.GetErrorString();
        const Bytes b = ReadBytes(path);
        ASSERT_GE(b.size(), 1024u + 32u);
        // Header: the key with the parameter block, counts, scale and rate as DEC reals.
        EXPECT_EQ(b[0], 2);
        EXPECT_EQ(b[1], 0x50);
        EXPECT_EQ(DecodeWord(b, 2), 2);  // points
        EXPECT_EQ(DecodeWord(b, 4), 0);  // analog
        EXPECT_EQ(DecodeWord(b, 6), 0);  // first frame
        EXPECT_EQ(DecodeWord(b, 8), 1);  // last frame
        EXPECT_EQ(DecodeDecReal(b, 12), form.scale);
        const int dataStart = DecodeWord(b, 16);
        EXPECT_EQ(DecodeWord(b, 18), 1); // analog samples per frame
        EXPECT_EQ(DecodeDecReal(b, 20), 60.0f);
        EXPECT_EQ(DecodeWord(b, 298), 12345);
        // The parameter section: its header with the real block count, then the POINT group.
        ASSERT_EQ(dataStart, 3);
        EXPECT_EQ(b.size(), static_cast<size_t>(512 * (dataStart - 1) + 2 * 2 * (form.optionsStep ? 16 : 8)));
        const Bytes head(b.begin() + 512, b.begin() + 516);
        EXPECT_EQ(head, (Bytes{1, 0x50, static_cast<uint8_t>(dataStart - 2), 0x55}));
        const Bytes group(b.begin() + 516, b.begin() + 526);
        EXPECT_EQ(group, (Bytes{5, 0xFF, 'P', 'O', 'I', 'N', 'T', 3, 0, 0}));
        auto records = DecodeRecords(b, 516);
        ASSERT_TRUE(records.count("DATA_START"));
        EXPECT_EQ(DecodeWord(records["DATA_START"].data, 0), dataStart);
        EXPECT_EQ(DecodeWord(records["USED"].data, 0), 2);
        EXPECT_EQ(DecodeWord(records["FRAMES"].data, 0), 2);
        EXPECT_EQ(DecodeDecReal(records["SCALE"].data, 0), form.scale);
        EXPECT_EQ(DecodeDecReal(records["RATE"].data, 0), 60.0f);
        EXPECT_EQ(std::string(records["UNITS"].data.begin(), records["UNITS"].data.end()), "mm  ");
        // Labels: the longest name plus one, padded; descriptions of 32 spaces.
        ASSERT_TRUE(records.count("LABELS"));
        EXPECT_EQ(records["LABELS"].id, 1);
        EXPECT_EQ(records["LABELS"].type, 255);
        EXPECT_EQ(records["LABELS"].dims, (std::vector<int>{5, 2}));
        EXPECT_EQ(std::string(records["LABELS"].data.begin(), records["LABELS"].data.end()), "LFHD RKNE ");
        EXPECT_EQ(records["DESCRIPTIONS"].dims, (std::vector<int>{32, 2}));
        EXPECT_EQ(records["DESCRIPTIONS"].data, Bytes(64, ' '));

        // Points: (-x, z, y) in millimetres; occluded in frame 2.
        const size_t data = 512 * static_cast<size_t>(dataStart - 1);
        const double expected[3] = {-15.0, -30.0, 20.0};
        if (form.optionsStep) {
            for (int frame = 0; frame < 2; ++frame) {
                const size_t at = data + frame * 32;
                for (int c = 0; c < 3; ++c)
                    EXPECT_NEAR(DecodeDecReal(b, at + 4 * c), expected[c], 1e-5);
                EXPECT_EQ(DecodeDecReal(b, at + 12), frame == 0 ? 0.0f : -1.0f);
                EXPECT_EQ(DecodeDecReal(b, at + 16), -10000.0f);
            }
        } else {
            for (int frame = 0; frame < 2; ++frame) {
                const size_t at = data + frame * 16;
                for (int c = 0; c < 3; ++c)
                    EXPECT_EQ(static_cast<int16_t>(DecodeWord(b, at + 2 * c)),
                              static_cast<int16_t>(std::trunc(expected[c] / 0.1449f)));
                EXPECT_EQ(b[at + 6], 0);
                EXPECT_EQ(b[at + 7], frame == 0 ? 0 : 128);
                // 10,000 mm is past the 16-bit words: invalid, not wrapped.
                EXPECT_EQ(DecodeWord(b, at + 8), 0);
                EXPECT_EQ(b[at + 15], 128);
            }
        }
    }
}

TEST_F(C3dWriterTest, RefusesFrameRangesAndMarkerCountsTheHeaderCannotHold)
{
    BuildScene();
    struct Range
    {
        const char* behaviour;
        double start;
        int count;
    };
    const Range ranges[] = {
        {"a negative first frame", -1.0, 2},
        {"a last frame past 65535", 1000.0, 10000},
    };
    for (const Range& r : ranges) {
        SCOPED_TRACE(r.behaviour);
        const std::string path = mFolder.PathOf("range.c3d");
        EXPECT_FALSE(Export(path, false, [&](VykIOSettings& s) { SetExportRange(s, r.start, r.count, 60.0); }));
        EXPECT_TRUE(VykNamesFile(mStatus.GetErrorString(), "Vicon C3D only support frame range [0, 65536]", "range.c3d"));
    }
    // The last frame 65535 is the last one a header holds.
    ASSERT_TRUE(Export(mFolder.PathOf("edge.c3d"), false,
                       [](VykIOSettings& s) { SetExportRange(s, 65534.0 / 60.0, 2, 60.0); }))
        << mStatus.GetErrorString();
    EXPECT_EQ(DecodeWord(ReadBytes(mFolder.PathOf("edge.c3d")), 8), 65535);

    // More markers than the header word holds: nothing is written.
    VykC3dFile file;
    const std::string path = mFolder.PathOf("many.c3d");
    ASSERT_TRUE(file.Open(path.c_str(), "wb"));
    EXPECT_FALSE(file.WriteMarkerHeader(65536, VykTime(0), 1, 60.0, -1.0));
    EXPECT_TRUE(file.WriteMarkerHeader(65535, VykTime(0), 1, 60.0, -1.0));
    file.Close();
    EXPECT_EQ(ReadBytes(path).size(), 512u);
}

FilePoint RoundTripPoint(int frame, int index)
{
    return {index * 100.0f + frame * 7.25f - 33.3f, 1234.5f - frame, -0.125f * frame, !(index == 1 && frame == 2)};
}

TEST_F(C3dWriterTest, RoundTripKeepsNamesCountsRateStartOcclusionAndPositions)
{
    for (const bool real : {true, false}) {
        SCOPED_TRACE(real ? "real storage" : "integer storage");
        MarkerFileSpec spec;
        spec.type = kMips;
        spec.real = real;
        spec.scale = 0.1449f;
        spec.points = 3;
        spec.frames = 5;
        spec.first = 25;
        spec.rate = 120.0f;
        spec.analog = 2;
        spec.labels = {"LFHD", "Left_Knee", "RKNE"};
        spec.point = &RoundTripPoint;
        const Bytes bytes = EncodeMarkerFile(spec);
        VykScene* first = VykScene::Create(mManager, "first");
        ASSERT_TRUE(Import(mFolder.WriteFile("walk.c3d", std::string(bytes.begin(), bytes.end())), first))
            << mStatus.GetErrorString();
        VykNode* segment = first->GetRootNode()->GetChild(0);
        SelectChildren(segment);
        const VykTakeInfo* take = first->FindTakeInfo("walk");
        ASSERT_NE(take, nullptr);
        const double start = take->localTimeSpan.GetStart().GetSecondDouble();
        EXPECT_NEAR(start, 25.0 / 120.0, 1e-6);
        const double rate = mSettings->GetDouble("Import|AdvOptGrp|FileFormat|Motion_Base|MotionFrameRate", 0.0);
        EXPECT_EQ(rate, 120.0);
        // The options step asks for real storage; without it the integer form is written.
        const std::string out = mFolder.PathOf("again.c3d");
        ASSERT_TRUE(Export(
            out, real,
            [&](VykIOSettings& s) {
                SetExportRange(s, start, 5, rate);
                s.SetBool(kRealFormat, real);
            },
            first))
            << mStatus.GetErrorString();

        VykScene* second = VykScene::Create(mManager, "second");
        ASSERT_TRUE(Import(out, second)) << mStatus.GetErrorString();
        VykNode* again = second->GetRootNode()->GetChild(0);
        EXPECT_STREQ(again->GetName(), "C3D:optical");
        EXPECT_EQ(ChildNames(again), (std::vector<std::string>{"LFHD", "Left_Knee", "RKNE"}));
        EXPECT_EQ(mSettings->GetDouble("Import|AdvOptGrp|FileFormat|Motion_Base|MotionFrameRate", 0.0), rate);
        // Real storage keeps single precision; integer storage truncates
        // towards zero, so within one step of 0.1449 mm.
        const auto near = [real](double value) { return real ? 1e-6 * (1 + std::fabs(value)) : 0.01449 + 1e-6; };
        for (int m = 0; m < 3; ++m) {
            const MarkerKeys a = KeysOf(first, segment->GetChild(m), "walk");
            const MarkerKeys b = KeysOf(second, again->GetChild(m), "again");
            ASSERT_EQ(a.times.size(), 5u);
            ASSERT_EQ(b.times.size(), 5u);
            for (size_t i = 0; i < 5; ++i) {
                EXPECT_NEAR(b.times[i], a.times[i], 1e-6);
                EXPECT_NEAR(b.x[i], a.x[i], near(a.x[i]));
                EXPECT_NEAR(b.y[i], a.y[i], near(a.y[i]));
                EXPECT_NEAR(b.z[i], a.z[i], near(a.z[i]));
                EXPECT_EQ(b.occlusion[i], a.occlusion[i]);
            }
        }
        EXPECT_EQ(KeysOf(second, again->GetChild(1), "again").occlusion[2], 1.0);
    }
}

} // namespace vyk_c3d_writer_test
