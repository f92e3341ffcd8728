/*
 * Builds small animation curves by hand, runs the key filters on them and compares the resulting
 * keys with times and values worked out in the tests. The helpers at the top turn lists of seconds
 * and values into curves and channel nodes, and turn curves back into rounded vectors that can be
 * compared exactly. Most tests loop over a table of cases, with a fresh filter and fresh curves
 * for each case. A curve set on a node is released through that node, while curves passed in an
 * array are destroyed by the test itself. Two tests near the end check faster paths against a
 * slower reference result, bit by bit.
 */
#include "vyksdk/scene/animation/KFCurve.h"
#include "vyksdk/scene/animation/KFCurveNode.h"
#include "vyksdk/scene/animation/KFCurveNodeDataType.h"
#include "vyksdk/scene/animation/KFCurveSettings.h"
#include "vyksdk/scene/animation/filters/KFCurveFilterApply.h"
#include "vyksdk/scene/animation/filters/KFCurveFilterConstantKeyReducer.h"
#include "vyksdk/scene/animation/filters/KFCurveFilterGimbleKiller.h"
#include "vyksdk/scene/animation/filters/KFCurveFilterKeySynchronizer.h"
#include "vyksdk/scene/animation/filters/KFCurveFilterUnroll.h"
#include "vyksdk/scene/animation/filters/KFCurveKeyRuns.h"

#include "tests/support/KFCurveLeakCheck.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

namespace kf_curve_filters_test {

constexpr int64_t kSecond = VykTime::kTicksPerSecond;

// Rounds to the nearest tick instead of truncating, so a fraction such as 0.1 that a double cannot
// hold exactly does not land one tick early.
VykTime Seconds(double seconds) { return VykTime(std::llround(seconds * kSecond)); }

// Keys (seconds, value) of one kind.
KFCurve* Curve(const std::vector<std::pair<double, float>>& keys, int32_t interpolation = eVykKeyLinear,
               int32_t tangentMode = 0)
{
    // Key i is written at index i, so the pairs must come in ascending time order. The caller owns
    // the curve that is returned and either destroys it or hands it to a node.
    KFCurve* curve = KFCurve::Create();
    for (size_t i = 0; i < keys.size(); ++i)
        curve->SetKeyFields(int(i), Seconds(keys[i].first), keys[i].second, interpolation, tangentMode);
    return curve;
}

// One key per value, a second apart from time 0.
KFCurve* Steps(const std::vector<float>& values, int32_t interpolation = eVykKeyLinear, int32_t tangentMode = 0)
{
    std::vector<std::pair<double, float>> keys;
    for (size_t i = 0; i < values.size(); ++i)
        keys.emplace_back(double(i), values[i]);
    return Curve(keys, interpolation, tangentMode);
}

// Rounds each value to a multiple of 1/scale so that computed floats can be compared with ==.
// Scale 1 gives whole numbers (1.005 becomes 1), scale 100 two decimals, scale 1000 three.
std::vector<float> Values(const KFCurve* curve, float scale = 1.0f)
{
    std::vector<float> values;
    for (int i = 0; i < curve->GetKeyCount(); ++i)
        values.push_back(std::round(curve->GetKeyValue(i) * scale) / scale);
    return values;
}

// Rounds to whole milliseconds, so keys closer than that can show the same time: 1/2400 s is about
// 0.42 ms and reads as 0.
std::vector<double> Times(const KFCurve* curve)
{
    std::vector<double> times;
    for (int i = 0; i < curve->GetKeyCount(); ++i)
        times.push_back(std::round(curve->GetKeyTime(i).GetSecondDouble() * 1000.0) / 1000.0);
    return times;
}

// A node of the channel type with one child per component, each holding the
// given curve (null: an empty curve).
KFCurveNode* Channel(const char* type, std::vector<KFCurve*> curves)
{
    // The data type decides how many children the node gets, and the loop follows that count
    // rather than the number of curves passed. A short list is therefore filled up with empty
    // curves, and a null entry is treated the same way. The type string serves as the node's name
    // too.
    KFCurveNode* node = KFCurveNode::CreateForDataType(KFCurveNodeDataType::Find(type), type);
    for (int i = 0; i < node->GetCount(); ++i) {
        KFCurve* curve = i < int(curves.size()) && curves[i] ? curves[i] : KFCurve::Create();
        node->Get(i)->SetCurve(curve, true);
    }
    return node;
}

// A rotation node whose X curve holds the keys (seconds, degrees); Y and Z
// are 0 at the same times.
KFCurveNode* Rotation(const std::vector<std::pair<double, float>>& x)
{
    // Y and Z start as copies of the X keys, so all three curves have equal key counts and times
    // and a rotation filter has nothing to synchronise first.
    std::vector<std::pair<double, float>> zero = x;
    for (auto& key : zero)
        key.second = 0.0f;
    return Channel("Lcl Rotation", {Curve(x, eVykKeyCubic, 0x100), Curve(zero, eVykKeyCubic, 0x100),
                                    Curve(zero, eVykKeyCubic, 0x100)});
}

// Adds nothing to its base class; it gives these tests a common suite on top of the leak check, so
// each test has to release the curves and nodes it creates.
class KFCurveFilters : public KFCurveLeakCheck
{
};

// Pins what a filter does before it touches keys: the default time range, how that range maps to
// key indices, the error for an empty curve, and what Reset restores.
TEST_F(KFCurveFilters, BaseRangeAndStartAndStopKeys)
{
    KFCurveFilterConstantKeyReducer reducer;
    EXPECT_STREQ(reducer.GetName(), "Constant Key Reducer");
    EXPECT_EQ(reducer.GetStartTime().Get(), INT64_MIN + 1);
    EXPECT_EQ(reducer.GetStopTime().Get(), INT64_MAX);
    KFCurve* curve = Steps({0, 1, 2, 3});
    EXPECT_EQ(reducer.GetStartKey(*curve), 0);
    EXPECT_EQ(reducer.GetStopKey(*curve), 3);
    // A start or stop between two keys takes the earlier key.
    reducer.SetStartTime(Seconds(1.5));
    reducer.SetStopTime(Seconds(2.5));
    // With keys at 0, 1, 2 and 3 s, the start of 1.5 s gives key 1 and the stop of 2.5 s gives key
    // 2. A start before the first key is clamped to key 0, as the -5 s case below shows.
    EXPECT_EQ(reducer.GetStartKey(*curve), 1);
    EXPECT_EQ(reducer.GetStopKey(*curve), 2);
    reducer.SetStartTime(Seconds(-5));
    EXPECT_EQ(reducer.GetStartKey(*curve), 0);
    KFCurve* empty = KFCurve::Create();
    // An index of -1 is the answer for a curve without keys, so a caller must test for it before
    // using the index.
    EXPECT_EQ(reducer.GetStartKey(*empty), -1);
    EXPECT_EQ(reducer.GetStopKey(*empty), -1);

    // The single-curve form reports an empty curve as an error, with status code 1.
    EXPECT_FALSE(reducer.Apply(*empty));
    EXPECT_EQ(reducer.GetStatus().GetCode(), 1);
    EXPECT_STREQ(reducer.GetStatus().GetErrorString(), "No key to be filtered");
    KFCurve* both[2] = {empty, curve};
    EXPECT_TRUE(reducer.Apply(both, 2)); // the array form goes on
    EXPECT_TRUE(reducer.NeedApply(both, 2));
    // Keep-one-key and the value precision are moved off their defaults first, and the start time
    // is still -5 s from above, so the checks after Reset can tell a restored default from a value
    // that was never changed.
    reducer.SetKeepOneKey(true);
    reducer.SetValuePrecision(1.0);
    reducer.Reset();
    EXPECT_FALSE(reducer.GetKeepOneKey());
    EXPECT_EQ(reducer.GetValuePrecision(), 0.009);
    EXPECT_EQ(reducer.GetTranslationPrecision(), 0.00009);
    EXPECT_EQ(reducer.GetScalingPrecision(), 0.004);
    EXPECT_EQ(reducer.GetStatus().GetCode(), 0);
    EXPECT_EQ(reducer.GetStartTime().Get(), INT64_MIN + 1);
    KFCurve::Destroy(curve);
    KFCurve::Destroy(empty);
}

// The node form of the reducer picks its precision from the channel it is given, and refuses
// channels whose keys it must not thin out.
TEST_F(KFCurveFilters, ReducerNodesTakeTheirChannelPrecision)
{
    struct Case
    {
        const char* type;
        // The translation case is named "T" and the vector case "Colour", so the table covers
        // names that differ from the type as well as names that equal it.
        const char* name; // the node's own name (the children are "X", "Y", "Z")
        int keysLeft;
    };
    // A wobble of 0.006 is beyond the scaling (0.004) and translation
    // (0.00009) precisions, within the rotation and other ones (0.009).
    const Case cases[] = {
        {"Lcl Scaling", "Lcl Scaling", 5},
        {"Lcl Translation", "T", 5},
        {"Lcl Rotation", "Lcl Rotation", 0},
        {"Vector", "Colour", 0},
    };
    // The curves run 1, 1.006, 1, 1.006, 1. Where the step of 0.006 exceeds the precision all five
    // keys stay; where it is within the precision the whole curve counts as constant and, with
    // keep-one-key off by default, no key is left.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        KFCurveNode* node = KFCurveNode::CreateForDataType(KFCurveNodeDataType::Find(c.type), c.name);
        ASSERT_EQ(node->GetCount(), 3);
        for (int i = 0; i < 3; ++i)
            node->Get(i)->SetCurve(Steps({1, 1.006f, 1, 1.006f, 1}), true);
        KFCurveFilterConstantKeyReducer reducer;
        // Both numbers are far wider than the wobble, so a node form that used them would strip
        // the scaling and translation curves too. The five keys left there show that the channel
        // precision is used instead.
        reducer.SetPrecision(0.5);
        reducer.SetValuePrecision(0.25);
        EXPECT_TRUE(reducer.Apply(*node, true));
        for (int i = 0; i < 3; ++i)
            EXPECT_EQ(node->Get(i)->GetCurve()->GetKeyCount(), c.keysLeft);
        // The caller's own precisions must read the same after the call, whatever precision the
        // channel needed while it ran.
        EXPECT_EQ(reducer.GetPrecision(), 0.5);
        EXPECT_EQ(reducer.GetValuePrecision(), 0.25);
        KFCurveNode::Destroy(node);
    }

    // All keys constant, or quaternion interpolation: false and nothing goes.
    KFCurveNode* constant = Channel("Lcl Translation", {Steps({1, 1, 1}, eVykKeyConstant)});
    KFCurveFilterConstantKeyReducer reducer;
    // Only X has keys here; Y and Z are the empty curves added by the helper. Empty curves do not
    // spoil the answer as long as some curve has keys.
    EXPECT_TRUE(constant->AreAllKeysInterpolation(eVykKeyConstant, false));
    EXPECT_FALSE(reducer.Apply(*constant, true));
    EXPECT_EQ(constant->Get(0)->GetCurve()->GetKeyCount(), 3);
    // These are equal linear keys that would otherwise be removed as constant, so the quaternion
    // setting is what keeps them.
    KFCurveNode* quaternion = Channel("Lcl Rotation", {Steps({1, 1, 1})});
    quaternion->SetQuaternionInterpolation(1);
    EXPECT_FALSE(reducer.Apply(*quaternion, true));
    EXPECT_EQ(quaternion->Get(0)->GetCurve()->GetKeyCount(), 3);
    KFCurveNode::Destroy(constant);
    KFCurveNode::Destroy(quaternion);
}

// The mask is a set of accepted interpolations: each key found must match one of its bits. The
// node's own curve and its children are always looked at, further layers only when asked for.
TEST_F(KFCurveFilters, AllKeysInterpolationWalksChildrenAndLayers)
{
    struct Case
    {
        int32_t own, child, layer;
        int32_t mask;
        bool withLayers;
        bool expected;
    };
    // 0: no curve of that part.
    const Case cases[] = {
        {eVykKeyConstant, eVykKeyConstant, 0, eVykKeyConstant, false, true},
        {eVykKeyConstant, eVykKeyLinear, 0, eVykKeyConstant, false, false},
        {eVykKeyConstant, eVykKeyLinear, 0, eVykKeyConstant | eVykKeyLinear, false, true},
        {eVykKeyCubic, eVykKeyCubic, eVykKeyLinear, eVykKeyCubic, false, true},
        {eVykKeyCubic, eVykKeyCubic, eVykKeyLinear, eVykKeyCubic, true, false},
        {0, 0, 0, eVykKeyCubic, true, false}, // no key at all
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.own << " " << c.child << " " << c.layer << " " << c.withLayers);
        // The node gets up to three sources of keys: its own curve, one child, and one further
        // layer. Child and layer are handed to the node, so destroying it at the end of the round
        // is the only clean-up.
        KFCurveNode* node = KFCurveNode::CreateByTypeName("T", "T", "Lcl Translation", 1, 0);
        if (c.own)
            node->SetCurve(Steps({1, 2}, c.own), true);
        KFCurveNode* child = KFCurveNode::CreateByTypeName("X", "X", "Number", 0, 0);
        if (c.child)
            child->SetCurve(Steps({1, 2}, c.child), true);
        node->Add(child);
        if (c.layer) {
            KFCurveNode* layer = KFCurveNode::CreateByTypeName("T", "T", "Lcl Translation", 1, 1);
            layer->SetCurve(Steps({1, 2}, c.layer), true);
            node->SetNextLayer(layer, true);
        }
        // In the fourth and fifth cases the tree is the same, cubic with one linear layer, and
        // only the layer switch turns the answer from true to false. The last case shows that a
        // tree without keys answers false, not true by default.
        EXPECT_EQ(node->AreAllKeysInterpolation(c.mask, c.withLayers), c.expected);
        KFCurveNode::Destroy(node);
    }
}

// Synchronising gives each curve a key at the times where another curve has one, inside the
// filter's range and with the curve's shape at that time.
TEST_F(KFCurveFilters, SynchronisedCurvesShareTheirKeyTimes)
{
    struct Case
    {
        std::vector<double> x, y;
        double start, stop; // 0, 0: the whole range
        std::vector<double> expectedX, expectedY;
    };
    // In the last case the range is 4 to 8 s. Y gains 4, 6 and 8 but not 2, which is outside, and
    // X gains nothing because the keys of Y at 0 and 10 s are outside the range or already shared.
    const Case cases[] = {
        {{0, 1}, {0, 0.5}, 0, 0, {0, 0.5, 1}, {0, 0.5, 1}},
        // A start on a key includes it.
        {{0, 1, 2}, {0, 2}, 1, 2, {0, 1, 2}, {0, 1, 2}},
        {{0, 2, 4, 6, 8, 10}, {0, 10}, 4, 8, {0, 2, 4, 6, 8, 10}, {0, 4, 6, 8, 10}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.x.size() << " " << c.start);
        std::vector<std::pair<double, float>> x, y;
        for (double t : c.x)
            x.emplace_back(t, float(2 * t));
        for (double t : c.y)
            y.emplace_back(t, float(t * t));
        KFCurve* curves[2] = {Curve(x), Curve(y)};
        // The copy keeps the curve as it was, because Apply changes the curves in place and the
        // value check below needs the untouched shape.
        KFCurve* before = curves[0]->Copy();
        KFCurveFilterKeySynchronizer synchronizer;
        EXPECT_STREQ(synchronizer.GetName(), "FCurve Key Synchronizer");
        // Cases with a stop of 0 leave the filter's default range alone, which covers all keys.
        if (c.stop > 0) {
            synchronizer.SetStartTime(Seconds(c.start));
            synchronizer.SetStopTime(Seconds(c.stop));
        }
        EXPECT_TRUE(synchronizer.NeedApply(curves, 2));
        EXPECT_TRUE(synchronizer.Apply(curves, 2));
        EXPECT_EQ(Times(curves[0]), c.expectedX);
        EXPECT_EQ(Times(curves[1]), c.expectedY);
        // Inserted keys hold the value the curve had there.
        for (int i = 0; i < curves[0]->GetKeyCount(); ++i)
            EXPECT_FLOAT_EQ(curves[0]->GetKeyValue(i), before->Evaluate(curves[0]->GetKeyTime(i)));
        KFCurve::Destroy(before);
        for (KFCurve* curve : curves)
            KFCurve::Destroy(curve);
    }

    // Both curves have keys at 0 and 1 s already. NeedApply answers false, yet Apply still
    // succeeds and leaves the values as they were, so the result of Apply does not tell whether
    // keys were added.
    KFCurve* same[2] = {Steps({1, 2}), Steps({3, 4})};
    KFCurveFilterKeySynchronizer synchronizer;
    EXPECT_FALSE(synchronizer.NeedApply(same, 2));
    EXPECT_TRUE(synchronizer.Apply(same, 2));
    EXPECT_EQ(Values(same[1]), (std::vector<float>{3, 4}));
    // One curve has nothing to be synchronised with. The array form and the single-curve form word
    // this refusal differently ("No key were", "No keys were"), and both texts are pinned exactly.
    EXPECT_FALSE(synchronizer.Apply(same, 1));
    EXPECT_STREQ(synchronizer.GetStatus().GetErrorString(), "No key were changed by filter");
    EXPECT_FALSE(synchronizer.Apply(*same[0]));
    EXPECT_STREQ(synchronizer.GetStatus().GetErrorString(), "No keys were changed by filter");
    EXPECT_FALSE(synchronizer.NeedApply(*same[0]));
    for (KFCurve* curve : same)
        KFCurve::Destroy(curve);
}

// The limit counts the curves found below the node. Twenty are accepted and twenty-one refused, by
// NeedApply as well as by Apply.
TEST_F(KFCurveFilters, SynchroniserNodesHoldAtMostTwentyCurves)
{
    const char* const tooMany = "Curve count is too high. No support above 20 curves";
    struct Case
    {
        int children;
        bool withoutCurve; // the last child holds no curve
        bool applies;
    };
    // The third case has three children, the last one without a curve. The filter passes over that
    // child and still synchronises the other two.
    const Case cases[] = {{20, false, true}, {21, false, false}, {3, true, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.children);
        KFCurveNode* node = KFCurveNode::CreateByTypeName("Group", "Group", "", 0, 0);
        for (int i = 0; i < c.children; ++i) {
            KFCurveNode* child = KFCurveNode::CreateByTypeName("C", "C", "Number", 0, 0);
            // The first child has three keys and the others two, so there is a key to add in each
            // case. Child 1 reaches three keys when the filter runs and stays at two when it
            // refuses.
            if (!(c.withoutCurve && i == c.children - 1))
                child->SetCurve(Steps(i == 0 ? std::vector<float>{1, 2, 3} : std::vector<float>{1, 2}), true);
            node->Add(child);
        }
        KFCurveFilterKeySynchronizer synchronizer;
        EXPECT_EQ(synchronizer.NeedApply(*node, true), c.applies);
        EXPECT_EQ(synchronizer.Apply(*node, true), c.applies);
        if (c.applies) {
            EXPECT_EQ(node->Get(1)->GetCurve()->GetKeyCount(), 3);
        } else {
            EXPECT_STREQ(synchronizer.GetStatus().GetErrorString(), tooMany);
            EXPECT_EQ(node->Get(1)->GetCurve()->GetKeyCount(), 2); // nothing changed
        }
        KFCurveNode::Destroy(node);
    }
}

// The filter adds keys where a rotation step is large, and rewrites angles so that they run on
// without a jump across 180 degrees.
TEST_F(KFCurveFilters, GimbalKillerInsertsKeysWhereTheRotationJumps)
{
    struct Case
    {
        std::vector<std::pair<double, float>> x;
        std::vector<double> times;
        std::vector<float> values; // X, to two places
    };
    // Two keys this close together get no key between them even for a step of 90 degrees, as the
    // fourth case shows.
    const double gap = 1.0 / 2400.0;
    // The angle reached by the fraction s of a turn about X by degrees, the
    // turn's quaternion blended straight from the identity: about 4.99 at
    // 0.25 s and 12.50 at 0.625 s for a 20-degree step.
    auto blend = [](double degrees, double s) {
        // Half the angle in radians, because a quaternion stores the sine and cosine of the half
        // angle. The blend runs from (0, 1) to (sin, cos), and atan2 needs no normalising since it
        // depends only on the ratio of the two parts.
        const double half = degrees * M_PI / 360.0;
        return 2.0 * std::atan2(s * std::sin(half), s * std::cos(half) + 1.0 - s) * 180.0 / M_PI;
    };
    // The second key is blended from the first inserted one, not from the start: it covers half of
    // what remains, both in time (0.25 + 0.75 / 2 = 0.625 s) and in angle (4.99 + 15.01 / 2 =
    // 12.50 degrees).
    const double quarter = blend(20, 0.25), then = quarter + blend(20 - quarter, 0.5);
    EXPECT_NEAR(quarter, 4.99, 0.005);
    EXPECT_NEAR(then, 12.50, 0.01);
    // Rounded in float with the same steps as Values uses at scale 100, so the expected and actual
    // numbers can be compared exactly.
    const float q = std::round(float(quarter) * 100.0f) / 100.0f, t = std::round(float(then) * 100.0f) / 100.0f;
    // A step of 20 degrees gains two keys and a step of 8 degrees none. From 170 to -170 the short
    // way is also 20 degrees, so the curve goes on upwards: -170 becomes 190 and the inserted keys
    // are the ones of the first case shifted by 170.
    const Case cases[] = {
        {{{0, 0}, {1, 20}}, {0, 0.25, 0.625, 1}, {0, q, t, 20}},
        {{{0, 0}, {1, 8}}, {0, 1}, {0, 8}},
        {{{0, 170}, {1, -170}}, {0, 0.25, 0.625, 1}, {170, 170 + q, 170 + t, 190}},
        {{{0, 0}, {gap, 90}}, {0, std::round(gap * 1000) / 1000}, {0, 90}},
        {{{0, 5}}, {0}, {5}}, // a lone key
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.x.back().second);
        KFCurveNode* node = Rotation(c.x);
        KFCurveFilterGimbleKiller killer;
        EXPECT_STREQ(killer.GetName(), "Gimble Killer");
        EXPECT_TRUE(killer.GetSynchronizeKeys());
        EXPECT_TRUE(killer.Apply(*node, true));
        const KFCurve* x = node->Get(0)->GetCurve();
        EXPECT_EQ(Times(x), c.times);
        EXPECT_EQ(Values(x, 100.0f), c.values);
        // Starts at key 1, so the fields of key 0 are not pinned, and the lone-key case checks
        // nothing here. Keys that were there before are rewritten with these flags too, since the
        // 8-degree case has no inserted key. Word 2 is compared by its bits, not as a float.
        for (int i = 1; i < x->GetKeyCount(); ++i) {
            EXPECT_EQ(x->GetKeyFlags(i), 0x2108);
            EXPECT_EQ(KFCurve::WordBits(x->GetKeyDataWord(i, 2)), 0x0D050D05);
            EXPECT_EQ(x->GetKeyDataWord(i, 0), 0.0f);
        }
        // Keys found necessary for the rotation go into Y as well, although its value is 0
        // throughout; the three curves have to stay in step.
        EXPECT_EQ(node->Get(1)->GetCurve()->GetKeyCount(), x->GetKeyCount());
        KFCurveNode::Destroy(node);
    }
}

// Each refusal must set status code 1 with its own message and leave the key counts alone.
TEST_F(KFCurveFilters, GimbalKillerRefusalsChangeNothing)
{
    struct Case
    {
        KFCurveNode* node;
        bool synchronize;
        const char* message;
    };
    // Two children without curves: the check on the number of children has to come before anything
    // reads a curve.
    KFCurveNode* twoChildren = KFCurveNode::CreateByTypeName("R", "R", "", 2, 0);
    for (const char* name : {"X", "Y"})
        twoChildren->Add(KFCurveNode::CreateByTypeName(name, name, "Number", 0, 0));
    // Y holds a key the others lack: counts differ unsynchronised, and also
    // synchronised when the key lies outside the span (below).
    KFCurveNode* unequal = Channel("Lcl Rotation", {Steps({0, 50}), Steps({0, 50, 100}), Steps({0, 50})});
    KFCurveNode* unequalOutside =
        Channel("Lcl Rotation", {Steps({0, 50}), Steps({0, 50, 100}), Steps({0, 50})});
    // The third case leaves X and Z empty while Y has keys. In the last one synchronising is on,
    // but the stop time set below is 1.5 s and the extra key of Y is at 2 s, so the counts still
    // differ afterwards.
    const Case cases[] = {
        {twoChildren, true, "CurveNode does not have 3 childs"},
        {Channel("Lcl Translation", {Steps({0, 50})}), true, "Not a Rotation node"},
        {Channel("Lcl Rotation", {nullptr, Steps({0, 50})}), true, "No keys"},
        {unequal, false, "Key count is different in the Curves to be filtered"},
        {unequalOutside, true, "Key count is different in the Curves to be filtered"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.message);
        KFCurveFilterGimbleKiller killer;
        killer.SetSynchronizeKeys(c.synchronize);
        if (c.node == unequalOutside)
            killer.SetStopTime(Seconds(1.5));
        // A child without a curve is recorded as -1, which keeps "no curve" apart from "a curve
        // with no keys" when the counts are compared again after the call.
        std::vector<int> counts;
        for (int i = 0; i < c.node->GetCount(); ++i)
            counts.push_back(c.node->Get(i)->GetCurve() ? c.node->Get(i)->GetCurve()->GetKeyCount() : -1);
        EXPECT_FALSE(killer.Apply(*c.node, true));
        EXPECT_EQ(killer.GetStatus().GetCode(), 1);
        EXPECT_STREQ(killer.GetStatus().GetErrorString(), c.message);
        for (int i = 0; i < c.node->GetCount(); ++i)
            EXPECT_EQ(c.node->Get(i)->GetCurve() ? c.node->Get(i)->GetCurve()->GetKeyCount() : -1, counts[i]);
        // Each node appears in one case only, so destroying it here releases it exactly once.
        KFCurveNode::Destroy(c.node);
    }

    KFCurve* curves[3] = {Steps({0, 20}), Steps({0, 0}), Steps({0, 0})};
    KFCurveFilterGimbleKiller killer;
    // One curve or two cannot describe a rotation, so both forms are refused with the same message
    // before the call with three succeeds.
    EXPECT_FALSE(killer.Apply(*curves[0]));
    EXPECT_STREQ(killer.GetStatus().GetErrorString(), "Need 3 KFCurve to apply a gimble killer filter");
    EXPECT_FALSE(killer.Apply(curves, 2));
    EXPECT_STREQ(killer.GetStatus().GetErrorString(), "Need 3 KFCurve to apply a gimble killer filter");
    // The array form works through a temporary node and leaves the curves theirs.
    EXPECT_TRUE(killer.Apply(curves, 3));
    // The step from 0 to 20 degrees again gains two keys, as in the node form.
    EXPECT_EQ(curves[0]->GetKeyCount(), 4);
    for (KFCurve* curve : curves)
        KFCurve::Destroy(curve);
}

// A span that ends before it starts holds no time: the rotation filters
// refuse it and leave every key where it was.
TEST_F(KFCurveFilters, RotationFiltersRefuseASpanEndingBeforeItStarts)
{
    struct Case
    {
        std::vector<std::pair<double, float>> x;
        VykTime start;
        VykTime stop;
    };
    // In the first case a key at 1 s lies between the swapped ends. In the second, the ends are 50
    // ticks on either side of the key at time 0. The third has a single key, so the refusal does
    // not depend on how many keys there are.
    const Case cases[] = {
        {{{0, 10}, {1, 350}, {2, 20}}, Seconds(1.5), Seconds(0.5)},
        {{{0, 10}, {1, 350}, {2, 20}}, VykTime(50), VykTime(-50)},
        {{{0, 370}}, VykTime(50), VykTime(-50)},
    };
    for (const Case& c : cases) {
        // Both rotation filters must give the same answer. The node is built anew for each of
        // them, so one filter cannot affect what the other sees.
        for (int which = 0; which < 2; ++which) {
            SCOPED_TRACE(testing::Message() << "x keys " << c.x.size() << ", start " << c.start.Get()
                                            << (which == 0 ? ", unroll" : ", gimbal killer"));
            KFCurveNode* node = Rotation(c.x);
            std::vector<std::vector<double>> times;
            std::vector<std::vector<float>> values;
            for (int i = 0; i < 3; ++i) {
                times.push_back(Times(node->Get(i)->GetCurve()));
                values.push_back(Values(node->Get(i)->GetCurve(), 1000.0f));
            }
            // The message is copied into a string because each filter lives only inside its own
            // branch. The result starts as true, so the check for false below can pass only if
            // Apply really answered false.
            std::string message;
            bool applied = true;
            if (which == 0) {
                KFCurveFilterUnroll unroll;
                unroll.SetStartTime(c.start);
                unroll.SetStopTime(c.stop);
                applied = unroll.Apply(*node, true);
                message = unroll.GetStatus().GetErrorString();
            } else {
                KFCurveFilterGimbleKiller killer;
                killer.SetStartTime(c.start);
                killer.SetStopTime(c.stop);
                applied = killer.Apply(*node, true);
                message = killer.GetStatus().GetErrorString();
            }
            EXPECT_FALSE(applied);
            EXPECT_EQ(message, "Invalid Time Span. No key were changed by filter");
            for (int i = 0; i < 3; ++i) {
                EXPECT_EQ(Times(node->Get(i)->GetCurve()), times[size_t(i)]);
                EXPECT_EQ(Values(node->Get(i)->GetCurve(), 1000.0f), values[size_t(i)]);
            }
            KFCurveNode::Destroy(node);
        }
    }
}

// Adding or taking off whole turns changes how an angle is written, not the rotation. The filter
// uses this to bring each key close to the one before it.
TEST_F(KFCurveFilters, UnrollBringsTriplesNextToTheirReference)
{
    struct Case
    {
        std::vector<float> x;
        double start; // seconds; negative: the whole range
        bool pathTest;
        double quality;
        std::vector<float> expected;
    };
    // After 170, the key -170 is 340 degrees away but -170 + 360 = 190 only 20, so 190 is written.
    // For 10, 350, 20 the middle key becomes -10 and 20 stays. With two keys from 370 on, even the
    // first comes down to 10, the turn nearest to 0.
    const Case cases[] = {
        {{170, -170}, -1, false, 0.25, {170, 190}},
        {{10, 350, 20}, -1, false, 0.25, {10, -10, 20}},
        {{370}, -1, false, 0.25, {370}}, // a single key in the range: nothing written back
        {{370, 380}, -1, false, 0.25, {10, 20}},
        // From key 2 on: key 2 is the first reference and keeps its triple.
        {{0, 0, 350, 10}, 2, false, 0.25, {0, 0, 350, 370}},
        // A path test no change passes holds the reference at (0, 0, 0).
        {{170, -170, 170}, -1, true, 1e9, {170, -170, 170}},
        {{170, -170, 170}, -1, false, 0.25, {170, 190, 170}},
    };
    for (const Case& c : cases) {
        // The remainder keeps the index in range: a case with one value reads x[0] and not x[1].
        SCOPED_TRACE(testing::Message() << c.x.size() << " " << c.x[1 % c.x.size()] << " " << c.pathTest);
        std::vector<std::pair<double, float>> x;
        // Keys are one second apart, so a start time of 2 s falls exactly on key 2.
        for (size_t i = 0; i < c.x.size(); ++i)
            x.emplace_back(double(i), c.x[i]);
        KFCurveNode* node = Rotation(x);
        KFCurveFilterUnroll unroll;
        EXPECT_STREQ(unroll.GetName(), "Unroll Filter");
        unroll.SetPathTest(c.pathTest);
        unroll.SetQuality(c.quality);
        if (c.start >= 0)
            unroll.SetStartTime(Seconds(c.start));
        EXPECT_TRUE(unroll.Apply(*node, true));
        EXPECT_EQ(Values(node->Get(0)->GetCurve(), 1000.0f), c.expected);
        KFCurveNode::Destroy(node);
    }

    struct Refusal
    {
        KFCurveNode* node;
        const char* message;
    };
    KFCurveNode* noCurve = Channel("Lcl Rotation", {Steps({1})});
    // The helper has already given Y and Z empty curves, so the curve of Z is taken away again.
    // This case is about a missing curve, while the last refusal has three curves without a single
    // key.
    noCurve->Get(2)->SetCurve(nullptr, true);
    const Refusal refusals[] = {
        {Channel("Lcl Translation", {Steps({1, 2})}), "Works only on rotation CurveNodes"},
        {noCurve, "Works only on rotation CurveNodes"},
        {Channel("Lcl Rotation", {}), "No key to be filtered"},
    };
    for (const Refusal& r : refusals) {
        SCOPED_TRACE(r.message);
        KFCurveFilterUnroll unroll;
        EXPECT_FALSE(unroll.Apply(*r.node, true));
        EXPECT_STREQ(unroll.GetStatus().GetErrorString(), r.message);
        KFCurveNode::Destroy(r.node);
    }

    // The array form takes the recorded order; a lone curve is refused.
    KFCurve* curves[3] = {Steps({10, 350, 20}), Steps({0, 0, 0}), Steps({0, 0, 0})};
    KFCurveFilterUnroll unroll;
    EXPECT_FALSE(unroll.Apply(*curves[0]));
    EXPECT_STREQ(unroll.GetStatus().GetErrorString(), "Works only on rotation CurveNodes");
    EXPECT_TRUE(unroll.Apply(curves, 3));
    EXPECT_EQ(Values(curves[0], 1000.0f), (std::vector<float>{10, -10, 20}));
    for (KFCurve* curve : curves)
        KFCurve::Destroy(curve);
    // A plain turn about one axis has a ratio of 1. Two equal triples have no path between them,
    // and the function answers exactly 100 for that.
    const double a[3] = {0, 0, 0}, b[3] = {90, 0, 0};
    EXPECT_NEAR(KFCurveFilterUnroll::PathRatio(a, b), 1.0, 1e-9);
    EXPECT_EQ(KFCurveFilterUnroll::PathRatio(a, a), 100.0);
}

TEST_F(KFCurveFilters, TakeHelpersRunTheFiltersTheSettingsChoose)
{
    // The rotation filter setting is shared by the whole process. It is saved here and put back
    // after the loop so that later tests see what they would have seen without this one.
    const int32_t rotationFilter = KFCurveGetRotationFilter();
    struct Case
    {
        int32_t setting;
        int keys; // of the X curve afterwards
        float second;
    };
    // Keys 170 and -170: the gimbal killer adds two keys, the unroll none.
    const Case cases[] = {{0, 2, -170}, {1, 4, 174.99f}, {2, 2, 190}, {7, 2, -170}};
    // Setting 1 runs the gimbal killer, so key 1 is an inserted one at 170 + 4.99 = 174.99.
    // Setting 2 unrolls -170 to 190. Settings 0 and 7 leave the curve untouched, so a number with
    // no filter behind it does nothing.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.setting);
        KFCurveSetRotationFilter(c.setting);
        KFCurveNode* node = Rotation({{0, 170}, {1, -170}});
        KFCurveApplyRotationFilter(*node, VykTime(INT64_MIN + 1), VykTime(INT64_MAX));
        EXPECT_EQ(node->Get(0)->GetCurve()->GetKeyCount(), c.keys);
        EXPECT_FLOAT_EQ(std::round(node->Get(0)->GetCurve()->GetKeyValue(1) * 100.0f) / 100.0f, c.second);
        KFCurveNode::Destroy(node);
    }
    KFCurveSetRotationFilter(rotationFilter);

    // The reducer takes keep-one-key and the precisions from the settings.
    const bool keepOne = KFCurveGetConstantKeyReducerKeepOneKey();
    // These settings are global as well. The checks below do not leave the test when they fail, so
    // the two lines that restore the settings still run.
    const double translation = KFCurveGetConstantKeyReducerTranslationPrecision();
    KFCurveSetConstantKeyReducerKeepOneKey(true);
    KFCurveSetConstantKeyReducerTranslationPrecision(0.01);
    // The wobble of 0.005 is beyond the reducer's own default of 0.00009 but within the 0.01 set
    // above. X therefore shrinks to one key only if the settings reach the filter, and that one
    // key stays only because keep-one-key is on.
    KFCurveNode* node = Channel("Lcl Translation", {Steps({1, 1.005f, 1, 1.005f}), Steps({2, 2})});
    KFCurveApplyConstantKeyReducer(*node, VykTime(INT64_MIN + 1), VykTime(INT64_MAX));
    EXPECT_EQ(Values(node->Get(0)->GetCurve()), (std::vector<float>{1}));
    EXPECT_EQ(Values(node->Get(1)->GetCurve()), (std::vector<float>{2}));
    KFCurveNode::Destroy(node);
    KFCurveSetConstantKeyReducerKeepOneKey(keepOne);
    KFCurveSetConstantKeyReducerTranslationPrecision(translation);
}

TEST_F(KFCurveFilters, SynchronisationMatchesInsertingKeyByKey)
{
    // Curves of mixed kinds whose key times interleave; the result must be
    // the one of inserting each missing time into the whole curve in turn.
    auto make = [](int seed) {
        KFCurve* curve = KFCurve::Create();
        const int32_t kinds[][2] = {{eVykKeyCubic, 0x100}, {eVykKeyCubic, 0x400}, {eVykKeyLinear, 0},
                                    {eVykKeyCubic, 0xc00}, {eVykKeyConstant, 0}};
        // The uneven part of the spacing is at most 0.26 s against a step of 0.5 s, so the times
        // still ascend. The seed shifts each curve by 0.1 s, which makes the three sets of times
        // interleave, and it changes which kind each key has.
        for (int i = 0; i < 40; ++i) {
            const int k = (i * 7 + seed) % 5;
            curve->SetKeyFields(i, Seconds(i * 0.5 + seed * 0.1 + (i % 3) * 0.13), float((i * 37 + seed * 11) % 17),
                                kinds[k][0], kinds[k][1], 0.5f * float(k), -0.25f * float(k));
        }
        return curve;
    };
    struct Case
    {
        double start, stop; // negative start: the whole range
    };
    // The whole range, a range with ends between keys, and a range of a single instant. In the
    // last one, only the first curve has a key at time 0.
    const Case cases[] = {{-1, 1e6}, {3.05, 11.2}, {0, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.start);
        KFCurve* curves[3] = {make(0), make(1), make(2)};
        // The copies become the reference result. They are finished before the filter runs,
        // because the loop below still reads the untouched curves.
        KFCurve* expected[3] = {curves[0]->Copy(), curves[1]->Copy(), curves[2]->Copy()};
        const int64_t start = c.start < 0 ? INT64_MIN + 1 : Seconds(c.start).Get();
        const int64_t stop = Seconds(c.stop).Get();
        // Key by key over the whole curves.
        int64_t current = c.start < 0 ? start : start - 1;
        // Keys must be later than the current time to count. A limited range therefore begins one
        // tick before its start, so a key exactly on the start is found.
        while (current < stop) {
            int64_t next = INT64_MAX;
            for (KFCurve* curve : expected) {
                // FindKey gives a fractional index, and rounding it up gives the next key: 2.4
                // leads to key 3. Past the end the index is held at the last key, which the
                // comparison below then drops because it is not later than the current time.
                const double f = current == INT64_MIN + 1 ? 0.0 : curve->FindKey(VykTime(current));
                const int k = std::min(curve->GetKeyCount() - 1, int(std::ceil(f)));
                const int64_t t = curve->GetKeyTime(std::max(k, 0)).Get();
                if (current < t && t < next)
                    next = t;
            }
            if (next == INT64_MAX || next > stop)
                break;
            for (int e = 0; e < 3; ++e) {
                // The value comes from the original curve, not from the copy, whose shape may
                // already have been altered by keys inserted earlier in this loop.
                const int i = expected[e]->InsertKey(VykTime(next));
                expected[e]->SetKeyValueRaw(i, curves[e]->Evaluate(VykTime(next)));
            }
            current = next + 1;
        }
        KFCurveFilterKeySynchronizer synchronizer;
        if (c.start >= 0) {
            synchronizer.SetStartTime(VykTime(start));
            synchronizer.SetStopTime(VykTime(stop));
        }
        EXPECT_TRUE(synchronizer.Apply(curves, 3));
        // For the single instant at time 0 the first curve already has its key and gains none, so
        // the count is checked only for the wider ranges.
        if (c.stop > 1) {
            EXPECT_GT(curves[0]->GetKeyCount(), 40); // keys were inserted
        }
        for (int e = 0; e < 3; ++e) {
            // Stops the test when the counts differ, since the loop below reads both curves with
            // the same index.
            ASSERT_EQ(curves[e]->GetKeyCount(), expected[e]->GetKeyCount()) << e;
            for (int i = 0; i < curves[e]->GetKeyCount(); ++i) {
                ASSERT_EQ(curves[e]->GetKeyTime(i).Get(), expected[e]->GetKeyTime(i).Get()) << e << " " << i;
                EXPECT_EQ(curves[e]->GetKeyValue(i), expected[e]->GetKeyValue(i)) << e << " " << i;
                EXPECT_EQ(curves[e]->GetKeyFlags(i), expected[e]->GetKeyFlags(i)) << e << " " << i;
                // The data words are compared as bits, which also tells 0 from -0 and does not
                // trip over NaN.
                for (int w = 0; w < 4; ++w)
                    EXPECT_EQ(KFCurve::WordBits(curves[e]->GetKeyDataWord(i, w)),
                              KFCurve::WordBits(expected[e]->GetKeyDataWord(i, w)))
                        << e << " " << i << " " << w;
            }
            KFCurve::Destroy(curves[e]);
            KFCurve::Destroy(expected[e]);
        }
    }
}

TEST_F(KFCurveFilters, RunRemovalWithKeysSetAsideMatchesTheWholeCurve)
{
    // Runs of flat keys of every kind between steps, some cubic keys with
    // user slopes: the keys set aside above the walk change nothing.
    KFCurve* whole = KFCurve::Create();
    const int32_t kinds[][2] = {{eVykKeyCubic, 0x100}, {eVykKeyLinear, 0}, {eVykKeyCubic, 0x400},
                                {eVykKeyConstant, 0}, {eVykKeyCubic, 0x900}};
    // The value changes every 11 keys, so there are flat runs with steps between them. Every 13th
    // key is raised by 0.001, which is within the precision of 0.009 used below: key 13 has 1.001
    // in a run of 1. The kind changes from key to key, so runs mix interpolations.
    for (int i = 0; i < 400; ++i) {
        const int k = (i / 7 + i % 3) % 5;
        whole->SetKeyFields(i, Seconds(i / 30.0), float((i / 11) % 3) + ((i % 13) == 0 ? 0.001f : 0.0f), kinds[k][0],
                            kinds[k][1], k == 2 ? 0.5f : 0.0f, 0.0f);
    }
    for (bool keepEnds : {false, true}) {
        SCOPED_TRACE(keepEnds);
        KFCurve* setAside = whole->Copy();
        KFCurve* inPlace = whole->Copy();
        VykConstantKeyRunOptions options;
        options.valuePrecision = 0.009;
        options.floatBand = true;
        options.keepFirstAndLastKeys = keepEnds;
        options.setAsideAbove = 0;
        KFCurveKeyRuns a{*setAside};
        VykRemoveConstantKeyRuns(a, 0, setAside->GetKeyCount() - 1, options);
        // The margin is the one option that differs between the two calls, so a difference in the
        // results can only come from setting keys aside.
        options.setAsideMargin = INT32_MAX;
        KFCurveKeyRuns b{*inPlace};
        VykRemoveConstantKeyRuns(b, 0, inPlace->GetKeyCount() - 1, options);
        // Makes sure that keys were removed at all; two untouched curves would also be equal.
        EXPECT_LT(inPlace->GetKeyCount(), 400);
        ASSERT_EQ(setAside->GetKeyCount(), inPlace->GetKeyCount());
        for (int i = 0; i < inPlace->GetKeyCount(); ++i) {
            ASSERT_EQ(setAside->GetKeyTime(i).Get(), inPlace->GetKeyTime(i).Get()) << i;
            EXPECT_EQ(setAside->GetKeyValue(i), inPlace->GetKeyValue(i)) << i;
            EXPECT_EQ(setAside->GetKeyFlags(i), inPlace->GetKeyFlags(i)) << i;
            for (int w = 0; w < 4; ++w)
                EXPECT_EQ(KFCurve::WordBits(setAside->GetKeyDataWord(i, w)),
                          KFCurve::WordBits(inPlace->GetKeyDataWord(i, w)))
                    << i << " " << w;
        }
        KFCurve::Destroy(setAside);
        KFCurve::Destroy(inPlace);
    }
    KFCurve::Destroy(whole);
}

} // namespace kf_curve_filters_test
