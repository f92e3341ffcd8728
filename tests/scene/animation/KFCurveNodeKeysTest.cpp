/*
 * Exercises the key operations that a node spreads over its curves: adding, appending, removing,
 * searching and replacing keys, plus defaults, colour and extrapolation. Value arrays are consumed
 * in curve order, and the returned pointer tells how far the call got. Time queries merge the keys
 * of the curves that an optional mask lets through. Rotation channels get extra treatment, where
 * values are shifted by whole turns of 360 to stay close to their neighbours.
 */
#include "vyksdk/scene/animation/KFCurve.h"
#include "vyksdk/scene/animation/KFCurveNode.h"
#include "vyksdk/scene/animation/KFCurveNodeDataType.h"

#include "tests/support/KFCurveLeakCheck.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace kf_curve_node_keys_test {

constexpr int64_t kSecond = VykTime::kTicksPerSecond;

VykTime Seconds(double seconds) { return VykTime(std::llround(seconds * kSecond)); }

// The caller owns the returned node and must destroy it. "Number" keeps its curve on the node
// itself, while the translation and rotation channels put theirs on three children.
KFCurveNode* Channel(const char* type)
{
    KFCurveNode* node = KFCurveNode::CreateForDataType(KFCurveNodeDataType::Find(type), type);
    node->CreateLeafCurves();
    return node;
}

void Key(KFCurve* curve, double seconds, float value)
{
    KFCurveKeyRecord key;
    key.SetValue(value);
    key.SetFlags(0x4);
    curve->AddKey(Seconds(seconds), key);
}

// Gives the key times in seconds, in curve order, so a whole curve can be compared with a plain
// list. The exact comparisons work on whole seconds.
std::vector<double> KeyTimes(const KFCurve* curve)
{
    std::vector<double> times;
    for (int i = 0; i < curve->GetKeyCount(); ++i)
        times.push_back(curve->GetKeyTime(i).GetSecondDouble());
    return times;
}

class KFCurveNodeKeys : public KFCurveLeakCheck
{
};

TEST_F(KFCurveNodeKeys, KeyAddConsumesOneValuePerCurve)
{
    KFCurveNode* node = Channel("Lcl Translation");
    const double values[4] = {1, 2, 3, 4};
    // Three curves take three values; the fourth array entry is left unread.
    EXPECT_EQ(node->KeyAdd(Seconds(1), values) - values, 3);
    for (int i = 0; i < 3; ++i) {
        KFCurve* curve = node->Get(i)->GetCurve();
        ASSERT_EQ(curve->GetKeyCount(), 1);
        EXPECT_EQ(curve->GetKeyValue(0), float(values[i]));
        EXPECT_EQ(curve->GetKeyFlags(0), 0x2108);
        EXPECT_EQ(KFCurve::WordBits(curve->GetKeyDataWord(0, 2)), 0x0D050D05);
    }
    node->SetCurve(KFCurve::Create(), true); // a curve of its own and three children
    // The node's own curve comes first and takes values[0], so the children shift by one and the
    // last child gets values[3] = 4. Three keys from the first call and four from this one make
    // the 7 counted below.
    EXPECT_EQ(node->KeyAdd(Seconds(2), values) - values, 4);
    EXPECT_EQ(node->GetCurve()->GetKeyValue(0), 1.0f);
    EXPECT_EQ(node->Get(2)->GetCurve()->GetKeyValue(1), 4.0f);
    EXPECT_EQ(node->GetKeyCount(false), 7);
    KFCurveNode::Destroy(node);
}

// The tolerance is measured in key indices, not in time. With keys one second apart the two
// coincide: 3.2 lies 0.2 from key 3 and is within 0.25, while 3.3 is 0.3 away and removes nothing.
// A tolerance of 0 needs an exact hit, and 5.0 is a full index past the last key.
TEST_F(KFCurveNodeKeys, KeyRemovalHonoursTheIndexTolerance)
{
    struct Case
    {
        double seconds;
        double tolerance;
        bool removed;
    };
    const Case cases[] = {{3.2, 0.25, true}, {3.3, 0.25, false}, {3.0, 0.0, true},
                          {3.2, 0.0, false}, {2.8, 0.25, true},  {5.0, 0.5, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.seconds);
        KFCurveNode* node = Channel("Number");
        for (int k = 0; k < 5; ++k)
            Key(node->GetCurve(), k, float(k));
        EXPECT_EQ(node->KeyRemoveAt(Seconds(c.seconds), nullptr, c.tolerance), c.removed);
        EXPECT_EQ(node->GetCurve()->GetKeyCount(), c.removed ? 4 : 5);
        std::vector<double> kept;
        for (int k = 0; k < 5; ++k) {
            // Rounding names the key that should go, so 2.8 and 3.2 both drop key 3.
            if (!c.removed || k != int(std::round(c.seconds)))
                kept.push_back(k);
        }
        EXPECT_EQ(KeyTimes(node->GetCurve()), kept);
        KFCurveNode::Destroy(node);
    }
}

// X has keys at 0, 4 and 10, Y at 5 and 8, and Z has none. Next and previous are strict: a key at
// the given time is skipped, so next of 4 is 5 and previous of 5 is 4. When nothing lies in that
// direction, the time passed in comes back.
TEST_F(KFCurveNodeKeys, KeyTimeQueriesAcrossCurvesAndMasks)
{
    KFCurveNode* node = Channel("Lcl Translation");
    for (double s : {0.0, 4.0, 10.0})
        Key(node->Get(0)->GetCurve(), s, 1.0f);
    for (double s : {5.0, 8.0})
        Key(node->Get(1)->GetCurve(), s, 1.0f);
    // One byte per component; a zero leaves that curve out of the query.
    const uint8_t onlyY[3] = {0, 1, 0};
    struct Case
    {
        const char* what;
        VykTime got;
        double expected;
    };
    const Case cases[] = {
        {"last", node->GetLastKeyTime(), 10.0},
        {"last of Y", node->GetLastKeyTime(onlyY), 8.0},
        {"first", node->GetFirstKeyTime(), 0.0},
        {"next after a key", node->GetNextKeyTime(Seconds(4)), 5.0},
        {"next between", node->GetNextKeyTime(Seconds(6)), 8.0},
        {"next after the last", node->GetNextKeyTime(Seconds(11)), 11.0},
        {"previous of a key", node->GetPreviousKeyTime(Seconds(5)), 4.0},
        {"previous before the first", node->GetPreviousKeyTime(Seconds(-1)), -1.0},
        {"previous of Y", node->GetPreviousKeyTime(Seconds(9), onlyY), 8.0},
    };
    for (const Case& c : cases)
        EXPECT_DOUBLE_EQ(c.got.GetSecondDouble(), c.expected) << c.what;

    VykTime start, stop;
    node->GetAnimationInterval(start, stop);
    EXPECT_EQ(start.Get(), 0);
    EXPECT_EQ(stop.Get(), 10 * kSecond);
    int curves = 0, total = 0, low = 0, high = 0;
    node->GetKeyStatistics(curves, total, low, high);
    EXPECT_EQ(curves, 3);
    EXPECT_EQ(total, 5);
    // The lowest count comes from Z, which has no keys but still counts as a curve; the highest is
    // X with three.
    EXPECT_EQ(low, 0);
    EXPECT_EQ(high, 3);
    EXPECT_EQ(node->GetKeyPresence(Seconds(4), nullptr, nullptr, 0.0, 0.0, 2.0), 1);
    EXPECT_EQ(node->GetKeyPresence(Seconds(4), nullptr, onlyY, 0.0, 0.0, 2.0), 0);
    KFCurveNode::Destroy(node);

    KFCurveNode* empty = new KFCurveNode("Empty", "Empty", nullptr, 0, 0);
    EXPECT_EQ(empty->GetKeyPresence(Seconds(4), nullptr, nullptr, 0.0, 0.0, 1.0), 2);
    empty->GetAnimationInterval(start, stop);
    // Without curves the interval comes back inverted, start above stop, so callers must check for
    // that before using it as a range. First and last key time use the opposite extremes.
    EXPECT_EQ(start.Get(), INT64_MAX);
    EXPECT_EQ(stop.Get(), -INT64_MAX);
    EXPECT_EQ(empty->GetFirstKeyTime().Get(), -INT64_MAX);
    EXPECT_EQ(empty->GetLastKeyTime().Get(), INT64_MAX);
    KFCurveNode::Destroy(empty);
}

TEST_F(KFCurveNodeKeys, RangeRemovalKeepsTheKeysAtItsEnds)
{
    KFCurveNode* node = Channel("Number");
    for (double s : {5.0, 10.0, 15.0, 20.0, 25.0})
        Key(node->GetCurve(), s, 0.0f);
    // Both ends are exclusive: only the key at 15 goes, while those exactly at 10 and 20 stay.
    node->RemoveKeysInTimeRange(Seconds(10), Seconds(20));
    EXPECT_EQ(KeyTimes(node->GetCurve()), (std::vector<double>{5, 10, 20, 25}));
    KFCurveNode::Destroy(node);
}

// Each offset is the multiple of 360 that brings a value nearest its target: 350 - 360 = -10 hits
// the target exactly, and 10 + 720 = 730 is the closest to 725. The function returns the offsets,
// not the shifted values.
TEST_F(KFCurveNodeKeys, EulerOffsetsBringValuesNextToTheirTarget)
{
    KFCurveNode* node = Channel("Lcl Rotation");
    struct Case
    {
        double values[3];
        double target[3];
        double out[3];
        bool flipped;
    };
    const Case cases[] = {
        {{350, 0, 0}, {-10, 0, 0}, {-360, 0, 0}, false},
        {{10, 0, 0}, {725, 0, 0}, {720, 0, 0}, false},
        {{0, 0, 0}, {0, 0, 0}, {0, 0, 0}, false},
        {{170, 0, -90}, {-200, 0, 270}, {-360, 0, 360}, false},
    };
    for (const Case& c : cases) {
        double out[3];
        EXPECT_EQ(node->GetEulerOffsets(out, c.values, c.target), c.flipped);
        for (int i = 0; i < 3; ++i)
            EXPECT_DOUBLE_EQ(out[i], c.out[i]) << c.values[0] << " " << i;
    }
    KFCurveNode::Destroy(node);
}

TEST_F(KFCurveNodeKeys, EulerReplaceContinuesFromTheTurnsBeforeTheRange)
{
    KFCurveNode* destination = Channel("Lcl Rotation");
    KFCurveNode* source = Channel("Lcl Rotation");
    for (int i = 0; i < 3; ++i) {
        Key(destination->Get(i)->GetCurve(), 0.0, i == 0 ? 700.0f : 0.0f);
        Key(destination->Get(i)->GetCurve(), 1.0, i == 0 ? 720.0f : 0.0f);
        Key(destination->Get(i)->GetCurve(), 5.0, i == 0 ? 730.0f : 0.0f);
        Key(source->Get(i)->GetCurve(), 2.0, i == 0 ? 0.0f : 0.0f);
        Key(source->Get(i)->GetCurve(), 3.0, i == 0 ? 20.0f : 0.0f);
    }
    // The destination's last X key before the range is 720, so the source's 0 and 20 arrive as 720
    // and 740. The keys at 0, 1 and 5 s lie outside the range and stay.
    destination->Replace(source, Seconds(2), Seconds(3), true, false, VykTime(0));
    KFCurve* x = destination->Get(0)->GetCurve();
    double values[3];
    destination->EvaluateCurves(values, Seconds(2));
    EXPECT_NEAR(values[0], 720.0, 1e-3); // the source's 0 taken with the destination's two turns
    destination->EvaluateCurves(values, Seconds(3));
    EXPECT_NEAR(values[0], 740.0, 1e-3);
    EXPECT_EQ(KeyTimes(x), (std::vector<double>{0, 1, 2, 3, 5}));

    // Generic nodes replace curve by curve.
    KFCurveNode* plain = Channel("Lcl Translation");
    Key(plain->Get(0)->GetCurve(), 0.0, 1.0f);
    Key(plain->Get(0)->GetCurve(), 4.0, 1.0f);
    plain->Replace(source, Seconds(2), Seconds(3), true, false, VykTime(0));
    EXPECT_EQ(KeyTimes(plain->Get(0)->GetCurve()), (std::vector<double>{0, 2, 3, 4}));
    // Index 2 is the key at 3 s. It holds the source's raw 20 with no turns added, which also
    // shows that the first Replace left the source's keys intact.
    EXPECT_EQ(plain->Get(0)->GetCurve()->GetKeyValue(2), 20.0f);
    KFCurveNode::Destroy(plain);
    KFCurveNode::Destroy(destination);
    KFCurveNode::Destroy(source);
}

TEST_F(KFCurveNodeKeys, AppendedRotationsStayClosestToThePreviousKey)
{
    KFCurveNode* node = Channel("Lcl Rotation");
    const double first[3] = {350, 0, 0};
    const double second[3] = {10, 0, 0};
    node->KeyAppend(Seconds(0), first, false);
    EXPECT_EQ(node->KeyAppend(Seconds(1), second, true) - second, 3);
    // 10 and 370 are the same angle, but 370 is only 20 away from the previous 350, whereas 10
    // would be 340 away.
    EXPECT_FLOAT_EQ(node->Get(0)->GetCurve()->GetKeyValue(1), 370.0f);
    const double late[3] = {0, 0, 0};
    node->KeyAppend(Seconds(0.5), late, false); // before the last key: refused, curve by curve
    EXPECT_EQ(node->Get(0)->GetCurve()->GetKeyCount(), 2);
    KFCurveNode::Destroy(node);
}

TEST_F(KFCurveNodeKeys, DefaultsColoursAndLockedExtrapolation)
{
    KFCurveNode* node = Channel("Lcl Translation");
    const double defaults[3] = {1, 2, 3};
    EXPECT_EQ(node->SetDefaultValues(defaults) - defaults, 3);
    double read[3];
    EXPECT_EQ(node->GetDefaultValues(read) - read, 3);
    EXPECT_EQ(read[2], 3.0);
    EXPECT_EQ(node->GetColor(), nullptr);
    EXPECT_FALSE(node->SetPostExtrapolation(2, false)); // no curve of its own
    KFCurveNode* x = node->Get(0);
    x->Lock();
    // The second argument decides whether the lock counts: with true the locked node refuses the
    // change, with false the change goes through. Once unlocked, true succeeds as well.
    EXPECT_FALSE(x->SetPreExtrapolation(3, true));
    EXPECT_TRUE(x->SetPreExtrapolation(3, false));
    EXPECT_EQ(x->GetCurve()->GetPreExtrapolation(), 3);
    x->Unlock();
    EXPECT_TRUE(x->SetPostExtrapolationCount(4, true));
    EXPECT_EQ(x->GetCurve()->GetPostExtrapolationCount(), 4);
    const float color[3] = {0.5f, 0.25f, 1.0f};
    x->SetColor(color);
    EXPECT_EQ(x->GetColor()[1], 0.25f);
    KFCurveNode::Destroy(node);
}

} // namespace kf_curve_node_keys_test
