/*
 * Checks operations on key curves at their limits: resampling, sample counts, lead times,
 * splicing, interpolation conversion, surveys of key kinds and the setting of one kind over a node
 * tree. Most tests build small curves with Key, call one operation, then compare key times, values
 * and flag words with literals. Refused calls are checked on a destination that already holds a
 * key, so that an unwanted change shows. Expected flags are exact bit patterns, so a change to the
 * flag layout reaches many of these tests.
 */
#include "vyksdk/scene/animation/KFCurveUtilities.h"

#include "vyksdk/scene/animation/KFCurve.h"
#include "vyksdk/scene/animation/KFCurveNode.h"
#include "vyksdk/scene/animation/KFCurveNodeDataType.h"
#include "vyksdk/foundation/VykStatus.h"

#include "tests/support/KFCurveLeakCheck.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <string>
#include <vector>

namespace kfcurve_utilities_test {

constexpr int64_t kSecond = VykTime::kTicksPerSecond;

// Rounds to the nearest tick. A plain cast would cut a product that lands just under a whole tick
// down by one.
VykTime Seconds(double seconds) { return VykTime(std::llround(seconds * kSecond)); }

// The flags carry interpolation and tangent mode in one word, for example eVykKeyCubic | 0x100 for
// a cubic key with automatic tangents.
void Key(KFCurve* curve, double seconds, float value, int32_t flags)
{
    KFCurveKeyRecord key;
    key.SetValue(value);
    key.SetFlags(uint32_t(flags));
    curve->AddKey(Seconds(seconds), key);
}

// Rounding to whole milliseconds lets the tests compare with == against literals: a key read back
// as 0.3000000001 s becomes 300 / 1000, the same double as 0.3. Differences below half a
// millisecond go unseen here.
std::vector<double> KeyTimes(const KFCurve* curve)
{
    std::vector<double> times;
    for (int i = 0; i < curve->GetKeyCount(); ++i)
        times.push_back(std::round(curve->GetKeyTime(i).GetSecondDouble() * 1000.0) / 1000.0);
    return times;
}

// An owned curve for the test's own use.
struct Curve
{
    // The wrapper destroys the pointer it holds, so pass it by reference; a copy would hold the
    // same pointer.
    Curve() : curve(KFCurve::Create()) {}
    ~Curve() { KFCurve::Destroy(curve); }
    KFCurve* operator->() const { return curve; }
    KFCurve& operator*() const { return *curve; }
    KFCurve* curve;
};

class KFCurveUtilities : public KFCurveLeakCheck
{
};

TEST_F(KFCurveUtilities, FixedPeriodResamplingAddsTheLastKeyOnlyOffThePeriod)
{
    struct Case
    {
        double period;
        bool addLastKey;
        std::vector<double> times;
    };
    // A period of 0.3 stops at 0.9, so the flag appends a key at 1. With 0.25 the fifth sample
    // already falls on 1, and the flag must not add a duplicate.
    const Case cases[] = {
        {0.3, true, {0, 0.3, 0.6, 0.9, 1}},
        {0.3, false, {0, 0.3, 0.6, 0.9}},
        {0.25, true, {0, 0.25, 0.5, 0.75, 1}},
        {0.0, true, {7}}, // refused: the destination keeps its key
    };
    Curve source;
    Key(source.curve, 0.0, 0.0f, 0x4);
    Key(source.curve, 1.0, 10.0f, 0x4);
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.period << " " << c.addLastKey);
        Curve destination;
        // This key lies outside the sampled second. It must be gone after a successful resampling
        // and still be there after a refused one.
        Key(destination.curve, 7.0, 1.0f, 0x4);
        KFCurveResample(*source, *destination, Seconds(0), Seconds(1), Seconds(c.period), eVykKeyLinear, 0,
                        c.addLastKey);
        EXPECT_EQ(KeyTimes(destination.curve), c.times);
        if (c.period > 0.0) {
            // The source rises by 10 in one second, so the second key holds 10 times the period: 3
            // for 0.3 and 2.5 for 0.25.
            EXPECT_NEAR(destination->GetKeyValue(1), 10.0 * c.period, 1e-4);
            EXPECT_EQ(destination->GetKeyFlags(0), eVykKeyLinear);
        }
    }
    EXPECT_EQ(KFCurveSampleCount(VykTime(0), VykTime(INT64_MAX), VykTime(1), false), -1); // more than a curve holds
}

TEST_F(KFCurveUtilities, SamplingRefusesMoreKeysThanItGivesBeforeAllocating)
{
    // One tick over a second asks for 141 million keys, gigabytes of key
    // slots: every sampling operation refuses it and leaves its destination
    // as it was.
    constexpr int64_t kMax = KFCurve::kMaxSampleCount;
    // Both ends count, so a span of kMax - 1 ticks at one tick gives exactly kMax samples, and one
    // more tick goes over the limit.
    EXPECT_EQ(KFCurveSampleCount(VykTime(0), VykTime(kMax - 1), VykTime(1), false), kMax);
    EXPECT_EQ(KFCurveSampleCount(VykTime(0), VykTime(kMax), VykTime(1), false), -1);
    // The stop is itself a sample, so asking for the last key adds nothing to the count.
    EXPECT_EQ(KFCurveSampleCount(VykTime(0), VykTime(kMax - 1), VykTime(1), true), kMax);
    // At two ticks, the samples run from 0 to 2 * kMax - 2, which is kMax keys. The stop lies one
    // tick further, so the extra last key breaks the limit.
    EXPECT_EQ(KFCurveSampleCount(VykTime(0), VykTime(2 * kMax - 1), VykTime(2), true), -1);

    struct Case
    {
        const char* operation;
        std::function<void(KFCurve& source, KFCurve& destination)> sample;
    };
    const VykTime tick(1);
    const Case cases[] = {
        {"fixed period",
         [&](KFCurve& source, KFCurve& destination) {
             KFCurveResample(source, destination, Seconds(0), Seconds(1), tick, eVykKeyLinear, 0, true);
         }},
        {"kind keeping",
         [&](KFCurve& source, KFCurve& destination) {
             source.ResampleKeepingKinds(destination, Seconds(0), Seconds(1), tick, false);
         }},
        {"in place", [&](KFCurve&, KFCurve& destination) {
             // The span of 0 to 8 s covers the destination's key at 7 s, so a resampling that went
             // ahead would not leave that key alone.
             KFCurveResampleInPlace(destination, tick, Seconds(0), Seconds(8), false);
         }},
        {"conversion", [&](KFCurve& source, KFCurve& destination) {
             KFCurveConvertInterpolation(source, destination, eVykKeyCubic, 0x100, tick);
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.operation);
        // Fresh curves in each round keep one operation's result out of the next.
        Curve source, destination;
        Key(source.curve, 0.0, 0.0f, eVykKeyLinear);
        Key(source.curve, 1.0, 10.0f, eVykKeyLinear);
        Key(destination.curve, 7.0, 1.0f, eVykKeyLinear);
        c.sample(*source, *destination);
        // The conversion copies the source first, then samples nothing.
        const bool copied = std::string(c.operation) == "conversion";
        const std::vector<double> expected = copied ? std::vector<double>{0, 1} : std::vector<double>{7};
        EXPECT_EQ(KeyTimes(destination.curve), expected);
        // For the conversion this also shows that the copied keys stayed linear, although cubic
        // was asked for.
        EXPECT_EQ(destination->GetKeyFlags(0), eVykKeyLinear);
    }
}

TEST_F(KFCurveUtilities, LeadTimesAndSpansAtTheEndsOfTheTimeRange)
{
    // Keys at the times, valued 1, 2, ...
    auto keyed = [](Curve& curve, std::initializer_list<int64_t> times) {
        int k = 0;
        for (int64_t t : times) {
            // Keys are written by index, so k has to grow with the times, which the lists give in
            // ascending order.
            curve->SetKeyFields(k, VykTime(t), float(k + 1));
            ++k;
        }
    };
    Curve ends, early, late;
    keyed(ends, {-INT64_MAX + 1, INT64_MAX - 1});
    keyed(early, {-INT64_MAX + 1, -INT64_MAX + 2});
    keyed(late, {INT64_MAX - 2, INT64_MAX - 1});
    // Gaps wider than the time range saturate at infinity.
    struct LeadCase
    {
        const KFCurve* curve;
        int64_t time;
        int64_t leadIn, leadOut;
    };
    // From -INT64_MAX to the first key of late is 2 * INT64_MAX - 2 ticks, too wide for 64 bits,
    // so INT64_MAX is expected. The keys of ends lie one tick inside the range and give a gap of
    // 1. A time between the keys has no lead on either side.
    const LeadCase leads[] = {
        {ends.curve, -INT64_MAX, 1, 0},
        {ends.curve, INT64_MAX, 0, 1},
        {ends.curve, 0, 0, 0},
        {late.curve, -INT64_MAX, INT64_MAX, 0},
        {early.curve, INT64_MAX, 0, INT64_MAX},
    };
    for (const LeadCase& c : leads) {
        SCOPED_TRACE(c.time);
        EXPECT_EQ(KFCurveGetLeadIn(*c.curve, VykTime(c.time)).Get(), c.leadIn);
        EXPECT_EQ(KFCurveGetLeadOut(*c.curve, VykTime(c.time)).Get(), c.leadOut);
    }

    // An aligned start whose next multiple of the period lies past the last
    // time leaves no span: the curve keeps its keys.
    const VykTime period(int64_t(1) << 62);
    // The period is 2^62, and the next multiple after this start is 2^63, one more than INT64_MAX.
    VykTime start(INT64_MAX - 5), stop(INT64_MAX - 1), first;
    EXPECT_FALSE(KFCurveResampleSpan(*late, period, start, stop, true, first));
    KFCurveResampleInPlace(*late, period, VykTime(INT64_MAX - 5), VykTime(INT64_MAX - 1), true);
    ASSERT_EQ(late->GetKeyCount(), 2);
    for (int k = 0; k < 2; ++k) {
        EXPECT_EQ(late->GetKeyTime(k).Get(), INT64_MAX - 2 + k);
        EXPECT_EQ(late->GetKeyValue(k), float(k + 1));
    }
}

TEST_F(KFCurveUtilities, KindKeepingResamplingTakesTheKindOfTheKeyBefore)
{
    Curve source, destination;
    Key(source.curve, 0.0, 0.0f, eVykKeyConstant);
    Key(source.curve, 1.0, 4.0f, eVykKeyCubic | 0x200); // TCB
    Key(source.curve, 2.0, 8.0f, eVykKeyLinear);
    // The samples fall at 0, 0.5, 1, 1.5 and 2 s. Index 1 follows the constant key, index 2 sits
    // on the TCB key and index 4 on the linear one.
    source->ResampleKeepingKinds(*destination, Seconds(0), Seconds(2), Seconds(0.5), false);
    ASSERT_EQ(destination->GetKeyCount(), 5);
    // The mask 0xe keeps the interpolation bits, so other flags on the sampled key do not matter
    // here.
    EXPECT_EQ(destination->GetKeyFlags(1) & 0xe, eVykKeyConstant);
    EXPECT_EQ(destination->GetKeyFlags(2), eVykKeyCubic | 0x100 | 0x2000); // TCB becomes automatic
    EXPECT_EQ(destination->GetKeyFlags(4) & 0xe, eVykKeyLinear);
}

TEST_F(KFCurveUtilities, InPlaceResamplingAlignsToThePeriod)
{
    struct Case
    {
        double start;
        double firstSample;
    };
    // With a period of one second, a start of 2.5 moves up to 3, while 0.5, which is less than one
    // period, stays where it is.
    const Case cases[] = {{2.5, 3.0}, {0.5, 0.5}};
    for (const Case& c : cases) {
        Curve curve;
        Key(curve.curve, 0.0, 0.0f, eVykKeyLinear);
        Key(curve.curve, 10.0, 10.0f, eVykKeyLinear);
        KFCurveResampleInPlace(*curve, Seconds(1), Seconds(c.start), Seconds(6), true);
        // Index 0 is the original key at 0 s, which lies before the span and survives. The first
        // sample is therefore at index 1.
        EXPECT_EQ(KeyTimes(curve.curve)[1], c.firstSample) << c.start;
        // The curve's value equals its time in seconds, so resampling must leave 4 at 4 s.
        EXPECT_NEAR(curve->Evaluate(Seconds(4)), 4.0f, 1e-4);
    }
}

TEST_F(KFCurveUtilities, EqualityAndSurveys)
{
    Curve curve;
    Key(curve.curve, 0.0, 1.0f, eVykKeyLinear);
    Key(curve.curve, 1.0, 2.0f, eVykKeyCubic | 0x100);
    EXPECT_TRUE(curve->IsEqual(*curve));
    KFCurve* copy = curve->Copy();
    EXPECT_TRUE(copy->IsEqual(*curve));
    // Moves the second key from automatic to user tangents. Times and values still match, so the
    // equality test has to look at flags too.
    copy->SetKeyFlagBits(1, 0x400, 0xf00, eKFCurveChangeKeyAttribute);
    EXPECT_FALSE(copy->IsEqual(*curve));
    KFCurve::Destroy(copy);

    int bits = 0;
    VykStatus status;
    EXPECT_TRUE(KFCurveGetInterpolation(bits, *curve, &status));
    // The survey joins the bits of both keys: linear 4 and cubic 8 make 12.
    EXPECT_EQ(bits, 12);
    // The mixed flag takes no curve and reports on the survey before it, so read it before running
    // another. The failed survey further down must clear it.
    EXPECT_EQ(KFCurveGetMixedFlag(), 1);
    EXPECT_TRUE(KFCurveGetTangentMode(bits, *curve, &status));
    // The linear key was made without tangent bits, so the cubic key's 0x100 is the whole result.
    EXPECT_EQ(bits, 0x100);
    Curve empty;
    EXPECT_FALSE(KFCurveGetInterpolation(bits, *empty, &status));
    EXPECT_EQ(status.GetCode(), 1);
    EXPECT_STREQ(status.GetErrorString(), "No keys");
    EXPECT_EQ(KFCurveGetMixedFlag(), 0);

    Curve kinds;
    Key(kinds.curve, 0.0, 0.0f, eVykKeyConstant);
    Key(kinds.curve, 1.0, 0.0f, eVykKeyLinear);
    Key(kinds.curve, 2.0, 0.0f, eVykKeyCubic | 0xc00);
    KFCurveKeyKindCounts counts;
    EXPECT_TRUE(KFCurveCountKeyKinds(*kinds, counts));
    // 0xc00 is the user bit 0x400 with the break bit 0x800, so the third key counts at index 5.
    // The order here must match that of the expected array.
    const int32_t got[7] = {counts.constant,  counts.linear,         counts.cubicAuto, counts.cubicAutoBreak,
                            counts.cubicUser, counts.cubicUserBreak, counts.cubicTcb};
    const int32_t expected[7] = {1, 1, 0, 0, 0, 1, 0};
    for (int i = 0; i < 7; ++i)
        EXPECT_EQ(got[i], expected[i]) << i;
}

TEST_F(KFCurveUtilities, SplicingInsertsBetweenTheBaseKeys)
{
    Curve base, insert, destination;
    for (int s = 0; s <= 10; ++s)
        Key(base.curve, s, float(s), eVykKeyLinear);
    Key(insert.curve, 3.5, 100.0f, eVykKeyLinear);
    Key(insert.curve, 4.5, 200.0f, eVykKeyLinear);
    // The insert spans 3.5 to 4.5 s. The base key at 4 s falls inside and is dropped, which leaves
    // 11 - 1 + 2 = 12 keys.
    base->Splice(*insert, *destination);
    EXPECT_EQ(KeyTimes(destination.curve), (std::vector<double>{0, 1, 2, 3, 3.5, 4.5, 5, 6, 7, 8, 9, 10}));
    EXPECT_EQ(destination->GetKeyValue(5), 200.0f);

    // An insert covering the whole base replaces it.
    Curve wide;
    Key(wide.curve, -1.0, 5.0f, eVykKeyCubic | 0x100);
    Key(wide.curve, 11.0, 6.0f, eVykKeyCubic | 0x100);
    // The destination still holds the previous splice, so equality with the insert also shows that
    // the old keys were cleared.
    base->Splice(*wide, *destination);
    EXPECT_TRUE(destination->IsEqual(*wide));
}

TEST_F(KFCurveUtilities, ConversionSamplesKeysOfAnotherKind)
{
    Curve source, destination;
    Key(source.curve, 0.0, 0.0f, eVykKeyLinear);
    Key(source.curve, 1.0, 4.0f, eVykKeyLinear);
    KFCurveConvertInterpolation(*source, *destination, eVykKeyCubic, 0x100, Seconds(0.25));
    EXPECT_EQ(KeyTimes(destination.curve), (std::vector<double>{0, 0.25, 0.5, 0.75, 1}));
    EXPECT_EQ(destination->GetKeyValue(2), 2.0f);
    // Asking for 0x100 also yields 0x2000 on the sampled keys, so compare with both bits.
    EXPECT_EQ(destination->GetKeyFlags(1), eVykKeyCubic | 0x100 | 0x2000);
    KFCurveConvertInterpolation(*source, *destination, eVykKeyCubic, 0x100, VykTime(0)); // no step: a plain copy
    EXPECT_TRUE(destination->IsEqual(*source));
    // The keys already have the wanted kind, so no samples are added despite the step of 0.25 s.
    KFCurveConvertInterpolation(*source, *destination, eVykKeyLinear, 0, Seconds(0.25)); // already linear
    EXPECT_EQ(destination->GetKeyCount(), 2);
}

TEST_F(KFCurveUtilities, TreesTakeOneKindAndLeadTimesMeasureTheGap)
{
    KFCurveNode* node = KFCurveNode::CreateForDataType(KFCurveNodeDataType::Find("Lcl Translation"), "T");
    // The leaf curves must exist before the loop below asks the three children for them.
    node->CreateLeafCurves();
    for (int i = 0; i < 3; ++i) {
        Key(node->Get(i)->GetCurve(), 1.0, 0.0f, eVykKeyLinear);
        Key(node->Get(i)->GetCurve(), 2.0, 1.0f, eVykKeyConstant);
    }
    // The second key of each child was constant, so the check below shows a key changing kind as
    // well as its tangent mode.
    KFCurveNodeSetInterpolation(eVykKeyCubic, 0x100, *node);
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(node->Get(i)->GetCurve()->GetKeyFlags(1), eVykKeyCubic | 0x100 | 0x2000) << i;
    const KFCurve& x = *node->Get(0)->GetCurve();
    // The first key is at 1 s, so 0.25 s lies 0.75 s ahead of it. At 1.5 s the keys have begun and
    // the lead is zero. The last key, at 2 s, gives one second of lead-out at 3 s.
    EXPECT_EQ(KFCurveGetLeadIn(x, Seconds(0.25)).Get(), Seconds(0.75).Get());
    EXPECT_EQ(KFCurveGetLeadIn(x, Seconds(1.5)).Get(), 0);
    EXPECT_EQ(KFCurveGetLeadOut(x, Seconds(3)).Get(), kSecond);
    // Comes last because x refers to a curve inside the tree.
    KFCurveNode::Destroy(node);
}

} // namespace kfcurve_utilities_test
