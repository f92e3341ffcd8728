// A curve of one key holds it without a key block; every operation must
// give what it gives on a curve whose key lies in a block.
#include "vyksdk/scene/animation/KFCurve.h"

#include "tests/support/KFCurveLeakCheck.h"

#include <gtest/gtest.h>

#include <functional>
#include <vector>

namespace kfcurve_one_key_test {

constexpr int64_t kSecond = VykTime::kTicksPerSecond;

// Words 1 and 3 stay as the record's constructor leaves them. Word 2 is always filled, because
// ExpectSameCurve compares all four words of a key.
KFCurveKeyRecord Record(float value, int32_t flags = 0x2108, float d0 = 0.0f)
{
    KFCurveKeyRecord record;
    record.SetValue(value);
    record.SetFlags(uint32_t(flags));
    record.SetDataWord(0, d0);
    record.SetDataWord(2, KFCurve::DefaultWeights());
    return record;
}

// Keys, attributes, default and values along the curve all equal.
void ExpectSameCurve(KFCurve& a, KFCurve& b)
{
    EXPECT_TRUE(a.IsStorageValid());
    EXPECT_TRUE(b.IsStorageValid());
    // The loop below reads both curves with a's indexes, so differing counts must end the
    // comparison here. The ASSERT leaves only this helper; the calling test goes on.
    ASSERT_EQ(a.GetKeyCount(), b.GetKeyCount());
    EXPECT_EQ(a.GetDefaultValue(), b.GetDefaultValue());
    for (int i = 0; i < a.GetKeyCount(); ++i) {
        KFCurveKeyRecord x, y;
        ASSERT_TRUE(a.GetKey(i, x));
        ASSERT_TRUE(b.GetKey(i, y));
        EXPECT_EQ(x.GetTime(), y.GetTime()) << i;
        EXPECT_EQ(x.GetValue(), y.GetValue()) << i;
        EXPECT_EQ(x.GetFlags(), y.GetFlags()) << i;
        // Words are compared by their bits: as floats, a NaN pattern would differ from itself, and
        // 0.0 would equal -0.0.
        for (int w = 0; w < 4; ++w)
            EXPECT_EQ(KFCurve::WordBits(x.GetDataWord(w)), KFCurve::WordBits(y.GetDataWord(w))) << i << " " << w;
    }
    // Samples every quarter second from -0.5 s to 3 s, which covers the time before the key at 1
    // s, the spans between keys and the keys at 2 s and 3 s. The values must match exactly, with
    // no tolerance.
    for (int s = -2; s <= 12; ++s)
        EXPECT_EQ(a.Evaluate(int64_t(s) * kSecond / 4), b.Evaluate(int64_t(s) * kSecond / 4)) << s;
}

class KFCurveOneKeyTest : public KFCurveLeakCheck
{
protected:
    void TearDown() override
    {
        // The curves go first, so the base class's TearDown runs when none of the curves in
        // mCurves is alive.
        for (KFCurve* curve : mCurves)
            KFCurve::Destroy(curve);
        KFCurveLeakCheck::TearDown();
    }

    // A curve of one key at one second; inBlock reserves a block first.
    KFCurve* OneKeyCurve(bool inBlock)
    {
        KFCurve* curve = NewCurve();
        if (inBlock)
            curve->ReserveKeys(2);
        // The flags and data word differ from Record's defaults, so an edit that loses the key's
        // attributes and falls back to those would show.
        curve->AddKey(kSecond, Record(5.0f, 0x208, 0.25f));
        EXPECT_EQ(curve->GetLastBlock(), inBlock ? 0 : -1);
        return curve;
    }

    // The fixture owns the curve and destroys it in TearDown; a test must not destroy it too.
    KFCurve* NewCurve()
    {
        mCurves.push_back(KFCurve::Create());
        return mCurves.back();
    }

    std::vector<KFCurve*> mCurves;
};

TEST_F(KFCurveOneKeyTest, OneKeyNeedsNoBlockAndTheSecondBringsOne)
{
    // Read before the first key is added, so the equality below shows that this key took no block
    // memory.
    const int64_t memory = KFCurve::GetBlockMemory();
    KFCurve* curve = NewCurve();
    ASSERT_EQ(curve->AppendKeyFast(0, 1.0f), 0);
    EXPECT_EQ(curve->GetLastBlock(), -1);
    EXPECT_EQ(KFCurve::GetBlockMemory(), memory);
    EXPECT_TRUE(curve->IsStorageValid());
    // The second append must bring block 0 and keep the first key: both values are read back by
    // index afterwards.
    ASSERT_EQ(curve->AppendKeyFast(kSecond, 2.0f), 1);
    EXPECT_EQ(curve->GetLastBlock(), 0);
    EXPECT_TRUE(curve->IsStorageValid());
    EXPECT_EQ(curve->GetKeyValue(0), 1.0f);
    EXPECT_EQ(curve->GetKeyValue(1), 2.0f);
}

TEST_F(KFCurveOneKeyTest, EditsGiveWhatTheyGiveOnAKeyInABlock)
{
    // Its only key lies at 3 s, after the key at 1 s of the curves under test, so copying it to
    // index 1 keeps the times in order.
    KFCurve* other = NewCurve();
    other->AddKey(3 * kSecond, Record(-2.0f, 0x104));
    const int64_t times[] = {2 * kSecond, 2 * kSecond + kSecond / 2};
    const float values[] = {7.0f, 8.0f};
    struct Case {
        const char* what;
        // A std::function holds both the plain lambdas and those that capture the arrays or the
        // other curve by reference; these locals outlive the loop that calls them.
        std::function<void(KFCurve&)> edit;
    } cases[] = {
        {"a key before the first", [](KFCurve& c) { c.AddKey(kSecond / 2, Record(1.0f)); }},
        {"a key after the first", [](KFCurve& c) { c.AddKey(2 * kSecond, Record(9.0f, 0x4)); }},
        {"a key at the first's time", [](KFCurve& c) { c.AddKey(kSecond, Record(3.0f, 0x2)); }},
        {"the key removed", [](KFCurve& c) { c.RemoveKey(0); }},
        {"removed and added again", [](KFCurve& c) { c.RemoveKey(0); c.AddKey(0, Record(4.0f)); }},
        {"the key set anew", [](KFCurve& c) { c.SetKey(0, Record(6.0f, 0x108)); }},
        {"appended after", [](KFCurve& c) { c.AppendKeyFast(2 * kSecond, 2.0f); }},
        {"two appended at once", [&](KFCurve& c) { c.AppendKeysFast(times, values, 2); }},
        {"another's key appended", [&](KFCurve& c) { c.SetKeyFrom(1, *other, 0); }},
        {"a large table reserved", [](KFCurve& c) {
             c.ReserveKeyTable(3000);
             c.AppendKeyFast(2 * kSecond, 2.0f);
         }},
        {"many keys reserved", [](KFCurve& c) { c.ReserveKeys(100); }},
        {"cleared by a reservation", [](KFCurve& c) { c.ReserveKeys(2, true); }},
        {"compacted", [](KFCurve& c) { c.CompactStorage(); }},
        {"cleared and keyed again", [](KFCurve& c) {
             // Once the key at 1 s is gone, the append at time 0 has no later key before it.
             c.ClearKeys();
             c.AppendKeyFast(0, 3.0f);
         }},
        {"inserted at the curve's value", [](KFCurve& c) { c.InsertKey(kSecond / 4); }},
        {"many keys after", [](KFCurve& c) {
             for (int i = 2; i < 100; ++i)
                 c.AppendKeyFast(int64_t(i) * kSecond / 8, float(i));
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Each case gets a fresh pair, so edits do not add up. The two curves differ only in where
        // their key lies, and the same edit is then applied to both.
        KFCurve* inline_ = OneKeyCurve(false);
        KFCurve* inBlock = OneKeyCurve(true);
        c.edit(*inline_);
        c.edit(*inBlock);
        ExpectSameCurve(*inline_, *inBlock);
    }
}

TEST_F(KFCurveOneKeyTest, TakenAndCopiedKeysBelongToTheirNewCurve)
{
    struct Case {
        const char* what;
        std::function<KFCurve*(KFCurve&)> make;
    } cases[] = {
        {"taken", [this](KFCurve& source) {
             // The taker starts with a key of its own at time 0. The checks below expect one key
             // equal to the reference's, so that key must be gone after the take.
             KFCurve* taker = NewCurve();
             taker->AppendKeyFast(0, 9.0f);
             taker->TakeKeys(source);
             return taker;
         }},
        {"copied", [this](KFCurve& source) {
             // Copy returns a new curve that the fixture does not know yet; it is listed here so
             // that TearDown destroys it.
             mCurves.push_back(source.Copy());
             return mCurves.back();
         }},
        {"copied into", [this](KFCurve& source) {
             KFCurve* copy = NewCurve();
             copy->CopyFrom(source, true);
             return copy;
         }},
        {"loaded from its block", [this](KFCurve& source) {
             // Only entry 0 of the zeroed block is filled, and the load is told of one key. The
             // entry points at the source's own attribute, so the later change to the source also
             // tests whether the loaded curve still depends on it.
             KFCurveKey block[KFCurve::kKeysPerBlock] = {};
             block[0] = {source.GetKeyTime(0).Get(), const_cast<KFCurveKeyAttr*>(source.GetKeyAttribute(0)),
                         source.GetKeyValue(0)};
             const KFCurveKey* blocks[] = {block};
             KFCurve* loaded = NewCurve();
             loaded->SetKeysFromBlocks(blocks, 1);
             return loaded;
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        KFCurve* source = OneKeyCurve(false);
        KFCurve* reference = OneKeyCurve(true);
        KFCurve* made = c.make(*source);
        ASSERT_EQ(made->GetKeyCount(), 1);
        ExpectSameCurve(*made, *reference);
        // Each curve then changes on its own storage.
        for (int i = 2; i < 60; ++i) {
            // The 58 appends run from 2 s to 59 s, after the key at 1 s, and give both curves 59
            // keys.
            made->AppendKeyFast(int64_t(i) * kSecond, float(i));
            reference->AppendKeyFast(int64_t(i) * kSecond, float(i));
        }
        // The source changes last. If the made curve still shared its key, the new value -1 would
        // appear there and break the match with the reference, which has no tie to the source.
        source->SetKeyValueRaw(0, -1.0f);
        source->AppendKeyFast(100 * kSecond, 1.0f);
        ExpectSameCurve(*made, *reference);
        EXPECT_TRUE(source->IsStorageValid());
    }
}

} // namespace kfcurve_one_key_test
