// Properties every key curve keeps through editing and filtering, checked on
// random curves (fixed seeds) of every tangent mode and interpolation.
#include "tests/scene/animation/KFCurveReference.h"
#include "tests/scene/animation/RandomKeyCurve.h"
#include "vyksdk/scene/animation/KFCurve.h"
#include "vyksdk/scene/animation/VykAnimCurve.h"
#include "vyksdk/scene/animation/VykAnimCurveNode.h"
#include "vyksdk/scene/animation/VykAnimEvaluator.h"
#include "vyksdk/scene/animation/VykAnimLayer.h"
#include "vyksdk/scene/animation/VykAnimStack.h"
#include "vyksdk/scene/animation/filters/VykAnimCurveFilterGimbleKiller.h"
#include "vyksdk/scene/animation/filters/VykAnimCurveFilterScale.h"
#include "vyksdk/scene/animation/filters/VykAnimCurveFilterUnroll.h"
#include "vyksdk/scene/document/VykScene.h"
#include "vyksdk/kernel/VykDataType.h"
#include "vyksdk/kernel/VykManager.h"
#include "vyksdk/kernel/VykPropertyValue.h"
#include "vyksdk/scene/document/VykSceneStartup.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <memory>
#include <random>
#include <vector>

namespace key_curve_properties_test {

constexpr int64_t kSecond = VykTime::kTicksPerSecond;

// One kind of random curve, and how near (relative to the curve's largest
// value) a property holds on it: single-precision rounding, except where
// weights are stored in steps of 1/9999.
struct Kind {
    const char* name;
    random_key_curve::Kinds kinds;
    double tolerance;
};

// The ranges bound the random key values and user slopes. The rotation tests pass 2 for both to
// keep steps between keys small.
std::vector<Kind> Kinds(float valueRange = 20.0f, float userSlopeRange = 30.0f)
{
    auto kinds = [&](std::vector<int32_t> modes, int32_t interpolation, bool weighted) {
        random_key_curve::Kinds k;
        k.modes = std::move(modes);
        k.interpolation = interpolation;
        k.weightedSides = weighted;
        k.valueRange = valueRange;
        k.userSlopeRange = userSlopeRange;
        return k;
    };
    // An interpolation of 0 leaves the choice to the generator, which mixes linear, constant and
    // cubic keys. The tolerance is multiplied by the curve's largest value: at 20, an unweighted
    // kind may be off by 2e-4 and a weighted one by 0.04. A new row runs in every test below.
    return {
        {"auto", kinds({0x100}, eVykKeyCubic, false), 1e-5},
        {"broken auto", kinds({0x900}, eVykKeyCubic, false), 1e-5},
        {"clamped auto", kinds({0x1100, 0x1900}, eVykKeyCubic, false), 1e-5},
        {"progressive clamp", kinds({0x6100}, eVykKeyCubic, false), 1e-5},
        {"TCB", kinds({0x200}, eVykKeyCubic, false), 1e-5},
        {"user", kinds({0x400}, eVykKeyCubic, false), 1e-5},
        {"broken and clamped user", kinds({0xc00, 0x1400}, eVykKeyCubic, false), 1e-5},
        {"weighted user", kinds({0x400, 0xc00}, eVykKeyCubic, true), 2e-3},
        {"linear", kinds({0}, eVykKeyLinear, false), 1e-5},
        {"constant", kinds({0}, eVykKeyConstant, false), 1e-5},
        {"constant next", kinds({0x100}, eVykKeyConstant, false), 1e-5},
        {"every mode mixed", kinds(random_key_curve::AllTangentModes(), 0, false), 1e-5},
        {"every mode mixed, weighted", kinds(random_key_curve::AllTangentModes(), 0, true), 2e-3},
    };
}

// With the 13 kinds this gives 156 rounds for each test that uses it. A failure trace names kind
// and seed, which is enough to rebuild the same curve.
constexpr uint32_t kSeeds = 12;

// Times from a second before the first key to a second after the last.
std::vector<int64_t> SampleTimes(int64_t first, int64_t last)
{
    std::vector<int64_t> times;
    // Multiplying before dividing puts the ends exactly on target: i = 0 gives first - kSecond and
    // i = 400 gives last + kSecond. The times beyond the keys bring extrapolation into the checks.
    for (int i = 0; i <= 400; ++i)
        times.push_back(first - kSecond + (last - first + 2 * kSecond) * i / 400);
    return times;
}

using CurvePointer = std::unique_ptr<KFCurve, void (*)(KFCurve*)>;

// Holds a manager and a scene for each test. Curves made by RandomCurve live in that scene, and
// the tests destroy them at the end of a round so that they do not pile up.
class KeyCurveProperties : public ::testing::Test
{
protected:
    void SetUp() override
    {
        mManager = VykManager::Create(VykSceneKernelRoles());
        mScene = VykScene::Create(mManager, "scene");
    }
    // Destroys whichever manager is current, since the baking test replaces it many times during
    // its run.
    void TearDown() override { mManager->Destroy(); }

    VykAnimCurve* RandomCurve(uint32_t seed, const random_key_curve::Kinds& kinds)
    {
        VykAnimCurve* curve = VykAnimCurve::Create(static_cast<VykObject*>(mScene), "");
        random_key_curve::AddRandomKeys(*curve, seed, kinds);
        return curve;
    }

    // The largest value of the curves' keys, at least 1: the scale of a curve's rounding.
    static double Scale(VykAnimCurve* const* curves, int count)
    {
        // Starting at 1 keeps the allowed error from shrinking towards zero on curves with tiny
        // values: a largest value of 0.3 still gives a scale of 1.
        double scale = 1.0;
        for (int c = 0; c < count; ++c) {
            for (int k = 0; k < curves[c]->GetKeyCount(); ++k)
                scale = std::max(scale, double(std::fabs(curves[c]->GetKeyValue(k))));
        }
        return scale;
    }

    // Runs filter on random rotation curves that need no fixing.
    void ExpectRotationsKept(const std::function<bool(VykAnimCurve**)>& filter);

    VykManager* mManager = nullptr;
    VykScene* mScene = nullptr;
};

TEST_F(KeyCurveProperties, InsertingKeysKeepsTheCurveEverywhere)
{
    for (const Kind& kind : Kinds()) {
        for (uint32_t seed = 1; seed <= kSeeds; ++seed) {
            SCOPED_TRACE(testing::Message() << kind.name << ", seed " << seed);
            const CurvePointer curve(KFCurve::Create(), &KFCurve::Destroy);
            random_key_curve::AddRandomKeys(*curve, seed, kind.kinds);
            // Copied before any insertion, because the expected values must come from the original
            // keys.
            const CurvePointer original(curve->Copy(), &KFCurve::Destroy);
            // Read before the insertions too, since new keys may land up to a second outside and
            // become the first or last key.
            const int64_t first = curve->GetKeyTime(0).Get(), last = curve->GetKeyTime(curve->GetKeyCount() - 1).Get();
            // Keys at random times inside and beyond the keys, and at a key.
            std::mt19937 random(seed);
            std::uniform_int_distribution<int64_t> anywhere(first - kSecond, last + kSecond);
            for (int n = 0; n < 24; ++n)
                curve->InsertKey(VykTime(anywhere(random)));
            // Index 3 is whichever key stands fourth after the random insertions. Inserting at its
            // own time covers the case where a key is already there.
            curve->InsertKey(curve->GetKeyTime(3));
            // Storage is checked before evaluation, so a broken key layout is reported as such and
            // not as a wrong value.
            ASSERT_TRUE(curve->IsStorageValid());
            double scale = 1.0;
            for (int k = 0; k < original->GetKeyCount(); ++k)
                scale = std::max(scale, double(std::fabs(original->GetKeyValue(k))));
            for (const int64_t t : SampleTimes(first, last)) {
                // The expected value comes from the reference evaluation of the untouched copy, so
                // the test does not merely compare Evaluate with itself.
                const double expected = kfcurve_reference::Value(*original, t);
                ASSERT_NEAR(curve->Evaluate(VykTime(t)), expected, kind.tolerance * scale)
                    << double(t) / kSecond << " s";
            }
        }
    }
}

TEST_F(KeyCurveProperties, ScalingTwiceByMinusOneRestoresTheCurve)
{
    for (const Kind& kind : Kinds()) {
        for (uint32_t seed = 1; seed <= kSeeds; ++seed) {
            SCOPED_TRACE(testing::Message() << kind.name << ", seed " << seed);
            VykAnimCurve* curve = RandomCurve(seed, kind.kinds);
            const std::vector<int64_t> times =
                SampleTimes(curve->GetKeyTime(0).Get(), curve->GetKeyTime(curve->GetKeyCount() - 1).Get());
            std::vector<float> before;
            // Kept as float, the type that Evaluate is compared in below, so no conversion can
            // blur the exact comparison.
            for (const int64_t t : times)
                before.push_back(curve->Evaluate(VykTime(t)));
            VykAnimCurveFilterScale filter;
            // Negating a float changes its sign and loses no digits, so two passes must give back
            // identical values. That is why the check below is ASSERT_EQ with no tolerance; a
            // factor such as 0.1 would not allow it.
            filter.SetScale(-1.0);
            ASSERT_TRUE(filter.Apply(curve, nullptr));
            ASSERT_TRUE(filter.Apply(curve, nullptr));
            for (size_t i = 0; i < times.size(); ++i)
                ASSERT_EQ(curve->Evaluate(VykTime(times[i])), before[i]) << double(times[i]) / kSecond << " s";
            curve->Destroy();
        }
    }
}

// Rotation curves of a few degrees whose keys fall at different times on
// each axis: nothing to unroll and no step large enough for the gimbal
// killer, so only the key synchronisation has something to do, and the
// curves must evaluate as before.
void KeyCurveProperties::ExpectRotationsKept(const std::function<bool(VykAnimCurve**)>& filter)
{
    // Values stay within -2 to 2, so two keys differ by at most 4 degrees, far from a half turn.
    for (const Kind& kind : Kinds(2.0f, 2.0f)) {
        for (uint32_t seed = 1; seed <= kSeeds; ++seed) {
            SCOPED_TRACE(testing::Message() << kind.name << ", seed " << seed);
            VykAnimCurve* curves[3];
            int64_t first = INT64_MAX, last = INT64_MIN;
            for (int c = 0; c < 3; ++c) {
                // Seed 1 uses 3, 4 and 5, seed 2 uses 6, 7 and 8, so no two axes share a random
                // sequence and their later keys fall at different times.
                curves[c] = RandomCurve(seed * 3 + uint32_t(c), kind.kinds);
                first = std::min(first, curves[c]->GetKeyTime(0).Get());
                last = std::max(last, curves[c]->GetKeyTime(curves[c]->GetKeyCount() - 1).Get());
            }
            // One list of times serves the three axes and reaches a second past the latest key, so
            // an axis that ends earlier is also checked well beyond its own last key.
            const std::vector<int64_t> times = SampleTimes(first, last);
            std::vector<float> before[3];
            for (int c = 0; c < 3; ++c) {
                for (const int64_t t : times)
                    before[c].push_back(curves[c]->Evaluate(VykTime(t)));
            }
            // Taken before the filter runs, so that keys it adds or changes cannot widen the
            // tolerance.
            const double scale = Scale(curves, 3);
            // A failed ASSERT leaves this helper at once, and the remaining kinds and seeds are
            // then not tried.
            ASSERT_TRUE(filter(curves));
            for (int c = 0; c < 3; ++c) {
                for (size_t i = 0; i < times.size(); ++i)
                    ASSERT_NEAR(curves[c]->Evaluate(VykTime(times[i])), before[c][i], kind.tolerance * scale)
                        << "axis " << c << " at " << double(times[i]) / kSecond << " s";
                curves[c]->Destroy();
            }
        }
    }
}

TEST_F(KeyCurveProperties, UnrollWithNothingToUnrollKeepsTheCurves)
{
    ExpectRotationsKept([](VykAnimCurve** curves) {
        // A new filter in each round starts from its default settings, with nothing carried over
        // from the curves before.
        VykAnimCurveFilterUnroll unroll;
        return unroll.Apply(curves, 3, nullptr);
    });
}

TEST_F(KeyCurveProperties, GimbalKillerWithNothingToFixKeepsTheCurves)
{
    ExpectRotationsKept([](VykAnimCurve** curves) {
        // The three axes go in together, because a rotation can only be judged from all of them.
        VykAnimCurveFilterGimbleKiller killer;
        return killer.Apply(curves, 3, nullptr);
    });
}

TEST_F(KeyCurveProperties, BakedLayersEvaluateAsBeforeAtTheSamples)
{
    // An eighth of a second is used both for baking and for reading back, so the comparison falls
    // on the baked samples. Nothing is claimed about the times between them.
    constexpr int64_t kStep = kSecond / 8;
    for (const Kind& kind : Kinds()) {
        for (uint32_t seed = 1; seed <= 4; ++seed) {
            SCOPED_TRACE(testing::Message() << kind.name << ", seed " << seed);
            // Each round gets a new manager and scene, so no stack, layer or property is left from
            // the last one. SetUp renews both members; the evaluator and other pointers must be
            // fetched again after it.
            mManager->Destroy();
            SetUp();
            VykAnimEvaluator* evaluator = mScene->GetAnimationEvaluator();
            VykAnimStack* stack = VykAnimStack::Create(static_cast<VykObject*>(mScene), "take");
            VykAnimLayer* layers[2] = {VykAnimLayer::Create(static_cast<VykObject*>(stack), "base"),
                                       VykAnimLayer::Create(static_cast<VykObject*>(stack), "upper")};
            // With a weight of 60 on the upper layer, baking has to take layer weights into
            // account to keep the result.
            layers[1]->Weight.Set(60.0);
            VykObject* holder = VykObject::Create(static_cast<VykObject*>(mScene), "holder");
            VykProperty value =
                VykProperty::CreateOnObject(holder, VykGetStandardDataType(VykStandardDataType::Number), "value");
            // Set before the layers are asked for curve nodes on this property.
            value.ModifyFlag(eVykPropertyAnimatable, true);
            int64_t last = 0;
            for (int l = 0; l < 2; ++l) {
                VykAnimCurveNode* node = layers[l]->CreateCurveNode(value);
                ASSERT_NE(node, nullptr);
                VykAnimCurve* curve = node->CreateCurve(node->GetName(), 0);
                // Seed 1 gives the layers 2 and 3, seed 2 gives them 4 and 5, so the two layers
                // carry different curves with keys at different times.
                random_key_curve::AddRandomKeys(*curve, seed * 2 + uint32_t(l), kind.kinds);
                last = std::max(last, curve->GetKeyTime(curve->GetKeyCount() - 1).Get());
            }
            // The stack is made current before the first evaluation, so both readings are taken
            // with it in place.
            mScene->SetCurrentAnimationStack(stack);
            auto evaluate = [&] {
                // The same evaluator serves before and after baking. Resetting it keeps the second
                // reading from resting on results of the first.
                evaluator->Reset();
                std::vector<double> values;
                // The last key rarely falls on the step. If it is at 10.3 s, the final sample is
                // at 10.25 s, which makes 83 values.
                for (int64_t t = 0; t <= last; t += kStep) {
                    double v = 0.0;
                    // EXPECT is needed here because ASSERT macros return without a value, and this
                    // lambda returns a vector.
                    EXPECT_TRUE(evaluator->GetPropertyValue(value, VykTime(t), true)->Get(&v, eVykDouble));
                    values.push_back(v);
                }
                return values;
            };
            const std::vector<double> before = evaluate();
            // The range and step match those of evaluate, so sample i before and after belongs to
            // the same time.
            ASSERT_TRUE(stack->BakeLayers(evaluator, VykTime(0), VykTime(last), VykTime(kStep)));
            const std::vector<double> after = evaluate();
            ASSERT_EQ(after.size(), before.size());
            // The error allowed is relative above 1: a value of 20 may move by 2e-5, and a value
            // near zero by 1e-6.
            for (size_t i = 0; i < before.size(); ++i)
                ASSERT_NEAR(after[i], before[i], 1e-6 * std::max(1.0, std::fabs(before[i]))) << double(i) / 8 << " s";
        }
    }
}

} // namespace key_curve_properties_test
