// A manager made with roles: the kernel calls each role at its point of the
// manager's life, the first manager's roles are in force until the last one
// goes, and the class and ownership roles decide what the kernel treats apart.
#include "vyksdk/kernel/VykClassCatalogue.h"
#include "vyksdk/kernel/VykClassRegistration.h"
#include "vyksdk/kernel/VykKernelClassRoles.h"
#include "vyksdk/kernel/VykKernelRoles.h"
#include "vyksdk/kernel/VykManager.h"
#include "vyksdk/kernel/VykObject.h"
#include "vyksdk/kernel/VykOwnershipRule.h"
#include "vyksdk/kernel/VykProcessSetup.h"
#include "vyksdk/kernel/VykServiceProvider.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace vyk_kernel_roles_test {

std::vector<std::string> gCalls;
// The class the test's class roles name as the document class (null: none).
VykClassId gDocumentClass;
const VykClassId kNoClass;

struct Process final : VykProcessSetup
{
    void Start() const override { gCalls.push_back("process start"); }
    void End() const override { gCalls.push_back("process end"); }
};

// Registers the root class, as a kernel alone does.
struct Catalogue final : VykClassCatalogue
{
    void Register(VykManager& manager) const override
    {
        gCalls.push_back("register classes");
        VykClassId root = VykClassRegistration::Find("VykObject");
        if (!root.IsValid()) {
            VykClassId::Register(root, "VykObject", VykClassId(), &VykObject::Allocate, "Object", "");
            VykClassRegistration::Insert(root);
            VykObject::ClassId = root;
        }
        manager.AddFileTypeClass("Object", "", root);
    }
    void Unregister(VykManager& manager) const override
    {
        gCalls.push_back("unregister classes");
        VykClassRegistration::Clear(manager);
        VykObject::ClassId = VykClassId();
        gDocumentClass = VykClassId();
    }
};

struct Services final : VykServiceProvider
{
    void Start(VykManager&) const override { gCalls.push_back("services start"); }
    void AddSystemObjects(VykManager&) const override { gCalls.push_back("system objects"); }
    void Stop(VykManager&) const override { gCalls.push_back("services stop"); }
    void RemoveSystemObjects(VykManager&) const override { gCalls.push_back("remove system objects"); }
    void End(VykManager&) const override { gCalls.push_back("services end"); }
    void ForgetObject(VykManager&, VykObject* object) const override
    {
        gCalls.push_back(std::string("forget ") + object->GetName());
    }
    void ClearCaches(VykManager&) const override { gCalls.push_back("clear caches"); }
};

struct Classes final : VykKernelClassRoles
{
    const VykClassId& DocumentClass() const override { return gDocumentClass; }
    const VykClassId& SceneClass() const override { return kNoClass; }
    const VykClassId& ImplementationClass() const override { return kNoClass; }
    VykObject* DocumentObject(VykDocument*) const override { return nullptr; }
    VykDocument* ObjectDocument(VykObject*) const override { return nullptr; }
};

// An owner named "owner" owns every source; any other pair: when recursive.
struct Ownership final : VykOwnershipRule
{
    bool OwnsSource(const VykObject* owner, const VykObject*, bool recursive) const override
    {
        return std::string(owner->GetName()) == "owner" || recursive;
    }
};

const Process kProcess;
const Catalogue kCatalogue;
const Services kServices;
const Classes kClasses;
const Ownership kOwnership;

VykKernelRoles Roles()
{
    VykKernelRoles roles;
    roles.classes = &kClasses;
    roles.ownership = &kOwnership;
    roles.process = &kProcess;
    roles.catalogue = &kCatalogue;
    roles.services = &kServices;
    return roles;
}

} // namespace vyk_kernel_roles_test

namespace krt = vyk_kernel_roles_test;

TEST(KernelRoles, EachRoleIsCalledAtItsPointOfTheManagersLife)
{
    ASSERT_EQ(VykManager::GetManagerCount(), 0);
    krt::gCalls.clear();
    VykManager* first = VykManager::Create(krt::Roles());
    EXPECT_EQ(VykKernelRoles::InForce().process, &krt::kProcess);
    EXPECT_EQ(krt::gCalls, (std::vector<std::string>{"process start", "services start", "register classes",
                                                      "system objects"}));

    // A second manager enters the classes into its own map; the process is set up already.
    krt::gCalls.clear();
    VykManager* second = VykManager::Create(krt::Roles());
    EXPECT_EQ(krt::gCalls, (std::vector<std::string>{"services start", "register classes", "system objects"}));

    krt::gCalls.clear();
    VykObject* object = second->CreateObject(VykObject::ClassId, "loose");
    ASSERT_NE(object, nullptr);
    second->DestroyAllObjects();
    EXPECT_EQ(krt::gCalls, (std::vector<std::string>{"clear caches", "forget loose"}));

    krt::gCalls.clear();
    first->Destroy();
    EXPECT_EQ(krt::gCalls, (std::vector<std::string>{"services stop", "remove system objects", "services end"}));
    EXPECT_EQ(VykKernelRoles::InForce().process, &krt::kProcess);

    // The last manager unregisters the classes and ends the process, and no role stays in force.
    krt::gCalls.clear();
    second->Destroy();
    EXPECT_EQ(krt::gCalls, (std::vector<std::string>{"services stop", "remove system objects", "services end",
                                                      "unregister classes", "process end"}));
    const VykKernelRoles& after = VykKernelRoles::InForce();
    EXPECT_EQ(after.classes, nullptr);
    EXPECT_EQ(after.ownership, nullptr);
    EXPECT_EQ(after.process, nullptr);
    EXPECT_EQ(after.catalogue, nullptr);
    EXPECT_EQ(after.services, nullptr);
}

TEST(KernelRoles, TheClassAndOwnershipRolesDecideWhatTheKernelTreatsApart)
{
    ASSERT_EQ(VykManager::GetManagerCount(), 0);
    VykManager* manager = VykManager::Create(krt::Roles());

    // While the class roles name the root class as the document class, every
    // object is listed as a document; otherwise as an object.
    krt::gDocumentClass = VykObject::ClassId;
    VykObject* document = manager->CreateObject(VykObject::ClassId, "document");
    ASSERT_NE(document, nullptr);
    EXPECT_EQ(manager->GetDocumentCount(), 1);
    EXPECT_EQ(manager->GetObjectCount(), 0);
    document->Destroy(false);
    EXPECT_EQ(manager->GetDocumentCount(), 0);
    krt::gDocumentClass = VykClassId();
    ASSERT_NE(manager->CreateObject(VykObject::ClassId, "object"), nullptr);
    EXPECT_EQ(manager->GetDocumentCount(), 0);
    EXPECT_EQ(manager->GetObjectCount(), 1);

    // The ownership rule answers for the kernel.
    VykObject* owner = manager->CreateObject(VykObject::ClassId, "owner");
    VykObject* other = manager->CreateObject(VykObject::ClassId, "other");
    VykObject* source = manager->CreateObject(VykObject::ClassId, "source");
    EXPECT_TRUE(VykManager::ShouldDestroySource(owner, source, false));
    EXPECT_FALSE(VykManager::ShouldDestroySource(other, source, false));
    EXPECT_TRUE(VykManager::ShouldDestroySource(other, source, true));
    manager->Destroy();

    // A bare manager has neither: its objects are objects, and sources go only when recursive.
    VykManager* bare = VykManager::Create(VykKernelRoles());
    owner = bare->CreateObject(VykObject::ClassId, "owner");
    source = bare->CreateObject(VykObject::ClassId, "source");
    EXPECT_EQ(bare->GetDocumentCount(), 0);
    EXPECT_EQ(bare->GetObjectCount(), 2);
    EXPECT_FALSE(VykManager::ShouldDestroySource(owner, source, false));
    EXPECT_TRUE(VykManager::ShouldDestroySource(owner, source, true));
    bare->Destroy();
}
