// ASF skeleton files: every section read, the warnings and errors, the text
// written, round trips, the DOF rotation orders and the nodes a skeleton makes.
#include "VykAcclaimTestData.h"

#include "vyksdk/formats/VykFormatsStartup.h"
#include "vyksdk/formats/motion/VykAsfFile.h"
#include "vyksdk/formats/motion/VykAsfSkeleton.h"
#include "vyksdk/scene/nodes/VykNode.h"
#include "vyksdk/scene/nodes/VykSkeleton.h"
#include "vyksdk/scene/document/VykScene.h"
#include "vyksdk/kernel/VykManager.h"

#include "tests/support/VykTestTempFolder.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

namespace vyk_asf_file_test {

using vyk_acclaim_test::CollectMessage;
using vyk_acclaim_test::gMessages;


// Mixes valid sections with deliberate oddities: an unknown DOF word "l", stray words between
// bones, an unknown section and a last hierarchy line that would close a loop. ReadsEverySection
// expects one message for each of the four. It also names the line of the stray words, 22, so
// adding or removing a line above them changes that expected text.
const char* const kWalkAsf = ":version 1.10\n"
                             ":name walker\n"
                             ":units\n"
                             "  mass 1.0\n"
                             "  length 0.45\n"
                             "  angle rad\n"
                             ":documentation\n"
                             "  some words\n"
                             ":root\n"
                             "  order TX TY TZ RX RY RZ\n"
                             "  axis XYZ\n"
                             "  position 1 2 3\n"
                             "  orientation 0 0 0\n"
                             ":bonedata\n"
                             "  begin\n"
                             "    id 1\n"
                             "    name lhipjoint\n"
                             "    direction 0 -2 0\n"
                             "    length 10\n"
                             "    axis 0 0 20 XYZ\n"
                             "  end\n"
                             "  stray words\n"
                             "  begin\n"
                             "    id 2\n"
                             "    name lfemur\n"
                             "    direction 0 -1 0\n"
                             "    length 10\n"
                             "    axis 0 0 20 xzy\n"
                             "    dof rx ry rz l\n"
                             "    limits (-inf 20.5)\n"
                             "           (-inf inf)\n"
                             "           (-10.0 10.0)\n"
                             "  end\n"
                             "  begin\n"
                             "    id 3\n"
                             "    name ltibia\n"
                             "    direction 0 -1 0\n"
                             "    length 0\n"
                             "    axis 0 0 20 zyx\n"
                             "    dof rx\n"
                             "    limits (-160.0 10.0)\n"
                             "  end\n"
                             ":unknownsection\n"
                             "  ignored 1 2\n"
                             ":skin walker.skin\n"
                             ":hierarchy\n"
                             "  begin\n"
                             "    root lhipjoint\n"
                             "    lhipjoint lfemur\n"
                             "    lfemur ltibia\n"
                             "    lfemur lhipjoint\n"
                             "  end\n";

// Runs skeleton texts through a temporary file and gathers what the reader reports. Read does not
// clear the shared message list, so a test that reads several texts and checks messages has to
// clear it between them.
class AsfFile : public ::testing::Test
{
protected:
    void SetUp() override { gMessages.clear(); }

    // Reads text with warnings and errors collected.
    bool Read(const std::string& text, VykAsfSkeleton& skeleton, bool collapse = false, bool baseT = false,
              bool baseR = false)
    {
        // Warnings and errors go into the same list, so a count of messages covers both, and a
        // successful read may still leave some.
        VykAsfFile file(true);
        file.SetWarningCallback(&CollectMessage);
        file.SetErrorCallback(&CollectMessage);
        if (!file.Open(mFolder.WriteFile("s.asf", text).c_str(), "r"))
            return false;
        return file.Read(&skeleton, collapse, baseT, baseR);
    }
    bool HasMessage(const std::string& part) const
    {
        for (const std::string& message : gMessages) {
            if (message.find(part) != std::string::npos)
                return true;
        }
        return false;
    }

    VykTestTempFolder mFolder{"vyk-asf"};
};

TEST_F(AsfFile, ReadsEverySection)
{
    VykAsfSkeleton skeleton;
    ASSERT_TRUE(Read(kWalkAsf, skeleton));
    EXPECT_STREQ(skeleton.GetName(), "walker");
    EXPECT_EQ(skeleton.lengthUnit, 0.45);
    EXPECT_EQ(skeleton.angleUnit, VykAsfSkeleton::kRadian);
    VykAsfBone* root = skeleton.root;
    ASSERT_NE(root, nullptr);
    EXPECT_STREQ(root->name, "root");
    EXPECT_EQ(root->dofCount, 6);
    // The order line is TX TY TZ RX RY RZ, so index 3 is the first rotation. The words are matched
    // whatever their case.
    EXPECT_EQ(root->dof[3], eVykAsfRx);
    // The root position stays as written, while bone lengths are converted.
    EXPECT_EQ(root->position[2], 3.0);
    ASSERT_EQ(root->children.GetCount(), 1);
    VykAsfBone* hip = root->GetChild(0);
    EXPECT_STREQ(hip->name, "lhipjoint");
    EXPECT_EQ(hip->dofCount, 0);
    // The file's length is divided by the length unit and taken from inches to centimetres: 10 /
    // 0.45 * 2.54 = 56.444.
    EXPECT_NEAR(hip->length, 56.4444444, 1e-6);
    // The file gives 0 -2 0; the reader scales directions to unit length, so the bone's size comes
    // from its length alone.
    EXPECT_EQ(hip->direction[1], -1.0);
    // Axis orders are numbered: xyz is 0, xzy is 1 and zyx is 5, as the three bones of this text
    // show.
    EXPECT_EQ(hip->axisOrder, 0);
    VykAsfBone* femur = hip->GetChild(0);
    ASSERT_NE(femur, nullptr);
    EXPECT_STREQ(femur->name, "lfemur");
    EXPECT_EQ(femur->axisOrder, 1);
    // The unknown word "l" is dropped with a warning and takes no slot, so three DOFs remain and
    // match the three limit pairs.
    EXPECT_EQ(femur->dofCount, 3);
    // An infinite limit is stored as not set instead of as a huge number, so the flag has to be
    // looked at before the value.
    EXPECT_FALSE(femur->limitFlags[eVykAsfRx].minSet);
    EXPECT_TRUE(femur->limitFlags[eVykAsfRx].maxSet);
    EXPECT_EQ(femur->limits[eVykAsfRx].max, 20.5);
    EXPECT_FALSE(femur->limitFlags[eVykAsfRy].maxSet);
    EXPECT_EQ(femur->limits[eVykAsfRz].min, -10.0);
    VykAsfBone* tibia = femur->GetChild(0);
    ASSERT_NE(tibia, nullptr);
    EXPECT_EQ(tibia->axisOrder, 5);
    // The line "lfemur lhipjoint" would make a bone its own ancestor. It is skipped, so the chain
    // from root to ltibia stays as the earlier lines built it.
    EXPECT_EQ(tibia->children.GetCount(), 0);

    const std::vector<std::string> expected = {
        "Unknown degree of freedom (l)",
        "Begin/End keyword expected",
        "Ignoring unknown keyword (:unknownsection)",
        "Ignoring lhipjoint under its own descendant lfemur",
    };
    for (const std::string& message : expected)
        EXPECT_TRUE(HasMessage(message)) << message;
    // The equal count proves that nothing else was reported, for instance about the zero length of
    // ltibia.
    EXPECT_EQ(gMessages.size(), expected.size());
    EXPECT_TRUE(HasMessage("ASF read warning (line 22): Begin/End keyword expected"));
}

// Runs short texts, each with one fault or special case, and checks both the result and the
// message. Some faults only warn and the read goes on, such as an old version or a bone placed
// under itself; the rest make it fail.
TEST_F(AsfFile, FailuresAndWarnings)
{
    // Stops inside bone "a", before its length, so that each case can finish the bone in its own
    // way. Used alone it is the truncated file.
    const std::string head = ":root\n  axis xyz\n:bonedata\n  begin\n    name a\n    direction 1 0 0\n";
    std::string deep = ":root\n  axis xyz\n:bonedata\n";
    // Makes bones b0 to b1000, one more than the 1000 levels allowed; the message expected below
    // gives that limit.
    for (int i = 0; i <= VykAsfBone::kMaxDepth; ++i)
        deep += "begin\nname b" + std::to_string(i) + "\ndirection 1 0 0\nlength 1\nend\n";
    deep += ":hierarchy\nbegin\n";
    // One link fewer than there are bones, since the last has no child: "b0 b1" up to "b999
    // b1000". Going one further would name a bone that does not exist and fail for another reason.
    for (int i = 0; i < VykAsfBone::kMaxDepth; ++i)
        deep += "b" + std::to_string(i) + " b" + std::to_string(i + 1) + "\n";
    deep += "end\n";
    struct Case
    {
        const char* what;
        std::string text;
        bool reads;
        const char* message;
    };
    // Version 1.1 and 1.10 are the same number, so only 1.09 warns. The limits case declares two
    // DOFs but gives one pair. The hierarchy cases end the file at different points, because the
    // section has to be closed by its own end line.
    const Case cases[] = {
        {"version 1.09 warns", ":version 1.09\n" + head + "    length 1\n  end\n:hierarchy\n  begin\n    root a\n  end\n", true,
         "Bad File format version (1.090000), trying 1.10"},
        {"version 1.1 is 1.10", ":version 1.1\n" + head + "    length 1\n  end\n:hierarchy\n  begin\n    root a\n  end\n", true, nullptr},
        {"file ends after the last bone", head + "    length 1\n  end\n", false, nullptr},
        {"bone named root", ":root\n  axis xyz\n:bonedata\n  begin\n    name root\n", false, "Forbidden bone name"},
        {"bone without length", head + "  end\n", false, "Bone has no length"},
        {"bone data before root", ":bonedata\n  begin\n    name a\n  end\n:root\n  axis xyz\n", false,
         "Bone data before the root section"},
        {"seven dof", head + "    length 1\n    dof rx ry rz tx ty tz rx\n  end\n", false,
         "Too many degrees of freedom"},
        {"seven root order words", ":root\n  order tx ty tz rx ry rz tx\n:bonedata\n", false,
         "Too many root order channels"},
        {"unknown parent", head + "    length 1\n  end\n:hierarchy\n  begin\n    b a\n  end\n", false,
         "Unknown parent bone name (b)"},
        {"unknown child", head + "    length 1\n  end\n:hierarchy\n  begin\n    a c\n  end\n", false,
         "Unknown child bone name (c)"},
        {"bone under itself", head + "    length 1\n  end\n:hierarchy\n  begin\n    a a\n  end\n", true,
         "Ignoring a under its own descendant a"},
        {"truncated in a bone", head, false, nullptr},
        {"file ends inside the hierarchy", head + "    length 1\n  end\n:hierarchy\n  begin\n    root a\n", false,
         "The file ends inside the hierarchy"},
        {"file ends on the hierarchy's section line", head + "    length 1\n  end\n:hierarchy\n", false,
         "The file ends inside the hierarchy"},
        {"unknown rotation order", ":root\n  axis qrs\n", false, "Unknown rotation order"},
        {"limits missing", head + "    length 1\n    dof rx ry\n    limits (0 1)\n", false, "Can't read dof limits"},
        {"no root", ":name x\n:skin\n", false, nullptr},
        {"nesting past the limit", deep, false, "Hierarchy deeper than 1000 levels"},
        {"name missing", ":name\n", false, "Can't read skeleton name, using \"Untitled\""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Without this, HasMessage could find the text in an earlier case's messages.
        gMessages.clear();
        VykAsfSkeleton skeleton;
        EXPECT_EQ(Read(c.text, skeleton), c.reads);
        // A null message demands silence only when the read succeeds; a failing case without one
        // may report anything.
        if (c.message)
            EXPECT_TRUE(HasMessage(c.message)) << (gMessages.empty() ? "" : gMessages.back());
        else
            EXPECT_TRUE(gMessages.empty() || !c.reads);
    }
}

// Builds a skeleton by hand, compares the written file character by character, then reads it back.
// The exact text matters down to its uneven blanks, such as the two after "order" and the spacing
// inside the limits.
TEST_F(AsfFile, WritesTheTextAndReadsItBack)
{
    VykAsfSkeleton skeleton;
    skeleton.root = VykAsfBone::Create();
    std::snprintf(skeleton.name, sizeof(skeleton.name), "one");
    std::snprintf(skeleton.root->name, sizeof(skeleton.root->name), "root");
    // Only three channels are set, so the order line must list just tx ty rz and not a full set of
    // six.
    skeleton.root->dofCount = 3;
    skeleton.root->dof[0] = eVykAsfTx;
    skeleton.root->dof[1] = eVykAsfTy;
    skeleton.root->dof[2] = eVykAsfRz;
    VykAsfBone* bone = VykAsfBone::Create();
    std::snprintf(bone->name, sizeof(bone->name), "arm");
    bone->direction = VykVector4(1, 0, 0, 0);
    bone->length = 2.5;
    bone->dofCount = 3;
    bone->dof[0] = eVykAsfRx;
    bone->dof[1] = eVykAsfRy;
    bone->dof[2] = eVykAsfRz;
    // Only rx gets limits. The file still needs a pair for each DOF, so ry and rz are written as
    // "( -inf , inf )".
    bone->limitFlags[eVykAsfRx] = {true, true};
    bone->limits[eVykAsfRx] = {-10.0, 20.5};
    skeleton.root->AddChild(bone);
    // This bone has no DOFs, so neither a dof nor a limits line may appear for it.
    VykAsfBone* hand = VykAsfBone::Create();
    std::snprintf(hand->name, sizeof(hand->name), "hand");
    hand->direction = VykVector4(0, 1, 0, 0);
    hand->length = 1.0;
    bone->AddChild(hand);

    const std::string path = mFolder.PathOf("w.asf");
    {
        // The inner scope ends the writer before the file is read back, so that its output is
        // complete by then.
        VykAsfFile file(false);
        ASSERT_TRUE(file.Open(path.c_str(), "w"));
        file.Write(&skeleton);
    }
    EXPECT_EQ(VykTestTempFolder::ReadFile(path), ":version 1.10\n"
                                                 ":name one\n"
                                                 ":units\n"
                                                 "  mass 1\n"
                                                 "  length 1\n"
                                                 "  angle deg\n"
                                                 ":documentation\n"
                                                 "  ASF file generated by Tolvern\n"
                                                 ":root\n"
                                                 "  axis xyz\n"
                                                 "  order  tx ty rz\n"
                                                 "  position 0 0 0\n"
                                                 "  orientation 0 0 0\n"
                                                 ":bonedata\n"
                                                 "  begin\n"
                                                 "    id 1\n"
                                                 "    name arm\n"
                                                 "    direction 1 0 0\n"
                                                 "    length 2.5\n"
                                                 "    axis 0 0 0 xyz\n"
                                                 "    dof rx ry rz\n"
                                                 "    limits( -10.000000 , 20.500000 )\n"
                                                 "( -inf , inf )\n"
                                                 "( -inf , inf )\n"
                                                 "\n"
                                                 "  end\n"
                                                 "  begin\n"
                                                 "    id 2\n"
                                                 "    name hand\n"
                                                 "    direction 0 1 0\n"
                                                 "    length 1\n"
                                                 "    axis 0 0 0 xyz\n"
                                                 "  end\n"
                                                 ":hierarchy\n"
                                                 "  begin\n"
                                                 "    root arm\n"
                                                 "    arm hand\n"
                                                 "  end\n");

    VykAsfSkeleton again;
    ASSERT_TRUE(Read(VykTestTempFolder::ReadFile(path), again));
    ASSERT_NE(again.root, nullptr);
    VykAsfBone* arm = again.root->FindBone("arm");
    ASSERT_NE(arm, nullptr);
    EXPECT_EQ(arm->parent, again.root);
    // Writing puts the length out unscaled with a length unit of 1, and reading converts it to
    // centimetres. A round trip therefore turns 2.5 into 2.5 * 2.54 = 6.35 instead of giving back
    // the same number.
    EXPECT_NEAR(arm->length, 2.5 * 2.54, 1e-12);
    EXPECT_EQ(arm->direction[0], 1.0);
    EXPECT_EQ(arm->limits[eVykAsfRx].max, 20.5);
    EXPECT_TRUE(arm->limitFlags[eVykAsfRx].minSet);
    // The infinite pair comes back as no limit, so unset limits survive the round trip.
    EXPECT_FALSE(arm->limitFlags[eVykAsfRy].minSet);
    VykAsfBone* back = again.root->FindBone("hand");
    ASSERT_NE(back, nullptr);
    EXPECT_EQ(back->parent, arm);
    EXPECT_EQ(back->dofCount, 0);
}

// Checks how the rotations in a DOF list map to an order number: xyz 0, xzy 1, yzx 2, yxz 3, zxy
// 4, zyx 5. Lists without all three rotations still get a number: tx ty gives 0 and tx rx gives 5.
TEST_F(AsfFile, DofRotationOrders)
{
    struct Case
    {
        std::vector<int32_t> dof;
        int32_t order;
    };
    const Case cases[] = {
        {{eVykAsfRx, eVykAsfRy, eVykAsfRz}, 0}, {{eVykAsfRz, eVykAsfRy, eVykAsfRx}, 5},
        {{eVykAsfRy, eVykAsfRz, eVykAsfRx}, 2}, {{eVykAsfRx, eVykAsfRz, eVykAsfRy}, 1},
        {{eVykAsfRy, eVykAsfRx, eVykAsfRz}, 3}, {{eVykAsfRz, eVykAsfRx, eVykAsfRy}, 4},
        {{eVykAsfTx, eVykAsfTy}, 0},           {{eVykAsfTx, eVykAsfRx}, 5},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(VykAsfDofRotationOrder(c.dof.data(), static_cast<int32_t>(c.dof.size())), c.order);
        if (c.dof.size() == 3 && c.dof[0] >= eVykAsfRz) {
            // Filled with a translation channel, so that an entry the setter leaves untouched
            // shows up as a difference.
            int32_t written[3] = {eVykAsfTx, eVykAsfTx, eVykAsfTx};
            VykAsfSetDofRotationOrder(written, 3, c.order);
            EXPECT_EQ(std::vector<int32_t>(written, written + 3), c.dof);
        }
    }
}

// Makes nodes from the same skeleton text under each mix of the collapse and base flags and checks
// the count, the hierarchy and the local transforms. The fixture has no scene, so the test creates
// and destroys its own manager.
TEST_F(AsfFile, NodesWithAndWithoutDummiesAndBaseFlags)
{
    VykManager* manager = VykManager::Create(VykFormatsKernelRoles());
    VykScene* scene = VykScene::Create(manager, "scene");
    struct Case
    {
        bool collapse;
        bool base;
        int nodes; // the root bone's node and all below
    };
    // root, lhipjoint, lfemur, ltibia; lfemur is no leaf, ltibia has length 0: no "_End".
    const Case cases[] = {{false, false, 4}, {true, false, 3}, {false, true, 4}, {true, true, 3}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.collapse) + std::to_string(c.base));
        VykAsfSkeleton skeleton;
        // Read and CreateNodes get the same base flags, since the nodes are built from what the
        // read stored.
        ASSERT_TRUE(Read(kWalkAsf, skeleton, c.collapse, c.base, c.base));
        VykNode* top = skeleton.CreateNodes(scene, "take", true, c.base, c.base);
        ASSERT_NE(top, nullptr);
        // The recursive count leaves out the top node itself, hence the added 1.
        EXPECT_EQ(top->GetChildCount(true) + 1, c.nodes);
        ASSERT_NE(top->GetSkeleton(), nullptr);
        EXPECT_EQ(top->GetSkeleton()->GetSkeletonType(), VykSkeleton::eLimbNode);
        // With lhipjoint collapsed, lfemur hangs directly under the root's node; otherwise it is
        // one level deeper.
        VykNode* femur = c.collapse ? top->GetChild(0) : top->GetChild(0)->GetChild(0);
        ASSERT_NE(femur, nullptr);
        EXPECT_STREQ(femur->GetName(), "lfemur");
        // The relative frame: 20 degrees of the parent's axis less 20 of its own.
        const VykVector4 rotation = femur->EvaluateLocalRotation();
        const VykVector4 translation = femur->EvaluateLocalTranslation();
        // With base set, the rest pose is kept out of the local values, so they read as zero.
        // Without it, the offset from the hip's start shows up in the translation.
        if (c.base) {
            EXPECT_EQ(rotation[2], 0.0);
            EXPECT_EQ(translation[1], 0.0);
        } else if (!c.collapse) {
            // The hip bone's vector in the hip's frame: 56.44 cm down, turned by -20 degrees.
            EXPECT_NEAR(std::hypot(translation[0], translation[1]), 56.4444444, 1e-6);
        }
        // All cases share one scene, so each one's nodes are removed before the next builds nodes
        // with the same names.
        top->Destroy(true);
    }
    // A leaf bone with a length gets an end node.
    VykAsfSkeleton skeleton;
    // There is no units section here, so the length is taken with a unit of 1.
    ASSERT_TRUE(Read(":root\n  axis xyz\n:bonedata\n  begin\n    name a\n    direction 1 0 0\n    length 1\n  end\n"
                     ":hierarchy\n  begin\n    root a\n  end\n",
                     skeleton));
    VykNode* top = skeleton.CreateNodes(scene, "take", true, false, false);
    // Checked before going down a level, because the lines after it use the child directly.
    ASSERT_EQ(top->GetChildCount(), 1);
    ASSERT_EQ(top->GetChild(0)->GetChildCount(), 1);
    EXPECT_STREQ(top->GetChild(0)->GetChild(0)->GetName(), "a_End");
    const VykVector4 end = top->GetChild(0)->GetChild(0)->EvaluateLocalTranslation();
    // The end node lies one bone length along the direction 1 0 0: 1 * 2.54 cm on x.
    EXPECT_NEAR(end[0], 2.54, 1e-12);
    manager->Destroy();
}

} // namespace vyk_asf_file_test
