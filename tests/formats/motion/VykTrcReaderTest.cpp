/*
 * Writes small TRC marker files from text, imports them through the shared fixture, and checks the
 * nodes, keys, occlusion values and take that come out. TrcHeader supplies the first three lines
 * and each test adds the column lines and frame rows, so the counts in the header can differ from
 * what the rows hold. The keys of a marker are read back from its node with KeysOf under the take
 * name walk. Tests may swap or reuse the fixture's mScene between imports.
 */
#include "tests/formats/motion/VykMarkerTestSupport.h"
#include "tests/support/VykNamedFailure.h"

#include "vyksdk/kernel/VykCriteria.h"

#include <cmath>

namespace vyk_trc_reader_test {

using namespace vyk_marker_test;

// The rate is fixed at 100 Hz, so a frame lasts 0.01 s in the expected times. Version 4 adds three
// titles and three values, which have to stay in step; startFrame goes into those alone and has no
// effect with version 3. Version 4 in mm with 3 frames, 2 markers and start 101 ends in 3 2 mm
// 100.00 101 3.
std::string TrcHeader(int version, const char* units, int frames, int markers, int startFrame = 1)
{
    std::string text = "PathFileType\t" + std::to_string(version) + "\t(X/Y/Z)\twalk.trc\n";
    text += "DataRate\tCameraRate\tNumFrames\tNumMarkers\tUnits";
    text += version == 4 ? "\tOrigDataRate\tOrigDataStartFrame\tOrigNumFrames\n" : "\n";
    text += "100.00\t100.00\t" + std::to_string(frames) + "\t" + std::to_string(markers) + "\t" + units;
    if (version == 4)
        text += "\t100.00\t" + std::to_string(startFrame) + "\t" + std::to_string(frames);
    return text + "\n";
}

// Two markers over three frames: the first empty in frame 2, the second
// missing its y in frame 3.
const std::string kTwoMarkerFrames = "Frame#\tTime\tLeft Knee\t\t\tLFHD\t\t\t\n"
                                     "\t\tX1\tY1\tZ1\tX2\tY2\tZ2\n"
                                     "\n"
                                     "101\t1.000\t10\t20\t30\t1\t2\t3\n"
                                     "102\t1.010\t\t\t\t4\t5\t6\n"
                                     "103\t1.020\t11\t21\t31\t7\t\t9 \n";

class TrcReaderTest : public MarkerSceneTest
{
protected:
    // Looks the node up again in mScene at each call, so it follows a swapped scene. It finds
    // nothing once optical segments are turned off, as the node is then named TRC:reference.
    VykNode* Segment() { return FindNode(mScene->GetRootNode(), "TRC:optical"); }
};

struct TrcHeaderCase
{
    const char* behaviour;
    int version;
    const char* units;
    int startFrame;
    // Follows from the header alone: (101 - 1) / 100 Hz = 1.0. The Time column of the rows begins
    // at 1.000 in every case, yet the cases with start frame 1 expect 0.
    double start; // seconds
    double scale; // file units to centimetres
};

TEST_F(TrcReaderTest, ReadsBothVersionsAndEveryUnitWithEveryFrameKeyed)
{
    const TrcHeaderCase cases[] = {
        {"version 3 starts at 0, metres", 3, "m", 1, 0.0, 100.0},
        {"version 4 starts at frame 101 of 100 Hz, millimetres", 4, "mm", 101, 1.0, 0.1},
        {"centimetres", 4, "cm", 1, 0.0, 1.0},
    };
    for (const TrcHeaderCase& c : cases) {
        SCOPED_TRACE(c.behaviour);
        VykScene* scene = VykScene::Create(mManager, "s");
        const std::string path = mFolder.WriteFile("walk.trc", TrcHeader(c.version, c.units, 3, 2, c.startFrame) +
                                                                   kTwoMarkerFrames);
        ASSERT_TRUE(Import(path, scene)) << mStatus.GetErrorString();
        VykNode* segment = FindNode(scene->GetRootNode(), "TRC:optical");
        ASSERT_NE(segment, nullptr);
        EXPECT_EQ(ChildNames(segment), (std::vector<std::string>{"Left_Knee", "LFHD"}));
        const MarkerKeys knee = KeysOf(scene, segment->GetChild(0), "walk");
        const MarkerKeys head = KeysOf(scene, segment->GetChild(1), "walk");
        ASSERT_EQ(knee.times.size(), 3u);
        ASSERT_EQ(head.occlusion.size(), 3u);
        EXPECT_TRUE(knee.keyKindsAsImported && head.keyKindsAsImported);
        for (int i = 0; i < 3; ++i)
            EXPECT_NEAR(knee.times[i], c.start + 0.01 * i, 1e-9);
        // Occluded values keep the last measured position.
        const double kneeX[] = {10, 10, 11}, headY[] = {2, 5, 5}, headZ[] = {3, 6, 6};
        // 1 marks an occluded frame. The head lacks only its y in frame 3, but the whole marker
        // counts as occluded: z stays at 6 and the 9 in the file is dropped.
        const double kneeOcclusion[] = {0, 1, 0}, headOcclusion[] = {0, 0, 1};
        for (int i = 0; i < 3; ++i) {
            // The tolerance grows with the unit, so it is the same 0.0001 in file units for metres
            // and millimetres.
            EXPECT_NEAR(knee.x[i], kneeX[i] * c.scale, 1e-4 * c.scale);
            EXPECT_NEAR(head.y[i], headY[i] * c.scale, 1e-4 * c.scale);
            EXPECT_NEAR(head.z[i], headZ[i] * c.scale, 1e-4 * c.scale);
            EXPECT_EQ(knee.occlusion[i], kneeOcclusion[i]);
            EXPECT_EQ(head.occlusion[i], headOcclusion[i]);
        }
        VykTakeInfo* take = scene->FindTakeInfo("walk");
        ASSERT_NE(take, nullptr);
        EXPECT_NEAR(take->localTimeSpan.GetStart().GetSecondDouble(), c.start, 1e-9);
        // Three frames span two steps, so the take stops on the last key, at 1.02 s for the start
        // of 1.0 s.
        EXPECT_NEAR(take->localTimeSpan.GetStop().GetSecondDouble(), c.start + 0.02, 1e-9);
    }
}

TEST_F(TrcReaderTest, OptionsChangedAfterTheOptionsStepApply)
{
    // The options step turns carrying and optical segments on: the test
    // turns them off after it and narrows the frame range.
    const std::string path = mFolder.WriteFile("walk.trc", TrcHeader(4, "mm", 3, 2) + kTwoMarkerFrames);
    // Reads mScene when called, so the swap below redirects it. A failed first step skips Import
    // but still destroys the importer.
    const auto import = [&](int frames) {
        VykImporter* importer = VykImporter::Create(mManager, "importer");
        bool imported = importer->Initialize(path.c_str(), -1, mSettings) && importer->GetImportOptions(true);
        mSettings->SetBool("Import|AdvOptGrp|FileFormat|Motion_Base|MotionSetOccludedToLastValidPos", false);
        mSettings->SetBool("Import|AdvOptGrp|FileFormat|Motion_Base|MotionAsOpticalSegments", false);
        mSettings->SetInt("Import|AdvOptGrp|FileFormat|Motion_Base|MotionFrameCount", frames);
        imported = imported && importer->Import(mScene);
        importer->Destroy();
        return imported;
    };
    ASSERT_TRUE(import(2));
    VykNode* segment = FindNode(mScene->GetRootNode(), "TRC:reference");
    ASSERT_NE(segment, nullptr);
    const MarkerKeys knee = KeysOf(mScene, segment->GetChild(0), "walk");
    ASSERT_EQ(knee.x.size(), 2u);
    // With carrying off, the empty frame 2 is keyed at the origin; carried, it would hold 10 mm,
    // that is 1.0.
    EXPECT_EQ(knee.x[1], 0.0);
    EXPECT_EQ(knee.occlusion[1], 1.0);

    // No frames: the nodes without keys and a take of one instant. A second
    // import of the file goes into the same stack.
    VykScene* scene = mScene;
    mScene = VykScene::Create(mManager, "empty");
    ASSERT_TRUE(import(0));
    VykNode* empty = mScene->GetRootNode()->GetChild(0);
    EXPECT_EQ(ChildNames(empty), (std::vector<std::string>{"Left_Knee", "LFHD"}));
    EXPECT_TRUE(KeysOf(mScene, empty->GetChild(0), "walk").x.empty());
    const VykTakeInfo* take = mScene->FindTakeInfo("walk");
    ASSERT_NE(take, nullptr);
    EXPECT_EQ(take->localTimeSpan.GetStart(), take->localTimeSpan.GetStop());
    mScene = scene;
    ASSERT_TRUE(import(3));
    EXPECT_EQ(mScene->GetMemberCount(VykCriteria::ObjectType(VykAnimStack::ClassId)), 1);
    // The last import adds a second top node beside the first, hence child 1, and all three frames
    // are back.
    EXPECT_EQ(KeysOf(mScene, mScene->GetRootNode()->GetChild(1)->GetChild(0), "walk").x.size(), 3u);
}

TEST_F(TrcReaderTest, RefusesAUnitOtherThanMetricOnes)
{
    EXPECT_FALSE(ImportText(TrcHeader(4, "inch", 3, 2) + kTwoMarkerFrames, "walk.trc"));
    EXPECT_TRUE(VykNamesFile(mStatus.GetErrorString(), kCorrupted, "walk.trc"));
    EXPECT_EQ(mScene->GetRootNode()->GetChildCount(), 0);
}

TEST_F(TrcReaderTest, ReadsUnnamedColumnsNamesOverTwoLinesExtraColumnsAndCrLf)
{
    // The header declares four markers, the first row holds five triples and the second four. Both
    // the name line and the axis line are broken before the fourth column.
    std::string text = TrcHeader(3, "mm", 2, 4) +
                       "Frame#\tTime\tA\t\t\tB\t\t\tC\t\t\n"
                       "Unnamed3\t\t\t\n"
                       "\t\tX1\tY1\tZ1\tX2\tY2\tZ2\tX3\tY3\tZ3\n"
                       "X4\tY4\tZ4\n"
                       "1\t0.00\t1\t1\t1\t2\t2\t2\t3\t3\t3\t4\t4\t4\t5\t5\t5\n"
                       "2\t0.01\t1\t1\t1\t2\t2\t2\t3\t3\t3\t4\t4\t4\n";
    std::string crlf;
    for (char c : text)
        crlf += c == '\n' ? std::string("\r\n") : std::string(1, c);
    ASSERT_TRUE(ImportText(crlf, "walk.trc")) << mStatus.GetErrorString();
    // The fourth column does not keep its text Unnamed3: like the nameless fifth, it is named by
    // its place counted from 1.
    EXPECT_EQ(ChildNames(Segment()), (std::vector<std::string>{"A", "B", "C", "*Unnamed_4", "*Unnamed_5"}));
    const MarkerKeys fourth = KeysOf(mScene, Segment()->GetChild(3), "walk");
    const MarkerKeys extra = KeysOf(mScene, Segment()->GetChild(4), "walk");
    ASSERT_EQ(fourth.x.size(), 2u);
    ASSERT_EQ(extra.x.size(), 2u);
    // This is the last value before a carriage return in the text, so it also shows that the line
    // end does not spoil a number: 4 mm is 0.4 cm.
    EXPECT_NEAR(fourth.z[1], 0.4, 1e-6);
    EXPECT_EQ(fourth.occlusion[1], 0.0);
    // The extra column's frame without it is keyed at the origin, occluded.
    EXPECT_NEAR(extra.x[0], 0.5, 1e-6);
    EXPECT_EQ(extra.x[1], 0.0);
    EXPECT_EQ(extra.occlusion[1], 1.0);
}

TEST_F(TrcReaderTest, KeysFramesOverManyKeyBlocksCarryingAcrossThem)
{
    // 400 frames of A (i, 2i, 3i) and B (100 + i, 5, 6), past several key
    // blocks and reading chunks: A is empty in frames 41, 42, 167 and 168,
    // an extra column appears in frame 350 only, and frame 380 holds A alone.
    constexpr int kFrames = 400;
    const auto empty = [](int i) { return i == 41 || i == 42 || i == 167 || i == 168; };
    std::string text = TrcHeader(3, "cm", kFrames, 2) +
                       "Frame#\tTime\tA\t\t\tB\t\t\t\n\t\tX1\tY1\tZ1\tX2\tY2\tZ2\n\n";
    for (int i = 0; i < kFrames; ++i) {
        text += std::to_string(i + 1) + "\t" + std::to_string(i * 0.01);
        if (empty(i))
            text += "\t\t\t";
        else
            text += "\t" + std::to_string(i) + "\t" + std::to_string(2 * i) + "\t" + std::to_string(3 * i);
        if (i != 380)
            text += "\t" + std::to_string(100 + i) + "\t5\t6";
        if (i == 350)
            text += "\t7\t8\t9";
        text += "\n";
    }
    ASSERT_TRUE(ImportText(text, "walk.trc")) << mStatus.GetErrorString();
    EXPECT_EQ(ChildNames(Segment()), (std::vector<std::string>{"A", "B", "*Unnamed_3"}));
    const MarkerKeys a = KeysOf(mScene, Segment()->GetChild(0), "walk");
    const MarkerKeys b = KeysOf(mScene, Segment()->GetChild(1), "walk");
    const MarkerKeys extra = KeysOf(mScene, Segment()->GetChild(2), "walk");
    for (const MarkerKeys* keys : {&a, &b, &extra}) {
        // The extra column turns up at frame 350, but needs a key for each frame before and after
        // as well.
        ASSERT_EQ(keys->times.size(), size_t{kFrames});
        ASSERT_EQ(keys->occlusion.size(), size_t{kFrames});
        EXPECT_TRUE(keys->keyKindsAsImported);
    }
    for (int i = 0; i < kFrames; ++i) {
        SCOPED_TRACE(i);
        EXPECT_NEAR(a.times[i], 0.01 * i, 1e-9);
        // An empty frame keeps the position of the last frame A was seen in.
        const int seen = i == 41 || i == 42 ? 40 : i == 167 || i == 168 ? 166 : i;
        // Exact comparison works because centimetres need no scaling and the values are whole
        // numbers. At i = 168, seen is 166, so x is 166 and z is 498.
        EXPECT_EQ(a.x[i], seen);
        EXPECT_EQ(a.z[i], 3 * seen);
        EXPECT_EQ(a.occlusion[i], empty(i) ? 1.0 : 0.0);
        // Columns missing from the end of a row are not carried as blank cells are: B falls to 0
        // at 380 instead of keeping 479 from the frame before.
        EXPECT_EQ(b.x[i], i == 380 ? 0.0 : 100 + i);
        EXPECT_EQ(b.occlusion[i], i == 380 ? 1.0 : 0.0);
        // For the same reason y is 8 at 350 and 0 again at 351.
        EXPECT_EQ(extra.y[i], i == 350 ? 8.0 : 0.0);
        EXPECT_EQ(extra.occlusion[i], i == 350 ? 0.0 : 1.0);
    }
}

TEST_F(TrcReaderTest, RenamesDuplicatesOrFailsLeavingTheSceneUnchanged)
{
    const std::string text = TrcHeader(3, "mm", 1, 2) +
                             "Frame#\tTime\tLFHD\t\t\tLFHD\t\t\t\n\t\tX1\tY1\tZ1\tX2\tY2\tZ2\n"
                             "1\t0.0\t1\t2\t3\t4\t5\t6\n";
    ASSERT_TRUE(ImportText(text, "walk.trc"));
    EXPECT_EQ(ChildNames(Segment()), (std::vector<std::string>{"LFHD", "LFHD 1"}));

    VykScene* scene = VykScene::Create(mManager, "other");
    // Counted after the new scene is created, so that the scene is not taken for something the
    // failed import left behind.
    const int objects = mManager->GetObjectCount();
    mSettings->SetBool("Import|AdvOptGrp|FileFormat|Motion_Base|MotionRenameDuplicateNames", false);
    const std::string path = mFolder.WriteFile("walk.trc", text);
    EXPECT_FALSE(Import(path, scene));
    EXPECT_EQ(mStatus.GetErrorString(), std::string(kCorrupted) + ": " + path);
    EXPECT_EQ(scene->GetRootNode()->GetChildCount(), 0);
    EXPECT_EQ(mManager->GetObjectCount(), objects);
}

TEST_F(TrcReaderTest, KeysFollowTheFileRateNotAnEarlierImportsTimeMode)
{
    // An AOA file at 60 Hz leaves its time mode; the TRC file at 100 Hz follows.
    ASSERT_TRUE(ImportText("frames = 2 markers = 1 Hz = 60\n1 2 3\n1 2 3\n", "first.aoa"));
    ASSERT_TRUE(ImportText(TrcHeader(3, "mm", 3, 2) + kTwoMarkerFrames, "walk.trc"));
    const MarkerKeys knee = KeysOf(mScene, Segment()->GetChild(0), "walk");
    ASSERT_EQ(knee.times.size(), 3u);
    // Two steps at 100 Hz make 0.02 s; at the 60 Hz of the first file they would make about 0.033
    // s.
    EXPECT_NEAR(knee.times[2], 0.02, 1e-9);
}

} // namespace vyk_trc_reader_test
