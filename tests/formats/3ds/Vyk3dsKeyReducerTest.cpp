// The 3DS reader's key reduction never moves a curve by more than its
// precision, between the keys as much as at them.
#include "vyksdk/formats/3ds/Vyk3dsKeyReducer.h"

#include "vyksdk/formats/VykFormatsStartup.h"
#include "vyksdk/kernel/VykManager.h"
#include "vyksdk/scene/animation/KFCurve.h"
#include "vyksdk/scene/animation/VykAnimCurve.h"
#include "vyksdk/scene/document/VykScene.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <random>

namespace vyk_3ds_key_reducer_test {

// Checks the key reducer by measuring how far a reduced curve strays from a copy taken beforehand.
// Curve builds TCB keys at frame times given by Frame, the test copies the result, reduces the
// original in place and passes both to LargestMiss, which samples them between the keys as well as
// at them. One test runs many random curves at two precisions, the other requires that a smooth,
// densely keyed curve really loses keys.
VykTime Frame(int64_t frame)
{
    VykTime time;
    time.SetTime(0, 0, 0, frame, 0, VykTimeMode::Frames30);
    return time;
}

class Vyk3dsKeyReducerTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        mManager = VykManager::Create(VykFormatsKernelRoles());
        mScene = VykScene::Create(mManager, "scene");
    }
    void TearDown() override { mManager->Destroy(); }

    // TCB keys at increasing frames, as the reader makes them from a track.
    VykAnimCurve* Curve(const std::vector<std::pair<int64_t, float>>& keys, std::mt19937* tcb = nullptr)
    {
        VykAnimCurve* curve = VykAnimCurve::Create(static_cast<VykObject*>(mScene), "");
        std::uniform_real_distribution<float> parameter(-1.0f, 1.0f);
        curve->BeginKeyChanges();
        for (size_t k = 0; k < keys.size(); ++k) {
            // The three numbers are drawn in separate initialisers, which run in the order t, c,
            // b. Drawn as call arguments, their order would be up to the compiler and a seed would
            // not repeat the same curve.
            const float t = tcb ? parameter(*tcb) : 0.0f, c = tcb ? parameter(*tcb) : 0.0f,
                        b = tcb ? parameter(*tcb) : 0.0f;
            curve->SetKeyTCB(int(k), Frame(keys[k].first), keys[k].second, t, c, b);
        }
        curve->EndKeyChanges();
        return curve;
    }

    // The largest difference of the two curves over the source's keys,
    // sampled a hundred times per frame.
    static double LargestMiss(KFCurve& source, VykAnimCurve& reduced)
    {
        const int64_t first = source.GetKeyTime(0).GetFrameCount(VykTimeMode::Frames30);
        const int64_t last = source.GetKeyTime(source.GetKeyCount() - 1).GetFrameCount(VykTimeMode::Frames30);
        // One frame in ticks. The loop steps by a hundredth of it and includes the last key's
        // time.
        const int64_t perFrame = Frame(1).Get();
        double worst = 0.0;
        for (int64_t ticks = Frame(first).Get(); ticks <= Frame(last).Get(); ticks += perFrame / 100)
            worst = std::max(worst, std::fabs(double(source.Evaluate(VykTime(ticks))) -
                                              double(reduced.Evaluate(VykTime(ticks)))));
        return worst;
    }

    VykManager* mManager = nullptr;
    VykScene* mScene = nullptr;
};

TEST_F(Vyk3dsKeyReducerTest, RandomCurvesStayWithinThePrecisionEverywhere)
{
    // The fixed seed makes a failing trial repeatable. Keys and TCB parameters draw from this one
    // generator, so an added draw changes every later curve.
    std::mt19937 random(20261216);
    std::uniform_int_distribution<int> gap(1, 12), count(2, 40);
    std::uniform_real_distribution<float> value(-60.0f, 60.0f);
    for (const double precision : {1.0, 0.1}) {
        for (int trial = 0; trial < 150; ++trial) {
            std::vector<std::pair<int64_t, float>> keys;
            // The first key falls on frame 0 to 11. Later gaps are at least 1, which keeps the
            // frames strictly increasing.
            int64_t frame = gap(random) - 1;
            for (int k = count(random); k > 0; --k, frame += gap(random))
                keys.emplace_back(frame, value(random));
            VykAnimCurve* curve = Curve(keys, &random);
            KFCurve source;
            // The copy must come before the reduction, which changes the curve itself.
            source.CopyFrom(*curve->GetKFCurve(), true);
            VykAnimCurve* curves[] = {curve};
            Vyk3dsReduceKeys(curves, 1, precision);
            // The small factor leaves room for rounding in the evaluation: at precision 0.1 a miss
            // of up to 0.1001 passes.
            EXPECT_LE(LargestMiss(source, *curve), precision * (1.0 + 1e-3))
                << "precision " << precision << ", trial " << trial << ", " << keys.size() << " keys";
            curve->Destroy();
        }
    }
}

// A smooth motion keyed on every frame needs far fewer keys: the reduction
// still reduces.
TEST_F(Vyk3dsKeyReducerTest, ASmoothCurveKeyedPerFrameLosesMostKeys)
{
    std::vector<std::pair<int64_t, float>> keys;
    for (int64_t frame = 0; frame <= 120; ++frame)
        keys.emplace_back(frame, float(40.0 * std::sin(double(frame) / 20.0)));
    VykAnimCurve* curve = Curve(keys);
    KFCurve source;
    source.CopyFrom(*curve->GetKFCurve(), true);
    VykAnimCurve* curves[] = {curve};
    Vyk3dsReduceKeys(curves, 1, 1.0);
    // The 121 keys trace nearly one full sine wave of height 40, since its period is about 126
    // frames. Fewer than 30 may remain.
    EXPECT_LT(curve->GetKeyCount(), 30);
    EXPECT_LE(LargestMiss(source, *curve), 1.0 + 1e-3);
}

} // namespace vyk_3ds_key_reducer_test
