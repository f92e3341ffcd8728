// The animation curve on the key-curve engine: attribute building, the
// extrapolation push, store and retrieve framing, copies, defaults through
// the animated channel and the neutral results of a curve without engine.
#include "vyksdk/scene/animation/VykAnimCurveKFCurve.h"

#include "vyksdk/scene/animation/VykAnimCurveNode.h"
#include "vyksdk/iocore/field/VykFieldIO.h"
#include "vyksdk/foundation/VykAlloc.h"
#include "vyksdk/scene/document/VykScene.h"
#include "vyksdk/kernel/VykDataType.h"
#include "vyksdk/kernel/VykManager.h"
#include "vyksdk/scene/document/VykSceneStartup.h"

#include <gtest/gtest.h>

#include <vector>

namespace vyk_anim_curve_kfcurve_test {

// Key times are whole multiples of this tick count, so they stay exact integers and can be
// compared with equality.
constexpr int64_t kSecond = VykTime::kTicksPerSecond;

// Each test gets its own manager, scene and empty curve, and ends with a check that key block
// memory is back at its starting level. A test may therefore leave extra curves in the scene, as
// the copy test does, and still have their release checked.
class VykAnimCurveKFCurveTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The count is taken before the manager exists, so it includes nothing that this test
        // allocates.
        mStartMemory = KFCurve::GetBlockMemory();
        mManager = VykManager::Create(VykSceneKernelRoles());
        mScene = VykScene::Create(mManager, "scene");
        mCurve = VykAnimCurve::Create(static_cast<VykObject*>(mScene), "curve");
        ASSERT_NE(mCurve, nullptr);
    }
    void TearDown() override
    {
        // The manager has to go first: the comparison below holds only once destroying it has
        // released the key blocks of the curves left in the scene.
        mManager->Destroy();
        EXPECT_EQ(KFCurve::GetBlockMemory(), mStartMemory);
    }

    // Three keys at 0, 1 and 2 s with values 0, 1 and 0.
    void AddThreeKeys()
    {
        // AddDefaultKey returns the index of the new key and SetKeyValue then writes to that
        // index. The times rise with i, so the indexes come out as 0, 1 and 2.
        for (int i = 0; i < 3; ++i)
            mCurve->SetKeyValue(mCurve->AddDefaultKey(i * kSecond), i == 1 ? 1.0f : 0.0f);
    }

    int32_t Flags(int index) { return mCurve->GetKFCurve()->GetKeyFlags(index); }
    // Reads one 16-bit half of a key data word. For cubic keys with slopes, word 2 packs the right
    // weight (half 0) and the next left weight (half 1), and word 3 packs the two velocities in
    // the same order.
    int16_t Half(int index, int word, int half)
    {
        return KFCurve::GetWordHalf(mCurve->GetKFCurve()->GetKeyDataWord(index, word), half);
    }

    int64_t mStartMemory = 0;
    VykManager* mManager = nullptr;
    VykScene* mScene = nullptr;
    VykAnimCurve* mCurve = nullptr;
};

TEST_F(VykAnimCurveKFCurveTest, ANewCurveIsEmptyWithConstantExtrapolationEverywhere)
{
    EXPECT_TRUE(mCurve->IsRuntime(VykAnimCurveKFCurve::ClassId));
    EXPECT_EQ(mCurve->GetKeyCount(), 0);
    // The span starts with a recognisable value, so the check on its start shows that a refused
    // GetTimeSpan leaves it as it was.
    VykTimeSpan span(VykTime(5), VykTime(6));
    EXPECT_FALSE(mCurve->GetTimeSpan(span));
    EXPECT_EQ(span.GetStart(), VykTime(5));
    const KFCurve* engine = mCurve->GetKFCurve();
    ASSERT_NE(engine, nullptr);
    // The order is pre mode, pre count, post mode, post count; both arrays below must keep it
    // because they are compared index by index.
    const int32_t expected[4] = {1, 0, 1, 0};
    const int32_t object[4] = {mCurve->GetPreExtrapolation(), mCurve->GetPreExtrapolationCount(),
                               mCurve->GetPostExtrapolation(), mCurve->GetPostExtrapolationCount()};
    const int32_t held[4] = {engine->GetPreExtrapolation(), engine->GetPreExtrapolationCount(),
                             engine->GetPostExtrapolation(), engine->GetPostExtrapolationCount()};
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(object[i], expected[i]);
        EXPECT_EQ(held[i], expected[i]);
    }
    // Extrapolation reaches the engine at once.
    KFCurve* raw = static_cast<VykAnimCurveKFCurve*>(mCurve)->GetKFCurve();
    // The engine pointer is fetched before the setters run. Asking for the engine pushes the
    // extrapolation by itself, so calling GetKFCurve again here would hide a setter that failed to
    // do so.
    mCurve->SetPostExtrapolation(2);
    mCurve->SetPreExtrapolationCount(-1);
    EXPECT_EQ(raw->GetPostExtrapolation(), 2);
    EXPECT_EQ(raw->GetPreExtrapolationCount(), -1);
}

TEST_F(VykAnimCurveKFCurveTest, SpansNeedTwoKeysAndDefaultKeysOverwriteInPlace)
{
    VykTimeSpan span;
    mCurve->SetKeyValue(mCurve->AddDefaultKey(0), 5.0f);
    EXPECT_FALSE(mCurve->GetTimeSpan(span));
    EXPECT_EQ(mCurve->AddDefaultKey(kSecond), 1);
    ASSERT_TRUE(mCurve->GetTimeSpan(span));
    EXPECT_EQ(span.GetStart(), VykTime(0));
    EXPECT_EQ(span.GetStop(), VykTime(kSecond));
    // Time 0 already holds a key, so its index comes back and the count stays at 2. The key is
    // reset rather than kept: its value goes from 5 to 0 and its flags become 0x2108, which is
    // cubic (0x8) with the time-independent auto tangent (0x2100).
    EXPECT_EQ(mCurve->AddDefaultKey(0), 0);
    EXPECT_EQ(mCurve->GetKeyCount(), 2);
    EXPECT_EQ(mCurve->GetKeyValue(0), 0.0f);
    EXPECT_EQ(Flags(0), 0x2108);
}

TEST_F(VykAnimCurveKFCurveTest, KeyFieldsClampWeightsAndScaleVelocities)
{
    AddThreeKeys();
    struct Case {
        float rightWeight, nextLeftWeight, rightVelocity, nextLeftVelocity;
        int16_t storedWeights[2], storedVelocities[2];
    };
    // Weights and velocities are stored as 16-bit integers scaled by 9999 and cut towards zero:
    // 2.0 gives 19998, -0.5 gives -4999 and a third gives 3333. Weights are also kept off both
    // ends, so 0 is stored as 1 and 1 as 9899. A velocity of 4 would be 39996, beyond the 16-bit
    // range, and stops at 32767, or at -32768 when negative.
    const Case cases[] = {
        {0.0f, 1.0f, 2.0f, -0.5f, {1, 9899}, {19998, -4999}},
        {1.0f / 3.0f, 0.5f, 4.0f, -4.0f, {3333, 4999}, {32767, -32768}},
    };
    for (const Case& c : cases) {
        // Key 1 already exists, so this rewrites it in place, and the second case must fully
        // replace what the first one stored.
        mCurve->SetKeyFields(1, kSecond, 2.0f, eVykKeyCubic, eVykKeyTangentUser, 0.5f, -0.25f, eVykKeyWeightedRight,
                             c.rightWeight, c.nextLeftWeight, c.rightVelocity, c.nextLeftVelocity);
        EXPECT_EQ(mCurve->GetKeyValue(1), 2.0f);
        // 0x408 is cubic (0x8) plus user tangent (0x400); 0x1000000 is the right weighted bit
        // passed in.
        EXPECT_EQ(Flags(1), 0x408 | 0x1000000);
        EXPECT_EQ(mCurve->GetKFCurve()->GetKeyDataWord(1, 0), 0.5f);
        EXPECT_EQ(mCurve->GetKFCurve()->GetKeyDataWord(1, 1), -0.25f);
        for (int half = 0; half < 2; ++half) {
            EXPECT_EQ(Half(1, 2, half), c.storedWeights[half]);
            EXPECT_EQ(Half(1, 3, half), c.storedVelocities[half]);
        }
    }
    // Auto tangents on cubic keys become time-independent; index past the count refused.
    mCurve->SetKeyFields(0, 0, 0.0f, eVykKeyCubic, eVykKeyTangentAuto);
    // The mask 0x7f00 isolates the tangent bits: auto was passed as 0x100 and comes back as
    // 0x2100.
    EXPECT_EQ(Flags(0) & 0x7f00, 0x2100);
    mCurve->SetKeyFields(5, 9 * kSecond, 1.0f);
    EXPECT_EQ(mCurve->GetKeyCount(), 3);
    // The index equal to the count appends.
    mCurve->ReserveKeys(4);
    mCurve->SetKeyTCB(3, 3 * kSecond, 4.0f, 0.5f, -0.5f, 0.25f);
    ASSERT_EQ(mCurve->GetKeyCount(), 4);
    EXPECT_EQ(mCurve->GetKeyTime(3), VykTime(3 * kSecond));
    EXPECT_EQ(Flags(3), 0x208);
    // On a TCB key, word 2 holds the third parameter as a whole float, not two packed weights, so
    // Half must not be used on it.
    EXPECT_EQ(mCurve->GetKFCurve()->GetKeyDataWord(3, 2), 0.25f);
    EXPECT_TRUE(mCurve->GetKFCurve()->IsStorageValid());
}

// A TCB key appended leaves the engine, its notices and its listeners as a
// default key appended and then given the TCB attribute would, inside a
// change batch or not; a time before the last key appends nothing.
TEST_F(VykAnimCurveKFCurveTest, AppendedTcbKeysMatchADefaultKeyGivenTheirAttribute)
{
    // Collects every change notice by value, so that the two sequences can be compared after all
    // the edits are done. The data pointer given at registration leads the static callback back to
    // its own collector.
    struct Heard {
        std::vector<KFCurveChangeRecord> changes;
        static void Note(KFCurve*, KFCurveChangeRecord* change, void* data)
        {
            static_cast<Heard*>(data)->changes.push_back(*change);
        }
    };
    for (bool batched : {false, true}) {
        SCOPED_TRACE(batched);
        VykAnimCurve* fast = VykAnimCurve::Create(static_cast<VykObject*>(mScene), "fast");
        // Asking for the engine pushes the extrapolation (with its notices): once, first.
        KFCurve* engine = fast->GetKFCurve();
        KFCurve reference;
        // Both counters are read after the engine was requested, and only their growth is compared
        // later, since the two engines need not start from the same number.
        const int32_t startFast = engine->GetChangeCounter();
        const int32_t startReference = reference.GetChangeCounter();
        Heard heardFast, heardReference;
        engine->AddChangeListener(&Heard::Note, &heardFast);
        reference.AddChangeListener(&Heard::Note, &heardReference);
        if (batched) {
            fast->BeginKeyChanges();
            reference.BeginModify();
        }
        const float words[3][3] = {{0.5f, -0.5f, 0.25f}, {0.0f, 0.0f, 0.0f}, {1.0f, 0.0f, -1.0f}};
        // The keys land at 0, 1 and 2 s with values 0, 1.5 and 3. The reference takes the long
        // way: append, send the added notice by hand, then replace the attribute with a second
        // notice. SetKeyTCB has to produce the same result in one call.
        for (int k = 0; k < 3; ++k) {
            fast->SetKeyTCB(k, k * kSecond, 1.5f * k, words[k][0], words[k][1], words[k][2]);
            const int index = reference.AppendKeyFast(k * kSecond, 1.5f * k);
            reference.NotifyChange(eKFCurveChangeKeyAdded, index);
            KFCurveKeyRecord record;
            record.SetFlags(eVykKeyCubic | eVykKeyTangentTcb);
            for (int w = 0; w < 3; ++w)
                record.SetDataWord(w, words[k][w]);
            reference.SetKeyAttribute(index, record, eKFCurveChangeKeyReplaced);
        }
        // Index 3 equals the count and would append, but 1 s lies before the last key at 2 s. The
        // reference gets no matching call, so the counter and notice comparisons also require that
        // the refusal leaves no trace.
        fast->SetKeyTCB(3, kSecond, 9.0f);
        if (batched) {
            fast->EndKeyChanges();
            reference.EndModify();
        }
        ASSERT_EQ(3, engine->GetKeyCount());
        EXPECT_EQ(reference.GetChangeCounter() - startReference, engine->GetChangeCounter() - startFast);
        // The sizes must be asserted equal first, because the loop indexes both lists with the
        // length of one.
        ASSERT_EQ(heardReference.changes.size(), heardFast.changes.size());
        for (size_t i = 0; i < heardFast.changes.size(); ++i) {
            EXPECT_EQ(heardReference.changes[i].mask, heardFast.changes[i].mask);
            EXPECT_EQ(heardReference.changes[i].count, heardFast.changes[i].count);
            EXPECT_EQ(heardReference.changes[i].lastIndex, heardFast.changes[i].lastIndex);
        }
        for (int k = 0; k < 3; ++k) {
            EXPECT_EQ(reference.GetKeyTime(k), engine->GetKeyTime(k));
            EXPECT_EQ(reference.GetKeyValue(k), engine->GetKeyValue(k));
            EXPECT_EQ(reference.GetKeyFlags(k), engine->GetKeyFlags(k));
            for (int w = 0; w < 4; ++w)
                EXPECT_EQ(reference.GetKeyDataWord(k, w), engine->GetKeyDataWord(k, w));
            // Each key must have left the shared default attribute, even key 1, whose three TCB
            // parameters are all zero.
            EXPECT_NE(KFCurve::GetDefaultAttribute(), engine->GetKeyAttribute(k));
        }
        EXPECT_FLOAT_EQ(reference.Evaluate(VykTime(kSecond / 2)), fast->Evaluate(VykTime(kSecond / 2)));
        EXPECT_TRUE(engine->IsStorageValid());
        // A listener is removed by the same function and data pair it was added with. This happens
        // while both collectors are still alive; heardReference is destroyed before reference,
        // which would otherwise keep a dangling data pointer.
        engine->RemoveChangeListener(&Heard::Note, &heardFast);
        reference.RemoveChangeListener(&Heard::Note, &heardReference);
        fast->Destroy();
    }
}

TEST_F(VykAnimCurveKFCurveTest, ModeSettersFollowTheirAttributeRules)
{
    AddThreeKeys();
    // Linear key made cubic: weights of a third, no velocities, no weighted bits.
    mCurve->SetKeyFields(0, 0, 0.0f, eVykKeyLinear, 0, 0.0f, 0.0f, 0x3000000, 0.7f, 0.7f, 1.0f, 1.0f);
    // The linear key was given weights of 0.7, which would be stored as 6999. The change to cubic
    // must discard them, hence 3333 in both halves below.
    mCurve->SetKeyInterpolation(0, eVykKeyCubic);
    // The mask keeps the interpolation bits together with the high bits that include 0x3000000
    // passed above; only cubic (0x8) may remain.
    EXPECT_EQ(Flags(0) & 0x3300000e, eVykKeyCubic);
    EXPECT_EQ(Half(0, 2, 0), 3333);
    EXPECT_EQ(Half(0, 2, 1), 3333);
    EXPECT_EQ(Half(0, 3, 0), 0);
    const KFCurve* engine = mCurve->GetKFCurve();
    // Setting the mode a key already has must not count as a change. The tangent mode is passed
    // back with its full 0x7f00 bits, so nothing in it differs.
    const int32_t counter = engine->GetChangeCounter();
    mCurve->SetKeyInterpolation(0, eVykKeyCubic);
    mCurve->SetKeyTangentMode(0, engine->GetKeyFlags(0) & 0x7f00);
    EXPECT_EQ(engine->GetChangeCounter(), counter);

    struct Case {
        int32_t interpolation;
        int32_t mode;
        int32_t expected;
    };
    // What mode 0x100 turns into depends on the interpolation, so the loop sets that first: a
    // cubic key stores 0x2100 while a linear key keeps 0x100. Modes 0x400 and 0xc00 are stored as
    // given.
    for (const Case& c : {Case{eVykKeyCubic, 0x100, 0x2100}, Case{eVykKeyLinear, 0x100, 0x100},
                          Case{eVykKeyCubic, 0x400, 0x400}, Case{eVykKeyCubic, 0xc00, 0xc00}}) {
        mCurve->SetKeyInterpolation(1, c.interpolation);
        mCurve->SetKeyTangentMode(1, c.mode);
        EXPECT_EQ(Flags(1) & 0x7f00, c.expected);
        // Without the second argument only the 0xf00 bits are returned, so a stored 0x2100 reads
        // as 0x100; with true the whole 0x2100 comes back.
        EXPECT_EQ(mCurve->GetKeyTangentMode(1), c.expected & 0xf00);
        EXPECT_EQ(mCurve->GetKeyTangentMode(1, true), c.expected);
    }
    // The last case left key 1 cubic with mode 0xc00, and clearing the break starts from there.
    mCurve->SetKeyBreak(1, false);
    EXPECT_FALSE(mCurve->GetKeyBreak(1));
    mCurve->SetKeyInterpolation(2, eVykKeyConstant);
    // The key is made constant first; setting its constant mode must then leave the interpolation
    // alone.
    mCurve->SetKeyConstantMode(2, 0x100);
    EXPECT_EQ(mCurve->GetKeyConstantMode(2), 0x100);
    EXPECT_EQ(mCurve->GetKeyInterpolation(2), eVykKeyConstant);
}

TEST_F(VykAnimCurveKFCurveTest, MultiplyKeySlopesTouchesUserSlopesOnly)
{
    AddThreeKeys();
    // Words 0 and 1 of a key hold its own right slope and the left slope of the next key, here 2
    // and 3.
    mCurve->SetKeyFields(0, 0, 0.0f, eVykKeyCubic, eVykKeyTangentUser, 2.0f, 3.0f);
    mCurve->SetKeyFields(1, kSecond, 1.0f, eVykKeyCubic, eVykKeyTangentAuto, 2.0f, 3.0f);
    mCurve->SetKeyTCB(2, 2 * kSecond, 0.0f, 0.5f);
    struct Case {
        int index;
        float factor;
        float right, nextLeft;
    };
    // Key 0 user: both slopes. Key 1 auto before a TCB key: nothing. TCB: nothing.
    const Case cases[] = {{0, 1.0f, 2.0f, 3.0f}, {0, 2.0f, 4.0f, 6.0f}, {1, 2.0f, 2.0f, 3.0f}, {2, 2.0f, 0.5f, 0.0f}};
    // The cases build on each other: factor 1 leaves 2 and 3 on key 0, then factor 2 makes them 4
    // and 6. On the TCB key, word 0 is a parameter of 0.5, which would wrongly become 1 if it were
    // scaled as a slope.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.index);
        mCurve->MultiplyKeySlopes(c.index, c.factor);
        EXPECT_EQ(mCurve->GetKFCurve()->GetKeyDataWord(c.index, 0), c.right);
        EXPECT_EQ(mCurve->GetKFCurve()->GetKeyDataWord(c.index, 1), c.nextLeft);
    }
    // An auto key before a user key: its next-left slope only.
    mCurve->SetKeyTangentMode(2, eVykKeyTangentUser);
    // The left slope of key 2 is stored in key 1, and key 2 is now a user key, so 3 becomes -3.
    // The right slope belongs to key 1 itself, which is still auto, and stays at 2.
    mCurve->MultiplyKeySlopes(1, -1.0f);
    EXPECT_EQ(mCurve->GetKFCurve()->GetKeyDataWord(1, 0), 2.0f);
    EXPECT_EQ(mCurve->GetKFCurve()->GetKeyDataWord(1, 1), -3.0f);
}

TEST_F(VykAnimCurveKFCurveTest, KeysGoThroughTheHooksAndRefuseForeignIndexes)
{
    AddThreeKeys();
    VykAnimCurveKey key = mCurve->GetKey(1);
    ASSERT_NE(key.GetImplementation(), nullptr);
    EXPECT_EQ(key.GetTime(), VykTime(kSecond));
    EXPECT_EQ(key.GetImplementation()->GetValue(), 1.0f);
    key.GetImplementation()->SetValue(3.0f);
    // The time argument decides where the key goes, not the 1 s the key object carries, so it is
    // appended at index 3 with the edited value 3.
    EXPECT_EQ(mCurve->AddKey(VykTime(5 * kSecond), key), 3);
    EXPECT_EQ(mCurve->GetKeyValue(3), 3.0f);
    EXPECT_EQ(mCurve->GetKeyTime(3), VykTime(5 * kSecond));
    // SetKey takes the record's own time, inside the neighbours only.
    auto* record = static_cast<VykDefaultKeyImplementation*>(key.GetImplementation());
    // Key 2 sits at 2 s, so key 3 may move from 5 s to 3 s, but the later move to 0 would pass its
    // neighbour and is refused.
    record->SetTime(VykTime(3 * kSecond));
    EXPECT_TRUE(mCurve->SetKey(3, key));
    EXPECT_EQ(mCurve->GetKeyTime(3), VykTime(3 * kSecond));
    record->SetTime(VykTime(0));
    EXPECT_FALSE(mCurve->SetKey(3, key));

    // The values cover a negative index, the count itself and one far beyond. Getters answer with
    // fixed fallbacks and setters do nothing. Index 4 equals the count, yet these setters must not
    // append as SetKeyFields and SetKeyTCB do, which the final count of 4 confirms.
    for (int bad : {-1, 4, 1000}) {
        SCOPED_TRACE(bad);
        EXPECT_EQ(mCurve->GetKeyTime(bad), VykTime(INT64_MAX));
        EXPECT_EQ(mCurve->GetKeyValue(bad), 0.0f);
        EXPECT_EQ(mCurve->GetKeyInterpolation(bad), eVykKeyCubic);
        EXPECT_EQ(mCurve->GetKeyTangentMode(bad), 0x100);
        EXPECT_EQ(mCurve->GetKeyLeftWeight(bad), 0.0f);
        // The fallback tangent info carries the default weight of a third, whereas the plain left
        // weight getter above falls back to 0.
        EXPECT_EQ(mCurve->GetKeyRightTangentInfo(bad).weight, 1.0f / 3.0f);
        EXPECT_FALSE(mCurve->RemoveKey(bad));
        mCurve->SetKeyValue(bad, 9.0f);
        mCurve->MultiplyKeySlopes(bad, 2.0f);
        mCurve->SetKeyLeftDerivative(bad, 1.0f);
        mCurve->SetKeyTime(bad, 0);
        EXPECT_EQ(mCurve->GetKey(bad).GetTime(), VykTime(0));
    }
    EXPECT_EQ(mCurve->GetKeyCount(), 4);
    EXPECT_TRUE(mCurve->GetKFCurve()->IsStorageValid());
}

TEST_F(VykAnimCurveKFCurveTest, StoreAndRetrieveFrameTheEngineFields)
{
    AddThreeKeys();
    mCurve->SetPreExtrapolation(3);
    mCurve->SetPreExtrapolationCount(2);
    mCurve->SetPostExtrapolation(4);
    mCurve->SetPostExtrapolationCount(-1);
    // The flag given to Store selects the key layout, seen in the file as version 4007 or 4009.
    // Retrieve gets no such flag and must restore the same curve from either one.
    for (bool older : {true, false}) {
        SCOPED_TRACE(older);
        VykStatus status;
        VykFieldIO writer(false, &status);
        writer.SetVersion7Mode(true);
        VykHeaderInfo info;
        info.fileVersion = 7400;
        ASSERT_TRUE(writer.CreateMemory(nullptr, 0, nullptr, true, false, &info));
        EXPECT_TRUE(mCurve->Store(&writer, older));
        void* block = nullptr;
        int64_t size = 0;
        writer.Close(&block, &size);
        // The bytes are copied before the closed writer's block is freed. The reader is opened on
        // the copy, which stays alive until the end of the pass.
        std::vector<uint8_t> image(static_cast<uint8_t*>(block), static_cast<uint8_t*>(block) + size);
        VykFree(block);

        VykFieldIO reader(false, &status);
        reader.SetVersion7Mode(true);
        ASSERT_TRUE(reader.OpenMemory(image.data(), image.size()));
        EXPECT_EQ(reader.ReadIntField("KeyVer"), older ? 4007 : 4009);
        // Reading KeyVer by hand moved through the fields, so the reader is rewound before
        // Retrieve reads them from the start.
        reader.RewindFields();
        VykAnimCurve* back = VykAnimCurve::Create(static_cast<VykObject*>(mScene), "back");
        ASSERT_TRUE(back->Retrieve(&reader));
        EXPECT_EQ(back->GetKeyCount(), 3);
        EXPECT_EQ(back->Evaluate(VykTime(kSecond / 2)), mCurve->Evaluate(VykTime(kSecond / 2)));
        EXPECT_EQ(back->GetPreExtrapolation(), 3);
        EXPECT_EQ(back->GetPreExtrapolationCount(), 2);
        EXPECT_EQ(back->GetPostExtrapolation(), 4);
        EXPECT_EQ(back->GetPostExtrapolationCount(), -1);
        back->Destroy();
    }
}

TEST_F(VykAnimCurveKFCurveTest, CopiesTakeEngineStateWithOrWithoutKeys)
{
    AddThreeKeys();
    mCurve->SetDefaultValue(6.0f);
    mCurve->SetPostExtrapolation(5);
    const float red[3] = {1.0f, 0.0f, 0.5f};
    static_cast<VykAnimCurveKFCurve*>(mCurve)->SetColor(red);
    VykAnimCurve* copy = VykAnimCurve::Create(static_cast<VykObject*>(mScene), "copy");
    // The target gets a key of its own, so the count of 0 below shows that a copy without keys
    // also removes existing ones instead of leaving them.
    copy->AddDefaultKey(7 * kSecond);
    copy->CopyCurve(*mCurve, false);
    EXPECT_EQ(copy->GetKeyCount(), 0);
    EXPECT_EQ(copy->GetDefaultValue(), 6.0f);
    // The extrapolation is held by both the curve object and its engine, so both are checked after
    // the copy.
    EXPECT_EQ(copy->GetPostExtrapolation(), 5);
    EXPECT_EQ(copy->GetKFCurve()->GetPostExtrapolation(), 5);
    EXPECT_EQ(static_cast<VykAnimCurveKFCurve*>(copy)->GetColor()[2], 0.5f);
    // Clone, unlike the copy above, brings the keys along: the curve still passes through 1 at the
    // middle key.
    auto* clone = static_cast<VykAnimCurve*>(mCurve->Clone(0));
    ASSERT_NE(clone, nullptr);
    EXPECT_EQ(clone->GetKeyCount(), 3);
    EXPECT_EQ(clone->Evaluate(VykTime(kSecond)), 1.0f);
}

TEST_F(VykAnimCurveKFCurveTest, DefaultsGoThroughTheAnimatedChannel)
{
    VykObject* holder = VykObject::Create(mManager, "holder");
    VykProperty property = VykProperty::CreateOnObject(
        holder, VykGetStandardDataType(VykStandardDataType::LclTranslation), "Lcl Translation");
    property.Set(VykDouble3(2.0, 0.0, 0.0));
    VykAnimCurveNode* node = VykAnimCurveNode::CreateTypedCurveNode(property, mScene);
    ASSERT_NE(node, nullptr);
    // With no channel connected, the default is kept by the engine, and 1.5 is read back from
    // there.
    mCurve->SetDefaultValue(1.5f);
    EXPECT_EQ(mCurve->GetDefaultValue(0), 1.5f);
    ASSERT_TRUE(node->ConnectCurveToChannel(mCurve, 0, false));
    // Once connected, the channel's value wins: 2 comes from the X component of the property, not
    // from the 1.5 held by the engine.
    EXPECT_EQ(mCurve->GetDefaultValue(0), 2.0f);
    // The write now goes to the channel only, so the engine keeps 1.5. Asking for connection 1,
    // which does not exist, falls back to that engine value.
    mCurve->SetDefaultValue(4.0f);
    EXPECT_EQ(node->GetChannelValue(0), 4.0);
    EXPECT_EQ(mCurve->GetKFCurve()->GetDefaultValue(), 1.5f);
    EXPECT_EQ(mCurve->GetDefaultValue(1), 1.5f);
}

TEST_F(VykAnimCurveKFCurveTest, ACurveWithoutEngineGivesNeutralResults)
{
    AddThreeKeys();
    // Destruct is called directly so that the object can still be asked after its engine is gone.
    // The three keys added before it make sure that the count of 0 comes from the lost engine and
    // not from an empty curve.
    mCurve->Destruct(false);
    VykTimeSpan span;
    EXPECT_EQ(mCurve->GetKeyCount(), 0);
    EXPECT_EQ(mCurve->GetKFCurve(), nullptr);
    EXPECT_EQ(mCurve->Evaluate(VykTime(0)), 0.0f);
    EXPECT_EQ(mCurve->FindKey(VykTime(0)), -1.0);
    // The neutral result 0 is also a valid index, so callers cannot tell from it that no key was
    // added.
    EXPECT_EQ(mCurve->AddDefaultKey(VykTime(0)), 0);
    EXPECT_FALSE(mCurve->GetTimeSpan(span));
    EXPECT_FALSE(mCurve->RemoveKeys(0, 1));
    // The null file shows that Store must give up before it uses the file.
    EXPECT_FALSE(mCurve->Store(nullptr, false));
    EXPECT_FALSE(mCurve->ScaleValues(2.0f));
    EXPECT_EQ(mCurve->GetKeyInterpolation(0), eVykKeyCubic);
    EXPECT_EQ(mCurve->GetKeyTime(0), VykTime(INT64_MAX));
    EXPECT_EQ(mCurve->GetDefaultValue(), 0.0f);
    EXPECT_EQ(static_cast<VykAnimCurveKFCurve*>(mCurve)->GetColor(), nullptr);
    const VykAnimCurveKey key = mCurve->GetKey(0);
    EXPECT_EQ(key.GetTime(), VykTime(0));
    // Even without an engine the key has an implementation, so callers can read it without a null
    // check; its tangent mode is the same 0x2100 that a default key gets.
    ASSERT_NE(key.GetImplementation(), nullptr);
    EXPECT_EQ(key.GetImplementation()->GetTangentMode(true), 0x2100u);
}

} // namespace vyk_anim_curve_kfcurve_test
