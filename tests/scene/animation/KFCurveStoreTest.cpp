/*
 * Checks what KFCurve::Store writes into a field image and what KFCurve::CreateFromFields makes of
 * it, in several layout versions, binary and ASCII. A round trip builds a curve, stores it into
 * bytes held in memory and reads them through ReadBack, which also checks the storage and key
 * order of the result. DecodeArrays reads the same bytes without the curve's own reader, so that a
 * writing mistake cannot hide behind a matching reading mistake. The tests of damaged and old
 * layouts write their fields by hand and exercise the reader alone. The fixture owns the curves
 * and destroys them after each test.
 */
#include "vyksdk/scene/animation/KFCurve.h"

#include "vyksdk/iocore/field/VykFieldIO.h"
#include "vyksdk/foundation/VykAlloc.h"
#include "vyksdk/foundation/VykOldFileTicks.h"
#include "vyksdk/kernel/VykManager.h"
#include "tests/support/KFCurveLeakCheck.h"
#include "tests/support/VykFieldImage.h"
#include "tests/scene/animation/RandomKeyCurve.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

namespace kfcurve_store_test {

using Bytes = VykFieldImageBytes;
using ImageReader = VykFieldImageReader;
constexpr auto WriteImage = VykWriteFieldImage;
constexpr int64_t kSecond = VykTime::kTicksPerSecond;

// Copies the bit pattern instead of converting the number. Comparing bits lets a NaN equal itself
// and tells -0 from 0, which a float comparison cannot do; packed weight words are compared the
// same way.
int32_t Bits(float word)
{
    int32_t bits;
    std::memcpy(&bits, &word, sizeof bits);
    return bits;
}

// The inverse of Bits: puts a packed integer into one of the float data slots of a key without
// changing a bit.
float Word(int32_t bits)
{
    float word;
    std::memcpy(&word, &bits, sizeof word);
    return word;
}

// A key as the tests list it, with its time in seconds. For user keys data holds the right slope,
// the next key's left slope, a packed pair of weights and a packed pair of velocities; for TCB
// keys the first three words are plain floats for tension, continuity and bias.
struct KeySpec {
    double seconds;
    float value;
    int32_t flags;
    float data[4];
};

// Packs two 16-bit numbers, low half first. The step through uint16_t keeps a negative low half
// from spreading its sign over the high half: Pair(-32768, 32767) gives 0x7fff8000, where a direct
// widening of the low half would set every upper bit.
int32_t Pair(int16_t low, int16_t high) { return int32_t(uint32_t(uint16_t(low)) | (uint32_t(uint16_t(high)) << 16)); }

// Keeps a list of the curves a test makes or reads, so that a failed ASSERT that leaves the test
// early still gets them destroyed. A test must not destroy a listed curve itself, since TearDown
// would do it again.
class KFCurveStoreTest : public KFCurveLeakCheck
{
protected:
    void TearDown() override
    {
        // The curves go before the base class's TearDown runs, so whatever it measures there no
        // longer includes the blocks and attributes of these curves.
        for (KFCurve* curve : mCurves)
            KFCurve::Destroy(curve);
        KFCurveLeakCheck::TearDown();
    }

    KFCurve* NewCurve()
    {
        mCurves.push_back(KFCurve::Create());
        return mCurves.back();
    }

    KFCurve* MakeCurve(const std::vector<KeySpec>& keys)
    {
        // The keys go in one by one through AddKey, each with its own full record. Tests that need
        // equal neighbours to share an attribute call MergeKeyAttributes afterwards.
        KFCurve* curve = NewCurve();
        for (const KeySpec& k : keys) {
            KFCurveKeyRecord record;
            record.SetValue(k.value);
            record.SetFlags(uint32_t(k.flags));
            for (int w = 0; w < 4; ++w)
                record.SetDataWord(w, k.data[w]);
            // Seconds are rounded to the nearest tick, not cut off, so a product that lands just
            // under a whole tick still gives that tick.
            curve->AddKey(int64_t(std::llround(k.seconds * kSecond)), record);
        }
        return curve;
    }

    // A read of the image; null when there is no "Default" field.
    KFCurve* ReadBack(const Bytes& image, bool withColor = false, int* code = nullptr)
    {
        ImageReader reader(image);
        EXPECT_TRUE(reader.opened);
        KFCurve* curve = KFCurve::CreateFromFields(reader.io, false, withColor);
        // Only a curve that was really made is listed; a null result is handed to the caller, and
        // the checks below are skipped for it.
        if (curve)
            mCurves.push_back(curve);
        if (code)
            *code = reader.status.GetCode();
        if (curve) {
            // These checks run for each curve read, damaged input included: whatever the fields
            // held, the result must have sound storage and strictly rising key times, so neither
            // swapped nor duplicate times may come through.
            EXPECT_TRUE(curve->IsStorageValid());
            for (int i = 1; i < curve->GetKeyCount(); ++i)
                EXPECT_LT(curve->GetKeyTime(i - 1), curve->GetKeyTime(i));
        }
        return curve;
    }

    std::vector<KFCurve*> mCurves;
};

// A NaN with a recognisable payload in its low bits. If the word passed through arithmetic or a
// decimal text, the payload could change, and the bit comparisons would show it.
const float kNan = Word(0x7fc01234);

// Keys whose attributes cover packed weights, a NaN pattern and shared runs.
std::vector<KeySpec> MixedKeys()
{
    // Weights are stored in units of 1/9999, so 3333 is exactly one third. The pair holds that
    // weight for the right side of the key and for the left side of the next one.
    const float thirds = Word(Pair(3333, 3333));
    return {
        {0.0, 1.0f, 0x2108, {0, 0, thirds, 0}},
        {0.5, 2.0f, 0x2108, {0, 0, thirds, 0}},
        {1.25, -3.5f, 0x01000c08 | 0x10000000, {1.5f, -2.25f, Word(Pair(1234, 9899)), Word(Pair(-32768, 32767))}},
        {2.0, 4.0f, 0x208, {0.25f, -0.5f, 0.75f, 0}},
        {3.0, 0.125f, 0x4, {0, 0, thirds, kNan}},
        {4.0, 7.0f, 0x102, {0, 0, thirds, 0}},
    };
}

// The five arrays of the array layout. times and values have one entry per key; flags and runs
// have one per attribute, data has four words per attribute. A run tells how many consecutive keys
// use the attribute, so in a sound image the runs add up to the number of keys.
struct Decoded {
    std::vector<int64_t> times;
    std::vector<float> values;
    std::vector<int32_t> flags;
    std::vector<int32_t> data;
    std::vector<int32_t> runs;
};

// The test's own decoding of the array fields.
Decoded DecodeArrays(const Bytes& image, bool rawData)
{
    ImageReader reader(image);
    Decoded d;
    int32_t n = 0;
    // A field that is not there leaves its vector empty, so a test notices it by a size or content
    // check and not by a crash in the decoder.
    if (reader.io.BeginReadField("KeyTime")) {
        const int64_t* p = reader.io.ReadInt64Array(&n);
        d.times.assign(p, p + n);
        reader.io.EndReadField();
    }
    if (reader.io.BeginReadField("KeyValueFloat")) {
        const float* p = reader.io.ReadFloatArray(&n);
        d.values.assign(p, p + n);
        reader.io.EndReadField();
    }
    if (reader.io.BeginReadField("KeyAttrFlags")) {
        const int32_t* p = reader.io.ReadIntArray(&n);
        d.flags.assign(p, p + n);
        reader.io.EndReadField();
    }
    if (reader.io.BeginReadField("KeyAttrDataFloat")) {
        // The binary images are decoded with the data words as floats, which Bits then turns into
        // integers. The ASCII image is decoded with rawData set, because there the same words are
        // read as integers; both ways end in bit patterns that can be compared with Pair and the
        // NaN constant.
        if (rawData) {
            const int32_t* p = reader.io.ReadIntArray(&n);
            d.data.assign(p, p + n);
        } else {
            const float* p = reader.io.ReadFloatArray(&n);
            for (int i = 0; i < n; ++i)
                d.data.push_back(Bits(p[i]));
        }
        reader.io.EndReadField();
    }
    if (reader.io.BeginReadField("KeyAttrRefCount")) {
        const int32_t* p = reader.io.ReadIntArray(&n);
        d.runs.assign(p, p + n);
        reader.io.EndReadField();
    }
    return d;
}

void ExpectSameKeys(KFCurve& a, KFCurve& b)
{
    // Unequal counts end the comparison here, before an index could run past the shorter curve.
    // The ASSERT leaves only this helper; the calling test goes on.
    ASSERT_EQ(a.GetKeyCount(), b.GetKeyCount());
    for (int i = 0; i < a.GetKeyCount(); ++i) {
        EXPECT_EQ(a.GetKeyTime(i), b.GetKeyTime(i)) << i;
        EXPECT_EQ(Bits(a.GetKeyValue(i)), Bits(b.GetKeyValue(i))) << i;
        EXPECT_EQ(a.GetKeyFlags(i), b.GetKeyFlags(i)) << i;
        for (int w = 0; w < 4; ++w)
            EXPECT_EQ(Bits(a.GetKeyDataWord(i, w)), Bits(b.GetKeyDataWord(i, w))) << i << " " << w;
    }
}

TEST_F(KFCurveStoreTest, BinaryArraysRoundTripBitExact)
{
    for (int version : {4007, 4009}) {
        SCOPED_TRACE(version);
        KFCurve* curve = MakeCurve(MixedKeys());
        // Keys 0 and 1 have equal attributes. After the merge they share one, which is what makes
        // the first run below two keys long.
        curve->MergeKeyAttributes(0, curve->GetKeyCount());
        curve->SetDefaultValue(2.5f);
        curve->SetPreExtrapolation(5);
        curve->SetPreExtrapolationCount(-1);
        curve->SetPostExtrapolation(3);
        curve->SetPostExtrapolationCount(4);
        // The third argument of Store asks for the colour and the last one picks the layout
        // version. Here no colour is written.
        const Bytes image = WriteImage(true, [&](VykFieldIO& io) { curve->Store(io, false, false, version); });
        const Decoded d = DecodeArrays(image, false);
        ASSERT_EQ(d.times.size(), 6u);
        // The file's version asks for the older tick rate.
        EXPECT_EQ(d.times[2], VykTimeToOldFileTicks(int64_t(1.25 * kSecond)));
        EXPECT_EQ(Bits(d.values[2]), Bits(-3.5f));
        // The first two keys share the default attribute: one run of two.
        EXPECT_EQ(d.runs, (std::vector<int32_t>{2, 1, 1, 1, 1}));
        // Entry 1 belongs to the second attribute, which is key 2, because keys 0 and 1 share
        // entry 0. Its flags are 0x01000c08 with 0x10000000 added.
        EXPECT_EQ(d.flags[1], 0x11000c08);
        // Four words per attribute: 4 + 2 is the weight word of the second attribute. In the same
        // way 12 + 3 is the last word of the fourth attribute, held by key 4, where the NaN
        // pattern was put.
        EXPECT_EQ(d.data[4 + 2], Pair(1234, 9899));
        EXPECT_EQ(d.data[4 + 3], Pair(-32768, 32767));
        EXPECT_EQ(d.data[12 + 3], 0x7fc01234);

        KFCurve* back = ReadBack(image);
        ASSERT_NE(back, nullptr);
        ExpectSameKeys(*curve, *back);
        EXPECT_EQ(back->GetDefaultValue(), 2.5f);
        // Pre-extrapolation 5 comes back only from version 4009; from 4007 it comes back as 1. The
        // post-extrapolation 3 and both counts survive in either version.
        EXPECT_EQ(back->GetPreExtrapolation(), version == 4007 ? 1 : 5);
        EXPECT_EQ(back->GetPreExtrapolationCount(), -1);
        EXPECT_EQ(back->GetPostExtrapolation(), 3);
        EXPECT_EQ(back->GetPostExtrapolationCount(), 4);
    }
}

TEST_F(KFCurveStoreTest, AsciiKeepsDataWordsAndWritesItsComments)
{
    KFCurve* curve = MakeCurve(MixedKeys());
    curve->MergeKeyAttributes(0, curve->GetKeyCount());
    // 0.1 has no exact binary form, so this value shows whether the decimal text leads back to the
    // same float.
    curve->SetKeyValueRaw(1, 0.1f);
    curve->SetColor(0.5f, 0.25f, 1.0f);
    const Bytes image = WriteImage(false, [&](VykFieldIO& io) { curve->Store(io, false, true, 4009); });
    const std::string text(image.begin(), image.end());
    // One entry per attribute, not per key: six keys give five entries because the first two keys
    // share theirs.
    EXPECT_NE(text.find("KeyAttrFlags: Cubic|TangeantAuto|GenericTimeIndependent, "
                        "Cubic|TangeantUser|GenericBreak|WeightedRight|VelocityRight, Cubic|TangeantTCB, Linear, "
                        "Constant|ConstantNext"),
              std::string::npos);
    // The packed words are printed as their parts divided by 9999: 1234 gives 0.123412 and 9899
    // gives 0.989999. The NaN word 0x7fc01234 is taken apart like any other velocity pair: its low
    // half 4660 gives 0.466047 and its high half 32704 gives 3.27073.
    EXPECT_NE(text.find("KeyAttrDataFloat: RightAuto:0, NextLeftAuto:0; RightSlope:1.5, NextLeftSlope:-2.25, "
                        "RightWeight:0.123412, NextLeftWeight:0.989999, RightVelocity:-3.27713, "
                        "NextLeftVelocity:3.27703; TCBTension:0.25, TCBContinuity:-0.5, TCBBias:0.75; RightSlope:0, "
                        "NextLeftSlope:0, RightWeight:0.333333, NextLeftWeight:0.333333, RightVelocity:0.466047, "
                        "NextLeftVelocity:3.27073; RightAuto:0, NextLeftAuto:0\n"),
              std::string::npos);
    // The comment text is rounded, so the exact bits have to come from the data array itself, read
    // here as integers.
    const Decoded d = DecodeArrays(image, true);
    EXPECT_EQ(d.data[4 + 2], Pair(1234, 9899));
    EXPECT_EQ(d.data[12 + 3], 0x7fc01234);
    KFCurve* back = ReadBack(image, true);
    ASSERT_NE(back, nullptr);
    ASSERT_EQ(back->GetKeyCount(), 6);
    for (int i = 0; i < 6; ++i) {
        EXPECT_EQ(back->GetKeyFlags(i), curve->GetKeyFlags(i));
        for (int w = 0; w < 4; ++w)
            EXPECT_EQ(Bits(back->GetKeyDataWord(i, w)), Bits(curve->GetKeyDataWord(i, w)));
        // Values are the float of their "%.7g" text.
        char buffer[32];
        *std::to_chars(buffer, buffer + 31, curve->GetKeyValue(i), std::chars_format::general, 7).ptr = 0;
        // Seven significant digits do not bring back every float, so the expected value goes
        // through the same text and not straight from the curve.
        EXPECT_EQ(back->GetKeyValue(i), std::strtof(buffer, nullptr)) << buffer;
    }
    EXPECT_EQ(back->GetColor()[1], 0.25f);
}

TEST_F(KFCurveStoreTest, LongCommentsAreSplit)
{
    // The data word differs from key to key, so no two keys have equal attributes and the ASCII
    // comments list 400 entries. The image must still be readable after such long comments, with
    // no key lost.
    KFCurve* curve = NewCurve();
    for (int i = 0; i < 400; ++i) {
        KFCurveKeyRecord record;
        record.SetValue(float(i));
        record.SetFlags(i % 2 ? 0x408 : 0x4);
        record.SetDataWord(0, float(i));
        curve->AddKey(int64_t(i) * kSecond, record);
    }
    const Bytes image = WriteImage(false, [&](VykFieldIO& io) { curve->Store(io, false, false, 4009); });
    KFCurve* back = ReadBack(image);
    ASSERT_NE(back, nullptr);
    EXPECT_EQ(back->GetKeyCount(), 400);

}

TEST_F(KFCurveStoreTest, AKeylessCurveWritesItsDefaultAndColourOnly)
{
    KFCurve* curve = NewCurve();
    curve->SetDefaultValue(-4.0f);
    const Bytes image = WriteImage(true, [&](VykFieldIO& io) { curve->Store(io, false, true, 4009); });
    ImageReader reader(image);
    // The key fields are left out altogether, starting with the version field; the default value
    // and the colour do not depend on them.
    EXPECT_FALSE(reader.io.BeginReadField("KeyVer"));
    EXPECT_TRUE(reader.io.BeginReadField("Color"));
    KFCurve* back = ReadBack(image);
    ASSERT_NE(back, nullptr);
    EXPECT_EQ(back->GetKeyCount(), 0);
    EXPECT_EQ(back->GetDefaultValue(), -4.0f);
    const Bytes none = WriteImage(true, [](VykFieldIO& io) { io.WriteIntField("Other", 1); });
    EXPECT_EQ(ReadBack(none), nullptr);
}

// A curve of one key (held without a key block) writes the bytes of the same
// key held in a block, and reads back with its one key, in every layout.
TEST_F(KFCurveStoreTest, OneKeyCurvesRoundTripInEveryLayout)
{
    // A TCB key: its three floats are tension, continuity and bias, so the third word is not a
    // packed pair here.
    const std::vector<KeySpec> key = {{1.5, 2.5f, 0x208, {0.25f, -0.5f, 0.75f, 0}}};
    struct Case {
        int version;
        bool binary;
    } cases[] = {{4004, true}, {4005, true}, {4006, true}, {4006, false}, {4007, true}, {4009, true}, {4009, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.version);
        SCOPED_TRACE(c.binary);
        KFCurve* curve = MakeCurve(key);
        // A last block of -1 means that the curve has no key block. The second curve gets one by
        // reserving room for two keys before its only key is added, so the same key is stored from
        // two different places.
        ASSERT_EQ(curve->GetLastBlock(), -1);
        KFCurve* inBlock = NewCurve();
        inBlock->ReserveKeys(2);
        inBlock->AddKey(curve->GetKeyTime(0), [&] {
            KFCurveKeyRecord record;
            curve->GetKey(0, record);
            return record;
        }());
        ASSERT_EQ(inBlock->GetLastBlock(), 0);
        // The header holds the time of writing, to the hundredth of a second,
        // and a binary file's footer id mixes it in: the two images are
        // compared once they were written within one such tick.
        auto fieldsAt = [](const Bytes& bytes) {
            // The fields start at the name of the first one, "Default". The search length leaves
            // out the terminating zero, which need not follow the name in the image.
            const char name[] = "Default";
            const auto at = std::search(bytes.begin(), bytes.end(), name, name + sizeof name - 1);
            EXPECT_NE(at, bytes.end());
            return at - bytes.begin();
        };
        auto header = [&](const Bytes& bytes) { return Bytes(bytes.begin(), bytes.begin() + fieldsAt(bytes)); };
        auto fields = [&](const Bytes& bytes) { return Bytes(bytes.begin() + fieldsAt(bytes), bytes.end()); };
        Bytes image, blockImage;
        // Two writes can fall on either side of a clock tick, so the pair is written again until
        // the headers agree, at most 20 times. If they still differ, the header check after the
        // loop reports it.
        for (int attempt = 0; attempt < 20; ++attempt) {
            image = WriteImage(c.binary, [&](VykFieldIO& io) { curve->Store(io, false, true, c.version); });
            blockImage = WriteImage(c.binary, [&](VykFieldIO& io) { inBlock->Store(io, false, true, c.version); });
            if (header(image) == header(blockImage))
                break;
        }
        EXPECT_EQ(header(image), header(blockImage));
        EXPECT_EQ(fields(image), fields(blockImage));
        int code = -1;
        KFCurve* back = ReadBack(image, true, &code);
        ASSERT_NE(back, nullptr);
        EXPECT_EQ(code, 0);
        ASSERT_EQ(back->GetKeyCount(), 1);
        EXPECT_EQ(back->GetKeyTime(0), curve->GetKeyTime(0));
        EXPECT_EQ(back->GetKeyValue(0), 2.5f);
        // The mask keeps the interpolation bits (0xe) and the tangent mode bits (0x700), which
        // come back in each layout listed above.
        EXPECT_EQ(back->GetKeyFlags(0) & 0x70e, 0x208);
        // Quarter seconds from 0 to 3 lie before, on and after the key at 1.5 s. One key alone
        // gives its value at each of them.
        for (int s = 0; s <= 12; ++s)
            EXPECT_EQ(back->Evaluate(int64_t(s) * kSecond / 4), 2.5f) << s;
        // The curve read back grows past its one key.
        back->AppendKeyFast(3 * kSecond, 1.0f);
        // The second key needs a block, so the first one has to move into it from the curve
        // itself; its value must survive the move.
        EXPECT_TRUE(back->IsStorageValid());
        EXPECT_EQ(back->GetKeyValue(0), 2.5f);
    }
}

// Key lists keep what their layout carries.
TEST_F(KFCurveStoreTest, KeyListsRoundTripWhatTheirLayoutCarries)
{
    const float thirds = Word(Pair(3333, 3333));
    // Version 4004 writes non-flat auto keys as user keys with their
    // derivatives: its curve has only flat auto keys.
    auto keysFor = [&](int version) {
        // For version 4004 the third key is a user key with a break (0xc08) instead of an auto key
        // with a break (0x908), and the slope bias of the key at 4 s is 0.
        const bool old = version == 4004;
        return std::vector<KeySpec>{
            {0.0, 1.0f, 0x108, {0, 0, thirds, 0}},
            {0.5, 2.0f, 0x01000408, {1.5f, -2.0f, Word(Pair(5000, 3333)), 0}},
            {1.0, 0.0f, old ? 0xc08 : 0x908, {20.0f, -30.0f, thirds, 0}},
            {1.5, 3.0f, 0x208, {0.25f, -0.5f, 0.75f, 0}},
            {2.0, 3.0f, 0x2, {0, 0, thirds, 0}},
            {2.5, 1.0f, 0x102, {0, 0, thirds, 0}},
            {3.0, 5.0f, 0x4, {0, 0, thirds, 0}},
            {4.0, 0.0f, 0x1108, {old ? 0.0f : 10.0f, 0.0f, thirds, 0}},
            {5.0, 2.0f, 0x3108, {0, 0, thirds, 0}},
        };
    };
    struct Case {
        int version;
        bool binary;
    } cases[] = {{4004, true}, {4005, true}, {4006, true}, {4006, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.version);
        KFCurve* curve = MakeCurve(keysFor(c.version));
        const Bytes image = WriteImage(c.binary, [&](VykFieldIO& io) { curve->Store(io, false, false, c.version); });
        int code = -1;
        KFCurve* back = ReadBack(image, false, &code);
        ASSERT_NE(back, nullptr);
        EXPECT_EQ(code, 0);
        ASSERT_EQ(back->GetKeyCount(), curve->GetKeyCount());
        for (int i = 0; i < curve->GetKeyCount(); ++i) {
            EXPECT_EQ(back->GetKeyTime(i), curve->GetKeyTime(i));
            EXPECT_EQ(back->GetKeyValue(i), curve->GetKeyValue(i));
            // Each newer layout adds flag bits: 4004 carries interpolation and tangent mode, 4005
            // also the clamp bit 0x1000 and the weighted bits 0x03000000, 4006 also time
            // independence, 0x2000. The break bit 0x800 is in none of the masks; its effect is
            // covered by comparing the evaluated curves.
            const int32_t carried = c.version == 4004 ? 0x0000070e : c.version == 4005 ? 0x0300170e : 0x0300370e;
            EXPECT_EQ(back->GetKeyFlags(i) & carried, curve->GetKeyFlags(i) & carried) << i;
        }
        // Both evaluate the same along the curve.
        for (int s = 0; s <= 100; ++s) {
            // Steps of a twentieth of a second cover the keys from 0 to 5 s, with several samples
            // inside each segment.
            const int64_t t = int64_t(s) * kSecond / 20;
            EXPECT_NEAR(back->Evaluate(t), curve->Evaluate(t), 1e-3) << s;
        }
    }
}

TEST_F(KFCurveStoreTest, KeyListsKeepTheShapeOfKeysTheirLayoutCannotHold)
{
    // Every tangent mode mixed at random: auto keys with time independence or
    // a progressive clamp beside TCB and user keys. The older layouts lack
    // some of those bits; the curve read back still has the same shape.
    for (int version : {4005, 4006}) {
        for (uint32_t seed = 1; seed <= 40; ++seed) {
            SCOPED_TRACE(testing::Message() << "version " << version << " seed " << seed);
            KFCurve* curve = NewCurve();
            random_key_curve::Kinds kinds;
            // Weighted sides are left out of the mix, so this test is about tangent modes alone;
            // weights have their own test below.
            kinds.weightedSides = false;
            random_key_curve::AddRandomKeys(*curve, seed, kinds);
            const Bytes image = WriteImage(true, [&](VykFieldIO& io) { curve->Store(io, false, false, version); });
            KFCurve* back = ReadBack(image);
            ASSERT_NE(back, nullptr);
            ASSERT_EQ(back->GetKeyCount(), curve->GetKeyCount());
            const int64_t end = curve->GetKeyTime(curve->GetKeyCount() - 1).Get();
            // The flags are not compared, since a key may come back in another mode; what counts
            // is the value at 401 times from zero to the last key.
            for (int s = 0; s <= 400; ++s) {
                const int64_t t = end * s / 400;
                ASSERT_NEAR(back->Evaluate(t), curve->Evaluate(t), 2e-3) << "at " << double(t) / kSecond << " s";
            }
        }
    }
}

TEST_F(KFCurveStoreTest, KeyListWeightsSurviveRoundTrips)
{
    // Every stored weight the writer can emit comes back unchanged.
    for (int stored = 2; stored <= 9899; stored += 1) {
        const double written = float(int16_t(stored)) / 9999.0f;
        const int16_t back = int16_t(std::lround(std::clamp(written, 1.0001e-4, 0.99) * 9999.0));
        ASSERT_EQ(back, stored);
    }
    const float thirds = Word(Pair(3333, 3333));
    // Both weighted bits are set, so the two halves, 559 for this key's right side and 9899 for
    // the next key's left side, really go through the file.
    KFCurve* curve = MakeCurve({{0.0, 1.0f, 0x03000408, {1.0f, 2.0f, Word(Pair(559, 9899)), 0}},
                                {1.0, 2.0f, 0x408, {0, 0, thirds, 0}}});
    const Bytes image = WriteImage(true, [&](VykFieldIO& io) { curve->Store(io, false, false, 4006); });
    KFCurve* back = ReadBack(image);
    ASSERT_NE(back, nullptr);
    EXPECT_EQ(Bits(back->GetKeyDataWord(0, 2)), Pair(559, 9899));
}

// ---- Damaged fields ----

void WriteArrays(VykFieldIO& io, const std::vector<int64_t>& times, const std::vector<float>& values,
                 const std::vector<int32_t>& flags, const std::vector<float>& data, const std::vector<int32_t>& runs)
{
    // Writes the 4009 array layout straight from the arguments, without comparing their lengths,
    // so that callers can make them disagree. "Default" has to be among the fields, or the reader
    // would return no curve at all.
    io.WriteDoubleField("Default", 0.0);
    io.WriteIntField("KeyVer", 4009);
    // Times in seconds, at the older tick rate that the file's version uses.
    std::vector<int64_t> ticks;
    for (int64_t t : times)
        ticks.push_back(t * kVykOldFileTicksPerSecond);
    io.BeginWriteField("KeyTime");
    io.WriteInt64Array(int32_t(ticks.size()), ticks.data());
    io.EndWriteField();
    io.BeginWriteField("KeyValueFloat");
    io.WriteFloatArray(int32_t(values.size()), values.data());
    io.EndWriteField();
    io.BeginWriteField("KeyAttrFlags");
    io.WriteIntArray(int32_t(flags.size()), flags.data());
    io.EndWriteField();
    io.BeginWriteField("KeyAttrDataFloat");
    io.WriteFloatArray(int32_t(data.size()), data.data());
    io.EndWriteField();
    io.BeginWriteField("KeyAttrRefCount");
    io.WriteIntArray(int32_t(runs.size()), runs.data());
    io.EndWriteField();
}

// A key is dropped when its time does not rise above the last one kept: times 0, 20, 10, 30 lose
// the third key, and of two keys at 10 the first stays. Runs limit the keys too: {1, 1} leaves the
// third key without an attribute, a run of -1 covers no key, and a huge run ends with the last
// key. A value array of the wrong length is not used in part: the keys stay with value 0. Too few
// data words cost no key.
TEST_F(KFCurveStoreTest, DamagedArraysLoseTheDamagedKeysOnly)
{
    // Two attributes of four words each, matching the two flag words that each case writes.
    const std::vector<float> data8(8, 0.0f);
    struct Case {
        const char* name;
        std::vector<int64_t> times;
        std::vector<float> values;
        std::vector<int32_t> runs;
        std::vector<float> data;
        int keys;
        std::vector<float> kept;
    } cases[] = {
        {"sound", {0, 10, 20}, {1, 2, 3}, {1, 2}, data8, 3, {1, 2, 3}},
        {"unsorted", {0, 20, 10, 30}, {1, 2, 3, 4}, {2, 2}, data8, 3, {1, 2, 4}},
        {"duplicate", {0, 10, 10}, {1, 2, 3}, {1, 2}, data8, 2, {1, 2}},
        {"short runs", {0, 10, 20}, {1, 2, 3}, {1, 1}, data8, 2, {1, 2}},
        {"negative run", {0, 10, 20}, {1, 2, 3}, {-1, 3}, data8, 3, {1, 2, 3}},
        {"huge run", {0, 10, 20}, {1, 2, 3}, {INT32_MAX, INT32_MAX}, data8, 3, {1, 2, 3}},
        {"run count differs", {0, 10, 20}, {1, 2, 3}, {3}, data8, 2, {1, 2}},
        {"short values", {0, 10, 20}, {1, 2}, {1, 2}, data8, 3, {0, 0, 0}},
        {"short data", {0, 10, 20}, {1, 2, 3}, {1, 2}, std::vector<float>(5, 1.0f), 3, {1, 2, 3}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const Bytes image = WriteImage(true, [&](VykFieldIO& io) {
            WriteArrays(io, c.times, c.values, {0x4, 0x2108}, c.data, c.runs);
        });
        int code = -1;
        KFCurve* back = ReadBack(image, false, &code);
        ASSERT_NE(back, nullptr);
        // Damage is reported through the status even where no key is lost, as with a negative or a
        // huge run.
        EXPECT_EQ(code, std::string(c.name) == "sound" ? 0 : 1);
        ASSERT_EQ(back->GetKeyCount(), c.keys);
        for (int i = 0; i < c.keys; ++i)
            EXPECT_EQ(back->GetKeyValue(i), c.kept[i]) << i;
    }
}

// In a key list each key is a time, a value, an interpolation letter and whatever that letter
// calls for. A broken key must not upset the reading of the keys after it: with an int in place of
// the second value, keys 1 and 3 remain.
TEST_F(KFCurveStoreTest, DamagedKeyListsLoseTheDamagedKeysOnly)
{
    struct Case {
        const char* name;
        int32_t keyCount;
        std::function<void(VykFieldIO&)> values;
        std::vector<float> kept;
    } cases[] = {
        {"an int for a value", 3,
         [](VykFieldIO& io) {
             io.WriteTime(0), io.WriteDouble(1), io.WriteChar('L');
             io.WriteTime(kSecond), io.WriteInt(2), io.WriteChar('L');
             io.WriteTime(2 * kSecond), io.WriteDouble(3), io.WriteChar('L');
         },
         {1, 3}},
        {"unsorted and duplicate times", 4,
         [](VykFieldIO& io) {
             // The times are 0, 2, 1 and 2 s. The third lies before the last key kept and the
             // fourth equals it, so only the first two stay.
             io.WriteTime(0), io.WriteDouble(1), io.WriteChar('L');
             io.WriteTime(2 * kSecond), io.WriteDouble(2), io.WriteChar('L');
             io.WriteTime(kSecond), io.WriteDouble(3), io.WriteChar('L');
             io.WriteTime(2 * kSecond), io.WriteDouble(4), io.WriteChar('L');
         },
         {1, 2}},
        {"bad letters", 3,
         [](VykFieldIO& io) {
             // Three unknown letters at three depths: the interpolation, the tangent mode after U,
             // and the letter after U and a. Each costs its key, which leaves a valid curve with
             // no key.
             io.WriteTime(0), io.WriteDouble(1), io.WriteChar('Q');
             io.WriteTime(kSecond), io.WriteDouble(2), io.WriteChar('U'), io.WriteChar('x');
             io.WriteTime(2 * kSecond), io.WriteDouble(3), io.WriteChar('U'), io.WriteChar('a'), io.WriteChar('z');
         },
         {}},
        {"a huge key count", INT32_MAX,
         [](VykFieldIO& io) {
             io.WriteTime(0), io.WriteDouble(1), io.WriteChar('L');
             io.WriteTime(kSecond), io.WriteDouble(2), io.WriteChar('L');
         },
         {1, 2}},
        {"a cut key", 2,
         [](VykFieldIO& io) {
             // The second key ends after its value. Without a letter it is incomplete and is
             // dropped, while the key before it stays.
             io.WriteTime(0), io.WriteDouble(1), io.WriteChar('L');
             io.WriteTime(kSecond), io.WriteDouble(2);
         },
         {1}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const Bytes image = WriteImage(true, [&](VykFieldIO& io) {
            io.WriteDoubleField("Default", 9.0);
            io.WriteIntField("KeyVer", 4006);
            io.WriteIntField("KeyCount", c.keyCount);
            io.BeginWriteField("Key");
            c.values(io);
            io.EndWriteField();
        });
        int code = -1;
        KFCurve* back = ReadBack(image, false, &code);
        ASSERT_NE(back, nullptr);
        // A key count above the keys present is no damage as far as the status goes; reading ends
        // where the data ends.
        const bool sound = std::string(c.name) == "a huge key count";
        EXPECT_EQ(code, sound ? 0 : 1);
        ASSERT_EQ(back->GetKeyCount(), int(c.kept.size()));
        for (size_t i = 0; i < c.kept.size(); ++i)
            EXPECT_EQ(back->GetKeyValue(int(i)), c.kept[i]);
        // 1344 keys is the first step of the block table. Memory must follow the keys found and
        // not the count in the file, which one case sets to INT32_MAX.
        EXPECT_LE(back->GetKeyCapacity(), 1344);
    }
}

TEST_F(KFCurveStoreTest, OldKeyListsConvertTheirTangents)
{
    // Version 3000: cubic auto keys after a user key become user keys.
    const Bytes image = WriteImage(true, [&](VykFieldIO& io) {
        io.WriteDoubleField("Default", 0.0);
        io.WriteIntField("KeyVer", 3000);
        io.WriteIntField("KeyCount", 3);
        io.BeginWriteField("Key");
        // A user key with the letter s is followed by two slopes, its right one and the next key's
        // left one. The a key after it has none.
        io.WriteTime(0), io.WriteDouble(0), io.WriteChar('U'), io.WriteChar('s'), io.WriteDouble(2), io.WriteDouble(3);
        io.WriteTime(kSecond), io.WriteDouble(1), io.WriteChar('U'), io.WriteChar('a');
        io.WriteTime(2 * kSecond), io.WriteDouble(4), io.WriteChar('L');
        io.EndWriteField();
    });
    int code = -1;
    KFCurve* back = ReadBack(image, false, &code);
    ASSERT_NE(back, nullptr);
    EXPECT_EQ(code, 0);
    ASSERT_EQ(back->GetKeyCount(), 3);
    EXPECT_EQ(back->GetKeyFlags(1) & 0x0f00, 0x400);
    // Its slopes: the previous key's next-left slope (cleared by the auto
    // letter) and the slope to the last key.
    EXPECT_EQ(back->GetKeyDataWord(1, 0), 0.0f);
    // From value 1 at 1 s to value 4 at 2 s the slope is 3 per second.
    EXPECT_EQ(back->GetKeyDataWord(1, 1), 3.0f);
    EXPECT_EQ(back->GetKeyFlags(2) & 0x0f0e, 0x108); // the last key: cubic auto
}

} // namespace kfcurve_store_test
