// AMC motion files over an ASF skeleton: the header scan, frames against the
// test's own kinematics, damaged input and the header written.
#include "vyksdk/formats/VykFormatsStartup.h"
#include "vyksdk/scene/animation/VykAnimCurve.h"
#include "vyksdk/io/VykIOSettings.h"
#include "vyksdk/formats/motion/VykAmcFile.h"
#include "vyksdk/formats/motion/VykAsfFile.h"
#include "vyksdk/formats/motion/VykAsfSkeleton.h"
#include "vyksdk/scene/nodes/VykNode.h"
#include "vyksdk/scene/document/VykScene.h"
#include "vyksdk/kernel/VykManager.h"

#include "VykAcclaimTestData.h"
#include "VykBvhTestSupport.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace vyk_amc_file_test {

using vyk_acclaim_test::CollectMessage;
using vyk_acclaim_test::gMessages;
using vyk_acclaim_test::kLegAsf;
using vyk_bvh_test::AxisRotation;
using vyk_bvh_test::FindNode;
using vyk_bvh_test::Mat3;
using vyk_bvh_test::Multiply;



// Root channels per frame: x y z translation in file length units, then rotation about X, Y and Z
// in degrees. The kinematics test picks them by column, scaling 0-2 to centimetres and turning by
// 3-5.
const std::vector<std::vector<double>> kRoot = {{1, 2, 3, 10, 20, 30}, {1.5, 2, 3, 12, 18, 33}, {2, 2.5, 3, 14, 16, 36}};
const std::vector<std::vector<double>> kHip = {{5, 10, 15}, {7, 9, 20}, {9, 8, 25}};
const std::vector<double> kKnee = {30, 40, 50};

// Puts three frames after the header, each a number from 1 up and one line per bone, so frame 1
// has "root 1.000000 2.000000 3.000000" and so on. A header passed in must end with a newline, or
// the first frame number would join its last line.
std::string LegAmc(const std::string& header = ":FULLY-SPECIFIED\n:DEGREES\n")
{
    std::string text = header;
    for (size_t f = 0; f < 3; ++f) {
        text += std::to_string(f + 1) + "\nroot";
        for (double v : kRoot[f])
            text += " " + std::to_string(v);
        text += "\nhip";
        for (double v : kHip[f])
            text += " " + std::to_string(v);
        text += "\nknee " + std::to_string(kKnee[f]) + "\n";
    }
    return text;
}

// Gives each test its own manager, scene, import settings and temporary folder. The skeleton is
// read first and the motion second, because the motion's curves are kept on the skeleton's bones.
class AmcFile : public ::testing::Test
{
protected:
    void SetUp() override
    {
        gMessages.clear();
        mManager = VykManager::Create(VykFormatsKernelRoles());
        mScene = VykScene::Create(mManager, "scene");
        mSettings = VykIOSettings::Create(mManager, "IOSRoot");
        mSettings->GetImportMotionSettings().Init(0);
    }
    void TearDown() override { mManager->Destroy(); }

    // The one flag feeds both the translation and the rotation argument. ReadMotion and
    // CreateNodes need the same value, so that skeleton, curves and nodes agree on where the rest
    // pose is kept.
    bool ReadSkeleton(VykAsfSkeleton& skeleton, bool base = false)
    {
        VykAsfFile file(false);
        return file.Open(mFolder.WriteFile("leg.asf", kLegAsf).c_str(), "r") &&
               file.Read(&skeleton, false, base, base);
    }
    bool ReadMotion(VykAsfSkeleton& skeleton, const std::string& text, bool header, bool base = false)
    {
        VykAmcFile file(true);
        file.SetErrorCallback(&CollectMessage);
        file.SetSettings(mSettings);
        if (!file.Open(mFolder.WriteFile("leg.amc", text).c_str(), "r"))
            return false;
        if (header && !file.ReadHeader())
            return false;
        return file.Read(mScene, &skeleton, base, base);
    }

    VykManager* mManager = nullptr;
    VykScene* mScene = nullptr;
    VykIOSettings* mSettings = nullptr;
    VykTestTempFolder mFolder{"vyk-amc"};
};

// Works out the leg's joint positions with plain matrices and compares them with the nodes' global
// translations. The expected numbers do not depend on base, so both ways of keeping the rest pose
// must give the same motion.
TEST_F(AmcFile, FramesMatchTheTestsKinematics)
{
    for (bool base : {false, true}) {
        SCOPED_TRACE(base ? "base in offsets" : "base in values");
        // The second pass makes nodes with the same names, so without clearing FindNode could
        // return those of the first pass.
        mScene->Clear();
        ASSERT_TRUE(mScene->CreateAnimStackWithLayer("take"));
        VykAsfSkeleton skeleton;
        ASSERT_TRUE(ReadSkeleton(skeleton, base));
        // No header scan: the read runs it.
        ASSERT_TRUE(ReadMotion(skeleton, LegAmc(), false, base));
        VykNode* top = skeleton.CreateNodes(mScene, "take", false, base, base);
        mScene->GetRootNode()->AddChild(top);
        VykTime period;
        mSettings->GetImportMotionSettings().GetFramePeriod(period);
        const double cm = 2.54;
        for (int f = 0; f < 3; ++f) {
            // The frame numbered 1 in the text is expected at time 0: the index gives the time,
            // not the written number.
            const VykTime time(period.Get() * f);
            const Mat3 root = Multiply(Multiply(AxisRotation(2, kRoot[f][5]), AxisRotation(1, kRoot[f][4])),
                                       AxisRotation(0, kRoot[f][3]));
            const Mat3 hipAxis = AxisRotation(2, 20.0);
            const Mat3 hipAxisInverse = AxisRotation(2, -20.0);
            const Mat3 hipMotion = Multiply(Multiply(AxisRotation(2, kHip[f][2]), AxisRotation(1, kHip[f][1])),
                                            AxisRotation(0, kHip[f][0]));
            // The hip's angles act in a frame turned 20 degrees about Z, so the motion is wrapped
            // in that turn and its inverse. With zero angles the two cancel and the hip just
            // follows the root.
            const Mat3 hip = Multiply(root, Multiply(Multiply(hipAxis, hipMotion), hipAxisInverse));
            const Mat3 knee = Multiply(hip, AxisRotation(0, kKnee[f]));
            const double start[3] = {kRoot[f][0] * cm, kRoot[f][1] * cm, kRoot[f][2] * cm};
            double kneeStart[3], kneeEnd[3];
            for (int i = 0; i < 3; ++i) {
                // Column 1 is where the bone's Y axis points, and the hip bone runs 2 units
                // against it. With no rotation the knee lies 2 * 2.54 = 5.08 cm below the hip.
                kneeStart[i] = start[i] - hip[i][1] * 2 * cm;
                kneeEnd[i] = 0.0;
            }
            for (int i = 0; i < 3; ++i)
                kneeEnd[i] = kneeStart[i] - knee[i][1] * 3 * cm;
            // A node sits at the start of its bone, so the hip is expected at the root's position.
            // Only knee_End shows whether the knee's own rotation is right.
            const struct
            {
                const char* name;
                const double* expected;
            } checks[] = {{"hip", start}, {"knee", kneeStart}, {"knee_End", kneeEnd}};
            for (const auto& check : checks) {
                VykNode* node = FindNode(mScene->GetRootNode(), check.name);
                ASSERT_NE(node, nullptr) << check.name;
                const VykVector4 t = node->EvaluateGlobalTransform(time).GetT();
                for (int i = 0; i < 3; ++i)
                    EXPECT_NEAR(t[i], check.expected[i], 1e-3) << check.name << " frame " << f;
            }
        }
    }
}

// The text holds frames 1 to 25 but the header names 10-19 with both ends included, so the scan
// must report 19 - 10 + 1 = 10 frames.
TEST_F(AmcFile, HeaderScanRangesAndRates)
{
    std::string frames;
    for (int f = 1; f <= 25; ++f)
        frames += std::to_string(f) + "\nroot 0 0 0 0 0 0\n";
    VykAsfSkeleton skeleton;
    ASSERT_TRUE(ReadSkeleton(skeleton));
    ASSERT_TRUE(ReadMotion(skeleton, ":SAMPLES-PER-SECOND 120\n:FRAME-RANGE 10-19\n:DEGREES\n" + frames, true));
    EXPECT_EQ(mSettings->GetInt("Import|AdvOptGrp|FileFormat|Motion_Base|MotionFrameCount", 0), 10);
    EXPECT_EQ(mSettings->GetDouble("Import|AdvOptGrp|FileFormat|Motion_Base|MotionFrameRate", 0.0), 120.0);
    VykTime period;
    mSettings->GetImportMotionSettings().GetFramePeriod(period);
    EXPECT_EQ(mSettings->GetTime("Import|AdvOptGrp|FileFormat|Motion_Base|MotionStart", VykTime(0)).Get(),
              10 * period.Get());
    // Ten keys is an upper bound: the 15 frames outside the range must add none.
    ASSERT_NE(skeleton.root->curves[0], nullptr);
    EXPECT_LE(skeleton.root->curves[0]->GetKeyCount(), 10);
}

TEST_F(AmcFile, DamagedMotionFails)
{
    struct Case
    {
        const char* what;
        std::string text;
        const char* message;
    };
    const Case cases[] = {
        {"first frame indexed", ":FORMAT firstframe-indexed\n1\nroot 0 0 0 0 0 0\n", "Unsupported DOF line format"},
        {"two roots in a frame", "1\nroot 0 0 0 0 0 0\nroot 0 0 0 0 0 0\n", "Unknown bone name (root)"},
        {"unknown bone", "1\nshin 0\n", "Unknown bone name (shin)"},
        {"frame number past int", "1e12\nroot 0 0 0 0 0 0\n", "Bad frame number"},
        {"non-finite value", "1\nroot 0 0 0 nan 0 0\n", "Bad value for bone (root)"},
        {"header at the end", ":DEGREES\n", "Unexpected end of file"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Cleared for each case, so that the last message below belongs to this text and not to
        // the one before.
        gMessages.clear();
        VykAsfSkeleton skeleton;
        ASSERT_TRUE(ReadSkeleton(skeleton));
        EXPECT_FALSE(ReadMotion(skeleton, c.text, false));
        ASSERT_FALSE(gMessages.empty());
        EXPECT_NE(gMessages.back().find(c.message), std::string::npos) << gMessages.back();
    }
}

TEST_F(AmcFile, WritesTheHeaderAndFrameLines)
{
    VykAsfSkeleton skeleton;
    ASSERT_TRUE(ReadSkeleton(skeleton));
    const std::string path = mFolder.PathOf("w.amc");
    {
        VykAmcFile file(false);
        ASSERT_TRUE(file.Open(path.c_str(), "w"));
        file.WriteHeader(&skeleton, true, 120.0, true, 0, 99);
        file.WriteFrame(&skeleton, VykTime(0), 1, nullptr);
    }
    const std::string text = VykTestTempFolder::ReadFile(path);
    // The header is cut at the first "1" that ends a line, meant to be the frame number. That
    // works while no header line ends in 1; a last frame of 101 would cut it short.
    EXPECT_EQ(text.substr(0, text.find("1\n")), ":SAMPLES-PER-SECOND 120\n:FRAME-RANGE 0-99\n:FULLY-SPECIFIED\n:DEGREES\n");
    // Two blanks after each name, one value per DOF entry.
    for (const char* line : {"\nroot  0 0 0 0 0 0\n", "\nhip  0 0 -20\n", "\nknee  0\n"})
        EXPECT_NE(text.find(line), std::string::npos) << line << text;
}

} // namespace vyk_amc_file_test
