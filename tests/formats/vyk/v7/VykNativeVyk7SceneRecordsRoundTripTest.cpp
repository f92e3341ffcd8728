// Scene-level records through a VYK 7 trip: a scene's plain collections,
// its camera switcher with its cameras and animated index, and the links of
// a character pose to the pose's own nodes.
#include "vyksdk/scene/animation/VykAnimCurve.h"
#include "vyksdk/scene/animation/VykAnimCurveNode.h"
#include "vyksdk/scene/animation/VykAnimLayer.h"
#include "vyksdk/scene/animation/VykAnimStack.h"
#include "vyksdk/scene/nodes/VykCamera.h"
#include "vyksdk/scene/nodes/VykCameraSwitcher.h"
#include "vyksdk/scene/nodes/VykCharacter.h"
#include "vyksdk/scene/nodes/VykCharacterPose.h"
#include "vyksdk/scene/nodes/VykNode.h"
#include "vyksdk/scene/document/VykCollection.h"
#include "vyksdk/scene/document/VykGlobalCameraSettings.h"
#include "vyksdk/kernel/VykCriteria.h"

#include "tests/formats/vyk/v7/VykNativeVyk7TestSupport.h"

#include <functional>
#include <map>
#include <string>
#include <vector>

namespace vyk7_test {
// From VykNativeVyk7ObjectsTest.cpp.
std::map<std::string, VykObject*> ObjectsByName(VykDocument* document);
} // namespace vyk7_test

namespace vyk7_scene_records_test {

using vyk7_test::NativeVyk7;

// Fixture for the tests below. AddNode builds the scenes and WriteEachTypeAndRead does the trips,
// so a test needs to give just its scene and a check that must hold for each file type.
class NativeVyk7SceneRecords : public NativeVyk7
{
protected:
    // Creating a node and hanging it under the root are two steps here. The node is returned so
    // the caller can set an attribute on it or add it to a collection.
    VykNode* AddNode(VykScene* scene, const char* name)
    {
        VykNode* node = VykNode::Create(scene, name);
        scene->GetRootNode()->AddChild(node);
        return node;
    }

    // Writes the scene with each file type and hands each scene read back.
    void WriteEachTypeAndRead(VykScene* scene, const std::function<void(VykScene*)>& check)
    {
        // Each format gets its own file and a fresh scene, so nothing read from one type can hide
        // a loss in the next. The asserts leave this helper alone on failure, not the calling
        // test, whose remaining lines still run.
        for (const int format : {0, 1, 2}) {
            SCOPED_TRACE(format);
            const std::string path = PathOf("records" + std::to_string(format) + ".vyk");
            ASSERT_TRUE(Export(scene, path, format));
            VykScene* read = VykScene::Create(mManager, "read");
            ASSERT_EQ(Import(read, path), 0);
            // An ASSERT that fails inside the check returns from the check, so the scene is still
            // destroyed and the next format still runs. Pointers taken from the read scene must
            // not be kept past the check.
            check(read);
            read->Destroy();
        }
    }
};

TEST_F(NativeVyk7SceneRecords, ASceneCollectionComesBackWithItsMembers)
{
    VykScene* scene = VykScene::Create(mManager, "collections");
    VykCollection* bag = VykCollection::Create(scene, "bag");
    bag->AddMember(AddNode(scene, "first"));
    bag->AddMember(AddNode(scene, "second"));
    // A collection without members has no member links to bring it back, so it shows that the
    // object itself is written.
    VykCollection::Create(scene, "emptyBag");
    WriteEachTypeAndRead(scene, [](VykScene* read) {
        const auto objects = vyk7_test::ObjectsByName(read);
        for (const char* name : {"bag", "emptyBag"}) {
            // The name must be known to be in the map before at() is used, because at() throws for
            // a missing key and would end the test without a useful message.
            ASSERT_EQ(objects.count(name), 1u) << name;
            EXPECT_EQ(objects.at(name)->GetRuntimeClassId(), VykCollection::ClassId) << name;
        }
        auto* readBag = static_cast<VykCollection*>(objects.at("bag"));
        // The count is asserted before members 0 and 1 are fetched. The names then check the order
        // too: members come back in the order they were added.
        ASSERT_EQ(readBag->GetMemberCount(), 2);
        EXPECT_STREQ(readBag->GetMember(0)->GetName(), "first");
        EXPECT_STREQ(readBag->GetMember(1)->GetName(), "second");
        EXPECT_EQ(static_cast<VykCollection*>(objects.at("emptyBag"))->GetMemberCount(), 0);
    });
    scene->Destroy();
}

TEST_F(NativeVyk7SceneRecords, TheCameraSwitcherComesBackWithItsCamerasAndAnimatedIndex)
{
    VykScene* scene = VykScene::Create(mManager, "switching");
    // Node and camera share one name, and the names given to the switcher below repeat it.
    // Creation order is front, then side.
    for (const char* name : {"front", "side"})
        AddNode(scene, name)->SetNodeAttribute(VykCamera::Create(scene, name));
    VykNode* switcherNode = AddNode(scene, "Camera Switcher");
    auto* switcher = VykCameraSwitcher::Create(scene, "switcher");
    switcherNode->SetNodeAttribute(switcher);
    // Listed in another order than the scene's: the index (a position
    // among the scene's cameras) takes the file's form and back.
    switcher->AddCameraName("side");
    switcher->AddCameraName("front");
    // Counted from 1, position 2 is side in the scene's order but front in the switcher's list. An
    // index converted on writing and not on reading would come back as 1.
    switcher->SetDefaultCameraIndex(2);
    scene->GetGlobalCameraSettings().SetCameraSwitcher(switcher);
    auto* stack = VykAnimStack::Create(static_cast<VykObject*>(scene), "take");
    auto* layer = VykAnimLayer::Create(static_cast<VykObject*>(scene), "base");
    stack->AddMember(layer);
    // Passing true creates the curve node the property does not have yet. The check below passes
    // false, so a curve node lost in the file shows as null instead of being made anew.
    VykAnimCurveNode* curveNode = switcher->FindProperty("Camera Index").GetCurveNodeOfLayer(layer, true);
    ASSERT_NE(curveNode, nullptr);
    VykAnimCurve* curve = curveNode->CreateCurve(curveNode->GetName(), 0);
    ASSERT_NE(curve, nullptr);
    // The values change at every key, so both cameras go through the conversion. If it were done
    // one way only, 1, 2, 1 would read back as 2, 1, 2.
    const float keys[] = {1.0f, 2.0f, 1.0f};
    // Keys go in at 0, 1 and 2 seconds, and the index AddDefaultKey returns picks the key to set.
    // As the times rise, key i holds keys[i], which the comparisons below depend on.
    for (int i = 0; i < 3; ++i)
        curve->SetKeyValue(curve->AddDefaultKey(VykTime(i * VykTime::kTicksPerSecond)), keys[i]);

    WriteEachTypeAndRead(scene, [&](VykScene* read) {
        // The switcher is reached through the global settings and not by name, so this also checks
        // that the settings point to it again after reading.
        VykCameraSwitcher* held = read->GetGlobalCameraSettings().GetCameraSwitcher();
        ASSERT_NE(held, nullptr);
        ASSERT_NE(held->GetNode(0), nullptr);
        EXPECT_STREQ(held->GetNode(0)->GetName(), "Camera Switcher");
        ASSERT_EQ(held->GetCameraNameCount(), 2);
        EXPECT_STREQ(held->GetCameraName(0), "side");
        EXPECT_STREQ(held->GetCameraName(1), "front");
        // The names above keep the switcher's own order while the index is again a position in the
        // scene's order, so the two are checked against different orders.
        EXPECT_EQ(held->GetDefaultCameraIndex(), 2);
        auto* readStack = static_cast<VykAnimStack*>(vyk7_test::ObjectsByName(read).at("take"));
        ASSERT_NE(readStack, nullptr);
        auto* readLayer =
            static_cast<VykAnimLayer*>(readStack->GetMember(VykCriteria::ObjectType(VykAnimLayer::ClassId), 0));
        ASSERT_NE(readLayer, nullptr);
        VykAnimCurveNode* readNode = held->FindProperty("Camera Index").GetCurveNodeOfLayer(readLayer, false);
        ASSERT_NE(readNode, nullptr);
        VykAnimCurve* readCurve = readNode->GetCurve(0, 0);
        ASSERT_NE(readCurve, nullptr);
        ASSERT_EQ(readCurve->GetKeyCount(), 3);
        for (int i = 0; i < 3; ++i)
            EXPECT_EQ(readCurve->GetKeyValue(i), keys[i]) << i;
    });
    // The writer turns the index and its keys into the file's form. After three writes the
    // caller's scene must still hold its switcher and the key values it set, or each export would
    // alter the scene.
    EXPECT_EQ(scene->GetGlobalCameraSettings().GetCameraSwitcher(), switcher);
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(curve->GetKeyValue(i), keys[i]) << "the caller's key " << i;
    scene->Destroy();
}

// The switcher's "Camera Index" is animated through its curve node: it reads
// back flagged animated, as every property with a connected curve node.
TEST_F(NativeVyk7SceneRecords, TheSwitcherIndexWithACurveNodeReadsBackAnimated)
{
    VykScene* scene = VykScene::Create(mManager, "switching");
    AddNode(scene, "front")->SetNodeAttribute(VykCamera::Create(scene, "front"));
    auto* switcher = VykCameraSwitcher::Create(scene, "switcher");
    AddNode(scene, "Camera Switcher")->SetNodeAttribute(switcher);
    switcher->AddCameraName("front");
    scene->GetGlobalCameraSettings().SetCameraSwitcher(switcher);
    auto* stack = VykAnimStack::Create(static_cast<VykObject*>(scene), "take");
    auto* layer = VykAnimLayer::Create(static_cast<VykObject*>(scene), "base");
    stack->AddMember(layer);
    VykProperty index = switcher->FindProperty("Camera Index");
    VykAnimCurveNode* curveNode = index.GetCurveNodeOfLayer(layer, true);
    ASSERT_NE(curveNode, nullptr);
    VykAnimCurve* curve = curveNode->CreateCurve(curveNode->GetName(), 0);
    ASSERT_NE(curve, nullptr);
    curve->SetKeyValue(curve->AddDefaultKey(VykTime(0)), 1.0f);
    // The flag is set by hand on the source property once the curve is there. The check then
    // expects it on the property that was read, next to the connected curve node.
    index.ModifyFlag(eVykPropertyAnimated, true);

    WriteEachTypeAndRead(scene, [&](VykScene* read) {
        VykCameraSwitcher* held = read->GetGlobalCameraSettings().GetCameraSwitcher();
        ASSERT_NE(held, nullptr);
        const VykProperty readIndex = held->FindProperty("Camera Index");
        // The connection is asserted first, so the flags below are judged on a property that
        // really has a curve node as its source.
        ASSERT_NE(readIndex.GetSrcObjectByCriteria(VykCriteria::ObjectType(VykAnimCurveNode::ClassId)), nullptr);
        EXPECT_TRUE(readIndex.GetFlag(eVykPropertyAnimated));
        EXPECT_TRUE(readIndex.GetFlag(eVykPropertyAnimatable));
    });
    scene->Destroy();
}

TEST_F(NativeVyk7SceneRecords, ACharacterPoseKeepsTheLinksToItsOwnNodes)
{
    VykScene* scene = VykScene::Create(mManager, "posing");
    const int index = scene->CreateCharacterPose("heroPose");
    VykCharacterPose* pose = scene->GetCharacterPose(index);
    // The pose owns a scene of its own. Its nodes are created there and hang under that scene's
    // root, apart from the outer scene that is exported.
    VykScene* poseScene = pose->GetPoseScene();
    VykNode* hips = VykNode::Create(poseScene, "pHips");
    poseScene->GetRootNode()->AddChild(hips);
    VykNode* spine = VykNode::Create(poseScene, "pSpine");
    hips->AddChild(spine);
    // The first node of the base group and of the spine group.
    struct Link
    {
        int32_t group;
        VykNode* node;
    };
    VykCharacter* character = pose->GetCharacter();
    const Link links[] = {{0, hips}, {2, spine}};
    std::vector<int32_t> ids;
    for (const Link& link : links) {
        // A group and a position within it give the id the link is stored under. The ids are kept
        // so the check can ask the read character for the same links, in the order of the links
        // array.
        const int32_t id = VykCharacter::GetCharacterGroupElementByIndex(link.group, 0);
        VykCharacterLink record;
        record.node = link.node;
        record.offsetT = VykVector4(1, 2, 3, 1);
        ASSERT_TRUE(character->SetCharacterLink(id, record));
        ids.push_back(id);
    }
    WriteEachTypeAndRead(scene, [&](VykScene* read) {
        ASSERT_EQ(read->GetCharacterPoseCount(), 1);
        VykCharacter* readCharacter = read->GetCharacterPose(0)->GetCharacter();
        ASSERT_NE(readCharacter, nullptr);
        for (size_t i = 0; i < ids.size(); ++i) {
            SCOPED_TRACE(links[i].node->GetName());
            VykCharacterLink link;
            ASSERT_TRUE(readCharacter->GetCharacterLink(ids[i], &link));
            ASSERT_NE(link.node, nullptr);
            EXPECT_STREQ(link.node->GetName(), links[i].node->GetName());
            // The name alone would also fit a node in another scene. The link must lead into the
            // scene of the pose that was read, not the outer scene or the source pose.
            EXPECT_EQ(link.node->GetScene(), read->GetCharacterPose(0)->GetPoseScene());
            // The offset was set to 1, 2, 3, so its components differ and a shifted one would show
            // here as 1 or 3.
            EXPECT_EQ(link.offsetT[1], 2.0);
        }
    });
    scene->Destroy();
}

} // namespace vyk7_scene_records_test
