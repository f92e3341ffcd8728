/*
 * Checks how a node's properties stay in step with its pivot sets and limit records. A table
 * written by hand is compared with what new nodes hold, and later tests reuse its names and kinds.
 * Loading carries properties into pivot set 0 and the limit records; writing carries the records
 * back into the properties; the round trips use one node for each direction. Other tests cover
 * what a write stores and announces, changed class values, clones, rotation curve nodes and
 * collected values. An inherit type of 1 stands for a value read from the class, 0 for one the
 * node holds.
 */
#include "vyksdk/scene/nodes/VykNodeProperties.h"

#include "vyksdk/scene/animation/VykAnimCurveNode.h"
#include "vyksdk/scene/animation/VykAnimLayer.h"
#include "vyksdk/scene/animation/VykAnimStack.h"
#include "vyksdk/scene/nodes/VykNode.h"
#include "vyksdk/scene/document/VykScene.h"
#include "vyksdk/kernel/VykEvent.h"
#include "vyksdk/kernel/VykManager.h"
#include "vyksdk/scene/document/VykSceneStartup.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

namespace vyk_node_properties_test {

using P = VykNodeProperty;
using Which = VykPivotVector;

// What a new node must hold, written out independently of the SDK's table.
// kind: 'b' bool, 'i' int/enum, 'n' number, 'v' vector, 'o' object.
struct Expected {
    const char* name;
    const char* dataType;
    char kind;
    // Kinds with a single value use the first slot and leave the others 0; a flag is 1 for true.
    // For an object row nothing here is compared.
    double value[3];
    bool animatable;
};

// The rows stand in the order of the property enum, since the tests turn a row number straight
// into an enum value. A property added to the enum needs its row at the same place here. The names
// are the ones a lookup uses, so the local transforms are written with a space, as in "Lcl
// Translation".
const Expected kExpected[] = {
    {"QuaternionInterpolate", "Enum", 'i', {0}, false},
    {"RotationOffset", "Vector", 'v', {0, 0, 0}, false},
    {"RotationPivot", "Vector", 'v', {0, 0, 0}, false},
    {"ScalingOffset", "Vector", 'v', {0, 0, 0}, false},
    {"ScalingPivot", "Vector", 'v', {0, 0, 0}, false},
    {"TranslationActive", "Bool", 'b', {0}, false},
    {"TranslationMin", "Vector", 'v', {0, 0, 0}, false},
    {"TranslationMax", "Vector", 'v', {0, 0, 0}, false},
    {"TranslationMinX", "Bool", 'b', {0}, false},
    {"TranslationMinY", "Bool", 'b', {0}, false},
    {"TranslationMinZ", "Bool", 'b', {0}, false},
    {"TranslationMaxX", "Bool", 'b', {0}, false},
    {"TranslationMaxY", "Bool", 'b', {0}, false},
    {"TranslationMaxZ", "Bool", 'b', {0}, false},
    {"RotationOrder", "Enum", 'i', {0}, false},
    {"RotationSpaceForLimitOnly", "Bool", 'b', {0}, false},
    {"RotationStiffnessX", "Number", 'n', {0}, false},
    {"RotationStiffnessY", "Number", 'n', {0}, false},
    {"RotationStiffnessZ", "Number", 'n', {0}, false},
    {"AxisLen", "Number", 'n', {10.0}, false},
    {"PreRotation", "Vector", 'v', {0, 0, 0}, false},
    {"PostRotation", "Vector", 'v', {0, 0, 0}, false},
    {"RotationActive", "Bool", 'b', {0}, false},
    {"RotationMin", "Vector", 'v', {0, 0, 0}, false},
    {"RotationMax", "Vector", 'v', {0, 0, 0}, false},
    {"RotationMinX", "Bool", 'b', {0}, false},
    {"RotationMinY", "Bool", 'b', {0}, false},
    {"RotationMinZ", "Bool", 'b', {0}, false},
    {"RotationMaxX", "Bool", 'b', {0}, false},
    {"RotationMaxY", "Bool", 'b', {0}, false},
    {"RotationMaxZ", "Bool", 'b', {0}, false},
    {"InheritType", "Enum", 'i', {0}, false},
    {"ScalingActive", "Bool", 'b', {0}, false},
    {"ScalingMin", "Vector", 'v', {0, 0, 0}, false},
    {"ScalingMax", "Vector", 'v', {1, 1, 1}, false},
    {"ScalingMinX", "Bool", 'b', {0}, false},
    {"ScalingMinY", "Bool", 'b', {0}, false},
    {"ScalingMinZ", "Bool", 'b', {0}, false},
    {"ScalingMaxX", "Bool", 'b', {0}, false},
    {"ScalingMaxY", "Bool", 'b', {0}, false},
    {"ScalingMaxZ", "Bool", 'b', {0}, false},
    {"GeometricTranslation", "Vector", 'v', {0, 0, 0}, false},
    {"GeometricRotation", "Vector", 'v', {0, 0, 0}, false},
    {"GeometricScaling", "Vector", 'v', {1, 1, 1}, false},
    {"MinDampRangeX", "Number", 'n', {0}, false},
    {"MinDampRangeY", "Number", 'n', {0}, false},
    {"MinDampRangeZ", "Number", 'n', {0}, false},
    {"MaxDampRangeX", "Number", 'n', {0}, false},
    {"MaxDampRangeY", "Number", 'n', {0}, false},
    {"MaxDampRangeZ", "Number", 'n', {0}, false},
    {"MinDampStrengthX", "Number", 'n', {0}, false},
    {"MinDampStrengthY", "Number", 'n', {0}, false},
    {"MinDampStrengthZ", "Number", 'n', {0}, false},
    {"MaxDampStrengthX", "Number", 'n', {0}, false},
    {"MaxDampStrengthY", "Number", 'n', {0}, false},
    {"MaxDampStrengthZ", "Number", 'n', {0}, false},
    {"PreferedAngleX", "Number", 'n', {0}, false},
    {"PreferedAngleY", "Number", 'n', {0}, false},
    {"PreferedAngleZ", "Number", 'n', {0}, false},
    {"LookAtProperty", "object", 'o', {0}, false},
    {"UpVectorProperty", "object", 'o', {0}, false},
    {"Show", "Bool", 'b', {1}, false},
    {"NegativePercentShapeSupport", "Bool", 'b', {1}, false},
    {"DefaultAttributeIndex", "Integer", 'i', {-1}, false},
    {"Freeze", "Bool", 'b', {0}, false},
    {"LODBox", "Bool", 'b', {0}, false},
    {"Lcl Translation", "Lcl Translation", 'v', {0, 0, 0}, true},
    {"Lcl Rotation", "Lcl Rotation", 'v', {0, 0, 0}, true},
    {"Lcl Scaling", "Lcl Scaling", 'v', {1, 1, 1}, true},
    {"Visibility", "Visibility", 'n', {1.0}, true},
    {"Visibility Inheritance", "Visibility Inheritance", 'b', {1}, false},
};

// A manager and a few nodes for one test, destroyed at its end.
class VykNodePropertiesTest : public testing::Test
{
protected:
    void SetUp() override { mManager = VykManager::Create(VykSceneKernelRoles()); }
    void TearDown() override { mManager->Destroy(); }

    // Nodes made here belong to the manager and to no scene, and go with the manager unless a test
    // destroys them first.
    VykNode* NewNode(const char* name = "node") { return VykNode::Create(mManager, name); }

    VykManager* mManager = nullptr;
};

void ExpectDefault(const VykProperty& property, const Expected& row)
{
    // Each kind is read through its own getter and compared exactly. An object row must have no
    // source connected, and an unknown letter fails the test instead of passing unchecked.
    switch (row.kind) {
    case 'b': EXPECT_EQ(property.GetBool(), row.value[0] != 0.0); break;
    case 'i': EXPECT_EQ(property.GetInt(), static_cast<int32_t>(row.value[0])); break;
    case 'n': EXPECT_EQ(property.GetDouble(), row.value[0]); break;
    case 'v': {
        const VykDouble3 value = property.GetDouble3();
        for (int axis = 0; axis < 3; ++axis)
            EXPECT_EQ(value[axis], row.value[axis]) << "axis " << axis;
        break;
    }
    case 'o': EXPECT_EQ(property.GetSrcObjectCount(), 0); break;
    default: ADD_FAILURE() << "bad kind";
    }
}

VykDouble3 D3(const VykVector4& v) { return {v.X(), v.Y(), v.Z()}; }

// The fourth component is left out, as the properties hold three numbers. The comparison is exact,
// so a value such as 1e-300 has to arrive unrounded.
void ExpectXYZ(const VykVector4& actual, const VykVector4& expected)
{
    EXPECT_EQ(actual.X(), expected.X());
    EXPECT_EQ(actual.Y(), expected.Y());
    EXPECT_EQ(actual.Z(), expected.Z());
}

void ExpectXYZ(const VykDouble3& actual, const VykVector4& expected)
{
    ExpectXYZ(VykVector4(actual[0], actual[1], actual[2], 0.0), expected);
}

TEST_F(VykNodePropertiesTest, NewNodesHoldAllPropertiesInOrderWithTheirDefaultsTypesAndFlags)
{
    // Stops the build when the number of properties and the number of rows differ, which would
    // make the indexing below run past the table or leave rows out.
    static_assert(sizeof(kExpected) / sizeof(kExpected[0]) == kVykNodePropertyCount);
    // Two nodes, because the first one under a new manager finds no earlier node of its class and
    // the second one does; both have to end up alike.
    VykNode* first = NewNode("first");
    VykNode* second = NewNode("second");
    for (VykNode* node : {first, second}) {
        SCOPED_TRACE(node->GetName());
        const VykNodeProperties& properties = node->GetNodeProperties();
        // The node's own properties come in table order.
        VykProperty child = node->GetRootProperty().GetChild();
        // Index, name lookup and sibling chain are followed side by side: row i has to be the
        // property under enum value i, the one found by its name, and the child at position i of
        // the root property.
        for (int i = 0; i < kVykNodePropertyCount; ++i) {
            const Expected& row = kExpected[i];
            SCOPED_TRACE(row.name);
            const VykProperty& property = properties[static_cast<P>(i)];
            ASSERT_TRUE(property.IsValid());
            EXPECT_EQ(property, node->FindProperty(row.name));
            EXPECT_STREQ(property.GetName(), row.name);
            EXPECT_STREQ(property.GetPropertyDataType().GetName(), row.dataType);
            EXPECT_STREQ(property.GetLabel(false), "");
            ExpectDefault(property, row);
            // Only these four flags are looked at. Each row has to be defined and neither hidden
            // nor kept from saving; the three local transforms and Visibility are the animatable
            // ones.
            const uint32_t flags = property.GetFlags() & (eVykPropertyDefined | eVykPropertyAnimatable |
                                                         eVykPropertyHidden | eVykPropertyNotSavable);
            EXPECT_EQ(flags, row.animatable ? (eVykPropertyDefined | eVykPropertyAnimatable) : eVykPropertyDefined);
            EXPECT_STREQ(VykGetNodePropertyRow(static_cast<P>(i)).name, row.name);
            ASSERT_TRUE(child.IsValid());
            EXPECT_STREQ(child.GetName(), row.name);
            child = child.GetSibling();
        }
    }
    // The second node starts from the class defaults and stores none of its own.
    for (int i = 0; i < kVykNodePropertyCount; ++i) {
        // Object rows are passed over, since they hold a connection and not a value to inherit.
        const VykProperty& property = second->GetNodeProperties()[static_cast<P>(i)];
        if (kExpected[i].kind != 'o') {
            EXPECT_EQ(property.GetValueInheritType(), 1) << kExpected[i].name;
        }
    }
}

TEST_F(VykNodePropertiesTest, EnumPropertiesListTheirValueNamesOnceInOrder)
{
    struct Case {
        P property;
        std::vector<std::string> names;
    };
    const Case cases[] = {
        {P::QuaternionInterpolate, {"OFF", "Classic", "Auto", "Slerp", "Squad"}},
        {P::RotationOrder,
         {"Euler XYZ", "Euler XZY", "Euler YZX", "Euler YXZ", "Euler ZXY", "Euler ZYX", "Spheric XYZ"}},
        {P::InheritType, {"RrSs", "RSrs", "Rrs"}},
    };
    // Makes sure the class already has its enum lists when the second node is made.
    NewNode("first");
    VykNode* node = NewNode("second");
    // Running the definition again adds no name twice.
    node->GetNodeProperties().Define(node, false);
    for (const Case& c : cases) {
        const VykProperty& property = node->GetNodeProperties()[c.property];
        SCOPED_TRACE(property.GetName());
        // The count has to match before the names are indexed. A list added twice would give 10
        // instead of 5 for QuaternionInterpolate.
        ASSERT_EQ(property.GetEnumCount(), static_cast<int>(c.names.size()));
        for (size_t i = 0; i < c.names.size(); ++i)
            EXPECT_STREQ(property.GetEnumValue(static_cast<int>(i)), c.names[i].c_str());
    }
    // An enum value is a position in the list, so 2 selects the third name.
    VykProperty inherit = node->GetNodeProperties()[P::InheritType];
    EXPECT_TRUE(inherit.SetInt(2));
    EXPECT_STREQ(inherit.GetEnumValue(inherit.GetInt()), "Rrs");
}

TEST_F(VykNodePropertiesTest, ForcedDefinitionRestoresDefaultsAndAFoundPropertyKeepsItsValue)
{
    VykNode* node = NewNode();
    VykNodeProperties& properties = node->GetNodeProperties();
    properties[P::AxisLen].Set(3.5);
    properties[P::LclScaling].Set(VykDouble3(2, 2, 2));
    // Without force the definition finds the existing property and keeps 3.5. With force it puts
    // the default back, 10 for the length and 1 for each scaling axis.
    properties.Define(node, false);
    EXPECT_EQ(properties[P::AxisLen].GetDouble(), 3.5);
    properties.Define(node, true);
    EXPECT_EQ(properties[P::AxisLen].GetDouble(), 10.0);
    ExpectXYZ(properties[P::LclScaling].GetDouble3(), {1, 1, 1, 0});

    // An object property defined again loses its target.
    VykNode* target = NewNode("target");
    ASSERT_TRUE(properties[P::LookAtProperty].ConnectSrcObject(target));
    properties.Define(node, true);
    EXPECT_EQ(properties[P::LookAtProperty].GetSrcObjectCount(), 0);
}

// Every pivot-set property goes into set 0 and comes back out of it, through
// the node's own operations.
TEST_F(VykNodePropertiesTest, PivotPropertiesRoundTripThroughPivotSetZero)
{
    using Setter = void (VykNode::*)(int, const VykVector4&);
    using Getter = VykVector4 (*)(const VykNode&, int);
    struct Case {
        P property;
        Setter set;
        // The getters are wrapped in lambdas so that all rows share one plain signature, whatever
        // the member function itself returns.
        Getter get;
        VykVector4 value;
    };
    // GeometricScaling comes twice: (1, 1, 2) differs from its default on one axis only, and (0,
    // 0, 0) makes sure that a zero scaling is kept and not taken for an unset one. The 1e-300 does
    // much the same for an offset that is almost 0.
    const Case cases[] = {
        {P::RotationOffset, &VykNode::SetRotationOffset,
         [](const VykNode& n, int s) { return n.GetRotationOffset(s); }, {1, 2, 3, 0}},
        {P::RotationPivot, &VykNode::SetRotationPivot,
         [](const VykNode& n, int s) { return n.GetRotationPivot(s); }, {-4, 5, 0.25, 0}},
        {P::PreRotation, &VykNode::SetPreRotation,
         [](const VykNode& n, int s) { return n.GetPreRotation(s); }, {10, 20, 30, 0}},
        {P::PostRotation, &VykNode::SetPostRotation,
         [](const VykNode& n, int s) { return n.GetPostRotation(s); }, {0, -90, 0, 0}},
        {P::ScalingOffset, &VykNode::SetScalingOffset,
         [](const VykNode& n, int s) { return n.GetScalingOffset(s); }, {0, 0, 1e-300, 0}},
        {P::ScalingPivot, &VykNode::SetScalingPivot,
         [](const VykNode& n, int s) { return n.GetScalingPivot(s); }, {7, 7, 7, 0}},
        {P::GeometricTranslation, &VykNode::SetGeometricTranslation,
         [](const VykNode& n, int s) { return n.GetGeometricTranslation(s); }, {1, 0, 0, 0}},
        {P::GeometricRotation, &VykNode::SetGeometricRotation,
         [](const VykNode& n, int s) { return n.GetGeometricRotation(s); }, {0, 45, 0, 0}},
        {P::GeometricScaling, &VykNode::SetGeometricScaling,
         [](const VykNode& n, int s) { return n.GetGeometricScaling(s); }, {1, 1, 2, 0}},
        {P::GeometricScaling, &VykNode::SetGeometricScaling,
         [](const VykNode& n, int s) { return n.GetGeometricScaling(s); }, {0, 0, 0, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(VykGetNodePropertyRow(c.property).name);
        // Written: the value set on one node reaches its property ...
        VykNode* write = NewNode("write");
        (write->*c.set)(0, c.value);
        ExpectXYZ(c.get(*write, 0), c.value);
        write->UpdatePropertiesFromPivotsAndLimits();
        ExpectXYZ(write->GetNodeProperties()[c.property].GetDouble3(), c.value);

        // ... and read: that property brings it into a second node's set 0.
        VykNode* read = NewNode("read");
        // The value reaches the second node through its property alone, so what its pivot set
        // holds after the load can only have come from there.
        read->GetNodeProperties()[c.property].Set(write->GetNodeProperties()[c.property].GetDouble3());
        read->UpdatePivotsAndLimitsFromProperties();
        // A single value away from its default has to turn set 0 into a used set.
        EXPECT_FALSE(read->GetPivots().IsUnset(0));
        ExpectXYZ(c.get(*read, 0), c.value);
        // Set 1 is left at its defaults.
        ExpectXYZ(c.get(*read, 1), VykNodePivots::GetDefaultVector(c.property == P::GeometricScaling
                                                                      ? Which::GeometricScaling
                                                                      : Which::RotationOffset));
        read->Destroy();
        write->Destroy();
    }
}

TEST_F(VykNodePropertiesTest, OrderLimitOnlyAndQuaternionPropertiesRoundTrip)
{
    struct Case {
        int32_t order;
        bool limitOnly;
        int32_t mode;
    };
    const Case cases[] = {{3, false, 0}, {6, true, 0}, {0, false, 4}, {5, true, 3}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.order << " " << c.limitOnly << " " << c.mode);
        VykNode* read = NewNode("read");
        VykNodeProperties& properties = read->GetNodeProperties();
        properties[P::RotationOrder].SetInt(c.order);
        properties[P::RotationSpaceForLimitOnly].Set(c.limitOnly);
        properties[P::QuaternionInterpolate].SetInt(c.mode);
        // The mode is handed back for the node's rotation curves.
        EXPECT_EQ(properties.UpdatePivotsAndLimitsFromProperties(read->GetPivots()), c.mode);
        const VykNodePivotSets& pivots = read->GetPivots();
        EXPECT_EQ(pivots.GetRotationOrder(0), c.order);
        // Order 6, the spheric one, is the special case: the pivot set keeps 6 while the transform
        // is given 0. For the row with order 3 both hold 3.
        EXPECT_EQ(pivots.GetTransform().GetRotationOrder().Get(), c.order == 6 ? 0 : c.order);
        EXPECT_EQ(pivots.GetRotationSpaceForLimitOnly(0), c.limitOnly);
        EXPECT_EQ(pivots.GetTransform().GetRotationSpaceForLimitOnly(), c.limitOnly);
        EXPECT_EQ(pivots.GetQuaternionInterpolation(0), c.mode);

        // Starts at -1, which is no rotation order, so a call that left it alone would fail the
        // check.
        int32_t order = -1;
        read->GetRotationOrder(0, order);
        EXPECT_EQ(order, c.order);
        EXPECT_EQ(read->GetRotationSpaceForLimitOnly(0), c.limitOnly);
        EXPECT_EQ(read->GetQuaternionInterpolation(0), c.mode);

        // The opposite direction: the setters act on a new node, and after one write all three
        // values have to be in its properties.
        VykNode* write = NewNode("write");
        write->SetRotationOrder(0, c.order);
        write->SetRotationSpaceForLimitOnly(0, c.limitOnly);
        write->SetQuaternionInterpolation(0, c.mode);
        write->UpdatePropertiesFromPivotsAndLimits();
        EXPECT_EQ(write->GetNodeProperties()[P::RotationOrder].GetInt(), c.order);
        EXPECT_EQ(write->GetNodeProperties()[P::RotationSpaceForLimitOnly].GetBool(), c.limitOnly);
        EXPECT_EQ(write->GetNodeProperties()[P::QuaternionInterpolate].GetInt(), c.mode);
        read->Destroy();
        write->Destroy();
    }
}

TEST_F(VykNodePropertiesTest, ReadingDefaultPivotPropertiesLeavesPivotSetsUnset)
{
    VykNode* node = NewNode();
    // This vector in set 1 is a mark that shows whether the copy into the pivot sets has run: it
    // survives a load that finds nothing to copy and is gone after one that does.
    node->GetPivots().SetVector(1, Which::RotationPivot, {1, 1, 1, 0});
    node->GetNodeProperties().UpdatePivotsAndLimitsFromProperties(node->GetPivots());
    EXPECT_TRUE(node->GetPivots().IsUnset(0));
    EXPECT_FALSE(node->GetPivots().HasRecord(0));
    // Set 1 is only reset when the pivot copy runs.
    ExpectXYZ(node->GetPivots().GetVector(1, Which::RotationPivot), {1, 1, 1, 0});

    // One property away from its default is enough to start the copy. The other pivot properties
    // go along with it, so the geometric scaling arrives as 1 and the mark in set 1 is reset to 0.
    node->GetNodeProperties()[P::RotationOrder].SetInt(3);
    node->GetNodeProperties().UpdatePivotsAndLimitsFromProperties(node->GetPivots());
    EXPECT_TRUE(node->GetPivots().HasRecord(0));
    EXPECT_EQ(node->GetPivots().GetRotationOrder(0), 3);
    ExpectXYZ(node->GetPivots().GetVector(0, Which::GeometricScaling), {1, 1, 1, 0});
    ExpectXYZ(node->GetPivots().GetVector(1, Which::RotationPivot), {0, 0, 0, 0});
}

TEST_F(VykNodePropertiesTest, ALimitOnlyRotationSpaceSurvivesReadingAndWritingANode)
{
    VykNode* node = NewNode();
    VykNodeProperties& properties = node->GetNodeProperties();
    // The flag is the only thing set, with no rotation beside it, so it has to start the load by
    // itself. Otherwise the record would keep false and the write back would clear the property.
    properties[P::RotationSpaceForLimitOnly].Set(true);
    properties.UpdatePivotsAndLimitsFromProperties(node->GetPivots());
    EXPECT_TRUE(node->GetTransform().GetRotationSpaceForLimitOnly());
    properties.UpdatePropertiesFromPivotsAndLimits(node->GetPivots());
    EXPECT_TRUE(properties[P::RotationSpaceForLimitOnly].GetBool());
}

// Every limit property goes into its limit record and comes back out of it.
TEST_F(VykNodePropertiesTest, LimitPropertiesRoundTripThroughTheLimitRecords)
{
    struct Kind {
        const char* prefix;
        // Points at the accessor that returns a writable reference, so that a whole limit record
        // can be replaced by assignment.
        VykLimits& (VykTransform::*limits)();
    };
    const Kind kinds[] = {{"Translation", &VykTransform::GetTranslationLimits},
                          {"Rotation", &VykTransform::GetRotationLimits},
                          {"Scaling", &VykTransform::GetScalingLimits}};
    struct Switch {
        const char* suffix;
        uint8_t bit;
    };
    // Each switch has one bit in the record's mask, from 0x01 for Active up to 0x40 for MaxZ.
    const Switch switches[] = {{"Active", 0x01}, {"MinX", 0x02}, {"MinY", 0x04}, {"MinZ", 0x08},
                               {"MaxX", 0x10},   {"MaxY", 0x20}, {"MaxZ", 0x40}};
    for (const Kind& kind : kinds) {
        for (const Switch& s : switches) {
            const std::string name = std::string(kind.prefix) + s.suffix;
            SCOPED_TRACE(name);
            VykNode* read = NewNode("read");
            ASSERT_TRUE(read->FindProperty(name.c_str()).Set(true));
            read->GetNodeProperties().UpdatePivotsAndLimitsFromProperties(read->GetPivots());
            // The whole mask is compared and not just the one bit. With MinX alone switched on it
            // has to be 0x02, so a switch that landed on another axis, or turned on Active as
            // well, would fail.
            EXPECT_EQ((read->GetTransform().*kind.limits)().GetMask(), s.bit);

            VykNode* write = NewNode("write");
            VykLimits& limits = (write->GetTransform().*kind.limits)();
            // Copies the record without touching the second node's properties, so the flag read
            // below has to come from the write.
            limits = (read->GetTransform().*kind.limits)();
            write->GetNodeProperties().UpdatePropertiesFromPivotsAndLimits(write->GetPivots());
            EXPECT_TRUE(write->FindProperty(name.c_str()).GetBool());
            read->Destroy();
            write->Destroy();
        }
        for (const char* suffix : {"Min", "Max"}) {
            const std::string name = std::string(kind.prefix) + suffix;
            SCOPED_TRACE(name);
            const VykVector4 value(-1.5, 2.5, 100, 0);
            VykNode* read = NewNode("read");
            ASSERT_TRUE(read->FindProperty(name.c_str()).Set(D3(value)));
            read->GetNodeProperties().UpdatePivotsAndLimitsFromProperties(read->GetPivots());
            // Refers into the first node, which therefore has to live until the record has been
            // copied; it is destroyed at the end of the round.
            const VykLimits& limits = (read->GetTransform().*kind.limits)();
            // The second letter tells the two names apart: 'i' in Min, 'a' in Max.
            ExpectXYZ(suffix[1] == 'i' ? limits.GetMin() : limits.GetMax(), value);

            VykNode* write = NewNode("write");
            (write->GetTransform().*kind.limits)() = limits;
            write->GetNodeProperties().UpdatePropertiesFromPivotsAndLimits(write->GetPivots());
            ExpectXYZ(write->FindProperty(name.c_str()).GetDouble3(), value);
            read->Destroy();
            write->Destroy();
        }
    }
}

TEST_F(VykNodePropertiesTest, LimitRecordsAreReloadedOnlyWhenAPropertyDiffers)
{
    VykNode* node = NewNode();
    VykNodeProperties& properties = node->GetNodeProperties();
    // The class default "ScalingMax" (1,1,1) differs from a new record's (0,0,0).
    properties.UpdatePivotsAndLimitsFromProperties(node->GetPivots());
    ExpectXYZ(node->GetScalingLimits().GetMax(), {1, 1, 1, 0});

    // Equal: a change made to the records alone survives.
    node->GetTranslationLimits().SetMinXActive(true);
    // Brings the property into line with the record. It matters again further down, where the
    // records are rebuilt: a switch present in the record alone would be lost there.
    properties[P::TranslationMinX].Set(true);
    node->GetScalingLimits().SetMin({0, 0, 0, 0});
    properties.UpdatePivotsAndLimitsFromProperties(node->GetPivots());
    EXPECT_TRUE(node->GetTranslationLimits().GetMinXActive());

    // One switch differs: all three records are rebuilt from the properties.
    node->GetTranslationLimits().SetMax({9, 9, 9, 0});
    // Keeps property and record equal at 9, so the rebuild brings back the same maximum. With the
    // property still at 0 the last check would read 0.
    properties[P::TranslationMax].Set(VykDouble3(9, 9, 9));
    node->GetScalingLimits().SetActive(false);
    // This switch and the scaling flag below are set in the properties only, and these differences
    // are what start the reload.
    properties[P::RotationMaxY].Set(true);
    properties[P::ScalingActive].Set(true);
    properties.UpdatePivotsAndLimitsFromProperties(node->GetPivots());
    EXPECT_TRUE(node->GetRotationLimits().GetMaxYActive());
    EXPECT_TRUE(node->GetScalingLimits().GetActive());
    EXPECT_TRUE(node->GetTranslationLimits().GetMinXActive());
    ExpectXYZ(node->GetTranslationLimits().GetMax(), {9, 9, 9, 0});
}

// The names of the properties a node's listener heard change, in order.
void HearChange(const VykObjectPropertyChanged* event, void* heard)
{
    // The second argument is the pointer given when the handler was made, here a vector of names
    // that has to stay alive as long as the node can announce changes.
    static_cast<std::vector<std::string>*>(heard)->push_back(event->mProperty.GetName());
}

// Writing the records into the properties stores only what differs: a
// default that the node reads from its class stays inherited and unheard,
// whatever the node or its class held before.
TEST_F(VykNodePropertiesTest, WritingRecordsStoresAndAnnouncesOnlyValuesThatDiffer)
{
    struct Case {
        const char* what;
        // Runs before the listener is attached, so changes made while preparing are not heard.
        void (*prepare)(VykNode* node);
        // Properties heard, in order, each then holding its own value.
        std::vector<std::string> heard;
        // The value one property reads after the write.
        const char* checked;
        VykVector4 value;
    };
    const Case cases[] = {
        {"a new node", [](VykNode*) {}, {}, "RotationOffset", {0, 0, 0, 0}},
        {"limits and a pivot set in the records",
         [](VykNode* node) {
             // Limits are changed in the records directly here, unlike with the node's
             // SetRotationActive, which writes the property as well. The names expected below
             // follow the table and not the order of these calls: the pivot first, then the
             // translation minimum, then the rotation flag.
             node->GetRotationLimits().SetActive(true);
             node->GetTranslationLimits().SetMin({1, 2, 3, 0});
             node->SetRotationPivot(0, {4, 5, 6, 0});
         },
         {"RotationPivot", "TranslationMin", "RotationActive"},
         "TranslationMin",
         {1, 2, 3, 0}},
        {"an own value back at the record's default",
         [](VykNode* node) { node->GetNodeProperties()[P::ScalingPivot].Set(VykDouble3(7, 8, 9)); },
         {"ScalingPivot"},
         "ScalingPivot",
         {0, 0, 0, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        VykNode* node = NewNode();
        c.prepare(node);
        std::vector<std::string> heard;
        node->GetListeners().Add(new VykFuncEventHandler<VykObjectPropertyChanged>(HearChange, &heard));
        node->UpdatePropertiesFromPivotsAndLimits();
        EXPECT_EQ(heard, c.heard);
        ExpectXYZ(node->FindProperty(c.checked).GetDouble3(), c.value);
        const VykNodeProperties& properties = node->GetNodeProperties();
        for (int row = 0; row < kVykNodePropertyCount; ++row) {
            const VykProperty& property = properties[static_cast<P>(row)];
            const bool written = std::find(c.heard.begin(), c.heard.end(), kExpected[row].name) != c.heard.end();
            // ScalingPivot is written back to the value the class holds too, so whether the node
            // then keeps it as its own is not asked here.
            const bool ownValueBack = std::string(kExpected[row].name) == "ScalingPivot";
            // Rows from LookAtProperty onwards are neither pivots nor limits, so the inherit check
            // stops before them.
            if (row < static_cast<int>(P::LookAtProperty) && !written) {
                EXPECT_EQ(property.GetValueInheritType(), 1) << kExpected[row].name;
            }
            if (written && !ownValueBack) {
                EXPECT_EQ(property.GetValueInheritType(), 0) << kExpected[row].name;
            }
        }
        // The node goes before the list leaves its scope, since the handler points at that list.
        node->Destroy();
    }
}

// Each row of the node as text: its value and whether the node holds it.
std::vector<std::string> RowStates(VykNode* node)
{
    // A row reads like "RotationOrder 3.000000 inherits 0", so two nodes can be compared as plain
    // lists and a failure shows the row by name. Numbers carry six decimals. Object rows give just
    // their name and inherit type.
    std::vector<std::string> states;
    const VykNodeProperties& properties = node->GetNodeProperties();
    for (int row = 0; row < kVykNodePropertyCount; ++row) {
        const VykProperty& property = properties[static_cast<P>(row)];
        std::string state = kExpected[row].name;
        if (kExpected[row].kind == 'v') {
            const VykDouble3 v = property.GetDouble3();
            state += " " + std::to_string(v[0]) + " " + std::to_string(v[1]) + " " + std::to_string(v[2]);
        } else if (kExpected[row].kind != 'o') {
            state += " " + std::to_string(property.GetDouble());
        }
        states.push_back(state + " inherits " + std::to_string(property.GetValueInheritType()));
    }
    return states;
}

// A node no one listens to skips the writes it would only announce, yet
// ends each write of its records holding what a listened node holds.
TEST_F(VykNodePropertiesTest, AnUnheardNodeEndsWritingItsRecordsAsAHeardOneDoes)
{
    struct Case {
        const char* what;
        void (*prepare)(VykNode* node);
        const char* checked;
        // A property with a single number is compared through the first component, the others
        // being 0.
        VykVector4 value;
        int inheritType;
    };
    // Two cases start from an own value that the write has to drop: ScalingPivot set to the 0 its
    // class holds anyway, and RotationOrder 3 where the record says 0. Both end up inheriting.
    // Values that differ from the class, such as a ScalingMax of 2 against 1, stay with the node.
    const Case cases[] = {
        {"rotation active through the node", [](VykNode* node) { node->SetRotationActive(true); },
         "RotationActive", {1, 0, 0, 0}, 0},
        {"an own value at the default the class holds",
         [](VykNode* node) { node->GetNodeProperties()[P::ScalingPivot].Set(VykDouble3(0, 0, 0), false); },
         "ScalingPivot", {0, 0, 0, 0}, 1},
        {"an own value the record does not hold",
         [](VykNode* node) { node->GetNodeProperties()[P::RotationOrder].SetInt(3); }, "RotationOrder",
         {0, 0, 0, 0}, 1},
        {"pivots and limits away from their defaults",
         [](VykNode* node) {
             node->SetRotationPivot(0, {4, 5, 6, 0});
             node->GetScalingLimits().SetMax({2, 2, 2, 0});
             node->GetTranslationLimits().SetMinXActive(true);
         },
         "ScalingMax", {2, 2, 2, 0}, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        VykNode* heard = NewNode("heard");
        VykNode* unheard = NewNode("unheard");
        std::vector<std::string> names;
        heard->GetListeners().Add(new VykFuncEventHandler<VykObjectPropertyChanged>(HearChange, &names));
        for (VykNode* node : {heard, unheard})
            c.prepare(node);
        // The second pass starts from what the first one left, so a difference that shows up only
        // on a repeated write is caught too.
        for (int pass = 0; pass < 2; ++pass) {
            heard->UpdatePropertiesFromPivotsAndLimits();
            unheard->UpdatePropertiesFromPivotsAndLimits();
            // All rows are compared and not just the checked one, so a skipped write may not leave
            // another property different.
            EXPECT_EQ(RowStates(unheard), RowStates(heard)) << "pass " << pass;
        }
        const VykProperty checked = unheard->FindProperty(c.checked);
        ExpectXYZ(checked.GetPropertyType() == eVykDouble3
                      ? VykVector4(checked.GetDouble3()[0], checked.GetDouble3()[1], checked.GetDouble3()[2], 0)
                      : VykVector4(checked.GetDouble(), 0, 0, 0),
                  c.value);
        EXPECT_EQ(checked.GetValueInheritType(), c.inheritType);
        heard->Destroy();
        unheard->Destroy();
    }
}

// A node as made, since written only through the setters that write their
// property too and through other properties, is told in sync when its class
// holds the defaults and no one hears it; writing its records then leaves it
// as it is.
TEST_F(VykNodePropertiesTest, ANewNodeToldInSyncIsLeftAsItIsByWritingItsRecords)
{
    struct Case {
        const char* what;
        // The list is handed over for the one case that attaches a listener; the others ignore it.
        void (*prepare)(VykNode* node, std::vector<std::string>* heard);
        bool inSync;
    };
    const Case cases[] = {
        {"as made", [](VykNode*, std::vector<std::string>*) {}, true},
        {"rotation switched on, inherit type and translation set",
         [](VykNode* node, std::vector<std::string>*) {
             // The first two setters keep property and record in step, and a local translation is
             // neither pivot nor limit, so none of the three gives the write anything to do.
             node->SetRotationActive(true);
             node->SetInheritType(1);
             node->GetNodeProperties()[P::LclTranslation].Set(VykDouble3(1, 2, 3), false);
         },
         true},
        {"rotation switched on and off", [](VykNode* node, std::vector<std::string>*) {
             // Property and record go on and off together, so the node has to count as in sync at
             // the end, whatever the flag was in between.
             node->SetRotationActive(true);
             node->SetRotationActive(false);
         },
         true},
        {"heard",
         [](VykNode* node, std::vector<std::string>* heard) {
             node->GetListeners().Add(new VykFuncEventHandler<VykObjectPropertyChanged>(HearChange, heard));
         },
         false},
        // Last: the class keeps the value for the nodes made after.
        {"a class value away from its default",
         [](VykNode* node, std::vector<std::string>*) {
             ASSERT_TRUE(node->GetClassRootProperty().Find("RotationOrder").SetInt(2));
         },
         false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        VykNode* node = NewNode();
        std::vector<std::string> heard;
        c.prepare(node, &heard);
        EXPECT_EQ(node->IsNewNodeInSyncWithPivotsAndLimits(), c.inSync);
        if (c.inSync) {
            // Being in sync has to mean that the write changes neither a value nor whether the
            // node holds it; the row texts show both.
            const std::vector<std::string> before = RowStates(node);
            node->UpdatePropertiesFromPivotsAndLimits();
            EXPECT_EQ(RowStates(node), before);
        }
        node->Destroy();
    }
}

// A class whose value is not the table's default gets the record's value
// written into its nodes, also right after nodes that read the old class value.
TEST_F(VykNodePropertiesTest, WritingRecordsFollowsAChangedClassValue)
{
    VykNode* before = NewNode("before");
    // Writes once while the class still holds 0, so that anything remembered from this write would
    // be out of date once the class has changed.
    before->UpdatePropertiesFromPivotsAndLimits();
    EXPECT_EQ(before->GetNodeProperties()[P::RotationOffset].GetValueInheritType(), 1);

    ASSERT_TRUE(before->GetClassRootProperty().Find("RotationOffset").Set(VykDouble3(7, 7, 7)));
    for (VykNode* node : {before, NewNode("after")}) {
        SCOPED_TRACE(node->GetName());
        node->UpdatePropertiesFromPivotsAndLimits();
        // The record says 0 and the class now says 7, so an inherited value would read 7. The node
        // has to hold a 0 of its own.
        const VykProperty& offset = node->GetNodeProperties()[P::RotationOffset];
        ExpectXYZ(offset.GetDouble3(), {0, 0, 0, 0});
        EXPECT_EQ(offset.GetValueInheritType(), 0);
    }
}

// A node cloned after its limits and pivots changed carries them, in its
// records and, once written, in its properties.
TEST_F(VykNodePropertiesTest, AClonedNodeCarriesLimitsAndPivotsChangedBeforeTheClone)
{
    VykNode* source = NewNode("source");
    // The limit records are changed here without a write to the properties, so the clone has to
    // take over the records themselves; copied properties alone would not bring these values
    // along.
    source->GetTranslationLimits().SetMinActive(false, true, false);
    source->GetTranslationLimits().SetMin({-5, -6, -7, 0});
    source->SetRotationActive(true);
    source->GetScalingLimits().SetMax({3, 3, 3, 0});
    source->SetScalingPivot(0, {1, 2, 3, 0});

    VykNode* clone = static_cast<VykNode*>(source->Clone(0));
    ASSERT_NE(clone, nullptr);
    // Later changes of the source stay the source's.
    source->GetTranslationLimits().SetMin({0, 0, 0, 0});
    source->SetScalingPivot(0, {0, 0, 0, 0});

    EXPECT_TRUE(clone->GetTranslationLimits().GetMinYActive());
    ExpectXYZ(clone->GetTranslationLimits().GetMin(), {-5, -6, -7, 0});
    EXPECT_TRUE(clone->GetRotationLimits().GetActive());
    ExpectXYZ(clone->GetScalingLimits().GetMax(), {3, 3, 3, 0});
    ExpectXYZ(clone->GetTransform().GetScalingPivot(), {1, 2, 3, 0});
    // The clone's properties are checked only after this write, which brings its records into
    // them.
    clone->UpdatePropertiesFromPivotsAndLimits();
    const VykNodeProperties& properties = clone->GetNodeProperties();
    EXPECT_TRUE(properties[P::TranslationMinY].GetBool());
    ExpectXYZ(properties[P::TranslationMin].GetDouble3(), {-5, -6, -7, 0});
    EXPECT_TRUE(properties[P::RotationActive].GetBool());
    ExpectXYZ(properties[P::ScalingMax].GetDouble3(), {3, 3, 3, 0});
    ExpectXYZ(properties[P::ScalingPivot].GetDouble3(), {1, 2, 3, 0});
}

TEST_F(VykNodePropertiesTest, NodeTriplesWriteAndReadTheirThreeNumberProperties)
{
    struct Case {
        void (VykNode::*set)(const VykVector4&);
        VykVector4 (VykNode::*get)() const;
        const char* prefix;
    };
    const Case cases[] = {
        {&VykNode::SetRotationStiffness, &VykNode::GetRotationStiffness, "RotationStiffness"},
        {&VykNode::SetMinDampRange, &VykNode::GetMinDampRange, "MinDampRange"},
        {&VykNode::SetMaxDampRange, &VykNode::GetMaxDampRange, "MaxDampRange"},
        {&VykNode::SetMinDampStrength, &VykNode::GetMinDampStrength, "MinDampStrength"},
        {&VykNode::SetMaxDampStrength, &VykNode::GetMaxDampStrength, "MaxDampStrength"},
        {&VykNode::SetPreferedAngle, &VykNode::GetPreferedAngle, "PreferedAngle"},
    };
    VykNode* node = NewNode();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.prefix);
        (node->*c.set)({1.25, -2, 3e10, 0});
        const std::string name = c.prefix;
        EXPECT_EQ(node->FindProperty((name + "X").c_str()).GetDouble(), 1.25);
        EXPECT_EQ(node->FindProperty((name + "Y").c_str()).GetDouble(), -2.0);
        // 3e10 has no exact float form, so this equality also shows that the number is kept in
        // double precision.
        EXPECT_EQ(node->FindProperty((name + "Z").c_str()).GetDouble(), 3e10);
        // Changes one number through its property alone. The getter then has to return 7 for Y,
        // which shows that the triple is put together from the properties and not from a copy made
        // by the setter.
        node->FindProperty((name + "Y").c_str()).Set(7.0);
        ExpectXYZ((node->*c.get)(), {1.25, 7, 3e10, 0});
    }
}

TEST_F(VykNodePropertiesTest, QuaternionModeAndRotationActiveReachBothPropertyAndRecord)
{
    VykNode* node = NewNode();
    VykNodeProperties& properties = node->GetNodeProperties();
    // The property stands for set 0 only, so a mode given to set 1 stays out of it, while the node
    // still returns it for set 1.
    node->SetQuaternionInterpolation(1, 2);
    EXPECT_EQ(properties[P::QuaternionInterpolate].GetInt(), 0);
    EXPECT_EQ(node->GetQuaternionInterpolation(1), 2);
    node->SetQuaternionInterpolation(0, 3);
    EXPECT_EQ(properties[P::QuaternionInterpolate].GetInt(), 3);
    EXPECT_EQ(node->GetQuaternionInterpolation(0), 3);

    node->SetRotationActive(true);
    EXPECT_TRUE(node->GetRotationLimits().GetActive());
    EXPECT_TRUE(node->GetRotationActive());
    // This setter touches the property alone. GetRotationActive follows the property and turns
    // false, while the limit record stays active.
    node->SetRotationActiveProperty(false);
    EXPECT_FALSE(node->GetRotationActive());
    EXPECT_TRUE(node->GetRotationLimits().GetActive());
}

TEST_F(VykNodePropertiesTest, ReadQuaternionModeReachesTheRotationCurveNodeOfEveryStack)
{
    VykScene* scene = VykScene::Create(mManager, "scene");
    VykNode* node = VykNode::Create(scene, "node");
    VykProperty rotation = node->GetNodeProperties()[P::LclRotation];
    VykAnimStack* stacks[2] = {};
    VykAnimCurveNode* curveNodes[2] = {};
    for (int i = 0; i < 2; ++i) {
        stacks[i] = VykAnimStack::Create(scene, "take");
        // Each stack gets a base layer and a curve node on the same rotation property, so one load
        // has to reach both stacks.
        curveNodes[i] = VykAnimLayer::Create(stacks[i], "base")->CreateCurveNode(rotation);
        ASSERT_NE(curveNodes[i], nullptr);
    }
    // A curve node in a later layer is not the stack's.
    VykAnimLayer* second = VykAnimLayer::Create(stacks[0], "second");
    VykAnimCurveNode* secondLayer = second->CreateCurveNode(rotation);
    ASSERT_NE(secondLayer, nullptr);

    struct Case {
        int32_t mode;
        uint16_t expected;
    };
    // Mode 0 leaves the curve nodes alone; modes above 4 are refused by them.
    const Case cases[] = {{3, 3}, {0, 3}, {4, 4}, {7, 4}, {1, 1}};
    // The same curve nodes go through all rows, so the order of the rows matters: after mode 3,
    // mode 0 still expects 3, and after mode 4 the refused 7 still expects 4.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.mode);
        node->GetNodeProperties()[P::QuaternionInterpolate].SetInt(c.mode);
        // The property itself accepts 7; the refusal happens at the curve nodes.
        ASSERT_EQ(node->GetNodeProperties()[P::QuaternionInterpolate].GetInt(), c.mode);
        node->UpdatePivotsAndLimitsFromProperties();
        for (VykAnimCurveNode* curveNode : curveNodes)
            EXPECT_EQ(curveNode->GetQuaternionInterpolation(), c.expected);
        EXPECT_EQ(secondLayer->GetQuaternionInterpolation(), 0);
    }

    // A node outside any scene only updates its pivot set.
    VykNode* loose = NewNode("loose");
    loose->GetNodeProperties()[P::QuaternionInterpolate].SetInt(2);
    loose->UpdatePivotsAndLimitsFromProperties();
    EXPECT_EQ(loose->GetQuaternionInterpolation(0), 2);
}

// The values handed to a writer are those the node's properties read, row
// by row, for rows the node holds a value of its own for and rows it reads
// from its class, before and after the class changes its value.
TEST_F(VykNodePropertiesTest, CollectedValuesFollowTheNodeAndItsClass)
{
    // Holds three values of its own, a vector, a flag and an enum, so the later class changes to
    // ScalingMax and RotationOrder must not show in it.
    VykNode* owning = NewNode("owning");
    ASSERT_TRUE(owning->FindProperty("ScalingMax").Set(VykDouble3(2, 3, 4)));
    ASSERT_TRUE(owning->FindProperty("RotationMinX").Set(true));
    ASSERT_TRUE(owning->FindProperty("RotationOrder").SetInt(4));
    struct Step {
        const char* what;
        const char* property;
        VykDouble3 vector;
        // Carries the new class value for a flag or an enum; a vector property uses the field
        // above instead.
        int32_t integer;
    };
    // The class changes add up from step to step: in the last one the class holds the moved pivot,
    // the scaling maximum of 5, rotation order 2 and the switched-on limit together.
    const Step steps[] = {{"as defined", nullptr, {}, 0},
                          {"the class pivot moved", "RotationPivot", {7, 8, 9}, 0},
                          {"the class scaling maximum changed", "ScalingMax", {5, 5, 5}, 0},
                          {"the class rotation order changed", "RotationOrder", {}, 2},
                          {"the class limit switched on", "TranslationActive", {}, 1}};
    for (const Step& step : steps) {
        SCOPED_TRACE(step.what);
        if (step.property) {
            VykProperty classProperty = owning->GetClassRootProperty().Find(step.property);
            ASSERT_TRUE(classProperty.IsValid());
            // The type picks both the setter and which of the two value fields of the step is
            // used.
            const int type = classProperty.GetPropertyType();
            ASSERT_TRUE(type == eVykDouble3 ? classProperty.Set(step.vector)
                        : type == eVykBool  ? classProperty.Set(step.integer != 0)
                                            : classProperty.SetInt(step.integer));
        }
        // A fresh node in each step reads the class as it now stands, while the other mixes own
        // and class values. In the third step ScalingMax is (5, 5, 5) for the fresh node and still
        // (2, 3, 4) for the owning one.
        for (VykNode* node : {NewNode("fresh"), owning}) {
            std::vector<std::pair<VykProperty, VykDouble3>> values;
            node->GetNodeProperties().CollectPivotAndLimitValues(node->GetPivots(), values);
            // The count agrees with nine pivot vectors, the rotation order, the limit-only flag,
            // the quaternion mode and nine limit properties for each of translation, rotation and
            // scaling: 9 + 3 + 27 = 39. It is the same for both nodes, so inherited values are
            // collected as well.
            EXPECT_EQ(values.size(), 39u);
            for (const auto& [property, value] : values) {
                SCOPED_TRACE(property.GetName());
                // Each value comes as three numbers, whatever the type. A flag arrives as 1 or 0
                // and an enum as its index, both in the first number.
                switch (property.GetPropertyType()) {
                case eVykDouble3: {
                    const VykDouble3 held = property.GetDouble3();
                    for (int axis = 0; axis < 3; ++axis)
                        EXPECT_EQ(value[axis], held[axis]) << "axis " << axis;
                    break;
                }
                case eVykBool: EXPECT_EQ(value[0], property.GetBool() ? 1.0 : 0.0); break;
                default: EXPECT_EQ(value[0], property.GetInt()); break;
                }
            }
        }
    }
}

} // namespace vyk_node_properties_test
