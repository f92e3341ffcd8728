/*
 * Times one loop of object creations on a fresh manager and returns the total for the loop, not a
 * mean, as JSON.
 */
#include "runner/ObjectCreateTest.h"

#include "runner/TestClock.h"
#include "runner/TestResult.h"
#include "vyksdk/kernel/VykManager.h"
#include "vyksdk/kernel/VykObject.h"

std::string ObjectCreateTest(int32_t count)
{
    // A count of 0 is kept and times an empty loop; -1 gives 5000.
    const int32_t iterations = count < 0 ? 5000 : count;
    VykManager* manager = VykManager::Create();

    const int64_t start = TestClock::Now();
    // The manager owns the objects and destroys them with itself.
    for (int32_t i = 0; i < iterations; ++i)
        VykObject::Create(manager, "");
    const int64_t end = TestClock::Now();

    manager->Destroy();

    TestResult result;
    result.testName = "VykObjectCreate";
    result.result = static_cast<double>(TestClock::ElapsedMilliseconds(start, end));
    result.success = true;
    return result.ToJson();
}
