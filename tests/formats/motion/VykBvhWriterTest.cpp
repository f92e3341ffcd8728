// BVH files through the exporter: the text written, the error texts, round
// trips through the reader and, when installed, a second reader's view.
#include "VykBvhTestSupport.h"

#include "vyksdk/io/VykMotionFileSettings.h"
#include "vyksdk/scene/nodes/VykSkeleton.h"
#include "vyksdk/scene/document/VykTakeInfo.h"

#include "tests/support/VykTestLocale.h"
#include "tests/support/VykNamedFailure.h"

#include <cstdio>
#include <functional>
#include <optional>
#include <regex>

namespace vyk_bvh_writer_test {

using namespace vyk_bvh_test;

// Scenes are built by hand or imported, exported to BVH in the fixture's folder and judged by the
// text on disk, by the status, by reading the file back into a second scene, or by the assimp
// command line tool. The base fixture supplies the shared scene, manager, status and folder, and
// Export takes a flag and a callback that fills in the settings. Frames makes that callback for a
// frame count and rate, while ExpectSameMotion walks two skeletons side by side. Bones and the
// root selection have to be in place before Export runs.
constexpr const char* kFrameCount = "Export|AdvOptGrp|FileFormat|Motion_Base|MotionFrameCount";
constexpr const char* kStart = "Export|AdvOptGrp|FileFormat|Motion_Base|MotionStart";

class BvhWriter : public BvhSceneTest
{
protected:
    // Gives the new node a limb skeleton attribute and a local translation, then hangs it under
    // parent and returns it, so that calls can be chained from root to leaf. The fourth component
    // of t is dropped.
    VykNode* AddBone(VykNode* parent, const char* name, const VykVector4& t)
    {
        VykNode* node = VykNode::Create(mManager, name);
        VykSkeleton* skeleton = VykSkeleton::Create(mManager, "");
        skeleton->SetSkeletonType(VykSkeleton::eLimbNode);
        node->SetNodeAttribute(skeleton);
        node->GetNodeProperties()[VykNodeProperty::LclTranslation].Set(VykDouble3(t[0], t[1], t[2]));
        parent->AddChild(node);
        return node;
    }
    // Hips (1e-6, 2, -3) > Chest (0, 5, 0) > Head (0, 4, 0), Hips selected.
    void BuildChain()
    {
        // The tiny X shows two number rules at once: GoldenText expects it as 0 in the OFFSET line
        // but as 1e-06 in the frame lines.
        VykNode* hips = AddBone(mScene->GetRootNode(), "Hips", VykVector4(1e-6, 2, -3, 0));
        VykNode* chest = AddBone(hips, "Chest", VykVector4(0, 5, 0, 0));
        AddBone(chest, "Head", VykVector4(0, 4, 0, 0));
        hips->SetSelected(true);
    }
    static auto Frames(int count, double rate)
    {
        // Count and rate are captured by value because the callback runs inside Export, after
        // Frames has returned.
        return [count, rate](VykIOSettings& settings) {
            settings.SetInt(kFrameCount, count);
            settings.SetTime(kStart, VykTime(0));
            settings.GetExportMotionSettings().SetFrameRate(0, rate);
        };
    }
    // Every joint's local transform at every frame, for two scenes.
    void ExpectSameMotion(VykScene* a, VykScene* b, int frames, VykTime period)
    {
        VykNode* rootA = FindNode(a->GetRootNode(), "Hips");
        VykNode* rootB = FindNode(b->GetRootNode(), "Hips");
        ASSERT_NE(rootA, nullptr);
        ASSERT_NE(rootB, nullptr);
        // The vector is a work list: children are appended while the loop runs, which visits both
        // trees level by level. The loop goes by index and copies the pair out, because
        // emplace_back may move the storage and would invalidate iterators and references.
        std::vector<std::pair<VykNode*, VykNode*>> pairs{{rootA, rootB}};
        for (size_t i = 0; i < pairs.size(); ++i) {
            auto [x, y] = pairs[i];
            // This has to stop the walk, not just record a failure, because the child loop below
            // indexes y with x's child count.
            ASSERT_EQ(x->GetChildCount(), y->GetChildCount()) << x->GetName();
            EXPECT_STREQ(x->GetName(), y->GetName());
            for (int c = 0; c < x->GetChildCount(); ++c)
                pairs.emplace_back(x->GetChild(c), y->GetChild(c));
            for (int f = 0; f < frames; ++f) {
                // Frame times are whole multiples of the period's integer tick count, so no
                // rounding error builds up from frame to frame.
                const VykTime time(period.Get() * f);
                // Global transforms are compared, so a wrong offset or rotation in one joint also
                // shows up in the joints below it.
                const VykAffineMatrix ma = x->EvaluateGlobalTransform(time);
                const VykAffineMatrix mb = y->EvaluateGlobalTransform(time);
                // Row 3 is allowed ten times the difference of rows 0 to 2, and the fourth column
                // is not compared.
                for (int r = 0; r < 4; ++r)
                    for (int col = 0; col < 3; ++col)
                        EXPECT_NEAR(ma.GetRow(r)[col], mb.GetRow(r)[col], r == 3 ? 2e-3 : 2e-4)
                            << x->GetName() << " frame " << f;
            }
        }
    }
};

TEST_F(BvhWriter, GoldenText)
{
    BuildChain();
    const std::string optioned = mFolder.PathOf("a.bvh");
    ASSERT_TRUE(Export(optioned, true, Frames(3, 24.0))) << mStatus.GetErrorString();
    // The leaf joint Head stays a joint, ended by a site along its bone axis.
    const std::string frame = "1e-06 2 -3 0 0 0 0 0 0 0 0 0 \n";
    // A frame line holds twelve values: six for Hips, then three rotations each for Chest and
    // Head, whose translations appear in their OFFSET lines alone. The frame time is 1/24 cut to
    // six significant digits, 0.0416667.
    EXPECT_EQ(ReadText(optioned), "HIERARCHY\n"
                                  "ROOT Hips\n"
                                  "{\n"
                                  "  OFFSET 0 2 -3\n"
                                  "  CHANNELS 6 Xposition Yposition Zposition Zrotation Xrotation Yrotation\n"
                                  "  JOINT Chest\n"
                                  "  {\n"
                                  "    OFFSET 0 5 0\n"
                                  "    CHANNELS 3 Zrotation Xrotation Yrotation\n"
                                  "    JOINT Head\n"
                                  "    {\n"
                                  "      OFFSET 0 4 0\n"
                                  "      CHANNELS 3 Zrotation Xrotation Yrotation\n"
                                  "      End Site\n"
                                  "      {\n"
                                  "        OFFSET 0 0 0\n"
                                  "      }\n"
                                  "    }\n"
                                  "  }\n"
                                  "}\n"
                                  "MOTION\n"
                                  "Frames:\t3\n"
                                  "Frame Time:\t0.0416667\n" +
                                      frame + frame + frame);

    // With the options at their defaults every joint has six channels.
    const std::string plain = mFolder.PathOf("b.bvh");
    ASSERT_TRUE(Export(plain, false, [](VykIOSettings& settings) {
        // Frames returns a callback, which is called at once here so that the two flags can be set
        // on top of the usual frame settings.
        Frames(1, 24.0)(settings);
        settings.SetBool("Export|AdvOptGrp|FileFormat|Biovision_BVH|MotionTranslation", true);
        settings.SetBool("Export|AdvOptGrp|FileFormat|Motion_Base|MotionFromGlobalPosition", true);
    }));
    const std::string text = ReadText(plain);
    // The root's CHANNELS line is indented by two spaces, so a match with four can come only from
    // a joint below the root.
    EXPECT_NE(text.find("    CHANNELS 6 Xposition Yposition Zposition Zrotation Xrotation Yrotation\n"),
              std::string::npos);
    // Three joints of six channels give eighteen values. The positions of Chest and Head are their
    // local ones, 0 5 0 and 0 4 0, and the leading line break ties the match to the start of a
    // frame line.
    EXPECT_NE(text.find("\n1e-06 2 -3 0 0 0 0 5 0 0 0 0 0 4 0 0 0 0 \n"), std::string::npos) << text;
}

TEST_F(BvhWriter, ErrorTexts)
{
    // One refused export: build fills an emptied scene, and message is the expected text, with
    // {path} standing where the name of the target file belongs.
    struct Case
    {
        const char* what;
        std::function<void()> build;
        const char* message;
    };
    const Case cases[] = {
        {"two children below the root",
         [this] {
             AddBone(mScene->GetRootNode(), "A", VykVector4())->SetSelected(true);
             AddBone(mScene->GetRootNode(), "B", VykVector4());
         },
         "No skeleton root to write: the scene holds several skeletons and none is selected; select the root node "
         "of the skeleton to write: {path}"},
        {"two skeletons, none selected",
         [this] {
             AddBone(mScene->GetRootNode(), "A", VykVector4());
             AddBone(mScene->GetRootNode(), "B", VykVector4());
         },
         "No skeleton root to write: the scene holds several skeletons and none is selected; select the root node "
         "of the skeleton to write: {path}"},
        {"blank names",
         [this] {
             // A tab counts as a space here just as a blank does, and the message lists both bad
             // names, one to a line, in child order. The valid parent name A is not listed.
             VykNode* a = AddBone(mScene->GetRootNode(), "A", VykVector4());
             a->SetSelected(true);
             AddBone(a, "Left Arm", VykVector4());
             AddBone(a, "Right\tArm", VykVector4());
         },
         "Spaces are not allowed in BVH node names: {path}:\n    Left Arm\n    Right\tArm"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The cases share one scene. Without this, bones of an earlier case would stay below the
        // root and change which error is reported.
        mScene->Clear();
        c.build();
        const std::string path = mFolder.PathOf("e.bvh");
        EXPECT_FALSE(Export(path, true, Frames(1, 30.0)));
        EXPECT_EQ(mStatus.GetCode(), 1);
        EXPECT_EQ(mStatus.GetErrorString(), VykNamedFailure(c.message, path));
    }
}

TEST_F(BvhWriter, RoundTripsKeepNamesTreesAndMotion)
{
    ASSERT_TRUE(ImportText(kTripBvh, "trip.bvh")) << mStatus.GetErrorString();
    FindNode(mScene->GetRootNode(), "Hips")->SetSelected(true);
    VykTime period;
    // The same 30 frames a second are passed to Export below, so the sample times used in the
    // comparison fall on written frames.
    period.SetSecondDouble(1.0 / 30.0);
    for (bool optionsStep : {true, false}) {
        SCOPED_TRACE(optionsStep ? "options step" : "defaults");
        // Separate names keep the second pass from reading a file left by the first one.
        const std::string written = mFolder.PathOf(optionsStep ? "trip_a.bvh" : "trip_b.bvh");
        ASSERT_TRUE(Export(written, optionsStep, Frames(4, 30.0))) << mStatus.GetErrorString();
        VykScene* again = VykScene::Create(mManager, "again");
        ASSERT_TRUE(Import(written, again)) << mStatus.GetErrorString();
        // A fatal assertion inside the helper returns from the helper alone, so the checks on the
        // take still run after a mismatch.
        ExpectSameMotion(mScene, again, 4, period);
        ASSERT_EQ(again->GetTakeInfoCount(), 1);
        // Four frames span three periods, so the take stops at 3/30 = 0.1 seconds and not at 4/30.
        EXPECT_NEAR(again->GetTakeInfo(0)->localTimeSpan.GetStop().GetSecondDouble(), 0.1, 1e-9);
        again->Destroy();
    }
}

TEST_F(BvhWriter, LeafJointStaysAJointWithItsNameAndRotation)
{
    BuildChain();
    VykNode* hand = AddBone(FindNode(mScene->GetRootNode(), "Head"), "Hand", VykVector4(0, 3, 0, 0));
    // The rotation sits on the leaf itself, so it would be lost if the writer reduced that joint
    // to an End Site, which has an offset but no channels.
    hand->GetNodeProperties()[VykNodeProperty::LclRotation].Set(VykDouble3(10, 20, 30));
    const std::string path = mFolder.PathOf("leaf.bvh");
    ASSERT_TRUE(Export(path, true, Frames(2, 30.0))) << mStatus.GetErrorString();
    EXPECT_NE(ReadText(path).find("JOINT Hand\n"), std::string::npos) << ReadText(path);

    VykScene* again = VykScene::Create(mManager, "again");
    ASSERT_TRUE(Import(path, again)) << mStatus.GetErrorString();
    // Head shows that the parent is undisturbed, and Hand carries the 10, 20, 30 rotation through
    // the file and back.
    for (const char* name : {"Head", "Hand"}) {
        VykNode* source = FindNode(mScene->GetRootNode(), name);
        VykNode* read = FindNode(again->GetRootNode(), name);
        ASSERT_NE(read, nullptr) << name;
        const VykAffineMatrix a = source->EvaluateGlobalTransform(VykTime(0));
        const VykAffineMatrix b = read->EvaluateGlobalTransform(VykTime(0));
        for (int r = 0; r < 4; ++r)
            for (int col = 0; col < 3; ++col)
                EXPECT_NEAR(a.GetRow(r)[col], b.GetRow(r)[col], 1e-4) << name << " row " << r;
    }
    again->Destroy();
}

TEST_F(BvhWriter, EndSitesStayEndSites)
{
    // An End Site beside a joint, and one at the end of a chain.
    const std::string hierarchy = "HIERARCHY\nROOT Hips\n{\n  OFFSET 0 0 0\n"
                                  "  CHANNELS 6 Xposition Yposition Zposition Zrotation Xrotation Yrotation\n"
                                  "  JOINT Spine\n  {\n    OFFSET 0 10 0\n"
                                  "    CHANNELS 3 Zrotation Xrotation Yrotation\n"
                                  "    JOINT Head\n    {\n      OFFSET 0 8 1\n"
                                  "      CHANNELS 3 Zrotation Xrotation Yrotation\n"
                                  "      End Site\n      {\n        OFFSET 0 3 0\n      }\n    }\n"
                                  "    End Site\n    {\n      OFFSET 2 0 0\n    }\n  }\n}\n";
    // The same hierarchy string serves as input and as expected output. Each motion row has twelve
    // values: six for Hips and three each for Spine and Head, while the End Sites take none.
    ASSERT_TRUE(ImportText(hierarchy + "MOTION\nFrames: 2\nFrame Time: 0.0333333\n"
                                       "0 0 0 0 0 0 10 0 0 0 5 0\n1 0 0 0 0 0 20 0 0 0 10 0\n",
                           "sites.bvh"))
        << mStatus.GetErrorString();
    FindNode(mScene->GetRootNode(), "Hips")->SetSelected(true);
    const std::string path = mFolder.PathOf("sites_again.bvh");
    ASSERT_TRUE(Export(path, true, Frames(2, 30.0))) << mStatus.GetErrorString();
    const std::string text = ReadText(path);
    // The text is cut before MOTION, so this compares names, nesting, offsets, channels and the
    // order of Head before its sibling site, but not the frame values.
    EXPECT_EQ(text.substr(0, text.find("MOTION\n")), hierarchy);
}

TEST_F(BvhWriter, SameBytesUnderACommaLocale)
{
    const std::string source = kBvhData + "Boxing_Toes.bvh";
    std::string bytes[2];
    for (int pass = 0; pass < 2; ++pass) {
        // The locale object is created in the second pass alone and lives to the end of that pass,
        // so import and export both run under it.
        std::optional<VykDecimalCommaLocale> comma;
        if (pass == 1) {
            comma.emplace();
            // Formatting 0.5 shows whether the comma is really in force. On a machine without such
            // a locale both passes would be alike and the comparison would prove nothing, so the
            // test is skipped.
            char text[16];
            std::snprintf(text, sizeof(text), "%g", 0.5);
            if (std::string(text) != "0,5")
                GTEST_SKIP() << "no decimal-comma locale";
        }
        mScene->Clear();
        ASSERT_TRUE(Import(source)) << pass;
        FindNode(mScene->GetRootNode(), "Hips")->SetSelected(true);
        const std::string path = mFolder.PathOf("c" + std::to_string(pass) + ".bvh");
        ASSERT_TRUE(Export(path, true, Frames(40, 100.0)));
        bytes[pass] = ReadText(path);
    }
    EXPECT_EQ(bytes[0], bytes[1]);
    // Equal bytes could still be wrong in both passes, so one known number is checked as well:
    // 1/100 with a point.
    EXPECT_NE(bytes[0].find("Frame Time:\t0.01\n"), std::string::npos);
}

TEST_F(BvhWriter, SecondReaderReadsWhatIsWritten)
{
    // The shell's exit status tells whether the tool can be found, and the test is skipped instead
    // of failed where it is absent.
    if (std::system("command -v assimp >/dev/null 2>&1") != 0)
        GTEST_SKIP() << "assimp not installed";
    ASSERT_TRUE(Import(kBvhData + "01_01.bvh"));
    FindNode(mScene->GetRootNode(), "Hips")->SetSelected(true);
    const std::string path = mFolder.PathOf("again.bvh");
    const auto frames = [](VykIOSettings& settings) {
        settings.SetInt(kFrameCount, 2752);
        settings.SetTime(kStart, VykTime(0));
        settings.GetExportMotionSettings().SetFrameRate(0, 120.0);
    };
    ASSERT_TRUE(Export(path, true, frames));
    const std::string info = mFolder.PathOf("info.txt");
    // The quotes keep a path with spaces in one piece, and both output streams go to the file so
    // that a failed text check can print them.
    ASSERT_EQ(std::system(("assimp info '" + path + "' -r > '" + info + "' 2>&1").c_str()), 0);
    const std::string text = ReadText(info);
    EXPECT_NE(text.find("Nodes:              38\n"), std::string::npos) << text;
    EXPECT_NE(text.find("Animation Channels: 31\n"), std::string::npos) << text;
    const std::string dump = mFolder.PathOf("dump.xml");
    ASSERT_EQ(std::system(("assimp dump '" + path + "' '" + dump + "' > /dev/null 2>&1").c_str()), 0);
    std::smatch match;
    const std::string xml = ReadText(dump);
    ASSERT_TRUE(std::regex_search(xml, match, std::regex("duration=\"([^\"]+)\" tick_cnt=\"([^\"]+)\"")));
    // The duration counts intervals between frames, so 2752 frames give 2751 ticks.
    EXPECT_NEAR(std::stod(match[1].str()), 2751.0, 1e-6);
    // The tolerance allows for the rounded frame time in the file: 1/120 to six digits is
    // 0.00833333, whose inverse is about 120.00005.
    EXPECT_NEAR(std::stod(match[2].str()), 120.0, 0.01);
}

} // namespace vyk_bvh_writer_test
