// VYK 7 characters, constraints, control-set plugs, poses, character poses
// and selections through the three file types, and the edge cases of their
// records in crafted files.
#include "vyksdk/iocore/field/VykFieldIO.h"
#include "vyksdk/scene/nodes/VykCharacter.h"
#include "vyksdk/scene/nodes/VykCharacterPose.h"
#include "vyksdk/scene/nodes/VykConstraintAim.h"
#include "vyksdk/scene/nodes/VykConstraintCustom.h"
#include "vyksdk/scene/nodes/VykConstraintParent.h"
#include "vyksdk/scene/nodes/VykConstraintPosition.h"
#include "vyksdk/scene/nodes/VykConstraintRotation.h"
#include "vyksdk/scene/nodes/VykConstraintScale.h"
#include "vyksdk/scene/nodes/VykConstraintSingleChainIK.h"
#include "vyksdk/scene/nodes/VykControlSetPlug.h"
#include "vyksdk/scene/nodes/VykNode.h"
#include "vyksdk/scene/document/VykPose.h"
#include "vyksdk/scene/document/VykSelectionNode.h"
#include "vyksdk/scene/document/VykSelectionSet.h"

#include "tests/formats/vyk/v7/VykNativeVyk7TestSupport.h"

#include <cstdio>
#include <functional>
#include <map>
#include <set>
#include <string>

namespace vyk7_test {

// From VykNativeVyk7ObjectsTest.cpp.
std::map<std::string, VykObject*> ObjectsByName(VykDocument* document);
// A multiset makes the comparison independent of connection order but still notices when the same
// connection occurs twice.
std::multiset<std::string> ConnectionsOf(VykObject* object);

namespace {

// A null parent puts the node directly under the scene's root node.
VykNode* AddNode(VykScene* scene, VykNode* parent, const char* name)
{
    VykNode* node = VykNode::Create(scene, name);
    (parent ? parent : scene->GetRootNode())->AddChild(node);
    return node;
}

// Leaves out the linked node, because the two links belong to different scenes and their node
// pointers can't be equal. Callers that care compare the node names themselves.
void ExpectSameLink(const VykCharacterLink& expected, const VykCharacterLink& actual)
{
    EXPECT_EQ(std::string(actual.templateName.Buffer()), expected.templateName.Buffer());
    for (int c = 0; c < 3; ++c) {
        EXPECT_EQ(actual.offsetT[c], expected.offsetT[c]);
        EXPECT_EQ(actual.offsetR[c], expected.offsetR[c]);
        EXPECT_EQ(actual.offsetS[c], expected.offsetS[c]);
        EXPECT_EQ(actual.parentOffsetR[c], expected.parentOffsetR[c]);
    }
    // The flag decides whether the remaining fields mean anything. A mismatch ends the helper
    // here, and when both links lack a rotation space the fields below are not compared.
    ASSERT_EQ(actual.hasRotationSpace, expected.hasRotationSpace);
    if (!expected.hasRotationSpace)
        return;
    for (int c = 0; c < 3; ++c) {
        EXPECT_EQ(actual.preRotation[c], expected.preRotation[c]);
        EXPECT_EQ(actual.postRotation[c], expected.postRotation[c]);
        EXPECT_EQ(actual.rotationLimits.GetMin()[c], expected.rotationLimits.GetMin()[c]);
        EXPECT_EQ(actual.rotationLimits.GetMax()[c], expected.rotationLimits.GetMax()[c]);
    }
    // 0x7E keeps bits 1 to 6, so a difference in bit 0 of the mask does not count.
    EXPECT_EQ(actual.rotationLimits.GetMask() & 0x7E, expected.rotationLimits.GetMask() & 0x7E);
    EXPECT_EQ(actual.rotationOrder, expected.rotationOrder);
    EXPECT_EQ(actual.axisLength, expected.axisLength);
}

// The seed spreads nine distinct values over three vectors: seed 1 gives 1, 2, 3 for offsetT, 4,
// 5, 6 for offsetR and 7, 8, 9 for parentOffsetR. Callers keep their seeds ten apart, so these
// offsets never repeat between links and a value that lands in the wrong link is noticed.
VykCharacterLink MakeLink(VykNode* node, const char* templateName, double seed, bool rotationSpace)
{
    VykCharacterLink link;
    link.node = node;
    link.templateName = templateName;
    link.offsetT = VykVector4(seed, seed + 1, seed + 2, 1.0);
    link.offsetR = VykVector4(seed + 3, seed + 4, seed + 5, 1.0);
    link.offsetS = VykVector4(2.0, 3.0, 4.0, 1.0);
    link.parentOffsetR = VykVector4(seed + 6, seed + 7, seed + 8, 1.0);
    link.hasRotationSpace = rotationSpace;
    if (rotationSpace) {
        link.preRotation = VykVector4(10, 20, 30, 1);
        link.postRotation = VykVector4(-1, -2, -3, 1);
        link.rotationOrder = 4;
        link.axisLength = 7.5;
        // The active minimum axes are x and z and the active maximum axis is y. With opposite
        // patterns, swapping the two sets of flags can't go unnoticed.
        link.rotationLimits.SetMinActive(true, false, true);
        link.rotationLimits.SetMaxActive(false, true, false);
        // The minimum and maximum differ on each axis, which the case with the missing MAX line
        // needs to tell which of the two it got.
        link.rotationLimits.SetMin(VykVector4(-5, -6, -7, 0));
        link.rotationLimits.SetMax(VykVector4(5, 6, 7, 0));
    }
    return link;
}

} // namespace

// BuildScene supplies the same scene to the three tests. The first compares it with what comes
// back from each file type, the second edits the exported text before reading it, and the third
// gives the character an old version. The link ids are filled in by BuildScene, so it has to run
// before they are used.
class NativeVyk7Characters : public NativeVyk7
{
protected:
    // Nodes come first because the links, constraints, poses and selections refer to them. The
    // object names are fixed: the tests look objects up by them and also search the exported text
    // for them, so a rename here has to be repeated there.
    VykScene* BuildScene()
    {
        VykScene* scene = VykScene::Create(mManager, "myScene");
        VykNode* hips = AddNode(scene, nullptr, "hips");
        VykNode* spine = AddNode(scene, hips, "spine");
        VykNode* hand = AddNode(scene, spine, "hand");
        VykNode* target = AddNode(scene, nullptr, "target");

        VykCharacter* hero = VykCharacter::Create(scene, "hero");
        // Ids are looked up by group and index within the group, and kept in the fixture so that
        // the tests can ask the character they read for the same links.
        mHipsId = VykCharacter::GetCharacterGroupElementByIndex(0, 0);
        mSpineId = VykCharacter::GetCharacterGroupElementByIndex(2, 0);
        mHandId = VykCharacter::GetCharacterGroupElementByIndex(5, 1);
        hero->SetCharacterLink(mHipsId, MakeLink(hips, "", 1.0, true));
        hero->SetCharacterLink(mSpineId, MakeLink(spine, "", 11.0, false));
        // A template-only link and a single link with a rotation space.
        hero->SetCharacterLink(mHandId, MakeLink(nullptr, "handTemplate", 21.0, true));
        hero->SetCharacterLink(67, MakeLink(target, "", 31.0, true));
        // Set to true on purpose, so that the first test can tell a written false from the value
        // in the scene.
        hero->FindProperty("LockXForm").Set(true, false);

        // The position, rotation and parent constraints use different weights, 40, 60 and 25, so
        // that a weight ending up on another constraint shows.
        VykConstraintPosition* position = VykConstraintPosition::Create(scene, "cPosition");
        position->AddSource(target, 40.0);
        position->SetConstrainedObject(hand);
        VykConstraintRotation* rotation = VykConstraintRotation::Create(scene, "cRotation");
        rotation->AddSource(target, 60.0);
        rotation->SetConstrainedObject(spine);
        VykConstraintScale* scale = VykConstraintScale::Create(scene, "cScale");
        scale->AddSource(hips);
        scale->SetConstrainedObject(target);
        VykConstraintParent* parent = VykConstraintParent::Create(scene, "cParent");
        parent->AddSource(target, 25.0);
        parent->SetConstrainedObject(hand);
        // The offsets belong to the source, not to the constrained object, and appear as
        // properties named after it, such as "target.Offset T". The edited-record cases read them
        // under those names.
        parent->SetTranslationOffset(target, VykVector4(1, 2, 3, 0));
        parent->SetRotationOffset(target, VykVector4(4, 5, 6, 0));
        VykConstraintAim* aim = VykConstraintAim::Create(scene, "cAim");
        aim->AddSource(target);
        aim->SetConstrainedObject(spine);
        aim->SetWorldUpObject(hips);
        VykConstraintSingleChainIK* ik = VykConstraintSingleChainIK::Create(scene, "cIK");
        // This constraint gets its joints as connections to its properties, so they come back
        // through the connection records and are checked by ConnectionsOf.
        ik->FindProperty("First Joint").ConnectSrcObject(hips);
        ik->FindProperty("End Joint").ConnectSrcObject(hand);
        VykConstraintCustom::Create(scene, "cCustom");
        VykControlSetPlug::Create(scene, "plug");

        VykPose* bind = VykPose::Create(scene, "bindPose");
        bind->SetIsBindPose(true);
        VykMatrix matrix;
        // Element (r, c) becomes r * 4 + c + 0.25, from 0.25 at (0, 0) to 15.25 at (3, 3). The
        // values are all different, so a transposed matrix is noticed, and quarters are exact in
        // binary, so the tests can compare with equality.
        for (int r = 0; r < 4; ++r)
            for (int c = 0; c < 4; ++c)
                matrix.Set(r, c, r * 4 + c + 0.25);
        // The root node is a pose member too. Its entry must resolve to the root of the scene
        // being read, which the first test checks by pointer.
        bind->Add(scene->GetRootNode(), matrix, false, true);
        bind->Add(hips, VykMatrix(), false, true);
        VykPose* rest = VykPose::Create(scene, "restPose");
        rest->SetIsBindPose(false);
        // The third argument marks the matrix as local. The rest pose has one entry of each sort,
        // so the flag has to be kept per entry. It reuses the matrix of the bind pose's first
        // entry.
        rest->Add(spine, matrix, true, true);
        rest->Add(hand, VykMatrix(), false, true);

        const int poseIndex = scene->CreateCharacterPose("heroPose");
        VykCharacterPose* characterPose = scene->GetCharacterPose(poseIndex);
        // A character pose owns a scene and a character of its own. The nodes below are created in
        // that scene and not in the outer one, so they don't mix with the nodes of the same role
        // there.
        VykScene* poseScene = characterPose->GetPoseScene();
        VykNode* pHips = VykNode::Create(poseScene, "pHips");
        poseScene->GetRootNode()->AddChild(pHips);
        VykNode* pSpine = VykNode::Create(poseScene, "pSpine");
        pHips->AddChild(pSpine);
        VykNode* pLeg = VykNode::Create(poseScene, "pLeg");
        pHips->AddChild(pLeg);
        // Each pose node gets a value in a different transform property, so a value read into the
        // wrong node or the wrong property is found.
        pSpine->FindProperty("Lcl Translation").Set(VykDouble3(1, 2, 3), false);
        pLeg->FindProperty("Lcl Rotation").Set(VykDouble3(10, 20, 30), false);
        pHips->FindProperty("Lcl Scaling").Set(VykDouble3(2, 2, 2), false);
        // Uses the same id as the hips link of "hero", but in the pose's own character and with
        // another seed. A reader that confused the two characters would return offsets starting at
        // 1 instead of 41.
        characterPose->GetCharacter()->SetCharacterLink(mHipsId, MakeLink(pHips, "poseHips", 41.0, true));

        VykSelectionNode* selection = VykSelectionNode::Create(scene, "selection");
        selection->SetObject(hand);
        selection->SetIsTheNodeInSet(true);
        // The indices are deliberately unsorted: the file has to keep 3 before 1.
        selection->GetIndexArray(VykSelectionNode::eVertex).Add(3);
        selection->GetIndexArray(VykSelectionNode::eVertex).Add(1);
        selection->GetIndexArray(VykSelectionNode::ePolygon).Add(7);
        // No object is set. The text file still holds a Node field, with this selection's own name
        // in it, and the last test looks for that.
        VykSelectionNode::Create(scene, "emptySelection");
        VykSelectionSet* set = VykSelectionSet::Create(scene, "set");
        set->AddMember(target);
        set->AddMember(selection);
        return scene;
    }

    // Zero until BuildScene has run. The hand id belongs to the link that has a template name but
    // no node.
    int32_t mHipsId = 0;
    int32_t mSpineId = 0;
    int32_t mHandId = 0;
};

TEST_F(NativeVyk7Characters, EveryKindComesBackThroughEveryFileType)
{
    for (const int format : {0, 1, 2}) {
        SCOPED_TRACE(format);
        if (format == 2)
            mSettings->SetString("Export|AdvOptGrp|Vyk|Password", "secret");
        mSettings->SetString("Import|AdvOptGrp|FileFormat|Vyk|Password", "secret");
        // The settings outlive a pass of the loop, so the switch is written each time: on for
        // format 2, off for the other two.
        mSettings->SetBool("Export|AdvOptGrp|Vyk|Password_Enable", format == 2);
        VykScene* scene = BuildScene();
        const std::string path = PathOf("characters" + std::to_string(format) + ".vyk");
        ASSERT_TRUE(Export(scene, path, format));
        VykScene* read = VykScene::Create(mManager, "read");
        ASSERT_EQ(Import(read, path), 0);
        // Maps names to objects inside the two scenes. The pointers must not be used after the
        // scenes are destroyed at the end of the pass.
        const auto expected = ObjectsByName(scene);
        const auto actual = ObjectsByName(read);
        for (const char* name : {"hero", "cPosition", "cRotation", "cScale", "cParent", "cAim", "cIK", "cCustom",
                                 "plug", "bindPose", "restPose", "selection", "emptySelection", "set"}) {
            SCOPED_TRACE(name);
            // Comes before the lookup because at() throws for a missing name, which would end the
            // test without saying which object was lost.
            ASSERT_EQ(actual.count(name), 1u);
            VykObject* before = expected.at(name);
            VykObject* after = actual.at(name);
            EXPECT_EQ(after->GetRuntimeClassId(), before->GetRuntimeClassId());
            // The written lock is always false.
            if (std::string(name) == "hero")
                before->FindProperty("LockXForm").Set(false, false);
            // Poses and selection nodes carry no property with a value.
            const std::set<std::string> valueless{"bindPose", "restPose", "selection", "emptySelection"};
            if (!valueless.count(name))
                ExpectSameProperties(before, after);
            EXPECT_EQ(ConnectionsOf(after), ConnectionsOf(before));
        }

        auto* hero = static_cast<VykCharacter*>(actual.at("hero"));
        auto* heroBefore = static_cast<VykCharacter*>(expected.at("hero"));
        EXPECT_EQ(hero->GetVersion(), 201650);
        // The four ids cover a link with a rotation space, one without, one that has no node, and
        // a single link addressed by its plain number.
        for (const int32_t id : {mHipsId, mSpineId, mHandId, 67}) {
            SCOPED_TRACE(id);
            VykCharacterLink link;
            VykCharacterLink linkBefore;
            ASSERT_TRUE(hero->GetCharacterLink(id, &link));
            ASSERT_TRUE(heroBefore->GetCharacterLink(id, &linkBefore));
            ExpectSameLink(linkBefore, link);
            // Nodes are compared by name since they live in different scenes. A link without a
            // node gives an empty string on both sides, so a node that appears or vanishes is also
            // a failure.
            EXPECT_EQ(link.node ? std::string(link.node->GetName()) : "",
                      linkBefore.node ? std::string(linkBefore.node->GetName()) : "");
        }

        auto* bind = static_cast<VykPose*>(actual.at("bindPose"));
        auto* bindBefore = static_cast<VykPose*>(expected.at("bindPose"));
        ASSERT_TRUE(bind->IsBindPose());
        // The count is asserted first because the lines below index the entries directly.
        ASSERT_EQ(bind->GetCount(), 2);
        // A pointer check: a new node that merely carried the root's name would not pass.
        EXPECT_EQ(bind->GetNode(0), read->GetRootNode());
        EXPECT_STREQ(bind->GetNode(1)->GetName(), "hips");
        auto* rest = static_cast<VykPose*>(actual.at("restPose"));
        ASSERT_TRUE(rest->IsRestPose());
        ASSERT_EQ(rest->GetCount(), 2);
        EXPECT_TRUE(rest->IsLocalMatrix(0));
        EXPECT_FALSE(rest->IsLocalMatrix(1));
        for (int r = 0; r < 4; ++r)
            for (int c = 0; c < 4; ++c) {
                EXPECT_EQ(bind->GetMatrix(0).Get(r, c), bindBefore->GetMatrix(0).Get(r, c));
                // The rest pose's first entry was added with the same matrix as the bind pose's
                // first entry, so that one serves as the reference for both.
                EXPECT_EQ(rest->GetMatrix(0).Get(r, c), bindBefore->GetMatrix(0).Get(r, c));
            }

        ASSERT_EQ(read->GetCharacterPoseCount(), 1);
        VykCharacterPose* pose = read->GetCharacterPose(0);
        EXPECT_STREQ(pose->GetName(), "heroPose");
        VykScene* poseScene = pose->GetPoseScene();
        // Four nodes are the pose scene's root plus pHips, pSpine and pLeg.
        ASSERT_EQ(poseScene->GetNodeCount(), 4);
        VykNode* pHips = pose->GetRootNode()->GetChild(0);
        ASSERT_NE(pHips, nullptr);
        EXPECT_STREQ(pHips->GetName(), "pHips");
        // pSpine and pLeg are then checked by index, so the order of the children has to survive
        // as well.
        ASSERT_EQ(pHips->GetChildCount(), 2);
        EXPECT_STREQ(pHips->GetChild(0)->GetName(), "pSpine");
        EXPECT_STREQ(pHips->GetChild(1)->GetName(), "pLeg");
        // One component is picked per property: z of (1, 2, 3), y of (10, 20, 30) and x of (2, 2,
        // 2).
        EXPECT_EQ(pHips->GetChild(0)->FindProperty("Lcl Translation").GetDouble3()[2], 3.0);
        EXPECT_EQ(pHips->GetChild(1)->FindProperty("Lcl Rotation").GetDouble3()[1], 20.0);
        EXPECT_EQ(pHips->FindProperty("Lcl Scaling").GetDouble3()[0], 2.0);
        VykCharacterLink poseLink;
        VykCharacterLink poseLinkBefore;
        ASSERT_TRUE(pose->GetCharacter()->GetCharacterLink(mHipsId, &poseLink));
        ASSERT_TRUE(scene->GetCharacterPose(0)->GetCharacter()->GetCharacterLink(mHipsId, &poseLinkBefore));
        ExpectSameLink(poseLinkBefore, poseLink);

        auto* selection = static_cast<VykSelectionNode*>(actual.at("selection"));
        EXPECT_TRUE(selection->GetIsTheNodeInSet());
        const VykArray<int32_t>& vertices = selection->GetIndexArray(VykSelectionNode::eVertex);
        ASSERT_EQ(vertices.GetCount(), 2);
        EXPECT_EQ(vertices[0], 3);
        EXPECT_EQ(vertices[1], 1);
        // No edge index was added, so this array must stay empty instead of picking up vertex or
        // polygon indices.
        EXPECT_EQ(selection->GetIndexArray(VykSelectionNode::eEdge).GetCount(), 0);
        ASSERT_EQ(selection->GetIndexArray(VykSelectionNode::ePolygon).GetCount(), 1);
        EXPECT_STREQ(selection->GetObject()->GetName(), "hand");
        // Both scenes go only after the last use of the maps, links and index array reference that
        // point into them.
        scene->Destroy();
        read->Destroy();
    }
}

namespace {

// Replaces the first occurrence of from by to; false when there is none.
bool ReplaceFirst(std::string& text, const std::string& from, const std::string& to)
{
    // On failure the text is left as it was, so the caller can assert on the result and report the
    // pattern it missed.
    const size_t at = text.find(from);
    if (at == std::string::npos)
        return false;
    text.replace(at, from.size(), to);
    return true;
}

// The ASSERT needs a function returning void and leaves this function alone, not the test that
// called it.
void WriteText(const std::string& path, const std::string& text)
{
    // Binary mode keeps the line ends as ReadAll delivered them, so the file differs from the
    // export by the edits and nothing else.
    FILE* file = std::fopen(path.c_str(), "wb");
    ASSERT_NE(file, nullptr);
    std::fwrite(text.data(), 1, text.size(), file);
    std::fclose(file);
}

} // namespace

// Each case exports the scene as text, replaces a piece of a record, reads the result and checks
// one consequence. The import itself has to succeed in all cases: odd counts, short arrays and
// unknown names are tolerated, and what the record doesn't hold keeps its default or an earlier
// value.
TEST_F(NativeVyk7Characters, EditedRecordsReadOnlyWhatTheyHold)
{
    // The first bind pose matrix row by row, as the text export writes it. The pattern has to
    // match the file character for character, so it depends on the formula in BuildScene.
    const std::string matrix16 = "a: 0.25,1.25,2.25,3.25,4.25,5.25,6.25,7.25,8.25,9.25,10.25,11.25,12.25,13.25,14.25,15.25";
    const struct {
        const char* name;
        // Pairs of the text to look for and its replacement, applied in order to the result of the
        // previous one.
        std::vector<std::pair<std::string, std::string>> edits;
        std::function<void(VykScene*, const std::map<std::string, VykObject*>&)> check;
    } cases[] = {
        {"huge pose count", {{"NbPoseNodes: 2", "NbPoseNodes: 2147483647"}},
         [](VykScene*, const auto& objects) { EXPECT_EQ(static_cast<VykPose*>(objects.at("bindPose"))->GetCount(), 2); }},
        {"negative pose count", {{"NbPoseNodes: 2", "NbPoseNodes: -3"}},
         [](VykScene*, const auto& objects) { EXPECT_EQ(static_cast<VykPose*>(objects.at("bindPose"))->GetCount(), 0); }},
        {"twelve matrix values", {{"*16 {\n\t\t\t\t" + matrix16, "*12 {\n\t\t\t\ta: 0.25,1.25,2.25,3.25,4.25,5.25,6.25,7.25,8.25,9.25,10.25,11.25"}},
         [](VykScene*, const auto& objects) {
             // Twelve values fill rows 0 to 2, so the last, 11.25, lands at (2, 3), which is 2 * 4
             // + 3 + 0.25. Row 3 must read as zeros, not as the last row of an identity matrix.
             const VykMatrix& m = static_cast<VykPose*>(objects.at("bindPose"))->GetMatrix(0);
             EXPECT_EQ(m.Get(2, 3), 11.25);
             for (int c = 0; c < 4; ++c)
                 EXPECT_EQ(m.Get(3, c), 0.0);
         }},
        {"parent offsets of version 101",
         {{"Type: \"Parent-Child\"", "Type: \"Parent-Child\"\n\t\tVersion: 101\n\t\tOffset: 10,20,30,40,50,60"}},
         [](VykScene*, const auto& objects) {
             // The six numbers are rotation first, then translation: 10, 20, 30 go to Offset R and
             // 40, 50, 60 to Offset T. They win over the offsets set in BuildScene.
             VykObject* parent = objects.at("cParent");
             EXPECT_EQ(parent->FindProperty("target.Offset R").GetDouble3()[2], 30.0);
             EXPECT_EQ(parent->FindProperty("target.Offset T").GetDouble3()[0], 40.0);
         }},
        {"short parent offsets", {{"Type: \"Parent-Child\"", "Type: \"Parent-Child\"\n\t\tVersion: 101\n\t\tOffset: 10,20,30,40"}},
         [](VykScene*, const auto& objects) {
             // Four numbers are enough for the rotation but not for a whole translation. Offset R
             // takes 10, and Offset T keeps the 1 set in BuildScene instead of a partly filled
             // vector starting at 40.
             VykObject* parent = objects.at("cParent");
             EXPECT_EQ(parent->FindProperty("target.Offset R").GetDouble3()[0], 10.0);
             EXPECT_EQ(parent->FindProperty("target.Offset T").GetDouble3()[0], 1.0);
         }},
        {"second vertex array", {{"VertexIndexArray: 3,1", "VertexIndexArray: 3,1\n\t\tVertexIndexArray: 9,9,9"}},
         [](VykScene*, const auto& objects) {
             // The first array, 3 and 1, stands. The second neither replaces it, which would give
             // three entries, nor adds to it, which would give five.
             auto* selection = static_cast<VykSelectionNode*>(objects.at("selection"));
             EXPECT_EQ(selection->GetIndexArray(VykSelectionNode::eVertex).GetCount(), 2);
         }},
        {"maximum missing", {{"\t\t\t\t\tMAX: 5,6,7\n", ""}},
         [this](VykScene*, const auto& objects) {
             // Without a MAX line the maximum takes over the minimum. MakeLink sets the minimum to
             // -5, -6, -7, so y of the maximum reads -6 and not 6 or 0.
             VykCharacterLink link;
             ASSERT_TRUE(static_cast<VykCharacter*>(objects.at("hero"))->GetCharacterLink(mHipsId, &link));
             EXPECT_EQ(link.rotationLimits.GetMax()[1], -6.0);
         }},
        {"name of a later group", {{"LINK: \"Hips\"", "LINK: \"LeftHandThumb2\""}},
         [this](VykScene*, const auto& objects) {
             // The name does not fit the place where the record stands, so the hips link stays at
             // its defaults: the offset is 0 instead of 1 and there is no rotation space.
             VykCharacterLink link;
             ASSERT_TRUE(static_cast<VykCharacter*>(objects.at("hero"))->GetCharacterLink(mHipsId, &link));
             EXPECT_EQ(link.offsetT[0], 0.0);
             EXPECT_FALSE(link.hasRotationSpace);
         }},
        {"positional form", {{"LINK: \"Hips\"", "LINK: \"\""}},
         [this](VykScene*, const auto& objects) {
             // With an empty name the position of the record decides which link it fills. The hips
             // record is still matched, and its offset starts at 1, the seed given in BuildScene.
             VykCharacterLink link;
             ASSERT_TRUE(static_cast<VykCharacter*>(objects.at("hero"))->GetCharacterLink(mHipsId, &link));
             EXPECT_EQ(link.offsetT[0], 1.0);
         }},
    };
    // Gives each case a file name of its own.
    int count = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        VykScene* scene = BuildScene();
        const std::string path = PathOf("edited" + std::to_string(count++) + ".vyk");
        // Format 1 is the text form, the one these edits can be applied to.
        ASSERT_TRUE(Export(scene, path, 1));
        std::string text = ReadAll(path);
        // The character's own body comes after the character pose's.
        const size_t heroAt = text.find("\"Constraint::hero\"");
        // Must hold before the offset is used, because substr throws when it starts beyond the end
        // of the text.
        ASSERT_NE(heroAt, std::string::npos);
        for (const auto& [from, to] : c.edits) {
            // Link and limit lines also occur in the character pose, which stands earlier in the
            // file. For these patterns the search starts at the hero record, while the others
            // search from the beginning.
            std::string tail = text.substr(from.find("LINK") != std::string::npos || from.find("MAX") != std::string::npos
                                               ? heroAt
                                               : 0);
            // The part in front of the tail, empty when the tail is the whole text. Joining the
            // two again leaves everything before the edited record untouched.
            std::string head = text.substr(0, text.size() - tail.size());
            // An edit that finds nothing stops the test. Without this, a change in the export's
            // layout would leave the file unedited and the check would judge the wrong input.
            ASSERT_TRUE(ReplaceFirst(tail, from, to)) << from;
            text = head + tail;
        }
        WriteText(path, text);
        VykScene* read = VykScene::Create(mManager, "read");
        ASSERT_EQ(Import(read, path), 0);
        c.check(read, ObjectsByName(read));
        scene->Destroy();
        read->Destroy();
    }
}

// A character set to version 300 is written without a version line, and a character without that
// line reads back as version 0. The old number is thus not carried through the file.
TEST_F(NativeVyk7Characters, ALegacyCharacterVersionIsNotWrittenAndReadsAsZero)
{
    VykScene* scene = BuildScene();
    static_cast<VykCharacter*>(ObjectsByName(scene).at("hero"))->SetVersion(300);
    const std::string path = PathOf("legacy.vyk");
    ASSERT_TRUE(Export(scene, path, 1));
    const std::string text = ReadAll(path);
    const size_t heroAt = text.find("\"Constraint::hero\"");
    ASSERT_NE(heroAt, std::string::npos);
    // Both searches must arrive at the same place: the first version line after the start of the
    // hero record is the one belonging to cPosition, so hero has none in between.
    EXPECT_EQ(text.find("Version: ", heroAt), text.find("Version: ", text.find("\"Constraint::cPosition\"")));
    // A selection node without an object still writes a Node field, which names the selection
    // itself.
    EXPECT_NE(text.find("Node: \"Model::emptySelection\""), std::string::npos);
    VykScene* read = VykScene::Create(mManager, "read");
    ASSERT_EQ(Import(read, path), 0);
    // BuildScene creates the character and the test sets 300, so a 0 here shows that the value
    // comes from the missing line and not from the scene.
    EXPECT_EQ(static_cast<VykCharacter*>(ObjectsByName(read).at("hero"))->GetVersion(), 0);
    scene->Destroy();
    read->Destroy();
}

} // namespace vyk7_test
