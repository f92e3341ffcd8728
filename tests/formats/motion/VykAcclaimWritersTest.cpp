// ASF and AMC files through the exporter: the skeleton built from the nodes,
// the texts written, the error texts, the frame range and round trips back
// through the readers.
#include "VykAcclaimTestData.h"
#include "VykBvhTestSupport.h"

#include "vyksdk/scene/animation/VykAnimCurve.h"
#include "vyksdk/scene/animation/VykAnimCurveNode.h"
#include "vyksdk/scene/animation/VykAnimLayer.h"
#include "vyksdk/scene/animation/VykAnimStack.h"
#include "vyksdk/io/VykMotionFileSettings.h"
#include "vyksdk/formats/motion/VykAcclaimWriters.h"
#include "vyksdk/formats/motion/VykAsfSkeleton.h"
#include "vyksdk/scene/nodes/VykSkeleton.h"
#include "vyksdk/scene/document/VykTakeInfo.h"
#include "tests/support/VykNamedFailure.h"

#include <functional>
#include <map>
#include <set>

namespace vyk_acclaim_writers_test {

using namespace vyk_bvh_test;

// Exports chains of limb nodes to ASF and AMC files and checks their exact text, the error
// messages, the frame range, and that the pair read back moves as the scene did. The ASF must be
// exported before the AMC, because the motion is written through the skeleton that the first
// export leaves in the IO settings. The fixture reads a pair back with fresh settings, so that
// this skeleton cannot help the import. The last test builds and binds the skeleton in memory,
// without files.
constexpr const char* kFrameCount = "Export|AdvOptGrp|FileFormat|Motion_Base|MotionFrameCount";
constexpr const char* kStart = "Export|AdvOptGrp|FileFormat|Motion_Base|MotionStart";
constexpr const char* kRate = "Export|AdvOptGrp|FileFormat|Motion_Base|MotionFrameRate";

class AcclaimWriters : public BvhSceneTest
{
protected:
    // A limb node below parent, placed by its rotation offset.
    VykNode* AddBone(VykNode* parent, const char* name, const VykVector4& offset)
    {
        VykNode* node = VykNode::Create(mManager, name);
        VykSkeleton* skeleton = VykSkeleton::Create(mManager, "");
        skeleton->SetSkeletonType(VykSkeleton::eLimbNode);
        node->SetNodeAttribute(skeleton);
        // Offsets are in centimetres while the files use inches: 25.4 here is written as a bone
        // length of 10.
        node->SetRotationOffset(0, offset);
        parent->AddChild(node);
        return node;
    }
    // Hips at (1, 2, 3), selected > Chest 10 inches up, turned 30 degrees
    // about Z, its X rotation limited to [-10, 20] > its end 2 inches up.
    void BuildChain()
    {
        VykNode* hips = AddBone(mScene->GetRootNode(), "Hips", VykVector4(1, 2, 3, 0));
        VykNode* chest = AddBone(hips, "Chest", VykVector4(0, 25.4, 0, 0));
        chest->GetNodeProperties()[VykNodeProperty::LclRotation].Set(VykDouble3(0, 0, 30));
        // Only the two X limits are switched on, so the file must show Y and Z as open, from -inf
        // to inf.
        VykLimits& limits = chest->GetRotationLimits();
        limits.SetActive(true);
        limits.SetMinXActive(true);
        limits.SetMaxXActive(true);
        limits.SetMin(VykVector4(-10, 0, 0, 0));
        limits.SetMax(VykVector4(20, 0, 0, 0));
        // The end node gets no bone of its own in the file. Its offset of 5.08 gives Chest the
        // length 5.08 / 2.54 = 2.
        AddBone(chest, "Chest_End", VykVector4(0, 5.08, 0, 0));
        hips->SetSelected(true);
    }
    static auto Frames(int count, double rate, double startSeconds = 0.0)
    {
        // Returns a step that an export runs on its settings. It captures by value, since it is
        // called after Frames has returned.
        return [=](VykIOSettings& settings) {
            settings.SetInt(kFrameCount, count);
            VykTime start;
            start.SetSecondDouble(startSeconds);
            settings.SetTime(kStart, start);
            // The rate is set through the motion settings and not through the kRate option, so
            // that a test can make the two disagree.
            settings.GetExportMotionSettings().SetFrameRate(0, rate);
        };
    }
    // The ASF file, then the AMC file, each through its own export; the
    // options step runs before the ASF export only, since the AMC writer's
    // would release the skeleton the ASF export left.
    bool ExportPair(const std::string& name, bool optionsStep, std::function<void(VykIOSettings&)> before)
    {
        // When the ASF export fails the AMC is not tried, and the status still holds the first
        // error.
        return Export(mFolder.PathOf(name + ".asf"), optionsStep, before) &&
               Export(mFolder.PathOf(name + ".amc"), false, before);
    }
    // Every node below a and its namesake below b (a's chain root stands for
    // b's "root") evaluate to the same global transforms at every frame, and
    // have children of the same names.
    void ExpectSameMotion(VykNode* rootA, VykScene* b, int frames, VykTime start, VykTime period)
    {
        std::vector<VykNode*> nodes{rootA};
        // The list grows while it is walked, children behind their parents, so the loop uses an
        // index: adding to the vector would invalidate an iterator.
        for (size_t i = 0; i < nodes.size(); ++i) {
            VykNode* x = nodes[i];
            // Nodes are matched by name, so names must be unique within each tree. The chain's
            // root may be called Hips in the scene but is always "root" in the file.
            VykNode* y = FindNode(b->GetRootNode(), x == rootA ? "root" : x->GetName());
            ASSERT_NE(y, nullptr) << x->GetName();
            std::set<std::string> namesA, namesB;
            for (int c = 0; c < x->GetChildCount(); ++c) {
                nodes.push_back(x->GetChild(c));
                namesA.insert(x->GetChild(c)->GetName());
            }
            for (int c = 0; c < y->GetChildCount(); ++c)
                namesB.insert(y->GetChild(c)->GetName());
            // Compared as sets: the order of the children may change in a round trip, but none may
            // be missing or added.
            EXPECT_EQ(namesA, namesB) << x->GetName();
            for (int f = 0; f < frames; ++f) {
                const VykTime time(start.Get() + period.Get() * f);
                const VykAffineMatrix ma = x->EvaluateGlobalTransform(time);
                const VykAffineMatrix mb = y->EvaluateGlobalTransform(time);
                // Row 3 is allowed ten times the difference of rows 0 to 2, and the fourth column
                // is not compared.
                for (int r = 0; r < 4; ++r)
                    for (int col = 0; col < 3; ++col)
                        EXPECT_NEAR(ma.GetRow(r)[col], mb.GetRow(r)[col], r == 3 ? 2e-3 : 2e-4)
                            << x->GetName() << " frame " << f << " row " << r;
            }
        }
    }
    // Imports the pair written under name into a new scene with new IO
    // settings, the dummy bones collapsed.
    VykScene* ImportPair(const std::string& name)
    {
        VykIOSettings* saved = mSettings;
        // Import works on the fixture's settings, so these are swapped for the two reads. New
        // settings hold no skeleton from the export, so the AMC has to be read onto the one from
        // the ASF file just imported.
        mSettings = VykIOSettings::Create(mManager, "again");
        // With the dummy bones kept, the tree would have nodes such as ChestDummy that the
        // exported scene lacks, and the comparison of children's names would fail.
        mSettings->SetBool("Import|AdvOptGrp|FileFormat|Acclaim_ASF|MotionDummyNodes", false);
        VykScene* scene = VykScene::Create(mManager, "again");
        const bool read = Import(mFolder.PathOf(name + ".asf"), scene) && Import(mFolder.PathOf(name + ".amc"), scene);
        // Put back before the result is checked, so that later exports in the test use the
        // settings that hold their skeleton. The caller destroys the returned scene.
        mSettings = saved;
        EXPECT_TRUE(read) << mStatus.GetErrorString();
        return scene;
    }
    static void Key(VykNode* node, VykNodeProperty which, const char* channel, float first, float second)
    {
        VykProperty property = node->GetNodeProperties()[which];
        VykAnimCurveNode* curveNode = property.GetCurveNode(true);
        ASSERT_NE(curveNode, nullptr);
        // The scene needs a current animation stack with at least one layer before this is called;
        // the test creates it first.
        VykAnimStack* stack = node->GetScene()->GetCurrentAnimationStack();
        VykAnimCurve* curve = property.GetCurve(stack->GetLayer(0), curveNode->GetName(), channel, true);
        ASSERT_NE(curve, nullptr);
        // Two keys, at 0 and at 1 second, are enough to make the property count as animated.
        curve->SetKeyValue(curve->AddDefaultKey(VykTime(0)), first);
        VykTime one;
        one.SetSecondDouble(1.0);
        curve->SetKeyValue(curve->AddDefaultKey(one), second);
    }
};

TEST_F(AcclaimWriters, GoldenTexts)
{
    BuildChain();
    ASSERT_TRUE(ExportPair("chain", true, Frames(2, 30.0))) << mStatus.GetErrorString();
    EXPECT_EQ(mStatus.GetCode(), 0);
    // The way from Hips to Chest becomes a bone of its own, ChestDummy, with length 25.4 / 2.54 =
    // 10 and no dof line, because it never turns by itself. Chest follows it and points at its end
    // node, 2 long. The root's position is zero here although Hips stands at (1, 2, 3); that place
    // is in the motion file instead.
    EXPECT_EQ(ReadText(mFolder.PathOf("chain.asf")), ":version 1.10\n"
                                                     ":name ASF\n"
                                                     ":units\n"
                                                     "  mass 1\n"
                                                     "  length 1\n"
                                                     "  angle deg\n"
                                                     ":documentation\n"
                                                     "  ASF file generated by Tolvern\n"
                                                     ":root\n"
                                                     "  axis xyz\n"
                                                     "  order  tx ty tz rx ry rz\n"
                                                     "  position 0 0 0\n"
                                                     "  orientation 0 0 0\n"
                                                     ":bonedata\n"
                                                     "  begin\n"
                                                     "    id 1\n"
                                                     "    name ChestDummy\n"
                                                     "    direction 0 1 0\n"
                                                     "    length 10\n"
                                                     "    axis 0 0 0 xyz\n"
                                                     "  end\n"
                                                     "  begin\n"
                                                     "    id 2\n"
                                                     "    name Chest\n"
                                                     "    direction 0 1 0\n"
                                                     "    length 2\n"
                                                     "    axis 0 0 0 xyz\n"
                                                     "    dof rx ry rz\n"
                                                     "    limits( -10.000000 , 20.000000 )\n"
                                                     "( -inf , inf )\n"
                                                     "( -inf , inf )\n"
                                                     "\n"
                                                     "  end\n"
                                                     ":hierarchy\n"
                                                     "  begin\n"
                                                     "    root ChestDummy\n"
                                                     "    ChestDummy Chest\n"
                                                     "  end\n");
    // The root's place in inches; the chest keeps its static turn although
    // no curve node holds it.
    const std::string frame = "root  0.3937007874 0.7874015748 1.181102362 0 0 0\nChest  0 0 30\n";
    // The range counts from the start time, so two frames from time 0 give 0-1, while the frames
    // in the body are numbered from 1. Nothing is animated, so both frames have the same text.
    EXPECT_EQ(ReadText(mFolder.PathOf("chain.amc")),
              ":SAMPLES-PER-SECOND 30\n:FRAME-RANGE 0-1\n:FULLY-SPECIFIED\n:DEGREES\n1\n" + frame + "2\n" + frame);

    VykScene* again = ImportPair("chain");
    VykTime period;
    period.SetSecondDouble(1.0 / 30.0);
    ExpectSameMotion(FindNode(mScene->GetRootNode(), "Hips"), again, 2, VykTime(0), period);
    again->Destroy();
}

TEST_F(AcclaimWriters, ErrorTexts)
{
    struct Case
    {
        const char* what;
        // Fills the cleared scene just before the export of its case.
        std::function<void()> build;
        // The extension decides which of the two writers the case goes to.
        const char* file;
        const char* message;
    };
    const Case cases[] = {
        {"two children below the root",
         [this] {
             // A is selected, but its sibling B below the scene's root is enough to refuse the
             // skeleton.
             AddBone(mScene->GetRootNode(), "A", VykVector4())->SetSelected(true);
             AddBone(mScene->GetRootNode(), "B", VykVector4());
         },
         "e.asf", "Scene must have a single root node"},
        {"two skeletons, none selected",
         [this] {
             AddBone(mScene->GetRootNode(), "A", VykVector4());
             AddBone(mScene->GetRootNode(), "B", VykVector4());
         },
         "e.amc", "Scene must have a single root node"},
        {"a blank in a name",
         [this] {
             VykNode* a = AddBone(mScene->GetRootNode(), "A", VykVector4());
             a->SetSelected(true);
             AddBone(a, "Left Arm", VykVector4());
         },
         "e.asf", "Spaces are not allowed in ASF node names"},
        {"root below the chain's root",
         [this] {
             // The forbidden name sits two levels below A, so it takes a check of the whole chain
             // and not just of the children of its root to find it.
             VykNode* a = AddBone(mScene->GetRootNode(), "A", VykVector4());
             a->SetSelected(true);
             AddBone(AddBone(a, "B", VykVector4()), "root", VykVector4());
         },
         "e.asf", "Model name \"root\" is only allowed for the ASF root node"},
        {"motion without a skeleton", [this] { BuildChain(); }, "e.amc",
         "No ASF skeleton to write the motion of: export the skeleton to an ASF file first"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The cases share one scene, and a node left over from an earlier case would add a second
        // root.
        mScene->Clear();
        c.build();
        // The options step runs for the AMC cases too. It releases a held skeleton, so the last
        // case finds none whatever ran before it.
        EXPECT_FALSE(Export(mFolder.PathOf(c.file), true, Frames(1, 30.0)));
        EXPECT_EQ(mStatus.GetCode(), 1);
        EXPECT_TRUE(VykNamesFile(mStatus.GetErrorString(), c.message, c.file));
    }

    // A file that cannot be made leaves the writer closed; a writer that
    // goes without having made one leaves the status as it was.
    VykStatus status;
    {
        // The inner block ends the writer's life before the final check of the status, which is
        // about what its destruction leaves there.
        VykAmcWriter writer(mManager, 13, &status);
        const std::string path = mFolder.PathOf("no-such-folder/e.amc");
        EXPECT_FALSE(writer.FileCreate(path.c_str()));
        EXPECT_FALSE(writer.IsFileOpen());
        EXPECT_EQ(status.GetErrorString(), "File not created: " + path + ": No such file or directory");
        // Clears the error of the failed FileCreate, so that a code other than 0 after the block
        // could only come from the writer going away.
        status.SetCode(0);
    }
    EXPECT_EQ(status.GetCode(), 0);
}

TEST_F(AcclaimWriters, FrameRangeRateAndAHeldSkeletonOutlivingItsScene)
{
    BuildChain();
    // Ten frames from second 1 at 30 per second: the first is frame 1.0 * 30 = 30, the last 30 +
    // 10 - 1 = 39.
    ASSERT_TRUE(Export(mFolder.PathOf("range.asf"), false, Frames(10, 30.0, 1.0)));
    // The skeleton stays in the IO settings while the scene goes; the motion
    // of an equal chain in another scene is written through it.
    mScene->Destroy();
    mScene = VykScene::Create(mManager, "second");
    BuildChain();
    ASSERT_TRUE(Export(mFolder.PathOf("range.amc"), false, [](VykIOSettings& settings) {
        Frames(10, 30.0, 1.0)(settings);
        // A rate option that disagrees with the time mode: the rate sampled at is written.
        settings.SetDouble(kRate, 25.0);
    })) << mStatus.GetErrorString();
    const std::string text = ReadText(mFolder.PathOf("range.amc"));
    // Cuts the text in front of the first frame number. The search finds the line break before the
    // "1", and the + 1 keeps that break as the end of the :DEGREES line.
    EXPECT_EQ(text.substr(0, text.find("\n1\n") + 1),
              ":SAMPLES-PER-SECOND 30\n:FRAME-RANGE 30-39\n:FULLY-SPECIFIED\n:DEGREES\n");
    // The numbers in the body run from 1 to 10 and do not follow the range 30-39 of the header.
    for (int f = 1; f <= 10; ++f)
        EXPECT_NE(text.find("\n" + std::to_string(f) + "\nroot "), std::string::npos) << f;
    // An eleventh frame would mean that the end of the range had been counted once too often.
    EXPECT_EQ(text.find("\n11\n"), std::string::npos);

    VykScene* again = ImportPair("range");
    const VykTakeInfo* take = again->FindTakeInfo("range");
    ASSERT_NE(take, nullptr);
    EXPECT_NEAR(take->localTimeSpan.GetStart().GetSecondDouble(), 1.0, 1e-9);
    // The last frame is 39, so the take ends at 39 / 30 = 1.3 seconds, not at 40 / 30.
    EXPECT_NEAR(take->localTimeSpan.GetStop().GetSecondDouble(), 39.0 / 30.0, 1e-9);
    VykTime start;
    start.SetSecondDouble(1.0);
    VykTime period;
    period.SetSecondDouble(1.0 / 30.0);
    // Sampling starts at second 1, where the written motion starts.
    ExpectSameMotion(FindNode(mScene->GetRootNode(), "Hips"), again, 10, start, period);
    again->Destroy();
}

TEST_F(AcclaimWriters, RoundTripsKeepNamesTreesAndMotion)
{
    // A BVH motion with offsets in the local translations, written with the
    // nodes' defaults as the bones' base.
    ASSERT_TRUE(ImportText(kTripBvh, "trip.bvh")) << mStatus.GetErrorString();
    // The importer does not leave the chain's root selected for the export, so the test selects
    // it.
    FindNode(mScene->GetRootNode(), "Hips")->SetSelected(true);
    VykTime period;
    period.SetSecondDouble(1.0 / 30.0);
    ASSERT_TRUE(ExportPair("trip", false, [](VykIOSettings& settings) {
        Frames(4, 30.0)(settings);
        settings.SetBool("Export|AdvOptGrp|FileFormat|Acclaim_ASF|MotionWriteDefaultAsBaseTR", true);
    })) << mStatus.GetErrorString();
    VykScene* again = ImportPair("trip");
    ExpectSameMotion(FindNode(mScene->GetRootNode(), "Hips"), again, 4, VykTime(0), period);
    again->Destroy();

    // An ASF and AMC pair read back holds its offsets in the rotation
    // offsets: written after the options step and read again it moves the same.
    mScene->Clear();
    ASSERT_TRUE(ImportText(vyk_acclaim_test::kLegAsf, "leg.asf"));
    // Each bone gets as many values as it has degrees of freedom: six for root, three for hip, one
    // for knee. Frame 2 reads "root 2 2 3 10 40 30", "hip 5 20 15", "knee 32", so most channels
    // are away from zero and a swapped axis would show.
    std::string motion = ":FULLY-SPECIFIED\n:DEGREES\n";
    for (int f = 1; f <= 3; ++f)
        motion += std::to_string(f) + "\nroot " + std::to_string(f) + " 2 3 10 " + std::to_string(20 * f) +
                  " 30\nhip 5 " + std::to_string(10 * f) + " 15\nknee " + std::to_string(30 + f) + "\n";
    ASSERT_TRUE(ImportText(motion, "leg.amc")) << mStatus.GetErrorString();
    VykNode* root = FindNode(mScene->GetRootNode(), "root");
    ASSERT_NE(root, nullptr);
    root->SetSelected(true);
    ASSERT_TRUE(ExportPair("leg2", true, Frames(3, 30.0))) << mStatus.GetErrorString();
    again = ImportPair("leg2");
    // Here the scene's own chain root is already called "root", as it came from an ASF file.
    ExpectSameMotion(root, again, 3, VykTime(0), period);
    again->Destroy();
}

// Scene nodes to a skeleton, straight through the skeleton's operations.
TEST_F(AcclaimWriters, SkeletonFromNodes)
{
    // Key writes its curves to layer 0 of the current stack, so one must exist before the bones
    // are animated.
    ASSERT_TRUE(mScene->CreateAnimStackWithLayer("Take"));
    VykNode* top = AddBone(mScene->GetRootNode(), "Top", VykVector4(4, 5, 6, 0));
    top->SetPreRotation(0, VykVector4(0, 0, 90, 0));
    top->SetRotationActive(true);
    // Equal offsets: no dummy, the bone points at the common offset.
    VykNode* pair = AddBone(top, "Pair", VykVector4(1, 0, 0, 0));
    AddBone(pair, "Left", VykVector4(0, 2.54, 0, 0));
    AddBone(pair, "Right", VykVector4(0, 2.54, 0, 0));
    // Different offsets: one dummy per kid.
    VykNode* fork = AddBone(top, "Fork", VykVector4(-1, 0, 0, 0));
    // Still has a length to its parent but no motion and no children, the case in which the dummy
    // stays and the bone itself goes.
    AddBone(fork, "Still", VykVector4(0, 1, 0, 0));
    VykNode* moving = AddBone(fork, "Moving", VykVector4(0, 0, 1, 0));
    // The curve is what keeps Moving in the skeleton: like Still it is a leaf without length.
    Key(moving, VykNodeProperty::LclRotation, "X", 0.0f, 45.0f);
    // An order other than XYZ, so that the expected list below can tell the node's order from a
    // fixed one.
    moving->SetRotationOrder(0, eVykEulerYXZ);
    moving->SetRotationActive(true);
    VykLimits& limits = moving->GetTranslationLimits();
    limits.SetMinXActive(true);
    limits.SetMin(VykVector4(-3, 0, 0, 0));
    moving->GetRotationLimits().SetMaxZActive(true);
    moving->GetRotationLimits().SetMax(VykVector4(0, 0, 60, 0));

    // Both passes build from the same nodes; the flag decides whether bones also get translation
    // channels.
    for (bool translation : {true, false}) {
        SCOPED_TRACE(translation ? "translation" : "rotation only");
        VykAsfSkeleton skeleton;
        ASSERT_TRUE(skeleton.BuildFromScene(top, translation, VykVector4(1, 1, 1, 1), false));
        VykAsfBone* root = skeleton.root;
        ASSERT_NE(root, nullptr);
        EXPECT_STREQ(root->name, "root");
        // The root's position stays in the scene's units, unlike the lengths of the bones, which
        // are divided by 2.54.
        EXPECT_EQ(root->position, VykVector4(4, 5, 6, 0));
        EXPECT_EQ(root->axis, VykVector4(0, 0, 90, 0));
        EXPECT_EQ(root->axisMatrix, VykAffineMatrix());

        VykAsfBone* bone = root->FindBone("Pair");
        ASSERT_NE(bone, nullptr);
        EXPECT_STREQ(bone->parent->name, "PairDummy");
        // Left and Right share the offset (0, 2.54, 0), so Pair itself can point there, with
        // length 2.54 / 2.54 = 1.
        EXPECT_EQ(bone->FindBone("LeftDummy"), nullptr);
        EXPECT_EQ(bone->direction, VykVector4(0, 1, 0, 0));
        EXPECT_NEAR(bone->length, 1.0, 1e-12);
        // Unanimated leaves of length 0 are pruned; the animated one stays.
        EXPECT_EQ(bone->children.GetCount(), 0);
        EXPECT_EQ(root->FindBone("Still"), nullptr);
        VykAsfBone* dummy = root->FindBone("MovingDummy");
        ASSERT_NE(dummy, nullptr);
        // Fork has two children in different directions and cannot point at both, so the way to
        // Moving is this dummy below it, with no degrees of freedom and the length 1 / 2.54.
        EXPECT_EQ(dummy->parent->name, std::string("Fork"));
        EXPECT_EQ(dummy->dofCount, 0);
        EXPECT_NEAR(dummy->length, 1.0 / 2.54, 1e-12);
        // The dummy has a length and is kept, even though the bone it led to was pruned.
        EXPECT_NE(root->FindBone("StillDummy"), nullptr);
        VykAsfBone* leaf = root->FindBone("Moving");
        ASSERT_NE(leaf, nullptr);
        EXPECT_EQ(leaf->parent, dummy);
        EXPECT_NE(leaf->rotationCurveNode, nullptr);

        // Translations come first when they are wanted, then the rotations in the node's own
        // order, Y before X before Z.
        const std::vector<int32_t> expected =
            translation ? std::vector<int32_t>{eVykAsfTx, eVykAsfTy, eVykAsfTz, eVykAsfRy, eVykAsfRx, eVykAsfRz}
                        : std::vector<int32_t>{eVykAsfRy, eVykAsfRx, eVykAsfRz};
        EXPECT_EQ(std::vector<int32_t>(leaf->dof, leaf->dof + leaf->dofCount), expected);
        // A limit on a translation counts only where the bone has translation channels; otherwise
        // the flag stays off and the value stays 0. The rotation limit below is taken in both
        // passes.
        EXPECT_EQ(leaf->limitFlags[eVykAsfTx].minSet, translation);
        EXPECT_EQ(leaf->limits[eVykAsfTx].min, translation ? -3.0 : 0.0);
        EXPECT_TRUE(leaf->limitFlags[eVykAsfRz].maxSet);
        EXPECT_EQ(leaf->limits[eVykAsfRz].max, 60.0);
        // Just the Z maximum was switched on, although SetMax gave a value for X too.
        EXPECT_FALSE(leaf->limitFlags[eVykAsfRx].maxSet);

        // Binding to a tree without "Fork": its children bind below the
        // last bound node, in the root's frame.
        VykNode* other = AddBone(mScene->GetRootNode(), "Other", VykVector4());
        AddBone(AddBone(other, "Elsewhere", VykVector4()), "Moving", VykVector4(7, 8, 9, 0));
        // The bones still point at the nodes they were built from and have to let go of them
        // before they are bound to others.
        skeleton.root->DetachFromScene();
        ASSERT_TRUE(skeleton.BindNodes(other));
        // A bone without a match has a null node, so code that walks a bound skeleton must expect
        // that.
        EXPECT_EQ(root->FindBone("Fork")->node, nullptr);
        EXPECT_EQ(leaf->node, FindNode(other, "Moving"));
        // The base position is taken again from the newly bound node, here its rotation offset.
        EXPECT_EQ(leaf->basePosition, VykVector4(7, 8, 9, 0));
        EXPECT_EQ(leaf->parentAxisMatrix, root->axisMatrix);
        // The new Moving has no keys; the curve node found while building must not be carried over
        // to it.
        EXPECT_EQ(leaf->rotationCurveNode, nullptr);
        // The next pass binds to a tree of the same names, so this one has to go first, children
        // included.
        other->Destroy(true);
    }
}

} // namespace vyk_acclaim_writers_test
