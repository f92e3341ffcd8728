/*
 * Checks the process-wide curve settings, the start values of the merge records, the lookup of
 * time warps through the current set, and the angles that turn one direction onto another. The
 * settings and the current set are global state, so a test that changes them puts them back before
 * it ends. The first settings test also relies on finding the defaults untouched when it starts.
 * The rotation test does not compare angles with a table for its main cases: it rebuilds the
 * rotation from them and applies it to the first direction.
 */
#include "vyksdk/scene/animation/KFCurveDirections.h"
#include "vyksdk/scene/animation/KFCurveSettings.h"
#include "vyksdk/scene/animation/KFCurveTimeWarps.h"
#include "vyksdk/foundation/VykQuaternion.h"
#include "vyksdk/scene/document/VykTimeWarpSet.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>

namespace {

// The pointer is only an identity to compare and must never be dereferenced. A value of 0 stands
// for no node.
KFCurveNode* FakeNode(intptr_t value) { return reinterpret_cast<KFCurveNode*>(value); }

VykVector4 Point(double x, double y, double z) { return VykVector4(x, y, z, 0.0); }

} // namespace

TEST(KFCurveSettings, DefaultsAndSettersOfEverySetting)
{
    EXPECT_EQ(KFCurveGetMergePeriod().Get(), 4704000);
    EXPECT_EQ(KFCurveGetRotationFilter(), 2);
    EXPECT_EQ(KFCurveGetUnrollQuality(), 0.25);
    EXPECT_FALSE(KFCurveGetUnrollPathTest());
    EXPECT_TRUE(KFCurveGetApplyConstantKeyReducer());
    EXPECT_TRUE(KFCurveGetConstantKeyReducerKeepOneKey());
    EXPECT_EQ(KFCurveGetConstantKeyReducerTranslationPrecision(), 5e-13);
    EXPECT_EQ(KFCurveGetConstantKeyReducerRotationPrecision(), 0.0005);
    EXPECT_EQ(KFCurveGetConstantKeyReducerScalingPrecision(), 5e-13);
    EXPECT_EQ(KFCurveGetConstantKeyReducerOtherPrecision(), 5e-13);
    // One expected default for each switch index from 0 to 3. The indexes just outside, -1 and 4,
    // must read false.
    const bool reserved[] = {true, true, false, false};
    for (int i = 0; i < kKFCurveReservedSwitchCount; ++i)
        EXPECT_EQ(KFCurveGetReservedSwitch(i), reserved[i]) << i;
    EXPECT_FALSE(KFCurveGetReservedSwitch(-1));
    EXPECT_FALSE(KFCurveGetReservedSwitch(4));
    KFCurveSetReservedSwitch(4, true); // outside: not stored anywhere
    EXPECT_FALSE(KFCurveGetReservedSwitch(4));

    // Each setter changes its own setting only; the defaults are put back.
    KFCurveSetMergePeriod(VykTime(7));
    KFCurveSetRotationFilter(1);
    KFCurveSetUnrollQuality(0.5);
    KFCurveSetUnrollPathTest(true);
    KFCurveSetConstantKeyReducerRotationPrecision(0.25);
    KFCurveSetReservedSwitch(2, true);
    EXPECT_EQ(KFCurveGetMergePeriod().Get(), 7);
    EXPECT_EQ(KFCurveGetRotationFilter(), 1);
    EXPECT_EQ(KFCurveGetUnrollQuality(), 0.5);
    EXPECT_TRUE(KFCurveGetUnrollPathTest());
    EXPECT_EQ(KFCurveGetConstantKeyReducerRotationPrecision(), 0.25);
    // The rotation precision has just changed to 0.25; its scaling neighbour must still hold the
    // default.
    EXPECT_EQ(KFCurveGetConstantKeyReducerScalingPrecision(), 5e-13);
    EXPECT_TRUE(KFCurveGetReservedSwitch(2));
    EXPECT_FALSE(KFCurveGetReservedSwitch(3));
    // The checks above are EXPECTs, which do not leave the test when they fail, so these lines are
    // reached and later tests find the defaults.
    KFCurveSetMergePeriod(VykTime(4704000));
    KFCurveSetRotationFilter(2);
    KFCurveSetUnrollQuality(0.25);
    KFCurveSetUnrollPathTest(false);
    KFCurveSetConstantKeyReducerRotationPrecision(0.0005);
    KFCurveSetReservedSwitch(2, false);
}

TEST(KFCurveSettings, MergeRecordsStartWithTheirDefaults)
{
    const KFCurveMergeParameters parameters;
    // This is INT64_MIN + 1, the exact negative of the stop time INT64_MAX.
    EXPECT_EQ(parameters.start.Get(), int64_t(0x8000000000000001ull));
    EXPECT_EQ(parameters.stop.Get(), INT64_MAX);
    // 141120000 / 30 = 4704000, the same as the default merge period tested above.
    EXPECT_EQ(parameters.period.Get(), 141120000 / 30);
    const KFCurveMergeOptions& options = parameters.options;
    EXPECT_FALSE(options.keyAware);
    EXPECT_TRUE(options.fixTangents);
    EXPECT_EQ(options.tangentTolerance, 1.0);
    EXPECT_EQ(options.step.Get(), 141120000 / 120);
    EXPECT_TRUE(options.refine);
    EXPECT_EQ(options.refineTolerance, 0.25);
    EXPECT_TRUE(options.refineFixesTangents);
    EXPECT_EQ(options.refineDivisions, 2);
    EXPECT_TRUE(options.reserved);
    EXPECT_FALSE(options.denseOutput);
}

TEST(KFCurveTimeWarps, LookupsGoThroughTheCurrentSet)
{
    // Without a current set, the lookup by id gives null and the lookup by node gives false.
    EXPECT_EQ(KFCurveGetTimeWarpSet(), nullptr);
    int32_t id = -1;
    EXPECT_EQ(KFCurveGetTimeWarpById(3), nullptr);
    EXPECT_FALSE(KFCurveGetTimeWarpId(FakeNode(0x30), id));

    VykTimeWarpSet* set = VykTimeWarpSet::Create();
    set->SetWarp(3, FakeNode(0x30));
    set->SetWarp(-7, FakeNode(0x70));
    KFCurveSetTimeWarpSet(set);
    struct Case
    {
        int32_t id;
        intptr_t node;
    };
    // Id 4 was never set, so its node is 0: the lookup by id must give null, and the lookup of a
    // null node must fail.
    const Case cases[] = {{3, 0x30}, {-7, 0x70}, {4, 0}};
    for (const Case& c : cases) {
        EXPECT_EQ(KFCurveGetTimeWarpById(c.id), FakeNode(c.node)) << c.id;
        // The 99 shows that a failed lookup leaves the output as it was.
        int32_t found = 99;
        EXPECT_EQ(KFCurveGetTimeWarpId(FakeNode(c.node), found), c.node != 0) << c.id;
        EXPECT_EQ(found, c.node ? c.id : 99) << c.id;
    }
    EXPECT_FALSE(KFCurveGetTimeWarpId(FakeNode(0x50), id));
    // The set stops being the current one before it is released, so no lookup goes through it
    // afterwards.
    KFCurveSetTimeWarpSet(nullptr);
    EXPECT_EQ(KFCurveGetTimeWarpById(3), nullptr);
    set->Release();
}

TEST(KFCurveDirections, RotationBetweenDirectionsTakesOneOntoTheOther)
{
    // Directions run from this point: (2, 2, 3) stands for (1, 0, 0), and (1, 4, 3) for (0, 2, 0).
    const VykVector4 origin = Point(1.0, 2.0, 3.0);
    struct Case
    {
        VykVector4 a, b;
    };
    const Case cases[] = {
        {Point(2, 2, 3), Point(5, 2, 3)},      // same direction: no rotation
        {Point(1, 3, 3), Point(1, 0.5, 3)},    // opposite: 180 about x
        {Point(2, 2, 3), Point(1, 4, 3)},      // x onto y
        {Point(1, 3, 4), Point(2, 2, 3.5)},    // a general pair
    };
    for (const Case& c : cases) {
        // Starts at nonzero angles, so the case without rotation passes only if the output is
        // really written.
        VykVector4 angles = Point(9, 9, 9);
        ASSERT_TRUE(KFCurveRotationBetweenDirections(origin, c.a, c.b, angles));
        // The angles' rotation takes the first direction onto the second.
        // Euler XYZ: x first, then y, then z.
        const double kRad = M_PI / 180.0;
        const VykQuaternion rx(std::sin(angles[0] * kRad / 2), 0, 0, std::cos(angles[0] * kRad / 2));
        const VykQuaternion ry(0, std::sin(angles[1] * kRad / 2), 0, std::cos(angles[1] * kRad / 2));
        const VykQuaternion rz(0, 0, std::sin(angles[2] * kRad / 2), std::cos(angles[2] * kRad / 2));
        // In q * v * conjugate the rightmost factor acts first, so this product turns about x,
        // then y, then z.
        const VykQuaternion q = rz * ry * rx;
        VykVector4 from = c.a - origin;
        VykVector4 to = c.b - origin;
        // A rotation keeps lengths, while the points lie at different distances from the origin,
        // so only unit vectors can be compared.
        from.Normalize();
        to.Normalize();
        const VykQuaternion v(from[0], from[1], from[2], 0.0);
        VykQuaternion conjugate = q;
        conjugate.Conjugate();
        const VykQuaternion turned = q * v * conjugate;
        for (int i = 0; i < 3; ++i)
            EXPECT_NEAR(turned[i], to[i], 1e-9) << c.b[0] << " " << i;
    }
    // Opposite directions always answer a half turn about x, whatever their axis.
    VykVector4 angles;
    // The directions are (1, 0, 0) and (-1, 0, 0). A half turn about x leaves the first where it
    // is, so this pair is checked by its angles and not in the table above.
    KFCurveRotationBetweenDirections(origin, Point(2, 2, 3), Point(0, 2, 3), angles);
    EXPECT_EQ(angles[0], 180.0);
    EXPECT_EQ(angles[1], 0.0);
    EXPECT_EQ(angles[2], 0.0);
}
