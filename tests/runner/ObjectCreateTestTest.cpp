/*
 * Checks how many objects ObjectCreateTest makes, what it reports and that it leaves no manager
 * behind. The number is found without looking inside the call, from the unique ids handed out
 * between two probe objects.
 */
#include "runner/ObjectCreateTest.h"

#include "tests/runner/RunnerOutputMask.h"

#include "vyksdk/kernel/VykManager.h"
#include "vyksdk/kernel/VykObject.h"

#include <gtest/gtest.h>

#include <string>

namespace object_create_test_test {

// Unique ids come from one process-wide counter: the ids that a call uses up
// between two probe objects tell how many objects it created.
uint64_t ProbeId()
{
    VykManager* manager = VykManager::Create();
    const uint64_t id = VykObject::Create(manager, "probe")->GetUniqueID();
    manager->Destroy();
    return id;
}

uint64_t IdsUsedBy(int32_t count)
{
    const uint64_t before = ProbeId();
    ObjectCreateTest(count);
    return ProbeId() - before;
}

TEST(ObjectCreateTest, CreatesTheRequestedNumberOfObjectsOrTheDefault5000ForANegativeCount)
{
    // The difference between two probes also includes ids not used for the requested objects. A
    // call with count 0 measures that share, and taking it off leaves exactly the objects created.
    const uint64_t baseline = IdsUsedBy(0);
    const struct {
        int32_t count;
        uint64_t created;
    } cases[] = {{1, 1}, {37, 37}, {-7, 5000}, {-1, 5000}};
    for (const auto& c : cases)
        EXPECT_EQ(IdsUsedBy(c.count) - baseline, c.created) << c.count;
}

TEST(ObjectCreateTest, ReportsWholeMillisecondsAndLeavesNoManagerBehind)
{
    // Stops here if a manager is left from elsewhere, as the count after the call would then prove
    // nothing.
    ASSERT_EQ(VykManager::GetManagerCount(), 0);
    const std::string json = ObjectCreateTest(200);
    EXPECT_EQ(runner_output_mask::MaskResults(json), R"({"testName":"VykObjectCreate","result":N,"success":1})");
    EXPECT_EQ(VykManager::GetManagerCount(), 0);
    EXPECT_EQ(VykManager::GetDefaultManager(), nullptr);
}

} // namespace object_create_test_test
