// Evaluating an "AddOp" binding operator over two float properties, beside a
// plain loop that finds the same two properties by path and adds them; and
// the cost of creating and destroying a Phong material and a file texture.
#include "vyksdk/scene/materials/VykBindingOperator.h"
#include "vyksdk/scene/materials/VykFileTexture.h"
#include "vyksdk/scene/materials/VykSurfacePhong.h"
#include "vyksdk/kernel/VykManager.h"

#include <benchmark/benchmark.h>

namespace vyk_binding_operator_bench {

// Times a binding operator against direct property lookups, and the making of two material
// classes. Scene sets up an object with Inputs|X = 2 and Inputs|Y = 3 and an operator whose
// entries bind those paths to the operands X and Y. Both property benchmarks build their own Scene
// before the loop, so only evaluation or lookup is timed. Its destructor destroys just the manager
// through which the object and the operator were created.
struct Scene {
    Scene()
        : manager(VykManager::Create()),
          object(VykObject::Create(manager, "shaded")),
          op(VykBindingOperator::Create(manager, "add"))
    {
        const VykDataType& floatType = VykGetStandardDataType(VykStandardDataType::Float);
        VykProperty group = VykProperty::CreateOnObject(object, VykGetStandardDataType(VykStandardDataType::Compound),
                                                        "Inputs", "");
        VykProperty::Create(group, "X", floatType).Set(2.0f);
        VykProperty::Create(group, "Y", floatType).Set(3.0f);
        op->FunctionName.Set("AddOp");
        for (const char* name : {"X", "Y"}) {
            VykBindingTableEntry& entry = op->AddNewEntry();
            entry.SetDestination(name);
            entry.SetSource(name[0] == 'X' ? "Inputs|X" : "Inputs|Y");
            entry.SetEntryType(kVykPropertyEntry, true);
        }
    }
    ~Scene() { manager->Destroy(); }

    VykManager* manager;
    VykObject* object;
    VykBindingOperator* op;
};

void EvaluateAddOperator(benchmark::State& state)
{
    Scene scene;
    for (auto _ : state) {
        // Evaluate fills in both: the type is needed again to free the value.
        int type = 0;
        void* value = nullptr;
        scene.op->Evaluate(scene.object, &type, &value);
        // The operands are floats, so the result is read as one: 2 + 3 gives 5.
        benchmark::DoNotOptimize(*static_cast<float*>(value));
        // Frees the result in every iteration, so its release is part of the measured cost.
        VykBindingOperator::FreeEvaluationResult(type, value);
    }
}

// The yardstick: the same two properties found by path and read as floats.
void AddPropertiesFoundByPath(benchmark::State& state)
{
    Scene scene;
    // Fetched once; the two path searches from it are what the loop times.
    const VykProperty& root = scene.object->GetRootProperty();
    for (auto _ : state) {
        const float x = root.FindHierarchical("Inputs|X", "|").GetFloat();
        const float y = root.FindHierarchical("Inputs|Y", "|").GetFloat();
        benchmark::DoNotOptimize(x + y);
    }
}

void CreateAndDestroyPhong(benchmark::State& state)
{
    VykManager* manager = VykManager::Create();
    // One untimed creation first, so that any work done only on the first use of the class stays
    // out of the figures.
    VykSurfacePhong::Create(manager, "class page")->Destroy();
    for (auto _ : state)
        VykSurfacePhong::Create(manager, "phong")->Destroy();
    manager->Destroy();
}

void CreateAndDestroyFileTexture(benchmark::State& state)
{
    VykManager* manager = VykManager::Create();
    // As for the Phong material, first-use work is kept out of the loop.
    VykFileTexture::Create(manager, "class page")->Destroy();
    for (auto _ : state)
        VykFileTexture::Create(manager, "texture")->Destroy();
    manager->Destroy();
}

BENCHMARK(EvaluateAddOperator);
BENCHMARK(AddPropertiesFoundByPath);
BENCHMARK(CreateAndDestroyPhong);
BENCHMARK(CreateAndDestroyFileTexture);

} // namespace vyk_binding_operator_bench
