// The sample times of a baked matrix: the key times of the curves, frames
// only inside spans that leave a straight line, holding frames at both ends
// of a step, and the bound on the frames with the sparser step it leaves.
#include "vyksdk/formats/VykFormatsStartup.h"
#include "vyksdk/scene/animation/VykAnimCurve.h"
#include "vyksdk/scene/animation/VykDefaultKeyImplementation.h"
#include "vyksdk/formats/collada/VykColladaWriterMatrixTimes.h"
#include "vyksdk/kernel/VykManager.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <limits>
#include <vector>

namespace vyk_collada_writer_matrix_times_test {

// One key of a test curve: its time in ticks, its value, and the interpolation of the span that
// starts at it.
struct Key
{
    int64_t time;
    float value;
    int interpolation;
};

struct Case
{
    const char* behaviour;
    std::vector<Key> keys;
    bool rotation;
    // How many samples may be added to the key times; the keys themselves are not charged.
    int64_t budget;
    // Left empty where the exact times are not pinned; the loop then checks only their number and
    // order.
    std::vector<int64_t> times;
    // Whether the full frame rate fits the budget, which is what Plan returns.
    bool complete;
};

class ColladaMatrixTimes : public ::testing::Test
{
protected:
    void SetUp() override { mManager = VykManager::Create(VykFormatsKernelRoles()); }
    void TearDown() override { mManager->Destroy(); }
    VykAnimCurve* Curve(const std::vector<Key>& keys)
    {
        VykAnimCurve* curve = VykAnimCurve::Create(mManager, "");
        for (size_t i = 0; i < keys.size(); ++i)
            curve->SetKeyFields(static_cast<int>(i), VykTime(keys[i].time), keys[i].value, keys[i].interpolation);
        return curve;
    }
    VykManager* mManager = nullptr;
};

// The small-budget row shows the thinning. Between 0 and 100 a step of 10 would need nine frames
// and a step of 20 four, both over the budget of 3. The expected step of 40 adds 40 and 80, and
// the last key at 100 stays.
TEST_F(ColladaMatrixTimes, SamplesOnlyWhereItMustAndWithinItsBound)
{
    const int L = eVykKeyLinear, C = eVykKeyCubic, S = eVykKeyConstant;
    // Frame period 10 ticks throughout.
    const std::vector<Case> cases = {
        {"a straight translation keeps its keys", {{0, 0, L}, {100, 5, L}}, false, 1000, {0, 100}, true},
        {"a turning rotation gets the frames between", {{0, 0, L}, {35, 5, L}}, true, 1000, {0, 10, 20, 30, 35}, true},
        {"a still rotation needs no frames", {{0, 5, L}, {35, 5, L}}, true, 1000, {0, 35}, true},
        {"a cubic span gets frames", {{-20, 0, C}, {10, 1, L}}, false, 1000, {-20, -10, 0, 10}, true},
        {"a step is held a frame after its key and a frame before the next", {{0, 0, S}, {100, 1, L}}, false, 1000,
         {0, 10, 90, 100}, true},
        {"a short step is held half way", {{0, 0, S}, {8, 1, L}}, false, 1000, {0, 4, 8}, true},
        {"an unchanged step needs no hold", {{0, 1, S}, {100, 1, L}}, false, 1000, {0, 100}, true},
        {"a spent budget leaves the keys", {{0, 0, C}, {100, 1, L}}, false, 0, {0, 100}, false},
        {"a small budget gives a sparser step", {{0, 0, C}, {100, 1, L}}, false, 3, {0, 40, 80, 100}, false},
        {"the far ends of time are counted, not walked",
         {{std::numeric_limits<int64_t>::min() / 2, 0, C}, {std::numeric_limits<int64_t>::max() / 2, 1, L}},
         false, 2, {}, false},
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(test.behaviour);
        VykColladaWriterMatrixTimes plan;
        plan.AddCurve(Curve(test.keys), test.rotation);
        int64_t budget = test.budget;
        std::vector<int64_t> times;
        int64_t step = 0;
        EXPECT_EQ(plan.Plan(10, budget, times, step), test.complete);
        if (!test.times.empty()) {
            EXPECT_EQ(times, test.times);
        } else {
            // This row has two keys and a budget of two, so four times are the most it may give.
            // Halving both limits keeps the span between the keys within int64_t, while a loop
            // over its frames would practically never end.
            EXPECT_LE(times.size(), 4u);
            EXPECT_TRUE(std::is_sorted(times.begin(), times.end()));
        }
        EXPECT_GE(budget, 0);
        // The budget passed in is reduced by exactly the samples added. The turning rotation has
        // two keys and five times, so it spends three.
        EXPECT_EQ(test.budget - budget, static_cast<int64_t>(times.size() - test.keys.size()));
        if (test.complete) {
            // A complete plan keeps the frame period as its step; the sparser steps are visible
            // only through the times.
            EXPECT_EQ(step, 10);
        }
    }
}

// The curves have keys at 0 and 50, and at 20, 50 and 70. The union is sorted and holds the shared
// 50 once, and straight spans without rotation add no frames.
TEST_F(ColladaMatrixTimes, JoinsTheKeyTimesOfEveryCurve)
{
    VykColladaWriterMatrixTimes plan;
    plan.AddCurve(Curve({{0, 0, eVykKeyLinear}, {50, 1, eVykKeyLinear}}), false);
    plan.AddCurve(Curve({{20, 0, eVykKeyLinear}, {50, 1, eVykKeyLinear}, {70, 3, eVykKeyLinear}}), false);
    int64_t budget = VykColladaWriterMatrixTimes::kMaxDocumentSamples;
    std::vector<int64_t> times;
    int64_t step = 0;
    EXPECT_TRUE(plan.Plan(10, budget, times, step));
    EXPECT_EQ(times, (std::vector<int64_t>{0, 20, 50, 70}));
}

} // namespace vyk_collada_writer_matrix_times_test
