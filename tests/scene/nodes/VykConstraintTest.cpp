/*
 * Checks the property tables and the object links of the constraint classes against values written
 * out by hand. The table test builds one constraint of each listed class, turns its properties
 * into short text forms and compares them with the expected rows, order included. The other tests
 * add, replace, rename, copy and remove connected nodes, then read the results back through the
 * same public getters. They rest on one rule: per-source data lives in properties named after the
 * node, so a lookup depends on the name the node has at that moment. Each test gets a manager of
 * its own.
 */
#include "vyksdk/scene/nodes/VykConstraint.h"
#include "vyksdk/scene/nodes/VykConstraintAim.h"
#include "vyksdk/scene/nodes/VykConstraintCustom.h"
#include "vyksdk/scene/nodes/VykConstraintParent.h"
#include "vyksdk/scene/nodes/VykConstraintPosition.h"
#include "vyksdk/scene/nodes/VykConstraintRotation.h"
#include "vyksdk/scene/nodes/VykConstraintScale.h"
#include "vyksdk/scene/nodes/VykConstraintSingleChainIK.h"
#include "vyksdk/scene/nodes/VykNode.h"
#include "vyksdk/kernel/VykManager.h"
#include "vyksdk/scene/document/VykSceneStartup.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace vyk_constraint_test {

// One defined property as a test expects it: name, data type, default and flags.
struct Expected {
    const char* name;
    const char* dataType;
    std::string value; // "b1", "i4", "n100", "v0,1,0", "o" (no source)
    // Compared for equality, not as a mask, so one extra flag bit on a property fails the row.
    uint32_t flags;
};

// Only the first letter of the form is used: it selects the getter, and the text is then built
// from the property itself. For the form "v0,1,0" the letter v reads three doubles, and a property
// holding 0, 1, 0 yields "v0,1,0" again, so equality of the two strings means equality of the
// values, to the six significant digits of %g.
std::string ValueOf(const VykProperty& p, const std::string& form)
{
    // Large enough for the longest case: three %g numbers of at most 13 characters each, the
    // letter, two commas and the terminator.
    char buffer[96];
    switch (form[0]) {
    case 'b':
        return p.GetBool() ? "b1" : "b0";
    case 'i':
        return "i" + std::to_string(p.GetInt());
    case 'n':
        std::snprintf(buffer, sizeof(buffer), "n%g", p.GetDouble());
        return buffer;
    case 'v': {
        const VykDouble3 v = p.GetDouble3();
        std::snprintf(buffer, sizeof(buffer), "v%g,%g,%g", v[0], v[1], v[2]);
        return buffer;
    }
    default:
        // A connected property yields "o+", which can't match the "o" of a table row, so a stray
        // connection fails the comparison.
        return p.GetSrcObjectCount() == 0 ? "o" : "o+";
    }
}

constexpr uint32_t D = eVykPropertyDefined;
constexpr uint32_t DA = eVykPropertyDefined | eVykPropertyAnimatable;

// The properties after the root's own ones, in definition order.
std::vector<std::string> DefinedNames(const VykObject* object)
{
    std::vector<std::string> names;
    // Walks one level only, from the first child along its siblings; properties nested below these
    // would not be listed.
    for (VykProperty p = object->GetRootProperty().GetChild(); p.IsValid(); p = p.GetSibling())
        names.emplace_back(p.GetName());
    return names;
}

class VykConstraintTest : public ::testing::Test
{
protected:
    void SetUp() override { mManager = VykManager::Create(VykSceneKernelRoles()); }
    // The tests never destroy their nodes and constraints one by one; the raw pointers they hold
    // must not be used after this.
    void TearDown() override { mManager->Destroy(); }

    // Looks up each row by name first, so that a wrong type, default or flag is reported with its
    // property, and compares the full list of names last. An ASSERT in here leaves only this
    // helper; the calling test goes on.
    void ExpectTable(const VykObject* object, const std::vector<Expected>& rows)
    {
        std::vector<std::string> names;
        for (const Expected& row : rows) {
            names.emplace_back(row.name);
            const VykProperty p = object->FindProperty(row.name);
            ASSERT_TRUE(p.IsValid()) << row.name;
            EXPECT_STREQ(p.GetPropertyDataType().GetName(), row.dataType) << row.name;
            EXPECT_EQ(ValueOf(p, row.value), row.value) << row.name;
            EXPECT_EQ(p.GetFlags(), row.flags) << row.name;
            // Holds for the "Enum" rows too: they have an integer default but no enum entries.
            EXPECT_EQ(p.GetEnumCount(), 0) << row.name;
        }
        // Catches what the lookups by name can't: a property too many, or the right ones in
        // another order.
        EXPECT_EQ(DefinedNames(object), names);
    }

    VykManager* mManager = nullptr;
};

const std::vector<Expected> kBase = {
    {"Active", "Bool", "b1", D}, {"Lock", "Bool", "b0", D}, {"Weight", "Weight", "n100", DA}};

// Takes the rows by value, so the caller's list stays as it was, and puts the base rows in front
// because the base properties are expected before those of the derived class.
std::vector<Expected> WithBase(std::vector<Expected> rows)
{
    rows.insert(rows.begin(), kBase.begin(), kBase.end());
    return rows;
}

TEST_F(VykConstraintTest, EveryTypeDefinesItsTableInOrder)
{
    struct Case {
        VykConstraint* constraint;
        int32_t type;
        const char* typeName;
        std::vector<Expected> rows;
    };
    const std::vector<Expected> single = {{"Constrained Object", "object", "o", D},
                                          {"Source", "object", "o", D},
                                          {"AffectX", "Bool", "b1", D},
                                          {"AffectY", "Bool", "b1", D},
                                          {"AffectZ", "Bool", "b1", D}};
    // Copies the five shared rows, so each of the three callers appends its own vector to a fresh
    // list: 3 base rows + 5 shared + 1 vector = 9 properties.
    auto singleWith = [&](const char* vector) {
        std::vector<Expected> rows = single;
        rows.push_back({vector, "Vector", "v0,0,0", DA});
        return WithBase(rows);
    };
    // The type numbers and names are literals, so a renumbered or renamed type shows up here. The
    // numbers run from 0 to 6 and then jump to 8. Defaults differ between rows: the parent
    // constraint affects translation and rotation at first but not scaling, and the aim constraint
    // starts with world up type 4.
    const Case cases[] = {
        {VykConstraint::Create(mManager, "base"), 0, "Constraint", kBase},
        {VykConstraintPosition::Create(mManager, "p"), 1, "Position From Positions", singleWith("Translation")},
        {VykConstraintRotation::Create(mManager, "r"), 2, "Rotation From Rotations", singleWith("Rotation")},
        {VykConstraintScale::Create(mManager, "s"), 3, "Scale From Scales", singleWith("Scaling")},
        {VykConstraintParent::Create(mManager, "pc"), 4, "Parent-Child",
         WithBase({{"Constrained object (Child)", "object", "o", D},
                   {"Source (Parent)", "object", "o", D},
                   {"AffectTranslationX", "Bool", "b1", D},
                   {"AffectTranslationY", "Bool", "b1", D},
                   {"AffectTranslationZ", "Bool", "b1", D},
                   {"AffectRotationX", "Bool", "b1", D},
                   {"AffectRotationY", "Bool", "b1", D},
                   {"AffectRotationZ", "Bool", "b1", D},
                   {"AffectScalingX", "Bool", "b0", D},
                   {"AffectScalingY", "Bool", "b0", D},
                   {"AffectScalingZ", "Bool", "b0", D}})},
        {VykConstraintSingleChainIK::Create(mManager, "ik"), 5, "Single Chain IK",
         WithBase({{"First Joint", "object", "o", D},
                   {"End Joint", "object", "o", D},
                   {"Effector", "object", "o", D},
                   {"Pole Vector Object", "object", "o", D},
                   {"SolverType", "Enum", "i0", D},
                   {"PoleVectorType", "Enum", "i0", D},
                   {"EvaluateTSAnim", "Enum", "i0", D},
                   {"PoleVector", "Vector", "v0,1,0", DA},
                   {"Twist", "Number", "n0", DA}})},
        {VykConstraintAim::Create(mManager, "aim"), 6, "Aim",
         WithBase({{"Constrained Object", "object", "o", D},
                   {"Aim At Object", "object", "o", D},
                   {"World Up Object", "object", "o", D},
                   {"WorldUpType", "Enum", "i4", D},
                   {"RotationOffset", "Vector", "v0,0,0", DA},
                   {"WorldUpVector", "Vector", "v0,1,0", DA},
                   {"UpVector", "Vector", "v0,1,0", DA},
                   {"AimVector", "Vector", "v1,0,0", DA},
                   {"AffectX", "Bool", "b1", D},
                   {"AffectY", "Bool", "b1", D},
                   {"AffectZ", "Bool", "b1", D}})},
        {VykConstraintCustom::Create(mManager, "custom"), 8, "Custom", kBase},
    };
    for (const Case& c : cases) {
        // Has to stop the test at once, since the lines below dereference the pointer.
        ASSERT_NE(c.constraint, nullptr) << c.typeName;
        SCOPED_TRACE(c.typeName);
        EXPECT_EQ(c.constraint->GetConstraintType(), c.type);
        EXPECT_STREQ(c.constraint->GetTypeName(), c.typeName);
        EXPECT_EQ(c.constraint->GetConstrainedObject(), nullptr);
        EXPECT_EQ(c.constraint->GetSourceCount(), 0);
        // Asking for index 0 of an empty source list is allowed and gives null.
        EXPECT_EQ(c.constraint->GetSource(0), nullptr);
        ExpectTable(c.constraint, c.rows);
    }
    EXPECT_STREQ(VykConstraint::ClassId.GetObjectNamePrefix(), "Constraint::");
}

TEST_F(VykConstraintTest, WeightsFollowTheSourcesCurrentName)
{
    VykConstraint* constraint = VykConstraint::Create(mManager, "c");
    VykNode* hips = VykNode::Create(mManager, "Hips");
    // With no weight property to read, the answer is the default of 100, for a null object as well
    // as for a node that was never given a weight. Reading creates nothing, as the next check
    // shows.
    EXPECT_EQ(constraint->GetSourceWeight(nullptr), 100.0);
    EXPECT_EQ(constraint->GetSourceWeight(hips), 100.0);
    EXPECT_FALSE(constraint->FindProperty("Hips.Weight").IsValid());
    EXPECT_STREQ(VykConstraint::GetWeightPropertyName(hips).Buffer(), "Hips.Weight");
    EXPECT_STREQ(VykConstraint::GetWeightPropertyName(nullptr).Buffer(), "");

    constraint->SetSourceWeight(hips, 50.0);
    // The second call must overwrite the property made by the first. The count below proves it:
    // three base properties plus one weight make 4, where a duplicate would make 5.
    constraint->SetSourceWeight(hips, 60.0);
    EXPECT_EQ(constraint->GetSourceWeight(hips), 60.0);
    const VykProperty weight = constraint->FindProperty("Hips.Weight");
    ASSERT_TRUE(weight.IsValid());
    EXPECT_STREQ(weight.GetPropertyDataType().GetName(), "Number");
    // Animatable alone, without the defined flag that the properties of the class tables carry.
    EXPECT_EQ(weight.GetFlags(), uint32_t(eVykPropertyAnimatable));
    EXPECT_EQ(DefinedNames(constraint).size(), 4u);

    constraint->SetSourceWeight(nullptr, 5.0);
    EXPECT_EQ(DefinedNames(constraint).size(), 4u);

    // The property keeps the name it was created with. After the rename the lookup is for
    // "Pelvis.Weight", finds nothing and falls back to 100, while "Hips.Weight" with its 60 stays
    // behind on the constraint.
    hips->SetName("Pelvis");
    EXPECT_EQ(constraint->GetSourceWeight(hips), 100.0);
    EXPECT_TRUE(constraint->FindProperty("Hips.Weight").IsValid());
}

TEST_F(VykConstraintTest, ParentSourcesCarryWeightAndOffsetsThatASecondAddResets)
{
    VykConstraintParent* parent = VykConstraintParent::Create(mManager, "pc");
    VykNode* arm = VykNode::Create(mManager, "Arm");
    VykNode* other = VykNode::Create(mManager, "Other");
    // One call connects the node and creates three properties named after it: the weight and the
    // two offsets.
    parent->AddSource(arm, 75.0);
    EXPECT_EQ(parent->GetSourceCount(), 1);
    EXPECT_EQ(parent->GetSource(0), arm);
    EXPECT_EQ(parent->GetSourceWeight(arm), 75.0);
    for (const char* name : {"Arm.Offset T", "Arm.Offset R"}) {
        const VykProperty offset = parent->FindProperty(name);
        ASSERT_TRUE(offset.IsValid()) << name;
        // Both offsets are expected to have the data type "Translation", the rotation offset
        // included.
        EXPECT_STREQ(offset.GetPropertyDataType().GetName(), "Translation");
        EXPECT_EQ(offset.GetFlags(), uint32_t(eVykPropertyAnimatable));
    }
    // The fourth component given here is 0, yet it reads back as 1 below: only x, y and z are
    // kept.
    parent->SetTranslationOffset(arm, VykVector4(1, 2, 3, 0));
    parent->SetRotationOffset(arm, VykVector4(4, 5, 6, 0));
    EXPECT_TRUE(parent->GetTranslationOffset(arm) == VykVector4(1, 2, 3, 1));
    EXPECT_EQ(parent->GetRotationOffset(arm)[2], 6.0);
    EXPECT_EQ(parent->GetTranslationOffset(arm)[3], 1.0);

    // Adding the same node again sets the new weight and puts both offsets back to zero, so
    // offsets have to be set after the last add.
    parent->AddSource(arm, 20.0);
    EXPECT_EQ(parent->GetSourceWeight(arm), 20.0);
    EXPECT_EQ(parent->GetTranslationOffset(arm)[0], 0.0);
    EXPECT_EQ(parent->GetRotationOffset(arm)[2], 0.0);

    // Objects that were never added: neutral answers, nothing created.
    const size_t count = DefinedNames(parent).size();
    parent->SetTranslationOffset(other, VykVector4(1, 1, 1, 1));
    parent->AddSource(nullptr, 10.0);
    EXPECT_EQ(DefinedNames(parent).size(), count);
    EXPECT_EQ(parent->GetTranslationOffset(other)[0], 0.0);
    // The neutral offset is 0, 0, 0 with a fourth component of 1, the same form a stored offset is
    // read in.
    EXPECT_EQ(parent->GetTranslationOffset(nullptr)[3], 1.0);
    EXPECT_FALSE(parent->GetTranslationOffsetProperty(nullptr).IsValid());
    EXPECT_FALSE(parent->GetRotationOffsetProperty(other).IsValid());

    // A rename cuts the node off from its offsets just as it does from its weight: the x of 1 set
    // under the old name can't be reached any more. The source connection is not checked here.
    arm->SetName("Forearm");
    EXPECT_EQ(parent->GetTranslationOffset(arm)[0], 0.0);
    EXPECT_FALSE(parent->GetTranslationOffsetProperty(arm).IsValid());
}

TEST_F(VykConstraintTest, ConstrainedObjectIsReplacedAndNullClearsIt)
{
    VykConstraintPosition* position = VykConstraintPosition::Create(mManager, "p");
    VykNode* a = VykNode::Create(mManager, "a");
    VykNode* b = VykNode::Create(mManager, "b");
    EXPECT_TRUE(position->SetConstrainedObject(a));
    EXPECT_TRUE(position->SetConstrainedObject(b));
    EXPECT_EQ(position->GetConstrainedObject(), b);
    // One connection after two calls shows that b took the place of a instead of being added
    // beside it.
    EXPECT_EQ(position->ConstrainedObject.GetSrcObjectCount(), 1);
    // False here does not mean that nothing happened: the old connection is gone, as the next line
    // shows.
    EXPECT_FALSE(position->SetConstrainedObject(nullptr));
    EXPECT_EQ(position->GetConstrainedObject(), nullptr);

    position->AddSource(a, 30.0);
    // True although b is not a source, and the count stays at 1. The result therefore doesn't tell
    // whether a source was removed; only null gives false.
    EXPECT_TRUE(position->RemoveSource(b));
    EXPECT_EQ(position->GetSourceCount(), 1);
    EXPECT_TRUE(position->RemoveSource(a));
    EXPECT_EQ(position->GetSourceCount(), 0);
    EXPECT_FALSE(position->RemoveSource(nullptr));

    VykConstraintAim* aim = VykConstraintAim::Create(mManager, "aim");
    EXPECT_TRUE(aim->SetWorldUpObject(a));
    EXPECT_EQ(aim->GetWorldUpObject(), a);
    aim->AddSource(b, 40.0);
    // The world up object has a connection of its own: a was set first, yet source 0 is b.
    EXPECT_EQ(aim->GetSource(0), b);
}

TEST_F(VykConstraintTest, PoleVectorObjectsAreNotReportedAsSources)
{
    VykConstraintSingleChainIK* ik = VykConstraintSingleChainIK::Create(mManager, "ik");
    VykNode* pole = VykNode::Create(mManager, "Pole");
    VykNode* joint = VykNode::Create(mManager, "Joint");
    ik->AddPoleVectorObject(pole, 30.0);
    EXPECT_EQ(ik->GetSourceCount(), 0);
    EXPECT_EQ(ik->GetPoleVectorObjectCount(), 1);
    EXPECT_EQ(ik->GetPoleVectorObject(0), pole);
    // An index past the end gives null, just as with the sources.
    EXPECT_EQ(ik->GetPoleVectorObject(1), nullptr);
    EXPECT_EQ(ik->GetPoleVectorObjectWeight(pole), 30.0);
    EXPECT_TRUE(ik->SetFirstJointObject(joint));
    EXPECT_TRUE(ik->SetEndJointObject(joint));
    EXPECT_TRUE(ik->SetEffectorObject(pole));
    EXPECT_EQ(ik->GetFirstJointObject(), joint);
    EXPECT_EQ(ik->GetEndJointObject(), joint);
    EXPECT_EQ(ik->GetEffectorObject(), pole);
    // Joints and effector are links of their own kind, so setting all three still leaves no
    // constrained object.
    EXPECT_EQ(ik->GetConstrainedObject(), nullptr);
}

TEST_F(VykConstraintTest, CopyKeepsWeightAndOffsetPropertiesButNoConnections)
{
    VykConstraintParent* source = VykConstraintParent::Create(mManager, "source");
    VykNode* arm = VykNode::Create(mManager, "Arm");
    source->AddSource(arm, 75.0);
    source->SetConstrainedObject(VykNode::Create(mManager, "child"));
    source->SetTranslationOffset(arm, VykVector4(1, 2, 3, 1));
    VykConstraintParent* copy = VykConstraintParent::Create(mManager, "copy");
    static_cast<VykObject*>(copy)->Copy(*source);
    // The copied properties are named after the arm, so asking the copy about the same node finds
    // them, although the node is not connected to the copy.
    EXPECT_EQ(copy->GetSourceWeight(arm), 75.0);
    EXPECT_EQ(copy->GetTranslationOffset(arm)[1], 2.0);
    EXPECT_TRUE(copy->GetRotationOffsetProperty(arm).IsValid());
    EXPECT_EQ(copy->GetSourceCount(), 0);
    EXPECT_EQ(copy->GetConstrainedObject(), nullptr);
}

TEST_F(VykConstraintTest, ClassRegisteredAtRunTimeIsAPlainConstraint)
{
    // The new class names the plain constraint as its parent and uses its allocator, so objects of
    // it are constraints in all but name.
    const VykClassId id = mManager->RegisterRuntimeClass("Unknown_Kind", VykConstraint::ClassId,
                                                         VykConstraint::Allocate, "Unknown", "Kind");
    ASSERT_TRUE(id.IsValid());
    VykObject* object = VykObject::CreateOfClass(mManager, id, "read");
    ASSERT_NE(object, nullptr);
    // Guards the static_cast below, which makes no check of its own.
    ASSERT_TRUE(object->GetClassId().Is(VykConstraint::ClassId));
    const VykConstraint* constraint = static_cast<const VykConstraint*>(object);
    EXPECT_EQ(constraint->GetConstraintType(), 0);
    ExpectTable(constraint, kBase);
}

} // namespace vyk_constraint_test
