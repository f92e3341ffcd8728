/*
 * Tests class identifiers, small handles to a shared record that holds a name, a parent, an
 * allocator, type names, a prefix, an instance count and a root property. The fixture registers a
 * five-class tree before each test and destroys it afterwards. Lookups such as Is, the inherited
 * file type name and the prefix climb the parent chain, while the type name, allocator, count and
 * root property belong to one class. The null identifier has to answer every call without a
 * record.
 */
#include "vyksdk/kernel/VykClassId.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

namespace vyk_class_id_test {

struct CreateCall {
    VykManager* manager = nullptr;
    const char* name = nullptr;
    VykObject* source = nullptr;
};
// The allocator is a plain function pointer and carries no state, so it records its last call
// here. Nothing resets this between tests; read it only after a Create that ran the allocator.
CreateCall gLastCreate;
// Only the addresses of these three are used, as distinct non-null pointers. They are cast to
// types they do not have, so the results may be compared but not dereferenced.
int gMadeObject;
char gFakeManager;
char gFakeSource;

VykObject* RecordingAllocate(VykManager* manager, const char* name, VykObject* source)
{
    gLastCreate = CreateCall{manager, name, source};
    return reinterpret_cast<VykObject*>(&vyk_class_id_test::gMadeObject);
}

} // namespace vyk_class_id_test

// A small class tree of our own, freed after each test:
//   Root ("prefix Root::")
//   +- Geometry (file type "Geometry", prefix "Geometry::")
//   |  +- Mesh (type "Mesh", no file type, no prefix)
//   |     +- SubMesh (file type "SubGeometry")
//   +- Plain (nothing of its own)
class ClassIdTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // After the parent come the allocator, the file type name and the type name; the prefix
        // has its own setter. Parents are registered first because a child is given its parent's
        // identifier.
        VykClassId::Register(root, "Root", VykClassId(), nullptr, nullptr, nullptr);
        root.SetObjectNamePrefix("Root::");
        VykClassId::Register(geometry, "Geometry", root, nullptr, "Geometry", nullptr);
        geometry.SetObjectNamePrefix("Geometry::");
        VykClassId::Register(mesh, "Mesh", geometry, RecordingAllocate, nullptr, "Mesh");
        VykClassId::Register(subMesh, "SubMesh", mesh, nullptr, "SubGeometry", "");
        // Empty and null names both occur in the tree and must read back alike, as "".
        VykClassId::Register(plain, "Plain", root, nullptr, "", nullptr);
    }

    void TearDown() override
    {
        // Goes from the root down, so children briefly outlive their parents. Calls that climb the
        // chain do not belong in this loop.
        for (VykClassId* id : {&root, &geometry, &mesh, &subMesh, &plain})
            id->Destroy();
    }

    static constexpr VykAllocateCallback RecordingAllocate = vyk_class_id_test::RecordingAllocate;

    VykClassId root, geometry, mesh, subMesh, plain;
};

TEST_F(ClassIdTest, TheNullIdentifierAnswersEmptyEverywhere)
{
    VykClassId none;
    EXPECT_FALSE(none.IsValid());
    EXPECT_STREQ(none.GetName(), "");
    EXPECT_EQ(none.GetParent(), VykClassId());
    EXPECT_EQ(none.Create(nullptr, "x", nullptr), nullptr);
    EXPECT_FALSE(none.SetAllocator(RecordingAllocate));
    // Two null identifiers compare equal, yet Is is false between them.
    EXPECT_FALSE(none.Is(none));
    EXPECT_STREQ(none.GetFileTypeName(true), "");
    EXPECT_STREQ(none.GetTypeName(), "");
    EXPECT_FALSE(none.SetFileTypeName("Geometry"));
    EXPECT_FALSE(none.SetTypeName("Mesh"));
    // This setter reports nothing, so only reading the prefix back shows that it had no effect.
    none.SetObjectNamePrefix("Model::");
    EXPECT_STREQ(none.GetObjectNamePrefix(), "");
    // Here the pointer itself is null, whereas a registered class returns a slot holding an
    // invalid handle. Callers must check before dereferencing.
    EXPECT_EQ(none.GetRootProperty(), nullptr);
    EXPECT_EQ(none.IncInstanceCount(), 0);
    EXPECT_EQ(none.DecInstanceCount(), 0);
    EXPECT_EQ(none.GetInstanceCount(), 0);
    none.Destroy();
    EXPECT_FALSE(none.IsValid());
}

TEST_F(ClassIdTest, RegisteredRecordsHoldTheirNamesAndParents)
{
    const struct {
        VykClassId* id;
        const char* name;
        VykClassId* parent;
    } cases[] = {
        {&root, "Root", nullptr}, {&geometry, "Geometry", &root}, {&mesh, "Mesh", &geometry},
        {&subMesh, "SubMesh", &mesh}, {&plain, "Plain", &root},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_STREQ(c.id->GetName(), c.name);
        EXPECT_EQ(c.id->GetParent(), c.parent ? *c.parent : VykClassId());
        EXPECT_FALSE(c.id->GetRootProperty()->IsValid());
        EXPECT_EQ(c.id->GetInstanceCount(), 0);
    }
    // Identity, not names, makes two identifiers equal.
    VykClassId twin;
    // Same name, parent and type name as mesh, but a record of its own.
    VykClassId::Register(twin, "Mesh", geometry, nullptr, nullptr, "Mesh");
    EXPECT_NE(twin, mesh);
    EXPECT_EQ(VykClassId(mesh.GetClassInfo()), mesh);
    twin.Destroy();
    // Destroy also resets the identifier it is called on, so twin is now the null one.
    EXPECT_EQ(twin, VykClassId());
}

TEST_F(ClassIdTest, IsFollowsTheParentChainUpwardOnly)
{
    const struct {
        VykClassId* self;
        VykClassId* other;
        bool expected;
    } cases[] = {
        {&mesh, &mesh, true},     {&mesh, &geometry, true}, {&subMesh, &root, true},
        {&geometry, &mesh, false}, {&plain, &geometry, false}, {&root, &plain, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.self->GetName()) + " is " + c.other->GetName());
        EXPECT_EQ(c.self->Is(*c.other), c.expected);
    }
    EXPECT_FALSE(mesh.Is(VykClassId()));
}

// A chain deeper than any class tree of the SDK: every class descends from
// each class above it, wherever in the chain the two sit, and from no class
// below it or beside the chain.
TEST_F(ClassIdTest, IsHoldsAlongAVeryDeepChain)
{
    // chain[0] hangs from root and each later class from the one before, so i descends from j
    // exactly when j <= i: chain[3] is chain[1], but not the reverse.
    constexpr int kDepth = 40;
    VykClassId chain[kDepth];
    for (int i = 0; i < kDepth; ++i)
        VykClassId::Register(chain[i], ("Level" + std::to_string(i)).c_str(), i == 0 ? root : chain[i - 1],
                             nullptr, nullptr, nullptr);
    for (int i = 0; i < kDepth; ++i) {
        for (int j = 0; j < kDepth; ++j)
            ASSERT_EQ(chain[i].Is(chain[j]), j <= i) << i << " is " << j;
        ASSERT_TRUE(chain[i].Is(root)) << i;
        ASSERT_FALSE(chain[i].Is(plain)) << i;
        ASSERT_FALSE(root.Is(chain[i])) << i;
    }
    // TearDown knows only the five fixture classes, so the chain is destroyed here.
    for (VykClassId& id : chain)
        id.Destroy();
}

TEST_F(ClassIdTest, FileTypeNameAndPrefixInheritButTypeNameDoesNot)
{
    // Mesh has no file type and takes "Geometry" from its parent, while SubMesh has its own. The
    // type name "Mesh" does not pass down to SubMesh, but the prefix "Geometry::" reaches it from
    // two levels up.
    const struct {
        VykClassId* id;
        const char* ownFileType;
        const char* inheritedFileType;
        const char* typeName;
        const char* prefix;
    } cases[] = {
        {&root, "", "", "", "Root::"},
        {&geometry, "Geometry", "Geometry", "", "Geometry::"},
        {&mesh, "", "Geometry", "Mesh", "Geometry::"},
        {&subMesh, "SubGeometry", "SubGeometry", "", "Geometry::"},
        {&plain, "", "", "", "Root::"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.id->GetName());
        EXPECT_STREQ(c.id->GetFileTypeName(false), c.ownFileType);
        EXPECT_STREQ(c.id->GetFileTypeName(true), c.inheritedFileType);
        EXPECT_STREQ(c.id->GetTypeName(), c.typeName);
        EXPECT_STREQ(c.id->GetObjectNamePrefix(), c.prefix);
    }

    // A chain without any prefix reports the empty prefix; setters replace.
    root.SetObjectNamePrefix(nullptr);
    EXPECT_STREQ(plain.GetObjectNamePrefix(), "");
    EXPECT_TRUE(mesh.SetFileTypeName("Shape"));
    EXPECT_TRUE(mesh.SetTypeName(nullptr));
    EXPECT_STREQ(subMesh.GetFileTypeName(false), "SubGeometry");
    EXPECT_STREQ(mesh.GetFileTypeName(true), "Shape");
    EXPECT_STREQ(mesh.GetTypeName(), "");
}

TEST_F(ClassIdTest, CreateCallsTheAllocatorOfConcreteClassesOnly)
{
    VykManager* manager = reinterpret_cast<VykManager*>(&vyk_class_id_test::gFakeManager);
    VykObject* source = reinterpret_cast<VykObject*>(&vyk_class_id_test::gFakeSource);
    // Create forwards its three arguments and returns the allocator's result unchanged.
    EXPECT_EQ(mesh.Create(manager, "Box", source), reinterpret_cast<VykObject*>(&vyk_class_id_test::gMadeObject));
    EXPECT_EQ(vyk_class_id_test::gLastCreate.manager, manager);
    EXPECT_STREQ(vyk_class_id_test::gLastCreate.name, "Box");
    EXPECT_EQ(vyk_class_id_test::gLastCreate.source, source);

    // Registered without an allocator, geometry creates nothing until one is set. Setting null on
    // mesh takes the ability away again.
    EXPECT_EQ(geometry.Create(manager, "Abstract", nullptr), nullptr);
    EXPECT_TRUE(geometry.SetAllocator(RecordingAllocate));
    EXPECT_NE(geometry.Create(manager, "Now", nullptr), nullptr);
    EXPECT_TRUE(mesh.SetAllocator(nullptr));
    EXPECT_EQ(mesh.Create(manager, "Gone", nullptr), nullptr);
}

TEST_F(ClassIdTest, InstanceCountAndRootPropertyLiveInTheRecord)
{
    EXPECT_EQ(mesh.IncInstanceCount(), 1);
    // A second identifier built from the same record continues the count, which is therefore not
    // kept in the identifier.
    EXPECT_EQ(VykClassId(mesh.GetClassInfo()).IncInstanceCount(), 2);
    EXPECT_EQ(mesh.GetInstanceCount(), 2);
    // An instance of Mesh does not count for its parent class.
    EXPECT_EQ(geometry.GetInstanceCount(), 0);
    EXPECT_EQ(mesh.DecInstanceCount(), 1);

    // Points into the record, so writing through it sets the root property for all identifiers of
    // the class. SubMesh does not inherit it.
    VykPropertyHandle* slot = mesh.GetRootProperty();
    ASSERT_NE(slot, nullptr);
    // A made-up page that is only compared. It is still in the slot when TearDown destroys mesh,
    // so Destroy must not follow it.
    VykPropertyPage* page = reinterpret_cast<VykPropertyPage*>(&vyk_class_id_test::gMadeObject);
    *slot = VykPropertyHandle(page, 0);
    EXPECT_EQ(*VykClassId(mesh.GetClassInfo()).GetRootProperty(), VykPropertyHandle(page, 0));
    EXPECT_FALSE(subMesh.GetRootProperty()->IsValid());
}
