/*
 * Checks how a character binds scene nodes to its numbered slots, through its own link records and
 * through its control set. A fixture builds a fresh manager, scene and character for each test,
 * and destroying the manager ends it. The first tests compare the static group tables with lists
 * built here; the later ones change a binding from one side and look at the others: the
 * character's record, the link property's connection and the node's register of entries. Register
 * entries carry a kind: 0 for a character link, 1 for a control-set link, 2 for an effector, 3 for
 * an auxiliary effector. The last tests cover plug transfer, version conversion, copying, cloning
 * and destruction order.
 */
#include "vyksdk/scene/animation/VykAnimCurve.h"
#include "vyksdk/scene/animation/VykAnimCurveNode.h"
#include "vyksdk/scene/animation/VykAnimLayer.h"
#include "vyksdk/scene/animation/VykAnimStack.h"
#include "vyksdk/scene/nodes/VykCharacter.h"
#include "vyksdk/scene/nodes/VykControlSet.h"
#include "vyksdk/scene/nodes/VykControlSetPlug.h"
#include "vyksdk/scene/nodes/VykNode.h"
#include "vyksdk/scene/document/VykScene.h"
#include "vyksdk/kernel/VykCloneSet.h"
#include "vyksdk/kernel/VykManager.h"
#include "vyksdk/scene/document/VykSceneStartup.h"

#include <gtest/gtest.h>

#include <cmath>
#include <sstream>
#include <string>
#include <vector>

namespace vyk_character_test {

// Stream extraction skips runs of whitespace, so leading, doubled or trailing blanks never yield
// an empty word. The builders below rely on this when they put a separator after their last name.
std::vector<std::string> Split(const std::string& text)
{
    std::vector<std::string> words;
    std::istringstream in(text);
    for (std::string word; in >> word;)
        words.push_back(word);
    return words;
}

// The groups as the tables list them: names in array order, ids given by
// runs ("a-b") or one by one.
struct GroupText {
    std::string names;
    // Runs parallel to the words of names: the id at position i belongs to the i-th word, so both
    // must have the same length.
    std::vector<int> ids;
};

// Both ends are included: Range(29, 36) gives eight ids. If last is below first, the result is
// empty.
std::vector<int> Range(int first, int last)
{
    std::vector<int> ids;
    for (int i = first; i <= last; ++i)
        ids.push_back(i);
    return ids;
}

// Takes a by value, so the first list is extended as a copy and the caller's list stays unchanged.
// The order is a, then b, which matters because positions are compared.
std::vector<int> Concat(std::vector<int> a, const std::vector<int>& b)
{
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

// Builds the 30 names of one hand in array order, not finger by finger: 15 names for joints 1 to
// 3, then five pairs of an InHand name and its joint 4, then the extra finger's five. The split
// after 15 is where the ids jump, for the left hand from 51 to 109.
std::string Hand(const std::string& side)
{
    std::string names;
    for (const char* digit : {"Thumb", "Index", "Middle", "Ring", "Pinky"})
        for (int k = 1; k <= 3; ++k)
            names += side + "Hand" + digit + std::to_string(k) + " ";
    for (const char* digit : {"Thumb", "Index", "Middle", "Ring", "Pinky"})
        names += side + "InHand" + digit + " " + side + "Hand" + digit + "4 ";
    names += side + "InHandExtraFinger";
    for (int k = 1; k <= 4; ++k)
        names += " " + side + "HandExtraFinger" + std::to_string(k);
    return names;
}

// Unlike the hand, each toe is listed whole: the InFoot name and then joints 1 to 4. Six digits of
// five names make 30, matching one unbroken id run such as 139 to 168.
std::string Foot(const std::string& side)
{
    std::string names;
    for (const char* digit : {"Thumb", "Index", "Middle", "Ring", "Pinky", "ExtraFinger"}) {
        names += side + "InFoot" + digit;
        for (int k = 1; k <= 4; ++k)
            names += " " + side + "Foot" + digit + std::to_string(k);
        names += " ";
    }
    return names;
}

// The position in the returned vector is the group number the tests pass to the character, so
// entries may not be reordered. The groups hold 240 ids together; id 67, Reference, is in none of
// them and is tested apart.
std::vector<GroupText> ExpectedGroups()
{
    // The number is the outer loop: the eight rolls ending in 1 come first, then those ending in
    // 2, and so on. That gives 40 names for ids 201 to 240, so LeafRightForeArmRoll5 is the last,
    // at 240.
    std::string leaves;
    for (int n = 1; n <= 5; ++n)
        for (const char* roll : {"LeafLeftUpLegRoll", "LeafLeftLegRoll", "LeafRightUpLegRoll", "LeafRightLegRoll",
                                 "LeafLeftArmRoll", "LeafLeftForeArmRoll", "LeafRightArmRoll", "LeafRightForeArmRoll"})
            leaves += std::string(" ") + roll + std::to_string(n);
    // Spine1 is written by hand because its id, 10, lies apart from the run 29 to 36 that covers
    // Spine2 to Spine9.
    std::string spine = "Spine1", necks;
    for (int n = 2; n <= 9; ++n)
        spine += " Spine" + std::to_string(n);
    for (int n = 1; n <= 9; ++n)
        necks += " Neck" + std::to_string(n);
    std::string parents;
    for (const char* p : {"LeftHipRoll", "LeftKnee", "LeftKneeRoll", "RightHipRoll", "RightKnee", "RightKneeRoll",
                          "LeftShoulderRoll", "LeftElbow", "LeftElbowRoll", "RightShoulderRoll", "RightElbow",
                          "RightElbowRoll"})
        parents += std::string(" GameModeParent") + p;
    // In group 3 the names put each forearm's RollEx before the arm's, while the ids go the other
    // way. That is why 93 precedes 92 and 95 precedes 94; sorting them would break the match with
    // the names.
    return {
        {"Hips LeftUpLeg LeftLeg LeftFoot RightUpLeg RightLeg RightFoot Spine LeftArm LeftForeArm LeftHand "
         "RightArm RightForeArm RightHand Head",
         {0, 1, 2, 3, 5, 6, 7, 9, 12, 13, 14, 16, 17, 18, 20}},
        {"LeftToeBase RightToeBase LeftShoulder RightShoulder Neck LeftFingerBase RightFingerBase "
         "LeftShoulderExtra RightShoulderExtra",
         {4, 8, 11, 15, 19, 98, 99, 199, 200}},
        {spine, Concat({10}, Range(29, 36))},
        {"LeftUpLegRoll LeftLegRoll RightUpLegRoll RightLegRoll LeftArmRoll LeftForeArmRoll RightArmRoll "
         "RightForeArmRoll LeftUpLegRollEx LeftLegRollEx RightUpLegRollEx RightLegRollEx LeftForeArmRollEx "
         "LeftArmRollEx RightForeArmRollEx RightArmRollEx" + leaves,
         Concat(Concat(Range(21, 28), {88, 89, 90, 91, 93, 92, 95, 94}), Range(201, 240))},
        {"HipsTranslation", {70}},
        {Hand("Left"), Concat(Range(37, 51), Range(109, 123))},
        {Hand("Right"), Concat(Range(52, 66), Range(124, 138))},
        {"Props0 Props1 Props2 Props3 Props4", Range(71, 75)},
        {parents, Range(76, 87)},
        {necks, Range(100, 108)},
        {Foot("Left"), Range(139, 168)},
        {Foot("Right"), Range(169, 198)},
        {"LeftFloorContact RightFloorContact LeftHandFloorContact RightHandFloorContact", {68, 69, 96, 97}},
    };
}

// The order of the tests matters, since each one assumes the earlier ranges are gone. Ids 96 and
// 97 are picked out first, so 88 to 95 give 4600, 98 to 200 give 4500, and 201 upwards give
// 2016500.
int ExpectedVersion(int id)
{
    if (id <= 87 || id == 96 || id == 97)
        return 4000;
    if (id <= 95)
        return 4600;
    if (id <= 200)
        return 4500;
    return 2016500;
}

// The character is created on the manager and is not connected to the scene, so a test that needs
// it in the scene must connect it itself.
class VykCharacterTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        mManager = VykManager::Create(VykSceneKernelRoles());
        mScene = VykScene::Create(mManager, "scene");
        mCharacter = VykCharacter::Create(mManager, "character");
    }
    // The tests leave most of their objects undestroyed, so this one call ends them. A test that
    // destroys an object early must not use its pointer afterwards.
    void TearDown() override { mManager->Destroy(); }

    VykNode* Node(const char* name) { return VykNode::Create(mManager, name); }

    // The node's register entries as "owner-kind-index-aux" texts.
    static int Entries(const VykNode* node, const VykCharacter* owner, int32_t kind)
    {
        // Counts the entries that match both owner and kind, whatever their index and aux are. The
        // bool from the comparison adds 1 or 0.
        int count = 0;
        for (int i = 0; i < node->GetCharacterLinkCount(); ++i) {
            VykCharacter* o = nullptr;
            int32_t k = 0, index = 0, aux = 0;
            node->GetCharacterLink(i, &o, &k, &index, &aux);
            count += o == owner && k == kind;
        }
        return count;
    }

    VykManager* mManager = nullptr;
    VykScene* mScene = nullptr;
    VykCharacter* mCharacter = nullptr;
};

// Goes through each expected element and asks the tables in both directions: from group and index
// to id, name and version, and from id or name back again. A table row that is misplaced or
// mismatched therefore fails at least one look-up.
TEST_F(VykCharacterTest, GroupTablesHoldEveryIdInArrayOrderWithItsVersion)
{
    const std::vector<GroupText> groups = ExpectedGroups();
    ASSERT_EQ(groups.size(), 13u);
    // Written out as literals so that a name missing from both a built list and its id list is
    // still noticed. Group 3, for example, must have 16 + 40 = 56 elements.
    const int counts[] = {15, 9, 9, 56, 1, 30, 30, 5, 12, 9, 30, 30, 4};
    for (int g = 0; g < 13; ++g) {
        const std::vector<std::string> names = Split(groups[g].names);
        // An assertion and not an expectation, because the loop below indexes names and ids with
        // the same i and would run past the shorter one.
        ASSERT_EQ(names.size(), groups[g].ids.size()) << g;
        EXPECT_EQ(VykCharacter::GetCharacterGroupCount(g), counts[g]) << g;
        ASSERT_EQ(static_cast<int>(names.size()), counts[g]) << g;
        for (int i = 0; i < counts[g]; ++i) {
            const int id = groups[g].ids[i];
            EXPECT_EQ(VykCharacter::GetCharacterGroupElementByIndex(g, i), id) << g << " " << i;
            EXPECT_STREQ(VykCharacter::GetCharacterGroupNameByIndex(g, i), names[i].c_str()) << g << " " << i;
            EXPECT_EQ(VykCharacter::GetCharacterGroupVersionByIndex(g, i), ExpectedVersion(id)) << id;
            // Set to -1 so that a look-up that returns true without filling its outputs cannot
            // pass by luck.
            int32_t group = -1, index = -1, version = -1, found = -1;
            const char* name = nullptr;
            EXPECT_TRUE(VykCharacter::FindCharacterGroupIndexByElement(id, &group, &index));
            // Packs group and index into one number, so a single comparison covers both. Group 9,
            // index 0 gives 9000; no clash is possible, since the largest expected index is 55.
            EXPECT_EQ(group * 1000 + index, g * 1000 + i);
            EXPECT_TRUE(VykCharacter::GetCharacterGroupNameByElement(id, &name));
            EXPECT_STREQ(name, names[i].c_str());
            EXPECT_TRUE(VykCharacter::GetCharacterGroupVersionByElement(id, &version));
            EXPECT_EQ(version, ExpectedVersion(id));
            EXPECT_TRUE(VykCharacter::GetCharacterGroupElementByName(names[i].c_str(), &found));
            EXPECT_EQ(found, id);
        }
    }
    // Pins the swapped pair with plain numbers, independent of the lists built above.
    EXPECT_EQ(VykCharacter::GetCharacterGroupElementByIndex(3, 12), 93);
    EXPECT_EQ(VykCharacter::GetCharacterGroupElementByIndex(3, 13), 92);
}

// Reference has an id, a name and a version but no place in a group, so look-ups by id or name
// find it while those that return a group and index fail.
TEST_F(VykCharacterTest, GroupLookUpsKnowReferenceAndRefuseWhatIsOutside)
{
    // The starting value 2 is a marker: Neck1 belongs to group 9, so finding 2 after the failed
    // call shows that the output was left untouched.
    int32_t group = 2, index = -1, id = -1, version = -1;
    const char* name = nullptr;
    EXPECT_FALSE(VykCharacter::FindCharacterGroupIndexByName("Neck1", true, &group, &index));
    EXPECT_EQ(group, 2);
    EXPECT_TRUE(VykCharacter::FindCharacterGroupIndexByName("Neck1", false, &group, &index));
    EXPECT_EQ(group, 9);
    EXPECT_EQ(index, 0);
    EXPECT_FALSE(VykCharacter::FindCharacterGroupIndexByName("Reference", false, &group, &index));
    EXPECT_FALSE(VykCharacter::FindCharacterGroupIndexByName(nullptr, false, &group, &index));
    EXPECT_TRUE(VykCharacter::GetCharacterGroupElementByName("Reference", &id));
    EXPECT_EQ(id, 67);
    // Names are compared with case, so the lower-case spelling is unknown.
    EXPECT_FALSE(VykCharacter::GetCharacterGroupElementByName("reference", &id));
    EXPECT_FALSE(VykCharacter::GetCharacterGroupElementByName(nullptr, &id));
    EXPECT_FALSE(VykCharacter::FindCharacterGroupIndexByElement(67, &group, &index));
    EXPECT_TRUE(VykCharacter::GetCharacterGroupNameByElement(67, &name));
    EXPECT_STREQ(name, "Reference");
    EXPECT_TRUE(VykCharacter::GetCharacterGroupVersionByElement(67, &version));
    EXPECT_EQ(version, 4000);
    EXPECT_FALSE(VykCharacter::GetCharacterGroupNameByElement(241, &name));
    EXPECT_FALSE(VykCharacter::GetCharacterGroupVersionByElement(-1, &version));
    // By-index look-ups are range-checked.
    const int bad[][2] = {{-1, 0}, {13, 0}, {0, -1}, {0, 15}, {4, 1}};
    for (const auto& b : bad) {
        EXPECT_EQ(VykCharacter::GetCharacterGroupElementByIndex(b[0], b[1]), -1);
        EXPECT_EQ(VykCharacter::GetCharacterGroupNameByIndex(b[0], b[1]), nullptr);
        EXPECT_EQ(VykCharacter::GetCharacterGroupVersionByIndex(b[0], b[1]), -1);
    }
    EXPECT_EQ(VykCharacter::GetCharacterGroupCount(13), 0);
}

TEST_F(VykCharacterTest, ANewCharacterHasALinkPropertyPerSlotTaggedWithItsId)
{
    EXPECT_EQ(mCharacter->GetConstraintType(), 7);
    EXPECT_EQ(mCharacter->GetVersion(), 201650);
    // Covers the whole id range, including 67, which the group loops miss. The tag 1000 + id is
    // what ties a link property to its slot, and the property is found by the element's name plus
    // "Link".
    for (int32_t id = 0; id < kVykCharacterNodeCount; ++id) {
        const char* name = nullptr;
        ASSERT_TRUE(VykCharacter::GetCharacterGroupNameByElement(id, &name));
        const VykProperty link = mCharacter->FindProperty((std::string(name) + "Link").c_str());
        ASSERT_TRUE(link.IsValid()) << name;
        EXPECT_EQ(link.GetUserTag(), 1000 + id);
        EXPECT_STREQ(link.GetPropertyDataType().GetName(), "object");
        EXPECT_EQ(mCharacter->GetCharacterLinkRecord(id)->linkProperty, link);
        // A new slot already has a record with its property, but it does not count as a present
        // link until something is set in it. Null is allowed for the output when only presence is
        // asked.
        EXPECT_FALSE(mCharacter->GetCharacterLink(id, nullptr));
    }
    // Two fixed values check the tag rule at ids 67 and 240, the latter being the last slot; 241
    // is the first id refused.
    EXPECT_EQ(mCharacter->FindProperty("ReferenceLink").GetUserTag(), 1067);
    EXPECT_EQ(mCharacter->FindProperty("LeafRightForeArmRoll5Link").GetUserTag(), 1240);
    EXPECT_EQ(mCharacter->GetCharacterLinkRecord(241), nullptr);
    EXPECT_EQ(mCharacter->GetCharacterLinkRecord(-1), nullptr);
    VykCharacterLink link;
    // A template name alone is enough to make a link present, even with no node.
    link.templateName = "tmpl";
    EXPECT_FALSE(mCharacter->SetCharacterLink(241, link));
    ASSERT_TRUE(mCharacter->SetCharacterLink(12, link));
    VykCharacterLink out;
    ASSERT_TRUE(mCharacter->GetCharacterLink(12, &out));
    EXPECT_EQ(out.node, nullptr);
    EXPECT_STREQ(out.templateName.Buffer(), "tmpl");
}

// One binding is visible in three places: the slot's record, the source of the link property and
// the node's register. Each step changes it from one side and checks that the others follow.
TEST_F(VykCharacterTest, BindingKeepsRecordRegisterAndConnectionTogether)
{
    VykNode* first = Node("first");
    VykNode* second = Node("second");
    VykProperty hips = mCharacter->FindProperty("HipsLink");
    VykCharacterLink link;
    link.node = first;
    link.offsetT = VykVector4(1, 2, 3, 1);
    ASSERT_TRUE(mCharacter->SetCharacterLink(0, link, true));
    ASSERT_EQ(hips.GetSrcObjectCount(), 1);
    EXPECT_EQ(hips.GetSrcObject(0), first);
    // The arguments after the owner are kind, index and aux; the result is the entry's position in
    // the node's register, here the first.
    EXPECT_EQ(first->FindCharacterLink(mCharacter, 0, 0, 0), 0);
    EXPECT_EQ(first->GetCharacterLinkCount(), 1);

    // Rebinding must release the old node as well as register the new one. A source count of 1
    // shows that the old connection was replaced and not added to.
    link.node = second;
    ASSERT_TRUE(mCharacter->SetCharacterLink(0, link, true));
    EXPECT_EQ(first->GetCharacterLinkCount(), 0);
    EXPECT_EQ(second->GetCharacterLinkCount(), 1);
    ASSERT_EQ(hips.GetSrcObjectCount(), 1);
    EXPECT_EQ(hips.GetSrcObject(0), second);

    // Disconnecting keeps the offsets; connecting binds through the tag.
    hips.DisconnectSrcObject(second);
    VykCharacterLink out;
    // Without a node or a template name the link is no longer present, so the getter fails. The
    // record itself is still there, and the offset is read from it.
    EXPECT_FALSE(mCharacter->GetCharacterLink(0, &out));
    EXPECT_EQ(mCharacter->GetCharacterLinkRecord(0)->offsetT[1], 2.0);
    EXPECT_EQ(second->GetCharacterLinkCount(), 0);
    // Nothing is set on the character here. The property's tag, 1020, minus 1000 gives slot 20,
    // which the connection then fills.
    VykProperty head = mCharacter->FindProperty("HeadLink");
    head.ConnectSrcObject(first);
    ASSERT_TRUE(mCharacter->GetCharacterLink(20, &out));
    EXPECT_EQ(out.node, first);
    EXPECT_EQ(first->FindCharacterLink(mCharacter, 0, 20, 0), 0);
    // Objects that are not nodes bind nothing.
    VykCharacter* notANode = VykCharacter::Create(mManager, "other");
    mCharacter->FindProperty("SpineLink").ConnectSrcObject(notANode);
    EXPECT_FALSE(mCharacter->GetCharacterLink(9, nullptr));

    // The node's destruction clears the slot.
    first->Destroy();
    EXPECT_FALSE(mCharacter->GetCharacterLink(20, nullptr));
}

TEST_F(VykCharacterTest, InputsComeFromAnotherCharacterOrAPlug)
{
    VykCharacter* source = VykCharacter::Create(mManager, "source");
    VykControlSetPlug* plug = VykControlSetPlug::Create(mManager, "plug");
    EXPECT_EQ(mCharacter->GetInputType(), VykCharacterInputType::None);
    // Both calls pair a type with an object that does not fit: a control-set input needs a plug,
    // and None takes no object. Neither may leave an input behind.
    mCharacter->SetInput(VykCharacterInputType::ControlSet, source);
    mCharacter->SetInput(VykCharacterInputType::None, source);
    EXPECT_EQ(mCharacter->GetInputObject(), nullptr);
    mCharacter->SetInput(VykCharacterInputType::Character, source);
    EXPECT_EQ(mCharacter->GetInputType(), VykCharacterInputType::Character);
    EXPECT_EQ(mCharacter->FindProperty("Character").GetSrcObject(0), source);
    // Setting a new input replaces the former one: type and object change together from the
    // character to the plug.
    mCharacter->SetInput(VykCharacterInputType::ControlSet, plug);
    EXPECT_EQ(mCharacter->GetInputType(), VykCharacterInputType::ControlSet);
    EXPECT_EQ(mCharacter->GetInputObject(), plug);
    EXPECT_EQ(mCharacter->FindProperty("ControlSet").GetSrcObject(0), plug);

    // A character connected to the root becomes the input; a second
    // connection of the same source is vetoed.
    VykCharacter* other = VykCharacter::Create(mManager, "other");
    VykProperty root = mCharacter->GetRootProperty();
    EXPECT_TRUE(root.ConnectSrcObject(other));
    EXPECT_EQ(mCharacter->GetInputObject(), other);
    // The source is now the other character's root property instead of the object, but it is still
    // the same source, so the connection is refused.
    EXPECT_FALSE(root.ConnectSrcProperty(other->GetRootProperty()));
}

TEST_F(VykCharacterTest, ControlSetSettersKeepNodesInformedAndCheckTheirRanges)
{
    VykControlSet& set = mCharacter->GetControlSet();
    EXPECT_EQ(set.GetType(), 0);
    EXPECT_TRUE(set.GetUseAxis());
    EXPECT_FALSE(set.GetLockXForm());
    EXPECT_FALSE(set.GetLockPick());
    VykControlSetEffector effector;
    EXPECT_FALSE(set.GetEffector(0, &effector));
    VykNode* node = Node("n");
    VykControlSetEffector all;
    // An effector without a node is accepted and adds no register entry. Setting the same slot
    // again with a node adds one entry of kind 2, and going back to null removes it.
    all.node = nullptr;
    all.translationActive = all.rotationActive = all.candidateTranslationActive = true;
    all.show = false;
    ASSERT_TRUE(set.SetEffector(7, all));
    all.node = node;
    ASSERT_TRUE(set.SetEffector(7, all));
    ASSERT_TRUE(set.GetEffector(7, &effector));
    EXPECT_FALSE(effector.show);
    EXPECT_EQ(Entries(node, mCharacter, 2), 1);
    all.node = nullptr;
    ASSERT_TRUE(set.SetEffector(7, all));
    EXPECT_EQ(Entries(node, mCharacter, 2), 0);
    // Effector ids run from 0 to 43, so 44 and -1 are refused.
    EXPECT_FALSE(set.SetEffector(44, all));
    EXPECT_FALSE(set.SetEffector(-1, all));

    // Auxiliary numbers start at 1 and end at 14; 0 and 15 are out of range.
    EXPECT_FALSE(set.SetEffectorAux(3, node, 0));
    EXPECT_FALSE(set.SetEffectorAux(3, node, 15));
    EXPECT_FALSE(set.SetEffectorAux(44, node, 1));
    ASSERT_TRUE(set.SetEffectorAux(3, node, 14));
    // The register counts auxiliaries from 0, so number 14 is stored with aux 13. The index is the
    // effector's id, 3.
    EXPECT_EQ(node->FindCharacterLink(mCharacter, 3, 3, 13), 0);
    VykNode* aux = nullptr;
    EXPECT_TRUE(set.GetEffectorAux(3, &aux, 14));
    EXPECT_EQ(aux, node);
    EXPECT_FALSE(set.GetEffectorAux(3, &aux, 13));

    VykControlSetLink link;
    link.templateName = "kept";
    ASSERT_TRUE(set.SetControlSetLink(5, link));
    link.node = node;
    link.templateName = "";
    ASSERT_TRUE(set.SetControlSetLink(6, link));
    // Position 1, because the auxiliary entry set above still holds position 0 of this node's
    // register.
    EXPECT_EQ(node->FindCharacterLink(mCharacter, 1, 6, 0), 1);
    EXPECT_FALSE(set.SetControlSetLink(241, link));
    set.SetType(2);
    set.SetUseAxis(false);
    set.SetLockPick(true);
    // Reset drops the node bindings and clears the register, but link 5 stays present through its
    // template name. UseAxis is false afterwards, so Reset does not bring back the true that a new
    // set starts with.
    set.Reset();
    EXPECT_EQ(set.GetType(), 0);
    EXPECT_FALSE(set.GetUseAxis());
    EXPECT_FALSE(set.GetLockPick());
    EXPECT_TRUE(set.GetControlSetLink(5, &link));
    EXPECT_STREQ(link.templateName.Buffer(), "kept");
    EXPECT_FALSE(set.GetControlSetLink(6, nullptr));
    EXPECT_EQ(node->GetCharacterLinkCount(), 0);

    EXPECT_EQ(VykControlSet::GetEffectorIndex("HeadEffector"), 15);
    EXPECT_EQ(VykControlSet::GetEffectorIndex("headeffector"), -1);
    EXPECT_EQ(VykControlSet::GetEffectorIndex(nullptr), -1);
    EXPECT_STREQ(VykControlSet::GetEffectorName(43), "RightFootExtraFingerEffector");
    EXPECT_EQ(VykControlSet::GetEffectorName(44), nullptr);
    EXPECT_EQ(VykControlSet::GetEffectorName(-1), nullptr);
}

// Fills a plug, lets connecting it load the character's control set, and then writes that set into
// a second plug. What arrives there shows that both directions use the same mapping.
TEST_F(VykCharacterTest, APlugCarriesTheControlSetBothWays)
{
    VykControlSetPlug* plug = VykControlSetPlug::Create(mManager, "plug");
    ASSERT_EQ(plug->GetFKLinkPropertyCount(), 221);
    ASSERT_EQ(plug->GetEffectorPropertyCount(), 44);
    std::vector<int> ids;
    for (int i = 0; i < 221; ++i) {
        const VykProperty p = plug->GetFKLinkProperty(i);
        const int id = p.GetUserTag() - 1000;
        const char* name = nullptr;
        ASSERT_TRUE(VykCharacter::GetCharacterGroupNameByElement(id, &name));
        EXPECT_STREQ(p.GetName(), name);
        EXPECT_EQ(p.GetFlags(), 0u);
        ids.push_back(id);
    }
    std::vector<int> expected;
    // The plug leaves out 70 to 87 and also 96 and 97, which is 20 of the 241 ids and leaves 221.
    // Reference, 67, is kept, and the properties must come in ascending id order.
    for (int id = 0; id < 241; ++id)
        if (!(id >= 70 && id <= 87) && id != 96 && id != 97)
            expected.push_back(id);
    EXPECT_EQ(ids, expected);
    for (int j = 0; j < 44; ++j) {
        EXPECT_STREQ(plug->GetEffectorProperty(j).GetName(), VykControlSet::GetEffectorName(j));
        EXPECT_EQ(plug->GetEffectorProperty(j).GetUserTag(), 1000 + j);
    }
    EXPECT_TRUE(plug->FindProperty("Reference").IsValid());
    EXPECT_FALSE(plug->FindProperty("Props0").IsValid());
    EXPECT_EQ(plug->UseAxis.GetBool(), true);
    EXPECT_EQ(plug->ControlSetType.GetEnumCount(), 3);
    EXPECT_STREQ(plug->ControlSetType.GetEnumValue(1), "FK IK");

    // Connecting the plug loads it: hips FK link, hips effector and its
    // first auxiliary; only the show flag is left on the effector.
    VykNode* hips = Node("hips");
    VykNode* effector = Node("effector");
    VykNode* aux = Node("aux");
    // The plug must be filled before it is connected, as the connection is what loads it. On an
    // effector property the order of sources has meaning: the first is the effector's node and the
    // second is auxiliary number 1.
    plug->FindProperty("Hips").ConnectSrcObject(hips);
    plug->FindProperty("HipsEffector").ConnectSrcObject(effector);
    plug->FindProperty("HipsEffector").ConnectSrcObject(aux);
    plug->ControlSetType.Set(int32_t(1));
    plug->UseAxis.Set(false);
    VykControlSet& set = mCharacter->GetControlSet();
    // Set to true beforehand so that the false checked after loading proves that the value was
    // overwritten.
    set.SetLockXForm(true);
    ASSERT_TRUE(mCharacter->GetRootProperty().ConnectSrcObject(plug));
    EXPECT_EQ(set.GetType(), 1);
    EXPECT_FALSE(set.GetUseAxis());
    EXPECT_FALSE(set.GetLockXForm());
    VykControlSetLink link;
    ASSERT_TRUE(set.GetControlSetLink(0, &link));
    EXPECT_EQ(link.node, hips);
    VykControlSetEffector e;
    ASSERT_TRUE(set.GetEffector(0, &e));
    EXPECT_EQ(e.node, effector);
    EXPECT_TRUE(e.show);
    EXPECT_FALSE(e.translationActive || e.rotationActive || e.candidateTranslationActive || e.candidateRotationActive);
    VykNode* out = nullptr;
    ASSERT_TRUE(set.GetEffectorAux(0, &out, 1));
    EXPECT_EQ(out, aux);
    // Auxiliary number 1 appears in the register as aux 0.
    EXPECT_EQ(aux->FindCharacterLink(mCharacter, 3, 0, 0), 0);
    // The plug connected to the root shows up under both properties, so later readers of either
    // one find it.
    EXPECT_EQ(mCharacter->FindProperty("SourceObject").GetSrcObject(0), plug);
    EXPECT_EQ(mCharacter->FindProperty("ControlSet").GetSrcObject(0), plug);

    // And back into a fresh plug.
    VykControlSetPlug* written = VykControlSetPlug::Create(mManager, "written");
    set.ToPlug(written);
    EXPECT_EQ(written->ControlSetType.GetInt(), 1);
    EXPECT_FALSE(written->UseAxis.GetBool());
    EXPECT_EQ(written->FindProperty("Hips").GetSrcObject(0), hips);
    const VykProperty hipsEffector = written->FindProperty("HipsEffector");
    // Effector and auxiliary share one property, so their order has to survive the round trip;
    // swapped, they would change roles on the next load.
    ASSERT_EQ(hipsEffector.GetSrcObjectCount(), 2);
    EXPECT_EQ(hipsEffector.GetSrcObject(0), effector);
    EXPECT_EQ(hipsEffector.GetSrcObject(1), aux);
    EXPECT_EQ(written->FindProperty("LeftLeg").GetSrcObjectCount(), 0);
}

// The downgrade turns a roll value v into 100 - v, and the upgrade applies the same step again,
// which restores it. The property's value, the channel values and the curve keys must all turn
// together, on both layers.
TEST_F(VykCharacterTest, RollConversionTurnsValuesChannelsAndKeysAndBack)
{
    // The layers and curves below belong to this scene, so the character is connected to it first.
    ASSERT_TRUE(mScene->GetRootProperty().ConnectSrcObject(mCharacter));
    ASSERT_EQ(mCharacter->GetScene(), mScene);
    VykAnimStack* stack = VykAnimStack::Create(static_cast<VykObject*>(mScene), "take");
    VykAnimLayer* layers[] = {VykAnimLayer::Create(static_cast<VykObject*>(stack), "base"),
                              VykAnimLayer::Create(static_cast<VykObject*>(stack), "extra")};
    VykProperty roll = mCharacter->FindProperty("LeftLegRoll");
    ASSERT_EQ(roll.GetDouble(), 60.0);
    std::vector<VykAnimCurve*> curves;
    for (VykAnimLayer* layer : layers) {
        VykAnimCurveNode* curveNode = roll.GetCurveNodeOfLayer(layer, true);
        ASSERT_NE(curveNode, nullptr);
        VykAnimCurve* curve = roll.GetCurve(layer, curveNode->GetName(), nullptr, true);
        ASSERT_NE(curve, nullptr);
        // 25 is chosen because its counterpart, 75, differs from it; a value of 50 would look the
        // same converted or not.
        curve->SetKeyValue(curve->AddDefaultKey(VykTime(0)), 25.0f);
        curves.push_back(curve);
    }
    // Has to be read before the downgrade, as the check below compares the converted channel with
    // 100 minus this value.
    const double channel = roll.GetCurveNodeOfLayer(layers[1])->GetChannelValue(0);

    mCharacter->DowngradeToVersion(0);
    EXPECT_EQ(mCharacter->GetVersion(), 0);
    // 100 - 60 = 40. These are whole numbers that a double holds exactly, so plain equality is
    // enough.
    EXPECT_EQ(roll.GetDouble(), 40.0);
    EXPECT_EQ(mCharacter->FindProperty("RightLegRoll").GetDouble(), 40.0);
    EXPECT_EQ(mCharacter->FindProperty("LeftForeArmRoll").GetDouble(), 100.0);
    EXPECT_EQ(mCharacter->FindProperty("LeftArmRoll").GetDouble(), 0.0);
    for (VykAnimCurve* curve : curves)
        EXPECT_EQ(curve->GetKeyValue(0), 75.0f);
    EXPECT_EQ(roll.GetCurveNodeOfLayer(layers[1])->GetChannelValue(0), 100.0 - channel);

    mCharacter->UpgradeToCurrentVersion();
    EXPECT_EQ(mCharacter->GetVersion(), 201650);
    EXPECT_EQ(roll.GetDouble(), 60.0);
    for (VykAnimCurve* curve : curves)
        EXPECT_EQ(curve->GetKeyValue(0), 25.0f);
    // At the current version, nothing converts.
    mCharacter->UpgradeToCurrentVersion();
    // A second conversion would have given 40 again. The version number is what stops it, so it
    // must change together with the values.
    EXPECT_EQ(roll.GetDouble(), 60.0);
    EXPECT_FALSE(mCharacter->HasVersion0Rolls());
}

TEST_F(VykCharacterTest, CopyTakesOffsetsAndNamesWithoutNodes)
{
    VykCharacter* source = VykCharacter::Create(mManager, "source");
    VykNode* bound = Node("bound");
    VykNode* mine = Node("mine");
    VykCharacterLink link;
    link.node = bound;
    link.templateName = "tmpl";
    link.offsetR = VykVector4(0, 0, 90, 1);
    link.hasRotationSpace = true;
    link.axisLength = 3.0;
    // Slot 1 has both a node and a template name in the source; the name is what keeps the copied
    // link present once the node is dropped.
    ASSERT_TRUE(source->SetCharacterLink(1, link));
    link.node = mine;
    link.templateName = "";
    ASSERT_TRUE(mCharacter->SetCharacterLink(1, link));
    // Slot 2 is filled only in the target, to show that copying does not clear slots the source
    // lacks.
    ASSERT_TRUE(mCharacter->SetCharacterLink(2, link));
    VykControlSetLink fk;
    fk.node = bound;
    fk.templateName = "fk";
    source->GetControlSet().SetControlSetLink(4, fk);
    VykControlSetEffector effector;
    effector.node = bound;
    effector.show = false;
    source->GetControlSet().SetEffector(3, effector);
    source->GetControlSet().SetEffectorAux(3, bound, 2);
    source->GetControlSet().SetType(2);
    source->FindProperty("Posture").Set(int32_t(1));

    mCharacter->Copy(*source);
    VykCharacterLink out;
    ASSERT_TRUE(mCharacter->GetCharacterLink(1, &out));
    EXPECT_EQ(out.node, nullptr);
    EXPECT_STREQ(out.templateName.Buffer(), "tmpl");
    EXPECT_EQ(out.offsetR[2], 90.0);
    EXPECT_TRUE(out.hasRotationSpace);
    EXPECT_EQ(out.axisLength, 3.0);
    // The target's own node in slot 1 is released as well: the link property has no source left,
    // and the next register check finds only the entry for slot 2.
    EXPECT_EQ(mCharacter->FindProperty("LeftUpLegLink").GetSrcObjectCount(), 0);
    // Slot 2 is not present in the source: left as it was.
    ASSERT_TRUE(mCharacter->GetCharacterLink(2, &out));
    EXPECT_EQ(out.node, mine);
    EXPECT_EQ(mine->GetCharacterLinkCount(), 1);
    EXPECT_EQ(mCharacter->FindProperty("Posture").GetInt(), 1);
    VykControlSet& set = mCharacter->GetControlSet();
    EXPECT_EQ(set.GetType(), 2);
    ASSERT_TRUE(set.GetControlSetLink(4, &fk));
    EXPECT_EQ(fk.node, nullptr);
    EXPECT_STREQ(fk.templateName.Buffer(), "fk");
    // The effector and its auxiliary are nothing without their nodes, so the copy does not have
    // them, while the named link 4 arrives without its node.
    EXPECT_FALSE(set.GetEffector(3, nullptr));
    EXPECT_FALSE(set.GetEffectorAux(3, nullptr, 2));
    // The four entries are those of the source: slot 1, control-set link 4, effector 3 and its
    // auxiliary. A fifth would mean that the copy had registered itself on the node.
    EXPECT_EQ(bound->GetCharacterLinkCount(), 4);
}

// Nodes of the character's own slots are dropped in a clone, but nodes of the control set are
// carried over. Where they lead depends on whether a clone set is given.
TEST_F(VykCharacterTest, ATypeZeroCloneMapsTheControlSetNodes)
{
    VykNode* fkNode = Node("fk");
    VykNode* effectorNode = Node("effector");
    VykNode* auxNode = Node("aux");
    VykNode* bound = Node("bound");
    VykCharacterLink link;
    link.node = bound;
    link.offsetT = VykVector4(5, 0, 0, 1);
    mCharacter->SetCharacterLink(0, link);
    VykControlSet& set = mCharacter->GetControlSet();
    VykControlSetLink fk;
    fk.node = fkNode;
    fk.templateName = "t";
    set.SetControlSetLink(9, fk);
    VykControlSetEffector effector;
    effector.node = effectorNode;
    effector.rotationActive = true;
    set.SetEffector(5, effector);
    set.SetEffectorAux(5, auxNode, 14);

    // Without a set, the control-set nodes are cloned into the container.
    auto* clone = static_cast<VykCharacter*>(mCharacter->Clone(0, mScene));
    ASSERT_NE(clone, nullptr);
    ASSERT_NE(clone, mCharacter);
    // The slot had only a node: the clone keeps its offsets, no node, and
    // so no present link.
    EXPECT_FALSE(clone->GetCharacterLink(0, nullptr));
    EXPECT_EQ(clone->GetCharacterLinkRecord(0)->offsetT[0], 5.0);
    VykControlSet& to = clone->GetControlSet();
    ASSERT_TRUE(to.GetControlSetLink(9, &fk));
    ASSERT_NE(fk.node, nullptr);
    EXPECT_NE(fk.node, fkNode);
    EXPECT_STREQ(fk.node->GetName(), "fk");
    // Position 0 shows that the new node starts with the cloned character's entry and did not
    // bring along one for the original.
    EXPECT_EQ(fk.node->FindCharacterLink(clone, 1, 9, 0), 0);
    ASSERT_TRUE(to.GetEffector(5, &effector));
    EXPECT_NE(effector.node, effectorNode);
    EXPECT_TRUE(effector.rotationActive);
    VykNode* aux = nullptr;
    ASSERT_TRUE(to.GetEffectorAux(5, &aux, 14));
    EXPECT_STREQ(aux->GetName(), "aux");

    // With a set: nodes in it map to their clones, others to nothing; the
    // character's own entry returns the recorded clone.
    VykCloneSet cloneSet;
    VykCloneSetElement element(eVykCloneSourcesToClones, 0, 0);
    // Records an unrelated node as the clone of fkNode, so the check can tell that the mapping
    // follows the record and creates nothing new.
    element.mClone = bound;
    cloneSet.Add(fkNode, element);
    // This entry has no clone yet. Cloning fills it in, and a later call with the same set returns
    // that character instead of making another.
    cloneSet.Add(mCharacter, VykCloneSetElement(0, 0, 0));
    auto* second = static_cast<VykCharacter*>(mCharacter->Clone(0, nullptr, &cloneSet));
    ASSERT_NE(second, nullptr);
    EXPECT_EQ(cloneSet.GetClone(mCharacter), second);
    ASSERT_TRUE(second->GetControlSet().GetControlSetLink(9, &fk));
    EXPECT_EQ(fk.node, bound);
    EXPECT_FALSE(second->GetControlSet().GetEffector(5, nullptr));
    EXPECT_EQ(mCharacter->Clone(0, nullptr, &cloneSet), second);
}

TEST_F(VykCharacterTest, DestroyingANodeClearsEverySlotKindThatHoldsIt)
{
    VykNode* node = Node("node");
    VykNode* other = Node("other");
    VykCharacterLink link;
    link.node = node;
    link.templateName = "kept";
    mCharacter->SetCharacterLink(5, link);
    VykControlSet& set = mCharacter->GetControlSet();
    VykControlSetLink fk;
    fk.node = node;
    set.SetControlSetLink(7, fk);
    VykControlSetEffector effector;
    effector.node = node;
    set.SetEffector(2, effector);
    set.SetEffectorAux(2, node, 3);
    set.SetEffectorAux(2, other, 4);
    // One entry per kind, though the owner and the node are the same in each; destruction has to
    // find all four.
    ASSERT_EQ(node->GetCharacterLinkCount(), 4);

    node->Destroy();
    VykCharacterLink out;
    // Slot 5 outlives its node through the template name. The slots that held nothing but the node
    // are no longer present, and auxiliary 4 stays because it holds the other node.
    ASSERT_TRUE(mCharacter->GetCharacterLink(5, &out));
    EXPECT_EQ(out.node, nullptr);
    EXPECT_STREQ(out.templateName.Buffer(), "kept");
    EXPECT_FALSE(set.GetControlSetLink(7, nullptr));
    EXPECT_FALSE(set.GetEffector(2, nullptr));
    EXPECT_FALSE(set.GetEffectorAux(2, nullptr, 3));
    EXPECT_TRUE(set.GetEffectorAux(2, nullptr, 4));
    // The character's own teardown lets the other node go.
    mCharacter->Destroy();
    EXPECT_EQ(other->GetCharacterLinkCount(), 0);
}

TEST_F(VykCharacterTest, TeardownInAnyOrderTouchesNothingFreed)
{
    // Characters in a scene bound to nodes in it, destroyed in each order;
    // the sanitizer build checks the accesses and the leaks.
    for (int order = 0; order < 4; ++order) {
        // Each round has its own manager, separate from the fixture's, because the round destroys
        // it.
        VykManager* manager = VykManager::Create(VykSceneKernelRoles());
        VykScene* scene = VykScene::Create(manager, "scene");
        const int index = scene->CreateCharacter("c");
        VykCharacter* character = scene->GetCharacter(index);
        VykNode* node = VykNode::Create(scene, "n");
        scene->GetRootNode()->AddChild(node);
        scene->CreateControlSetPlug("plug");
        VykControlSetPlug* plug = scene->GetControlSetPlug(0);
        // The node ends up held from several sides at once: by the plug, by slot 0, by the control
        // set loaded when the plug is connected, and by effector 1. Each destruction order has to
        // undo these links from a different end.
        plug->FindProperty("Hips").ConnectSrcObject(node);
        VykCharacterLink link;
        link.node = node;
        character->SetCharacterLink(0, link);
        character->GetRootProperty().ConnectSrcObject(plug);
        VykControlSetEffector effector;
        effector.node = node;
        character->GetControlSet().SetEffector(1, effector);
        switch (order) {
        case 0:
            character->Destroy();
            node->Destroy();
            break;
        case 1:
            node->Destroy();
            character->Destroy();
            break;
        case 2:
            // A process-wide switch that covers the manager's destruction below. Nothing is
            // destroyed by hand in this round or in the last one, which takes the ordinary path.
            VykSetFastDestroy(true);
            break;
        default:
            break;
        }
        manager->Destroy();
        // Switched off after each round, whether it was on or not, so the setting cannot leak into
        // the next round or into other tests.
        VykSetFastDestroy(false);
    }
}

} // namespace vyk_character_test
