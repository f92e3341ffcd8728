// What every instance of a property-rich class is given, however its page was
// set up: the first instance fills the class page, later ones read it.
#include "vyksdk/scene/animation/VykAnimCurve.h"
#include "vyksdk/scene/animation/VykAnimCurveNode.h"
#include "vyksdk/scene/animation/VykAnimLayer.h"
#include "vyksdk/scene/animation/VykAnimStack.h"
#include "vyksdk/scene/geometry/VykMesh.h"
#include "vyksdk/scene/materials/VykFileTexture.h"
#include "vyksdk/scene/materials/VykSurfaceLambert.h"
#include "vyksdk/scene/materials/VykSurfacePhong.h"
#include "vyksdk/scene/nodes/VykCamera.h"
#include "vyksdk/scene/nodes/VykLight.h"
#include "vyksdk/scene/nodes/VykNode.h"
#include "vyksdk/scene/nodes/VykNull.h"
#include "vyksdk/scene/document/VykGlobalCameraSettings.h"
#include "vyksdk/scene/document/VykGlobalSettings.h"
#include "vyksdk/scene/document/VykScene.h"
#include "vyksdk/kernel/VykDefineTableLookup.h"
#include "vyksdk/kernel/VykManager.h"
#include "vyksdk/kernel/VykObjectClass.h"
#include "vyksdk/kernel/VykPropertyPage.h"
#include "vyksdk/kernel/VykSwapStore.h"
#include "vyksdk/scene/document/VykSceneStartup.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

namespace vyk_property_setup_test {

// One property as an object reports it.
struct Record {
    int id;
    int parentId;
    std::string name;
    std::string label;
    int type;
    const void* dataType;
    uint32_t flags;
    int enumCount;

    bool operator==(const Record&) const = default;
};

std::vector<Record> Records(const VykObject* object)
{
    std::vector<Record> records;
    const VykProperty root = object->GetRootProperty();
    for (VykProperty p = root.GetFirstDescendent(); p.IsValid(); p = root.GetNextDescendent(p)) {
        records.push_back(Record{p.GetHandle().GetId(), p.GetParent().GetHandle().GetId(), p.GetName(),
                                 p.GetLabel(false).Buffer(), p.GetPropertyType(),
                                 p.GetPropertyDataType().GetHandle().GetPage(), p.GetFlags(), p.GetEnumCount()});
    }
    return records;
}

// Every value of a compares equal to b's at the same place (properties that
// hold no comparable value, references and compounds, are skipped).
void ExpectSameValues(const VykObject* a, const VykObject* b)
{
    const VykProperty rootA = a->GetRootProperty();
    const VykProperty rootB = b->GetRootProperty();
    VykProperty pb = rootB.GetFirstDescendent();
    for (VykProperty pa = rootA.GetFirstDescendent(); pa.IsValid() && pb.IsValid();
         pa = rootA.GetNextDescendent(pa), pb = rootB.GetNextDescendent(pb)) {
        if (pa.GetPropertyType() == eVykReference || !pa.CompareValue(pa))
            continue;
        EXPECT_TRUE(pa.CompareValue(pb)) << pa.GetName();
    }
}

// A class that defines one more property for an instance named "special".
class Extra : public VykObject
{
    VYK_OBJECT_DECLARE(Extra, VykObject)

    void DefineProperties(bool forceSet) override
    {
        const VykDataType& number = VykGetStandardDataType(VykStandardDataType::Number);
        VykProperty::DefineOnObject(this, number, "Size", 1.0, forceSet);
        if (std::strcmp(GetName(), "special") == 0)
            VykProperty::DefineOnObject(this, number, "Only", 2.0, forceSet);
        VykProperty::DefineOnObject(this, number, "Last", 3.0, forceSet);
    }

    // Its swapped data is one number.
    bool WriteSwapData(VykIOStream* stream) override { return stream->Write(&mData, 4) == 4; }
    bool ReadSwapData(VykIOStream* stream) override { return stream->Read(&mData, 4) == 4; }
    void ClearSwapData() override { mData = 0; }
    VykSwapStore* GetSwapStore() const override { return VykGetTempFileSwapStore(); }

    // Counts what it is told, by notification type.
    bool PropertyNotify(VykPropertyNotifyType type, VykProperty& property) override
    {
        ++mTold[static_cast<int>(type)];
        if (type == VykPropertyNotifyType::SetRequest)
            mRequested.push_back(property.GetName());
        return VykObject::PropertyNotify(type, property);
    }

    int32_t mData = 0;
    int mTold[3] = {};
    // The names of the set requests, in order.
    std::vector<std::string> mRequested;

protected:
    Extra(VykManager* manager, const char* name) : VykObject(manager, name) {}
};

VYK_OBJECT_IMPLEMENT(Extra)

// A class with twelve numbers "P0".."P11" whose names are written into one
// buffer; an instance named "reversed" defines them last to first, and each
// instance counts the definitions that came back under another name.
class Numbered : public VykObject
{
    VYK_OBJECT_DECLARE(Numbered, VykObject)

    static constexpr int kCount = 12;

    void DefineProperties(bool forceSet) override
    {
        const VykDataType& number = VykGetStandardDataType(VykStandardDataType::Number);
        const bool reversed = std::strcmp(GetName(), "reversed") == 0;
        char name[16];
        for (int k = 0; k < kCount; ++k) {
            const int i = reversed ? kCount - 1 - k : k;
            std::snprintf(name, sizeof name, "P%d", i);
            const VykProperty defined = VykProperty::DefineOnObject(this, number, name, static_cast<double>(i), forceSet);
            if (std::strcmp(defined.GetName(), name) != 0)
                ++mMismatches;
        }
    }

    int mMismatches = 0;

protected:
    Numbered(VykManager* manager, const char* name) : VykObject(manager, name) {}
};

VYK_OBJECT_IMPLEMENT(Numbered)

// A class defining three numbers from a fixed table through
// VykDefineTableLookup; an instance named "own" first defines a property of
// its own, and each instance counts the rows it was told it had created.
class Tabled : public VykObject
{
    VYK_OBJECT_DECLARE(Tabled, VykObject)

    static constexpr const char* kNames[] = {"T0", "T1", "T2"};
    static constexpr int kCount = 3;

    void DefineProperties(bool forceSet) override
    {
        const VykDataType& number = VykGetStandardDataType(VykStandardDataType::Number);
        if (std::strcmp(GetName(), "own") == 0)
            VykProperty::DefineOnObject(this, number, "Own", 9.0, forceSet);
        VykDefineTableLookup lookup(this, kNames, kCount);
        for (int i = 0; i < kCount; ++i) {
            bool found = false;
            VykProperty property = lookup.CreateOnObject(i, VykStandardDataType::Number, kNames[i], &found);
            mRows[i] = property;
            if (forceSet || !found) {
                ++mCreated;
                property.Set(static_cast<double>(i), false);
            }
            property.ModifyFlag(eVykPropertyDefined, true);
        }
        // An instance named "dropper" drops its second row again.
        if (std::strcmp(GetName(), "dropper") == 0 && mRows[1].Destroy())
            mRows[1] = VykProperty();
    }

    VykProperty mRows[kCount];
    int mCreated = 0;

protected:
    Tabled(VykManager* manager, const char* name) : VykObject(manager, name) {}
};

VYK_OBJECT_IMPLEMENT(Tabled)

class PropertySetup : public ::testing::Test
{
protected:
    void SetUp() override
    {
        mManager = VykManager::Create(VykSceneKernelRoles());
        Extra::ClassId = mManager->RegisterRuntimeClass("VykPropertySetupExtra", VykObject::ClassId, Extra::Allocate);
        Numbered::ClassId =
            mManager->RegisterRuntimeClass("VykPropertySetupNumbered", VykObject::ClassId, Numbered::Allocate);
        Tabled::ClassId = mManager->RegisterRuntimeClass("VykPropertySetupTabled", VykObject::ClassId, Tabled::Allocate);
    }

    void TearDown() override
    {
        mManager->UnregisterRuntimeClass(Tabled::ClassId);
        mManager->UnregisterRuntimeClass(Numbered::ClassId);
        mManager->UnregisterRuntimeClass(Extra::ClassId);
        mManager->Destroy();
    }

    VykManager* mManager = nullptr;
};

TEST_F(PropertySetup, TheTenthInstanceHasTheFirstInstancesProperties)
{
    struct Case {
        const char* what;
        VykObject* (*create)(VykManager*, const char*);
    };
    const Case cases[] = {
        {"node", [](VykManager* m, const char* n) -> VykObject* { return VykNode::Create(m, n); }},
        {"camera", [](VykManager* m, const char* n) -> VykObject* { return VykCamera::Create(m, n); }},
        {"global settings", [](VykManager* m, const char* n) -> VykObject* { return VykGlobalSettings::Create(m, n); }},
        {"file texture", [](VykManager* m, const char* n) -> VykObject* { return VykFileTexture::Create(m, n); }},
        {"phong", [](VykManager* m, const char* n) -> VykObject* { return VykSurfacePhong::Create(m, n); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<VykObject*> objects;
        for (int i = 0; i < 10; ++i)
            objects.push_back(c.create(mManager, "object"));
        const std::vector<Record> first = Records(objects.front());
        ASSERT_GT(first.size(), 10u);
        // The second instance takes the ids the first one left, the later
        // ones those the second recorded.
        for (const VykObject* later : {objects[1], objects.back()}) {
            EXPECT_EQ(Records(later), first);
            ExpectSameValues(objects.front(), later);
        }
        EXPECT_EQ(objects.back()->GetRootProperty().GetHandle().GetPage()->GetEntryCount(),
                  objects[1]->GetRootProperty().GetHandle().GetPage()->GetEntryCount());

        // After every instance is gone the class page is built again, the same.
        for (VykObject* object : objects)
            object->Destroy();
        VykObject* again = c.create(mManager, "again");
        EXPECT_EQ(Records(again), first);
        again->Destroy();
    }
}

// Whatever changed the class page while instances lived is gone once the last
// instance is: the next instance gets what a class page filled anew gives.
TEST_F(PropertySetup, AClassPageChangedWhileInstancesLivedIsFilledAnew)
{
    const VykDataType& number = VykGetStandardDataType(VykStandardDataType::Number);
    int userId = -1;
    {
        VykNode* node = VykNode::Create(mManager, "first");
        VykProperty user = VykProperty::Create(node->GetRootProperty(), "User", number);
        userId = user.GetHandle().GetId();
        node->Destroy();
    }
    ASSERT_GT(userId, 0);
    // An unchanged class page, as a reference.
    VykNode* reference = VykNode::Create(mManager, "reference");
    const std::vector<Record> fresh = Records(reference);
    const double stiffness = reference->FindProperty("RotationStiffnessX").GetDouble();
    const int rotationOrders = reference->FindProperty("RotationOrder").GetEnumCount();
    reference->Destroy();

    struct Case {
        const char* what;
        void (*change)(VykNode* node);
    };
    const Case cases[] = {
        {"nothing", [](VykNode*) {}},
        {"a class default",
         [](VykNode* node) { node->GetClassRootProperty().Find("RotationStiffnessX").Set(12.5); }},
        {"a class default of negative zero",
         [](VykNode* node) { node->GetClassRootProperty().Find("RotationStiffnessX").Set(-0.0); }},
        {"a class flag",
         [](VykNode* node) { node->GetClassRootProperty().Find("Show").ModifyFlag(eVykPropertyHidden, true); }},
        {"a shared label", [](VykNode* node) { node->FindProperty("Show").SetLabel("Shown"); }},
        {"a shared user tag", [](VykNode* node) { node->FindProperty("Show").SetUserTag(7); }},
        {"a shared user data",
         [](VykNode* node) {
             static int data = 0;
             node->FindProperty("Show").SetUserData(&data);
         }},
        {"a shared enum name", [](VykNode* node) { node->FindProperty("RotationOrder").AddEnumValue("Extra"); }},
        {"a shared limit", [](VykNode* node) { node->FindProperty("RotationStiffnessX").SetMinLimit(-3.0); }},
        {"an instance's own property",
         [](VykNode* node) {
             VykProperty::Create(node->GetRootProperty(), "Own",
                                 VykGetStandardDataType(VykStandardDataType::Number));
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        VykNode* first = VykNode::Create(mManager, "first");
        VykNode* second = VykNode::Create(mManager, "second");
        c.change(second);
        first->Destroy();
        second->Destroy();

        VykNode* again = VykNode::Create(mManager, "again");
        EXPECT_EQ(Records(again), fresh);
        EXPECT_EQ(again->FindProperty("RotationStiffnessX").GetDouble(), stiffness);
        EXPECT_EQ(std::signbit(again->FindProperty("RotationStiffnessX").GetDouble()), std::signbit(stiffness));
        EXPECT_EQ(again->FindProperty("Show").GetUserData(), nullptr);
        EXPECT_FALSE(again->FindProperty("RotationStiffnessX").HasMinLimit());
        EXPECT_EQ(again->FindProperty("RotationOrder").GetEnumCount(), rotationOrders);
        EXPECT_EQ(again->FindProperty("Show").GetUserTag(), 0);
        // Ids go on from where a new class page's do.
        EXPECT_EQ(VykProperty::Create(again->GetRootProperty(), "User", number).GetHandle().GetId(), userId);
        again->Destroy();
    }
}

// A scene made after every scene is gone holds what the first one held:
// the same members with the same properties and values.
TEST_F(PropertySetup, ASceneMadeAgainHoldsWhatTheFirstHeld)
{
    VykScene* first = VykScene::Create(mManager, "scene");
    std::vector<std::vector<Record>> records;
    std::vector<std::string> names;
    for (int i = 0; i < first->GetMemberCount(); ++i) {
        records.push_back(Records(first->GetMember(i)));
        names.push_back(first->GetMember(i)->GetName());
    }
    const std::vector<Record> sceneRecords = Records(first);
    VykScene* kept = VykScene::Create(mManager, "kept");
    first->Destroy();
    kept->Destroy();

    for (int round = 0; round < 2; ++round) {
        SCOPED_TRACE(round);
        VykScene* again = VykScene::Create(mManager, "scene");
        EXPECT_EQ(Records(again), sceneRecords);
        ASSERT_EQ(again->GetMemberCount(), static_cast<int>(records.size()));
        for (int i = 0; i < again->GetMemberCount(); ++i) {
            EXPECT_EQ(again->GetMember(i)->GetName(), names[i]);
            EXPECT_EQ(Records(again->GetMember(i)), records[i]) << names[i];
        }
        VykCamera* perspective = again->GetGlobalCameraSettings().GetCameraProducerPerspective();
        ASSERT_NE(perspective, nullptr);
        EXPECT_EQ(perspective->FarPlane.GetDouble(), 10000.0);
        EXPECT_TRUE(perspective->GetNode(0)->FindProperty("Show").IsValid());
        EXPECT_FALSE(perspective->GetNode(0)->FindProperty("Show").GetBool());
        again->Destroy();
    }
}

// An object made from a class page kept since the last instance went has what
// an object made from a page filled anew has: the same properties, flags,
// values, and values read from the class page rather than held.
TEST_F(PropertySetup, AnObjectFromAKeptClassPageEqualsOneFromANewPage)
{
    struct Look {
        std::vector<Record> records;
        std::vector<std::string> values;
        std::vector<int> inherited;
        bool operator==(const Look&) const = default;
    };
    const auto lookOf = [](const VykObject* object) {
        Look look{Records(object), {}, {}};
        const VykProperty root = object->GetRootProperty();
        for (VykProperty p = root.GetFirstDescendent(); p.IsValid(); p = root.GetNextDescendent(p)) {
            const bool comparable = p.GetPropertyType() != eVykReference && p.CompareValue(p);
            look.values.push_back(comparable ? p.GetString().Buffer() : "");
            look.inherited.push_back(p.GetValueInheritType());
        }
        return look;
    };
    const VykClassId* const classes[] = {&VykAnimStack::ClassId,    &VykAnimLayer::ClassId,  &VykAnimCurveNode::ClassId,
                                         &VykMesh::ClassId,         &VykLight::ClassId,      &VykNull::ClassId,
                                         &VykSurfaceLambert::ClassId, &VykSurfacePhong::ClassId, &VykFileTexture::ClassId,
                                         &VykAnimCurve::ClassId};
    for (const VykClassId* classId : classes) {
        SCOPED_TRACE(classId->GetName());
        // The next instance fills a new class page.
        VykPropertyPage::DropParked(classId->GetPages(mManager)->mParked);
        VykObject* fresh = VykObject::CreateOfClass(mManager, *classId, "object");
        ASSERT_NE(fresh, nullptr);
        const Look expected = lookOf(fresh);
        fresh->Destroy();
        // The page was kept aside.
        VykPropertyPage* kept = VykPropertyPage::TakeParked(classId->GetPages(mManager)->mParked);
        ASSERT_NE(kept, nullptr);
        ASSERT_TRUE(VykPropertyPage::Park(classId->GetPages(mManager)->mParked, kept));
        for (int round = 0; round < 2; ++round) {
            SCOPED_TRACE(round);
            VykObject* again = VykObject::CreateOfClass(mManager, *classId, "object");
            EXPECT_TRUE(lookOf(again) == expected);
            again->Destroy();
        }
    }
}

TEST_F(PropertySetup, AnInstanceKeepsAPropertyOnlyItDefines)
{
    Extra* first = Extra::Create(mManager, "first");
    Extra* special = Extra::Create(mManager, "special");
    Extra* later = Extra::Create(mManager, "later");

    const VykProperty only = special->FindProperty("Only");
    ASSERT_TRUE(only.IsValid());
    EXPECT_EQ(only.GetDouble(), 2.0);
    EXPECT_TRUE(only.GetFlag(eVykPropertyDefined));
    EXPECT_GT(only.GetHandle().GetId(), first->FindProperty("Last").GetHandle().GetId());
    EXPECT_EQ(special->FindProperty("Last").GetHandle().GetId(), first->FindProperty("Last").GetHandle().GetId());
    EXPECT_EQ(special->GetPropertyCount(), 3);

    for (const Extra* other : {first, later}) {
        EXPECT_FALSE(other->FindProperty("Only").IsValid()) << other->GetName();
        EXPECT_EQ(other->GetPropertyCount(), 2);
    }
    EXPECT_FALSE(special->GetClassRootProperty().Find("Only").IsValid());
    special->Destroy();
    EXPECT_EQ(Records(later), Records(first));
    first->Destroy();
    later->Destroy();

    // Defined by the first instance, the property becomes the class's.
    Extra* specialFirst = Extra::Create(mManager, "special");
    Extra* next = Extra::Create(mManager, "next");
    EXPECT_EQ(next->FindProperty("Only").GetDouble(), 2.0);
    EXPECT_EQ(Records(next), Records(specialFirst));
    specialFirst->Destroy();
    next->Destroy();
}

TEST_F(PropertySetup, UserPropertiesFollowCopiesClonesAndSwaps)
{
    const VykDataType& number = VykGetStandardDataType(VykStandardDataType::Number);
    VykNode::Create(mManager, "class page");
    VykNode* node = VykNode::Create(mManager, "node");
    VykProperty user = VykProperty::Create(node->GetRootProperty(), "User", number);
    ASSERT_TRUE(user.IsValid());
    user.ModifyFlag(eVykPropertyUserDefined, true);
    ASSERT_TRUE(user.Set(4.5));
    const int count = node->GetPropertyCount();

    VykNode* copy = VykNode::Create(mManager, "copy");
    copy->Copy(*node);
    VykNode* clone = static_cast<VykNode*>(node->Clone(0));
    VykNode* referencing = static_cast<VykNode*>(node->Clone(1));
    for (VykNode* other : {copy, clone, referencing}) {
        SCOPED_TRACE(other->GetName());
        const VykProperty found = other->FindProperty("User");
        ASSERT_TRUE(found.IsValid());
        EXPECT_EQ(found.GetDouble(), 4.5);
        EXPECT_TRUE(found.GetFlag(eVykPropertyUserDefined));
        EXPECT_EQ(other->GetPropertyCount(), count);
    }
    EXPECT_EQ(referencing->FindProperty("User").GetHandle().GetId(), user.GetHandle().GetId());
    EXPECT_EQ(referencing->FindProperty("User").GetValueInheritType(), 1) << "read through the source";

    // A user property on an object whose data goes out and comes back.
    Extra* extra = Extra::Create(mManager, "swapped");
    VykProperty kept = VykProperty::Create(extra->GetRootProperty(), "Kept", number);
    ASSERT_TRUE(kept.Set(7.0));
    extra->mData = 9;
    ASSERT_EQ(extra->SwapOut(), 1);
    EXPECT_EQ(extra->mData, 0);
    ASSERT_EQ(extra->SwapIn(), 1);
    EXPECT_EQ(extra->mData, 9);
    EXPECT_EQ(extra->FindProperty("Kept").GetDouble(), 7.0);
    EXPECT_EQ(extra->GetPropertyCount(), 3);
}

// Resetting to the class defaults: a value read from the class page is told as
// a set request and stored nowhere; a changed value goes back to inheriting;
// a value unequal to itself (NaN) is stored as the instance's own.
TEST_F(PropertySetup, ResetToClassDefaultsStoresOnlyWhatDiffers)
{
    Extra::Create(mManager, "class page");
    Extra* extra = Extra::Create(mManager, "extra");
    const int entries = extra->GetRootProperty().GetHandle().GetPage()->GetEntryCount();
    const auto told = [&](VykPropertyNotifyType type) { return extra->mTold[static_cast<int>(type)]; };

    extra->ResetPropertiesToClassDefaults();
    EXPECT_EQ(told(VykPropertyNotifyType::SetRequest), 2);
    EXPECT_EQ(told(VykPropertyNotifyType::Set), 0);
    EXPECT_EQ(extra->GetRootProperty().GetHandle().GetPage()->GetEntryCount(), entries);
    for (const char* name : {"Size", "Last"})
        EXPECT_EQ(extra->FindProperty(name).GetValueInheritType(), 1) << name;

    VykProperty size = extra->FindProperty("Size");
    ASSERT_TRUE(size.Set(8.0));
    extra->ResetPropertiesToClassDefaults();
    EXPECT_EQ(size.GetDouble(), 1.0);
    EXPECT_EQ(size.GetValueInheritType(), 1);

    VykProperty classLast = extra->GetClassRootProperty().Find("Last");
    ASSERT_TRUE(classLast.Set(std::nan("")));
    const int sets = told(VykPropertyNotifyType::Set);
    extra->ResetPropertiesToClassDefaults();
    EXPECT_EQ(extra->FindProperty("Last").GetValueInheritType(), 0);
    EXPECT_TRUE(std::isnan(extra->FindProperty("Last").GetDouble()));
    EXPECT_EQ(told(VykPropertyNotifyType::Set), sets + 1);
}

// The names a reset copies, in the order of a walk by first child and next
// sibling: references are skipped with everything under them.
void AppendWalkOrder(const VykProperty& parent, std::vector<std::string>& names)
{
    for (VykProperty child = parent.GetChild(); child.IsValid(); child = child.GetSibling()) {
        if (child.GetPropertyType() == eVykReference)
            continue;
        names.push_back(child.GetName());
        AppendWalkOrder(child, names);
    }
}

// A reset tells its set requests in the order of the class page's tree,
// however the ids of the tree were handed out, and follows the class page
// when it gains properties.
TEST_F(PropertySetup, ResetWalksTheClassTreeInOrder)
{
    Extra::Create(mManager, "class page");
    Extra* extra = Extra::Create(mManager, "extra");
    VykProperty classRoot = extra->GetClassRootProperty();
    const VykDataType& number = VykGetStandardDataType(VykStandardDataType::Number);
    // Children of "Size" made after "Last", a reference with a child, and a
    // grandchild made last of all.
    VykProperty sizeChild = VykProperty::Create(classRoot.Find("Size"), "SizeChild", number);
    VykProperty reference = VykProperty::Create(classRoot, "Ref", VykGetStandardDataType(VykStandardDataType::Reference));
    ASSERT_TRUE(sizeChild.IsValid() && reference.IsValid());
    VykProperty::Create(reference, "UnderRef", number);
    VykProperty::Create(classRoot.Find("Last"), "LastChild", number);
    VykProperty::Create(sizeChild, "Grandchild", number);

    std::vector<std::string> expected;
    AppendWalkOrder(classRoot, expected);
    ASSERT_EQ(expected, (std::vector<std::string>{"Size", "SizeChild", "Grandchild", "Last", "LastChild"}));
    extra->FindProperty("Last").Set(9.0);
    extra->mRequested.clear();
    extra->ResetPropertiesToClassDefaults();
    EXPECT_EQ(extra->mRequested, expected);
    EXPECT_EQ(extra->FindProperty("Last").GetDouble(), 3.0);

    VykProperty::Create(classRoot.Find("Size"), "SizeLater", number);
    expected.clear();
    AppendWalkOrder(classRoot, expected);
    extra->mRequested.clear();
    extra->ResetPropertiesToClassDefaults();
    EXPECT_EQ(extra->mRequested, expected);
    EXPECT_EQ(expected.size(), 6u);
}

TEST_F(PropertySetup, LaterInstancesFindEachNameWhateverTheOrderOfTheirLookups)
{
    const char* const names[] = {"first", "second", "reversed", "third", "reversed", "fourth"};
    std::vector<Numbered*> objects;
    for (const char* objectName : names) {
        SCOPED_TRACE(objectName);
        Numbered* object = Numbered::Create(mManager, objectName);
        objects.push_back(object);
        EXPECT_EQ(object->mMismatches, 0);
        EXPECT_EQ(Records(object), Records(objects.front()));
        char name[16];
        for (int i = 0; i < Numbered::kCount; ++i) {
            std::snprintf(name, sizeof name, "P%d", i);
            EXPECT_EQ(object->FindProperty(name).GetDouble(), i) << name;
        }
    }

    // A property the class page gains meanwhile is seen by the next instance,
    // and values an object changes stay its own.
    const VykProperty added = VykProperty::Create(objects.front()->GetClassRootProperty(), "Added",
                                                  VykGetStandardDataType(VykStandardDataType::Number));
    ASSERT_TRUE(added.IsValid());
    Numbered* later = Numbered::Create(mManager, "later");
    EXPECT_EQ(later->mMismatches, 0);
    EXPECT_EQ(later->FindProperty("Added").GetHandle().GetId(), added.GetHandle().GetId());
    EXPECT_EQ(later->GetPropertyCount(), Numbered::kCount + 1);
    VykProperty p5 = objects[1]->FindProperty("P5");
    ASSERT_TRUE(p5.Set(50.0));
    EXPECT_EQ(later->FindProperty("P5").GetDouble(), 5.0);
    EXPECT_EQ(objects[1]->FindProperty("P5").GetDouble(), 50.0);
}

// Rows looked up from a fixed table: later instances get what a lookup by
// name gets, also once the class page gains or loses a property, and for an
// instance that defines a property of its own first.
TEST_F(PropertySetup, RowsOfAFixedTableAreFoundAsByName)
{
    const auto expectRowsFoundByName = [](Tabled* object, int created) {
        SCOPED_TRACE(object->GetName());
        EXPECT_EQ(object->mCreated, created);
        for (int i = 0; i < Tabled::kCount; ++i) {
            const VykProperty byName = object->FindProperty(Tabled::kNames[i]);
            ASSERT_TRUE(object->mRows[i].IsValid());
            EXPECT_EQ(object->mRows[i], byName) << Tabled::kNames[i];
            EXPECT_EQ(object->mRows[i].GetDouble(), i);
        }
    };
    std::vector<Tabled*> objects;
    for (const char* name : {"first", "second", "third", "own", "fourth"}) {
        objects.push_back(Tabled::Create(mManager, name));
        expectRowsFoundByName(objects.back(), objects.size() == 1 ? Tabled::kCount : 0);
    }
    EXPECT_EQ(Records(objects[4]), Records(objects[0]));
    EXPECT_TRUE(objects[3]->FindProperty("Own").IsValid());

    const VykProperty classRoot = objects[0]->GetClassRootProperty();
    ASSERT_TRUE(VykProperty::Create(classRoot, "Gained", VykGetStandardDataType(VykStandardDataType::Number)).IsValid());
    Tabled* afterGain = Tabled::Create(mManager, "after gain");
    expectRowsFoundByName(afterGain, 0);
    EXPECT_TRUE(afterGain->FindProperty("Gained").IsValid());
    expectRowsFoundByName(Tabled::Create(mManager, "next"), 0);

    // Gone from the class page, a row is defined again by the next instance.
    VykProperty classT1 = classRoot.Find("T1");
    ASSERT_TRUE(classT1.IsValid());
    const int removedId = classT1.GetHandle().GetId();
    ASSERT_TRUE(classT1.Destroy());
    Tabled* afterLoss = Tabled::Create(mManager, "after loss");
    expectRowsFoundByName(afterLoss, 1);
    EXPECT_NE(afterLoss->mRows[1].GetHandle().GetId(), removedId);
}

// The first instance leaves the rows it made for the second, unless it
// removed one of them before its definitions went to the class page.
TEST_F(PropertySetup, RowsTheFirstInstanceMadeAreFoundByTheSecond)
{
    for (const char* firstName : {"first", "own", "dropper"}) {
        SCOPED_TRACE(firstName);
        Tabled* first = Tabled::Create(mManager, firstName);
        Tabled* second = Tabled::Create(mManager, "second");
        const bool dropped = std::strcmp(firstName, "dropper") == 0;
        EXPECT_EQ(second->mCreated, dropped ? 1 : 0);
        for (int i = 0; i < Tabled::kCount; ++i) {
            ASSERT_TRUE(second->mRows[i].IsValid());
            EXPECT_EQ(second->mRows[i], second->FindProperty(Tabled::kNames[i])) << Tabled::kNames[i];
            EXPECT_EQ(second->mRows[i].GetDouble(), i);
            if (!dropped || i != 1) {
                EXPECT_EQ(second->mRows[i].GetHandle().GetId(), first->mRows[i].GetHandle().GetId());
            }
        }
        EXPECT_EQ(second->FindProperty("Own").IsValid(), std::strcmp(firstName, "own") == 0);
        second->Destroy();
        first->Destroy();
    }
}

// One step of a walk by first child and next sibling under parent, with its
// subtree's end and its parent's step, as GetTreeOrder lists them.
void AppendTreeSteps(const VykPropertyHandle& parent, int parentStep, std::vector<VykPropertyPage::TreeStep>& steps)
{
    for (VykPropertyHandle child = parent.GetChild(); child.IsValid(); child = child.GetSibling()) {
        const int step = static_cast<int>(steps.size());
        steps.push_back(VykPropertyPage::TreeStep{child.GetId(), 0, parentStep});
        AppendTreeSteps(child, step, steps);
        steps[static_cast<size_t>(step)].subtreeEnd = static_cast<int32_t>(steps.size());
    }
}

// A root page's tree order is the walk's, whether its ids were handed out
// depth first or not, and however deep the tree.
TEST_F(PropertySetup, TreeOrderIsTheWalkOfTheTree)
{
    const VykPropertyHandle number = VykGetStandardDataType(VykStandardDataType::Number).GetHandle();
    struct Case {
        const char* what;
        void (*build)(const VykPropertyHandle& root, const VykPropertyHandle& number);
    };
    const Case cases[] = {
        {"depth first", [](const VykPropertyHandle& root, const VykPropertyHandle& number) {
             const VykPropertyHandle a = root.Add("A", number);
             a.Add("B", number).Add("C", number);
             a.Add("D", number);
             root.Add("E", number).Add("F", number);
         }},
        {"a child made later", [](const VykPropertyHandle& root, const VykPropertyHandle& number) {
             const VykPropertyHandle a = root.Add("A", number);
             root.Add("B", number).Add("C", number);
             a.Add("D", number);
         }},
        {"a property removed", [](const VykPropertyHandle& root, const VykPropertyHandle& number) {
             root.Add("A", number);
             VykPropertyHandle b = root.Add("B", number);
             b.Add("C", number);
             root.Add("D", number);
             b.Destroy();
         }},
        {"deep", [](const VykPropertyHandle& root, const VykPropertyHandle& number) {
             VykPropertyHandle parent = root;
             for (int i = 0; i < 40; ++i)
                 parent = parent.Add("Level", number);
             root.Add("Last", number);
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        VykPropertyHandle root = VykPropertyHandle::CreateRootPage("Tree", eVykUndefined);
        c.build(root, number);
        std::vector<VykPropertyPage::TreeStep> expected;
        AppendTreeSteps(root, -1, expected);
        int count = 0;
        const VykPropertyPage::TreeStep* steps = root.GetPage()->GetTreeOrder(&count);
        ASSERT_EQ(count, static_cast<int>(expected.size()));
        ASSERT_NE(steps, nullptr);
        for (int i = 0; i < count; ++i) {
            EXPECT_EQ(steps[i].id, expected[i].id) << i;
            EXPECT_EQ(steps[i].subtreeEnd, expected[i].subtreeEnd) << i;
            EXPECT_EQ(steps[i].parentStep, expected[i].parentStep) << i;
        }
        root.Destroy();
    }
}

} // namespace vyk_property_setup_test
