/*
 * Edits a KFCurve through its key calls and reads back indices, times, flags and sampled values.
 * The fixture gives each test a manager and an empty curve, and compares the static block memory
 * count before and after, so a test must destroy the curves it creates itself before TearDown.
 * Insertion tests judge the curve's shape: they sample it, or a reference built from a copy, and
 * expect the same values once keys have been added. Range tests list the key values that must
 * remain.
 */
#include "vyksdk/scene/animation/KFCurve.h"

#include "vyksdk/kernel/VykManager.h"
#include "vyksdk/scene/document/VykSceneStartup.h"
#include "tests/scene/animation/KFCurveReference.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <memory>
#include <vector>

namespace kfcurve_edit_test {

constexpr int64_t kSecond = VykTime::kTicksPerSecond;

// Builds a key whose words 0 and 1 depend on the flags: slopes for user keys, tension and
// continuity for TCB keys. Word 2 gets the default weights, so that a key with plain auto flags
// and zero words can match the default attribute.
KFCurveKeyRecord Record(float value, int32_t flags, float d0 = 0.0f, float d1 = 0.0f)
{
    KFCurveKeyRecord record;
    record.SetValue(value);
    record.SetFlags(uint32_t(flags));
    record.SetDataWord(0, d0);
    record.SetDataWord(1, d1);
    record.SetDataWord(2, KFCurve::DefaultWeights());
    record.SetDataWord(3, 0.0f);
    return record;
}

// Shared by the whole process, so a test resets it before it registers Count.
int gCalls = 0;
void Count(KFCurve*, KFCurveChangeRecord*, void*) { ++gCalls; }

class KFCurveEditTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        mManager = VykManager::Create(VykSceneKernelRoles());
        // Read before the curve is created, so that the comparison in TearDown also covers the
        // curve's own storage.
        mStartMemory = KFCurve::GetBlockMemory();
        mCurve = KFCurve::Create();
    }
    void TearDown() override
    {
        // The curve has to go first, or its blocks would still be counted in the comparison that
        // follows.
        KFCurve::Destroy(mCurve);
        EXPECT_EQ(KFCurve::GetBlockMemory(), mStartMemory);
        mManager->Destroy();
    }
    // Seconds are rounded to the nearest tick. The default flags 0x2108 are the time independent
    // auto kind.
    void AddKeys(const std::vector<std::pair<double, float>>& keys, int32_t flags = 0x2108)
    {
        for (const auto& [seconds, value] : keys)
            mCurve->AddKey(int64_t(std::llround(seconds * kSecond)), Record(value, flags));
    }
    // Both ends are included: 20 samples per second over 3 seconds give 61 values. Multiplying
    // before dividing keeps each time within one tick of the exact one, with no error that adds
    // up.
    std::vector<float> Sample(KFCurve& curve, int perSecond, double seconds)
    {
        std::vector<float> values;
        for (int i = 0; i <= int(perSecond * seconds); ++i)
            values.push_back(curve.Evaluate(int64_t(i) * kSecond / perSecond));
        return values;
    }

    VykManager* mManager = nullptr;
    KFCurve* mCurve = nullptr;
    int64_t mStartMemory = 0;
};

TEST_F(KFCurveEditTest, MovingAKeyPastItsNeighbourReordersTheKeys)
{
    AddKeys({{0.0, 0.0f}, {1.0, 1.0f}, {2.0, 2.0f}});
    EXPECT_EQ(mCurve->SetKeyTime(1, kSecond / 2), 1);
    EXPECT_EQ(mCurve->GetKeyTime(1), kSecond / 2);
    // 2 s is already taken by the key with value 2. The moved key lands one tolerance behind it
    // and becomes index 2, while the old key 2 drops to index 1. The return value is the new
    // index, which a caller must use from then on.
    EXPECT_EQ(mCurve->SetKeyTime(1, 2 * kSecond), 2);
    EXPECT_EQ(mCurve->GetKeyTime(2), 2 * kSecond + KFCurve::GetKeyTimeTolerance().Get());
    EXPECT_EQ(mCurve->GetKeyValue(2), 1.0f);
    EXPECT_EQ(mCurve->GetKeyValue(1), 2.0f);
    EXPECT_EQ(mCurve->SetKeyTime(5, 0), -1);
    EXPECT_TRUE(mCurve->IsStorageValid());
}

TEST_F(KFCurveEditTest, OffsettingKeepsTheOrderAndNotifiesOnce)
{
    AddKeys({{0.0, 0.0f}, {1.0, 1.0f}, {2.0, 2.0f}});
    gCalls = 0;
    // Registered once the keys are in, so the count covers OffsetKeys alone: three keys move, but
    // the listener hears of it once.
    mCurve->AddChangeListener(&Count, nullptr);
    EXPECT_TRUE(mCurve->OffsetKeys(false, kSecond, 0.5f));
    EXPECT_EQ(gCalls, 1);
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(mCurve->GetKeyTime(i), (i + 1) * kSecond);
        EXPECT_EQ(mCurve->GetKeyValue(i), i + 0.5f);
    }
    mCurve->RemoveChangeListener(&Count, nullptr);
    // Selected keys only: the selected first key jumps past the others.
    mCurve->SetKeyFlagBits(0, 0x10000, 0x10000, 0x100);
    EXPECT_EQ(mCurve->GetSelectedKeyCount(), 1);
    // The first key stood at 1 s after the earlier offset. Adding 3 s puts it at 4 s, beyond the
    // keys at 2 s and 3 s, so its value 0.5 is now found at index 2.
    mCurve->OffsetKeys(true, 3 * kSecond, 0.0f);
    EXPECT_EQ(mCurve->GetKeyValue(2), 0.5f);
    EXPECT_EQ(mCurve->GetKeyTime(2), 4 * kSecond);
    mCurve->SelectAllKeys();
    EXPECT_EQ(mCurve->GetSelectedKeyCount(), 3);
    mCurve->UnselectAllKeys();
    EXPECT_EQ(mCurve->GetSelectedKeyCount(), 0);
}

TEST_F(KFCurveEditTest, RemovesKeysByTimeWithAndWithoutTheEnds)
{
    // The range from 1 s to 2 s touches three of the five keys. Without the ends only the key at
    // 1.5 s goes and 4 are left; with them the keys at 1 s and 2 s go too and 2 are left.
    struct Case {
        bool inclusive;
        int left;
    } cases[] = {{false, 4}, {true, 2}};
    for (const Case& c : cases) {
        mCurve->ClearKeys();
        AddKeys({{0.0, 0.0f}, {1.0, 1.0f}, {1.5, 1.5f}, {2.0, 2.0f}, {3.0, 3.0f}});
        EXPECT_TRUE(mCurve->RemoveKeysInTimeRange(kSecond, 2 * kSecond, c.inclusive));
        EXPECT_EQ(mCurve->GetKeyCount(), c.left);
    }
    KFCurve* empty = KFCurve::Create();
    EXPECT_FALSE(empty->RemoveKeysInTimeRange(0, kSecond, true));
    KFCurve::Destroy(empty);
}

TEST_F(KFCurveEditTest, InsertingKeepsTheCurve)
{
    // Keys at 0 s (0), 1 s (4) and 3 s (-2) of one kind, data words d0 and d1
    // (user slopes, auto biases, or TCB tension and continuity). Keys go in
    // at a key, inside both segments and beyond both ends; the curve must
    // keep the values it had, computed by hand from the keys before.
    struct Case {
        const char* name;
        int32_t flags;
        float d0, d1;
    } const cases[] = {
        {"linear", 0x4, 0, 0},
        {"constant", 0x2, 0, 0},
        {"constant next", 0x102, 0, 0},
        {"user", 0x408, 2.5f, -1.5f},
        {"broken user", 0xc08, 2.5f, -1.5f},
        {"auto, time independent", 0x2108, 0, 0},
        {"auto with biases", 0x108, 40.0f, -30.0f},
        {"broken auto", 0x908, 40.0f, -30.0f},
        {"clamped auto", 0x3108, 0, 0},
        {"progressive clamp", 0x6108, 0, 0},
        {"TCB", 0x208, 0.2f, -0.3f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        mCurve->ClearKeys();
        for (const auto& [seconds, value] : {std::pair{0.0, 0.0f}, {1.0, 4.0f}, {3.0, -2.0f}})
            mCurve->AddKey(int64_t(seconds * kSecond), Record(value, c.flags, c.d0, c.d1));
        // Taken before the insertions, since the reference must see only the three first keys. The
        // deleter frees the copy even when a failed ASSERT_NEAR leaves the test early.
        const std::unique_ptr<KFCurve, void (*)(KFCurve*)> original(mCurve->Copy(), &KFCurve::Destroy);
        // Each index counts the keys inserted so far. 1.0 hits an existing key and adds none; 0.5
        // becomes index 1; 2.2 then follows 0, 0.5 and 1 as index 3; -0.5 goes to the front; 4.0
        // comes last as index 6. Three keys plus four new ones make 7.
        struct Insertion {
            double seconds;
            int index;
        } const insertions[] = {{1.0, 1}, {0.5, 1}, {2.2, 3}, {-0.5, 0}, {4.0, 6}};
        for (const Insertion& insertion : insertions)
            EXPECT_EQ(mCurve->InsertKey(int64_t(insertion.seconds * kSecond)), insertion.index) << insertion.seconds;
        EXPECT_EQ(mCurve->GetKeyCount(), 7);
        // Runs from -1 s to 5 s in steps of 1/20 s, so it also covers the stretches outside the
        // outermost inserted keys at -0.5 s and 4 s.
        for (int i = -20; i <= 100; ++i) {
            const int64_t t = int64_t(i) * kSecond / 20;
            const double expected = kfcurve_reference::Value(*original, t);
            // The tolerance is absolute up to a value of 1 and relative above it: at 4 it is 4e-5.
            ASSERT_NEAR(mCurve->Evaluate(t), expected, 1e-5 * std::max(1.0, std::fabs(expected))) << i / 20.0;
        }
        EXPECT_TRUE(mCurve->IsStorageValid());
    }
}

TEST_F(KFCurveEditTest, SplittingWeightedSegmentsKeepsTheirShape)
{
    // Slopes and weights are set on both sides of the middle key, with unequal weights, so that a
    // split that fell back to default weights would show up in the samples.
    AddKeys({{0.0, 0.0f}, {1.0, 1.0f}, {2.0, 0.4f}}, 0x408);
    mCurve->SetRightDerivative(0, 3.0f);
    mCurve->SetLeftDerivative(1, -0.5f);
    mCurve->SetRightWeight(0, 0.7f);
    mCurve->SetLeftWeight(1, 0.15f);
    mCurve->SetRightWeight(1, 0.2f);
    mCurve->SetLeftWeight(2, 0.6f);
    // 20 times per segment of the split curve.
    const std::vector<float> before = Sample(*mCurve, 200, 2.0);
    for (double s : {0.3, 1.65}) {
        const int64_t t = int64_t(s * kSecond);
        // The new key takes its value from the cache, not from the curve. Storing the curve's own
        // value at t first is what lets the shape survive.
        mCurve->SetEvaluationCache(t, mCurve->Evaluate(t));
        EXPECT_GE(mCurve->InsertKeyAtCache(nullptr, 8, 0xc00, 0x400000, false, t), 0);
    }
    EXPECT_EQ(mCurve->GetKeyCount(), 5);
    const std::vector<float> after = Sample(*mCurve, 200, 2.0);
    for (size_t i = 0; i < before.size(); ++i)
        EXPECT_NEAR(after[i], before[i], 1e-4) << i;
    // At an existing key nothing is added.
    mCurve->SetEvaluationCache(kSecond, 99.0f);
    // Index 2 is the key at 1 s, behind the first key and the one added at 0.3 s. It keeps its
    // value 1 despite the 99 in the cache, whereas the next test, with option 0, expects an
    // existing key to take the cached value.
    EXPECT_EQ(mCurve->InsertKeyAtCache(nullptr, 8, 0x400, 0x400000, true, kSecond), 2);
    EXPECT_EQ(mCurve->GetKeyValue(2), 1.0f);
}

TEST_F(KFCurveEditTest, InsertingAtTheCacheByOptionAndNeighbours)
{
    // Keys at 0 s (0) and 2 s (4), cubic user unless the case says otherwise;
    // the cache holds (cacheSeconds, 1.5).
    constexpr int64_t kUseCache = INT64_MAX;
    // flagsMask limits the comparison to the bits a case is about, and a dataWord of -1 skips the
    // check of the data words.
    struct Case {
        const char* name;
        bool empty;
        int32_t keyFlags;
        double cacheSeconds;
        int32_t interpolation, mode, option;
        // Makes a difference at an existing key. Asked for interpolation 4 at the key at 2 s, the
        // call leaves the flags at 0x408 without it, and with it turns the interpolation bits into
        // 0x4. Between keys a new key is added even when it is true.
        bool replace;
        int expectedIndex, expectedCount;
        int32_t flagsMask, expectedFlags;
        int dataWord;
        float expectedData;
    } const cases[] = {
        {"empty cubic", true, 0x408, 1.0, 8, 0x400, 0, false, 0, 1, 0x0f0e, 0x0408, -1, 0.0f},
        {"empty TCB", true, 0x408, 1.0, 8, 0x200, 0, false, 0, 1, 0x0f0e, 0x0208, 0, 0.0f},
        {"between keys", false, 0x408, 1.0, 8, 0x400, 0, true, 1, 3, 0x0f0e, 0x0408, -1, 0.0f},
        {"existing, value and time only", false, 0x408, 2.0, 4, 0x000, 0, false, 1, 2, 0x0f0e, 0x0408, -1, 0.0f},
        {"existing, new attribute", false, 0x408, 2.0, 4, 0x000, 0, true, 1, 2, 0x000e, 0x0004, -1, 0.0f},
        {"TCB tension 1", false, 0x208, 1.0, 8, 0x200, 0x100000, false, 1, 3, 0x0f0e, 0x0208, 0, 1.0f},
        {"TCB continuity -1", false, 0x208, 1.0, 8, 0x200, 0x200000, false, 1, 3, 0x0f0e, 0x0208, 1, -1.0f},
        {"broken auto, bias 100", false, 0x408, 1.0, 8, 0x100, 0x200000, false, 1, 3, 0x0f00, 0x0900, 0,
         100.0f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        mCurve->ClearKeys();
        if (!c.empty)
            AddKeys({{0.0, 0.0f}, {2.0, 4.0f}}, c.keyFlags);
        const int64_t cacheTime = int64_t(c.cacheSeconds * kSecond);
        mCurve->SetEvaluationCache(cacheTime, 1.5f);
        // kUseCache as the time makes the call take the time from the cache as well as the value.
        const int index = mCurve->InsertKeyAtCache(nullptr, c.interpolation, c.mode, c.option, c.replace, kUseCache);
        // Has to stop the test on a mismatch, because the index is used for the reads below.
        ASSERT_EQ(index, c.expectedIndex);
        EXPECT_EQ(mCurve->GetKeyCount(), c.expectedCount);
        EXPECT_EQ(mCurve->GetKeyTime(index), cacheTime);
        EXPECT_EQ(mCurve->GetKeyValue(index), 1.5f);
        EXPECT_EQ(mCurve->GetKeyFlags(index) & c.flagsMask, c.expectedFlags);
        if (c.dataWord >= 0) {
            EXPECT_EQ(mCurve->GetKeyDataWord(index, c.dataWord), c.expectedData);
        }
        EXPECT_TRUE(mCurve->IsStorageValid());
    }
    // Without a cache time nothing is inserted.
    KFCurve* fresh = KFCurve::Create();
    // A new curve is needed here: mCurve has held a cache time since the loop above.
    EXPECT_EQ(fresh->InsertKeyAtCache(nullptr, 8, 0x400, 0, false, kUseCache), -1);
    EXPECT_EQ(fresh->GetKeyCount(), 0);
    KFCurve::Destroy(fresh);
}

TEST_F(KFCurveEditTest, InsertingAtAKeyTimeChangesNothing)
{
    AddKeys({{0.0, 0.0f}, {1.0, 4.0f}, {3.0, -2.0f}}, 0x408);
    // The records have zero slopes, so without this one a tangent reset by InsertKey could go
    // unnoticed.
    mCurve->SetRightDerivative(1, 2.5f);
    const std::vector<float> before = Sample(*mCurve, 20, 3.0);
    for (int i = 0; i < 3; ++i) {
        const int64_t time = mCurve->GetKeyTime(i).Get();
        const int32_t flags = mCurve->GetKeyFlags(i);
        const float value = mCurve->GetKeyValue(i);
        EXPECT_EQ(mCurve->InsertKey(time), i);
        EXPECT_EQ(mCurve->GetKeyCount(), 3);
        EXPECT_EQ(mCurve->GetKeyTime(i), time);
        EXPECT_EQ(mCurve->GetKeyFlags(i), flags);
        EXPECT_EQ(mCurve->GetKeyValue(i), value);
    }
    // Compared exactly, with no tolerance: inserting at a key's own time must not recompute
    // anything that alters a sample.
    EXPECT_EQ(Sample(*mCurve, 20, 3.0), before);
}

TEST_F(KFCurveEditTest, BrokenAutoInsertionsFlattenTheKey)
{
    AddKeys({{0.0, 0.0f}, {2.0, 4.0f}});
    mCurve->SetEvaluationCache(kSecond, 1.0f);
    // Mode 0x100 together with this option yields 0x900, the broken auto form. The value is the
    // cached 1, not the 2 that lies halfway between the neighbours.
    const int index = mCurve->InsertKeyAtCache(nullptr, 8, 0x100, 0x100000, false, kSecond);
    ASSERT_EQ(index, 1);
    EXPECT_EQ(mCurve->GetKeyFlags(1) & 0x0f00, 0x900);
    EXPECT_EQ(mCurve->GetKeyValue(1), 1.0f);
}

TEST_F(KFCurveEditTest, CopiesShareAttributesAndPartialCopiesTakeTheirRange)
{
    AddKeys({{0.0, 0.0f}, {1.0, 1.0f}, {2.0, 2.0f}, {3.0, 3.0f}}, 0x408);
    mCurve->SetTag(7);
    mCurve->SetPostExtrapolation(2);
    KFCurve* whole = mCurve->Copy();
    ASSERT_EQ(whole->GetKeyCount(), 4);
    // Equal pointers, not just equal content: the copy refers to the same attribute as its source.
    EXPECT_EQ(whole->GetKeyAttribute(2), mCurve->GetKeyAttribute(2));
    EXPECT_EQ(whole->GetTag(), 7);
    EXPECT_EQ(whole->GetPostExtrapolation(), 2);
    // Because the attribute is shared, the copy must get one of its own before the change. Writing
    // through the shared one would alter key 2 of mCurve too.
    whole->SetKeyTangentMode(2, 0xc00);
    EXPECT_EQ(mCurve->GetKeyFlags(2) & 0x0f00, 0x400);
    // Both limits belong to the range, so the keys at exactly 1 s and 2 s are taken.
    KFCurve* part = mCurve->Copy(kSecond, 2 * kSecond);
    ASSERT_EQ(part->GetKeyCount(), 2);
    EXPECT_EQ(part->GetKeyValue(0), 1.0f);
    EXPECT_EQ(part->GetKeyValue(1), 2.0f);
    KFCurve::Destroy(whole);
    KFCurve::Destroy(part);
}

TEST_F(KFCurveEditTest, ScalesValuesAndUserSlopes)
{
    AddKeys({{0.0, 1.0f}, {1.0, 2.0f}}, 0x408);
    mCurve->SetRightDerivative(0, 3.0f);
    mCurve->SetDefaultValue(5.0f);
    // Slopes are value per time and have to grow with the values to keep the shape. Doubling turns
    // the value 2 into 4, the slope 3 into 6 and the default value 5 into 10.
    mCurve->ScaleValuesAndTangents(false, 2.0f);
    EXPECT_EQ(mCurve->GetKeyValue(1), 4.0f);
    EXPECT_EQ(mCurve->GetRightDerivative(0), 6.0f);
    EXPECT_EQ(mCurve->GetDefaultValue(), 10.0f);
    mCurve->SetKeyValues(false, 0.5f);
    EXPECT_EQ(mCurve->GetKeyValue(0), 0.5f);
}

TEST_F(KFCurveEditTest, QueriesOfSpacingAndValues)
{
    AddKeys({{0.0, 0.0f}, {1.0, 5.0f}, {2.0, 10.0f}});
    VykTime first, period, average, minimum, maximum;
    // The result ranks how regular the curve is: 2 for these evenly spaced keys, 1 once the key at
    // 4 s makes the spacing uneven, and 0 after one key gets a different tangent mode.
    EXPECT_EQ(mCurve->GetSamplingInfo(first, period), 2);
    EXPECT_EQ(period, kSecond);
    mCurve->AddKey(4 * kSecond, Record(1.0f, 0x2108));
    EXPECT_EQ(mCurve->GetSamplingInfo(first, period), 1);
    // The gaps are 1 s, 1 s and 2 s: 4 s over three gaps for the average, 1 s for the shortest and
    // 2 s for the longest.
    mCurve->GetKeyIntervalStats(average, minimum, maximum);
    EXPECT_EQ(average, 4 * kSecond / 3);
    EXPECT_EQ(minimum, kSecond);
    EXPECT_EQ(maximum, 2 * kSecond);
    mCurve->SetKeyTangentMode(1, 0x400);
    EXPECT_EQ(mCurve->GetSamplingInfo(first, period), 0);
    VykArray<int32_t> found;
    // The keys hold 0, 5, 10 and 1. Limits of 0.5 and 5 let 5 and 1 through, so a value on the
    // upper limit counts, and the indices come back in key order.
    mCurve->CollectKeysByValue(found, -5, 99, 0.5f, 5.0f);
    ASSERT_EQ(found.GetCount(), 2);
    EXPECT_EQ(found[0], 1);
    EXPECT_EQ(found[1], 3);
    EXPECT_TRUE(mCurve->SetKeyTCB(1, kSecond, 3.0f, 0.5f, 0.0f, 0.0f));
    EXPECT_EQ(mCurve->GetKeyFlags(1), 0x208);
    // The time has to suit the index. 1 s is where key 1 already sits, but 3 s lies beyond the
    // next key at 2 s, and the call returns false rather than reorder the keys as SetKeyTime does.
    EXPECT_FALSE(mCurve->SetKeyTCB(1, 3 * kSecond, 3.0f, 0.5f, 0.0f, 0.0f));
}

TEST_F(KFCurveEditTest, LoadsKeysFromBlocks)
{
    KFCurve* source = KFCurve::Create();
    for (int i = 0; i < 100; ++i)
        source->AddKey(int64_t(i) * kSecond, Record(float(i), i < 50 ? 0x2108 : 0x404, i < 50 ? 0.0f : 1.0f));
    std::vector<const KFCurveKey*> blocks;
    std::vector<std::vector<KFCurveKey>> copies(3, std::vector<KFCurveKey>(42));
    // 100 keys fill two blocks of 42 and 16 slots of the third. Key i sits in slot i % 42 of block
    // i / 42, so key 60 is slot 18 of block 1.
    for (int b = 0; b < 3; ++b) {
        for (int s = 0; s < 42 && b * 42 + s < 100; ++s) {
            const int i = b * 42 + s;
            // Only the pointer to the attribute is copied, so source has to stay alive until
            // SetKeysFromBlocks is done.
            copies[b][s] = {source->GetKeyTime(i).Get(), const_cast<KFCurveKeyAttr*>(source->GetKeyAttribute(i)),
                            source->GetKeyValue(i)};
        }
        blocks.push_back(copies[b].data());
    }
    mCurve->SetKeysFromBlocks(blocks.data(), 100);
    KFCurve::Destroy(source);
    ASSERT_EQ(mCurve->GetKeyCount(), 100);
    EXPECT_TRUE(mCurve->IsStorageValid());
    // Source is gone by now, so these attributes must be held by mCurve itself. Key 10 has default
    // content and gets the default attribute, while keys 60 and 99 share one although they lie in
    // different blocks.
    EXPECT_EQ(mCurve->GetKeyAttribute(10), KFCurve::GetDefaultAttribute());
    EXPECT_EQ(mCurve->GetKeyAttribute(60), mCurve->GetKeyAttribute(99));
    EXPECT_EQ(mCurve->GetKeyFlags(60), 0x404);
}

} // namespace kfcurve_edit_test

namespace kfcurve_edit_test {

TEST_F(KFCurveEditTest, ReplacesARangeWithTheSourceKeys)
{
    AddKeys({{0.0, 0.0f}, {1.0, 1.0f}, {2.0, 2.0f}, {3.0, 3.0f}, {4.0, 4.0f}}, 0x4);
    KFCurve* source = KFCurve::Create();
    // Source keys lie at 0, 0.5 and 1 s with values 10, 11 and 12.
    for (int i = 0; i < 3; ++i)
        source->AddKey(int64_t(i) * kSecond / 2, Record(10.0f + i, 0x4));
    struct Case {
        const char* name;
        // Deferred, because each replacement has to run on the keys restored in the loop below,
        // not while the table is built.
        std::function<void()> replace;
        std::vector<float> values;
    } cases[] = {
        {"plain", [&] { mCurve->ReplaceRange(*source, KFCurve::kOpenStart, INT64_MAX, true, false, 2 * kSecond); },
         {0, 1, 10, 11, 12, 4}},
        {"scaled",
         [&] { mCurve->ReplaceRangeScaled(*source, KFCurve::kOpenStart, INT64_MAX, 1.0f, 2.0f, true, false, 2 * kSecond); },
         {0, 1, 10, 16.5f, 24, 4}},
        {"mirrored",
         [&] {
             // Here the values are 20 minus the source: 10, 9 and 8. The key behind the range
             // rises by 1, from 4 to 5.
             mCurve->ReplaceRangeOffset(*source, KFCurve::kOpenStart, INT64_MAX, 20.0f, 1.0f, true, false, true, false,
                                        2 * kSecond);
         },
         {0, 1, 10, 9, 8, 5}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        mCurve->ClearKeys();
        AddKeys({{0.0, 0.0f}, {1.0, 1.0f}, {2.0, 2.0f}, {3.0, 3.0f}, {4.0, 4.0f}}, 0x4);
        // The whole source is placed at 2 s and covers 2 s to 3 s, so the old keys at 2 s and 3 s
        // go and three come in: five keys become six. In the scaled case the factor runs from 1 to
        // 2 across the range, which gives 10, 11 * 1.5 = 16.5 and 12 * 2 = 24.
        c.replace();
        ASSERT_EQ(mCurve->GetKeyCount(), int(c.values.size()));
        for (size_t i = 0; i < c.values.size(); ++i)
            EXPECT_FLOAT_EQ(mCurve->GetKeyValue(int(i)), c.values[i]) << i;
        EXPECT_TRUE(mCurve->IsStorageValid());
    }
    KFCurve::Destroy(source);
}

TEST_F(KFCurveEditTest, AnEmptySourceRangeLeavesAFlatStep)
{
    AddKeys({{0.0, 0.0f}, {4.0, 4.0f}}, 0x408);
    KFCurve* source = KFCurve::Create();
    source->SetDefaultValue(7.0f);
    // With no keys in the source, its default value 7 stands for the whole range, both ends
    // included.
    mCurve->ReplaceRange(*source, kSecond, 3 * kSecond, true, true, 0);
    EXPECT_EQ(mCurve->Evaluate(kSecond), 7.0f);
    EXPECT_EQ(mCurve->Evaluate(2 * kSecond), 7.0f);
    EXPECT_EQ(mCurve->Evaluate(3 * kSecond), 7.0f);
    // Four more than the two keys the curve began with.
    EXPECT_EQ(mCurve->GetKeyCount(), 6);
    KFCurve::Destroy(source);
}

TEST_F(KFCurveEditTest, AppendsACurveAfterTheKeys)
{
    AddKeys({{0.0, 0.0f}, {1.0, 1.0f}}, 0x4);
    KFCurve* source = KFCurve::Create();
    for (int i = 0; i < 3; ++i)
        source->AddKey(int64_t(i) * kSecond, Record(5.0f + i, 0x4));
    KFCurveTangentInfo info;
    mCurve->AppendCurve(*source, kSecond, info); // the first source key falls on the last key
    // The source keys arrive at 1, 2 and 3 s. The first replaces the key at 1 s, whose value turns
    // from 1 to 5, so two and three keys make four, not five.
    ASSERT_EQ(mCurve->GetKeyCount(), 4);
    EXPECT_EQ(mCurve->GetKeyValue(1), 5.0f);
    EXPECT_EQ(mCurve->GetKeyTime(3), 3 * kSecond);
    // Starting at 10 s nothing overlaps, so all three keys are added and the first of them gets
    // index 4.
    mCurve->AppendCurve(*source, 10 * kSecond, 0.0f, 1.0f / 3.0f, 0.0f, 0.0f, false, false);
    ASSERT_EQ(mCurve->GetKeyCount(), 7);
    EXPECT_EQ(mCurve->GetKeyTime(4), 10 * kSecond);
    EXPECT_TRUE(mCurve->IsStorageValid());
    KFCurve::Destroy(source);
}

} // namespace kfcurve_edit_test
