#include "vyksdk/scene/animation/VykAnimEvaluator.h"
#include "vyksdk/scene/animation/VykAnimLayer.h"
#include "vyksdk/scene/animation/VykAnimStack.h"
#include "vyksdk/foundation/VykAlloc.h"
#include "vyksdk/scene/geometry/VykMesh.h"
#include "vyksdk/scene/geometry/VykNurbsSurface.h"
#include "vyksdk/scene/materials/VykFileTexture.h"
#include "vyksdk/scene/materials/VykSurfaceMaterial.h"
#include "vyksdk/scene/materials/VykThumbnail.h"
#include "vyksdk/scene/materials/VykVideo.h"
#include "vyksdk/scene/nodes/VykCamera.h"
#include "vyksdk/scene/nodes/VykCharacter.h"
#include "vyksdk/scene/nodes/VykGenericNode.h"
#include "vyksdk/scene/nodes/VykNode.h"
#include "vyksdk/scene/nodes/VykNull.h"
#include "vyksdk/scene/nodes/attribute/VykNodeAttribute.h"
#include "vyksdk/scene/document/VykCollection.h"
#include "vyksdk/scene/document/VykDocumentInfo.h"
#include "vyksdk/scene/document/VykGlobalCameraSettings.h"
#include "vyksdk/scene/document/VykGlobalLightSettings.h"
#include "vyksdk/scene/document/VykGlobalSettings.h"
#include "vyksdk/scene/document/VykPose.h"
#include "vyksdk/scene/document/VykScene.h"
#include "vyksdk/scene/document/VykTakeInfo.h"
#include "vyksdk/scene/document/VykTimeWarpSet.h"
#include "vyksdk/kernel/VykManager.h"
#include "vyksdk/scene/document/VykSceneStartup.h"

#include "tests/support/VykBlockWatch.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace vyk_scene_test {

std::vector<std::string> MemberNames(const VykCollection* collection)
{
    std::vector<std::string> names;
    for (int i = 0; i < collection->GetMemberCount(); ++i)
        names.emplace_back(collection->GetMember(i)->GetName());
    return names;
}

// Every property of a that holds a value has an equal counterpart in b.
::testing::AssertionResult SameValues(const VykObject* a, const VykObject* b)
{
    if (a->GetPropertyCount() != b->GetPropertyCount())
        return ::testing::AssertionFailure() << "property counts differ";
    const VykProperty root = a->GetRootProperty();
    for (VykProperty p = root.GetFirstDescendent(); p.IsValid(); p = root.GetNextDescendent(p)) {
        if (p.GetPropertyType() == eVykUndefined)
            continue;
        const VykProperty q = b->FindPropertyHierarchical(p.GetHierarchicalName());
        if (!q.IsValid() || !p.CompareValue(q))
            return ::testing::AssertionFailure() << p.GetHierarchicalName().Buffer() << " differs";
    }
    return ::testing::AssertionSuccess();
}

KFCurveNode* FakeCurveNode(intptr_t value)
{
    return reinterpret_cast<KFCurveNode*>(value);
}

} // namespace vyk_scene_test

using vyk_scene_test::MemberNames;

class VykSceneTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        mManager = VykManager::Create(VykSceneKernelRoles());
        ASSERT_NE(mManager, nullptr);
        mScene = VykScene::Create(mManager, "Scene");
        ASSERT_NE(mScene, nullptr);
    }

    void TearDown() override { mManager->Destroy(); }

    // True while an object with that id is registered with the manager.
    bool IsAlive(uint64_t id) const
    {
        for (int i = 0; i < mManager->GetObjectCount(); ++i) {
            if (mManager->GetObject(i)->GetUniqueID() == id)
                return true;
        }
        return false;
    }

    VykManager* mManager = nullptr;
    VykScene* mScene = nullptr;
};

TEST_F(VykSceneTest, NewSceneHoldsRootNodeGlobalSettingsAndEvaluatorInOrder)
{
    const std::vector<std::string> expected = {"RootNode", "GlobalSettings", "VykSdkSceneEvaluator"};
    EXPECT_EQ(MemberNames(mScene), expected);
    EXPECT_EQ(mScene->GetRootNode(), mScene->GetMember(0));
    EXPECT_EQ(mScene->GetGlobalSettings(), mScene->GetMember(1));
    EXPECT_EQ(mScene->GetAnimationEvaluator(), mScene->GetMember(2));
    EXPECT_EQ(mScene->GetNodeCount(), 1);
    EXPECT_EQ(mScene->GetRootNode()->GetScene(), mScene);
    // Each part is linked to the scene alone, and belongs to it.
    for (int i = 0; i < 3; ++i) {
        const VykObject* part = mScene->GetMember(i);
        EXPECT_EQ(part->GetDocument(), mScene);
        EXPECT_EQ(part->GetRootProperty().GetDstObjectCount(), 1);
        EXPECT_EQ(part->GetRootProperty().GetSrcObjectCount(), 0);
    }
    EXPECT_EQ(mScene->GetActiveAnimStack(), nullptr);
    EXPECT_EQ(mScene->GetTimeWarpSetCount(), 0);
}

TEST_F(VykSceneTest, NewSceneHasSevenHiddenProducerCameras)
{
    const VykGlobalCameraSettings& cameras = mScene->GetGlobalCameraSettings();
    const VykCamera* producers[] = {
        cameras.GetCameraProducerPerspective(), cameras.GetCameraProducerFront(), cameras.GetCameraProducerBack(),
        cameras.GetCameraProducerLeft(),        cameras.GetCameraProducerRight(), cameras.GetCameraProducerTop(),
        cameras.GetCameraProducerBottom(),
    };
    for (const VykCamera* camera : producers) {
        ASSERT_NE(camera, nullptr);
        EXPECT_FALSE(mScene->IsMember(camera));
        EXPECT_NE(camera->GetScene(), mScene);
        EXPECT_TRUE(cameras.IsProducerCamera(camera));
    }
    EXPECT_EQ(mScene->GetMemberCount(), 3);
}

TEST_F(VykSceneTest, ClearDestroysMembersButKeepsRootNodeAndEvaluator)
{
    VykNode* root = mScene->GetRootNode();
    VykObject* evaluator = mScene->GetAnimationEvaluator();
    VykGlobalSettings* oldSettings = mScene->GetGlobalSettings();
    const uint64_t oldSettingsId = oldSettings->GetUniqueID();
    VykNode* child = VykNode::Create(mScene, "Child");
    VykNode* grandChild = VykNode::Create(mScene, "GrandChild");
    ASSERT_TRUE(root->AddChild(child));
    ASSERT_TRUE(child->AddChild(grandChild));
    VykAnimStack* stack = VykAnimStack::Create(mScene, "Take");
    ASSERT_EQ(mScene->GetActiveAnimStack(), stack);
    const uint64_t ids[] = {child->GetUniqueID(), grandChild->GetUniqueID(), stack->GetUniqueID()};
    mScene->ActiveAnimStackName.Set("Take");
    ASSERT_NE(mScene->GetDocumentInfo(), nullptr);
    VykTakeInfo take;
    take.name = "Take";
    ASSERT_TRUE(mScene->SetTakeInfo(take));

    mScene->Clear();

    for (uint64_t id : ids)
        EXPECT_FALSE(IsAlive(id));
    EXPECT_FALSE(IsAlive(oldSettingsId));
    EXPECT_EQ(mScene->GetRootNode(), root);
    EXPECT_EQ(root->GetChildCount(), 0);
    EXPECT_EQ(mScene->GetAnimationEvaluator(), evaluator);
    const std::vector<std::string> expected = {"RootNode", "VykSdkSceneEvaluator", "GlobalSettings"};
    EXPECT_EQ(MemberNames(mScene), expected);
    ASSERT_NE(mScene->GetGlobalSettings(), nullptr);
    EXPECT_EQ(mScene->GetDocumentInfo(), nullptr);
    EXPECT_EQ(mScene->GetTakeInfoCount(), 0);
    EXPECT_EQ(mScene->ActiveAnimStackName.GetString(), VykString(""));
    EXPECT_EQ(mScene->GetActiveAnimStack(), nullptr);
}

TEST_F(VykSceneTest, ClearKeepsRootNodeAndEvaluatorThatOtherMembersHold)
{
    VykNode* root = mScene->GetRootNode();
    VykObject* evaluator = mScene->GetAnimationEvaluator();
    VykCollection* group = VykCollection::Create(mScene, "Group");
    group->AddMember(root);
    group->AddMember(evaluator);

    mScene->Clear();
    EXPECT_EQ(mScene->GetRootNode(), root);
    EXPECT_EQ(mScene->GetAnimationEvaluator(), evaluator);
    const std::vector<std::string> expected = {"RootNode", "VykSdkSceneEvaluator", "GlobalSettings"};
    EXPECT_EQ(MemberNames(mScene), expected);

    // Held through an object outside the scene, the root goes with that
    // object and the scene forgets it rather than keep a freed pointer.
    const uint64_t rootId = root->GetUniqueID();
    VykCollection* outer = VykCollection::Create(mScene, "Outer");
    VykCollection* inner = VykCollection::Create(mManager, "Inner");
    outer->AddMember(inner);
    inner->AddMember(root);
    mScene->Clear();
    if (mScene->GetRootNode())
        EXPECT_TRUE(IsAlive(rootId));
    else
        EXPECT_FALSE(IsAlive(rootId));
    EXPECT_EQ(mScene->GetMember(mScene->GetMemberCount() - 1), mScene->GetGlobalSettings());
}

TEST_F(VykSceneTest, ARootNodeOrEvaluatorDestroyedByTheUserIsForgotten)
{
    mScene->GetRootNode()->Destroy();
    EXPECT_EQ(mScene->GetRootNode(), nullptr);
    mScene->GetAnimationEvaluator()->Destroy();
    EXPECT_EQ(mScene->GetAnimationEvaluator(), nullptr);
    // Clear neither reconnects a freed root nor keeps the scene without an evaluator.
    mScene->Clear();
    EXPECT_EQ(mScene->GetRootNode(), nullptr);
    ASSERT_NE(mScene->GetAnimationEvaluator(), nullptr);
    const std::vector<std::string> expected = {"VykSdkSceneEvaluator", "GlobalSettings"};
    EXPECT_EQ(MemberNames(mScene), expected);
}

// One evaluator set as the evaluator of three scenes (one of them twice),
// with a scene that does not hold it listed first, and a clone's root node:
// each is forgotten by every scene that holds it when destroyed.
TEST_F(VykSceneTest, ARootNodeOrEvaluatorHeldBySeveralScenesIsForgottenByEach)
{
    VykScene* bystander = VykScene::Create(mManager, "Bystander");
    VykScene* second = VykScene::Create(mManager, "Second");
    VykScene* third = VykScene::Create(mManager, "Third");
    VykAnimEvaluator* shared = second->GetAnimationEvaluator();
    mScene->SetAnimationEvaluator(shared);
    third->SetAnimationEvaluator(shared);
    third->SetAnimationEvaluator(shared);
    shared->Destroy();
    for (VykScene* scene : {mScene, second, third})
        EXPECT_EQ(scene->GetAnimationEvaluator(), nullptr) << scene->GetName();
    ASSERT_NE(bystander->GetAnimationEvaluator(), nullptr);

    auto* clone = static_cast<VykScene*>(mScene->Clone(0));
    ASSERT_NE(clone, nullptr);
    ASSERT_NE(clone->GetRootNode(), nullptr);
    clone->GetRootNode()->Destroy();
    EXPECT_EQ(clone->GetRootNode(), nullptr);
    EXPECT_NE(mScene->GetRootNode(), nullptr);
    EXPECT_NE(bystander->GetRootNode(), nullptr);
}

TEST_F(VykSceneTest, AnEvaluatorSharedWithAnotherSceneIsForgottenWhenItsOwnSceneGoes)
{
    VykScene* bystander = VykScene::Create(mManager, "Bystander");
    VykScene* owner = VykScene::Create(mManager, "Owner");
    VykAnimEvaluator* shared = owner->GetAnimationEvaluator();
    ASSERT_NE(shared, nullptr);
    mScene->SetAnimationEvaluator(shared);
    const int objects = mManager->GetObjectCount();
    owner->Destroy();
    // The owner took its evaluator along; the scene that shared it let it go.
    ASSERT_LT(mManager->GetObjectCount(), objects);
    EXPECT_EQ(mScene->GetAnimationEvaluator(), nullptr);
    EXPECT_NE(bystander->GetAnimationEvaluator(), nullptr);
    EXPECT_NE(bystander->GetRootNode(), nullptr);
}

TEST_F(VykSceneTest, ActiveStackFollowsTheStoredNameOnlyAmongSeveralStacks)
{
    struct Case {
        std::vector<const char*> stacks;
        const char* activeName;
        int expected; // index into stacks, -1 for none
    };
    const Case cases[] = {
        {{"A", "B"}, "B", 1},
        {{"A"}, "B", 0},
        {{"A", "B"}, "C", 0},
        {{"A", "B"}, "b", 0},
        {{}, "A", -1},
    };
    for (const Case& c : cases) {
        VykScene* scene = VykScene::Create(mManager, "Scene");
        std::vector<VykAnimStack*> stacks;
        for (const char* name : c.stacks)
            stacks.push_back(VykAnimStack::Create(scene, name));
        scene->ActiveAnimStackName.Set(c.activeName);
        VykAnimStack* expected = c.expected < 0 ? nullptr : stacks[c.expected];
        EXPECT_EQ(scene->GetActiveAnimStack(), expected) << "active name " << c.activeName;
        scene->Destroy();
    }
}

TEST_F(VykSceneTest, SetActiveStackIsKeptUntilThatStackGoes)
{
    VykAnimStack* a = VykAnimStack::Create(mScene, "A");
    VykAnimStack* b = VykAnimStack::Create(mScene, "B");
    mScene->ActiveAnimStackName.Set("A");
    mScene->SetActiveAnimStack(b);
    EXPECT_EQ(mScene->GetActiveAnimStack(), b);
    EXPECT_EQ(mScene->ActiveAnimStackName.GetString(), VykString("A"));

    b->Destroy();
    EXPECT_EQ(mScene->GetActiveAnimStack(), a);
    a->Destroy();
    EXPECT_EQ(mScene->GetActiveAnimStack(), nullptr);
}

// A scene found without a stack remembers that until its members change: a
// stack made, connected, or set after the answer is still found.
TEST_F(VykSceneTest, AStackAddedAfterTheSceneHadNoneIsFound)
{
    ASSERT_EQ(mScene->GetActiveAnimStack(), nullptr);
    VykAnimStack* made = VykAnimStack::Create(mScene, "Made");
    EXPECT_EQ(mScene->GetActiveAnimStack(), made);
    made->Destroy();
    ASSERT_EQ(mScene->GetActiveAnimStack(), nullptr);

    VykAnimStack* outside = VykAnimStack::Create(mManager, "Outside");
    EXPECT_EQ(mScene->GetActiveAnimStack(), nullptr);
    mScene->GetRootProperty().ConnectSrcObject(outside);
    EXPECT_EQ(mScene->GetActiveAnimStack(), outside);
    mScene->GetRootProperty().DisconnectSrcObject(outside);
    mScene->SetActiveAnimStack(nullptr);
    ASSERT_EQ(mScene->GetActiveAnimStack(), nullptr);
    mScene->SetActiveAnimStack(outside);
    EXPECT_EQ(mScene->GetActiveAnimStack(), outside);
    mScene->SetActiveAnimStack(nullptr);
    outside->Destroy();
}

TEST_F(VykSceneTest, AnActiveStackOutsideTheSceneIsForgottenWhenDestroyed)
{
    // The stack left the scene, or never was a member, before it goes.
    for (bool wasMember : {true, false}) {
        VykScene* scene = VykScene::Create(mManager, "Scene");
        VykAnimStack* kept = VykAnimStack::Create(scene, "Kept");
        VykAnimStack* doomed = wasMember ? VykAnimStack::Create(scene, "Doomed")
                                         : VykAnimStack::Create(mManager, "Doomed");
        scene->SetActiveAnimStack(doomed);
        if (wasMember) {
            ASSERT_TRUE(scene->RemoveMember(doomed));
        }
        ASSERT_EQ(scene->GetActiveAnimStack(), doomed);

        doomed->Destroy();
        EXPECT_EQ(scene->GetActiveAnimStack(), kept) << "was member " << wasMember;
        scene->Destroy();
    }
}

TEST_F(VykSceneTest, EachTypedAccessorSeesOnlyItsOwnClass)
{
    using Add = std::function<bool(VykScene*, VykObject*)>;
    using Count = std::function<int(const VykScene*)>;
    using Get = std::function<VykObject*(const VykScene*, int)>;
    struct Row {
        VykClassId classId;
        Add add;
        Add remove;
        Count count;
        Get get;
    };
    const Row rows[] = {
        {VykGenericNode::ClassId,
         [](VykScene* s, VykObject* o) { return s->AddGenericNode(static_cast<VykGenericNode*>(o)); },
         [](VykScene* s, VykObject* o) { return s->RemoveGenericNode(static_cast<VykGenericNode*>(o)); },
         [](const VykScene* s) { return s->GetGenericNodeCount(); },
         [](const VykScene* s, int i) -> VykObject* { return s->GetGenericNode(i); }},
        {VykFileTexture::ClassId,
         [](VykScene* s, VykObject* o) { return s->AddTexture(static_cast<VykTexture*>(o)); },
         [](VykScene* s, VykObject* o) { return s->RemoveTexture(static_cast<VykTexture*>(o)); },
         [](const VykScene* s) { return s->GetTextureCount(); },
         [](const VykScene* s, int i) -> VykObject* { return s->GetTexture(i); }},
        {VykMesh::ClassId,
         [](VykScene* s, VykObject* o) { return s->AddGeometry(static_cast<VykGeometry*>(o)); },
         [](VykScene* s, VykObject* o) { return s->RemoveGeometry(static_cast<VykGeometry*>(o)); },
         [](const VykScene* s) { return s->GetGeometryCount(); },
         [](const VykScene* s, int i) -> VykObject* { return s->GetGeometry(i); }},
        {VykVideo::ClassId,
         [](VykScene* s, VykObject* o) { return s->AddVideo(static_cast<VykVideo*>(o)); },
         [](VykScene* s, VykObject* o) { return s->RemoveVideo(static_cast<VykVideo*>(o)); },
         [](const VykScene* s) { return s->GetVideoCount(); },
         [](const VykScene* s, int i) -> VykObject* { return s->GetVideo(i); }},
        {VykNode::ClassId,
         [](VykScene* s, VykObject* o) { return s->AddNode(static_cast<VykNode*>(o)); },
         [](VykScene* s, VykObject* o) { return s->RemoveNode(static_cast<VykNode*>(o)); },
         [](const VykScene* s) { return s->GetNodeCount(); },
         [](const VykScene* s, int i) -> VykObject* { return s->GetNode(i); }},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.classId.GetName());
        VykScene* scene = VykScene::Create(mManager, "Typed");
        // Members of other classes in between must not count.
        for (const Row& other : rows) {
            if (other.classId != row.classId)
                scene->AddMember(mManager->CreateObject(other.classId, "other"));
        }
        const int before = row.count(scene);
        VykObject* first = mManager->CreateObject(row.classId, "first");
        VykObject* second = mManager->CreateObject(row.classId, "second");
        EXPECT_TRUE(row.add(scene, first));
        EXPECT_TRUE(row.add(scene, second));
        EXPECT_EQ(row.count(scene), before + 2);
        EXPECT_EQ(row.get(scene, before), first);
        EXPECT_EQ(row.get(scene, before + 1), second);
        EXPECT_EQ(row.get(scene, before + 2), nullptr);
        EXPECT_EQ(row.get(scene, -1), nullptr);
        EXPECT_TRUE(row.remove(scene, first));
        EXPECT_EQ(row.count(scene), before + 1);
        EXPECT_EQ(row.get(scene, before), second);
        first->Destroy();
        scene->Destroy();
    }

    VykGenericNode* generic = VykGenericNode::Create(mScene, "Generic");
    VykFileTexture* texture = VykFileTexture::Create(mScene, "Wood");
    EXPECT_EQ(mScene->GetGenericNode("Generic"), generic);
    EXPECT_EQ(mScene->GetTexture("Wood"), texture);
    EXPECT_EQ(mScene->GetTexture("Generic"), nullptr);
}

TEST_F(VykSceneTest, CurvesOnSurfaceAreCountedOverTheMemberSurfaces)
{
    for (int curves : {2, 1}) {
        VykNurbsSurface* surface = VykNurbsSurface::Create(mScene, "Surface");
        for (int i = 0; i < curves; ++i)
            surface->GetRootProperty().ConnectSrcObject(VykNode::Create(mManager, "Curve"));
    }
    // A node that is not a surface's source does not count.
    VykNode::Create(mScene, "Loose");
    EXPECT_EQ(mScene->GetCurveOnSurfaceCount(), 3);
}

TEST_F(VykSceneTest, TypedAccessorsFilterMembersByClassInOrder)
{
    EXPECT_EQ(mScene->CreateCharacter("First"), 0);
    EXPECT_EQ(mScene->CreateCharacter("Second"), 1);
    mScene->DestroyCharacter(5);
    EXPECT_EQ(mScene->GetCharacterCount(), 2);
    mScene->DestroyCharacter(0);
    ASSERT_EQ(mScene->GetCharacterCount(), 1);
    EXPECT_STREQ(mScene->GetCharacter(0)->GetName(), "Second");
    EXPECT_EQ(mScene->GetCharacter(1), nullptr);

    EXPECT_EQ(mScene->CreateCharacterPose("Pose"), 0);
    EXPECT_EQ(mScene->GetCharacterPoseCount(), 1);
    EXPECT_EQ(mScene->CreateControlSetPlug("Plug"), 0);

    VykPose* bindPose = VykPose::Create(mManager, "Bind");
    VykPose* restPose = VykPose::Create(mManager, "Rest");
    EXPECT_TRUE(mScene->AddPose(bindPose));
    EXPECT_TRUE(mScene->AddPose(restPose));
    VykArray<VykPose*> poses;
    poses.Add(nullptr);
    mScene->FillPoseArray(poses);
    ASSERT_EQ(poses.GetCount(), 2);
    EXPECT_EQ(poses[0], bindPose);
    EXPECT_EQ(poses[1], restPose);
    EXPECT_FALSE(mScene->RemovePose(2));
    EXPECT_TRUE(mScene->RemovePose(0));
    EXPECT_EQ(mScene->GetPose(0), restPose);
    EXPECT_FALSE(mScene->IsMember(bindPose));

    VykSurfaceMaterial* material = VykSurfaceMaterial::Create(mManager, "Red");
    EXPECT_TRUE(mScene->AddMaterial(material));
    EXPECT_EQ(mScene->GetMaterial("Red"), material);
    EXPECT_EQ(mScene->GetMaterial("Blue"), nullptr);
    EXPECT_EQ(mScene->GetMaterialCount(), 1);
    EXPECT_TRUE(mScene->RemoveMaterial(material));
    EXPECT_EQ(mScene->GetMaterialCount(), 0);
    material->Destroy();
}

TEST_F(VykSceneTest, FindNodeByNameComparesTheFullNameExactly)
{
    VykNode* cube = VykNode::Create(mScene, "Cube");
    VykNode::Create(mScene, "cube");
    EXPECT_EQ(mScene->FindNodeByName("Cube"), cube);
    EXPECT_EQ(mScene->FindNodeByName("RootNode"), mScene->GetRootNode());
    EXPECT_EQ(mScene->FindNodeByName("CUBE"), nullptr);
    EXPECT_EQ(mScene->FindNodeByName(nullptr), nullptr);
    EXPECT_EQ(mScene->GetNodeCount(), 3);
    EXPECT_EQ(mScene->GetNode(3), nullptr);
}

TEST_F(VykSceneTest, TimeWarpSetsAreFoundByTakeNameIgnoringCase)
{
    VykTimeWarpSet* walk = mScene->CreateTimeWarpSet("Walk");
    ASSERT_NE(walk, nullptr);
    EXPECT_EQ(walk->GetRefCount(), 1);
    EXPECT_EQ(walk->GetWarpCount(), 0);
    EXPECT_TRUE(walk->SetWarp(3, vyk_scene_test::FakeCurveNode(0x30)));
    EXPECT_EQ(walk->GetWarp(3), vyk_scene_test::FakeCurveNode(0x30));
    EXPECT_EQ(walk->GetWarp(4), nullptr);
    EXPECT_FALSE(walk->SetWarp(4, nullptr));

    EXPECT_EQ(mScene->FindTimeWarpSet("WALK"), walk);
    EXPECT_EQ(mScene->FindTimeWarpSet("Run"), nullptr);
    EXPECT_EQ(mScene->FindTimeWarpSet(nullptr), nullptr);
    EXPECT_EQ(mScene->CreateTimeWarpSet(nullptr), nullptr);

    // A second record for the same take replaces the first.
    VykTimeWarpSet* again = mScene->CreateTimeWarpSet("walk");
    EXPECT_EQ(mScene->GetTimeWarpSetCount(), 1);
    EXPECT_EQ(mScene->FindTimeWarpSet("Walk"), again);
}

TEST_F(VykSceneTest, CopySharesTimeWarpRecordsUntilTheLastSceneGoes)
{
    VykScene* first = VykScene::Create(mManager, "First");
    VykTimeWarpSet* walk = first->CreateTimeWarpSet("Walk");
    walk->SetWarp(1, vyk_scene_test::FakeCurveNode(0x10));
    VykTimeWarpSet* run = first->CreateTimeWarpSet("Run");
    mScene->CreateTimeWarpSet("Old");

    mScene->Copy(*first);
    EXPECT_EQ(mScene->GetTimeWarpSetCount(), 2);
    EXPECT_EQ(mScene->FindTimeWarpSet("Old"), nullptr);
    EXPECT_EQ(mScene->FindTimeWarpSet("walk"), walk);
    EXPECT_EQ(mScene->FindTimeWarpSet("run"), run);
    EXPECT_EQ(walk->GetRefCount(), 2);
    EXPECT_EQ(run->GetRefCount(), 2);

    first->Destroy();
    EXPECT_EQ(walk->GetRefCount(), 1);
    EXPECT_EQ(walk->GetWarp(1), vyk_scene_test::FakeCurveNode(0x10));
    // Destroying the last scene frees the records (the sanitizer build checks).
    mScene->Destroy();
    mScene = nullptr;
}

TEST_F(VykSceneTest, CopyTakesLightCameraAndGlobalSettings)
{
    VykScene* source = VykScene::Create(mManager, "Source");
    source->GetGlobalLightSettings().SetFogEnable(true);
    source->GetGlobalLightSettings().SetShadowIntensity(42.0);
    source->GetGlobalCameraSettings().SetDefaultViewingMode(2);
    source->GetGlobalSettings()->SetTimeMode(11);

    mScene->Copy(*source);
    EXPECT_TRUE(mScene->GetGlobalLightSettings().GetFogEnable());
    EXPECT_DOUBLE_EQ(mScene->GetGlobalLightSettings().GetShadowIntensity(), 42.0);
    EXPECT_EQ(mScene->GetGlobalCameraSettings().GetDefaultViewingMode(), 2);
    EXPECT_EQ(mScene->GetGlobalSettings()->GetTimeMode(), 11);
    EXPECT_NE(mScene->GetGlobalSettings(), source->GetGlobalSettings());

    // Copying from itself or from another class changes nothing.
    EXPECT_EQ(&mScene->Copy(*mScene), mScene);
    EXPECT_EQ(&mScene->Copy(*mScene->GetRootNode()), mScene);
}

TEST_F(VykSceneTest, SceneMadeFromASourceSceneTakesItsSettingsButNotItsMembers)
{
    mScene->GetGlobalLightSettings().SetFogEnable(true);
    mScene->GetGlobalCameraSettings().SetDefaultViewingMode(3);
    mScene->GetGlobalSettings()->SetTimeMode(11);
    VykNode::Create(mScene, "Cube");
    mScene->CreateTimeWarpSet("Walk");

    VykObject* object = mManager->CreateObject(VykScene::ClassId, "Made", nullptr, mScene);
    ASSERT_NE(object, nullptr);
    VykScene* made = static_cast<VykScene*>(object);
    EXPECT_TRUE(made->GetGlobalLightSettings().GetFogEnable());
    EXPECT_EQ(made->GetGlobalCameraSettings().GetDefaultViewingMode(), 3);
    EXPECT_EQ(made->GetGlobalSettings()->GetTimeMode(), 11);
    EXPECT_EQ(made->GetMemberCount(), 3);
    EXPECT_NE(made->GetRootNode(), mScene->GetRootNode());
    EXPECT_EQ(made->GetTimeWarpSetCount(), 0);
}

TEST_F(VykSceneTest, CloneGivesEqualGlobalSettingsAndAClonedRootNode)
{
    mScene->GetGlobalSettings()->SetTimeMode(static_cast<int>(VykTimeMode::Custom));
    mScene->GetGlobalSettings()->SetCustomFrameRate(12.5);
    mScene->GetGlobalSettings()->SetDefaultCamera("Producer Top");
    VykNode* child = VykNode::Create(mScene, "Child");
    ASSERT_TRUE(mScene->GetRootNode()->AddChild(child));

    VykScene* clone = static_cast<VykScene*>(mScene->Clone(0));
    ASSERT_NE(clone, nullptr);
    EXPECT_STREQ(clone->GetName(), "Scene");
    EXPECT_EQ(clone->GetMemberCount<VykGlobalSettings>(), 1);
    EXPECT_EQ(clone->GetMemberCount<VykAnimEvaluator>(), 1);
    EXPECT_TRUE(vyk_scene_test::SameValues(clone->GetGlobalSettings(), mScene->GetGlobalSettings()));
    EXPECT_DOUBLE_EQ(clone->GetGlobalSettings()->GetCustomFrameRate(), 12.5);
    VykNode* root = clone->GetRootNode();
    ASSERT_NE(root, nullptr);
    EXPECT_NE(root, mScene->GetRootNode());
    EXPECT_STREQ(root->GetName(), "RootNode");
    EXPECT_EQ(root->GetScene(), clone);
    ASSERT_EQ(root->GetChildCount(), 1);
    EXPECT_NE(root->GetChild(0), child);
    EXPECT_STREQ(root->GetChild(0)->GetName(), "Child");
    EXPECT_EQ(clone->GetNodeCount(), 2);
    // The source scene is untouched.
    EXPECT_EQ(mScene->GetNodeCount(), 2);
    EXPECT_EQ(mScene->GetRootNode()->GetChild(0), child);
}

TEST_F(VykSceneTest, NodeAttributeClassIdFollowsTheAttributeTypeCode)
{
    struct Case {
        int type;
        VykClassId expected;
    };
    const Case cases[] = {
        {0, VykNodeAttribute::ClassId}, {1, VykNull::ClassId},           {4, VykMesh::ClassId},
        {7, VykCamera::ClassId},        {22, VykNodeAttribute::ClassId}, {-1, VykNodeAttribute::ClassId},
    };
    for (const Case& c : cases)
        EXPECT_EQ(VykScene::GetNodeAttributeClassId(c.type), c.expected) << c.type;
}

TEST_F(VykSceneTest, DestroyOrderPutsEveryObjectAfterThoseItFeeds)
{
    VykNode* root = mScene->GetRootNode();
    VykNode* child = VykNode::Create(mScene, "Child");
    root->AddChild(child);
    VykNull* attribute = VykNull::Create(mScene, "Null");
    child->SetNodeAttribute(attribute);
    VykNode* outsider = VykNode::Create(mManager, "Outsider");
    ASSERT_TRUE(outsider->GetRootProperty().ConnectSrcObject(child));

    VykArray<VykObject*> order;
    VykScene::CollectDestroyOrder(mScene, order);
    ASSERT_GT(order.GetCount(), 0);
    EXPECT_EQ(order[0], mScene);
    for (int i = 0; i < order.GetCount(); ++i) {
        // Every destination of an object in the order comes before it.
        VykProperty rootProperty = order[i]->GetRootProperty();
        for (int d = 0; d < rootProperty.GetDstObjectCount(); ++d) {
            const int at = order.Find(rootProperty.GetDstObject(d));
            ASSERT_GE(at, 0) << order[i]->GetName();
            EXPECT_LT(at, i) << order[i]->GetName();
        }
    }
    EXPECT_EQ(order.Find(outsider), -1);
    // The tie to the outsider was cut.
    EXPECT_EQ(outsider->GetRootProperty().GetSrcObjectCount(), 0);
}

TEST_F(VykSceneTest, FastDestroyRemovesTheSceneAndItsObjectsOnly)
{
    mManager->GetDefaultEvaluator();
    const int before = mManager->GetObjectCount();
    const int documentsBefore = mManager->GetDocumentCount();
    VykScene* scene = VykScene::Create(mManager, "Doomed");
    VykNode* child = VykNode::Create(scene, "Child");
    scene->GetRootNode()->AddChild(child);
    VykAnimStack* stack = VykAnimStack::Create(scene, "Take");
    stack->AddMember(VykAnimLayer::Create(scene, "Layer0"));
    scene->CreateTimeWarpSet("Take");
    VykNode* outsider = VykNode::Create(mManager, "Outsider");
    outsider->GetRootProperty().ConnectSrcObject(child);
    const uint64_t outsiderId = outsider->GetUniqueID();

    scene->FastDestroy();
    EXPECT_TRUE(IsAlive(outsiderId));
    EXPECT_EQ(outsider->GetRootProperty().GetSrcObjectCount(), 0);
    outsider->Destroy();
    EXPECT_EQ(mManager->GetObjectCount(), before);
    EXPECT_EQ(mManager->GetDocumentCount(), documentsBefore);
}

TEST_F(VykSceneTest, FilledSceneIsDestroyedWithEverythingItOwns)
{
    mManager->GetDefaultEvaluator();
    const int before = mManager->GetObjectCount();
    VykScene* scene = VykScene::Create(mManager, "Filled");
    VykNode* parent = VykNode::Create(scene, "Parent");
    scene->GetRootNode()->AddChild(parent);
    for (const char* name : {"A", "B", "C"}) {
        VykNode* node = VykNode::Create(scene, name);
        parent->AddChild(node);
        node->SetNodeAttribute(VykNull::Create(scene, name));
    }
    scene->AddMaterial(VykSurfaceMaterial::Create(mManager, "Material"));
    scene->CreateAnimStackWithLayer("Take");
    scene->CreateTimeWarpSet("Take");
    scene->CreateCharacter("Character");

    scene->Destroy();
    EXPECT_EQ(mManager->GetObjectCount(), before);
}

TEST_F(VykSceneTest, DestroyedSceneTakesItsThumbnailAlongUnlessAnotherDocumentSharesIt)
{
    VykScene* lonely = VykScene::Create(mManager, "Lonely");
    VykThumbnail* own = VykThumbnail::Create(mManager, "Own");
    lonely->GetDocumentInfo()->SetSceneThumbnail(own);
    const uint64_t ownId = own->GetUniqueID();
    lonely->Destroy();
    EXPECT_FALSE(IsAlive(ownId));

    VykScene* first = VykScene::Create(mManager, "First");
    VykThumbnail* shared = VykThumbnail::Create(mManager, "Shared");
    first->GetDocumentInfo()->SetSceneThumbnail(shared);
    mScene->GetDocumentInfo()->SetSceneThumbnail(shared);
    const uint64_t sharedId = shared->GetUniqueID();
    first->Destroy();
    ASSERT_TRUE(IsAlive(sharedId));
    EXPECT_EQ(mScene->GetDocumentInfo()->GetSceneThumbnail(), shared);
}

TEST_F(VykSceneTest, CreatingFillingAndDestroyingASceneLeavesNoBlockBehind)
{
    const auto cycle = [this] {
        VykScene* scene = VykScene::Create(mManager, "Filled");
        VykNode* parent = VykNode::Create(scene, "Parent");
        scene->GetRootNode()->AddChild(parent);
        for (const char* name : {"A", "B"}) {
            VykNode* node = VykNode::Create(scene, name);
            parent->AddChild(node);
            node->SetNodeAttribute(VykNull::Create(scene, name));
        }
        scene->AddMaterial(VykSurfaceMaterial::Create(mManager, "Material"));
        VykAnimStack* stack = VykAnimStack::Create(scene, "Take");
        stack->AddMember(VykAnimLayer::Create(scene, "Base"));
        scene->SetActiveAnimStack(stack);
        scene->CreateTimeWarpSet("Take")->SetWarp(1, vyk_scene_test::FakeCurveNode(0x10));
        scene->CreateCharacter("Character");
        scene->GetGlobalSettings()->AddTimeMarker(VykTimeMarker("start|loop", VykTime(0), true));
        scene->GetGlobalLightSettings().AddShadowPlane(VykShadowPlane());
        VykTakeInfo take;
        take.name = "Take";
        scene->SetTakeInfo(take);
        scene->Destroy();
    };
    // The first round fills the manager's caches and tables; the second must
    // give back every block it takes.
    cycle();
    const int objects = mManager->GetObjectCount();
    VykBlockWatch watch;
    cycle();
    EXPECT_EQ(mManager->GetObjectCount(), objects);
    EXPECT_EQ(watch.GetLiveCount(), 0u);
}
