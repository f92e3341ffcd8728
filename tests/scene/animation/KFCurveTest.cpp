/*
 * Tests KFCurve directly, without files: how it stores keys, reports changes, evaluates values and
 * slopes, and extrapolates. The fixture starts a kernel manager, notes how much block memory and
 * how many attributes are in use, and gives each test one empty curve; after the test both figures
 * must be back at their start. Most checks use small curves whose results can be worked out by
 * hand, and Bezier segments are compared with separate reference functions. Settings shared by all
 * curves, such as the TCB switch, have to be put back by the test that changes them.
 */
#include "vyksdk/scene/animation/KFCurve.h"

#include "vyksdk/kernel/VykManager.h"
#include "vyksdk/scene/document/VykSceneStartup.h"
#include "tests/scene/animation/KFCurveReference.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <functional>
#include <vector>

namespace kfcurve_test {

constexpr int64_t kSecond = VykTime::kTicksPerSecond;

// Weights are kept in units of 1/9999, so 3333 in both halves means a third on each side.
int32_t PackedThirds() { return 3333 | (3333 << 16); }

float Word(int32_t bits)
{
    float word;
    std::memcpy(&word, &bits, sizeof word);
    return word;
}

// Fills a complete record, so that no test depends on what a fresh record holds. The third word
// gets weights of one third. A TCB key reads that word as its bias; the bit pattern is then a
// float of about 4e-31, as good as zero.
KFCurveKeyRecord Record(float value, int32_t flags, float d0 = 0.0f, float d1 = 0.0f)
{
    KFCurveKeyRecord record;
    record.SetValue(value);
    record.SetFlags(uint32_t(flags));
    record.SetDataWord(0, d0);
    record.SetDataWord(1, d1);
    record.SetDataWord(2, Word(PackedThirds()));
    record.SetDataWord(3, 0.0f);
    return record;
}

// A copy of the change data, so that a test can examine it after the listener call has ended.
struct Change {
    int32_t mask;
    int32_t first;
    int32_t last;
    int32_t count;
};

// The listener used by the tests. data is the pointer given to AddChangeListener, here the vector
// to fill; removing the listener takes the same function and the same pointer.
void Collect(KFCurve*, KFCurveChangeRecord* change, void* data)
{
    static_cast<std::vector<Change>*>(data)->push_back({change->mask, change->firstIndex, change->lastIndex, change->count});
}

class KFCurveTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        mManager = VykManager::Create(VykSceneKernelRoles());
        // Both figures are taken before the curve is made, so that its own storage counts as
        // something to be given back.
        mStartMemory = KFCurve::GetBlockMemory();
        mStartAttributes = KFCurve::GetLiveAttributeCount();
        mCurve = KFCurve::Create();
    }
    void TearDown() override
    {
        // The order matters: the curve goes first, then the figures are compared, and the manager
        // is destroyed last. A curve that a test makes itself has to be destroyed before this
        // point, or its storage shows up here as a difference.
        KFCurve::Destroy(mCurve);
        // Every curve of a test is gone: its blocks and attributes are back.
        EXPECT_EQ(KFCurve::GetBlockMemory(), mStartMemory);
        EXPECT_EQ(KFCurve::GetLiveAttributeCount(), mStartAttributes);
        mManager->Destroy();
    }

    // Keys at the given seconds and values with one interpolation.
    void AddKeys(const std::vector<std::pair<double, float>>& keys, int32_t flags = 0x2108)
    {
        // The default flags, 0x2108, are those of the shared default attribute: cubic, auto
        // tangent, time independent.
        for (const auto& [seconds, value] : keys)
            mCurve->AddKey(int64_t(std::llround(seconds * kSecond)), Record(value, flags));
    }

    VykManager* mManager = nullptr;
    KFCurve* mCurve = nullptr;
    // Figures for the whole module, not for one curve, which is why the test compares them with
    // their start and not with zero.
    int64_t mStartMemory = 0;
    int mStartAttributes = 0;
};

// ---- Storage ----

TEST_F(KFCurveTest, FindKeyGivesFractionsAndEdgesAndMovesTheHint)
{
    AddKeys({{0.0, 0.0f}, {1.0, 1.0f}});
    struct Case {
        double seconds;
        double expected;
        int hint;
    } cases[] = {{0.25, 0.25, 1}, {-1.0, -0.5, 0}, {2.0, 1.5, 2}, {1.0, 1.0, 1}, {0.0, 0.0, 0}};
    // The result is a key index plus the fraction of the way to the next key. Times before the
    // first key give -0.5 and times after the last give the count less a half, here 1.5, so both
    // stay apart from any real position.
    for (const Case& c : cases) {
        int hint = 0;
        EXPECT_DOUBLE_EQ(mCurve->FindKey(int64_t(c.seconds * kSecond), &hint), c.expected) << c.seconds;
        // At the time of the last key only the returned index is fixed; the hint left behind is
        // not checked there.
        if (c.seconds != 1.0) {
            EXPECT_EQ(hint, c.hint) << c.seconds;
        }
    }
    // A curve without keys answers -1, which differs from the -0.5 for a time before the first
    // key.
    KFCurve* empty = KFCurve::Create();
    EXPECT_EQ(empty->FindKey(0), -1.0);
    KFCurve::Destroy(empty);
}

TEST_F(KFCurveTest, GrowsBlockByBlockAndTheTableInSteps)
{
    // A block holds 42 keys and the table grows by 32 blocks at a time: 32 times 42 is 1344. Key
    // 43 therefore needs a second block but no larger table.
    for (int i = 0; i < 42; ++i)
        mCurve->AppendKeyFast(int64_t(i) * 1000, float(i));
    EXPECT_EQ(mCurve->GetLastBlock(), 0);
    EXPECT_EQ(mCurve->GetKeyCapacity(), 1344);
    mCurve->AppendKeyFast(42000, 42.0f); // the 43rd key
    EXPECT_EQ(mCurve->GetLastBlock(), 1);
    for (int i = 43; i < 1344; ++i)
        mCurve->AppendKeyFast(int64_t(i) * 1000, float(i));
    EXPECT_EQ(mCurve->GetKeyCapacity(), 1344);
    mCurve->AppendKeyFast(1344000, 1344.0f); // the 1345th key
    // Key 1345 is the first that the table cannot take. A second step doubles the capacity to
    // 2688, and the key lands in block 1344 / 42 = 32.
    EXPECT_EQ(mCurve->GetKeyCapacity(), 2688);
    EXPECT_EQ(mCurve->GetLastBlock(), 32);
    EXPECT_TRUE(mCurve->IsStorageValid());
    // Time 5 lies before the last key, so the append is refused; the loop below then finds the
    // 1345 keys as they were.
    EXPECT_EQ(mCurve->AppendKeyFast(5, 0.0f), -1);
    for (int i = 0; i < mCurve->GetKeyCount(); ++i)
        ASSERT_EQ(mCurve->GetKeyValue(i), float(i));
}

TEST_F(KFCurveTest, AppendsKeysAtOnceSharingOneAttribute)
{
    // A key whose attribute is not the default one lends it to 100 keys.
    KFCurve* source = KFCurve::Create();
    source->AddKey(0, Record(0.0f, 0x2002));
    const KFCurveKeyAttr* shared = source->GetKeyAttribute(0);
    ASSERT_NE(shared, KFCurve::GetDefaultAttribute());
    // Noted before the append because the source's own key already holds a reference.
    const int32_t references = shared->refCount;
    std::vector<int64_t> times(100);
    std::vector<float> values(100);
    for (int i = 0; i < 100; ++i) {
        times[i] = int64_t(i) * 1000;
        values[i] = float(i);
    }
    ASSERT_TRUE(mCurve->AppendKeysFast(times.data(), values.data(), 100, shared));
    EXPECT_TRUE(mCurve->IsStorageValid());
    // Each key counts as one user of the shared attribute, so 100 keys add 100 references;
    // ClearKeys has to give back just as many.
    EXPECT_EQ(shared->refCount, references + 100);
    for (int i = 0; i < 100; ++i) {
        ASSERT_EQ(mCurve->GetKeyAttribute(i), shared);
        ASSERT_EQ(mCurve->GetKeyValue(i), float(i));
    }
    // Default attribute without one; nothing appended before the last key.
    ASSERT_TRUE(mCurve->AppendKeysFast(times.data() + 99, values.data(), 1));
    // This append begins at time 99000, equal to the last key, which is allowed. The refused one
    // after it starts at time 0.
    EXPECT_EQ(mCurve->GetKeyAttribute(100), KFCurve::GetDefaultAttribute());
    EXPECT_FALSE(mCurve->AppendKeysFast(times.data(), values.data(), 1, shared));
    EXPECT_EQ(mCurve->GetKeyCount(), 101);
    mCurve->ClearKeys();
    EXPECT_EQ(shared->refCount, references);
    KFCurve::Destroy(source);
}

TEST_F(KFCurveTest, AppendsOneKeyWithTheDefaultOrItsOwnAttribute)
{
    // Both single appends: quiet (one change counted, no listener called),
    // a time before the last key refused with nothing changed, an equal one
    // taken.
    const KFCurveKeyAttr content = {0x208, {0.5f, 0.25f, 0.0f, 0.0f}, 7};
    struct Case {
        const char* name;
        std::function<int(KFCurve&, int64_t, float)> append;
        bool own;
    };
    const Case cases[] = {
        {"fast", [](KFCurve& c, int64_t t, float v) { return c.AppendKeyFast(t, v); }, false},
        {"with attribute",
         [&content](KFCurve& c, int64_t t, float v) { return c.AppendKeyWithAttribute(t, v, content); }, true},
    };
    for (const Case& c : cases) {
        KFCurve* curve = KFCurve::Create();
        std::vector<Change> changes;
        curve->AddChangeListener(&Collect, &changes);
        const int32_t counter = curve->GetChangeCounter();
        ASSERT_EQ(c.append(*curve, 10, 1.0f), 0) << c.name;
        EXPECT_EQ(c.append(*curve, 5, 2.0f), -1) << c.name;
        EXPECT_EQ(c.append(*curve, 10, 3.0f), 1) << c.name;
        EXPECT_TRUE(changes.empty()) << c.name;
        // Two appends were accepted and one was refused, so the counter moves by two.
        EXPECT_EQ(curve->GetChangeCounter(), counter + 2) << c.name;
        ASSERT_EQ(curve->GetKeyCount(), 2) << c.name;
        EXPECT_EQ(curve->GetKeyValue(0), 1.0f) << c.name;
        EXPECT_EQ(curve->GetKeyValue(1), 3.0f) << c.name;
        const KFCurveKeyAttr* first = curve->GetKeyAttribute(0);
        if (c.own) {
            // Each key holds a copy of its own, with one reference.
            EXPECT_NE(first, curve->GetKeyAttribute(1));
            EXPECT_EQ(first->flags, 0x208);
            EXPECT_EQ(first->data[0], 0.5f);
            EXPECT_EQ(first->data[1], 0.25f);
            EXPECT_EQ(first->refCount, 1);
        } else {
            EXPECT_EQ(first, KFCurve::GetDefaultAttribute());
            EXPECT_EQ(curve->GetKeyAttribute(1), KFCurve::GetDefaultAttribute());
        }
        EXPECT_TRUE(curve->IsStorageValid()) << c.name;
        // The listener holds a pointer to a vector that ends with this loop pass, so it is removed
        // before that.
        curve->RemoveChangeListener(&Collect, &changes);
        KFCurve::Destroy(curve);
    }
}

TEST_F(KFCurveTest, AppendsSampledKeysAsAtTheirListedTimes)
{
    // Each case appends after two keys at 0 and 10 (or to an empty curve);
    // accepted appends give the keys AppendKeysFast gives for the same times.
    struct Case {
        bool withKeys;
        int64_t first;
        int64_t period;
        int count;
        bool accepted;
    };
    const Case cases[] = {
        {false, -500, 7, 100, true},
        {true, 10, 0, 3, true}, // equal times, as AppendKeysFast allows
        {true, 20, 1000, 1, true},
        {true, 9, 5, 4, false},                    // before the last key
        {false, 0, -1, 4, false},                  // negative period
        {false, INT64_MAX - 10, 5, 4, false},      // last time past the range
        {false, 0, INT64_MAX / 2, 4, false},       // the product overflows
        {false, INT64_MAX - 10, 5, 3, true},       // last time INT64_MAX
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.first);
        KFCurve* sampled = KFCurve::Create();
        KFCurve* listed = KFCurve::Create();
        std::vector<int64_t> times(size_t(c.count));
        std::vector<float> values(size_t(c.count));
        for (int k = 0; k < c.count; ++k) {
            // Times are worked out only for accepted cases. For the others the sum or product
            // could leave the range of int64_t, which is undefined for signed numbers, and the
            // list is not used anyway.
            times[size_t(k)] = c.accepted ? c.first + c.period * k : 0;
            values[size_t(k)] = float(k) * 0.25f;
        }
        for (KFCurve* curve : {sampled, listed}) {
            if (c.withKeys) {
                curve->AppendKeyFast(0, 1.0f);
                curve->AppendKeyFast(10, 2.0f);
            }
        }
        // The last time is what decides: INT64_MAX - 10 with a period of 5 reaches INT64_MAX
        // exactly with three keys and passes it with four.
        EXPECT_EQ(sampled->AppendSampledKeys(c.first, c.period, values.data(), c.count), c.accepted);
        if (c.accepted) {
            ASSERT_TRUE(listed->AppendKeysFast(times.data(), values.data(), c.count));
        }
        EXPECT_TRUE(sampled->IsStorageValid());
        // For a refused append both curves still hold just the keys they began with, so the same
        // comparison proves that nothing was added halfway.
        ASSERT_EQ(sampled->GetKeyCount(), listed->GetKeyCount());
        for (int i = 0; i < sampled->GetKeyCount(); ++i) {
            ASSERT_EQ(sampled->GetKeyTime(i), listed->GetKeyTime(i));
            ASSERT_EQ(sampled->GetKeyValue(i), listed->GetKeyValue(i));
            ASSERT_EQ(sampled->GetKeyAttribute(i), listed->GetKeyAttribute(i));
        }
        KFCurve::Destroy(sampled);
        KFCurve::Destroy(listed);
    }
}

TEST_F(KFCurveTest, ReservingTheBlockTableAddsNoBlock)
{
    // 3000 keys need three table steps of 1344, which makes 4032. Only the table is made; the last
    // block stays at -1 until keys arrive.
    mCurve->ReserveKeyTable(3000);
    EXPECT_EQ(mCurve->GetKeyCapacity(), 4032);
    EXPECT_EQ(mCurve->GetLastBlock(), -1);
    EXPECT_TRUE(mCurve->IsStorageValid());
    std::vector<float> values(3000, 1.5f);
    ASSERT_TRUE(mCurve->AppendSampledKeys(0, 100, values.data(), 3000));
    EXPECT_EQ(mCurve->GetKeyCapacity(), 4032);
    // 3000 keys fill blocks up to index 2999 / 42 = 71, and the table reserved before did not have
    // to grow.
    EXPECT_EQ(mCurve->GetLastBlock(), 71);
    EXPECT_TRUE(mCurve->IsStorageValid());
    // A held curve reserves nothing, as with ReserveKeys.
    KFCurve* held = KFCurve::Create();
    held->SetHoldA(true);
    held->ReserveKeyTable(10);
    EXPECT_EQ(held->GetKeyCapacity(), 0);
    KFCurve::Destroy(held);
}

TEST_F(KFCurveTest, BlocksOfDestroyedCurvesServeLaterCurvesWithoutOverlap)
{
    // More blocks than one slab holds: every other curve is destroyed and
    // made again with other values, twice; no curve sees another's keys.
    constexpr int kCurves = 60, kKeys = 4200;
    // Each curve has 4200 keys, exactly 100 blocks, so the 60 curves use 6000 blocks at a time.
    std::vector<KFCurve*> curves(kCurves, nullptr);
    std::vector<int> generation(kCurves, 0);
    std::vector<float> values(kKeys);
    // The values tell curve, key and generation apart. A generation adds 1000000, more than the
    // 252000 values of all curves together, and the largest value stays far below 2^24, so each is
    // exact as a float.
    const auto make = [&](int c) {
        curves[size_t(c)] = KFCurve::Create();
        for (int i = 0; i < kKeys; ++i)
            values[size_t(i)] = float(generation[size_t(c)] * 1000000 + c * kKeys + i);
        ASSERT_TRUE(curves[size_t(c)]->AppendSampledKeys(0, 10, values.data(), kKeys));
    };
    for (int c = 0; c < kCurves; ++c)
        make(c);
    // The first round remakes the even curves and the second the odd ones. The old ones are all
    // destroyed before any new one is made, so freed blocks lie scattered between blocks still in
    // use.
    for (int round = 0; round < 2; ++round) {
        for (int c = round; c < kCurves; c += 2)
            KFCurve::Destroy(curves[size_t(c)]);
        for (int c = round; c < kCurves; c += 2) {
            ++generation[size_t(c)];
            make(c);
        }
    }
    for (int c = 0; c < kCurves; ++c) {
        KFCurve* curve = curves[size_t(c)];
        EXPECT_TRUE(curve->IsStorageValid());
        for (int i = 0; i < kKeys; ++i)
            ASSERT_EQ(curve->GetKeyValue(i), float(generation[size_t(c)] * 1000000 + c * kKeys + i)) << c;
        KFCurve::Destroy(curve);
    }
}

TEST_F(KFCurveTest, TakesAnotherCurvesKeysWithTheirStorage)
{
    // 100 keys over three blocks move over; the taker's own keys and
    // storage go, each curve keeps its default value.
    KFCurve* source = KFCurve::Create();
    source->SetDefaultValue(5.0f);
    std::vector<int64_t> times(100);
    std::vector<float> values(100);
    for (int i = 0; i < 100; ++i) {
        times[i] = int64_t(i) * 1000;
        values[i] = float(i) * 0.5f;
    }
    ASSERT_TRUE(source->AppendKeysFast(times.data(), values.data(), 100));
    // The taker's own 50 keys fill two blocks and a table of its own.
    for (int i = 0; i < 50; ++i)
        AddKeys({{0.5 + i, float(i)}});
    mCurve->SetDefaultValue(7.0f);
    // Measured while both curves hold storage. Moving the keys needs no copy and frees what the
    // taker had, so the figure must drop.
    const int64_t memory = KFCurve::GetBlockMemory();
    mCurve->TakeKeys(*source);
    EXPECT_TRUE(mCurve->IsStorageValid());
    EXPECT_TRUE(source->IsStorageValid());
    EXPECT_LT(KFCurve::GetBlockMemory(), memory);
    ASSERT_EQ(mCurve->GetKeyCount(), 100);
    EXPECT_EQ(source->GetKeyCount(), 0);
    for (int i = 0; i < 100; ++i) {
        ASSERT_EQ(mCurve->GetKeyTime(i).Get(), times[i]);
        ASSERT_EQ(mCurve->GetKeyValue(i), values[i]);
    }
    // Time 50500 is halfway between the values 25 and 25.5. The keys lie on a straight line, so
    // their auto tangents give a straight curve there, 25.25.
    EXPECT_NEAR(mCurve->Evaluate(VykTime(50500)), 25.25f, 1e-4f);
    EXPECT_EQ(mCurve->GetDefaultValue(), 7.0f);
    EXPECT_EQ(source->GetDefaultValue(), 5.0f);
    // Both curves stay usable: the emptied one takes new keys.
    ASSERT_TRUE(source->AppendKeysFast(times.data(), values.data(), 3));
    EXPECT_EQ(source->GetKeyValue(2), 1.0f);
    KFCurve::Destroy(source);
}

TEST_F(KFCurveTest, KeysOfOneBlockMoveToTheTakerAndLeaveTheSourceFree)
{
    // Within one block the block table lives in the curve itself: taking the
    // keys must move the block, not leave both curves sharing it.
    KFCurve* source = KFCurve::Create();
    const int64_t times[] = {0, 1000, 2000};
    const float values[] = {1.0f, 2.0f, 3.0f};
    ASSERT_TRUE(source->AppendKeysFast(times, values, 3));
    AddKeys({{0.5, 9.0f}});
    mCurve->TakeKeys(*source);
    EXPECT_TRUE(mCurve->IsStorageValid());
    EXPECT_TRUE(source->IsStorageValid());
    // With no block left the source cannot reach the one it gave away. Otherwise its next appends
    // would overwrite the taker's keys.
    EXPECT_EQ(source->GetLastBlock(), -1);
    // The source grows past one block on its own storage.
    for (int i = 0; i < 100; ++i)
        source->AppendKeyFast(int64_t(i) * 10, -float(i));
    EXPECT_TRUE(source->IsStorageValid());
    // 100 keys reach block 99 / 42 = 2.
    EXPECT_EQ(source->GetLastBlock(), 2);
    ASSERT_EQ(mCurve->GetKeyCount(), 3);
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(mCurve->GetKeyTime(i).Get(), times[i]);
        EXPECT_EQ(mCurve->GetKeyValue(i), values[i]);
    }
    // And the taker grows past one block keeping its keys.
    for (int i = 3; i < 60; ++i)
        mCurve->AppendKeyFast(int64_t(i) * 1000, float(i));
    EXPECT_TRUE(mCurve->IsStorageValid());
    // 60 keys take two blocks and so need a real table, made in its first step of 1344; the keys
    // taken over must be carried along.
    EXPECT_EQ(mCurve->GetKeyCapacity(), 1344);
    EXPECT_EQ(mCurve->GetKeyValue(2), 3.0f);
    EXPECT_EQ(mCurve->GetKeyValue(59), 59.0f);
    KFCurve::Destroy(source);
}

TEST_F(KFCurveTest, InsertsAndRemovesAcrossBlockBorders)
{
    // Even times 0, 2, ... ; odd times go in between and cross block borders.
    for (int i = 0; i < 200; ++i)
        mCurve->AppendKeyFast(int64_t(i) * 2, float(i * 2));
    // Keys 0 to 41 have times 0 to 82, so 83 goes in right at the first block border. Each insert
    // shifts the later keys, from block to block where needed, and 399 goes after the last key.
    const int inserts[] = {83, 41, 1, 85, 399};
    for (int t : inserts) {
        mCurve->AddKey(t, Record(float(t), 0x2108));
        ASSERT_TRUE(mCurve->IsStorageValid());
    }
    // Each value equals its key's time, so a value that was shifted apart from its time is found
    // at once.
    auto expectSorted = [&] {
        for (int i = 1; i < mCurve->GetKeyCount(); ++i) {
            ASSERT_LT(mCurve->GetKeyTime(i - 1), mCurve->GetKeyTime(i));
            ASSERT_EQ(mCurve->GetKeyValue(i), float(mCurve->GetKeyTime(i).Get()));
        }
    };
    expectSorted();
    EXPECT_EQ(mCurve->GetKeyCount(), 205);
    // The ranges cross one border, take the first key, span several blocks, and sit near the end
    // without including the last key. The count goes from 205 to 200, 199, 58 and 56.
    struct Range {
        int first, last;
    } ranges[] = {{40, 44}, {0, 0}, {10, 150}, {-3, -2}};
    int expected = mCurve->GetKeyCount();
    // The range is copied because the negative indexes are turned into real ones for the present
    // count.
    for (Range r : ranges) {
        if (r.first < 0) { // counted from the end
            r.first += mCurve->GetKeyCount();
            r.last += mCurve->GetKeyCount();
        }
        EXPECT_TRUE(mCurve->RemoveKeys(r.first, r.last));
        expected -= r.last - r.first + 1;
        ASSERT_EQ(mCurve->GetKeyCount(), expected);
        ASSERT_TRUE(mCurve->IsStorageValid());
        expectSorted();
    }
    EXPECT_EQ(mCurve->GetLastBlock(), (expected - 1) / 42);
    EXPECT_FALSE(mCurve->RemoveKey(expected));
    EXPECT_FALSE(mCurve->RemoveKey(-1));
}

TEST_F(KFCurveTest, AddingAtAnExistingTimeReplacesTheKey)
{
    AddKeys({{0.0, 0.0f}, {1.0, 1.0f}});
    // AddKey returns the index of the key it put in or replaced. At an existing time the count
    // stays, while value and flags both change.
    EXPECT_EQ(mCurve->AddKey(kSecond, Record(5.0f, 0x404, 2.0f)), 1);
    EXPECT_EQ(mCurve->GetKeyCount(), 2);
    EXPECT_EQ(mCurve->GetKeyValue(1), 5.0f);
    EXPECT_EQ(mCurve->GetKeyFlags(1), 0x404);
}

TEST_F(KFCurveTest, RemovingTheOnlyKeyMakesItsValueTheDefault)
{
    // The last value is handed to the default, so the curve evaluates to 7 before and after losing
    // its only key.
    AddKeys({{1.0, 7.0f}});
    EXPECT_TRUE(mCurve->RemoveKey(0));
    EXPECT_EQ(mCurve->GetDefaultValue(), 7.0f);
    EXPECT_EQ(mCurve->Evaluate(0), 7.0f);
}

TEST_F(KFCurveTest, CopiesOnWriteAndMergesAfterABracket)
{
    // 20 keys sharing the default attribute.
    for (int i = 0; i < 20; ++i)
        mCurve->AppendKeyFast(int64_t(i) * kSecond, float(i));
    EXPECT_EQ(mCurve->GetKeyAttribute(3), mCurve->GetKeyAttribute(4));
    // The attribute is shared by 20 keys and is also the module's default, so the edit must work
    // on a private copy. Changing it in place would alter key 4 and every other curve using the
    // default.
    mCurve->SetKeyTangentMode(3, 0x400);
    EXPECT_EQ(mCurve->GetKeyFlags(3) & 0x0f00, 0x400);
    EXPECT_EQ(mCurve->GetKeyFlags(4), 0x2108);
    EXPECT_EQ(mCurve->GetDefaultAttribute()->flags, 0x2108);

    // Two equal private attributes become one when the bracket ends.
    mCurve->BeginModify();
    // Inside the bracket key 4 gets a copy of its own although key 3 already has equal content.
    // Only the end of the outermost bracket looks for equal neighbours, and 20 keys are above the
    // starting threshold of 16.
    mCurve->SetKeyTangentMode(4, 0x400);
    EXPECT_NE(mCurve->GetKeyAttribute(3), mCurve->GetKeyAttribute(4));
    mCurve->EndModify();
    EXPECT_EQ(mCurve->GetKeyAttribute(3), mCurve->GetKeyAttribute(4));
    // Back to the default content: the default attribute is shared again.
    mCurve->BeginModify();
    // Mode 0x2100 together with the cubic bit 0x8 is 0x2108 again, the content of the default
    // attribute.
    mCurve->SetKeyTangentMode(4, 0x2100);
    mCurve->EndModify();
    EXPECT_EQ(mCurve->GetKeyAttribute(4), mCurve->GetDefaultAttribute());

    // Below the threshold nothing merges.
    KFCurve* small = KFCurve::Create();
    for (int i = 0; i < 5; ++i)
        small->AppendKeyFast(int64_t(i) * kSecond, 0.0f);
    small->BeginModify();
    small->SetKeyTangentMode(1, 0x400);
    small->SetKeyTangentMode(2, 0x400);
    small->EndModify();
    EXPECT_NE(small->GetKeyAttribute(1), small->GetKeyAttribute(2));
    KFCurve::Destroy(small);
    // Thresholds below 3 are stored as 2.
    mCurve->SetMergeThreshold(1);
    EXPECT_EQ(mCurve->GetMergeThreshold(), 2);
}

TEST_F(KFCurveTest, TagAndMergeThresholdReadBackTheLastValueSet)
{
    // Each step sets the tag or the threshold (below 3 it becomes 2), in any
    // order, back to the defaults too; a copy takes the tag.
    struct Step {
        bool tag;
        int32_t value;
        int32_t tagAfter;
        int32_t thresholdAfter;
    } steps[] = {
        {true, 0, 0, 16},    {false, 16, 0, 16}, {false, -3, 0, 2}, {true, 7, 7, 2},
        {false, 16, 7, 16},  {true, 0, 0, 16},   {true, -1, -1, 16}, {false, 40, -1, 40},
    };
    KFCurve* copy = KFCurve::Create();
    for (const Step& step : steps) {
        if (step.tag)
            mCurve->SetTag(step.value);
        else
            mCurve->SetMergeThreshold(step.value);
        EXPECT_EQ(mCurve->GetTag(), step.tagAfter) << step.value;
        EXPECT_EQ(mCurve->GetMergeThreshold(), step.thresholdAfter) << step.value;
        // The tag and the threshold are set in turn to catch one disturbing the other; of the copy
        // only the tag is checked.
        copy->CopyFrom(*mCurve);
        EXPECT_EQ(copy->GetTag(), step.tagAfter) << step.value;
    }
    KFCurve::Destroy(copy);
}

TEST_F(KFCurveTest, NestedBracketsNotifyOnceWithTheUnionOfChanges)
{
    AddKeys({{0.0, 0.0f}, {1.0, 1.0f}, {2.0, 2.0f}, {3.0, 3.0f}});
    std::vector<Change> changes;
    mCurve->AddChangeListener(&Collect, &changes);
    mCurve->BeginModify();
    mCurve->SetKeyValueRaw(2, 5.0f);
    mCurve->BeginModify();
    mCurve->SetKeyTangentMode(1, 0x400);
    mCurve->SetKeyTimeRaw(3, 4 * kSecond);
    // Ending the inner bracket sends nothing. The changes made so far wait for the outer one.
    mCurve->EndModify();
    EXPECT_TRUE(changes.empty());
    mCurve->EndModify();
    ASSERT_EQ(changes.size(), 1u);
    // The masks of the three edits are joined, and the index range stretches over keys 1 to 3, in
    // whatever order they were edited.
    EXPECT_EQ(changes[0].mask, 0x2010 | 0x8010 | 0x4010);
    EXPECT_EQ(changes[0].first, 1);
    EXPECT_EQ(changes[0].last, 3);
    EXPECT_EQ(changes[0].count, 3);

    // No-op edits send nothing; outside a bracket each change is sent at once.
    changes.clear();
    // Key 1 already has this mode, so there is no change to report.
    mCurve->SetKeyTangentMode(1, 0x400);
    EXPECT_TRUE(changes.empty());
    mCurve->SetDefaultValue(2.0f);
    ASSERT_EQ(changes.size(), 1u);
    EXPECT_EQ(changes[0].mask, 1);
    const int32_t counter = mCurve->GetChangeCounter();
    mCurve->NotifyChange(0x100, 0);
    // Mask 0x100 moves the counter by 0x10000 and not by one, which keeps it apart from key
    // changes in the upper half of the number.
    EXPECT_EQ(mCurve->GetChangeCounter(), counter + 0x10000);
    mCurve->RemoveChangeListener(&Collect, &changes);
}

// Shared by both listeners as their data pointer, so each can be counted on its own.
struct ListenerPair {
    KFCurve* curve;
    int calls = 0;
    int otherCalls = 0;
};

void CountOther(KFCurve*, KFCurveChangeRecord*, void* data) { ++static_cast<ListenerPair*>(data)->otherCalls; }

// Changes the listener list from within a call: it takes itself out, then takes the other listener
// out and puts it back, so the list being walked is no longer the one the walk began with.
void RemovesItselfAndAddsAnother(KFCurve* curve, KFCurveChangeRecord*, void* data)
{
    auto* pair = static_cast<ListenerPair*>(data);
    ++pair->calls;
    curve->RemoveChangeListener(&RemovesItselfAndAddsAnother, data);
    curve->RemoveChangeListener(&CountOther, data);
    curve->AddChangeListener(&CountOther, data);
}

TEST_F(KFCurveTest, ListenersMayChangeTheListenersWhileCalled)
{
    ListenerPair pair{mCurve};
    mCurve->AddChangeListener(&RemovesItselfAndAddsAnother, &pair);
    mCurve->AddChangeListener(&CountOther, &pair);
    // The first change calls both listeners, the re-added one once and not twice. By the second
    // change the first listener is gone, so only the other count rises.
    mCurve->SetDefaultValue(1.0f);
    EXPECT_EQ(pair.calls, 1);
    EXPECT_EQ(pair.otherCalls, 1); // re-added: called by the snapshot
    mCurve->SetDefaultValue(2.0f);
    EXPECT_EQ(pair.calls, 1);
    EXPECT_EQ(pair.otherCalls, 2);
    mCurve->RemoveChangeListener(&CountOther, &pair);
}

TEST_F(KFCurveTest, CompactStorageReturnsUnusedBlocks)
{
    // 3000 keys spread over 72 blocks and three table steps. The ten left after the removal fit
    // into one block, so compacting must bring the table back to a single step.
    for (int i = 0; i < 3000; ++i)
        mCurve->AppendKeyFast(i, 0.0f);
    mCurve->RemoveKeys(10, 2999);
    EXPECT_TRUE(mCurve->IsStorageValid());
    mCurve->CompactStorage();
    EXPECT_TRUE(mCurve->IsStorageValid());
    EXPECT_EQ(mCurve->GetLastBlock(), 0);
    EXPECT_EQ(mCurve->GetKeyCapacity(), 1344);
    // Compacting must also cope with a curve that has no key at all.
    mCurve->ClearKeys();
    mCurve->CompactStorage();
    EXPECT_TRUE(mCurve->IsStorageValid());
}

TEST(KFCurveModule, InitIsIdempotentAndTheBlockPoolKeepsOneBlock)
{
    // This test has no fixture, so the module may or may not be running already. The state is
    // noted first because it decides whether the module may be released at the end.
    const bool ready = KFCurve::IsModuleReady();
    KFCurve::InitModule();
    const KFCurveKeyAttr* attr = KFCurve::GetDefaultAttribute();
    ASSERT_NE(attr, nullptr);
    EXPECT_EQ(attr->flags, 0x2108);
    KFCurve::InitModule();
    // The same pointer has to come back from a second start: keys made in between would otherwise
    // hold an attribute that is no longer the default.
    EXPECT_EQ(KFCurve::GetDefaultAttribute(), attr);
    EXPECT_EQ(KFCurve::GetFreeBlockCount(), 1);
    // Raising the capacity fills the pool at once, and lowering it gives the extra blocks back at
    // once.
    KFCurve::SetBlockPoolCapacity(3);
    EXPECT_EQ(KFCurve::GetFreeBlockCount(), 3);
    KFCurve::SetBlockPoolCapacity(1);
    EXPECT_EQ(KFCurve::GetFreeBlockCount(), 1);
    // A module that was running before stays up; whoever started it may still have curves.
    if (ready)
        return;
    KFCurve::ReleaseModule();
    EXPECT_FALSE(KFCurve::IsModuleReady());
    EXPECT_EQ(KFCurve::GetDefaultAttribute(), nullptr);
}

// ---- Evaluation ----

using kfcurve_reference::Bezier;
using kfcurve_reference::HandBezier;
using kfcurve_reference::WeightedParameter;

TEST_F(KFCurveTest, ExtrapolatesEveryTypeBeyondTheKeys)
{
    // Linear from 0 to 10 within one second, so a value is ten times the fraction. Type 1 holds
    // the end value, 2 repeats, 3 mirrors every other repeat, 4 continues the slope and 5 repeats
    // with the value difference added each time.
    AddKeys({{0.0, 0.0f}, {1.0, 10.0f}}, 0x4);
    EXPECT_FLOAT_EQ(mCurve->Evaluate(kSecond / 2), 5.0f);
    struct Case {
        int type;
        int count;
        double seconds;
        float expected;
    } cases[] = {
        {2, -1, 1.25, 2.5},   {5, -1, 1.25, 12.5},  {3, -1, 1.25, 7.5},   {1, -1, 1.25, 10.0},
        {2, 0, 1.25, 10.0},   {5, 0, 1.25, 10.0},   {3, 0, 1.25, 10.0},   {4, 0, 1.25, 10.0},
        {4, -1, 1.25, 12.5},  {4, 1, 3.0, 20.0},    {3, -1, 2.25, 2.5},   {3, -1, 3.25, 7.5},
        {5, -1, 2.25, 22.5},  {5, 2, 5.25, 30.0},   {2, 1, 1.5, 5.0},     {2, 1, 2.5, 10.0},
        {-2, 1, -0.5, 5.0},   {-2, 1, -1.5, 0.0},   {-3, -1, -0.25, 2.5}, {-3, -1, -1.25, 7.5},
        {-5, -1, -0.25, -2.5}, {-4, -1, -1.0, -10.0}, {-4, 0, -1.0, 0.0},  {-1, 3, -1.0, 0.0},
    };
    // Negative types stand for the side before the keys. A count of -1 sets no limit, 0 turns the
    // effect off, and otherwise the value holds after that many spans: type 5 with two repeats
    // stays at 10 + 2 times 10 = 30.
    for (const Case& c : cases) {
        const bool pre = c.type < 0;
        (pre ? mCurve->SetPreExtrapolation(-c.type) : mCurve->SetPostExtrapolation(c.type));
        (pre ? mCurve->SetPreExtrapolationCount(c.count) : mCurve->SetPostExtrapolationCount(c.count));
        EXPECT_NEAR(mCurve->Evaluate(int64_t(std::llround(c.seconds * kSecond))), c.expected, 1e-4)
            << c.type << " " << c.count << " " << c.seconds;
        // Both sides go back to holding, so that a case is not affected by the one before it.
        mCurve->SetPreExtrapolation(1);
        mCurve->SetPostExtrapolation(1);
    }
    // Extreme times and counts neither overflow nor leave the keys.
    for (int type = 1; type <= 5; ++type) {
        mCurve->SetPreExtrapolation(type);
        mCurve->SetPostExtrapolation(type);
        mCurve->SetPreExtrapolationCount(-1);
        mCurve->SetPostExtrapolationCount(-1);
        // The distance from INT64_MIN to a key does not fit in int64_t, so a plain subtraction
        // would overflow.
        for (int64_t t : {INT64_MIN, INT64_MIN + 1, INT64_MAX, INT64_MAX - 1}) {
            const float v = mCurve->Evaluate(t);
            EXPECT_TRUE(std::isfinite(v)) << type << " " << t;
        }
    }
}

TEST_F(KFCurveTest, ExtrapolatesKeysAtExtremeTimesWithoutOverflow)
{
    constexpr int64_t kMin = INT64_MIN, kMax = INT64_MAX;
    // Two linear keys, values 0 and 1, so the value is the fraction of the
    // span reached. Negative types are pre-extrapolation.
    struct Case {
        int64_t first, last;
        int type;
        int count;
        int64_t time;
        float expected;
    } const cases[] = {
        // A span above INT64_MAX ticks.
        {kMin + 10, kMax - 10, 2, -1, kMax - 1, 0.0f},   // 9 ticks into the repeat
        {kMin + 10, kMax - 10, 2, -1, kMax, 0.0f},
        {kMin + 10, kMax - 10, 3, -1, kMax - 1, 1.0f},   // mirrored: 9 ticks back from the end
        {kMin + 10, kMax - 10, 5, -1, kMax, 1.0f},       // first repeat raised by one delta
        {kMin + 10, kMax - 10, -2, -1, kMin, 1.0f},      // 10 ticks before the end
        {kMin + 10, kMax - 10, -3, -1, kMin, 0.0f},
        {kMin + 10, kMax - 10, -5, -1, kMin, 0.0f},      // 1 lowered by one delta
        {kMin + 10, kMax - 10, 2, -1, 0, 0.5f},
        {kMin, kMax, 2, -1, 0, 0.5f},
        {kMin, kMax, -3, -1, kMin, 0.0f},
        {kMin, kMax, 3, -1, kMax, 1.0f},
        // Span 3 * 2^62 - 1: a third of it past the last key.
        {kMin + 1, int64_t(1) << 62, 2, -1, kMax - 1, 1.0f / 3},
        {kMin + 1, int64_t(1) << 62, 3, -1, kMax - 1, 2.0f / 3},
        {kMin + 1, int64_t(1) << 62, 5, -1, kMax - 1, 4.0f / 3},
        {kMin + 1, int64_t(1) << 62, 4, -1, kMax, 4.0f / 3},
        {kMin + 1, int64_t(1) << 62, -2, -1, kMin, 1.0f},
        // Short spans at the ends of the time range: the repeats the count
        // allows reach past the range, so the extreme times still repeat.
        {kMax - 30, kMax - 10, 2, -1, kMax, 0.5f},
        {kMax - 30, kMax - 10, 3, -1, kMax, 0.5f},
        {kMax - 30, kMax - 10, 2, 1, kMax, 0.5f},
        {kMax - 30, kMax - 10, 5, 1, kMax, 1.5f},
        {kMin + 10, kMin + 30, -2, -1, kMin, 0.5f},
        {kMin + 10, kMin + 30, -3, -1, kMin + 1, 0.45f},
        {kMin + 10, kMin + 30, -2, 0, kMin, 0.0f},
        {kMin + 10, kMin + 30, -5, 1, kMin, -0.5f},
        // Ordinary times.
        {-100, 100, 2, -1, 250, 0.75f},
        {-100, 100, 3, -1, 250, 0.25f},
        {-100, 100, -2, -1, -250, 0.25f},
        {-100, 100, 2, 1, 350, 1.0f},
    };
    // With keys at -100 and 100, time 250 is 150 past the end of a span of 200: 0.75 when repeated
    // and 0.25 when mirrored. With one repeat allowed, time 350 is beyond it and holds the end
    // value 1.
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.first << " " << c.last << " type " << c.type << " count " << c.count
                                          << " time " << c.time);
        KFCurve* curve = KFCurve::Create();
        curve->AddKey(c.first, Record(0.0f, 0x4));
        curve->AddKey(c.last, Record(1.0f, 0x4));
        ASSERT_EQ(curve->GetKeyCount(), 2);
        (c.type < 0 ? curve->SetPreExtrapolation(-c.type) : curve->SetPostExtrapolation(c.type));
        (c.type < 0 ? curve->SetPreExtrapolationCount(c.count) : curve->SetPostExtrapolationCount(c.count));
        EXPECT_NEAR(curve->Evaluate(c.time), c.expected, 1e-6);
        KFCurve::Destroy(curve);
    }

    // Every pair of extreme key times, every type and count, at extreme and
    // ordinary times: a finite value.
    const int64_t times[] = {kMin, kMin + 1, -1, 0, 1, kMax - 1, kMax};
    for (int64_t first : times) {
        for (int64_t last : times) {
            // Only pairs in rising order are used, 21 of the 49.
            if (last <= first)
                continue;
            KFCurve* curve = KFCurve::Create();
            curve->AddKey(first, Record(0.0f, 0x4));
            curve->AddKey(last, Record(1.0f, 0x4));
            for (int type = 1; type <= 5; ++type) {
                for (int count : {-1, 0, 1, 2}) {
                    curve->SetPreExtrapolation(type);
                    curve->SetPostExtrapolation(type);
                    curve->SetPreExtrapolationCount(count);
                    curve->SetPostExtrapolationCount(count);
                    for (int64_t t : times) {
                        // Type 4 continues the end slopes: it maps no time onto the keys.
                        const double index = curve->FindKeyExtrapolated(t);
                        // Whatever the time, the mapped index has to fall on one of the two keys
                        // or between them.
                        EXPECT_TRUE(type == 4 || (index >= 0.0 && index <= 1.0))
                            << first << " " << last << " " << t << " " << index;
                        EXPECT_TRUE(std::isfinite(curve->Evaluate(t))) << first << " " << last << " " << t;
                    }
                }
            }
            KFCurve::Destroy(curve);
        }
    }
}

TEST_F(KFCurveTest, EvaluatesConstantLinearAndConstantNext)
{
    AddKeys({{0.0, 1.0f}, {1.0, 3.0f}, {2.0, 7.0f}}, 0x2);
    EXPECT_EQ(mCurve->Evaluate(kSecond / 2), 1.0f);
    // With 0x2 a segment holds its first key's value; with 0x102 it takes the next key's value, so
    // the same time gives 3 instead of 1.
    mCurve->SetKeyFlagBits(0, 0x102, -1, 0x8010);
    EXPECT_EQ(mCurve->Evaluate(kSecond / 2), 3.0f);
    mCurve->SetKeyFlagBits(1, 0x4, -1, 0x8010);
    // A quarter of the way from 3 to 7 is 4. The slope checked below is that of the same segment,
    // 4 per second.
    EXPECT_FLOAT_EQ(mCurve->Evaluate(kSecond + kSecond / 4), 4.0f);
    EXPECT_EQ(mCurve->Evaluate(2 * kSecond), 7.0f);
    EXPECT_FLOAT_EQ(mCurve->EvaluateLeftDerivative(kSecond + kSecond / 2), 4.0f);
}

TEST_F(KFCurveTest, AutoTangentsFollowTheirBiases)
{
    // Keys at 0, 1, 3 s: slopes L = 10, R = -5 around the middle key.
    AddKeys({{0.0, 0.0f}, {1.0, 10.0f}, {3.0, 0.0f}}, 0x108);
    // 10 is the rise over the first second and -5 the fall of 10 over the next two. Bias 0 gives
    // their mean, 2.5, and a bias of 100 either way picks one of them outright.
    const double L = 10.0, R = -5.0;
    struct Case {
        float bias;
        double left;
        double right;
    } cases[] = {
        {0.0f, 2.5, 2.5},
        {100.0f, L, R},
        {-100.0f, R, L},
        {600.0f, 0.5 * (-5 * R + 7 * L) + 1000 * 0.04, 0.5 * (-5 * L + 7 * R) - 1000 * 0.04},
        {-600.0f, 0.5 * (7 * R - 5 * L) - 1000 * 0.04, 0.5 * (7 * L - 5 * R) + 1000 * 0.04},
    };
    for (const Case& c : cases) {
        // A key's left side is stored in the key before it: word 1 of key 0 steers the left slope
        // of key 1, while word 0 of key 1 steers its right slope. Both must be set for the key to
        // have one bias.
        mCurve->SetKeyDataFloat(0, 1, c.bias);
        mCurve->SetKeyDataFloat(1, 0, c.bias);
        EXPECT_NEAR(mCurve->GetLeftDerivative(1), c.left, 1e-4) << c.bias;
        EXPECT_NEAR(mCurve->GetRightDerivative(1), c.right, 1e-4) << c.bias;
        for (float u : {0.25f, 0.5f, 0.75f}) {
            // The segment from 1 to 3 s is two seconds long. The duration is handed over because
            // slopes are per second while u runs from 0 to 1.
            const float hand = HandBezier(10.0f, 0.0f, mCurve->GetRightDerivative(1), mCurve->GetLeftDerivative(2), 2.0f, u);
            EXPECT_FLOAT_EQ(mCurve->Evaluate(kSecond + int64_t(u * 2 * kSecond)), hand) << c.bias << " " << u;
        }
    }
    // Time independence with bias 0: the slope from neighbour to neighbour.
    mCurve->SetKeyDataFloat(0, 1, 0.0f);
    mCurve->SetKeyDataFloat(1, 0, 0.0f);
    // Now the slope is the difference of the neighbours' values over the whole three seconds:
    // first 0 / 3 = 0, then 6 / 3 = 2. The mean of the two segment slopes would have been 2.5 and
    // 4.
    mCurve->SetKeyTangentMode(1, 0x100);
    EXPECT_FLOAT_EQ(mCurve->GetRightDerivative(1), 0.0f);
    mCurve->SetKeyValueRaw(2, 6.0f);
    EXPECT_FLOAT_EQ(mCurve->GetRightDerivative(1), 2.0f);
}

TEST_F(KFCurveTest, ClampFlattensNextToAnEqualNeighbour)
{
    // The middle key equals the one before it. Without a break the flat left side makes the right
    // side flat too, though the curve falls there.
    AddKeys({{0.0, 10.0f}, {1.0, 10.0f}, {2.0, 0.0f}}, 0x1108);
    bool leftFlat, rightFlat;
    mCurve->GetClampFlatness(1, leftFlat, rightFlat);
    EXPECT_TRUE(leftFlat);
    EXPECT_TRUE(rightFlat);
    EXPECT_EQ(mCurve->GetLeftDerivative(1), 0.0f);
    EXPECT_EQ(mCurve->GetRightDerivative(1), 0.0f);
    // 0x800 is the break bit. With it each side is judged alone, and only the side towards the
    // equal neighbour stays flat.
    mCurve->SetKeyFlagBits(1, 0x1908, -1, 0x8010);
    mCurve->GetClampFlatness(1, leftFlat, rightFlat);
    EXPECT_TRUE(leftFlat);
    EXPECT_FALSE(rightFlat);
}

TEST_F(KFCurveTest, ProgressiveClampAndTangentHelpers)
{
    AddKeys({{0.0, 0.0f}, {1.0, 10.0f}, {2.0, 0.0f}, {3.0, 5.0f}, {4.0, 30.0f}}, 0x6108);
    double out, out2;
    // At a local maximum or minimum the tangent is flattened, so the curve cannot overshoot the
    // key.
    mCurve->ClampProgressiveTangent(out, out2, 1); // a local maximum
    EXPECT_EQ(out, 0.0);
    // The slope from key 2 to key 4 is 30 / 2 = 15. It is limited to three times each neighbouring
    // slope, 3 times 5 = 15 and 3 times 25 = 75, so 15 stands.
    mCurve->ClampProgressiveTangent(out, out2, 3); // c = 15, l = 15, r = 75
    EXPECT_DOUBLE_EQ(out, 15.0);
    EXPECT_FLOAT_EQ(mCurve->GetRightDerivative(3), 15.0f);
    // The first key has a neighbour on one side only and gets slope 0.
    mCurve->ClampProgressiveTangent(out, out2, 0);
    EXPECT_EQ(out, 0.0);

    double d;
    KFCurveLeftDerivativeFromAuto(d, 0, 1, 3);
    EXPECT_DOUBLE_EQ(d, 2.0);
    KFCurveLeftDerivativeFromAuto(d, 100, 1, 3);
    EXPECT_DOUBLE_EQ(d, 1.0);
    KFCurveLeftDerivativeFromAuto(d, -100, 1, 3);
    EXPECT_DOUBLE_EQ(d, 3.0);
    KFCurveRightDerivativeFromAuto(d, 100, 1, 3);
    EXPECT_DOUBLE_EQ(d, 3.0);
    // Far biases leave the straight line: 0.5 times (7 times 1 less 5 times 3) is -4, and a
    // further -40 gives -44. The test above has the same extra 40 with the other sign, since there
    // the left slope is the larger one.
    KFCurveLeftDerivativeFromAuto(d, 600, 1, 3);
    EXPECT_DOUBLE_EQ(d, -44.0);
    double q = 2.0, bias;
    KFCurveLeftAutoFromDerivative(bias, q, 1, 3);
    EXPECT_DOUBLE_EQ(bias, 0.0);
    // The slope is passed by reference: one as small as this is set to 0 in the caller's variable
    // as well.
    q = 1e-6;
    KFCurveLeftAutoFromDerivative(bias, q, 1, 3);
    EXPECT_EQ(q, 0.0);
    // The inverses give back the bias, on the quadratic branches too.
    for (double b : {-900.0, -550.0, -50.0, 0.0, 70.0, 480.0, 700.0}) {
        double left, right, back;
        KFCurveLeftDerivativeFromAuto(left, b, 1, 3);
        KFCurveLeftAutoFromDerivative(back, left, 1, 3);
        EXPECT_NEAR(back, b, 1e-6 * std::max(1.0, std::fabs(b))) << b;
        KFCurveRightDerivativeFromAuto(right, b, 1, 3);
        KFCurveRightAutoFromDerivative(back, right, 1, 3);
        EXPECT_NEAR(back, b, 1e-6 * std::max(1.0, std::fabs(b))) << b;
    }
    KFCurve* single = KFCurve::Create();
    single->AppendKeyFast(0, 4.0f);
    // Started at 1 so that the zeros prove the variables were written: a single key has no segment
    // on either side.
    double l = 1, r = 1;
    single->GetNeighbourSlopes(l, r, 0);
    EXPECT_EQ(l, 0.0);
    EXPECT_EQ(r, 0.0);
    KFCurve::Destroy(single);
}

TEST_F(KFCurveTest, TcbTangents)
{
    // Neighbouring slopes 10 and -5: T = C = B = 0 gives their mean.
    AddKeys({{0.0, 0.0f}, {1.0, 10.0f}, {3.0, 0.0f}}, 0x208);
    EXPECT_FLOAT_EQ(mCurve->GetRightDerivative(1), 2.5f);
    EXPECT_FLOAT_EQ(mCurve->GetLeftDerivative(1), 2.5f);
    const float t = 0.2f, c = -0.3f, b = 0.4f;
    KFCurveKeyRecord tcb = Record(10.0f, 0x208, t, c);
    // Record put the packed thirds into this word; for a TCB key it is the bias and has to be
    // replaced.
    tcb.SetDataWord(2, b);
    mCurve->SetKeyAttribute(1, tcb);
    const float in = 10.0f, out = -5.0f;
    // With these settings the right slope is 0.4 times (9.8 - 3.9) = 2.36 and the left one 0.4
    // times (18.2 - 2.1) = 6.44. They differ only through the continuity, whose sign is swapped
    // between the two sides.
    EXPECT_FLOAT_EQ(mCurve->GetRightDerivative(1), (1 - t) / 2 * ((1 + b) * (1 + c) * in + (1 - b) * (1 - c) * out));
    EXPECT_FLOAT_EQ(mCurve->GetLeftDerivative(1), (1 - t) / 2 * ((1 - c) * (1 + b) * in + (1 + c) * (1 - b) * out));
    // The switch applies to every curve, not only to this one, so it is turned off again as soon
    // as it has been checked.
    KFCurveSetTCBSameDerivatives(true);
    EXPECT_FLOAT_EQ(mCurve->GetLeftDerivative(1), mCurve->GetRightDerivative(1));
    KFCurveSetTCBSameDerivatives(false);
    const float hand = HandBezier(10.0f, 0.0f, mCurve->GetRightDerivative(1), mCurve->GetLeftDerivative(2), 2.0f, 0.5f);
    EXPECT_FLOAT_EQ(mCurve->Evaluate(2 * kSecond), hand);

    double tension = 0, continuity, bias;
    // Goes the other way: equal slopes of 2.5, the mean of 10 and -5, must lead back to zero in
    // all three settings.
    mCurve->TCBFromDerivatives(tension, continuity, bias, 2.5, 2.5, 1);
    EXPECT_NEAR(tension, 0.0, 1e-12);
    EXPECT_NEAR(bias, 0.0, 1e-9);
    EXPECT_NEAR(continuity, 0.0, 1e-9);
}

TEST_F(KFCurveTest, UserTangentsWithAndWithoutBreak)
{
    AddKeys({{0.0, 0.0f}, {1.0, 10.0f}, {2.0, 0.0f}}, 0x408);
    // Without a break a key has one slope, so setting the left side moves the right side too. With
    // 0xc00 the sides part, and the right one keeps the 4 it had.
    mCurve->SetLeftDerivative(1, 4.0f);
    EXPECT_FLOAT_EQ(mCurve->GetLeftDerivative(1), 4.0f);
    EXPECT_FLOAT_EQ(mCurve->GetRightDerivative(1), 4.0f);
    mCurve->SetKeyTangentMode(1, 0xc00);
    mCurve->SetLeftDerivative(1, -3.0f);
    EXPECT_FLOAT_EQ(mCurve->GetLeftDerivative(1), -3.0f);
    EXPECT_FLOAT_EQ(mCurve->GetRightDerivative(1), 4.0f);
    const float hand = HandBezier(0.0f, 10.0f, mCurve->GetRightDerivative(0), -3.0f, 1.0f, 0.3f);
    EXPECT_FLOAT_EQ(mCurve->Evaluate(int64_t(0.3 * kSecond)), hand);
}

TEST_F(KFCurveTest, WeightsOfAThirdEvaluateAsTheUnweightedCurve)
{
    AddKeys({{0.0, 0.0f}, {1.0, 10.0f}, {2.5, -4.0f}}, 0x408);
    mCurve->SetRightDerivative(0, 20.0f);
    mCurve->SetLeftDerivative(1, -6.0f);
    mCurve->SetRightDerivative(1, 3.0f);
    std::vector<float> plain;
    for (int i = 0; i <= 50; ++i)
        plain.push_back(mCurve->Evaluate(int64_t(i) * kSecond / 20));
    // A weight of one third puts the time control points at thirds of the segment. Time then runs
    // evenly with the curve parameter, so turning weights on must not move the curve.
    mCurve->SetRightWeight(0, 1.0f / 3.0f);
    mCurve->SetLeftWeight(1, 1.0f / 3.0f);
    EXPECT_TRUE(mCurve->IsRightWeighted(0));
    for (int i = 0; i <= 50; ++i)
        EXPECT_NEAR(mCurve->Evaluate(int64_t(i) * kSecond / 20), plain[i], 2e-3) << i;

    // Other weights: against a double bisection of the time curve.
    mCurve->SetRightWeight(0, 0.6f);
    mCurve->SetLeftWeight(1, 0.1f);
    const double wr = mCurve->GetRightWeight(0), wl = mCurve->GetLeftWeight(1);
    for (int i = 1; i < 20; ++i) {
        const double u = i / 20.0;
        // The control points lie at slope times weight from their keys: 0 + 20 wr on the right of
        // key 0, and 10 - (-6) wl on the left of key 1. The parameter has to be solved from the
        // time first, because with uneven weights the two no longer agree.
        const double expected = Bezier(0, 20 * wr, 10 + 6 * wl, 10, WeightedParameter(wr, wl, u));
        EXPECT_NEAR(mCurve->Evaluate(int64_t(u * kSecond)), expected, 1e-3) << u;
    }
}

TEST_F(KFCurveTest, WeightedSegmentsFollowTheirBezierForEveryAllowedWeight)
{
    // Values near one, so that 1e-6 is far above single precision rounding.
    AddKeys({{0.0, 0.0f}, {1.0, 1.0f}}, 0x408);
    mCurve->SetRightDerivative(0, 2.0f);
    mCurve->SetLeftDerivative(1, -0.5f);
    const float rd = mCurve->GetRightDerivative(0), ld = mCurve->GetLeftDerivative(1);
    const float weights[] = {0.0001f, 0.001f, 0.01f, 0.1f, 1.0f / 3.0f, 0.5f, 0.9f, 0.99f};
    for (float right : weights) {
        for (float left : weights) {
            mCurve->SetRightWeight(0, right);
            mCurve->SetLeftWeight(1, left);
            // The weights are read back from the curve, since they are stored in steps of 1/9999;
            // the reference would otherwise follow a slightly different curve.
            const double wr = mCurve->GetRightWeight(0), wl = mCurve->GetLeftWeight(1);
            for (int i = 1; i < 40; ++i) {
                // The fraction is taken from the whole ticks really evaluated, so rounding of the
                // time does not count as an error.
                const int64_t ticks = int64_t(i) * kSecond / 40;
                const double u = double(ticks) / kSecond;
                const double expected = Bezier(0, rd * wr, 1 - ld * wl, 1, WeightedParameter(wr, wl, u));
                ASSERT_NEAR(mCurve->Evaluate(ticks), expected, 1e-6) << right << " " << left << " " << u;
            }
        }
    }
}

TEST_F(KFCurveTest, WeightsAreClampedAndAdjustTheSlope)
{
    AddKeys({{0.0, 0.0f}, {1.0, 10.0f}}, 0x408);
    // The weight is limited to 0.99, and 0.99 times 9999 is 9899.01, stored as 9899. At the lower
    // end a weight of 0 is raised to the smallest stored step, 1/9999.
    mCurve->SetLeftWeight(1, 0.995f);
    EXPECT_NEAR(mCurve->GetLeftWeight(1), 9899 / 9999.0f, 1e-7);
    mCurve->SetLeftDerivative(1, 4.0f);
    // With the last argument set, the slope is adjusted along with the weight. Key 1's left slope,
    // stored in word 1 of key 0, drops from 4 to 0 here.
    mCurve->SetLeftWeight(1, 0.0f, true);
    EXPECT_NEAR(mCurve->GetLeftWeight(1), 1 / 9999.0f, 1e-9);
    EXPECT_EQ(mCurve->GetKeyDataWord(0, 1), 0.0f);
    // Velocities beyond int16 saturate.
    mCurve->SetRightVelocity(0, 100.0f);
    EXPECT_TRUE(mCurve->IsRightVelocity(0));
    EXPECT_NEAR(mCurve->GetRightVelocity(0), 32767 / 9999.0f, 1e-6);
    mCurve->SetRightVelocity(0, -100.0f);
    EXPECT_NEAR(mCurve->GetRightVelocity(0), -32768 / 9999.0f, 1e-6);
}

TEST_F(KFCurveTest, WeightsAndVelocitiesAtIndexesOutsideTheKeysChangeNothing)
{
    AddKeys({{0.0, 0.0f}, {1.0, 10.0f}}, 0x408);
    const int32_t counter = mCurve->GetChangeCounter();
    // Left sides exist for 1 <= i <= count, right sides for i < count - 1.
    for (int i : {INT32_MIN, INT32_MIN + 1, -1, 3, INT32_MAX}) {
        mCurve->SetLeftWeight(i, 0.5f, true);
        mCurve->SetRightWeight(i, 0.5f);
        mCurve->SetLeftVelocity(i, 1.0f);
        mCurve->SetRightVelocity(i, 1.0f);
        mCurve->SetLeftWeighted(i, true);
        mCurve->SetRightVelocityOn(i, true);
        // Reading outside the keys gives the values of an unweighted side: a weight of one third
        // and no velocity.
        EXPECT_NEAR(mCurve->GetLeftWeight(i), 1.0f / 3.0f, 1e-7) << i;
        EXPECT_EQ(mCurve->GetRightVelocity(i), 0.0f) << i;
        EXPECT_FALSE(mCurve->IsLeftWeighted(i) || mCurve->IsRightVelocity(i)) << i;
    }
    EXPECT_EQ(mCurve->GetChangeCounter(), counter);
    EXPECT_EQ(mCurve->GetKeyFlags(0), 0x408);
}

TEST_F(KFCurveTest, DerivativesAtATimeMatchTheSegment)
{
    AddKeys({{0.0, 0.0f}, {1.0, 10.0f}, {2.0, 0.0f}}, 0x408);
    mCurve->SetRightDerivative(0, 5.0f);
    mCurve->SetLeftDerivative(1, 0.0f);
    // Central difference of the curve against the analytic derivative.
    for (double s : {0.1, 0.4, 0.8}) {
        const int64_t t = int64_t(s * kSecond);
        const int64_t h = kSecond / 10000;
        // The step of a ten-thousandth of a second is divided back into seconds, since derivatives
        // are per second and not per tick.
        const double numeric = (mCurve->Evaluate(t + h) - mCurve->Evaluate(t - h)) / (2.0 * h / kSecond);
        EXPECT_NEAR(mCurve->EvaluateLeftDerivative(t), numeric, 0.05) << s;
        EXPECT_NEAR(mCurve->EvaluateRightDerivative(t), numeric, 0.05) << s;
    }
    EXPECT_FLOAT_EQ(mCurve->EvaluateRightDerivative(0), 5.0f);
    // Beyond the end keys the curve holds its value by default, so the slope there is 0.
    EXPECT_EQ(mCurve->EvaluateLeftDerivative(-kSecond), 0.0f);
    EXPECT_EQ(mCurve->EvaluateLeftDerivative(3 * kSecond), 0.0f);
}

TEST_F(KFCurveTest, FindsSegmentExtremaInsideOnly)
{
    AddKeys({{0.0, 0.0f}, {1.0, 0.0f}}, 0x408);
    // Slopes of 3 and -3 put both inner control points at 1, so the arch peaks in the middle at
    // 3/8 times 2 = 0.75.
    mCurve->SetRightDerivative(0, 3.0f);
    mCurve->SetLeftDerivative(1, -3.0f);
    VykTime t1, t2;
    float v1, v2;
    ASSERT_EQ(mCurve->FindSegmentExtrema(0, t1, v1, t2, v2), 1);
    EXPECT_NEAR(t1.GetSecondDouble(), 0.5, 1e-6);
    EXPECT_NEAR(v1, 0.75f, 1e-5);
    mCurve->SetLeftDerivative(1, 3.0f); // an S: a maximum and a minimum
    ASSERT_EQ(mCurve->FindSegmentExtremaTimes(0, t1, t2), 2);
    EXPECT_LT(t1, t2);
    // Flat at the start: the extremum is at the key and does not count.
    mCurve->SetRightDerivative(0, 0.0f);
    mCurve->SetLeftDerivative(1, 0.0f);
    mCurve->SetKeyValueRaw(1, 1.0f);
    // From 0 to 1 with flat ends the curve only rises; its turning points are the keys themselves.
    // An index without a segment also answers 0.
    EXPECT_EQ(mCurve->FindSegmentExtremaTimes(0, t1, t2), 0);
    EXPECT_EQ(mCurve->FindSegmentExtremaTimes(5, t1, t2), 0);
}

TEST_F(KFCurveTest, MapsExtrapolatedKeyIndexes)
{
    AddKeys({{0.0, 0.0f}, {1.0, 1.0f}, {2.0, 2.0f}}, 0x4);
    mCurve->SetPreExtrapolation(3);
    mCurve->SetPreExtrapolationCount(2);
    mCurve->SetPostExtrapolation(3);
    mCurve->SetPostExtrapolationCount(2);
    // A mirrored cycle of three keys adds two virtual keys, since the key at the turn is shared.
    // Two cycles make four on each side and eleven in all.
    EXPECT_EQ(mCurve->GetExtrapolatedKeyCount(), 3 + 4 * 2);
    // Pre: P = 4 virtual keys; the cycle next to the keys is mirrored.
    struct Case {
        int virtualIndex;
        int region;
        int index;
    } cases[] = {{-1, 0, 0}, {0, 1, 0}, {1, 1, 1}, {2, 1, 2}, {3, 1, 1}, {4, 2, 0}, {6, 2, 2},
                 {7, 3, 1},  {8, 3, 0}, {9, 3, 1}, {10, 3, 2}, {11, 4, 2}};
    // The regions run from 0, before the first virtual key, over the pre cycles, the real keys and
    // the post cycles to 4, past the end. Virtual index 3 maps to key 1 because the cycle touching
    // key 0 runs backwards.
    for (const Case& c : cases) {
        int region = -1;
        EXPECT_EQ(mCurve->MapExtrapolatedKeyIndex(c.virtualIndex, region), c.index) << c.virtualIndex;
        EXPECT_EQ(region, c.region) << c.virtualIndex;
    }
}

// ---- Tangent modes of the whole curve ----

TEST_F(KFCurveTest, LinearToCubicKeepsTheSlopesAndResetsWeights)
{
    // The keys are linear but already carry user and break bits, with stored slopes of 0. The
    // conversion has to take the slopes from the segments, 10 and -6, not from the stored words.
    AddKeys({{0.0, 0.0f}, {1.0, 10.0f}, {2.0, 4.0f}}, 0x4 | 0xc00);
    mCurve->SetInterpolationAll(false, 8);
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(mCurve->GetKeyFlags(i) & 0xe, 8);
        // These bits mark weighted sides and velocities. They must be off, and the weight word
        // back at a third, or the new cubic segments would bend away from the straight lines.
        EXPECT_EQ(mCurve->GetKeyFlags(i) & 0x33000000, 0);
        int32_t bits;
        float word = mCurve->GetKeyDataWord(i, 2);
        std::memcpy(&bits, &word, sizeof bits);
        EXPECT_EQ(bits, PackedThirds());
    }
    EXPECT_FLOAT_EQ(mCurve->GetRightDerivative(0), 10.0f);
    EXPECT_FLOAT_EQ(mCurve->GetLeftDerivative(1), 10.0f);
    EXPECT_FLOAT_EQ(mCurve->GetRightDerivative(1), -6.0f);
    // Setting plain auto for all keys also turns time independence on and removes the break.
    mCurve->SetTangentModeAll(false, 0x100);
    EXPECT_EQ(mCurve->GetKeyFlags(1) & 0x7f00, 0x2100);
}

TEST_F(KFCurveTest, RemovingAKeyKeepsTheNextKeysIncomingTangent)
{
    AddKeys({{0.0, 0.0f}, {1.0, 10.0f}, {2.0, 4.0f}, {3.0, 0.0f}}, 0x408 | 0x800);
    mCurve->SetLeftDerivative(2, -7.0f);
    // Key 2's left slope is stored in key 1, the one being removed. It has to move to key 0, which
    // now comes before it, or the -7 would be lost.
    mCurve->RemoveKey(1);
    EXPECT_FLOAT_EQ(mCurve->GetLeftDerivative(1), -7.0f);
}

} // namespace kfcurve_test

namespace kfcurve_test {

TEST_F(KFCurveTest, EveryChangeReachesTheNextEvaluation)
{
    // The segment 1..2 depends on keys 0 and 3 through its auto tangents.
    AddKeys({{0.0, 0.0f}, {1.0, 1.0f}, {2.0, 3.0f}, {3.0, 0.0f}}, 0x108);
    const int64_t t = kSecond + kSecond / 3;
    // The same hint is used for every evaluation, so anything remembered from the last one gets
    // its chance to be used again.
    int hint = 0;
    const float first = mCurve->Evaluate(t, &hint);
    EXPECT_EQ(mCurve->Evaluate(t, &hint), first);
    struct Step {
        const char* name;
        std::function<void()> change;
    } steps[] = {
        {"a neighbour's value", [&] { mCurve->SetKeyValueRaw(3, 8.0f); }},
        {"a bias", [&] { mCurve->SetKeyDataFloat(1, 0, 50.0f); }},
        {"a weight", [&] { mCurve->SetRightWeight(1, 0.6f); }},
        {"a key before", [&] { mCurve->SetKeyTimeRaw(0, -kSecond); }},
        {"the tangent mode", [&] { mCurve->SetKeyTangentMode(2, 0x400); }},
        {"a TCB key", [&] { mCurve->SetKeyAttribute(2, Record(3.0f, 0x208, 0.0f, 0.5f)); }},
        {"the TCB switch", [&] { KFCurveSetTCBSameDerivatives(true); }},
    };
    float previous = first;
    for (const Step& step : steps) {
        // The steps build on each other. The TCB key has a continuity of 0.5 because with 0 its
        // two slopes would be equal, and the switch in the last step would change nothing.
        step.change();
        const float now = mCurve->Evaluate(t, &hint);
        EXPECT_NE(now, previous) << step.name;
        // The same as evaluating at the index.
        EXPECT_EQ(now, mCurve->EvaluateIndex(mCurve->FindKey(t))) << step.name;
        previous = now;
    }
    // The last step left the switch on for all curves.
    KFCurveSetTCBSameDerivatives(false);
}

TEST_F(KFCurveTest, TablesGivenBackComeOutCleanForTheNextCurve)
{
    // A curve with keys over three blocks gives its table back (in the last
    // round it first grows past one table step, giving back a table full of
    // block pointers); the next curves take tables that point at no block,
    // and grow as usual.
    std::vector<int64_t> times(100);
    std::vector<float> values(100);
    for (int i = 0; i < 100; ++i) {
        times[i] = int64_t(i) * 1000;
        values[i] = float(i);
    }
    for (int round = 0; round < 3; ++round) {
        KFCurve* before = KFCurve::Create();
        ASSERT_TRUE(before->AppendKeysFast(times.data(), values.data(), 100));
        // Only the third round runs this loop. 1400 keys exceed the 1344 of one table step, so the
        // first table is given back while it is full.
        for (int i = 100; round == 2 && i < 1400; ++i)
            ASSERT_EQ(before->AppendKeyFast(int64_t(i) * 1000, float(i)), i);
        KFCurve::Destroy(before);
        KFCurve* after = KFCurve::Create();
        // Only ten keys are reserved, then 100 are added, so the new curve both takes storage that
        // may have been used before and has to extend it.
        after->ReserveKeys(10);
        EXPECT_TRUE(after->IsStorageValid()) << round;
        ASSERT_TRUE(after->AppendKeysFast(times.data(), values.data(), 100));
        EXPECT_TRUE(after->IsStorageValid()) << round;
        for (int i = 0; i < 100; ++i)
            ASSERT_EQ(after->GetKeyValue(i), values[i]);
        KFCurve::Destroy(after);
    }
}

TEST_F(KFCurveTest, KeysLoadedFromShortBlocksLeaveNoStaleSlotsBehind)
{
    // Only the loaded keys of a caller's block are taken: the slots after
    // them, full of other data, must not reach a block given back and later
    // handed out as a block table.
    std::vector<KFCurveKey> block(42);
    for (int s = 0; s < 42; ++s)
        block[static_cast<size_t>(s)] = KFCurveKey{s + 1, reinterpret_cast<KFCurveKeyAttr*>(0x1234), 9.f};
    // Only slot 0 gets a real attribute. The other 41 hold a made-up address that must not be
    // followed, neither to count references nor to release them.
    block[0].attr = const_cast<KFCurveKeyAttr*>(KFCurve::GetDefaultAttribute());
    const KFCurveKey* blocks[] = {block.data()};
    for (int round = 0; round < 3; ++round) {
        KFCurve* loaded = KFCurve::Create();
        // One key is taken although the block has 42 filled slots, so the reader of the block has
        // to stop at the count.
        loaded->SetKeysFromBlocks(blocks, 1);
        EXPECT_EQ(loaded->GetKeyCount(), 1);
        KFCurve::Destroy(loaded);
        KFCurve* large = KFCurve::Create();
        // Room for 5000 keys needs a table of several steps, which is where a recycled block with
        // leftover slots would show as false block pointers.
        large->ReserveKeyTable(5000);
        EXPECT_TRUE(large->IsStorageValid());
        KFCurve::Destroy(large);
    }
}

TEST_F(KFCurveTest, KeyTimeToleranceIsTenMicroseconds)
{
    VykTime tolerance;
    // The expected value goes through VykTime's own conversion from seconds, so the test does not
    // depend on the tick rate.
    tolerance.SetSecondDouble(1e-5);
    EXPECT_EQ(KFCurve::GetKeyTimeTolerance(), tolerance);
}

} // namespace kfcurve_test
