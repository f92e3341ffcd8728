// The kernel linked without the scene level: a manager has the root class
// only, makes, owns and destroys its objects, and goes cleanly, as often as
// it is made.
#include "vyksdk/kernel/VykManager.h"
#include "vyksdk/kernel/VykObject.h"

#include <gtest/gtest.h>

TEST(KernelAlone, ManagerHasTheRootClassAndOwnsItsObjects)
{
    for (int round = 0; round < 2; ++round) {
        SCOPED_TRACE(round);
        VykManager* manager = VykManager::Create(VykKernelRoles());
        ASSERT_NE(manager, nullptr);
        EXPECT_EQ(manager->GetRegisteredClassCount(), 1);
        EXPECT_TRUE(VykObject::ClassId.IsValid());
        EXPECT_EQ(manager->FindClassByFileType("Object", ""), VykObject::ClassId);
        EXPECT_FALSE(manager->FindClass("VykScene").IsValid());

        VykObject* owner = manager->CreateObject(VykObject::ClassId, "owner");
        ASSERT_NE(owner, nullptr);
        VykObject* member = manager->CreateObject(VykObject::ClassId, "member", owner);
        ASSERT_NE(member, nullptr);
        EXPECT_EQ(manager->GetObjectCount(), 2);
        EXPECT_EQ(manager->GetDocumentCount(), 0);
        // No document holds it, so it has no swap store.
        EXPECT_EQ(member->GetSwapStore(), nullptr);

        // Without the scene level's rules, an owner takes its sources along
        // when destroyed recursively only.
        owner->Destroy(true);
        EXPECT_EQ(manager->GetObjectCount(), 0);
        manager->Destroy();
        EXPECT_FALSE(VykObject::ClassId.IsValid());
    }
}
