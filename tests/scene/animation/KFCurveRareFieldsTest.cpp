// What few curves use lives in records made on first use: a colour other
// than white and the value EvaluateCached keeps. Curves without those
// records must read, copy and change as curves with them do.
#include "vyksdk/scene/animation/KFCurve.h"

#include "tests/support/KFCurveLeakCheck.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <vector>

namespace kfcurve_rare_fields_test {

constexpr int64_t kSecond = VykTime::kTicksPerSecond;
using Colour = std::array<float, 3>;
constexpr Colour kWhite = {1.0f, 1.0f, 1.0f};
// Three different channels reveal a swapped order, and each value is exact in a float, so the
// colours can be compared with ==.
constexpr Colour kTinted = {0.25f, 0.5f, 0.75f};

// Copies the three floats out, so the result compares as one value and does not follow later
// changes of the curve.
Colour ColourOf(const KFCurve& curve)
{
    const float* c = curve.GetColor();
    return {c[0], c[1], c[2]};
}

class KFCurveRareFieldsTest : public KFCurveLeakCheck
{
protected:
    void TearDown() override
    {
        // As the curves are destroyed before the base class's TearDown, that runs with none of
        // them left.
        for (KFCurve* curve : mCurves)
            KFCurve::Destroy(curve);
        KFCurveLeakCheck::TearDown();
    }

    // A curve of two cubic keys, tinted or not, with a value cached at half a
    // second or not.
    KFCurve* NewCurve(bool tinted, bool cached)
    {
        KFCurve* curve = KFCurve::Create();
        mCurves.push_back(curve);
        const int64_t times[] = {0, kSecond};
        const float values[] = {1.0f, 3.0f};
        EXPECT_TRUE(curve->AppendKeysFast(times, values, 2));
        if (tinted)
            curve->SetColor(kTinted[0], kTinted[1], kTinted[2]);
        // Called for its side effect: the returned value is dropped, but the curve now keeps the
        // value at half a second.
        if (cached)
            curve->EvaluateCached(kSecond / 2);
        return curve;
    }

    std::vector<KFCurve*> mCurves;
};

TEST_F(KFCurveRareFieldsTest, ColourIsWhiteUntilSetAndCopiesEitherWay)
{
    KFCurve* curve = NewCurve(false, false);
    EXPECT_EQ(ColourOf(*curve), kWhite);
    // Setting white on a curve that was never tinted must still read as white.
    curve->SetColor(1.0f, 1.0f, 1.0f);
    EXPECT_EQ(ColourOf(*curve), kWhite);
    curve->SetColor(kTinted[0], kTinted[1], kTinted[2]);
    EXPECT_EQ(ColourOf(*curve), kTinted);
    // Back to white on a curve that holds a colour of its own.
    curve->SetColor(1.0f, 1.0f, 1.0f);
    EXPECT_EQ(ColourOf(*curve), kWhite);

    // The four pairs cover a source and a destination with and without a tint. The result must
    // follow the source alone, so a white source has to clear the destination's tint.
    struct Case {
        const char* name;
        bool sourceTinted;
        bool destinationTinted;
    };
    const Case cases[] = {
        {"white over tinted", false, true},
        {"tinted over white", true, false},
        {"tinted over tinted", true, true},
        {"white over white", false, false},
    };
    for (const Case& c : cases) {
        KFCurve* source = NewCurve(c.sourceTinted, false);
        KFCurve* destination = NewCurve(c.destinationTinted, false);
        destination->CopyFrom(*source, false);
        EXPECT_EQ(ColourOf(*destination), c.sourceTinted ? kTinted : kWhite) << c.name;
        KFCurve* copy = source->Copy();
        mCurves.push_back(copy);
        EXPECT_EQ(ColourOf(*copy), ColourOf(*source)) << c.name;
    }
}

TEST_F(KFCurveRareFieldsTest, CachedValueIsKeptCopiedAndDroppedOnChange)
{
    KFCurve* fresh = NewCurve(false, false);
    EXPECT_FALSE(fresh->IsEvaluationCacheValid());
    // With nothing cached, the getters still answer: the time reads INT64_MAX and the value 0.
    EXPECT_EQ(fresh->GetCachedTime(), VykTime(INT64_MAX));
    EXPECT_EQ(fresh->GetCachedValue(), 0.0f);

    KFCurve* cached = NewCurve(false, true);
    // The expected value comes from Evaluate, not from the cache. The checks that follow also show
    // that this call leaves the cached time and value in place.
    const float half = cached->Evaluate(kSecond / 2);
    ASSERT_TRUE(cached->IsEvaluationCacheValid());
    EXPECT_EQ(cached->GetCachedTime(), VykTime(kSecond / 2));
    EXPECT_EQ(cached->GetCachedValue(), half);
    // EvaluateCached returns a double, so the float is widened and the two can be compared
    // exactly.
    EXPECT_EQ(cached->EvaluateCached(kSecond / 2), double(half));

    struct Case {
        const char* name;
        bool sourceCached;
        bool destinationCached;
    };
    // Copying from a source without a cached value must also drop the destination's: in the second
    // case the destination was valid before the copy and must not be after it.
    const Case cases[] = {
        {"cached over none", true, false},
        {"none over cached", false, true},
        {"cached over cached", true, true},
    };
    for (const Case& c : cases) {
        KFCurve* source = NewCurve(false, c.sourceCached);
        KFCurve* destination = NewCurve(false, c.destinationCached);
        destination->CopyFrom(*source);
        EXPECT_EQ(destination->IsEvaluationCacheValid(), c.sourceCached) << c.name;
        EXPECT_EQ(destination->GetCachedTime(), source->GetCachedTime()) << c.name;
        EXPECT_EQ(destination->GetCachedValue(), source->GetCachedValue()) << c.name;
    }

    // A change of the curve forgets the value.
    cached->SetPostExtrapolation(eKFCurveExtrapolationRepetition);
    EXPECT_FALSE(cached->IsEvaluationCacheValid());
    EXPECT_EQ(cached->GetCachedValue(), 0.0f);
    EXPECT_EQ(cached->EvaluateCached(kSecond / 2), double(cached->Evaluate(kSecond / 2)));
}

} // namespace kfcurve_rare_fields_test
