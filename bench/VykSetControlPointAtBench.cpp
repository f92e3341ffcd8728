// The hot path of the "SetControlPointAt" timing test: setting an existing
// control point of one geometry.
#include "vyksdk/scene/geometry/VykGeometryBase.h"
#include "vyksdk/kernel/VykManager.h"

#include <benchmark/benchmark.h>

static void SetControlPointAt(benchmark::State& state)
{
    VykManager* manager = VykManager::Create();
    VykGeometryBase* geometry = VykGeometryBase::Create(manager, "");
    geometry->InitControlPoints(1);
    for (auto _ : state) {
        geometry->SetControlPointAt(VykVector4(0.0, 0.0, 0.0, 1.0), 0);
        benchmark::ClobberMemory();
    }
    benchmark::DoNotOptimize(geometry->GetControlPoints());
    manager->Destroy();
}
BENCHMARK(SetControlPointAt);
