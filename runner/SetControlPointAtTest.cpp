/*
 * Times repeated writes to a single control point and returns the total for the run, not a time
 * per call, as JSON.
 */
#include "runner/SetControlPointAtTest.h"

#include "runner/TestClock.h"
#include "runner/TestResult.h"
#include "vyksdk/scene/geometry/VykGeometryBase.h"
#include "vyksdk/kernel/VykManager.h"

std::string SetControlPointAtTest(int32_t count)
{
    const int32_t iterations = count < 0 ? 10000 : count;
    VykManager* manager = VykManager::Create();

    const int64_t start = TestClock::Now();
    VykGeometryBase* geometry = VykGeometryBase::Create(manager, "");
    // Point 0 has to exist before the loop writes to it; one is enough, since each pass overwrites
    // the same index.
    geometry->InitControlPoints(1);
    for (int32_t i = 0; i < iterations; ++i)
        geometry->SetControlPointAt(VykVector4(0.0, 0.0, 0.0, 1.0), 0);
    const int64_t end = TestClock::Now();

    manager->Destroy();

    TestResult result;
    result.testName = "SetControlPointAt";
    result.result = static_cast<double>(TestClock::ElapsedMilliseconds(start, end));
    result.success = true;
    return result.ToJson();
}
