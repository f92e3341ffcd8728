// Creating and destroying node attributes and constraints, per object, with
// the number of properties each defines as a counter: the cost per defined
// property of a class is (its time - the null's) / its property count, to be
// set beside the camera's from the same run.
#include "vyksdk/scene/nodes/VykCamera.h"
#include "vyksdk/scene/nodes/VykConstraintParent.h"
#include "vyksdk/scene/nodes/VykLight.h"
#include "vyksdk/scene/nodes/VykMarker.h"
#include "vyksdk/scene/nodes/VykNull.h"
#include "vyksdk/kernel/VykManager.h"

#include <benchmark/benchmark.h>

namespace vyk_node_attribute_create_bench {

constexpr int kBatch = 1000;

using CreateFunction = VykObject* (*)(VykManager*);

int PropertyCount(const VykObject* object)
{
    int count = 0;
    for (VykProperty p = object->GetRootProperty().GetChild(); p.IsValid(); p = p.GetSibling())
        ++count;
    return count;
}

// Batches of kBatch objects created then destroyed in one manager, whose own
// creation and destruction are not timed.
void CreateAndDestroy(benchmark::State& state, CreateFunction create)
{
    VykObject* objects[kBatch];
    int properties = 0;
    for (auto _ : state) {
        state.PauseTiming();
        VykManager* manager = VykManager::Create();
        state.ResumeTiming();
        for (VykObject*& object : objects)
            object = create(manager);
        for (VykObject* object : objects)
            object->Destroy();
        state.PauseTiming();
        properties = PropertyCount(create(manager));
        manager->Destroy();
        state.ResumeTiming();
    }
    state.SetItemsProcessed(state.iterations() * kBatch);
    state.counters["properties"] = properties;
}

VykObject* Null(VykManager* manager) { return VykNull::Create(manager, ""); }
VykObject* Camera(VykManager* manager) { return VykCamera::Create(manager, ""); }
VykObject* Light(VykManager* manager) { return VykLight::Create(manager, ""); }
VykObject* Marker(VykManager* manager) { return VykMarker::Create(manager, ""); }
VykObject* ParentConstraint(VykManager* manager) { return VykConstraintParent::Create(manager, ""); }

BENCHMARK_CAPTURE(CreateAndDestroy, Null, Null)->Iterations(100);
BENCHMARK_CAPTURE(CreateAndDestroy, Camera, Camera)->Iterations(100);
BENCHMARK_CAPTURE(CreateAndDestroy, Light, Light)->Iterations(100);
BENCHMARK_CAPTURE(CreateAndDestroy, Marker, Marker)->Iterations(100);
BENCHMARK_CAPTURE(CreateAndDestroy, ParentConstraint, ParentConstraint)->Iterations(100);

} // namespace vyk_node_attribute_create_bench
