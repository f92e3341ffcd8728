// Builds realistic scene graphs and takes them apart in the orders a user or a
// reader could: member by member, by Clear, by destroying the scene, by the
// manager's DestroyAllObjects and teardown, across shared objects, nested
// documents, clones and copies. Nothing may crash, leak or leave a scene
// pointing at a freed object (the sanitizer build checks the memory side).

#include "vyksdk/scene/animation/VykAnimCurveNode.h"
#include "vyksdk/scene/animation/VykAnimEvaluator.h"
#include "vyksdk/scene/animation/VykAnimLayer.h"
#include "vyksdk/scene/animation/VykAnimStack.h"
#include "vyksdk/foundation/VykAlloc.h"
#include "vyksdk/scene/geometry/VykCluster.h"
#include "vyksdk/scene/geometry/VykLayer.h"
#include "vyksdk/scene/geometry/VykLayerElement.h"
#include "vyksdk/scene/geometry/VykMesh.h"
#include "vyksdk/scene/geometry/VykSkin.h"
#include "vyksdk/scene/materials/VykFileTexture.h"
#include "vyksdk/scene/materials/VykSurfacePhong.h"
#include "vyksdk/scene/materials/VykThumbnail.h"
#include "vyksdk/scene/nodes/VykCamera.h"
#include "vyksdk/scene/nodes/VykCameraSwitcher.h"
#include "vyksdk/scene/nodes/VykCharacterPose.h"
#include "vyksdk/scene/nodes/VykLight.h"
#include "vyksdk/scene/nodes/VykNode.h"
#include "vyksdk/scene/document/VykAudioLayer.h"
#include "vyksdk/scene/document/VykCloneManager.h"
#include "vyksdk/scene/document/VykContainer.h"
#include "vyksdk/scene/document/VykDisplayLayer.h"
#include "vyksdk/scene/document/VykDocument.h"
#include "vyksdk/scene/document/VykDocumentInfo.h"
#include "vyksdk/scene/document/VykGlobalCameraSettings.h"
#include "vyksdk/scene/document/VykGlobalSettings.h"
#include "vyksdk/scene/document/VykPose.h"
#include "vyksdk/scene/document/VykScene.h"
#include "vyksdk/scene/document/VykSelectionNode.h"
#include "vyksdk/scene/document/VykSelectionSet.h"
#include "vyksdk/scene/document/VykTakeInfo.h"
#include "vyksdk/scene/document/VykTimeWarpSet.h"
#include "vyksdk/kernel/VykCloneSet.h"
#include "vyksdk/kernel/VykManager.h"
#include "vyksdk/scene/materials/VykAudio.h"
#include "vyksdk/scene/document/VykSceneStartup.h"

#include "tests/support/VykBlockWatch.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <functional>
#include <random>
#include <string>
#include <vector>

namespace vyk_lifecycle_test {

// True while the manager lists the object (pointer comparison only, so a
// freed object is never touched).
bool IsListed(const VykManager* manager, const void* object)
{
    for (int i = 0; i < manager->GetObjectCount(); ++i) {
        if (manager->GetObject(i) == object)
            return true;
    }
    for (int i = 0; i < manager->GetDocumentCount(); ++i) {
        if (manager->GetDocument(i) == object)
            return true;
    }
    return false;
}

VykObject* FindById(const VykManager* manager, uint64_t id)
{
    for (int i = 0; i < manager->GetObjectCount(); ++i) {
        if (manager->GetObject(i)->GetUniqueID() == id)
            return manager->GetObject(i);
    }
    for (int i = 0; i < manager->GetDocumentCount(); ++i) {
        if (manager->GetDocument(i)->GetUniqueID() == id)
            return manager->GetDocument(i);
    }
    return nullptr;
}

// Clear and Copy let a document information go without its thumbnail, which
// then stays with the manager, held by nothing: swept here.
void DestroyUnheldThumbnails(VykManager* manager)
{
    for (int i = manager->GetObjectCount() - 1; i >= 0; --i) {
        VykObject* object = manager->GetObject(i);
        if (object->IsRuntime(VykThumbnail::ClassId) && object->GetRootProperty().GetDstObjectCount() == 0)
            object->Destroy();
    }
}

// Unique ids of everything the manager lists, documents first.
std::vector<uint64_t> ListedIds(const VykManager* manager)
{
    std::vector<uint64_t> ids;
    for (int i = 0; i < manager->GetDocumentCount(); ++i)
        ids.push_back(manager->GetDocument(i)->GetUniqueID());
    for (int i = 0; i < manager->GetObjectCount(); ++i)
        ids.push_back(manager->GetObject(i)->GetUniqueID());
    return ids;
}

// Every pointer the scene hands out is null or a live object: the listed ones
// are looked up in the manager, the rest (document information) are touched
// so that the sanitizer sees a freed one.
::testing::AssertionResult AccessorsAreSound(VykScene* scene)
{
    const VykManager* manager = scene->GetManager();
    const auto live = [manager](const void* object) { return !object || IsListed(manager, object); };
    if (!live(scene->GetRootNode()))
        return ::testing::AssertionFailure() << "root node freed";
    if (!live(scene->GetAnimationEvaluator()))
        return ::testing::AssertionFailure() << "evaluator freed";
    if (!live(scene->GetGlobalSettings()))
        return ::testing::AssertionFailure() << "global settings freed";
    if (!live(scene->GetActiveAnimStack()))
        return ::testing::AssertionFailure() << "active stack freed";
    const VykGlobalCameraSettings& cameras = scene->GetGlobalCameraSettings();
    const VykObject* fixedCameras[] = {
        cameras.GetCameraProducerPerspective(), cameras.GetCameraProducerFront(), cameras.GetCameraProducerBack(),
        cameras.GetCameraProducerLeft(),        cameras.GetCameraProducerRight(), cameras.GetCameraProducerTop(),
        cameras.GetCameraProducerBottom(),      cameras.GetCameraSwitcher(),
    };
    for (const VykObject* camera : fixedCameras) {
        if (!live(camera))
            return ::testing::AssertionFailure() << "producer camera or switcher freed";
    }
    if (const VykDocumentInfo* info = scene->GetDocumentInfo())
        (void)info->GetUniqueID();
    for (int i = 0; i < scene->GetMemberCount(); ++i) {
        if (!live(scene->GetMember(i)))
            return ::testing::AssertionFailure() << "member " << i << " freed";
    }
    return ::testing::AssertionSuccess();
}

// A scene as a reader leaves it: a node hierarchy with an instanced mesh
// carrying layers, a material, a texture with its video, a skin with a
// cluster; a camera aimed at a node, a light, a camera switcher and a
// producer camera's node as a member; two
// animation stacks with layers and curve nodes (one on an audio clip's
// volume); a selection set, a display layer, a container, an audio track, a
// nested document; take records, a time-warp set, a thumbnail, a character,
// a character pose and a bind pose. The evaluator has been used once.
VykScene* BuildFilledScene(VykManager* manager, const char* name)
{
    VykScene* scene = VykScene::Create(manager, name);
    VykNode* root = scene->GetRootNode();

    VykNode* body = VykNode::Create(scene, "Body");
    root->AddChild(body);
    VykMesh* mesh = VykMesh::Create(scene, "BodyMesh");
    body->SetNodeAttribute(mesh);
    mesh->InitControlPoints(4);
    for (int i = 0; i < 4; ++i)
        mesh->SetControlPointAt(VykVector4(static_cast<double>(i), static_cast<double>(i % 2), 0.0, 1.0), i);
    mesh->BeginPolygon(0, 0);
    for (int i = 0; i < 4; ++i)
        mesh->AddPolygon(i);
    mesh->EndPolygon();
    mesh->GetLayer(0)->CreateLayerElementOfType(eVykLayerElementNormal);
    mesh->CreateLayer();
    mesh->GetLayer(1)->CreateLayerElementOfType(eVykLayerElementVertexColor);
    VykSurfacePhong* skinMaterial = VykSurfacePhong::Create(scene, "SkinMaterial");
    body->AddMaterial(skinMaterial);
    VykFileTexture* wood = VykFileTexture::Create(scene, "Wood");
    wood->SetFileName("/textures/wood.png");
    mesh->AddTexture(wood, 0, eVykTextureDiffuse);
    mesh->AddTexture(wood, 1, eVykTextureBump);
    skinMaterial->GetRootProperty().ConnectSrcObject(wood);

    VykNode* twin = VykNode::Create(scene, "Twin");
    body->AddChild(twin);
    twin->SetNodeAttribute(mesh);
    VykSkin* skin = VykSkin::Create(scene, "Skin");
    mesh->GetRootProperty().ConnectSrcObject(skin);
    skin->GetRootProperty().ConnectSrcObject(VykCluster::Create(scene, "Cluster"));

    VykNode* cameraNode = VykNode::Create(scene, "CameraNode");
    root->AddChild(cameraNode);
    cameraNode->SetNodeAttribute(VykCamera::Create(scene, "Camera"));
    cameraNode->SetTarget(body);
    VykNode* lightNode = VykNode::Create(scene, "LightNode");
    cameraNode->AddChild(lightNode);
    lightNode->SetNodeAttribute(VykLight::Create(scene, "Light"));
    VykNode* switcherNode = VykNode::Create(scene, "Camera Switcher");
    root->AddChild(switcherNode);
    VykCameraSwitcher* switcher = VykCameraSwitcher::Create(scene, "Switcher");
    switcherNode->SetNodeAttribute(switcher);
    scene->GetGlobalCameraSettings().SetCameraSwitcher(switcher);
    // A producer camera's node made a member: the scene now owns it too.
    scene->AddNode(scene->GetGlobalCameraSettings().GetCameraProducerTop()->GetNode());

    VykAudioLayer* track = VykAudioLayer::Create(scene, "Track");
    VykAudio* clip = VykAudio::Create(scene, "Clip");
    track->AddMember(clip);
    for (const char* takeName : {"Take", "Idle"}) {
        VykAnimStack* stack = VykAnimStack::Create(scene, takeName);
        VykAnimLayer* layer = VykAnimLayer::Create(scene, "Base");
        stack->AddMember(layer);
        VykAnimCurveNode* curveNode = layer->CreateCurveNode(body->FindProperty("Lcl Translation"));
        if (curveNode)
            curveNode->CreateCurve(curveNode->GetName(), 1);
        layer->CreateCurveNode(clip->GetVolume());
        VykTakeInfo take;
        take.name = takeName;
        scene->SetTakeInfo(take);
    }
    scene->ActiveAnimStackName.Set("Idle");
    scene->CreateTimeWarpSet("Take");

    VykSelectionSet* picked = VykSelectionSet::Create(scene, "Picked");
    VykSelectionNode* pick = VykSelectionNode::Create(scene, "Pick");
    pick->SetObject(mesh);
    picked->AddMember(pick);
    picked->AddMember(cameraNode);
    VykDisplayLayer* visible = VykDisplayLayer::Create(scene, "Visible");
    visible->AddMember(body);
    visible->AddMember(twin);
    VykContainer* box = VykContainer::Create(scene, "Box");
    box->GetRootProperty().ConnectSrcObject(lightNode);
    // A plain document only holds its members; the scene holds this one too.
    VykDocument* nested = VykDocument::Create(scene, "Nested");
    scene->AddMember(VykObject::Create(nested, "Loose"));

    scene->GetDocumentInfo()->SetSceneThumbnail(VykThumbnail::Create(manager, "Thumbnail"));
    scene->CreateMissingMediaClips();
    scene->CreateCharacter("Hero");
    scene->CreateCharacterPose("HeroPose");
    scene->AddPose(VykPose::Create(manager, "BindPose"));

    scene->GetActiveAnimStack();
    if (VykAnimEvaluator* evaluator = scene->GetAnimationEvaluator())
        evaluator->GetNodeGlobalTransform(twin, VykTime(0));
    return scene;
}

} // namespace vyk_lifecycle_test

using vyk_lifecycle_test::AccessorsAreSound;
using vyk_lifecycle_test::BuildFilledScene;
using vyk_lifecycle_test::FindById;
using vyk_lifecycle_test::IsListed;

class VykLifecycleTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        mManager = VykManager::Create(VykSceneKernelRoles());
        ASSERT_NE(mManager, nullptr);
        // Made on first use by evaluation; made here so that it is part of the
        // starting point.
        mManager->GetDefaultEvaluator();
        mObjectsAtStart = mManager->GetObjectCount();
        mDocumentsAtStart = mManager->GetDocumentCount();
        mIdsAtStart = vyk_lifecycle_test::ListedIds(mManager);
    }

    void TearDown() override { mManager->Destroy(); }

    // The manager lists exactly what it listed after SetUp.
    ::testing::AssertionResult BackToStart() const
    {
        if (mManager->GetObjectCount() == mObjectsAtStart && mManager->GetDocumentCount() == mDocumentsAtStart)
            return ::testing::AssertionSuccess();
        ::testing::AssertionResult failure = ::testing::AssertionFailure();
        failure << mManager->GetObjectCount() - mObjectsAtStart << " objects and "
                << mManager->GetDocumentCount() - mDocumentsAtStart << " documents more than at the start:";
        for (uint64_t id : vyk_lifecycle_test::ListedIds(mManager)) {
            if (std::find(mIdsAtStart.begin(), mIdsAtStart.end(), id) == mIdsAtStart.end()) {
                const VykObject* object = FindById(mManager, id);
                failure << " " << object->GetClassId().GetName() << " \"" << object->GetName() << "\"";
            }
        }
        return failure;
    }

    // Destroys, in the given order, every object of the list that is still
    // alive; while the scene lives its accessors are checked after each step.
    void DestroyInOrder(const std::vector<uint64_t>& ids, uint64_t sceneId)
    {
        for (uint64_t id : ids) {
            VykObject* object = FindById(mManager, id);
            if (!object)
                continue;
            const std::string name = object->GetName();
            object->Destroy();
            if (auto* scene = static_cast<VykScene*>(FindById(mManager, sceneId))) {
                ASSERT_TRUE(AccessorsAreSound(scene)) << "after destroying " << name;
            }
        }
    }

    // The part leaves the scene, alone or for another scene, and then goes:
    // the scene must not hand it out any more.
    void ExpectForgottenAfterLeaving(const std::function<VykObject*(VykScene*)>& part)
    {
        for (const bool intoOtherScene : {false, true}) {
            SCOPED_TRACE(intoOtherScene ? "moved to another scene" : "removed");
            VykScene* scene = BuildFilledScene(mManager, "Filled");
            VykScene* other = VykScene::Create(mManager, "Other");
            VykObject* leaving = part(scene);
            ASSERT_NE(leaving, nullptr);
            ASSERT_TRUE(scene->RemoveMember(leaving));
            if (intoOtherScene) {
                ASSERT_TRUE(other->AddMember(leaving));
            }
            leaving->Destroy();
            EXPECT_NE(part(scene), leaving);
            EXPECT_TRUE(AccessorsAreSound(scene));
            EXPECT_TRUE(AccessorsAreSound(other));
            scene->Destroy();
            other->Destroy();
            EXPECT_TRUE(BackToStart());
        }
    }

    VykManager* mManager = nullptr;
    int mObjectsAtStart = 0;
    int mDocumentsAtStart = 0;
    std::vector<uint64_t> mIdsAtStart;
};

TEST_F(VykLifecycleTest, AFilledSceneGoesAwayCompletelyWhicheverWayItIsTornDown)
{
    struct Way {
        const char* name;
        std::function<void(VykManager*, VykScene*)> tearDown;
    };
    const Way ways[] = {
        {"destroy", [](VykManager*, VykScene* scene) { scene->Destroy(); }},
        {"recursive destroy", [](VykManager*, VykScene* scene) { scene->Destroy(true); }},
        {"fast destroy", [](VykManager*, VykScene* scene) { scene->FastDestroy(); }},
        {"clear, then destroy",
         [](VykManager* manager, VykScene* scene) {
             scene->Clear();
             EXPECT_TRUE(AccessorsAreSound(scene));
             EXPECT_EQ(scene->GetMemberCount(), 3);
             scene->Destroy();
             vyk_lifecycle_test::DestroyUnheldThumbnails(manager);
         }},
        {"clear twice, then fast destroy",
         [](VykManager* manager, VykScene* scene) {
             scene->Clear();
             scene->Clear();
             EXPECT_TRUE(AccessorsAreSound(scene));
             scene->FastDestroy();
             vyk_lifecycle_test::DestroyUnheldThumbnails(manager);
         }},
        {"destroy all objects", [](VykManager* manager, VykScene*) { manager->DestroyAllObjects(); }},
    };
    for (const Way& way : ways) {
        SCOPED_TRACE(way.name);
        // The first round fills the manager's caches and tables; the second
        // must give back every block it takes.
        way.tearDown(mManager, BuildFilledScene(mManager, "Filled"));
        ASSERT_TRUE(BackToStart());
        VykBlockWatch watch;
        way.tearDown(mManager, BuildFilledScene(mManager, "Filled"));
        EXPECT_TRUE(BackToStart());
        EXPECT_EQ(watch.GetGainedCount(), 0);
    }
}

TEST_F(VykLifecycleTest, ObjectsDestroyedOneByOneInAnyOrderNeverLeaveTheSceneDangling)
{
    // Every object the filled scene brought, the scene itself, its producer
    // cameras and objects outside it included.
    enum class Order { Listed, Reversed, Shuffled };
    struct Case {
        const char* name;
        Order order;
        unsigned seed;
    };
    const Case cases[] = {
        {"manager order", Order::Listed, 0},  {"reverse order", Order::Reversed, 0},
        {"shuffle 1", Order::Shuffled, 1},    {"shuffle 2", Order::Shuffled, 2},
        {"shuffle 3", Order::Shuffled, 3},    {"shuffle 4", Order::Shuffled, 4},
        {"shuffle 5", Order::Shuffled, 5},    {"shuffle 6", Order::Shuffled, 6},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        VykScene* scene = BuildFilledScene(mManager, "Filled");
        const uint64_t sceneId = scene->GetUniqueID();
        std::vector<uint64_t> ids;
        for (uint64_t id : vyk_lifecycle_test::ListedIds(mManager)) {
            if (std::find(mIdsAtStart.begin(), mIdsAtStart.end(), id) == mIdsAtStart.end())
                ids.push_back(id);
        }
        if (c.order == Order::Reversed)
            std::reverse(ids.begin(), ids.end());
        if (c.order == Order::Shuffled)
            std::shuffle(ids.begin(), ids.end(), std::mt19937(c.seed));
        DestroyInOrder(ids, sceneId);
        EXPECT_TRUE(BackToStart());
    }
}

TEST_F(VykLifecycleTest, MembersDestroyedOneByOneLeaveTheFixedPartsOrForgetThem)
{
    for (const bool fromTheEnd : {false, true}) {
        SCOPED_TRACE(fromTheEnd ? "last member first" : "first member first");
        VykScene* scene = BuildFilledScene(mManager, "Filled");
        while (scene->GetMemberCount() > 0) {
            VykObject* member = scene->GetMember(fromTheEnd ? scene->GetMemberCount() - 1 : 0);
            const std::string name = member->GetName();
            member->Destroy(true);
            ASSERT_TRUE(AccessorsAreSound(scene)) << "after destroying " << name;
        }
        EXPECT_EQ(scene->GetRootNode(), nullptr);
        EXPECT_EQ(scene->GetAnimationEvaluator(), nullptr);
        EXPECT_EQ(scene->GetActiveAnimStack(), nullptr);
        // An emptied scene can still be cleared: it gets a new evaluator and
        // global settings, never the freed ones back.
        scene->Clear();
        EXPECT_TRUE(AccessorsAreSound(scene));
        EXPECT_NE(scene->GetAnimationEvaluator(), nullptr);
        EXPECT_NE(scene->GetGlobalSettings(), nullptr);
        scene->Destroy();
        vyk_lifecycle_test::DestroyUnheldThumbnails(mManager);
        EXPECT_TRUE(BackToStart());
    }
}

TEST_F(VykLifecycleTest, ARootNodeOrStackThatLeftTheSceneBeforeItIsDestroyedIsForgotten)
{
    ExpectForgottenAfterLeaving([](VykScene* s) -> VykObject* { return s->GetRootNode(); });
    ExpectForgottenAfterLeaving([](VykScene* s) -> VykObject* { return s->GetActiveAnimStack(); });
}

// The evaluator tells only the first scene among its destinations that it
// goes (VykAnimEvaluator::Destruct); taken out of its scene first, it leaves
// the scene holding a freed evaluator.
TEST_F(VykLifecycleTest, AnEvaluatorThatLeftTheSceneBeforeItIsDestroyedIsForgotten)
{
    ExpectForgottenAfterLeaving([](VykScene* s) -> VykObject* { return s->GetAnimationEvaluator(); });
}

TEST_F(VykLifecycleTest, TwoScenesSharingObjectsCanGoInEitherOrder)
{
    struct Case {
        const char* name;
        bool ownerFirst;
        bool recursive;
    };
    const Case cases[] = {
        {"owner first", true, false},
        {"sharer first", false, false},
        {"owner first, recursive", true, true},
        {"sharer first, recursive", false, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        VykScene* owner = BuildFilledScene(mManager, "Owner");
        VykScene* sharer = BuildFilledScene(mManager, "Sharer");
        // The sharer holds the owner's material, texture, a node, a stack (as
        // its active one), the owner's root node and the owner's nested document.
        sharer->AddMaterial(owner->GetMaterial(0));
        sharer->AddTexture(owner->GetTexture(0));
        sharer->AddNode(owner->FindNodeByName("Body"));
        VykAnimStack* ownersStack = owner->GetMember<VykAnimStack>(0);
        sharer->AddMember(ownersStack);
        sharer->SetActiveAnimStack(ownersStack);
        sharer->AddMember(owner->GetRootNode());
        sharer->AddMember(owner->GetMember<VykDocument>(0));
        sharer->GetRootNode()->AddChild(owner->FindNodeByName("CameraNode"));

        VykScene* first = c.ownerFirst ? owner : sharer;
        VykScene* second = c.ownerFirst ? sharer : owner;
        first->Destroy(c.recursive);
        EXPECT_TRUE(AccessorsAreSound(second));
        second->Destroy(c.recursive);
        EXPECT_TRUE(BackToStart());
    }
}

TEST_F(VykLifecycleTest, ScenesAndDocumentsInsideEachOtherGoInEveryOrder)
{
    // a holds b, b holds a (a loop), and each holds a loose object; scenes
    // own their members, plain documents only hold them.
    struct Case {
        bool aIsScene;
        bool bIsScene;
        bool aFirst;
        bool recursive;
    };
    std::vector<Case> cases;
    for (const bool aIsScene : {false, true}) {
        for (const bool bIsScene : {false, true}) {
            for (const bool aFirst : {false, true}) {
                for (const bool recursive : {false, true})
                    cases.push_back({aIsScene, bIsScene, aFirst, recursive});
            }
        }
    }
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << "a scene " << c.aIsScene << ", b scene " << c.bIsScene << ", a first "
                                          << c.aFirst << ", recursive " << c.recursive);
        VykDocument* a = c.aIsScene ? BuildFilledScene(mManager, "A") : VykDocument::Create(mManager, "A");
        VykDocument* b = c.bIsScene ? VykScene::Create(mManager, "B") : VykDocument::Create(mManager, "B");
        VykObject::Create(a, "LooseInA");
        VykNode::Create(b, "LooseInB");
        ASSERT_TRUE(a->AddMember(b));
        b->AddMember(a);
        const uint64_t aId = a->GetUniqueID();
        const uint64_t bId = b->GetUniqueID();

        VykDocument* first = c.aFirst ? a : b;
        first->Destroy(c.recursive);
        for (const uint64_t id : {aId, bId}) {
            VykObject* survivor = FindById(mManager, id);
            if (!survivor)
                continue;
            // What survives is whole and can still be walked and emptied.
            auto* document = static_cast<VykDocument*>(survivor);
            for (int i = 0; i < document->GetMemberCount(); ++i)
                EXPECT_TRUE(IsListed(mManager, document->GetMember(i)));
            if (survivor->IsRuntime(VykScene::ClassId)) {
                EXPECT_TRUE(AccessorsAreSound(static_cast<VykScene*>(survivor)));
            }
            document->Destroy(c.recursive);
        }
        // Plain documents leave their former members behind, unowned.
        mManager->DestroyAllObjects();
        EXPECT_TRUE(BackToStart());
    }
}

TEST_F(VykLifecycleTest, DestroyAllObjectsKeepsASystemSceneSoundButEmpty)
{
    VykScene* kept = BuildFilledScene(mManager, "Kept");
    kept->SetObjectFlags(eVykObjectSystem, true);
    VykDocument* keptDocument = VykDocument::Create(mManager, "KeptDocument");
    keptDocument->SetObjectFlags(eVykObjectSystem, true);
    keptDocument->AddMember(kept->GetRootNode());
    keptDocument->AddMember(VykNode::Create(mManager, "Loose"));
    // System objects inside an ordinary scene: a registered scene reference
    // and the manager's default evaluator.
    VykScene* doomed = BuildFilledScene(mManager, "Doomed");
    VykObject* reference = VykObject::Create(doomed, "SceneReference");
    mManager->AddSceneReference(reference);
    VykObject* defaultEvaluator = mManager->GetDefaultEvaluator();
    doomed->AddMember(defaultEvaluator);

    mManager->DestroyAllObjects();
    // Whatever the doomed scene took with it is no longer listed; what is
    // listed is alive.
    for (int i = 0; i < mManager->GetObjectCount(); ++i)
        EXPECT_NE(mManager->GetObject(i)->GetName(), nullptr);
    EXPECT_EQ(mManager->FindDefaultEvaluator() != nullptr, IsListed(mManager, defaultEvaluator));
    EXPECT_EQ(mManager->GetSceneReferenceCount() == 1, IsListed(mManager, reference));
    ASSERT_TRUE(IsListed(mManager, kept));
    ASSERT_TRUE(IsListed(mManager, keptDocument));
    // Its members were ordinary objects: gone, and forgotten by the scene.
    EXPECT_TRUE(AccessorsAreSound(kept));
    EXPECT_EQ(kept->GetMemberCount(), 0) << (kept->GetMember(0) ? kept->GetMember(0)->GetClassId().GetName() : "");
    EXPECT_EQ(kept->GetRootNode(), nullptr);
    EXPECT_EQ(kept->GetActiveAnimStack(), nullptr);
    EXPECT_EQ(keptDocument->GetMemberCount(), 0);

    // The scene stays usable and can be filled and emptied again.
    kept->Clear();
    EXPECT_TRUE(AccessorsAreSound(kept));
    VykNode::Create(kept, "Again");
    mManager->DestroyAllObjects();
    EXPECT_TRUE(AccessorsAreSound(kept));

    kept->SetObjectFlags(eVykObjectSystem, false);
    keptDocument->SetObjectFlags(eVykObjectSystem, false);
    mManager->DestroyAllObjects();
    // The doomed scene took the default evaluator along; it is made anew on demand.
    mManager->GetDefaultEvaluator();
    EXPECT_TRUE(BackToStart());
}

TEST_F(VykLifecycleTest, ClonesAndOriginalsGoInEitherOrder)
{
    struct Case {
        const char* name;
        bool clonesFirst;
        bool viaCloneManager; // clone a node with its dependents into another scene
    };
    const Case cases[] = {
        {"scene clone first", true, false},
        {"original scene first", false, false},
        {"cloned node first", true, true},
        {"original of the cloned node first", false, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        VykScene* original = BuildFilledScene(mManager, "Original");
        VykScene* target = nullptr;
        if (c.viaCloneManager) {
            target = VykScene::Create(mManager, "Target");
            VykCloneSet set;
            VykObject* clone = VykCloneManager::CloneWithSet(original->FindNodeByName("Body"), &set, target);
            ASSERT_NE(clone, nullptr);
            EXPECT_TRUE(AccessorsAreSound(target));
        } else {
            target = static_cast<VykScene*>(original->Clone(0));
            ASSERT_NE(target, nullptr);
            ASSERT_TRUE(AccessorsAreSound(target));
            EXPECT_NE(target->GetRootNode(), original->GetRootNode());
        }
        VykScene* first = c.clonesFirst ? target : original;
        VykScene* second = c.clonesFirst ? original : target;
        first->Destroy();
        EXPECT_TRUE(AccessorsAreSound(second));
        second->Destroy();
        // Clones made outside the target (producer cameras of its settings,
        // objects brought along by the clone manager) go with the manager's sweep.
        mManager->DestroyAllObjects();
        EXPECT_TRUE(BackToStart());
    }
}

TEST_F(VykLifecycleTest, AClonedSceneOwnsItsClonesAndLeavesTheOriginalWhole)
{
    VykScene* original = BuildFilledScene(mManager, "Original");
    const int objectsWithOriginal = mManager->GetObjectCount();
    const int membersOfOriginal = original->GetMemberCount();
    for (int round = 0; round < 2; ++round) {
        SCOPED_TRACE(round);
        auto* clone = static_cast<VykScene*>(original->Clone(0));
        ASSERT_NE(clone, nullptr);
        clone->Destroy();
        EXPECT_EQ(mManager->GetObjectCount(), objectsWithOriginal);
        EXPECT_EQ(original->GetMemberCount(), membersOfOriginal);
        EXPECT_TRUE(AccessorsAreSound(original));
    }
    original->Destroy();
    EXPECT_TRUE(BackToStart());
}

// A scene that the cloned scene holds, or that holds it back, is cloned once,
// whether the clone starts from the scene or from the clone manager.
TEST_F(VykLifecycleTest, NestedScenesAreClonedOnceWhicheverWayTheCloneStarts)
{
    struct Case {
        const char* name;
        bool loop;            // the inner scene holds the outer one back
        bool viaCloneManager; // VykCloneManager::CloneObject rather than Clone
        bool insideDocument;  // the clone manager clones a document holding the outer scene
    };
    const Case cases[] = {
        {"scene clone", false, false, false},
        {"scene clone, loop", true, false, false},
        {"clone manager on the scene", false, true, false},
        {"clone manager on the scene, loop", true, true, false},
        {"clone manager on a document holding the scene", false, true, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        VykScene* outer = VykScene::Create(mManager, "Outer");
        VykScene* inner = VykScene::Create(mManager, "Inner");
        ASSERT_TRUE(outer->AddMember(inner));
        if (c.loop) {
            ASSERT_TRUE(inner->AddMember(outer));
        }
        VykNode* child = VykNode::Create(inner, "InnerChild");
        ASSERT_TRUE(inner->GetRootNode()->AddChild(child));
        VykDocument* holder = nullptr;
        if (c.insideDocument) {
            holder = VykDocument::Create(mManager, "Holder");
            ASSERT_TRUE(holder->AddMember(outer));
        }
        const int documents = mManager->GetDocumentCount();

        VykObject* clone = nullptr;
        if (c.insideDocument)
            clone = VykCloneManager::CloneObject(holder, nullptr);
        else if (c.viaCloneManager)
            clone = VykCloneManager::CloneObject(outer, nullptr);
        else
            clone = outer->Clone(0);
        ASSERT_NE(clone, nullptr);
        ASSERT_NE(clone, c.insideDocument ? static_cast<VykObject*>(holder) : outer);
        // One new document per document cloned.
        EXPECT_EQ(mManager->GetDocumentCount(), documents + (c.insideDocument ? 3 : 2));
        VykScene* outerClone = c.insideDocument ? static_cast<VykDocument*>(clone)->GetMember<VykScene>(0)
                                                : static_cast<VykScene*>(clone);
        ASSERT_NE(outerClone, nullptr);
        EXPECT_NE(outerClone, outer);
        VykScene* innerClone = outerClone->GetMember<VykScene>(0);
        ASSERT_NE(innerClone, nullptr);
        EXPECT_NE(innerClone, inner);
        VykNode* childClone = innerClone->FindNodeByName("InnerChild");
        ASSERT_NE(childClone, nullptr);
        EXPECT_NE(childClone, child);
        // The clones sit in the clones of the documents that held their originals.
        EXPECT_EQ(innerClone->GetMember<VykScene>(0), c.loop ? outerClone : nullptr);
        EXPECT_FALSE(outerClone->IsMember(childClone));
        EXPECT_EQ(childClone->GetScene(), innerClone);
        EXPECT_EQ(innerClone->GetRootNode()->GetChild(0), childClone);
        EXPECT_EQ(outerClone->GetMemberCount<VykGlobalSettings>(), 1);
        // The originals keep what they held.
        EXPECT_EQ(outer->GetMember<VykScene>(0), inner);
        EXPECT_EQ(inner->FindNodeByName("InnerChild"), child);

        mManager->DestroyAllObjects();
        EXPECT_TRUE(BackToStart());
    }
}

// A scene clone that fails takes its half-built members along: the caller's
// set must not keep them as clones, or the rest of the clone pass reads them.
TEST_F(VykLifecycleTest, AFailedSceneCloneLeavesNoFreedCloneInTheSet)
{
    VykScene* scene = BuildFilledScene(mManager, "Filled");
    VykCloneSet set;
    // A clone type that no object knows makes the member's clone, and so the
    // scene's, fail.
    set.Add(scene->FindNodeByName("Body"), VykCloneSetElement(eVykCloneSourcesToClones, 0, 2));
    EXPECT_EQ(VykCloneManager::CloneWithSet(scene, &set, nullptr), scene);
    EXPECT_EQ(set.GetClone(scene), nullptr);
    for (VykCloneSetEntry* entry = set.First(); entry; entry = VykCloneSet::Next(entry)) {
        if (entry->value.mClone) {
            EXPECT_TRUE(IsListed(mManager, entry->value.mClone)) << entry->key->GetName();
        }
    }
    EXPECT_TRUE(AccessorsAreSound(scene));
    mManager->DestroyAllObjects();
    EXPECT_TRUE(BackToStart());
}

// While removals are deferred a destroyed scene stays listed; the teardown of
// a node, an animation stack or a document taking a document information,
// which look through the manager's documents, must not read it.
TEST_F(VykLifecycleTest, PartsGoingAfterTheirSceneWhileRemovalsAreDeferredReadNoFreedScene)
{
    struct Case {
        const char* name;
        std::function<VykObject*(VykManager*)> make;
        std::function<void(VykManager*, VykObject*)> thenDestroy;
    };
    const auto destroy = [](VykManager*, VykObject* object) { object->Destroy(); };
    const Case cases[] = {
        {"a node", [](VykManager* m) -> VykObject* { return VykNode::Create(m, "Loose"); }, destroy},
        {"an animation stack", [](VykManager* m) -> VykObject* { return VykAnimStack::Create(m, "Take"); }, destroy},
        {"a document taking an information",
         [](VykManager* m) -> VykObject* { return VykDocument::Create(m, "Other"); },
         [](VykManager* m, VykObject* object) {
             auto* document = static_cast<VykDocument*>(object);
             document->SetDocumentInfo(VykDocumentInfo::Create(m, "Info"));
             document->Destroy();
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        VykScene* scene = BuildFilledScene(mManager, "Filled");
        VykObject* part = c.make(mManager);
        const int documents = mManager->GetDocumentCount();
        mManager->BeginDeferredRemovals();
        scene->Destroy();
        EXPECT_EQ(mManager->GetDocumentCount(), documents);
        c.thenDestroy(mManager, part);
        mManager->EndDeferredRemovals();
        vyk_lifecycle_test::DestroyUnheldThumbnails(mManager);
        EXPECT_TRUE(BackToStart());
    }
}

TEST_F(VykLifecycleTest, ACopiedSceneSharesTimeWarpsUntilBothAreGone)
{
    struct Case {
        const char* name;
        bool sourceFirst;
        bool fast;
    };
    const Case cases[] = {
        {"source first", true, false},
        {"copy first", false, false},
        {"source first, fast", true, true},
        {"copy first, fast", false, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        VykScene* source = BuildFilledScene(mManager, "Source");
        source->CreateTimeWarpSet("Idle");
        VykScene* copy = BuildFilledScene(mManager, "Copy");
        copy->Copy(*source);
        VykTimeWarpSet* shared = copy->FindTimeWarpSet("Idle");
        ASSERT_NE(shared, nullptr);
        EXPECT_EQ(shared, source->FindTimeWarpSet("Idle"));
        EXPECT_EQ(shared->GetRefCount(), 2);

        VykScene* first = c.sourceFirst ? source : copy;
        VykScene* second = c.sourceFirst ? copy : source;
        c.fast ? first->FastDestroy() : first->Destroy();
        EXPECT_EQ(shared->GetRefCount(), 1);
        EXPECT_EQ(second->FindTimeWarpSet("Idle"), shared);
        EXPECT_TRUE(AccessorsAreSound(second));
        c.fast ? second->FastDestroy() : second->Destroy();
        vyk_lifecycle_test::DestroyUnheldThumbnails(mManager);
        EXPECT_TRUE(BackToStart());
    }
}

TEST(VykLifecycleTeardown, AManagerGoesWithEverythingStillAlive)
{
    struct Case {
        const char* name;
        std::function<void(VykManager*)> fill;
    };
    const Case cases[] = {
        {"filled scenes", [](VykManager* m) {
             BuildFilledScene(m, "First");
             BuildFilledScene(m, "Second")->Copy(*BuildFilledScene(m, "Third"));
         }},
        {"shared members and a scene clone", [](VykManager* m) {
             VykScene* owner = BuildFilledScene(m, "Owner");
             VykScene* sharer = VykScene::Create(m, "Sharer");
             sharer->AddMember(owner->GetRootNode());
             sharer->AddMaterial(owner->GetMaterial(0));
             sharer->SetActiveAnimStack(owner->GetMember<VykAnimStack>(0));
             owner->Clone(0);
         }},
        {"documents inside each other", [](VykManager* m) {
             VykDocument* a = VykDocument::Create(m, "A");
             VykScene* b = BuildFilledScene(m, "B");
             a->AddMember(b);
             b->AddMember(a);
             VykDocument::Create(b, "Inner")->AddMember(a);
         }},
        {"objects before their scene", [](VykManager* m) {
             // Registered before the scene that will hold them, so the
             // manager meets them in the other order.
             VykNode* early = VykNode::Create(m, "Early");
             VykCharacterPose* pose = VykCharacterPose::Create(m, "EarlyPose");
             VykScene* scene = BuildFilledScene(m, "Late");
             scene->AddNode(early);
             scene->GetRootNode()->AddChild(early);
             early->GetRootProperty().ConnectSrcObject(pose);
         }},
        {"a character pose holding and held by nodes", [](VykManager* m) {
             VykCharacterPose* pose = VykCharacterPose::Create(m, "Pose");
             VykNode* source = VykNode::Create(m, "Source");
             VykNode* user = VykNode::Create(m, "User");
             pose->GetRootProperty().ConnectSrcObject(source);
             user->GetRootProperty().ConnectSrcObject(pose);
         }},
        {"a clone set's clones outside any scene", [](VykManager* m) {
             VykScene* scene = BuildFilledScene(m, "Scene");
             VykCloneManager::CloneObject(scene->FindNodeByName("Body"), nullptr);
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        VykManager* manager = VykManager::Create(VykSceneKernelRoles());
        c.fill(manager);
        manager->Destroy();
    }
}
