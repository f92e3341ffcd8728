/*
 * Exercises the curve filters that unroll Euler angles, synchronise, resample, reduce, scale,
 * retime and compensate keys, and the one that adds keys where a rotation jumps. Most tests walk a
 * table of cases: they build small curves with a key each second, run one filter on a single
 * curve, an array or a curve node, and compare the keys left in place. The filters edit the curves
 * they are given, so anything needed for comparison is copied or sampled before Apply. Refusals
 * are checked as well: the return value, the status message and, in many cases, the untouched
 * keys. A second fixture adds randomly keyed curves for the scale filter.
 */
#include "tests/scene/animation/RandomKeyCurve.h"
#include "vyksdk/scene/animation/KFCurve.h"
#include "vyksdk/scene/animation/VykAnimCurve.h"
#include "vyksdk/scene/animation/VykAnimCurveNode.h"
#include "vyksdk/scene/animation/VykEulerSeamOffset.h"
#include "vyksdk/scene/animation/filters/KFCurveFilterConstantKeyReducer.h"
#include "vyksdk/scene/animation/filters/VykAnimCurveFilterBezierFitKeyReducer.h"
#include "vyksdk/scene/animation/filters/VykAnimCurveFilterConstantKeyReducer.h"
#include "vyksdk/scene/animation/filters/VykAnimCurveFilterGimbleKiller.h"
#include "vyksdk/scene/animation/filters/VykAnimCurveFilterKeySynchronizer.h"
#include "vyksdk/scene/animation/filters/VykAnimCurveFilterResample.h"
#include "vyksdk/scene/animation/filters/VykAnimCurveFilterScale.h"
#include "vyksdk/scene/animation/filters/VykAnimCurveFilterScaleCompensate.h"
#include "vyksdk/scene/animation/filters/VykAnimCurveFilterTimeShiftAndScale.h"
#include "vyksdk/scene/animation/filters/VykAnimCurveFilterUnroll.h"
#include "vyksdk/foundation/VykAffineMatrix.h"
#include "vyksdk/foundation/VykStatus.h"
#include "vyksdk/scene/document/VykScene.h"
#include "vyksdk/kernel/VykDataType.h"
#include "vyksdk/kernel/VykManager.h"
#include "vyksdk/scene/document/VykSceneStartup.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <random>
#include <string>
#include <vector>

namespace vyk_anim_curve_filters_test {

constexpr int64_t kSecond = VykTime::kTicksPerSecond;

VykTime Seconds(double seconds) { return VykTime(std::llround(seconds * kSecond)); }

// Gives each test its own manager, scene and holder object. Curves and nodes are created in that
// scene and go with the manager in TearDown, while a bare KFCurve made by a test has to be
// destroyed by that test.
class VykAnimCurveFiltersTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        mManager = VykManager::Create(VykSceneKernelRoles());
        mScene = VykScene::Create(mManager, "scene");
        mHolder = VykObject::Create(static_cast<VykObject*>(mScene), "holder");
    }
    void TearDown() override { mManager->Destroy(); }

    // A curve with one key per value, a second apart from time 0.
    VykAnimCurve* Curve(const std::vector<float>& values, int32_t interpolation = eVykKeyLinear,
                        int32_t tangentMode = 0)
    {
        // Key i sits at second i, so an index in the value list is also a time. An empty list
        // gives a curve without keys, which the refusal tests use.
        VykAnimCurve* curve = VykAnimCurve::Create(static_cast<VykObject*>(mScene), "");
        for (size_t i = 0; i < values.size(); ++i)
            curve->SetKeyFields(int(i), Seconds(double(i)), values[i], interpolation, tangentMode);
        return curve;
    }

    // An Euler rotation node whose channels hold the curves.
    VykAnimCurveNode* RotationNode(VykAnimCurve* const* curves, const char* type = "Lcl Rotation")
    {
        // Copied into a string so that == compares the text; on the bare pointers it would compare
        // addresses.
        const std::string name = type;
        // A type name other than these three falls through to a translation property.
        const VykStandardDataType which = name == "Lcl Rotation"     ? VykStandardDataType::LclRotation
                                          : name == "Lcl Quaternion" ? VykStandardDataType::LclQuaternion
                                          : name == "Lcl Scaling"    ? VykStandardDataType::LclScaling
                                                                     : VykStandardDataType::LclTranslation;
        VykProperty property = VykProperty::CreateOnObject(mHolder, VykGetStandardDataType(which), type);
        VykAnimCurveNode* node = VykAnimCurveNode::CreateTypedCurveNode(property, mScene);
        // A quaternion node takes four curves and the others three, so the array passed in must
        // have at least that many entries.
        const int count = which == VykStandardDataType::LclQuaternion ? 4 : 3;
        for (int c = 0; c < count; ++c)
            node->ConnectCurveToChannel(curves[c], c);
        return node;
    }

    // Rounds to three decimals so that computed values can be compared with plain literals. Tests
    // that care about the last bits read the keys directly instead.
    static std::vector<float> Values(VykAnimCurve* curve)
    {
        std::vector<float> values;
        for (int i = 0; i < curve->GetKeyCount(); ++i)
            values.push_back(std::round(curve->GetKeyValue(i) * 1000.0f) / 1000.0f);
        return values;
    }

    VykManager* mManager = nullptr;
    VykScene* mScene = nullptr;
    VykObject* mHolder = nullptr;
};

// Each key may be replaced by an equivalent triple, and the one nearest to the key before it wins.
// X alone moves here, so Y and Z must come out as 0.
TEST_F(VykAnimCurveFiltersTest, TriplesBecomeClosestToThePreviousKey)
{
    struct Case
    {
        std::vector<float> x;
        std::vector<float> expected;
    };
    // In the first row 350 becomes 350 - 360 = -10, which is 20 away from 10 instead of 340, and
    // 20 then stays because it is near -10. In the third, 720 drops two turns to 0 and -710 gains
    // two turns to 10.
    const Case cases[] = {
        {{10, 350, 20}, {10, -10, 20}},
        {{370, 380}, {10, 20}}, // the first key nearest (0, 0, 0)
        {{0, 720, -710}, {0, 0, 10}},
    };
    for (const Case& c : cases) {
        VykAnimCurve* curves[3] = {Curve(c.x), Curve(std::vector<float>(c.x.size(), 0.0f)),
                                   Curve(std::vector<float>(c.x.size(), 0.0f))};
        VykAnimCurveFilterUnroll unroll;
        EXPECT_STREQ(unroll.GetName(), "Unroll Filter");
        VykStatus status;
        EXPECT_TRUE(unroll.NeedApply(curves, 3, &status));
        EXPECT_TRUE(unroll.Apply(curves, 3, &status));
        EXPECT_EQ(Values(curves[0]), c.expected);
        EXPECT_EQ(Values(curves[1]), std::vector<float>(c.x.size(), 0.0f));
    }
}

// Walks through the preconditions: exactly three curves, none of them null, at least one key, and
// for the node form an Euler rotation node. Each broken one has its own message.
TEST_F(VykAnimCurveFiltersTest, RefusalsNameTheirReason)
{
    VykAnimCurveFilterUnroll unroll;
    VykStatus status;
    VykAnimCurve* keyed[3] = {Curve({1}), Curve({2}), Curve({3})};
    EXPECT_FALSE(unroll.NeedApply(keyed, 2, &status));
    EXPECT_EQ(status.GetCode(), 1);
    EXPECT_FALSE(unroll.Apply(keyed, 2, &status));
    EXPECT_STREQ(status.GetErrorString(), "Number of animation curves is not 3");
    VykAnimCurve* missing[3] = {keyed[0], nullptr, keyed[2]};
    EXPECT_FALSE(unroll.Apply(missing, 3, &status));
    EXPECT_STREQ(status.GetErrorString(), "Not enough animation curves found");
    VykAnimCurve* empty[3] = {Curve({}), Curve({}), Curve({})};
    EXPECT_FALSE(unroll.Apply(empty, 3, &status));
    EXPECT_STREQ(status.GetErrorString(), "No keys");
    EXPECT_FALSE(unroll.Apply(keyed[0], &status)); // the curve form does nothing

    // A span holding one key leaves the curves alone.
    VykAnimCurve* one[3] = {Curve({0, 370, 10}), Curve({0, 0, 0}), Curve({0, 0, 0})};
    // Start and stop both lie on key 1. Over the whole curve its 370 would become 10, but a span
    // with one key has nothing to unroll, and Apply still reports success.
    unroll.start = Seconds(1);
    unroll.stop = Seconds(1);
    EXPECT_TRUE(unroll.Apply(one, 3, &status));
    EXPECT_EQ(Values(one[0]), (std::vector<float>{0, 370, 10}));

    // The one-second span set above is still in force. The two refusals below come from the node's
    // type and from its channels having no keys.
    VykAnimCurve* moves[3] = {Curve({0, 1}), Curve({0, 1}), Curve({0, 1})};
    VykAnimCurveNode* translation = RotationNode(moves, "Lcl Translation");
    EXPECT_FALSE(unroll.Apply(translation, &status));
    EXPECT_STREQ(status.GetErrorString(), "Not an Euler rotation node");
    VykAnimCurve* flat[3] = {Curve({}), Curve({}), Curve({})};
    EXPECT_FALSE(unroll.NeedApply(RotationNode(flat), &status));
    EXPECT_STREQ(status.GetErrorString(), "At least one of the 3 channels should have one or more animation keys");
}

// Unrolling part of a node must not tear the curve at the ends of the span. Only keys 1 and 2 lie
// inside.
TEST_F(VykAnimCurveFiltersTest, NodesKeepTheirSeamsContinuous)
{
    VykAnimCurve* curves[3] = {Curve({0, 350, 20, 30}), Curve({0, 0, 0, 0}), Curve({0, 0, 0, 0})};
    VykAnimCurveNode* node = RotationNode(curves);
    VykAnimCurveFilterUnroll unroll;
    VykStatus status;
    EXPECT_TRUE(unroll.NeedApply(node, &status));
    // Key 1 keeps its 350 although -10 would be nearer to the 0 before it. Key 2 gains a turn, 20
    // + 360 = 380, and key 3 beyond the span takes the same 360 to become 390.
    unroll.start = Seconds(1);
    unroll.stop = Seconds(2);
    EXPECT_TRUE(unroll.Apply(node, &status));
    // Inside the span 20 follows 350 as 380; the key after it keeps its distance.
    EXPECT_EQ(Values(curves[0]), (std::vector<float>{0, 350, 380, 390}));
}

// The triple (170, 170, 170) is the same rotation as (170 - 180, 180 - 170, 170 - 180) = (-10, 10,
// -10), which is much nearer to the first key at 0. Such a flip reverses the direction of Y, so
// the old user slopes no longer fit and are reset on request.
TEST_F(VykAnimCurveFiltersTest, FlippedUserKeysLoseTheirTangents)
{
    VykAnimCurve* curves[3] = {Curve({0, 170}, eVykKeyCubic, 0x400), Curve({0, 170}, eVykKeyCubic, 0x400),
                               Curve({0, 170}, eVykKeyCubic, 0x400)};
    // Gives the X key a slope of its own before the filter runs, so that the zero expected later
    // is not simply the starting state.
    curves[0]->SetKeyRightDerivative(1, 5.0f);
    VykAnimCurveFilterUnroll unroll;
    unroll.SetResetTangentsOnFlip(true);
    EXPECT_TRUE(unroll.Apply(curves, 3, nullptr));
    EXPECT_EQ(Values(curves[0]), (std::vector<float>{0, -10}));
    EXPECT_EQ(Values(curves[1]), (std::vector<float>{0, 10}));
    // The flip replaces the whole triple, so the mode and slope of key 1 are reset on all three
    // curves.
    for (VykAnimCurve* curve : curves) {
        EXPECT_EQ(curve->GetKeyTangentMode(1, true), 0x6100);
        EXPECT_EQ(curve->GetKeyLeftDerivative(1), 0.0f);
    }
    EXPECT_EQ(curves[0]->GetKeyTangentMode(0, true), 0x400); // not flipped
}

// The path test, near and away from the gimbal lock, on a quality it
// always passes and on one that holds keys back: every key's
// value to the bit (hexadecimal literals).
TEST_F(VykAnimCurveFiltersTest, PathTestGivesEveryKeyItsBits)
{
    // The Y values crowd around 90 degrees, where X and Z turn about the same axis and small
    // differences in the path test decide which triple is taken.
    const std::vector<float> keys[3] = {{0, 170, -170, 350, 10, 60, 90, -90, 400, 30, 179, -179},
                                        {0, 80, 100, -85, 89.5f, 90.5f, 89, 91, -20, 89.9f, 90, 5},
                                        {0, 30, 200, -150, 45, 95, 10, -60, 120, 270, 15, 90}};
    struct Case
    {
        double quality;
        std::vector<float> expected[3];
    };
    // Hexadecimal floats spell out each bit: -0x1.4p+3 is -1.25 times 8, or -10. In both rows key
    // 1, (170, 80, 30), is flipped to (170 - 180, 180 - 80, 30 - 180) = (-10, 100, -150). The rows
    // part at key 2, where X is -170 under quality 0.25 and 10 under quality 2.
    const Case cases[] = {
        {0.25,
             {
              {0x0p+0f, -0x1.4p+3f, -0x1.54p+7f, -0x1.4p+3f, -0x1.54p+7f, -0x1.ep+6f, -0x1.68p+6f, -0x1.68p+6f, -0x1.18p+7f, -0x1.2cp+7f, -0x1p+7f, -0x1.66p+7f},
              {0x0p+0f, 0x1.9p+6f, 0x1.9p+6f, 0x1.13p+8f, 0x1.c28p+8f, 0x1.c18p+8f, 0x1.c3p+8f, 0x1.c3p+8f, 0x1.18p+9f, 0x1.c2199ap+8f, 0x1.c2p+8f, 0x1.6dp+8f},
              {0x0p+0f, -0x1.2cp+7f, -0x1.4p+7f, -0x1.2cp+7f, -0x1.0ep+7f, -0x1.54p+6f, -0x1.54p+7f, -0x1.ep+5f, -0x1.ep+5f, 0x1.68p+6f, 0x1.1p+6f, 0x1.68p+6f},
             }},
        {2.0,
             {
              {0x0p+0f, -0x1.4p+3f, 0x1.4p+3f, -0x1.4p+3f, 0x1.4p+3f, 0x1.ep+5f, 0x1.68p+6f, -0x1.68p+6f, 0x1.4p+5f, 0x1.ep+4f, 0x1.ap+5f, 0x1p+0f},
              {0x0p+0f, 0x1.9p+6f, 0x1.4p+6f, -0x1.54p+6f, 0x1.66p+6f, 0x1.6ap+6f, 0x1.64p+6f, 0x1.6cp+6f, -0x1.4p+4f, 0x1.67999ap+6f, 0x1.68p+6f, 0x1.5ep+7f},
              {0x0p+0f, -0x1.2cp+7f, 0x1.4p+4f, -0x1.2cp+7f, 0x1.68p+5f, 0x1.7cp+6f, 0x1.4p+3f, -0x1.ep+5f, 0x1.ep+6f, -0x1.68p+6f, -0x1.cp+6f, -0x1.68p+6f},
             }},
    };
    for (const Case& c : cases) {
        VykAnimCurve* curves[3] = {Curve(keys[0]), Curve(keys[1]), Curve(keys[2])};
        VykAnimCurveFilterUnroll unroll;
        unroll.SetPathTest(true);
        unroll.SetQuality(c.quality);
        EXPECT_TRUE(unroll.Apply(curves, 3, nullptr));
        for (int a = 0; a < 3; ++a) {
            // Read without the rounding in Values, which would hide a difference in the low bits.
            std::vector<float> values;
            for (int i = 0; i < curves[a]->GetKeyCount(); ++i)
                values.push_back(curves[a]->GetKeyValue(i));
            EXPECT_EQ(values, c.expected[a]) << c.quality << " " << a;
        }
    }
}

// The path ratio is the squared angle of the turn between two triples over their squared distance.
// Ten degrees on X alone give 100 / 100 = 1, and two equal triples give the fixed value 100
// instead of a division by zero.
TEST_F(VykAnimCurveFiltersTest, PathRatioAndSeamOffsets)
{
    const double origin[3] = {0, 0, 0}, tenDegrees[3] = {10, 0, 0};
    EXPECT_NEAR(VykAnimCurveFilterUnroll::PathRatio(origin, tenDegrees), 1.0, 1e-9);
    EXPECT_EQ(VykAnimCurveFilterUnroll::PathRatio(origin, origin), 100.0);
    VykVector4 offset;
    // The result says whether the nearest equivalent is a flipped triple. From 350 to -10 a whole
    // turn is enough, so it is false and the offset is -360.
    EXPECT_FALSE(VykEulerSeamOffset(0, offset, VykVector4(350, 0, 0, 0), VykVector4(-10, 0, 0, 0)));
    EXPECT_EQ(offset[0], -360.0);
    // For a flip the Y offset is not added to the angle: the angle is subtracted from it, which is
    // why it reads 180 while X and Z move by half a turn.
    EXPECT_TRUE(VykEulerSeamOffset(0, offset, VykVector4(170, 170, 170, 0), VykVector4(0, 0, 0, 0)));
    EXPECT_EQ(offset[0], -180.0); // 170 - 180: -10 on X
    EXPECT_EQ(offset[1], 180.0);  // 180 - 170: 10 on Y, flipped
}

// The path ratio has the bits of the general path (SetR on identities, the
// general inverse, GetQ) for random triples, triples on and near the gimbal
// lock (Y at a quarter turn), signed zeros and angles past a turn.
TEST_F(VykAnimCurveFiltersTest, PathRatioHasTheGeneralPathsBits)
{
    // The slow reference: build both rotation matrices, take the turn from a to b as inverse(a) *
    // b, and read its angle from the quaternion. Any shortcut taken in PathRatio must agree with
    // this to the last bit.
    const auto general = [](const double* a, const double* b) {
        const double d2 = (a[0] - b[0]) * (a[0] - b[0]) + (a[1] - b[1]) * (a[1] - b[1]) + (a[2] - b[2]) * (a[2] - b[2]);
        // Written as a negated comparison so that a NaN distance also takes this way out, along
        // with equal or nearly equal triples.
        if (!(d2 > 2.220446049250313e-16))
            return 100.0;
        VykAffineMatrix from, to;
        from.SetR(VykVector4(a[0], a[1], a[2], 0.0));
        to.SetR(VykVector4(b[0], b[1], b[2], 0.0));
        const VykQuaternion q = (from.Inverse() * to).GetQ();
        // Rounding can push W slightly past 1 or -1, where acos returns NaN; the clamp prevents
        // that. The factor turns radians into degrees.
        const double angle = 2.0 * std::acos(std::clamp(q.W(), -1.0, 1.0)) * 57.29577951308232;
        return angle * angle / d2;
    };
    // The fixed seed repeats the same triples on every run of a build, so a failure can be
    // reproduced.
    std::mt19937_64 random(106);
    std::uniform_real_distribution<double> angle(-720.0, 720.0);
    std::uniform_int_distribution<int> pick(0, 5);
    // Quarter turns on Y (either sign), a little off them, signed zeros, any angle.
    const auto component = [&](int axis) {
        // The pick runs from 0 to 5, so half of the draws reach the default and are plain angles,
        // while the other half go to the special values. On Y, case 0 gives exactly 90 and case 1
        // lands between 0 and 59 halvings of a random angle away from -90.
        switch (pick(random)) {
        case 0:
            return axis == 1 ? 90.0 : 0.0;
        case 1:
            return axis == 1 ? -90.0 + std::ldexp(angle(random), -int(random() % 60)) : -0.0;
        case 2:
            return std::ldexp(angle(random), -int(random() % 60));
        default:
            return angle(random);
        }
    };
    int differing = 0;
    for (int i = 0; i < 100000; ++i) {
        // The entries of a braced list are evaluated from left to right, so the draws come in X,
        // Y, Z order.
        const double a[3] = {component(0), component(1), component(2)};
        const double b[3] = {component(0), component(1), component(2)};
        const double got = VykAnimCurveFilterUnroll::PathRatio(a, b), expected = general(a, b);
        // Compares the bytes, so that 0 and -0 count as different, which == would miss. Each
        // difference is counted but only the first one is printed, since a broken path could fail
        // for a great many of the 100000 pairs.
        if (std::memcmp(&got, &expected, sizeof got) != 0 && ++differing == 1) {
            ADD_FAILURE() << a[0] << ' ' << a[1] << ' ' << a[2] << " to " << b[0] << ' ' << b[1] << ' ' << b[2] << ": "
                          << got << " for " << expected;
        }
    }
    EXPECT_EQ(differing, 0);
}

// Synchronising gives each curve a key at every key time of the others inside the span. A new key
// takes the value the curve already had at that time, so the linear curve from 0 to 10 gains the
// value 5 at 5 s.
TEST_F(VykAnimCurveFiltersTest, SynchronisedCurvesShareTheirKeyTimes)
{
    VykAnimCurveFilterKeySynchronizer synchronizer;
    VykStatus status;
    VykAnimCurve* a = Curve({});
    a->SetKeyFields(0, Seconds(0), 0.0f, eVykKeyLinear);
    a->SetKeyFields(1, Seconds(10), 10.0f, eVykKeyLinear);
    VykAnimCurve* b = Curve({});
    b->SetKeyFields(0, Seconds(5), 3.0f, eVykKeyLinear);
    VykAnimCurve* both[2] = {a, b};
    EXPECT_FALSE(synchronizer.NeedApply(both, 1, &status));
    EXPECT_TRUE(synchronizer.NeedApply(both, 2, &status));
    EXPECT_STREQ(status.GetErrorString(), "Key count is different in the Curves to be filtered");

    // The span from 4 to 8 s holds only b's key at 5 s. Curve a therefore gains one key, while b
    // gains none because a's keys at 0 and 10 s lie outside.
    synchronizer.start = Seconds(4);
    synchronizer.stop = Seconds(8);
    EXPECT_TRUE(synchronizer.Apply(both, 2, &status));
    EXPECT_EQ(a->GetKeyCount(), 3);
    EXPECT_EQ(b->GetKeyCount(), 1);
    // Reset opens the span again, so the second run also brings the keys at 0 and 10 s to b.
    synchronizer.Reset();
    EXPECT_TRUE(synchronizer.Apply(both, 2, &status));
    ASSERT_EQ(b->GetKeyCount(), 3);
    EXPECT_EQ(b->GetKeyTime(2).Get(), 10 * kSecond);
    EXPECT_FLOAT_EQ(a->GetKeyValue(1), 5.0f);
    // Once the times agree there is nothing left to do: NeedApply answers false and the status
    // code is back at 0.
    EXPECT_FALSE(synchronizer.NeedApply(both, 2, &status));
    EXPECT_EQ(status.GetCode(), 0);
    EXPECT_FALSE(synchronizer.Apply(both, 1, &status));
    EXPECT_STREQ(status.GetErrorString(), "No key were changed by filter");
}

// The synchroniser leaves null entries of the array out, in its test as in
// its work.
TEST_F(VykAnimCurveFiltersTest, SynchroniserLeavesNullCurvesOut)
{
    VykAnimCurveFilterKeySynchronizer synchronizer;
    VykStatus status;
    VykAnimCurve* a = Curve({0, 10});
    VykAnimCurve* b = Curve({3});
    // Moves b's only key between those of a, so the shared times are 0, 0.5 and 1 s and each curve
    // ends up with three keys.
    b->SetKeyTime(0, Seconds(0.5));
    VykAnimCurve* withNull[3] = {a, nullptr, b};
    // With its null left out this array holds one curve, and one curve has nothing to be
    // synchronised with.
    VykAnimCurve* firstNull[2] = {nullptr, a};
    EXPECT_FALSE(synchronizer.NeedApply(firstNull, 2, &status));
    EXPECT_FALSE(synchronizer.NeedApply(nullptr, 2, &status));
    EXPECT_TRUE(synchronizer.NeedApply(withNull, 3, &status));
    EXPECT_STREQ(status.GetErrorString(), "Key count is different in the Curves to be filtered");
    EXPECT_TRUE(synchronizer.Apply(withNull, 3, &status));
    EXPECT_EQ(a->GetKeyCount(), 3);
    EXPECT_EQ(b->GetKeyCount(), 3);
    EXPECT_FALSE(synchronizer.NeedApply(withNull, 3, &status));
    EXPECT_EQ(status.GetCode(), 0);
}

// Samples replace the keys inside the span while a key before it stays. The last sample falls on
// the end of the curve even when the period does not divide the length.
TEST_F(VykAnimCurveFiltersTest, ResamplingReplacesTheSpanBySamples)
{
    struct Case
    {
        double start;
        bool align;
        std::vector<double> times;
    };
    // With a period of 0.3 s, an aligned start of 0.35 moves up to two whole periods, 0.6, and the
    // samples follow at 0.6, 0.9 and 1. A start of 0.2, less than one period, is used as it is and
    // gives 0.2, 0.5, 0.8 and 1. The key at 0 stays in both rows.
    const Case cases[] = {
        {-1.0, false, {0, 0.3, 0.6, 0.9, 1}}, // the whole curve
        {0.35, true, {0, 0.6, 0.9, 1}},
        {0.2, true, {0, 0.2, 0.5, 0.8, 1}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.start);
        VykAnimCurve* curve = Curve({0, 10});
        VykAnimCurveFilterResample resample;
        EXPECT_STREQ(resample.GetName(), "FCurve Resample");
        resample.SetPeriod(Seconds(0.3));
        resample.SetAlignStart(c.align);
        if (c.start >= 0.0)
            resample.start = Seconds(c.start);
        VykStatus status;
        EXPECT_TRUE(resample.Apply(curve, &status)) << status.GetErrorString();
        std::vector<double> times;
        for (int i = 0; i < curve->GetKeyCount(); ++i)
            times.push_back(std::round(curve->GetKeyTime(i).GetSecondDouble() * 1000.0) / 1000.0);
        EXPECT_EQ(times, c.times);
        // The source is a straight line from 0 to 10, so linear or not, samples taken from it must
        // still give 9 at 0.9 s.
        EXPECT_NEAR(curve->Evaluate(Seconds(0.9)), 9.0f, 1e-3);
    }
    VykAnimCurveFilterResample resample;
    VykStatus status;
    EXPECT_FALSE(resample.Apply(Curve({}), &status));
    EXPECT_STREQ(status.GetErrorString(), "Bad interval");
    resample.SetPeriod(VykTime(0));
    EXPECT_FALSE(resample.Apply(Curve({0, 1}), &status));
    EXPECT_STREQ(status.GetErrorString(), "Bad period");
}

// A start aligned up to the next whole period past the last time a curve
// can hold is refused, the keys left as they were.
TEST_F(VykAnimCurveFiltersTest, ResamplingRefusesAStartAlignedPastTheLastTime)
{
    VykAnimCurve* curve = Curve({1, 2, 3});
    VykAnimCurveFilterResample resample;
    resample.SetAlignStart(true);
    // Aligning 6e18 up to a multiple of 5e18 gives 1e19, past the largest 64-bit tick of about
    // 9.22e18. The start and the stop themselves both fit, so only the aligned start can be the
    // reason for the refusal.
    resample.SetPeriod(VykTime(5000000000000000000));
    resample.start = VykTime(6000000000000000000);
    resample.stop = VykTime(7000000000000000000);
    VykStatus status;
    EXPECT_FALSE(resample.Apply(curve, &status));
    EXPECT_STREQ(status.GetErrorString(), "Bad interval");
    ASSERT_EQ(curve->GetKeyCount(), 3);
    for (int k = 0; k < 3; ++k)
        EXPECT_EQ(curve->GetKeyTime(k).Get(), k * kSecond);
}

// A period so short that the span asks for more samples than a resample
// gives is refused before any key is made, the curve left as it was.
TEST_F(VykAnimCurveFiltersTest, ResamplingRefusesMoreSamplesThanItGives)
{
    constexpr int64_t kMax = VykAnimCurveFilterResample::kMaxResampleKeys;
    struct Case
    {
        int64_t period;
        int64_t stop;
    };
    // Samples fall on both 0 and the stop, so a stop of kMax periods asks for kMax + 1 of them. In
    // the last row the stop is one tick short: kMax samples fit at 0 to (kMax - 1) * 1000, and the
    // extra key on the stop again makes kMax + 1.
    const Case cases[] = {
        {1, 4 * kSecond},       // one tick over four seconds: 564 million samples
        {1, kMax},              // one sample past the bound
        {1000, kMax * 1000},    // the same with a longer period
        {1000, kMax * 1000 - 1}, // the bound and the added last key
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.stop);
        VykAnimCurve* curve = Curve({1, 2, 3});
        VykAnimCurveFilterResample resample;
        resample.SetPeriod(VykTime(c.period));
        // Start and stop are both set outright, so the number of samples follows from the case
        // alone and not from the three keys.
        resample.start = VykTime(0);
        resample.stop = VykTime(c.stop);
        VykStatus status;
        EXPECT_FALSE(resample.Apply(curve, &status));
        EXPECT_STREQ(status.GetErrorString(), "Bad period");
        ASSERT_EQ(curve->GetKeyCount(), 3);
        for (int k = 0; k < 3; ++k) {
            EXPECT_EQ(curve->GetKeyTime(k).Get(), k * kSecond);
            EXPECT_EQ(curve->GetKeyValue(k), float(k + 1));
        }
    }
}

// A key may go when its value lies within the precision of its neighbours' and the shape does not
// need it. Each case runs on a curve object and on a bare engine curve, since the two reducers
// share their options but not their edge rules.
TEST_F(VykAnimCurveFiltersTest, ConstantKeysGoUnlessTheyShapeTheCurve)
{
    // Both reducer families on the same keys: the curve objects' and the
    // engines'. They differ in the band (double, or single-precision ends)
    // and the stop key (first key at or after the stop, or last at or before).
    constexpr float kNextAfterOne = 1.0f + 1.0f / 8388608.0f;
    struct Case
    {
        std::vector<float> keys;
        int32_t interpolation;
        bool keepOne, keepEnds;
        std::vector<float> expected;       // curve objects
        std::vector<float> expectedEngine; // engines
        double stopSeconds = 1e9;
        double valuePrecision = 0.009;
    };
    // Around the 5, the nearest 1 on either side has to stay: without it the line to 5 would start
    // earlier. With a stop at 2.5 s, one reducer clears keys 0 to 3 and leaves one, the other
    // clears 0 to 2 and leaves two. In the last row 1 + 0.6 step rounds in single precision to 1 +
    // 1 step, which takes in the neighbour; in double it stays short.
    const Case cases[] = {
        {{2, 2, 2, 2, 2}, eVykKeyCubic, false, false, {}, {}},
        {{2, 2, 2, 2, 2}, eVykKeyCubic, true, false, {2}, {2}},
        {{2, 2, 2, 2, 2}, eVykKeyCubic, false, true, {2, 2}, {2, 2}},
        {{2, 2}, eVykKeyCubic, false, true, {2, 2}, {2, 2}},
        {{3}, eVykKeyCubic, false, false, {}, {}},
        {{1, 1, 1, 5, 1, 1, 1}, eVykKeyLinear, false, false, {1, 1, 5, 1, 1}, {1, 1, 5, 1, 1}},
        {{0, 0, 0, 0, 1, 1, 1, 1}, eVykKeyLinear, false, false, {0, 0, 1, 1}, {0, 0, 1, 1}},
        // A stop at 2.5 s: the curve objects' stop key is key 3, the engines' key 2.
        {{1, 1, 1, 1, 1}, eVykKeyLinear, false, false, {1}, {1, 1}, 2.5},
        // Keys one float step apart with a band of 0.6 step: only the
        // single-precision band's ends round onto the neighbour.
        {{1, kNextAfterOne}, eVykKeyLinear, false, false, {1, kNextAfterOne}, {}, 1e9, 0.6 / 8388608.0},
    };
    // Reads the values unrounded, because the last case has two keys that differ by one float step
    // and Values would make them equal. Taking a KFCurve lets it serve both reducers.
    auto exact = [](KFCurve& curve) {
        std::vector<float> values;
        for (int i = 0; i < curve.GetKeyCount(); ++i)
            values.push_back(curve.GetKeyValue(i));
        return values;
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.keys.size() << " " << c.keepOne << c.keepEnds << " " << c.stopSeconds);
        const int32_t mode = c.interpolation == eVykKeyCubic ? 0x100 : 0;
        VykAnimCurve* curve = Curve(c.keys, c.interpolation, mode);
        VykAnimCurveFilterConstantKeyReducer reducer;
        EXPECT_STREQ(reducer.GetName(), "Constant Key Reducer");
        reducer.SetKeepOneKey(c.keepOne);
        reducer.SetKeepFirstAndLastKeys(c.keepEnds);
        reducer.SetValuePrecision(c.valuePrecision);
        // Caps the default of 1e9 at a million seconds, still far beyond the last key, so a row
        // without a stop of its own covers the whole curve.
        reducer.stop = Seconds(std::min(c.stopSeconds, 1e6));
        VykStatus status;
        EXPECT_TRUE(reducer.Apply(curve, &status));
        EXPECT_EQ(exact(*curve->GetKFCurve()), c.expected);
        if (c.expected.empty()) {
            // When no keys are left the curve falls back on its default value, which therefore has
            // to become the constant that the keys held.
            EXPECT_EQ(curve->GetKFCurve()->GetDefaultValue(), c.keys[0]); // the value stays the curve's
        }

        // This curve belongs to no scene, so the manager will not free it; it is destroyed at the
        // end of each pass.
        KFCurve* engine = KFCurve::Create();
        for (size_t i = 0; i < c.keys.size(); ++i)
            engine->SetKeyFields(int(i), Seconds(double(i)), c.keys[i], c.interpolation, mode);
        KFCurveFilterConstantKeyReducer engineReducer;
        engineReducer.SetKeepOneKey(c.keepOne);
        engineReducer.SetKeepFirstAndLastKeys(c.keepEnds);
        engineReducer.SetValuePrecision(c.valuePrecision);
        engineReducer.SetStopTime(Seconds(std::min(c.stopSeconds, 1e6)));
        EXPECT_TRUE(engineReducer.Apply(*engine));
        EXPECT_EQ(exact(*engine), c.expectedEngine);
        if (c.expectedEngine.empty()) {
            EXPECT_EQ(engine->GetDefaultValue(), c.keys[0]);
        }
        KFCurve::Destroy(engine);
    }
    VykAnimCurveFilterConstantKeyReducer reducer;
    VykStatus status;
    EXPECT_FALSE(reducer.Apply(Curve({}), &status));
    EXPECT_STREQ(status.GetErrorString(), "No key to be filtered");
}

// The node form chooses its precision by the type of the node. The middle key is off by 0.003: a
// rotation precision of 0.004 swallows it and all seven keys go, while on the translation node it
// counts as movement and five keys remain.
TEST_F(VykAnimCurveFiltersTest, ConstantKeyReducerTakesThePrecisionOfTheNodeKind)
{
    struct Case
    {
        const char* type;
        int keysLeft;
    };
    // A wobble of 0.003 is within the scaling precision (0.004) only.
    const Case cases[] = {{"Lcl Translation", 5}, {"Lcl Rotation", 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.type);
        VykAnimCurve* curves[3] = {Curve({1, 1, 1, 1.003f, 1, 1, 1}), Curve({1, 1, 1, 1, 1, 1, 1}),
                                   Curve({1, 1, 1, 1, 1, 1, 1})};
        VykAnimCurveNode* node = RotationNode(curves, c.type);
        VykAnimCurveFilterConstantKeyReducer reducer;
        // Only the rotation precision is changed, so the translation node keeps using the
        // precision it had.
        reducer.SetRotationPrecision(0.004);
        const double before = reducer.GetValuePrecision();
        EXPECT_TRUE(reducer.Apply(node, nullptr));
        EXPECT_EQ(curves[0]->GetKeyCount(), c.keysLeft);
        EXPECT_EQ(curves[1]->GetKeyCount(), 0);
        // Whatever precision the node form works with, the general value precision must read the
        // same afterwards.
        EXPECT_EQ(reducer.GetValuePrecision(), before);
    }
}

// Scaling a curve multiplies its slopes too, or the shape between the keys would no longer match
// the values. Factors 1 and 0 are refused and leave both as they were.
TEST_F(VykAnimCurveFiltersTest, ScaleMultipliesValuesAndTurnsSlopes)
{
    struct Case
    {
        double scale;
        int32_t interpolation, tangentMode;
        double stopSeconds; // negative: the whole curve
        bool applies;
        std::vector<float> values;
        float slopeFactor; // of the middle key's user slopes afterwards
    };
    const char* const refused = "FilterScale, No key were changed by filter";
    // The stop key is the first key at or after the stop. At 1.5 s that is key 2, so all three
    // values double; at 0.5 s it is key 1 and the last value stays 2. The slope factor of the
    // linear row is not read.
    const Case cases[] = {
        {-1, eVykKeyCubic, 0x400, -1, true, {-1, -3, -2}, -1},
        {-1, eVykKeyLinear, 0, -1, true, {-1, -3, -2}, 0},
        // A stop between keys 1 and 2: key 2 is the stop key and is scaled too.
        {2, eVykKeyCubic, 0x400, 1.5, true, {2, 6, 4}, 2},
        {2, eVykKeyCubic, 0x400, 0.5, true, {2, 6, 2}, 2},
        {1, eVykKeyCubic, 0x400, -1, false, {1, 3, 2}, 1},
        {0, eVykKeyCubic, 0x400, -1, false, {1, 3, 2}, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.scale << " " << c.interpolation << " " << c.stopSeconds);
        VykAnimCurve* curve = Curve({1, 3, 2}, c.interpolation, c.tangentMode);
        // Slopes are set only on cubic keys, the ones whose slopes are checked below.
        if (c.interpolation == eVykKeyCubic) {
            curve->SetKeyRightDerivative(1, 4.0f);
            curve->SetKeyLeftDerivative(1, 4.0f);
        }
        VykAnimCurveFilterScale filter;
        EXPECT_STREQ(filter.GetName(), "Filter Scale");
        filter.SetScale(c.scale);
        if (c.stopSeconds >= 0)
            filter.stop = Seconds(c.stopSeconds);
        VykStatus status;
        EXPECT_EQ(filter.Apply(curve, &status), c.applies);
        EXPECT_EQ(Values(curve), c.values);
        EXPECT_STREQ(status.GetErrorString(), c.applies ? "" : refused);
        if (c.interpolation == eVykKeyCubic) {
            EXPECT_EQ(curve->GetKeyRightDerivative(1), 4.0f * c.slopeFactor);
            EXPECT_EQ(curve->GetKeyLeftDerivative(1), 4.0f * c.slopeFactor);
        }
    }

    // The node form rewrites the channel values even when the curves refuse.
    for (double scale : {2.0, 1.0}) {
        SCOPED_TRACE(scale);
        VykAnimCurve* curves[3] = {Curve({1, 2}), Curve({3, 4}), Curve({5, 6})};
        VykAnimCurveNode* node = RotationNode(curves, "Lcl Translation");
        // The channel's own value is apart from the curve's keys, which start at 1, so the check
        // can tell which of the two was scaled.
        node->SetChannelValue(0, 1.5);
        VykAnimCurveFilterScale filter;
        filter.SetScale(scale);
        // At a factor of 1 the curves refuse and the result is false, but the channel value is
        // still written back as 1.5 * 1.
        EXPECT_EQ(filter.Apply(node, nullptr), scale != 1.0);
        EXPECT_EQ(node->GetChannelValue(0), 1.5 * scale);
        EXPECT_EQ(Values(curves[2]), (std::vector<float>{float(5 * scale), float(6 * scale)}));
    }
}

// The automatic slope at key 1 comes from its neighbours: (5 - 0) over two seconds is 2.5. After
// scaling by -1 it has to be -2.5 on both sides.
TEST_F(VykAnimCurveFiltersTest, ScaleMirrorsAutoTangents)
{
    VykAnimCurve* curve = Curve({0, 10, 5, 20}, eVykKeyCubic, eVykKeyTangentAuto);
    VykAnimCurveFilterScale filter;
    filter.SetScale(-1.0);
    ASSERT_TRUE(filter.Apply(curve, nullptr));
    EXPECT_FLOAT_EQ(curve->GetKeyLeftDerivative(1), -2.5f);
    EXPECT_FLOAT_EQ(curve->GetKeyRightDerivative(1), -2.5f);
}

// Random curves mixing every tangent mode, weighted sides and the three
// interpolations, a key every 0.5 to 1.5 seconds.
class ScaleFilterCurves : public VykAnimCurveFiltersTest
{
protected:
    VykAnimCurve* RandomCurve(uint32_t seed)
    {
        VykAnimCurve* curve = VykAnimCurve::Create(static_cast<VykObject*>(mScene), "");
        random_key_curve::AddRandomKeys(*curve, seed);
        return curve;
    }

    // Takes 401 evenly spaced values from time 0 to the last key, so that the shape between keys
    // is compared as well. The curve needs at least one key, because the last one sets the end.
    static std::vector<float> Samples(VykAnimCurve* curve)
    {
        std::vector<float> samples;
        const double end = curve->GetKeyTime(curve->GetKeyCount() - 1).GetSecondDouble();
        for (int i = 0; i <= 400; ++i)
            samples.push_back(curve->Evaluate(Seconds(end * i / 400.0)));
        return samples;
    }
};

// Each of the 40 random curves is rebuilt for each factor, since the filter changes the curve in
// place and a second factor would otherwise act on scaled keys.
TEST_F(ScaleFilterCurves, ScaledCurveIsTheFactorTimesTheOriginalEverywhere)
{
    for (uint32_t seed = 1; seed <= 40; ++seed) {
        for (double scale : {-1.0, -2.5, 0.5, 3.0}) {
            SCOPED_TRACE(testing::Message() << "seed " << seed << " scale " << scale);
            VykAnimCurve* curve = RandomCurve(seed);
            const std::vector<float> before = Samples(curve);
            VykAnimCurveFilterScale filter;
            filter.SetScale(scale);
            ASSERT_TRUE(filter.Apply(curve, nullptr));
            const std::vector<float> after = Samples(curve);
            // The tolerance grows with the expected value: 1e-4 up to a size of 1, and 0.005 for
            // an expected 50.
            for (size_t i = 0; i < before.size(); ++i)
                ASSERT_NEAR(after[i], scale * before[i], 1e-4 * std::max(1.0, std::fabs(scale * before[i]))) << i;
            // Destroyed in the loop so that the 160 curves do not pile up in the scene until
            // TearDown.
            curve->Destroy();
        }
    }
}

// Changing a sign loses no bits, so after two passes the slopes and samples are compared exactly
// and not within a tolerance.
TEST_F(ScaleFilterCurves, ScalingTwiceByMinusOneRestoresTheCurve)
{
    for (uint32_t seed = 1; seed <= 40; ++seed) {
        SCOPED_TRACE(testing::Message() << "seed " << seed);
        VykAnimCurve* curve = RandomCurve(seed);
        const std::vector<float> before = Samples(curve);
        std::vector<float> slopes;
        for (int k = 0; k < curve->GetKeyCount(); ++k)
            slopes.insert(slopes.end(), {curve->GetKeyLeftDerivative(k), curve->GetKeyRightDerivative(k)});
        VykAnimCurveFilterScale filter;
        filter.SetScale(-1.0);
        ASSERT_TRUE(filter.Apply(curve, nullptr));
        ASSERT_TRUE(filter.Apply(curve, nullptr));
        std::vector<float> slopesAfter;
        for (int k = 0; k < curve->GetKeyCount(); ++k)
            slopesAfter.insert(slopesAfter.end(), {curve->GetKeyLeftDerivative(k), curve->GetKeyRightDerivative(k)});
        EXPECT_EQ(slopesAfter, slopes);
        EXPECT_EQ(Samples(curve), before);
        curve->Destroy();
    }
}

// The shift is added first and the sum is then scaled: with a shift of 1 and a factor of 2, keys
// at 1 and 2 s move to (1 + 1) * 2 = 4 and (2 + 1) * 2 = 6.
TEST_F(VykAnimCurveFiltersTest, TimeShiftAndScaleMovesEveryKey)
{
    struct Case
    {
        double shift, scale;
        std::vector<double> times; // of keys at 1 s and 2 s; empty: refused
    };
    // An ignored scale leaves the shift in effect, as in the fourth row. With no shift either,
    // nothing would move, and that is refused. In the last row both keys would land on tick 0, so
    // two different times would become one.
    const Case cases[] = {
        {0, 2, {2, 4}},
        {1, 2, {4, 6}},
        {-1, 1, {0, 1}},
        {1, -1, {2, 3}}, // a scale at or below 0 is ignored
        {0, -1, {}},
        {0, 1, {}},
        // Two keys one tick apart that would land on one tick.
        {0, 1e-12, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.shift << " " << c.scale);
        VykAnimCurve* curve = Curve({});
        curve->SetKeyFields(0, Seconds(1), 1.0f, eVykKeyLinear);
        curve->SetKeyFields(1, Seconds(2), 2.0f, eVykKeyLinear);
        VykAnimCurveFilterTimeShiftAndScale filter;
        EXPECT_STREQ(filter.GetName(), "TimeShiftAndScaleFilter");
        filter.SetShift(Seconds(c.shift));
        filter.SetScale(c.scale);
        VykStatus status;
        EXPECT_EQ(filter.Apply(curve, &status), !c.times.empty());
        std::vector<double> times;
        for (int i = 0; i < curve->GetKeyCount(); ++i)
            times.push_back(curve->GetKeyTime(i).GetSecondDouble());
        if (c.times.empty()) {
            EXPECT_STREQ(status.GetErrorString(), "No key were changed by filter");
            EXPECT_EQ(times, (std::vector<double>{1, 2}));
        } else {
            EXPECT_EQ(times, c.times);
        }
    }
    // A shift past the last tick is refused and moves nothing.
    VykAnimCurve* curve = Curve({1, 2});
    VykAnimCurveFilterTimeShiftAndScale filter;
    // The key at 0 could still take this shift, but the one at 1 s would overflow, so the filter
    // must refuse before it has moved either of them.
    filter.SetShift(VykTime(INT64_MAX - 1));
    VykStatus status;
    EXPECT_FALSE(filter.Apply(curve, &status));
    EXPECT_STREQ(status.GetErrorString(), "No key were changed by filter");
    EXPECT_EQ(curve->GetKeyTime(1).Get(), kSecond);
    filter.SetShift(Seconds(1));
    EXPECT_FALSE(filter.Apply(Curve({}), &status));
    EXPECT_STREQ(status.GetErrorString(), "No key to be filtered");
    // The other forms report to no status.
    VykAnimCurve* both[2] = {Curve({}), curve};
    status.SetCodeMessage(7, "kept");
    // The array form returns true although its first curve has no keys and would be refused alone.
    // The status given here keeps its earlier message, and the other curve still moves by one
    // second.
    EXPECT_TRUE(filter.Apply(both, 2, &status));
    EXPECT_STREQ(status.GetErrorString(), "kept");
    EXPECT_EQ(curve->GetKeyTime(1).Get(), 2 * kSecond);
    filter.Reset();
    EXPECT_EQ(filter.GetShift().Get(), 0);
    EXPECT_EQ(filter.GetScale(), 1.0);
}

// The first curve is resampled at the given rate and each sample is divided by the second curve's
// value at that time. Two seconds at 30 per second give 61 keys, and at 2 per second 5 keys.
TEST_F(VykAnimCurveFiltersTest, ScaleCompensationDividesByTheParent)
{
    struct Case
    {
        std::vector<float> parent; // a second apart from 0
        double rate;
        int keys; // of the child afterwards
        float atOne; // the child's key value at 1 s
    };
    // The child has 4 at 1 s. A parent of 2 leaves 4 / 2 = 2, and a parent of 0 is replaced by
    // 1e-6 and gives 4 / 1e-6 = 4e6. A rate of zero or infinity is refused, so the three keys
    // remain.
    const Case cases[] = {
        {{1, 1, 1}, 30, 61, 4},          // resampled at 30 per second, values kept
        {{1, 1, 1}, 2, 5, 4},
        {{2, 2, 2}, 2, 5, 2},
        {{1, 0, 1}, 2, 5, 4e6f},         // a parent at 0 divides by 1e-6
        {{1, 1, 1}, 0, 3, 4},            // no rate: nothing changes
        {{1, 1, 1}, INFINITY, 3, 4},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.parent[1] << " " << c.rate);
        VykAnimCurve* curves[2] = {Curve({2, 4, 6}), Curve(c.parent)};
        VykAnimCurveFilterScaleCompensate filter;
        EXPECT_STREQ(filter.GetName(), "ScaleCompensate");
        EXPECT_EQ(filter.GetSamplingRate(), 30.0);
        filter.SetSamplingRate(c.rate);
        VykStatus status;
        EXPECT_EQ(filter.ApplyToPair(curves, 2, &status), std::isfinite(c.rate) && c.rate > 0);
        ASSERT_EQ(curves[0]->GetKeyCount(), c.keys);
        // The key at 1 s has a different index for each rate, 30 or 2 for instance, so it is
        // looked up by time. FindKey returns a fractional index, which is rounded to a whole one.
        const int one = int(std::lround(curves[0]->FindKey(Seconds(1))));
        EXPECT_FLOAT_EQ(curves[0]->GetKeyValue(one), c.atOne);
    }
    VykAnimCurve* curves[3] = {Curve({2, 4}), Curve({1, 1}), Curve({1, 1})};
    VykAnimCurveFilterScaleCompensate filter;
    for (int count : {1, 3}) {
        VykStatus status;
        EXPECT_FALSE(filter.ApplyToPair(curves, count, &status));
        EXPECT_STREQ(status.GetErrorString(), "This filter only works on 2 curves");
    }
    VykStatus status;
    EXPECT_FALSE(filter.Apply(curves[0], &status));
    EXPECT_STREQ(status.GetErrorString(), "This filter only works on 2 curves");
    // Unlike ApplyToPair, this form accepts three curves and returns true, yet the first curve
    // keeps its keys 2 and 4.
    EXPECT_TRUE(filter.Apply(curves, 3, &status)); // the base array form
    EXPECT_EQ(Values(curves[0]), (std::vector<float>{2, 4}));
    filter.SetSamplingRate(2);
    filter.Reset();
    EXPECT_EQ(filter.GetSamplingRate(), 30.0);
}

// Where two neighbouring keys turn too far apart, keys are put between them, each at a blended
// rotation. The end key is also moved to the nearest equivalent angle, so 350 after 0 becomes -10.
TEST_F(VykAnimCurveFiltersTest, GimbalKillerInsertsKeysWhereTheRotationJumps)
{
    struct Case
    {
        std::vector<float> x; // a second apart
        double startSeconds;  // negative: the whole curve
        std::vector<double> times;
        std::vector<float> values; // X, to three places
    };
    // The angle reached by the fraction s of a turn about X by degrees, the
    // turn's quaternion blended straight from the identity.
    auto blend = [](double degrees, double s) {
        // The blend mixes the identity (x = 0, w = 1) with the turn's quaternion in a straight
        // line without normalising. The angle comes from the ratio of x to w, so the missing
        // length does not matter.
        const double half = degrees * M_PI / 360.0;
        return 2.0 * std::atan2(s * std::sin(half), s * std::cos(half) + 1.0 - s) * 180.0 / M_PI;
    };
    // For a turn of 20 degrees the first key goes in at a quarter of the way, just under 5
    // degrees. The next one is halfway through what is left: in time (0.25 + 1) / 2 = 0.625, in
    // angle about 12.5.
    const float quarter = float(blend(20, 0.25)), then = float(quarter + blend(20 - quarter, 0.5));
    const float round3[2] = {std::round(quarter * 1000.0f) / 1000.0f, std::round(then * 1000.0f) / 1000.0f};
    // A turn of 8 degrees needs no key, 10 degrees get one in the middle and 20 degrees get two.
    // From 170 to -170 the short way is 20 degrees up, so the last key becomes 190.
    const Case cases[] = {
        {{0, 350}, -1, {0, 0.5, 1}, {0, -5, -10}},
        {{0, 20}, -1, {0, 0.25, 0.625, 1}, {0, round3[0], round3[1], 20}},
        {{0, 8}, -1, {0, 1}, {0, 8}},
        {{170, -170}, -1, {0, 0.25, 0.625, 1}, {170, 170 + round3[0], 170 + round3[1], 190}},
        // From the second key: the first key is untouched.
        {{30, 0, 350}, 1, {0, 1, 1.5, 2}, {30, 0, -5, -10}},
        {{5}, -1, {0}, {5}},
    };
    auto rounded = [](float v) { return std::round(v * 1000.0f) / 1000.0f; };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.x.back() << " " << c.startSeconds);
        VykAnimCurve* curves[3] = {Curve(c.x, eVykKeyCubic, 0x100), Curve(std::vector<float>(c.x.size(), 0.0f)),
                                   Curve(std::vector<float>(c.x.size(), 0.0f))};
        VykAnimCurveNode* node = RotationNode(curves);
        VykAnimCurveFilterGimbleKiller killer;
        EXPECT_STREQ(killer.GetName(), "Gimble Killer");
        if (c.startSeconds >= 0)
            killer.start = Seconds(c.startSeconds);
        VykStatus status;
        EXPECT_TRUE(killer.NeedApply(node, &status));
        EXPECT_TRUE(killer.Apply(node, &status));
        EXPECT_EQ(killer.GetLayerType(), 2);
        std::vector<double> times;
        std::vector<float> values;
        for (int i = 0; i < curves[0]->GetKeyCount(); ++i) {
            times.push_back(std::round(curves[0]->GetKeyTime(i).GetSecondDouble() * 1000.0) / 1000.0);
            values.push_back(rounded(curves[0]->GetKeyValue(i)));
        }
        EXPECT_EQ(times, c.times);
        EXPECT_EQ(values, c.values);
        // The first key of the span is not rewritten, so the check on interpolation and tangents
        // begins with the key after it: index 1 for the whole curve, index 2 when the span starts
        // on key 1.
        const int first = c.startSeconds >= 0 ? 2 : 1;
        for (int i = first; i < curves[0]->GetKeyCount(); ++i) {
            EXPECT_EQ(curves[0]->GetKeyInterpolation(i), eVykKeyCubic);
            // Tests this one bit and lets the mode carry others beside it.
            EXPECT_EQ(curves[0]->GetKeyTangentMode(i, false) & 0x100, 0x100);
        }
    }

    // Keys 1/2400 s apart get nothing in between, whatever the angles.
    VykAnimCurve* close[3] = {Curve({}), Curve({}), Curve({})};
    for (int c = 0; c < 3; ++c) {
        close[c]->SetKeyFields(0, VykTime(0), 0.0f);
        close[c]->SetKeyFields(1, VykTime(kSecond / 2400), c == 0 ? 90.0f : 0.0f);
    }
    VykAnimCurveFilterGimbleKiller killer;
    EXPECT_TRUE(killer.Apply(close, 3, nullptr));
    EXPECT_EQ(close[0]->GetKeyCount(), 2);
}

// Each row breaks one condition: the node type, a channel without keys, key counts that differ
// while synchronising is off, or no animation at all. The number of keys per channel must be the
// same afterwards.
TEST_F(VykAnimCurveFiltersTest, GimbalKillerRefusalsChangeNothing)
{
    struct Case
    {
        const char* type;
        std::vector<std::vector<float>> keys; // per channel
        bool synchronize;
        const char* message;
    };
    const Case cases[] = {
        {"Lcl Scaling", {{1, 2}, {1, 2}, {1, 2}}, true, "Not a Rotation node"},
        {"Lcl Rotation", {{}, {1, 2}, {1, 2}}, true, "No keys"},
        {"Lcl Rotation", {{0, 50}, {0, 50, 100}, {0, 50}}, false,
         "Key count is different in the Curves to be filtered"},
        {"Lcl Rotation", {{}, {}, {}}, true, "Not all channels are animated"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.message);
        VykAnimCurve* curves[3] = {Curve(c.keys[0]), Curve(c.keys[1]), Curve(c.keys[2])};
        VykAnimCurveNode* node = RotationNode(curves, c.type);
        VykAnimCurveFilterGimbleKiller killer;
        killer.SetSynchronizeKeys(c.synchronize);
        VykStatus status;
        // The node form passes no status to the array form: its refusals
        // reach the caller as false alone.
        const bool checked = killer.NeedApply(node, &status);
        EXPECT_FALSE(killer.Apply(node, &status));
        // If NeedApply already refused, its message must still be in the status after the node
        // form's Apply. Otherwise the array form is called to bring the reason to light.
        if (!checked) {
            EXPECT_STREQ(status.GetErrorString(), c.message);
        } else {
            EXPECT_FALSE(killer.Apply(curves, 3, &status));
            EXPECT_STREQ(status.GetErrorString(), c.message);
        }
        for (int i = 0; i < 3; ++i)
            EXPECT_EQ(curves[i]->GetKeyCount(), int(c.keys[i].size()));
    }
    VykAnimCurve* two[2] = {Curve({0, 50}), Curve({0, 0})};
    VykAnimCurveFilterGimbleKiller killer;
    VykStatus status;
    EXPECT_FALSE(killer.NeedApply(two, 2, &status));
    EXPECT_FALSE(killer.Apply(two, 2, &status));
    EXPECT_STREQ(status.GetErrorString(), "Not enough animation curves");
}

// A span that ends before it starts holds no time: the rotation filters
// refuse it and leave every key where it was, also with keys sharing a time.
TEST_F(VykAnimCurveFiltersTest, RotationFiltersRefuseASpanEndingBeforeItStarts)
{
    struct Case
    {
        std::vector<float> x;
        bool sameTimes; // the second key moved onto the first one's time
        VykTime start;
        VykTime stop;
    };
    // The tick spans run from 50 back to -50, around the key at 0, so it is the order of the ends
    // that counts and not whether keys lie near them.
    const Case cases[] = {
        {{10, 350, 20}, false, Seconds(1.5), Seconds(0.5)},
        {{10, 350, 20}, false, VykTime(50), VykTime(-50)},
        {{370}, false, VykTime(50), VykTime(-50)},
        {{10, 200}, true, VykTime(50), VykTime(-50)},
    };
    for (const Case& c : cases) {
        for (int which = 0; which < 2; ++which) {
            SCOPED_TRACE(testing::Message() << "x keys " << c.x.size() << ", start " << c.start.Get()
                                            << (which == 0 ? ", unroll" : ", gimbal killer"));
            VykAnimCurve* curves[3] = {Curve(c.x), Curve(std::vector<float>(c.x.size(), 0.0f)),
                                       Curve(std::vector<float>(c.x.size(), 0.0f))};
            if (c.sameTimes) {
                for (VykAnimCurve* curve : curves)
                    curve->SetKeyTime(1, curve->GetKeyTime(0));
            }
            // Time and value of each key, curve by curve, so that a moved key shows up as well as
            // a changed value.
            std::vector<std::pair<int64_t, float>> before;
            for (VykAnimCurve* curve : curves)
                for (int k = 0; k < curve->GetKeyCount(); ++k)
                    before.emplace_back(curve->GetKeyTime(k).Get(), curve->GetKeyValue(k));
            VykStatus status;
            bool applied = true;
            if (which == 0) {
                VykAnimCurveFilterUnroll unroll;
                unroll.start = c.start;
                unroll.stop = c.stop;
                applied = unroll.Apply(curves, 3, &status);
            } else {
                VykAnimCurveFilterGimbleKiller killer;
                killer.start = c.start;
                killer.stop = c.stop;
                applied = killer.Apply(curves, 3, &status);
            }
            EXPECT_FALSE(applied);
            EXPECT_STREQ(status.GetErrorString(), "Invalid Time Span. No key were changed by filter");
            std::vector<std::pair<int64_t, float>> after;
            for (VykAnimCurve* curve : curves)
                for (int k = 0; k < curve->GetKeyCount(); ++k)
                    after.emplace_back(curve->GetKeyTime(k).Get(), curve->GetKeyValue(k));
            EXPECT_EQ(after, before);
        }
    }
}

// The X curve turns by 20 degrees, which brings in two keys, and the fourth curve has to receive
// them at the same times. Its values are the curve's own, scaled by the length of the group.
TEST_F(VykAnimCurveFiltersTest, GimbalKillerCarriesTheFourthCurveOfAQuaternionGroup)
{
    VykAnimCurve* curves[4] = {Curve({0, 20}, eVykKeyCubic, 0x100), Curve({0, 0}), Curve({0, 0}),
                               Curve({1, 3}, eVykKeyLinear)};
    VykAnimCurveNode* node = RotationNode(curves, "Lcl Quaternion");
    VykAnimCurveFilterGimbleKiller killer;
    killer.start = Seconds(0);
    killer.stop = Seconds(1);
    // The write-back scales the span's values from the group's length at
    // the start to its length at the stop.
    const double ns = 1.0, ne = std::sqrt(20.0 * 20.0 + 3.0 * 3.0);
    EXPECT_TRUE(killer.Apply(node, nullptr));
    EXPECT_EQ(killer.GetLayerType(), 4);
    ASSERT_EQ(curves[3]->GetKeyCount(), 4);
    for (int i = 0; i < 4; ++i) {
        const double u = curves[3]->GetKeyTime(i).GetSecondDouble();
        const double w = 1.0 + 2.0 * u; // the fourth curve's own value there, never 0
        // At 0.25 s the fourth curve has 1.5 and the length is 0.75 * 1 + 0.25 * 20.22, about
        // 5.81, so the key is expected near 8.71.
        EXPECT_NEAR(curves[3]->GetKeyValue(i), w * float((1.0 - u) * float(ns) + u * float(ne)), 1e-3) << i;
    }
}

// The fit starts from few keys and has to keep enough of the source's to stay within the
// precision. The exact number is fixed only where the tolerance is wide; elsewhere the test checks
// the property itself.
TEST_F(VykAnimCurveFiltersTest, BezierFitKeepsTheKeysTheCurveNeeds)
{
    struct Case
    {
        std::vector<float> keys; // cubic auto keys a second apart
        double precision;
        double startSeconds, stopSeconds; // the span; negative: open
        int keysLeft;                      // -1: not fixed, the fit decides
    };
    // A precision of 100 lets the first row shrink to its two end keys. In the last row the span
    // from 1 to 5 s shrinks in the same way, and the keys at 0 and 6 s outside it make four.
    const Case cases[] = {
        {{0, 1, 2, 1, 0}, 100, -1, -1, 2},
        {{0, 0, 0, 10, 0, 0, 0}, 1, -1, -1, -1}, // the outlier comes back
        {{0, 1, 4, 9, 16, 25, 36}, 0, -1, -1, -1},
        {{5, 0, 1, 2, 1, 0, 5}, 100, 1, 5, 4}, // keys outside the span stay
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.keys.size() << " " << c.precision << " " << c.startSeconds);
        VykAnimCurve* curve = Curve(c.keys, eVykKeyCubic, 0x100);
        VykAnimCurve* source = VykAnimCurve::Create(static_cast<VykObject*>(mScene), "");
        // Copied before the fit, which removes keys from the curve in place; the copy is what the
        // result is measured against.
        source->CopyCurve(*curve, true);
        VykAnimCurveFilterBezierFitKeyReducer fit;
        EXPECT_STREQ(fit.GetName(), "Bezier Fit/Key Reducer");
        fit.SetPrecision(c.precision);
        if (c.startSeconds >= 0) {
            fit.start = Seconds(c.startSeconds);
            fit.stop = Seconds(c.stopSeconds);
        }
        VykStatus status;
        EXPECT_TRUE(fit.Apply(curve, &status));
        if (c.keysLeft >= 0) {
            EXPECT_EQ(curve->GetKeyCount(), c.keysLeft);
        }
        // Every key left is a source key; every source key inside the span
        // lies within the precision of the fitted curve.
        for (int i = 0; i < curve->GetKeyCount(); ++i) {
            // FindKey gives a whole number only when a key lies at that time, so a fractional
            // index would mean that the fit had made up a key.
            const double index = source->FindKey(curve->GetKeyTime(i));
            ASSERT_EQ(index, std::floor(index));
            EXPECT_EQ(curve->GetKeyValue(i), source->GetKeyValue(int(index)));
        }
        for (int i = 0; i < source->GetKeyCount(); ++i) {
            const VykTime t = source->GetKeyTime(i);
            // Keys outside the span are not bound by the precision; they must simply still be
            // there.
            if (c.startSeconds >= 0 && (t.Get() < fit.start.Get() || t.Get() > fit.stop.Get())) {
                EXPECT_EQ(curve->FindKey(t), std::floor(curve->FindKey(t))); // kept
                continue;
            }
            const double miss = curve->Evaluate(t) - source->GetKeyValue(i);
            // Compares squares, so the sign of the miss does not matter. The small addition lets a
            // precision of 0 pass with rounding errors.
            EXPECT_LE(miss * miss, c.precision * c.precision + 1e-9) << i;
        }
        // Only the row with the outlier has 10 at index 3. Without a key there the curve would
        // miss it by far more than the precision of 1.
        if (c.keys[3] == 10) {
            const double at = curve->FindKey(Seconds(3));
            EXPECT_EQ(at, std::floor(at)); // a key there
            EXPECT_EQ(curve->Evaluate(Seconds(3)), 10.0f);
        }
    }

    VykAnimCurveFilterBezierFitKeyReducer fit;
    VykStatus status;
    EXPECT_FALSE(fit.Apply(Curve({3}), &status));
    EXPECT_STREQ(status.GetErrorString(), "No key were changed by filter");
    // The last key is at 2 s, so a span that starts at 5 s holds none and is reported as invalid,
    // not as a fit without effect.
    fit.start = Seconds(5);
    EXPECT_FALSE(fit.Apply(Curve({1, 2, 3}), &status));
    EXPECT_STREQ(status.GetErrorString(), "Invalid Time Span. No key were changed by filter");
    fit.Reset();
    EXPECT_EQ(fit.GetPrecision(), 1.0);

    // Groups: reduced one by one, then synchronised when asked.
    fit.SetSynchronizeKeys(true);
    fit.SetPrecision(100);
    VykAnimCurve* lone = Curve({0, 1, 2, 1, 0}, eVykKeyCubic, 0x100);
    // A single curve has nothing to be synchronised with, and this must not turn the successful
    // reduction into a failure.
    EXPECT_TRUE(fit.Apply(&lone, 1, &status));
    EXPECT_EQ(lone->GetKeyCount(), 2);
    EXPECT_TRUE(fit.GetSynchronizeKeys());
    // The two curves bend in different places and may keep different keys after the fit, so equal
    // key times at the end show that synchronising ran after the reduction.
    VykAnimCurve* pair[2] = {Curve({0, 1, 2, 1, 0}, eVykKeyCubic, 0x100), Curve({0, 0, 0, 0, 9}, eVykKeyCubic, 0x100)};
    fit.SetPrecision(0.5);
    EXPECT_TRUE(fit.Apply(pair, 2, &status));
    ASSERT_EQ(pair[0]->GetKeyCount(), pair[1]->GetKeyCount());
    for (int i = 0; i < pair[0]->GetKeyCount(); ++i)
        EXPECT_EQ(pair[0]->GetKeyTime(i).Get(), pair[1]->GetKeyTime(i).Get());
    EXPECT_FALSE(fit.Apply(pair, 0, &status));
}

} // namespace vyk_anim_curve_filters_test
