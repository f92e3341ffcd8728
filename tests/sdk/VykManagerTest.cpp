/*
 * Checks how managers set up and take down the process-wide registries, and how one manager lists,
 * owns and destroys its objects. The life tests count managers from zero, so they need a process
 * in which no other manager is alive; the fixture tests get a fresh manager in SetUp and give it
 * up in TearDown, which keeps that true between tests. Most list tests take a count or a copy of
 * the list first, change the manager, and compare against that baseline. Pointers to destroyed
 * objects are then used as addresses to search for, not as objects to read.
 */
#include "vyksdk/kernel/VykManager.h"
#include "vyksdk/kernel/VykConnectionPoint.h"

#include "vyksdk/scene/animation/KFCurve.h"
#include "vyksdk/scene/animation/VykAnimCurve.h"
#include "vyksdk/scene/animation/VykAnimCurveKFCurve.h"
#include "vyksdk/scene/animation/VykAnimCurveKey.h"
#include "vyksdk/iocore/base/VykIssueLog.h"
#include "vyksdk/iocore/base/VykPluginMap.h"
#include "vyksdk/foundation/VykLocalization.h"
#include "vyksdk/foundation/VykLogSink.h"
#include "vyksdk/scene/geometry/VykCluster.h"
#include "vyksdk/scene/geometry/VykMesh.h"
#include "vyksdk/scene/geometry/VykSkin.h"
#include "vyksdk/scene/materials/VykLibrary.h"
#include "vyksdk/scene/nodes/VykCharacterPose.h"
#include "vyksdk/scene/nodes/VykConstraintAim.h"
#include "vyksdk/scene/nodes/VykNode.h"
#include "vyksdk/scene/nodes/VykNull.h"
#include "vyksdk/scene/document/VykDocument.h"
#include "vyksdk/scene/document/VykScene.h"
#include "vyksdk/kernel/VykClassRegistration.h"
#include "vyksdk/kernel/VykNamePool.h"
#include "vyksdk/kernel/VykObject.h"
#include "vyksdk/kernel/VykSwapStore.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

namespace vyk_manager_test {

// Destroys the manager at the end of a test, also when an assertion fails.
struct ManagerGuard
{
    // Null once Release has run, which is how the destructor knows that there is nothing left to
    // destroy.
    VykManager* manager;
    // Takes over the manager. The struct can still be copied implicitly, and two copies would each
    // destroy the same manager, so pass it by reference or hand out the raw pointer instead.
    explicit ManagerGuard(VykManager* m) : manager(m) {}
    ~ManagerGuard()
    {
        if (manager)
            manager->Destroy();
    }
    // Destroys the manager at once, unlike a smart pointer's release, which hands the pointer
    // back. It does not check for null, so call it at most once per guard; operator-> returns null
    // afterwards.
    void Release()
    {
        manager->Destroy();
        manager = nullptr;
    }
    VykManager* operator->() const { return manager; }
};

// One lookup by file type and type name. The type name may be empty or null, and the table has a
// row for each because both must give the same class.
struct FileTypeCase
{
    const char* fileTypeName;
    const char* typeName;
    const char* expected; // null: nothing found
};

// Checks the process-wide state a first manager sets up.
void ExpectRegistered(VykManager& manager)
{
    // Exact totals: adding or removing a built-in class or data type means changing them here and
    // in the tests that repeat them. The runtime class test builds on the same number, expecting
    // 101 after it registers two classes.
    EXPECT_EQ(manager.GetRegisteredClassCount(), 99);
    EXPECT_EQ(manager.GetDataTypeCount(), 112);
    EXPECT_STREQ(manager.GetDataType(0).GetName(), "Byte");
    EXPECT_TRUE(VykNamePool::Exists());
    EXPECT_TRUE(KFCurve::IsModuleReady());
    EXPECT_NE(VykGetPluginMap(), nullptr);
    EXPECT_NE(VykGetTempFileSwapStore(), nullptr);
    EXPECT_NE(VykGetNullSwapStore(), nullptr);
    EXPECT_NE(VykAnimCurveKey::GetCreateHook(), nullptr);

    // Class names are matched with their letter case, so "vykmesh" finds nothing although
    // "VykMesh" does. A null name gives an invalid id too, not a crash.
    EXPECT_EQ(manager.FindClass("VykObject"), VykObject::ClassId);
    EXPECT_EQ(manager.FindClass("VykMesh"), VykMesh::ClassId);
    EXPECT_FALSE(manager.FindClass("vykmesh").IsValid());
    EXPECT_FALSE(manager.FindClass(nullptr).IsValid());
    EXPECT_EQ(VykMesh::ClassId.GetParent(), manager.FindClass("VykGeometry"));

    // An empty or null type name selects a class of its own rather than the first match:
    // "Geometry" alone gives VykGeometryBase, while "Geometry" with "Mesh" gives VykMesh. The last
    // two rows show that letter case counts and that the two names cannot be swapped.
    const FileTypeCase cases[] = {
        {"Geometry", "Mesh", "VykMesh"},
        {"Geometry", "", "VykGeometryBase"},
        {"Geometry", nullptr, "VykGeometryBase"},
        {"Material", "", "VykSurfaceMaterial"},
        {"AnimationCurve", "", "VykAnimCurve"},
        {"Pose", "CharacterPose", "VykCharacterPose"},
        {"NodeAttribute", "Skeleton", nullptr},
        {"geometry", "Mesh", nullptr},
        {"Mesh", "Geometry", nullptr},
    };
    for (const FileTypeCase& c : cases) {
        const VykClassId found = manager.FindClassByFileType(c.fileTypeName, c.typeName);
        // The null type name is replaced by a text because appending a null pointer to a
        // std::string is undefined.
        SCOPED_TRACE(std::string(c.fileTypeName) + "/" + (c.typeName ? c.typeName : "(null)"));
        if (c.expected)
            EXPECT_STREQ(found.GetName(), c.expected);
        else
            EXPECT_FALSE(found.IsValid());
    }

    // Older names are exact; current names ignore letter case.
    const std::pair<const char*, const char*> types[] = {
        {"Vector", "Vector"}, {"vector", "Vector"}, {"Vector3D", "Vector"}, {"vector3d", nullptr},
        {"KTime", "Time"},    {"ColorRGB", "Color"}, {"NoSuchType", nullptr},
    };
    // "vector" is found because it differs from the current name "Vector" only in case. "Vector3D"
    // is an older name and also gives "Vector", but "vector3d" matches neither way and gives an
    // invalid type.
    for (const auto& [name, expected] : types) {
        const VykDataType type = manager.FindDataTypeByName(name);
        SCOPED_TRACE(name);
        if (expected)
            EXPECT_STREQ(type.GetName(), expected);
        else
            EXPECT_FALSE(type.IsValid());
    }
}

// The names GetNextRegisteredClass walks, from the null class id.
std::vector<std::string> WalkClassNames(const VykManager& manager)
{
    std::vector<std::string> names;
    // The null id asks for the first class and an invalid id ends the walk. The limit of 200 stops
    // a walk that runs in a circle: the caller then sees 200 names instead of 99 and fails, where
    // an unbounded loop would hang.
    for (VykClassId id = manager.GetNextRegisteredClass(VykClassId()); id.IsValid() && names.size() < 200;
         id = manager.GetNextRegisteredClass(id))
        names.emplace_back(id.GetName());
    return names;
}

// Searches both lists, since documents are kept apart from the other objects. Only addresses are
// compared and nothing is read through the pointer, so a destroyed object may be passed. A false
// result is to be expected only while no newer listed object has taken the same block of memory.
bool ListedIn(VykManager& manager, const VykObject* object)
{
    for (int i = 0; i < manager.GetObjectCount(); ++i) {
        if (manager.GetObject(i) == object)
            return true;
    }
    for (int i = 0; i < manager.GetDocumentCount(); ++i) {
        if (manager.GetDocument(i) == object)
            return true;
    }
    return false;
}

} // namespace vyk_manager_test

using vyk_manager_test::ManagerGuard;

// Runs the whole cycle twice in one process. The second round would fail if the first teardown
// left a registry half filled or a module marked as ready, which a single round could not show.
TEST(VykManagerLife, FirstManagerRegistersEverythingAndLastOneRemovesIt)
{
    ASSERT_EQ(VykManager::GetManagerCount(), 0);
    EXPECT_EQ(VykManager::GetDefaultManager(), nullptr);
    EXPECT_EQ(VykClassRegistration::GetCount(), 0);
    EXPECT_FALSE(VykNamePool::Exists());

    for (int round = 0; round < 2; ++round) {
        SCOPED_TRACE(round);
        ManagerGuard manager(VykManager::Create());
        EXPECT_EQ(VykManager::GetDefaultManager(), manager.manager);
        EXPECT_EQ(VykManager::GetManagerCount(), 1);
        vyk_manager_test::ExpectRegistered(*manager.manager);

        const std::vector<std::string> names = vyk_manager_test::WalkClassNames(*manager.manager);
        EXPECT_EQ(names.size(), 99u);
        // The names must rise in strcmp order, that is by byte value. In a sorted list equal names
        // stand side by side, so the adjacent_find below is enough to prove that no class is
        // walked twice.
        EXPECT_TRUE(std::is_sorted(names.begin(), names.end(),
                                   [](const std::string& a, const std::string& b) { return std::strcmp(a.c_str(), b.c_str()) < 0; }));
        EXPECT_EQ(std::adjacent_find(names.begin(), names.end()), names.end());
        // A class that is not registered has no successor.
        VykClassId stranger;
        // This makes a class record without entering it in the manager's registry, so the walk has
        // no place to go on from. No registry will free the record either, hence the explicit
        // Destroy.
        VykClassId::Register(stranger, "VykStranger", VykObject::ClassId, nullptr, nullptr, nullptr);
        EXPECT_FALSE(manager->GetNextRegisteredClass(stranger).IsValid());
        stranger.Destroy();

        // Destroys the manager while the guard is still in scope, so that the checks below see the
        // state with no manager left. The guard's destructor then finds null and does nothing.
        manager.Release();
        EXPECT_EQ(VykManager::GetManagerCount(), 0);
        EXPECT_EQ(VykManager::GetDefaultManager(), nullptr);
        EXPECT_EQ(VykClassRegistration::GetCount(), 0);
        EXPECT_FALSE(VykNamePool::Exists());
        EXPECT_FALSE(KFCurve::IsModuleReady());
        EXPECT_EQ(VykGetPluginMap(), nullptr);
        EXPECT_EQ(VykGetTempFileSwapStore(), nullptr);
    }
}

TEST(VykManagerLife, SecondManagerSharesRegistriesAndFindsClassesByFileType)
{
    // The default is the first manager made, and a second one leaves it alone. The registries are
    // not filled again: the totals stay at 99 and 112 instead of doubling.
    ManagerGuard first(VykManager::Create());
    ManagerGuard second(VykManager::Create());
    EXPECT_EQ(VykManager::GetDefaultManager(), first.manager);
    EXPECT_EQ(VykManager::GetManagerCount(), 2);
    EXPECT_EQ(second->GetRegisteredClassCount(), 99);
    EXPECT_EQ(second->FindClass("VykMesh"), VykMesh::ClassId);
    // The readers create objects from the pairs: every manager has them.
    EXPECT_EQ(second->FindClassByFileType("Geometry", "Mesh"), VykMesh::ClassId);
    EXPECT_EQ(second->FindClassByFileType("AnimationCurve", ""), VykAnimCurve::ClassId);
    EXPECT_EQ(second->GetDataTypeCount(), 112);
    // Each manager has its own root libraries.
    ASSERT_NE(second->GetRootLibrary(), nullptr);
    EXPECT_NE(second->GetRootLibrary(), first->GetRootLibrary());

    // Destroying the first (the default) keeps the registries for the second
    // and leaves no default manager behind.
    first.Release();
    // The second manager is alive but does not move up to be the default. Code that relies on
    // GetDefaultManager can therefore get null while managers still exist.
    EXPECT_EQ(VykManager::GetDefaultManager(), nullptr);
    EXPECT_EQ(second->GetRegisteredClassCount(), 99);
    // Creating a node shows that the kept registries still work for the second manager, beyond
    // merely reporting the right count.
    VykNode* node = VykNode::Create(second.manager, "Node");
    ASSERT_NE(node, nullptr);
    EXPECT_TRUE(vyk_manager_test::ListedIn(*second.manager, node));
    second.Release();
    EXPECT_EQ(VykClassRegistration::GetCount(), 0);
}

TEST(VykManagerLife, VersionTexts)
{
    EXPECT_STREQ(VykManager::GetVersion(false), "2020.1");
    EXPECT_STREQ(VykManager::GetVersion(true), "2020.1 Release (532efe5f8)");
    // Started at -1 so that the expected revision of 0 proves the call wrote it; a variable
    // started at 0 would pass even if it were left untouched.
    int major = -1, minor = -1, revision = -1;
    VykManager::GetFileVersion(major, minor, revision);
    EXPECT_EQ(major, 7);
    EXPECT_EQ(minor, 7);
    EXPECT_EQ(revision, 0);
}

// Gives each test its own manager. GoogleTest calls TearDown also after a failed ASSERT in the
// test body, so tests leave their objects to the manager and must not destroy it themselves. A
// test that makes a second manager has to destroy that one on its own.
class VykManagerTest : public ::testing::Test
{
protected:
    void SetUp() override { mManager = VykManager::Create(); }
    void TearDown() override { mManager->Destroy(); }

    VykManager* mManager = nullptr;
};

TEST_F(VykManagerTest, HasThreeSystemRootLibraries)
{
    VykLibrary* root = mManager->GetRootLibrary();
    VykLibrary* system = mManager->GetSystemRootLibrary();
    VykLibrary* user = mManager->GetUserRootLibrary();
    ASSERT_TRUE(root && system && user);
    EXPECT_STREQ(root->GetName(), "Vyk Libraries");
    EXPECT_STREQ(system->GetName(), "Vyk System Libraries");
    // The three spaces are part of the name, and the comparison is exact.
    EXPECT_STREQ(user->GetName(), "Vyk User   Libraries");
    for (VykLibrary* library : {root, system, user})
        EXPECT_TRUE(library->GetObjectFlags(eVykObjectSystem));
    // The system and user libraries are members of the root.
    ASSERT_EQ(root->GetRootProperty().GetSrcObjectCount(), 2);
    EXPECT_EQ(root->GetRootProperty().GetSrcObject(0), system);
    EXPECT_EQ(root->GetRootProperty().GetSrcObject(1), user);
    // The three root libraries are themselves documents, so a fresh manager starts at 3 and its
    // valid indexes are 0 to 2. An index on either side of that range gives null. Other tests use
    // the same 3 as the count that remains after a clean-up.
    EXPECT_EQ(mManager->GetDocumentCount(), 3);
    EXPECT_EQ(mManager->GetDocument(3), nullptr);
    EXPECT_EQ(mManager->GetDocument(-1), nullptr);
}

TEST_F(VykManagerTest, CreatesObjectsOnlyOfConcreteClassesAndListsThemByKind)
{
    // Baselines instead of fixed numbers, so the test does not depend on what a fresh manager
    // already lists. The two refused creations must leave the object count as it was.
    const int objects = mManager->GetObjectCount();
    const int documents = mManager->GetDocumentCount();
    EXPECT_EQ(mManager->CreateObject(VykClassId(), "None"), nullptr);
    EXPECT_EQ(mManager->CreateObject(mManager->FindClass("VykAnimEvaluator"), "Abstract"), nullptr);
    EXPECT_EQ(mManager->GetObjectCount(), objects);

    VykDocument* document = VykDocument::Create(mManager, "Doc");
    VykNode* node = VykNode::Create(static_cast<VykObject*>(document), "Child");
    ASSERT_TRUE(document && node);
    EXPECT_EQ(mManager->GetDocumentCount(), documents + 1);
    EXPECT_EQ(mManager->GetObjectCount(), objects + 1);
    // The old count is the index of the new node, because a new object goes to the end of the
    // list. The document raised only the document count, so it does not shift this index.
    EXPECT_EQ(mManager->GetObject(objects), node);
    EXPECT_EQ(document->GetRootProperty().GetSrcObject(0), node);
    EXPECT_EQ(node->GetRuntimeClassId(), VykNode::ClassId);

    // A clone made from a source takes the source's runtime class.
    node->SetRuntimeClassId(VykObject::ClassId);
    VykObject* instance = mManager->CreateObject(VykNode::ClassId, "Instance", nullptr, node);
    ASSERT_NE(instance, nullptr);
    EXPECT_EQ(instance->GetRuntimeClassId(), VykObject::ClassId);

    // The animation curve class makes key-curve objects.
    VykObject* curve = mManager->CreateObject(mManager->FindClassByFileType("AnimationCurve", ""), "Curve");
    ASSERT_NE(curve, nullptr);
    EXPECT_EQ(VykAnimCurveKFCurve::ClassId, VykAnimCurve::ClassId);

    node->Destroy();
    EXPECT_FALSE(vyk_manager_test::ListedIn(*mManager, node));
}

TEST_F(VykManagerTest, DestroyAllObjectsKeepsSystemObjects)
{
    // Asked for before the clean-up so that the evaluator exists when DestroyAllObjects runs. The
    // repeated call must return the same object, and so must the one after the clean-up.
    VykObject* evaluator = mManager->GetDefaultEvaluator();
    ASSERT_NE(evaluator, nullptr);
    EXPECT_EQ(mManager->GetDefaultEvaluator(), evaluator);
    EXPECT_STREQ(evaluator->GetName(), "VykSdkDefaultEvaluator");
    EXPECT_TRUE(evaluator->GetObjectFlags(eVykObjectSystem));

    VykObject* reference = VykObject::Create(mManager, "Reference");
    // Adding a scene reference returns its index and also sets the system flag, and that flag is
    // what carries the object through DestroyAllObjects.
    EXPECT_EQ(mManager->AddSceneReference(reference), 0);
    EXPECT_TRUE(reference->GetObjectFlags(eVykObjectSystem));
    VykObject* unflagged = VykObject::Create(mManager, "Unflagged");
    mManager->AddSceneReference(unflagged);
    // Still a scene reference, but without the flag. It shows that being on the reference list
    // does not protect an object by itself.
    EXPECT_TRUE(mManager->ClearSystemFlag(unflagged));

    VykScene* scene = VykScene::Create(mManager, "Scene");
    VykNode* node = VykNode::Create(static_cast<VykObject*>(scene), "Node");
    VykObject* loose = VykObject::Create(mManager, "Loose");
    VykCharacterPose* pose = VykCharacterPose::Create(mManager, "Pose");
    ASSERT_TRUE(scene && node && loose && pose);

    mManager->DestroyAllObjects();
    EXPECT_FALSE(VykIsFastDestroy());
    EXPECT_EQ(mManager->GetDocumentCount(), 3);
    for (VykObject* library :
         {static_cast<VykObject*>(mManager->GetRootLibrary()), static_cast<VykObject*>(mManager->GetSystemRootLibrary()),
          static_cast<VykObject*>(mManager->GetUserRootLibrary())})
        EXPECT_TRUE(vyk_manager_test::ListedIn(*mManager, library));
    // The two left are the evaluator and the flagged reference. The node, the loose object, the
    // pose and the unflagged reference are gone, and the scene has left the document list, which
    // is back at 3.
    ASSERT_EQ(mManager->GetObjectCount(), 2);
    EXPECT_TRUE(vyk_manager_test::ListedIn(*mManager, evaluator));
    EXPECT_TRUE(vyk_manager_test::ListedIn(*mManager, reference));
    // The destroyed scene reference left the reference list with its object.
    ASSERT_EQ(mManager->GetSceneReferenceCount(), 1);
    EXPECT_EQ(mManager->GetSceneReference(0), reference);
    EXPECT_EQ(mManager->GetDefaultEvaluator(), evaluator);

    // The second removal returns false because the object is no longer on the list. Removal does
    // not take back the system flag that adding set, so the object would still outlive a later
    // DestroyAllObjects.
    EXPECT_TRUE(mManager->RemoveSceneReference(reference));
    EXPECT_FALSE(mManager->RemoveSceneReference(reference));
    EXPECT_TRUE(reference->GetObjectFlags(eVykObjectSystem));
}

TEST_F(VykManagerTest, DeferredRemovalsKeepObjectsListedUntilTheyEnd)
{
    std::vector<VykDocument*> documents;
    std::vector<VykObject*> objects;
    for (int i = 0; i < 6; ++i) {
        documents.push_back(VykDocument::Create(mManager, "Doc"));
        objects.push_back(VykObject::Create(mManager, "Object"));
    }
    // Taken after the creations: three libraries and six documents make 9. Destroying four of them
    // leaves 5, but only once the outer deferral ends.
    const int documentCount = mManager->GetDocumentCount();
    const int objectCount = mManager->GetObjectCount();

    // Destroy in descending address order, so that a removal that only looks
    // forward from the last hit would miss most of them.
    std::vector<VykDocument*> doomedDocuments(documents.begin(), documents.begin() + 4);
    std::vector<VykObject*> doomedObjects(objects.begin() + 1, objects.end());
    // std::greater gives a total order over pointers even when they belong to unrelated
    // allocations, which the plain comparison operators do not promise.
    std::sort(doomedDocuments.begin(), doomedDocuments.end(), std::greater<>());
    std::sort(doomedObjects.begin(), doomedObjects.end(), std::greater<>());

    // Deferrals nest. Two are opened, so the first End only lowers the depth from 2 to 1 and the
    // removals wait for the second.
    mManager->BeginDeferredRemovals();
    mManager->BeginDeferredRemovals();
    for (VykDocument* document : doomedDocuments)
        document->Destroy();
    for (VykObject* object : doomedObjects)
        object->Destroy();
    // The counts still include the destroyed objects while a deferral is open, so a count taken
    // now is not the number of live objects.
    EXPECT_EQ(mManager->GetDocumentCount(), documentCount);
    EXPECT_EQ(mManager->GetObjectCount(), objectCount);

    mManager->EndDeferredRemovals();
    EXPECT_EQ(mManager->GetDeferralDepth(), 1);
    mManager->EndDeferredRemovals();
    mManager->EndDeferredRemovals(); // nothing open: no effect
    EXPECT_EQ(mManager->GetDeferralDepth(), 0);
    EXPECT_EQ(mManager->GetDocumentCount(), documentCount - 4);
    EXPECT_EQ(mManager->GetObjectCount(), objectCount - 5);
    for (VykDocument* document : doomedDocuments)
        EXPECT_FALSE(vyk_manager_test::ListedIn(*mManager, document));
    for (VykObject* object : doomedObjects)
        EXPECT_FALSE(vyk_manager_test::ListedIn(*mManager, object));
    // Documents 0 to 3 and objects 1 to 5 were destroyed, so these two are among the survivors.
    // They guard against a purge that drops more than the destroyed entries.
    EXPECT_TRUE(vyk_manager_test::ListedIn(*mManager, documents[4]));
    EXPECT_TRUE(vyk_manager_test::ListedIn(*mManager, objects[0]));
    // The survivors are in address order.
    for (int i = 1; i < mManager->GetDocumentCount(); ++i)
        EXPECT_TRUE(std::less<const void*>()(mManager->GetDocument(i - 1), mManager->GetDocument(i)));
}

// Unregistering keeps the others in order, whether the object is the last,
// the first or one in between; an object registered twice loses its first entry.
TEST_F(VykManagerTest, UnregisteringRemovesTheFirstEntryAndKeepsTheOrder)
{
    // Returns a copy of the whole list in order, so that each comparison catches a wrong order as
    // well as a missing or extra entry.
    const auto listed = [&] {
        std::vector<VykObject*> out;
        for (int i = 0; i < mManager->GetObjectCount(); ++i)
            out.push_back(mManager->GetObject(i));
        return out;
    };
    const std::vector<VykObject*> before = listed();
    std::vector<VykObject*> made;
    for (int i = 0; i < 5; ++i)
        made.push_back(VykObject::Create(mManager, "Object"));
    std::vector<VykObject*> expected = before;
    expected.insert(expected.end(), made.begin(), made.end());
    ASSERT_EQ(listed(), expected);
    // The last, the first and a middle one of the five, in that order. Afterwards only made[1] and
    // made[3] remain behind the earlier objects.
    for (VykObject* gone : {made[4], made[0], made[2]}) {
        gone->Destroy();
        expected.erase(std::find(expected.begin(), expected.end(), gone));
        EXPECT_EQ(listed(), expected);
    }

    // made[1] listed again after made[3]: its first entry goes.
    mManager->RegisterObject(made[1]);
    expected.push_back(made[1]);
    mManager->RegisterObject(made[3]);
    expected.push_back(made[3]);
    // The tail of the list is now 1, 3, 1, 3, and removing the first entry of made[1] leaves 3, 1,
    // 3. Dropping the later entry would leave 1, 3, 3 and fail the comparison.
    mManager->UnregisterObject(made[1]);
    expected.erase(std::find(expected.begin(), expected.end(), made[1]));
    EXPECT_EQ(listed(), expected);
    // These calls take the tail from 3, 1, 3 to 3, 3 and then to a single 3. So made[1] is
    // destroyed while unlisted and made[3] while listed once, and both must end in the starting
    // list.
    mManager->UnregisterObject(made[1]);
    mManager->UnregisterObject(made[3]);
    made[1]->Destroy();
    made[3]->Destroy();
    EXPECT_EQ(listed(), before);

    // Each deferral that ends leaves the survivors in address order, the
    // objects made since merged in among the others.
    for (int round = 0; round < 3; ++round) {
        SCOPED_TRACE(round);
        std::vector<VykObject*> fresh;
        for (int i = 0; i < 6; ++i)
            fresh.push_back(VykObject::Create(mManager, "Object"));
        std::vector<VykObject*> survivors = listed();
        mManager->BeginDeferredRemovals();
        for (VykObject* gone : {fresh[1], fresh[4]}) {
            gone->Destroy();
            survivors.erase(std::find(survivors.begin(), survivors.end(), gone));
        }
        mManager->EndDeferredRemovals();
        // The whole list is sorted, not just this round's objects, because the end of a deferral
        // orders everything that stays. From the second round on, the new objects are appended to
        // a list that is already in address order.
        std::sort(survivors.begin(), survivors.end(), std::less<const VykObject*>());
        EXPECT_EQ(listed(), survivors);
    }
}

// Wherever a destroyed object stands among many (first, older than the
// latest ones, among them, last), it alone leaves the list; an object taken
// off the list while it lives is destroyed later without touching the others.
TEST_F(VykManagerTest, DestroyingAnyObjectAmongManyRemovesItAlone)
{
    const auto listed = [&] {
        std::vector<VykObject*> out;
        for (int i = 0; i < mManager->GetObjectCount(); ++i)
            out.push_back(mManager->GetObject(i));
        return out;
    };
    std::vector<VykObject*> made;
    for (int i = 0; i < 300; ++i)
        made.push_back(VykObject::Create(mManager, "Object"));
    std::vector<VykObject*> expected = listed();
    // Destroys one object and drops it from the expected list in the same step, so each call
    // checks the complete list and a fault shows at the object that caused it.
    const auto destroy = [&](VykObject* gone) {
        gone->Destroy();
        expected.erase(std::find(expected.begin(), expected.end(), gone));
        EXPECT_EQ(listed(), expected);
    };
    for (const int index : {0, 100, 150, 250, 299})
        destroy(made[static_cast<size_t>(index)]);

    // Taken off the list while alive, so its later destruction finds no entry to remove and must
    // change nothing. Destroying its neighbour made[51] right after shows that the bookkeeping for
    // the others is still sound.
    VykObject* unlisted = made[50];
    mManager->UnregisterObject(unlisted);
    expected.erase(std::find(expected.begin(), expected.end(), unlisted));
    EXPECT_EQ(listed(), expected);
    unlisted->Destroy();
    EXPECT_EQ(listed(), expected);
    destroy(made[51]);

    // Scenes whose members stand among many objects go with all of them,
    // the system objects staying.
    VykObject* evaluator = mManager->GetDefaultEvaluator();
    // Each round adds a scene, a node and 50 objects, 255 listed objects over five rounds. With
    // the 293 left from the first part, the clean-up has at least 548 to destroy, and only the
    // evaluator may remain.
    for (int i = 0; i < 5; ++i) {
        VykScene* scene = VykScene::Create(mManager, "Scene");
        VykNode::Create(static_cast<VykObject*>(scene), "Node");
        for (int j = 0; j < 50; ++j)
            VykObject::Create(mManager, "Object");
    }
    mManager->DestroyAllObjects();
    EXPECT_EQ(mManager->GetDocumentCount(), 3);
    ASSERT_EQ(mManager->GetObjectCount(), 1);
    EXPECT_EQ(mManager->GetObject(0), evaluator);
}

TEST_F(VykManagerTest, TeardownWithAnOpenDeferralDestroysEachObjectOnce)
{
    VykObject* kept = VykObject::Create(mManager, "Kept");
    // From here on destroyed objects stay in the lists. DestroyAllObjects must step over their
    // entries instead of destroying them a second time.
    mManager->BeginDeferredRemovals();
    VykObject::Create(mManager, "Gone")->Destroy();
    VykDocument::Create(mManager, "GoneDoc")->Destroy();
    mManager->DestroyAllObjects();
    // DestroyAllObjects does not close a deferral that the caller opened.
    EXPECT_EQ(mManager->GetDeferralDepth(), 1);
    EXPECT_FALSE(vyk_manager_test::ListedIn(*mManager, kept));
    // Leaves one more entry for a destroyed object, so that the manager's own destruction meets
    // the same situation as DestroyAllObjects did.
    VykObject::Create(mManager, "GoneAgain")->Destroy();
    // TearDown destroys the manager with the deferral still open.
}

TEST_F(VykManagerTest, OwnershipRuleDecidesWhichSourcesGoWithTheirOwner)
{
    VykScene* scene = VykScene::Create(mManager, "Scene");
    VykNode* node = VykNode::Create(mManager, "Node");
    VykNode* other = VykNode::Create(mManager, "Other");
    VykNull* ownAttribute = VykNull::Create(mManager, "Own");
    VykNull* shared = VykNull::Create(mManager, "Shared");
    VykConstraintAim* constraint = VykConstraintAim::Create(mManager, "Aim");
    VykMesh* mesh = VykMesh::Create(mManager, "Mesh");
    VykSkin* skin = VykSkin::Create(mManager, "Skin");
    VykCluster* cluster = VykCluster::Create(mManager, "Cluster");
    VykObject* plain = VykObject::Create(mManager, "Plain");
    ASSERT_TRUE(scene && node && other && ownAttribute && shared && constraint && mesh && skin && cluster && plain);
    VykNull* crowded = VykNull::Create(mManager, "Crowded");
    VykNull* withPlain = VykNull::Create(mManager, "WithPlain");
    ASSERT_TRUE(crowded && withPlain);
    node->GetRootProperty().ConnectSrcObject(ownAttribute);
    node->GetRootProperty().ConnectSrcObject(shared);
    other->GetRootProperty().ConnectSrcObject(shared);
    // An attribute also used by an object that is no node is still the node's own.
    node->GetRootProperty().ConnectSrcObject(withPlain);
    plain->GetRootProperty().ConnectSrcObject(withPlain);
    // More nodes than a short list holds: the answer must not depend on
    // walking the list, nor leave a view on the attribute behind.
    node->GetRootProperty().ConnectSrcObject(crowded);
    // With the node connected above, seven nodes use this attribute.
    for (int i = 0; i < 6; ++i) {
        VykNode* user = VykNode::Create(mManager, "User");
        ASSERT_TRUE(user);
        user->GetRootProperty().ConnectSrcObject(crowded);
    }

    // One question to ShouldDestroySource. The recursive value is the answer for pairs that no
    // rule covers; rows that expect true with recursive false therefore prove that a rule decided.
    struct Case
    {
        const char* what;
        VykObject* owner;
        VykObject* source;
        bool recursive;
        bool expected;
    };
    // The constraint, skin, cluster and mesh are not connected to anything here, so those rows are
    // decided by the kinds of the two objects. The attribute rows do depend on the connections
    // made above: a second node makes the attribute shared, a plain object does not.
    const Case cases[] = {
        {"null owner", nullptr, plain, true, false},
        {"null source", scene, nullptr, true, false},
        {"scene owns anything", scene, plain, false, true},
        {"node owns its own attribute", node, ownAttribute, false, true},
        {"node shares an attribute", node, shared, false, false},
        {"node shares an attribute with a non-node only", node, withPlain, false, true},
        {"node shares an attribute with many nodes", node, crowded, false, false},
        {"node owns its constraint", node, constraint, false, true},
        {"node owns its deformer", node, skin, false, true},
        {"geometry owns its deformer", mesh, skin, false, true},
        {"skin owns its cluster", skin, cluster, false, true},
        {"other pairs follow recursive", plain, node, true, true},
        {"other pairs follow recursive", mesh, cluster, false, false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(VykManager::ShouldDestroySource(c.owner, c.source, c.recursive), c.expected) << c.what;
    EXPECT_EQ(crowded->GetRootProperty().GetHandle().GetConnectionPoint()->GetSubPointCount(), 0);
}

// The allocate callback of a class made at run time.
VykObject* VykManagerTestAllocate(VykManager* manager, const char* name, VykObject* source)
{
    // Objects of the runtime classes are plain VykObject instances in C++; what sets them apart is
    // the class record.
    return VykObject::Allocate(manager, name, source);
}

TEST_F(VykManagerTest, RuntimeClassesComeAndGoWithTheirObjects)
{
    const VykClassId base = mManager->RegisterRuntimeClass("TestBase", VykObject::ClassId, VykManagerTestAllocate,
                                                           "TestFile", "Base");
    const VykClassId derived = mManager->RegisterRuntimeClass("TestDerived", base, VykManagerTestAllocate);
    // The 99 built-in classes and the two just registered.
    EXPECT_EQ(mManager->GetRegisteredClassCount(), 101);
    EXPECT_EQ(mManager->FindClass("TestBase"), base);
    EXPECT_EQ(mManager->FindClassByFileType("TestFile", "Base"), base);

    // A taken name or pair keeps its entry; the new record is returned anyway.
    VykClassId duplicate = mManager->RegisterRuntimeClass("TestBase", VykObject::ClassId, nullptr, "TestFile", "Base");
    EXPECT_TRUE(duplicate.IsValid());
    EXPECT_NE(duplicate, base);
    EXPECT_EQ(mManager->FindClass("TestBase"), base);
    EXPECT_EQ(mManager->FindClassByFileType("TestFile", "Base"), base);
    // Refused because the name is taken, and the null id is refused as well. The duplicate stays
    // outside the registry, so the test has to destroy its record itself.
    EXPECT_FALSE(mManager->RegisterClass(duplicate));
    EXPECT_FALSE(mManager->RegisterClass(VykClassId()));
    duplicate.Destroy();

    VykObject* first = mManager->CreateObject(base, "A");
    VykObject* second = mManager->CreateObject(derived, "B");
    VykObject* survivor = VykObject::Create(mManager, "C");
    ASSERT_TRUE(first && second && survivor);
    const int count = mManager->GetObjectCount();

    // Without an allocate callback the class stays registered but creates nothing, like an
    // abstract one. The object made earlier is not affected, and the failed creation does not
    // change the count taken above.
    EXPECT_EQ(mManager->OverrideClassAllocator(derived, nullptr), derived);
    EXPECT_EQ(mManager->CreateObject(derived, "D"), nullptr);

    // The derived class goes first, so that no registered class has a parent that is already gone.
    // Each call also destroys this manager's objects of the class, which accounts for the two
    // missing from the count, while the plain VykObject stays.
    mManager->UnregisterRuntimeClass(derived);
    mManager->UnregisterRuntimeClass(base);
    EXPECT_EQ(mManager->GetObjectCount(), count - 2);
    EXPECT_TRUE(vyk_manager_test::ListedIn(*mManager, survivor));
    EXPECT_FALSE(mManager->FindClass("TestBase").IsValid());
    EXPECT_FALSE(mManager->FindClassByFileType("TestFile", "Base").IsValid());
    EXPECT_EQ(mManager->GetRegisteredClassCount(), 99);
}

// The allocate callback of a document class made at run time.
VykObject* VykManagerTestAllocateDocument(VykManager* manager, const char* name, VykObject* source)
{
    return VykDocument::Allocate(manager, name, source);
}

// No instance outlives its class record: this manager's documents of the
// class go with it, and an instance another manager holds keeps a sound
// record until that manager goes.
TEST_F(VykManagerTest, UnregisteringARuntimeClassLeavesNoInstanceWithAFreedRecord)
{
    const VykClassId documentClass =
        mManager->RegisterRuntimeClass("TestDocument", VykDocument::ClassId, VykManagerTestAllocateDocument);
    const VykClassId heldClass = mManager->RegisterRuntimeClass("TestHeld", VykObject::ClassId, VykManagerTestAllocate);
    const int documents = mManager->GetDocumentCount();
    VykObject* document = mManager->CreateObject(documentClass, "Doc");
    ASSERT_NE(document, nullptr);
    ASSERT_TRUE(document->IsRuntime(VykDocument::ClassId));
    VykManager* other = VykManager::Create();
    // The class was registered through the other manager; since the registry is shared, this one
    // can create from it too.
    VykObject* held = other->CreateObject(heldClass, "Held");
    ASSERT_NE(held, nullptr);

    mManager->UnregisterRuntimeClass(documentClass);
    mManager->UnregisterRuntimeClass(heldClass);
    mManager->UnregisterRuntimeClass(heldClass); // a second time changes nothing
    EXPECT_EQ(mManager->GetDocumentCount(), documents);
    EXPECT_FALSE(vyk_manager_test::ListedIn(*mManager, document));
    EXPECT_FALSE(mManager->FindClass("TestDocument").IsValid());
    EXPECT_FALSE(mManager->FindClass("TestHeld").IsValid());
    EXPECT_EQ(mManager->GetRegisteredClassCount(), 99);
    EXPECT_TRUE(vyk_manager_test::ListedIn(*other, held));
    // The class can no longer be found by name, yet the living object still reads its name from
    // the record. Freeing the record in UnregisterRuntimeClass would leave this object with a
    // dangling class id.
    EXPECT_STREQ(held->GetRuntimeClassId().GetName(), "TestHeld");
    // The fixture destroys only its own manager, so this one has to go here, and the held object
    // with it.
    other->Destroy();
}

// A destroyed document stays counted until the deferral ends, but is never
// handed out; a new document that takes its block is listed once and handed out.
TEST_F(VykManagerTest, ADocumentDestroyedWhileRemovalsAreDeferredIsNeverHandedOut)
{
    const int documents = mManager->GetDocumentCount();
    mManager->BeginDeferredRemovals();
    VykDocument* gone = VykDocument::Create(mManager, "Gone");
    gone->Destroy();
    EXPECT_EQ(mManager->GetDocumentCount(), documents + 1);
    EXPECT_FALSE(vyk_manager_test::ListedIn(*mManager, gone));
    // The memory allocator may give a new document the block of one just destroyed, whose old
    // entry is still in the list. Several rounds make such reuse likelier; the test holds whether
    // or not it happens.
    for (int round = 0; round < 4; ++round) {
        VykDocument* next = VykDocument::Create(mManager, "Next");
        EXPECT_TRUE(vyk_manager_test::ListedIn(*mManager, next));
        next->Destroy();
    }
    VykDocument* kept = VykDocument::Create(mManager, "Kept");
    mManager->EndDeferredRemovals();
    // Six documents were made and five destroyed, so only the kept one adds to the baseline.
    EXPECT_EQ(mManager->GetDocumentCount(), documents + 1);
    EXPECT_TRUE(vyk_manager_test::ListedIn(*mManager, kept));
}

TEST_F(VykManagerTest, LogSinkListIsMadeOnDemandAndSinksMoveToANewList)
{
    VykLogSinkList* list = mManager->GetLogSinkList();
    ASSERT_NE(list, nullptr);
    EXPECT_EQ(mManager->GetLogSinkList(), list);
    // Setting the list already in use is refused.
    EXPECT_FALSE(mManager->SetLogSinkList(list));

    // Made-up addresses with no sink behind them. The test only stores and compares them, so
    // nothing may be logged while they are in a list.
    auto* sinkA = reinterpret_cast<VykLogSink*>(uintptr_t(0x1000));
    auto* sinkB = reinterpret_cast<VykLogSink*>(uintptr_t(0x2000));
    list->Add(sinkA);
    list->Add(sinkB);
    auto* replacement = new VykLogSinkList();
    EXPECT_TRUE(mManager->SetLogSinkList(replacement));
    EXPECT_EQ(mManager->GetLogSinkList(), replacement);
    ASSERT_EQ(replacement->GetCount(), 2);
    EXPECT_EQ(replacement->Get(0), sinkA);
    EXPECT_EQ(replacement->Get(1), sinkB);

    // Null asks for no particular list: the next GetLogSinkList still returns one, and both sinks
    // have been carried over to it.
    EXPECT_TRUE(mManager->SetLogSinkList(nullptr));
    EXPECT_EQ(mManager->GetLogSinkList()->GetCount(), 2);
    // Both must be out before TearDown, so that the manager's destruction does not meet pointers
    // to sinks that do not exist.
    mManager->GetLogSinkList()->Remove(sinkA);
    mManager->GetLogSinkList()->Remove(sinkB);
}

TEST_F(VykManagerTest, LocalizesWithoutTablesToTheDefaultOrTheText)
{
    // With no localization manager added, SetLanguage reports false, and Localize returns the
    // default if one is given and otherwise the text itself.
    EXPECT_FALSE(mManager->SetLanguage("fr"));
    EXPECT_STREQ(mManager->Localize("Text"), "Text");
    EXPECT_STREQ(mManager->Localize("Text", "Default"), "Default");
    VykLocalizationManager* none = nullptr;
    mManager->AddLocalizationManager(none);
    // The result is true although the only entry is null, so it does not prove that any table took
    // the language.
    EXPECT_TRUE(mManager->SetLanguage("fr")); // null managers are skipped
    mManager->RemoveLocalizationManager(none);
    EXPECT_FALSE(mManager->SetLanguage("fr"));
}

TEST_F(VykManagerTest, PluginSetsOfAnEmptyFolderLoadNothing)
{
    // A folder that does not exist still counts as success. The plugin count, not this result,
    // tells whether anything was loaded.
    EXPECT_TRUE(mManager->LoadPluginsDirectory("/nonexistent-vyk-folder", "so"));
    EXPECT_EQ(mManager->GetPluginCount(), 0);
    EXPECT_EQ(mManager->FindPlugin("Any", "1"), nullptr);
    VykArray<VykPluginModule*> plugins;
    mManager->GetPlugins(plugins);
    EXPECT_EQ(plugins.GetCount(), 0);
    EXPECT_TRUE(mManager->UnloadPlugins());
}

TEST_F(VykManagerTest, IssueLogFollowsTheSinkListAndGoesWithTheManager)
{
    VykIssueLog* log = VykIssueLog::Create(mManager, VykString(), VykString("Import"));
    ASSERT_NE(log, nullptr);
    EXPECT_EQ(mManager->GetUserNotification(), log);
    // The log has to come through the change of sink list intact, since it is handed back to the
    // manager below.
    EXPECT_TRUE(mManager->SetLogSinkList(nullptr));
    // Only detaches the log and does not destroy it, which is why the release that follows finds
    // nothing and the same pointer can be set again. Without setting it again, the manager would
    // not release the log in TearDown.
    mManager->SetUserNotification(nullptr);
    mManager->ReleaseUserNotification(); // nothing held: nothing happens
    mManager->SetUserNotification(log);
    // TearDown's destruction releases the log; the leak checker sees the rest.
}
