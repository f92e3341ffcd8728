// Objects that die together: a connection point losing many sources at once,
// the set that flags the objects of one teardown, and a scene's Clear seen
// from what outlives it.
#include "vyksdk/scene/geometry/VykLayer.h"
#include "vyksdk/scene/geometry/VykLayerElementMaterial.h"
#include "vyksdk/scene/geometry/VykMesh.h"
#include "vyksdk/scene/materials/VykSurfaceMaterial.h"
#include "vyksdk/scene/nodes/VykNode.h"
#include "vyksdk/scene/document/VykScene.h"
#include "vyksdk/kernel/VykConnectionPoint.h"
#include "vyksdk/kernel/VykCriteria.h"
#include "vyksdk/kernel/VykManager.h"
#include "vyksdk/kernel/VykPropertyPage.h"
#include "vyksdk/scene/document/VykSceneStartup.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <deque>
#include <memory>
#include <set>
#include <string>
#include <vector>

namespace vyk_teardown_test {

using Points = std::vector<const VykConnectionPoint*>;

Points Sources(const VykConnectionPoint* point)
{
    Points result;
    for (int i = 0; i < point->GetSrcCount(); ++i)
        result.push_back(point->GetSrc(i));
    return result;
}

Points Destinations(const VykConnectionPoint* point)
{
    Points result;
    for (int i = 0; i < point->GetDstCount(); ++i)
        result.push_back(point->GetDst(i));
    return result;
}

// Holders standing for an object root (id 0) or a property (id 1) of an
// empty page without an owner (a holder reads its page's owner when made).
VykPropertyPage* OwnerlessPage()
{
    static VykPropertyPage* const page = VykPropertyPage::CreateRoot();
    return page;
}

struct Holder {
    explicit Holder(int id) : holder(VykConnectionHolder::Create(OwnerlessPage(), id)) {}
    ~Holder() { holder->Release(false); }
    VykConnectionPoint* Get() const { return holder->GetPoint(); }

    VykConnectionHolder* holder;
};

bool InSet(const VykConnectionPoint* point, void* context)
{
    return static_cast<std::set<const VykConnectionPoint*>*>(context)->count(point) > 0;
}

std::vector<std::string> MaterialNames(const VykNode* node)
{
    std::vector<std::string> names;
    for (int i = 0; i < node->GetMaterialCount(); ++i)
        names.emplace_back(node->GetMaterial(i)->GetName());
    return names;
}

// A source that, told that the hub no longer lists it, connects a newcomer
// to the hub.
class Reconnecting : public VykConnectionPoint
{
public:
    Reconnecting(VykConnectionPoint* hub, VykConnectionPoint* newcomer) : mHub(hub), mNewcomer(newcomer) {}

    bool OnEvent(int32_t code, VykConnectionPoint* point, int index, VykConnectionPoint* counterpart, int32_t type,
                 VykConnectionPoint* replacement) override
    {
        if (code == kRemovedDestination && counterpart == mHub && mNewcomer) {
            VykConnectionPoint* newcomer = mNewcomer;
            mNewcomer = nullptr;
            mHub->ConnectSrc(newcomer, 0);
        }
        return VykConnectionPoint::OnEvent(code, point, index, counterpart, type, replacement);
    }

private:
    VykConnectionPoint* mHub;
    VykConnectionPoint* mNewcomer;
};

} // namespace vyk_teardown_test

TEST(Teardown, DroppedSourcesLeaveBothEndsAndEveryViewAsSingleDisconnectionsWould)
{
    using namespace vyk_teardown_test;
    Holder hub(0), a(0), p(1), b(0), c(0), q(1), one(0), other(0);
    for (const Holder* h : {&a, &p, &b, &c, &q})
        ASSERT_TRUE(hub.Get()->ConnectSrc(h->Get(), 0));
    // A second connection from b, and one listed at the hub only.
    ASSERT_TRUE(VykConnectionPoint::ConnectAt(b.Get(), -1, hub.Get(), 1, 3));
    ASSERT_TRUE(hub.Get()->ConnectSrc(one.Get(), VykConnectionPoint::kOneSidedType));
    ASSERT_TRUE(a.Get()->ConnectDst(other.Get(), 0));
    ASSERT_TRUE(VykConnectionPoint::ConnectAt(a.Get(), 0, other.Get(), -1, 0));
    VykConnectionPoint* properties = hub.Get()->GetSubPoint(VykCriteria::IsProperty());
    VykConnectionPoint* roots = hub.Get()->GetSubPoint(!VykCriteria::IsProperty());
    VykConnectionPoint* nested = roots->GetSubPoint(!VykCriteria::IsProperty());
    ASSERT_EQ(Sources(hub.Get()), (Points{a.Get(), b.Get(), p.Get(), b.Get(), c.Get(), q.Get(), one.Get()}));

    std::set<const VykConnectionPoint*> dying = {a.Get(), b.Get(), q.Get(), one.Get()};
    hub.Get()->DropSources(&InSet, &dying);

    EXPECT_EQ(Sources(hub.Get()), (Points{p.Get(), c.Get()}));
    EXPECT_EQ(Sources(properties), (Points{p.Get()}));
    EXPECT_EQ(Sources(roots), (Points{c.Get()}));
    EXPECT_EQ(Sources(nested), (Points{c.Get()}));
    EXPECT_EQ(Destinations(a.Get()), (Points{other.Get(), other.Get()}));
    EXPECT_TRUE(Destinations(b.Get()).empty());
    EXPECT_TRUE(Destinations(q.Get()).empty());
    EXPECT_EQ(Destinations(p.Get()), (Points{hub.Get()}));

    // Nothing selected: nothing changes.
    std::set<const VykConnectionPoint*> none;
    hub.Get()->DropSources(&InSet, &none);
    EXPECT_EQ(Sources(hub.Get()), (Points{p.Get(), c.Get()}));
    EXPECT_EQ(Sources(roots), (Points{c.Get()}));
}

TEST(Teardown, SourcesToldOfTheirDroppedEntriesMayConnectToThePointMeanwhile)
{
    using namespace vyk_teardown_test;
    Holder hub(0), kept(0);
    std::deque<Holder> newcomers;
    std::vector<std::unique_ptr<Reconnecting>> leaving;
    for (int i = 0; i < 4; ++i) {
        newcomers.emplace_back(0);
        leaving.push_back(std::make_unique<Reconnecting>(hub.Get(), newcomers.back().Get()));
        ASSERT_TRUE(hub.Get()->ConnectSrc(leaving.back().get(), 0));
        if (i == 0) {
            ASSERT_TRUE(hub.Get()->ConnectSrc(kept.Get(), 0));
        }
    }
    std::set<const VykConnectionPoint*> dying;
    for (const auto& point : leaving)
        dying.insert(point.get());

    hub.Get()->DropSources(&InSet, &dying);

    // Every connection left is listed at both ends, once.
    const Points sources = Sources(hub.Get());
    EXPECT_EQ(std::set<const VykConnectionPoint*>(sources.begin(), sources.end()).size(), 5u);
    EXPECT_EQ(std::count(sources.begin(), sources.end(), kept.Get()), 1);
    for (const Holder& newcomer : newcomers) {
        EXPECT_EQ(std::count(sources.begin(), sources.end(), newcomer.Get()), 1);
        EXPECT_EQ(Destinations(newcomer.Get()), (Points{hub.Get()}));
    }
    for (const auto& point : leaving)
        EXPECT_TRUE(Destinations(point.get()).empty());
}

TEST(Teardown, SetsFlagTheirObjectsUntilEachIsDestroyedOrTheSetEnds)
{
    VykManager* manager = VykManager::Create(VykSceneKernelRoles());
    VykObject* a = VykObject::Create(manager, "a");
    VykObject* b = VykObject::Create(manager, "b");
    VykObject* c = VykObject::Create(manager, "c");
    {
        VykTeardownSet outer;
        EXPECT_TRUE(outer.Add(a));
        EXPECT_TRUE(outer.Add(b));
        EXPECT_FALSE(outer.Add(a));
        EXPECT_FALSE(outer.Add(nullptr));
        EXPECT_TRUE(a->IsDyingWithScene());
        EXPECT_FALSE(c->IsDyingWithScene());
        {
            VykTeardownSet inner;
            EXPECT_FALSE(inner.Add(b)); // already dying in the outer teardown
            EXPECT_TRUE(inner.Add(c));
            ASSERT_EQ(inner.GetCount(), 1);
            a->Destroy(); // noted by the set that holds it
            c->Destroy();
            EXPECT_EQ(inner.GetAt(0), nullptr);
            EXPECT_FALSE(inner.Holds(b));
        }
        EXPECT_TRUE(outer.Holds(b));
        ASSERT_EQ(outer.GetCount(), 2);
        EXPECT_EQ(outer.GetAt(0), nullptr);
        EXPECT_EQ(outer.GetAt(1), b);
    }
    // The survivor is an ordinary object again.
    EXPECT_FALSE(b->IsDyingWithScene());
    EXPECT_EQ(manager->GetObjectCount(), 1);
    manager->Destroy();
}

TEST(Teardown, ClearLeavesWhatOutlivesTheSceneAsSingleDestructionsWould)
{
    using namespace vyk_teardown_test;
    VykManager* manager = VykManager::Create(VykSceneKernelRoles());
    VykScene* scene = VykScene::Create(manager, "Scene");
    VykScene* kept = VykScene::Create(manager, "Kept");

    // Members of the scene: a node with a mesh and two materials, a mesh and
    // two materials used by a node of the other scene.
    VykNode* inside = VykNode::Create(scene, "inside");
    scene->GetRootNode()->AddChild(inside);
    VykMesh* insideMesh = VykMesh::Create(scene, "insideMesh");
    inside->SetNodeAttribute(insideMesh);
    VykSurfaceMaterial* first = VykSurfaceMaterial::Create(scene, "first");
    VykSurfaceMaterial* second = VykSurfaceMaterial::Create(scene, "second");
    VykMesh* sharedMesh = VykMesh::Create(scene, "sharedMesh");
    VykNode* outside = VykNode::Create(kept, "outside");
    kept->GetRootNode()->AddChild(outside);
    VykSurfaceMaterial* stays = VykSurfaceMaterial::Create(kept, "stays");
    for (VykSurfaceMaterial* material : {first, stays, second})
        outside->AddMaterial(material);
    inside->AddMaterial(second);
    inside->AddMaterial(first);
    outside->SetNodeAttribute(sharedMesh);
    for (VykMesh* mesh : {insideMesh, sharedMesh}) {
        mesh->CreateLayer();
        VykLayerElementMaterial* element = VykLayerElementMaterial::Create(mesh, "");
        element->SetMappingMode(eVykAllSame);
        element->SetReferenceMode(eVykIndexToDirect);
        element->GetIndexArray().Add(0);
        mesh->GetLayer(0)->SetMaterials(element);
    }
    // Views of the member list made before the Clear answer after it.
    ASSERT_EQ(scene->GetMemberCount<VykNode>(), 2);
    ASSERT_EQ(scene->GetMemberCount<VykSurfaceMaterial>(), 2);

    scene->Clear();

    EXPECT_EQ(scene->GetMemberCount<VykNode>(), 1);
    EXPECT_EQ(scene->GetMemberCount<VykSurfaceMaterial>(), 0);
    EXPECT_EQ(scene->GetMemberCount<VykMesh>(), 0);
    EXPECT_EQ(scene->GetRootNode()->GetChildCount(), 0);
    EXPECT_EQ(MaterialNames(outside), (std::vector<std::string>{"stays"}));
    EXPECT_EQ(outside->GetNodeAttribute(), nullptr);
    EXPECT_EQ(kept->GetRootNode()->GetChild(0), outside);
    for (const VykObject* survivor : {static_cast<const VykObject*>(outside), static_cast<const VykObject*>(stays)})
        EXPECT_FALSE(survivor->IsDyingWithScene());
    EXPECT_EQ(stays->GetRootProperty().GetDstObjectCount(), 2); // the node and its scene

    // A scene cleared twice, and again after new members joined.
    scene->Clear();
    VykNode::Create(scene, "again");
    scene->Clear();
    EXPECT_EQ(scene->GetMemberCount(), 3);
    manager->Destroy();
}

// A member listed twice among the scene's sources, and one that another
// scene lists too, go once each with the plain members around them; the
// other scene loses its entry.
TEST(Teardown, ClearDestroysEachMemberOnceWhateverItsEntries)
{
    VykManager* manager = VykManager::Create(VykSceneKernelRoles());
    VykScene* scene = VykScene::Create(manager, "Scene");
    VykScene* other = VykScene::Create(manager, "Other");
    VykObject::Create(scene, "before");
    VykObject* twice = VykObject::Create(scene, "twice");
    ASSERT_TRUE(scene->GetRootProperty().GetHandle().ConnectSrc(twice->GetRootProperty().GetHandle(), 2));
    VykObject* shared = VykObject::Create(other, "shared");
    ASSERT_TRUE(scene->GetRootProperty().ConnectSrcObject(shared));
    VykObject::Create(scene, "after");
    const int objects = manager->GetObjectCount();
    const int sceneEntries = scene->GetRootProperty().GetSrcCount();
    const int otherEntries = other->GetRootProperty().GetSrcCount();

    scene->Clear();

    EXPECT_EQ(manager->GetObjectCount(), objects - 4);
    EXPECT_EQ(scene->GetRootProperty().GetSrcCount(), sceneEntries - 5);
    EXPECT_EQ(other->GetRootProperty().GetSrcCount(), otherEntries - 1);
    manager->Destroy();
}

// A member whose root point is heard (through a parent point) is told that it
// left the scene when every member is flagged, the members before it have
// left and the ones after it are still listed, wherever it stands.
TEST(Teardown, AHeardMemberSeesTheMembersBeforeItGoneAndTheOnesAfterItListed)
{
    // Records once, at the first notice that the heard point left the scene.
    class Watching : public VykConnectionPoint
    {
    public:
        bool OnEvent(int32_t code, VykConnectionPoint* point, int index, VykConnectionPoint* counterpart,
                     int32_t type, VykConnectionPoint* replacement) override
        {
            if (code == kRemovedDestination && counterpart == scene && !seen) {
                seen = true;
                for (const VykObject* member : members) {
                    const VykConnectionPoint* memberPoint = member->GetRootProperty().GetHandle().GetConnectionPoint();
                    const auto& list = memberPoint->GetConnections().mDestinations;
                    listed.push_back(list.Find(scene) >= 0);
                    flagged.push_back(member->IsDyingWithScene());
                }
            }
            return VykConnectionPoint::OnEvent(code, point, index, counterpart, type, replacement);
        }

        const VykConnectionPoint* scene = nullptr;
        std::vector<const VykObject*> members;
        bool seen = false;
        std::vector<bool> listed;
        std::vector<bool> flagged;
    };
    for (const int heard : {0, 2, 4}) {
        SCOPED_TRACE(heard);
        VykManager* manager = VykManager::Create(VykSceneKernelRoles());
        VykScene* scene = VykScene::Create(manager, "Scene");
        Watching watching;
        watching.scene = scene->GetRootProperty().GetHandle().GetConnectionPoint();
        for (int i = 0; i < 5; ++i)
            watching.members.push_back(VykObject::Create(scene, ("m" + std::to_string(i)).c_str()));
        // The handle gives its point read-only; the test gives it a parent.
        VykConnectionPoint* heardPoint = const_cast<VykConnectionPoint*>(
            watching.members[heard]->GetRootProperty().GetHandle().GetConnectionPoint());
        ASSERT_TRUE(heardPoint->SetParent(&watching));
        const int objects = manager->GetObjectCount();

        scene->Clear();

        ASSERT_TRUE(watching.seen);
        std::vector<bool> listed;
        for (int i = 0; i < 5; ++i)
            listed.push_back(i > heard);
        EXPECT_EQ(watching.listed, listed);
        EXPECT_EQ(watching.flagged, std::vector<bool>(5, true));
        EXPECT_EQ(manager->GetObjectCount(), objects - 5);
        manager->Destroy();
    }
}
