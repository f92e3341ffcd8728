/*
 * Calls SetControlPointAtTest with four counts and checks the JSON it returns and that VykManager
 * holds no manager before or after.
 */
#include "runner/SetControlPointAtTest.h"

#include "tests/runner/RunnerOutputMask.h"

#include "vyksdk/kernel/VykManager.h"

#include <gtest/gtest.h>

#include <string>

namespace set_control_point_at_test_test {

TEST(SetControlPointAtTest, ReportsWholeMillisecondsForAnyCountAndLeavesNoManagerBehind)
{
    // -1 is the count TestRunner passes when a selector gives none.
    for (const int32_t count : {0, 1, 1000, -1}) {
        ASSERT_EQ(VykManager::GetManagerCount(), 0);
        const std::string json = SetControlPointAtTest(count);
        EXPECT_EQ(runner_output_mask::MaskResults(json), R"({"testName":"SetControlPointAt","result":N,"success":1})")
            << count;
        EXPECT_EQ(VykManager::GetManagerCount(), 0);
        EXPECT_EQ(VykManager::GetDefaultManager(), nullptr);
    }
}

} // namespace set_control_point_at_test_test
