// Random keys for the curve tests: a fixed seed gives the same keys every run.
#pragma once

#include "vyksdk/scene/animation/VykDefaultKeyImplementation.h"
#include "vyksdk/foundation/VykTime.h"

#include <cmath>
#include <cstdint>
#include <random>
#include <vector>

namespace random_key_curve {

// Every tangent mode a cubic key can have: auto, broken auto, clamped,
// broken clamped, time-dependent auto, progressive clamp, TCB, user, broken
// user and clamped user.
inline const std::vector<int32_t>& AllTangentModes()
{
    static const std::vector<int32_t> modes = {0x100, 0x900, 0x1100, 0x1900, 0x2100,
                                               0x6100, 0x200, 0x400, 0xc00, 0x1400};
    return modes;
}

struct Kinds {
    std::vector<int32_t> modes = AllTangentModes();
    // 0: one key in ten linear, one in ten constant, the others cubic.
    int32_t interpolation = 0;
    bool weightedSides = true;
    // Values lie in -valueRange..valueRange, user slopes in -userSlopeRange..userSlopeRange.
    float valueRange = 20.0f;
    float userSlopeRange = 30.0f;
};

// count keys into curve (anything with SetKeyFields), a key every 0.5 to 1.5
// seconds from 0. TCB keys take tension and continuity in
// the slope slots, auto keys a bias, user keys their slopes; a non-TCB key
// may have weighted sides.
template <typename Curve>
void AddRandomKeys(Curve& curve, uint32_t seed, const Kinds& kinds = Kinds(), int count = 12)
{
    std::mt19937 random(seed);
    auto uniform = [&](double low, double high) { return float(std::uniform_real_distribution<double>(low, high)(random)); };
    double time = 0.0;
    for (int k = 0; k < count; ++k) {
        const int32_t mode = kinds.modes[random() % kinds.modes.size()];
        const uint32_t pick = random() % 10;
        const int32_t interpolation = kinds.interpolation ? kinds.interpolation
                                      : pick == 0        ? int32_t(eVykKeyLinear)
                                      : pick == 1        ? int32_t(eVykKeyConstant)
                                                         : int32_t(eVykKeyCubic);
        const bool tcb = mode == 0x200;
        const float range = tcb || (mode & 0x100) ? 0.5f : kinds.userSlopeRange;
        const int32_t weighted = tcb || !kinds.weightedSides ? 0 : int32_t(random() % 4) << 24;
        curve.SetKeyFields(k, VykTime(std::llround(time * VykTime::kTicksPerSecond)), uniform(-kinds.valueRange, kinds.valueRange), interpolation,
                           mode, uniform(-range, range), uniform(-range, range), weighted, uniform(0.05, 0.9),
                           uniform(0.05, 0.9));
        time += uniform(0.5, 1.5);
    }
}

} // namespace random_key_curve
