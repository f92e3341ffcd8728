// The class look-ups of object records: listed pairs, class names, legacy
// type names and the runtime classes registered for unknown pairs.
#include "vyksdk/formats/vyk/common/VykClassLookup.h"

#include "vyksdk/formats/VykFormatsStartup.h"
#include "vyksdk/scene/geometry/VykDeformer.h"
#include "vyksdk/scene/geometry/VykGeometry.h"
#include "vyksdk/scene/geometry/VykMesh.h"
#include "vyksdk/scene/nodes/VykCamera.h"
#include "vyksdk/scene/nodes/VykConstraint.h"
#include "vyksdk/scene/nodes/attribute/VykNodeAttribute.h"
#include "vyksdk/kernel/VykManager.h"
#include "vyksdk/kernel/VykObject.h"

#include <gtest/gtest.h>

#include <string>

namespace vyk_class_lookup_test {

using Lookup = VykClassId (*)(const char*, const char*, VykManager*);

// Each test gets its own manager, made with the formats' kernel roles and destroyed afterwards.
class ClassLookup : public ::testing::Test
{
protected:
    void SetUp() override { mManager = VykManager::Create(VykFormatsKernelRoles()); }
    void TearDown() override { mManager->Destroy(); }
    VykManager* mManager = nullptr;
};

TEST_F(ClassLookup, RegistersOneRuntimeClassPerUnknownPairDerivedFromTheLookupsBase)
{
    // Pairs each look-up with the class that an unknown pair must derive from when that look-up
    // registers it.
    const struct {
        Lookup lookup;
        VykClassId* base;
    } cases[] = {
        {&VykFindOrRegisterObjectClass, &VykObject::ClassId},
        {&VykFindOrRegisterGeometryClass, &VykGeometry::ClassId},
        {&VykFindOrRegisterDeformerClass, &VykDeformer::ClassId},
        {&VykFindOrRegisterConstraintClass, &VykConstraint::ClassId},
        {&VykFindOrRegisterNodeAttributeClass, &VykNodeAttribute::ClassId},
    };
    int index = 0;
    for (const auto& c : cases) {
        // The subtype stays "Bar", so the number in the type keeps the pairs apart, from Foo0 to
        // Foo4. With a repeated pair, a later look-up would find the class registered by an
        // earlier one, with the wrong base.
        const std::string type = "Foo" + std::to_string(index++);
        const VykClassId made = c.lookup(type.c_str(), "Bar", mManager);
        ASSERT_TRUE(made.IsValid()) << type;
        EXPECT_STREQ(made.GetName(), (type + "_Bar").c_str());
        EXPECT_EQ(made.GetParent(), *c.base) << type;
        EXPECT_STREQ(made.GetFileTypeName(), type.c_str());
        EXPECT_STREQ(made.GetTypeName(), "Bar");
        // The runtime class shares its base's allocation function, so creating an object of it
        // builds the base's C++ type.
        EXPECT_EQ(made.GetClassInfo()->mAllocate, c.base->GetClassInfo()->mAllocate) << type;
        EXPECT_EQ(mManager->FindClassByFileType(type.c_str(), "Bar"), made);
        // The next record of the pair finds the same class.
        EXPECT_EQ(c.lookup(type.c_str(), "Bar", mManager), made) << type;
    }
}

TEST_F(ClassLookup, TakesTheListedPairThenTheSubtypeThenTheTypeAsClassName)
{
    const struct {
        const char* type;
        const char* subtype;
        VykClassId* expected;
    } cases[] = {
        {"NodeAttribute", "Camera", &VykCamera::ClassId}, // listed pair
        {"Anything", "VykMesh", &VykMesh::ClassId},       // subtype names a class
        {"VykMesh", "Unlisted", &VykMesh::ClassId},       // type names a class
        {"VykCamera", "VykMesh", &VykMesh::ClassId},      // the subtype wins over the type
    };
    // Every pair here resolves to an existing class, so the look-up's own base, VykGeometry, is
    // not used to register anything.
    for (const auto& c : cases)
        EXPECT_EQ(VykFindOrRegisterGeometryClass(c.type, c.subtype, mManager), *c.expected)
            << c.type << "/" << c.subtype;
}

TEST_F(ClassLookup, MapsLegacyTypeNamesToTheirDefinitionClassesWhenRegistered)
{
    // Before the class exists the legacy name is an unknown pair like any other.
    const VykClassId runtime = VykFindOrRegisterObjectClass("KVykEnvironment", "Sky", mManager);
    // The name is the type and the subtype joined by an underscore, as for any unknown pair. This
    // call also leaves a runtime class registered for the pair, which matters for the next
    // look-up.
    EXPECT_STREQ(runtime.GetName(), "KVykEnvironment_Sky");

    const VykClassId definition = mManager->RegisterRuntimeClass("QRVNEnvironmentDefinition", VykObject::ClassId,
                                                                 VykObject::ClassId.GetClassInfo()->mAllocate);
    // The same pair that gave the runtime class above must now give the definition class. The
    // legacy name therefore has to be tried before the classes registered for unknown pairs.
    EXPECT_EQ(VykFindOrRegisterObjectClass("KVykEnvironment", "Sky", mManager), definition);
    // Another look-up and another subtype still lead to the definition, so the mapping hangs on
    // the type name alone.
    EXPECT_EQ(VykFindOrRegisterDeformerClass("KVykEnvironment", "Other", mManager), definition);
    // A different type name must not end up at this definition, even with a subtype used before.
    EXPECT_NE(VykFindOrRegisterObjectClass("KVykSwatchScene", "Sky", mManager), definition);
}

TEST_F(ClassLookup, RuntimeClassMakesObjectsOfItsBase)
{
    const VykClassId made = VykFindOrRegisterGeometryClass("Geometry", "Unheard", mManager);
    VykObject* object = mManager->CreateObject(made, "g");
    ASSERT_NE(object, nullptr);
    // The two ids differ on purpose: GetClassId tells the C++ class the object was built as, while
    // GetRuntimeClassId keeps the class registered for the pair.
    EXPECT_TRUE(object->GetClassId().Is(VykGeometry::ClassId));
    EXPECT_EQ(object->GetRuntimeClassId(), made);
}

TEST_F(ClassLookup, ASecondManagerReusesTheRuntimeClassOfTheFirst)
{
    // The class is registered through the first manager before the second one exists, so the
    // second has to find it and not register the pair again.
    const VykClassId made = VykFindOrRegisterObjectClass("Shared", "Pair", mManager);
    VykManager* second = VykManager::Create(VykFormatsKernelRoles());
    EXPECT_EQ(VykFindOrRegisterObjectClass("Shared", "Pair", second), made);
    EXPECT_EQ(second->FindClassByFileType("Shared", "Pair"), made);
    // Only the second manager is destroyed here, as TearDown destroys the fixture's own.
    second->Destroy();
}

TEST_F(ClassLookup, NeedsAManagerAndAType)
{
    // A null manager or a null type must give an invalid id, which callers can test with IsValid.
    EXPECT_FALSE(VykFindOrRegisterObjectClass("Foo", "Bar", nullptr).IsValid());
    EXPECT_FALSE(VykFindOrRegisterObjectClass(nullptr, "Bar", mManager).IsValid());
}

} // namespace vyk_class_lookup_test
