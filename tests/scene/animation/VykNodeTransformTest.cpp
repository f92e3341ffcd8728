#include "vyksdk/scene/animation/VykNodeTransform.h"

#include <gtest/gtest.h>

#include <cstring>
#include <limits>
#include <utility>

namespace vyk_node_transform_test {

using Which = VykPivotVector;

const double kNaN = std::numeric_limits<double>::quiet_NaN();

void ExpectXYZ(const VykVector4& actual, double x, double y, double z)
{
    EXPECT_EQ(actual.X(), x);
    EXPECT_EQ(actual.Y(), y);
    EXPECT_EQ(actual.Z(), z);
}

// The matrix the transform must hold for Euler XYZ angles (degrees).
VykAffineMatrix RotationOf(const VykVector4& angles)
{
    VykAffineMatrix matrix;
    matrix.SetRotationEulerXYZ(angles);
    return matrix;
}


TEST(VykNodeTransformTest, NewNodeHasTwoUnsetSetsWithoutRecordsAndDefaultValues)
{
    VykNodePivotSets pivots;
    for (int set = 0; set < 2; ++set) {
        SCOPED_TRACE(set);
        EXPECT_TRUE(pivots.IsUnset(set));
        EXPECT_FALSE(pivots.HasRecord(set));
        EXPECT_EQ(pivots.GetPivotState(set), eVykPivotReference);
        EXPECT_EQ(pivots.GetRotationOrder(set), 0);
        EXPECT_FALSE(pivots.GetRotationSpaceForLimitOnly(set));
        EXPECT_EQ(pivots.GetQuaternionInterpolation(set), 0);
        ExpectXYZ(pivots.GetVectorReference(set, Which::RotationOffset), 0, 0, 0);
        ExpectXYZ(pivots.GetVector(set, Which::GeometricScaling), 1, 1, 1);
        ExpectXYZ(pivots.GetVector(set, Which::GeometricRotation), 0, 0, 0);
        // Fetching an unset set hands out the shared record and allocates nothing.
        EXPECT_EQ(&pivots.GetPivotSet(set), &VykGetDefaultNodePivots());
        EXPECT_FALSE(pivots.HasRecord(set));
    }
    const VykTransform& transform = pivots.GetTransform();
    EXPECT_EQ(transform.GetFlags(), 0);
    EXPECT_EQ(transform.GetRotationSpace().GetFlags(), 0);
    EXPECT_EQ(transform.GetInheritType(), eVykInheritRrSs);
    EXPECT_EQ(transform.GetRotationOrder().Get(), 0);
    EXPECT_TRUE(transform.GetRotationSpace().GetPreRotationMatrix().IsIdentity(0.0));
    EXPECT_TRUE(transform.GetRotationSpace().GetPostRotationMatrix().IsIdentity(0.0));
    EXPECT_EQ(transform.GetRotationLimits().GetMask(), 0);
}

TEST(VykNodeTransformTest, AllocatesAPivotSetOnlyForANonDefaultStore)
{
    struct Case {
        Which which;
        VykVector4 value;
        bool allocates;
    };
    const Case cases[] = {
        {Which::RotationPivot, {0, 0, 0, 0}, false},
        {Which::RotationPivot, {0, 0, 0, 7}, false}, // w takes no part
        {Which::RotationPivot, {0, 0, 1e-300, 0}, true},
        {Which::RotationOffset, {0, kNaN, 0, 0}, true},
        {Which::PreRotation, {-0.0, 0, 0, 0}, false},
        {Which::GeometricScaling, {1, 1, 1, 0}, false},
        {Which::GeometricScaling, {0, 0, 0, 0}, true},
        {Which::GeometricTranslation, {1, 1, 1, 0}, true},
        {Which::ScalingPivot, {0, 2, 0, 0}, true},
    };
    for (const Case& c : cases) {
        for (int set = 0; set < 2; ++set) {
            SCOPED_TRACE(testing::Message() << "member " << static_cast<int>(c.which) << " set " << set
                                            << " value " << c.value.X() << "," << c.value.Y() << ","
                                            << c.value.Z());
            VykNodePivotSets pivots;
            pivots.SetVector(set, c.which, c.value);
            EXPECT_EQ(pivots.HasRecord(set), c.allocates);
            EXPECT_EQ(pivots.IsUnset(set), !c.allocates);
            EXPECT_FALSE(pivots.HasRecord(1 - set));
            if (c.allocates) {
                const VykVector4* stored = pivots.GetPivotSet(set).GetVector(c.which);
                ASSERT_NE(stored, nullptr);
                EXPECT_EQ(std::memcmp(stored, &c.value, sizeof(VykVector4)), 0);
            }
        }
    }
}

TEST(VykNodeTransformTest, AUsedSetKeepsLaterDefaultValues)
{
    VykNodePivotSets pivots;
    pivots.SetVector(1, Which::RotationPivot, {1, 2, 3, 0});
    pivots.SetVector(1, Which::GeometricScaling, {1, 1, 1, 0});
    pivots.SetVector(1, Which::RotationPivot, {0, 0, 0, 0});
    ASSERT_NE(pivots.GetPivotSet(1).GetVector(Which::GeometricScaling), nullptr);
    ExpectXYZ(pivots.GetVectorReference(1, Which::RotationPivot), 0, 0, 0);
    EXPECT_NE(pivots.GetPivotSet(1).GetVector(Which::RotationPivot), nullptr);
    // The offset and pivot getters hand out the stored vector itself.
    EXPECT_EQ(&pivots.GetVectorReference(1, Which::RotationPivot), pivots.GetPivotSet(1).GetVector(Which::RotationPivot));
}

TEST(VykNodeTransformTest, SetZeroFollowsIntoTheTransformAndSetOneOnlyWhenLoaded)
{
    struct Case {
        Which which;
        uint8_t flag;        // VykTransform flag bit
        uint8_t spaceFlag;   // rotation-space flag bit
    };
    const Case cases[] = {
        {Which::RotationOffset, 0x01, 0}, {Which::RotationPivot, 0x02, 0}, {Which::ScalingOffset, 0x04, 0},
        {Which::ScalingPivot, 0x08, 0},   {Which::PreRotation, 0, 0x01},  {Which::PostRotation, 0, 0x02},
        {Which::GeometricTranslation, 0, 0}, {Which::GeometricRotation, 0, 0}, {Which::GeometricScaling, 0, 0},
    };
    const VykVector4 value(10, 20, 30, 0);
    for (const Case& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.which));
        VykNodePivotSets pivots;
        const VykTransform& transform = pivots.GetTransform();

        pivots.SetVector(1, c.which, value);
        EXPECT_EQ(transform.GetFlags(), 0);
        EXPECT_EQ(transform.GetRotationSpace().GetFlags(), 0);

        pivots.LoadPivotSet(1);
        EXPECT_EQ(transform.GetFlags(), c.flag);
        EXPECT_EQ(transform.GetRotationSpace().GetFlags(), c.spaceFlag);
        if (c.which == Which::PreRotation) {
            EXPECT_EQ(transform.GetRotationSpace().GetPreRotationMatrix(), RotationOf(value));
        }
        if (c.which == Which::PostRotation) {
            EXPECT_EQ(transform.GetRotationSpace().GetPostRotationMatrix(), RotationOf(value));
        }

        pivots.LoadPivotSet(0);
        EXPECT_EQ(transform.GetFlags(), 0);
        EXPECT_EQ(transform.GetRotationSpace().GetFlags(), 0);
        EXPECT_TRUE(transform.GetRotationSpace().GetPreRotationMatrix().IsIdentity(1e-12));

        pivots.SetVector(0, c.which, value);
        EXPECT_EQ(transform.GetFlags(), c.flag);
        EXPECT_EQ(transform.GetRotationSpace().GetFlags(), c.spaceFlag);
        // A default store into the still-used set clears the bit again.
        pivots.SetVector(0, c.which, VykNodePivots::GetDefaultVector(c.which));
        EXPECT_EQ(transform.GetFlags(), 0);
        EXPECT_EQ(transform.GetRotationSpace().GetFlags(), 0);
    }
}

TEST(VykNodeTransformTest, DefaultStoresIntoAnUnsetSetZeroStillReachTheTransform)
{
    VykNodePivotSets pivots;
    VykTransform& transform = pivots.GetTransform();
    transform.SetRotationPivot({5, 0, 0, 0});
    transform.SetPostRotation({0, 90, 0, 0});
    pivots.SetVector(0, Which::RotationPivot, {0, 0, 0, 0});
    pivots.SetVector(0, Which::PostRotation, {0, 0, 0, 0});
    EXPECT_FALSE(pivots.HasRecord(0));
    EXPECT_FALSE(transform.HasRotationPivot());
    EXPECT_FALSE(transform.HasPostRotation());
    EXPECT_TRUE(transform.GetRotationSpace().GetPostRotationMatrix().IsIdentity(1e-12));
}

TEST(VykNodeTransformTest, TransformVectorBitsFollowTheValue)
{
    struct Case {
        VykVector4 value;
        bool nonZero;
    };
    const Case cases[] = {
        {{0, 0, 0, 1}, false}, {{-0.0, 0, 0, 0}, false}, {{0, 0, 1e-300, 0}, true},
        {{kNaN, 0, 0, 0}, true}, {{0, -3, 0, 0}, true},
    };
    for (const Case& c : cases) {
        VykTransform transform;
        transform.SetScalingPivot({9, 9, 9, 0});
        transform.SetScalingPivot(c.value);
        EXPECT_EQ(transform.HasScalingPivot(), c.nonZero) << c.value.X() << "," << c.value.Y() << "," << c.value.Z();
        EXPECT_EQ(transform.GetFlags(), c.nonZero ? 0x08 : 0x00);
        EXPECT_EQ(std::memcmp(&transform.GetScalingPivot(), &c.value, sizeof(VykVector4)), 0);
    }
}

TEST(VykNodeTransformTest, PreRotationMatrixKeepsTheTranslationRowAndIgnoresTheOrder)
{
    VykTransform transform;
    transform.GetRotationOrder().Set(eVykEulerZYX);
    transform.SetPreRotation({30, 45, 60, 0});
    const VykAffineMatrix matrix = transform.GetRotationSpace().GetPreRotationMatrix();
    EXPECT_EQ(matrix, RotationOf({30, 45, 60, 0}));
    EXPECT_EQ(matrix.GetRow(3).W(), 1.0);
    EXPECT_TRUE(transform.HasPreRotation());
    EXPECT_FALSE(transform.HasPostRotation());
}

TEST(VykNodeTransformTest, RotationOrdersAreStoredUnchangedButTheTransformTakesOnlyEulerOrders)
{
    struct Case {
        int set;
        int32_t order;
        int32_t stored;          // what the set reports
        bool allocates;
        int32_t transformOrder;  // after the store (set 0 only reaches it)
    };
    const Case cases[] = {
        {0, 0, 0, false, 0},
        {0, 3, 3, true, 3},
        {0, 6, 6, true, 0},   // spheric: kept in the set, Euler XYZ in the transform
        {0, 9, 0, false, 0},  // outside the codes: kept as 0
        {0, -2, 0, false, 0},
        {1, 0, 0, false, 0},
        {1, 5, 5, true, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "set " << c.set << " order " << c.order);
        VykNodePivotSets pivots;
        pivots.SetRotationOrder(c.set, c.order);
        EXPECT_EQ(pivots.GetRotationOrder(c.set), c.stored);
        EXPECT_EQ(pivots.HasRecord(c.set), c.allocates);
        EXPECT_EQ(pivots.GetTransform().GetRotationOrder().Get(), c.transformOrder);
    }

    // Construction keeps any value; Set keeps only the Euler orders.
    struct OrderCase {
        int32_t value;
        int32_t afterSet;
    };
    const OrderCase orders[] = {{-1, 0}, {0, 0}, {5, 5}, {6, 0}, {7, 0}};
    for (const OrderCase& c : orders) {
        EXPECT_EQ(VykRotationOrder(c.value).Get(), c.value);
        VykRotationOrder order(3);
        order.Set(c.value);
        EXPECT_EQ(order.Get(), c.afterSet) << c.value;
    }
}

TEST(VykNodeTransformTest, ScalarStoresMarkTheSetAsUsedOnlyWhenTheyMust)
{
    VykNodePivotSets pivots;
    pivots.SetQuaternionInterpolation(1, 0);
    EXPECT_FALSE(pivots.HasRecord(1));
    pivots.SetQuaternionInterpolation(1, 3);
    EXPECT_TRUE(pivots.HasRecord(1));
    EXPECT_EQ(pivots.GetQuaternionInterpolation(1), 3);

    // The limit-only flag always uses the set, even for its default false.
    pivots.SetRotationSpaceForLimitOnly(0, false);
    EXPECT_TRUE(pivots.HasRecord(0));
    EXPECT_FALSE(pivots.IsUnset(0));
    pivots.SetRotationSpaceForLimitOnly(0, true);
    EXPECT_TRUE(pivots.GetRotationSpaceForLimitOnly(0));
    EXPECT_TRUE(pivots.GetTransform().GetRotationSpaceForLimitOnly());
    pivots.SetRotationSpaceForLimitOnly(1, true);
    pivots.LoadPivotSet(0);
    EXPECT_TRUE(pivots.GetTransform().GetRotationSpaceForLimitOnly());
}

TEST(VykNodeTransformTest, PivotStateOneIsIgnoredAndOtherStatesAreMirroredInTheRecord)
{
    VykNodePivotSets pivots;
    pivots.SetPivotState(0, eVykPivotActive);
    pivots.SetPivotState(0, eVykPivotReference);
    EXPECT_EQ(pivots.GetPivotState(0), eVykPivotActive);
    EXPECT_EQ(pivots.GetPivotState(1), eVykPivotReference);
    // Fetching refreshes the record's mirror, the shared record's too.
    EXPECT_EQ(pivots.GetPivotSet(0).pivotState, eVykPivotActive);
    EXPECT_EQ(pivots.GetPivotSet(1).pivotState, eVykPivotReference);

    pivots.SetVector(1, Which::RotationOffset, {1, 0, 0, 0});
    pivots.SetPivotState(1, eVykPivotActive);
    EXPECT_EQ(VykGetDefaultNodePivots().pivotState, eVykPivotReference);
    EXPECT_EQ(pivots.GetPivotSet(1).pivotState, eVykPivotActive);
}

TEST(VykNodeTransformTest, ResetPivotsReturnsBothSetsToConstructionStateKeepingTheirRecords)
{
    VykNodePivotSets pivots;
    for (int set = 0; set < 2; ++set) {
        pivots.SetVector(set, Which::ScalingOffset, {1, 2, 3, 0});
        pivots.SetRotationOrder(set, 4);
        pivots.SetQuaternionInterpolation(set, 2);
        pivots.SetPivotState(set, eVykPivotActive);
    }
    const VykNodePivots* record0 = &pivots.GetPivotSet(0);
    pivots.ResetPivots();
    for (int set = 0; set < 2; ++set) {
        SCOPED_TRACE(set);
        EXPECT_TRUE(pivots.IsUnset(set));
        EXPECT_TRUE(pivots.HasRecord(set));
        EXPECT_EQ(pivots.GetPivotState(set), eVykPivotReference);
        EXPECT_EQ(pivots.GetRotationOrder(set), 0);
        EXPECT_EQ(pivots.GetQuaternionInterpolation(set), 0);
        EXPECT_EQ(pivots.GetPivotSet(set).GetVector(Which::ScalingOffset), nullptr);
        // Fetching a kept record does not mark the set as used again.
        EXPECT_TRUE(pivots.IsUnset(set));
    }
    EXPECT_EQ(&pivots.GetPivotSet(0), record0);
    // Unset again: default stores are skipped.
    pivots.SetVector(0, Which::ScalingOffset, {0, 0, 0, 0});
    EXPECT_TRUE(pivots.IsUnset(0));
}

TEST(VykNodeTransformTest, SetIndicesOtherThanZeroAndOneChangeNothing)
{
    for (int set : {-1, 2, 1000}) {
        SCOPED_TRACE(set);
        VykNodePivotSets pivots;
        pivots.SetVector(set, Which::RotationPivot, {1, 2, 3, 0});
        pivots.SetRotationOrder(set, 3);
        pivots.SetRotationSpaceForLimitOnly(set, true);
        pivots.SetQuaternionInterpolation(set, 3);
        pivots.SetPivotState(set, eVykPivotActive);
        pivots.LoadPivotSet(set);
        pivots.ResetPivotSet(set);
        EXPECT_TRUE(pivots.IsUnset(set));
        EXPECT_EQ(pivots.GetPivotState(set), eVykPivotReference);
        EXPECT_EQ(&pivots.GetPivotSet(set), &VykGetDefaultNodePivots());
        ExpectXYZ(pivots.GetVector(set, Which::RotationPivot), 0, 0, 0);
        for (int valid = 0; valid < 2; ++valid)
            EXPECT_FALSE(pivots.HasRecord(valid));
        EXPECT_EQ(pivots.GetTransform().GetFlags(), 0);
        EXPECT_EQ(pivots.GetTransform().GetRotationOrder().Get(), 0);
    }
}

TEST(VykNodeTransformTest, LimitsKeepTheirSwitchesInOneMaskAndClampOnlyWhenActive)
{
    VykLimits limits;
    EXPECT_EQ(limits.GetMask(), 0);
    EXPECT_FALSE(limits.GetAnyMinMaxActive());

    struct SwitchCase {
        void (VykLimits::*set)(bool);
        bool (VykLimits::*get)() const;
        uint8_t bit;
    };
    const SwitchCase switches[] = {
        {&VykLimits::SetActive, &VykLimits::GetActive, 0x01},
        {&VykLimits::SetMinXActive, &VykLimits::GetMinXActive, 0x02},
        {&VykLimits::SetMinYActive, &VykLimits::GetMinYActive, 0x04},
        {&VykLimits::SetMinZActive, &VykLimits::GetMinZActive, 0x08},
        {&VykLimits::SetMaxXActive, &VykLimits::GetMaxXActive, 0x10},
        {&VykLimits::SetMaxYActive, &VykLimits::GetMaxYActive, 0x20},
        {&VykLimits::SetMaxZActive, &VykLimits::GetMaxZActive, 0x40},
    };
    for (const SwitchCase& s : switches) {
        VykLimits one;
        (one.*s.set)(true);
        EXPECT_EQ(one.GetMask(), s.bit);
        EXPECT_TRUE((one.*s.get)());
        EXPECT_EQ(one.GetAnyMinMaxActive(), s.bit != 0x01);
        (one.*s.set)(false);
        EXPECT_EQ(one.GetMask(), 0);
    }

    limits.SetMinActive(true, false, true);
    limits.SetMaxActive(false, true, true);
    bool x = false, y = true, z = false;
    limits.GetMinActive(x, y, z);
    EXPECT_TRUE(x && !y && z);
    limits.GetMaxActive(x, y, z);
    EXPECT_TRUE(!x && y && z);
    limits.SetMin({-1, -2, -3, 9});
    limits.SetMax({1, 2, 3, 9});
    ExpectXYZ(limits.GetMin(), -1, -2, -3);
    ExpectXYZ(limits.GetMax(), 1, 2, 3);
    const VykLimits copy = limits;
    EXPECT_EQ(copy.GetMask(), limits.GetMask());
    ExpectXYZ(copy.GetMax(), 1, 2, 3);

    // The clamp does not consult the active switch: callers decide.
    const VykVector4 value(-5, 5, 5, 4);
    for (const bool active : {false, true}) {
        limits.SetActive(active);
        VykVector4 clamped;
        limits.Apply(clamped, value);
        ExpectXYZ(clamped, -1, 2, 3); // x min on, y max on, z min and max on
        EXPECT_EQ(clamped.W(), 4.0);
    }
}

// A transform holds its limit records and offset vectors only once they are
// written; copies read what the source reads, and a record the target held
// stays where it was, now reading the source's values.
TEST(VykNodeTransformTest, CopiesReadTheSourcesLimitsAndOffsetsWhicheverSideHoldsThem)
{
    const VykTransform fresh;
    ExpectXYZ(fresh.GetScalingLimits().GetMax(), 1, 1, 1);
    ExpectXYZ(fresh.GetTranslationLimits().GetMax(), 0, 0, 0);
    ExpectXYZ(fresh.GetRotationPivot(), 0, 0, 0);

    VykTransform changed;
    changed.GetRotationLimits().SetActive(true);
    changed.GetRotationLimits().SetMax({10, 20, 30, 0});
    changed.GetScalingLimits().SetMin({0.5, 0.5, 0.5, 0});
    changed.SetRotationPivot({1, 2, 3, 0});

    struct Case {
        const char* what;
        const VykTransform* source;
        bool targetHeldRecords;
    };
    const Case cases[] = {
        {"changed onto fresh", &changed, false},
        {"changed onto held", &changed, true},
        {"fresh onto held", &fresh, true},
        {"fresh onto fresh", &fresh, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        VykTransform target;
        if (c.targetHeldRecords) {
            target.GetTranslationLimits().SetMinActive(true, true, true);
            target.GetRotationLimits().SetMin({-1, -1, -1, 0});
            target.GetScalingLimits().SetActive(true);
            target.SetScalingOffset({4, 4, 4, 0});
        }
        const VykLimits& heldRotation = target.GetRotationLimits();
        target = *c.source;
        const VykTransform constructed(*c.source);
        for (const VykTransform* copy : {static_cast<const VykTransform*>(&target), &constructed}) {
            EXPECT_EQ(copy->GetFlags(), c.source->GetFlags());
            ExpectXYZ(copy->GetRotationPivot(), c.source->GetRotationPivot().X(), c.source->GetRotationPivot().Y(),
                      c.source->GetRotationPivot().Z());
            ExpectXYZ(copy->GetScalingOffset(), 0, 0, 0);
            EXPECT_EQ(copy->GetTranslationLimits().GetMask(), 0);
            EXPECT_EQ(copy->GetRotationLimits().GetMask(), c.source->GetRotationLimits().GetMask());
            ExpectXYZ(copy->GetRotationLimits().GetMin(), 0, 0, 0);
            const VykVector4 max = c.source->GetRotationLimits().GetMax();
            ExpectXYZ(copy->GetRotationLimits().GetMax(), max.X(), max.Y(), max.Z());
            const VykVector4 scalingMin = c.source->GetScalingLimits().GetMin();
            ExpectXYZ(copy->GetScalingLimits().GetMin(), scalingMin.X(), scalingMin.Y(), scalingMin.Z());
            ExpectXYZ(copy->GetScalingLimits().GetMax(), 1, 1, 1);
            EXPECT_FALSE(copy->GetScalingLimits().GetActive());
        }
        EXPECT_EQ(&heldRotation, &target.GetRotationLimits());
    }
    // The copies are the copies' own.
    VykTransform copy = changed;
    copy.GetRotationLimits().SetActive(false);
    copy.SetRotationPivot({0, 0, 0, 0});
    EXPECT_TRUE(changed.GetRotationLimits().GetActive());
    ExpectXYZ(changed.GetRotationPivot(), 1, 2, 3);
}

// The rotation switch set without a record reads, copies and moves into the
// record made later as a switch in a record does; set on a held record it
// goes there.
TEST(VykNodeTransformTest, TheRotationSwitchHeldWithoutARecordActsAsTheRecordsOwn)
{
    VykTransform switched;
    switched.SetRotationLimitsActive(true);
    VykTransform held;
    held.GetRotationLimits().SetMax({10, 20, 30, 0});
    held.SetRotationLimitsActive(true);
    const VykTransform fresh;

    struct Case {
        const char* what;
        const VykTransform* source;
        bool targetSwitched;
        bool targetHeldRecord;
        bool active;
    };
    const Case cases[] = {
        {"switched onto fresh", &switched, false, false, true},
        {"switched onto a held inactive record", &switched, false, true, true},
        {"held onto switched", &held, true, false, true},
        {"fresh onto switched", &fresh, true, false, false},
        {"fresh onto a switched held record", &fresh, true, true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        VykTransform target;
        if (c.targetHeldRecord)
            target.GetRotationLimits().SetMinXActive(true);
        target.SetRotationLimitsActive(c.targetSwitched);
        target = *c.source;
        const VykTransform constructed(*c.source);
        for (const VykTransform* copy : {static_cast<const VykTransform*>(&target), &constructed}) {
            EXPECT_EQ(copy->GetRotationLimits().GetActive(), c.active);
            EXPECT_EQ(copy->GetRotationLimits().GetMask(), c.source->GetRotationLimits().GetMask());
            EXPECT_EQ(copy->GetTranslationLimits().GetMask(), 0);
            EXPECT_EQ(copy->GetScalingLimits().GetMask(), 0);
        }
        // Write access makes the record with the switch as it reads.
        EXPECT_EQ(target.GetRotationLimits().GetActive(), c.active);
        target.SetRotationLimitsActive(!c.active);
        EXPECT_EQ(std::as_const(target).GetRotationLimits().GetActive(), !c.active);
    }
    EXPECT_TRUE(std::as_const(switched).GetRotationLimits().GetActive());
    switched.SetRotationLimitsActive(false);
    EXPECT_EQ(std::as_const(switched).GetRotationLimits().GetMask(), 0);
}

} // namespace vyk_node_transform_test
