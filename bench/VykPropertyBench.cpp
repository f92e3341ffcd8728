// Property hot paths: lookup by name on an object page of 100 properties,
// typed get/set of a double, and connecting and disconnecting many sources.
#include "vyksdk/kernel/VykNamePool.h"
#include "vyksdk/kernel/VykCriteria.h"
#include "vyksdk/kernel/VykDataType.h"
#include "vyksdk/kernel/VykEvent.h"
#include "vyksdk/kernel/VykObject.h"
#include "vyksdk/kernel/VykProperty.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <new>
#include <vector>

namespace vyk_property_bench {

constexpr int kPropertyCount = 100;
constexpr int kSourceCount = 10000;

VykDataType* gNumber = nullptr;

// An object class with kPropertyCount double properties "P0".."P99".
class BenchObject : public VykObject
{
public:
    inline static VykClassId ClassId;

    static BenchObject* Make(const char* name)
    {
        BenchObject* object = new (VykMalloc(sizeof(BenchObject))) BenchObject(name);
        object->Construct(nullptr);
        object->SetObjectFlags(eVykObjectConstructed, true);
        return object;
    }

    VykClassId GetClassId() const override { return ClassId; }

    void DefineProperties(bool forceSet) override
    {
        char name[16];
        for (int i = 0; i < kPropertyCount; ++i) {
            std::snprintf(name, sizeof name, "P%d", i);
            VykProperty::DefineOnObject(this, *gNumber, name, static_cast<double>(i), forceSet);
        }
    }

private:
    explicit BenchObject(const char* name) : VykObject(nullptr, name) {}
};

// What a manager sets up: the name pool, a data type and the class records.
struct World {
    World()
    {
        VykNamePool::Create();
        gNumber = new VykDataType("Number", eVykDouble);
        VykClassId::Register(VykObject::ClassId, "VykObject", VykClassId(), VykObject::Allocate, nullptr, nullptr);
        VykClassId::Register(BenchObject::ClassId, "BenchObject", VykObject::ClassId, nullptr, nullptr, nullptr);
    }
    ~World()
    {
        BenchObject::ClassId.Destroy();
        VykObject::ClassId.Destroy();
        gNumber->Destroy();
        delete gNumber;
        VykQueryCache::Destroy();
        VykEventTypeRegistry::Release();
        VykNamePool::Destroy();
    }
};

void FindByName(benchmark::State& state)
{
    World world;
    BenchObject* classInstance = BenchObject::Make("first");
    BenchObject* object = BenchObject::Make("object");
    const bool indexed = state.range(0) != 0;
    if (indexed)
        object->GetRootProperty().GetHandle().BeginNameIndex();
    const char* names[] = {"P0", "P37", "P64", "P99"};
    int i = 0;
    for (auto _ : state) {
        VykProperty found = object->FindProperty(names[i++ & 3]);
        benchmark::DoNotOptimize(found);
    }
    if (indexed)
        object->GetRootProperty().GetHandle().EndNameIndex();
    object->Destroy();
    classInstance->Destroy();
}
BENCHMARK(FindByName)->ArgName("nameIndex")->Arg(0)->Arg(1);

// The same lookups on an object that holds a property of its own, so its page
// is not read through its class page alone.
void FindByNameWithOwnProperty(benchmark::State& state)
{
    World world;
    BenchObject* classInstance = BenchObject::Make("first");
    BenchObject* object = BenchObject::Make("object");
    VykProperty::Create(object->GetRootProperty(), "Own", *gNumber);
    const char* names[] = {"P0", "P37", "P64", "Own"};
    int i = 0;
    for (auto _ : state) {
        VykProperty found = object->FindProperty(names[i++ & 3]);
        benchmark::DoNotOptimize(found);
    }
    object->Destroy();
    classInstance->Destroy();
}
BENCHMARK(FindByNameWithOwnProperty);

void SetDouble(benchmark::State& state)
{
    World world;
    BenchObject* object = BenchObject::Make("object");
    VykProperty property = object->FindProperty("P50");
    double value = 0.0;
    for (auto _ : state) {
        value += 1.0;
        benchmark::DoNotOptimize(property.Set(value));
    }
    object->Destroy();
}
BENCHMARK(SetDouble);

void GetDouble(benchmark::State& state)
{
    World world;
    BenchObject* object = BenchObject::Make("object");
    VykProperty property = object->FindProperty("P50");
    property.Set(2.5);
    for (auto _ : state)
        benchmark::DoNotOptimize(property.GetDouble());
    object->Destroy();
}
BENCHMARK(GetDouble);

// Connects kSourceCount source objects to one destination per iteration
// (disconnecting, untimed, between iterations); time per connect is the
// reported time divided by kSourceCount.
void Connect10000(benchmark::State& state)
{
    World world;
    BenchObject* destination = BenchObject::Make("destination");
    std::vector<BenchObject*> sources;
    for (int i = 0; i < kSourceCount; ++i)
        sources.push_back(BenchObject::Make("source"));
    VykProperty root = destination->GetRootProperty();
    for (auto _ : state) {
        for (BenchObject* source : sources)
            root.ConnectSrcObject(source);
        state.PauseTiming();
        root.DisconnectAllSrc();
        state.ResumeTiming();
    }
    state.SetItemsProcessed(state.iterations() * kSourceCount);
    for (BenchObject* source : sources)
        source->Destroy();
    destination->Destroy();
}
BENCHMARK(Connect10000)->Unit(benchmark::kMillisecond);

void Disconnect10000(benchmark::State& state)
{
    World world;
    BenchObject* destination = BenchObject::Make("destination");
    std::vector<BenchObject*> sources;
    for (int i = 0; i < kSourceCount; ++i)
        sources.push_back(BenchObject::Make("source"));
    VykProperty root = destination->GetRootProperty();
    for (auto _ : state) {
        state.PauseTiming();
        for (BenchObject* source : sources)
            root.ConnectSrcObject(source);
        state.ResumeTiming();
        root.DisconnectAllSrc();
    }
    state.SetItemsProcessed(state.iterations() * kSourceCount);
    for (BenchObject* source : sources)
        source->Destroy();
    destination->Destroy();
}
BENCHMARK(Disconnect10000)->Unit(benchmark::kMillisecond);

// Disconnects one source from the middle of kSourceCount sources and connects
// it again (at the end), so the list keeps its length.
void DisconnectFromTheMiddle(benchmark::State& state)
{
    World world;
    BenchObject* destination = BenchObject::Make("destination");
    std::vector<BenchObject*> sources;
    for (int i = 0; i < kSourceCount; ++i)
        sources.push_back(BenchObject::Make("source"));
    VykProperty root = destination->GetRootProperty();
    for (BenchObject* source : sources)
        root.ConnectSrcObject(source);
    for (auto _ : state) {
        VykObject* middle = root.GetSrcObject(kSourceCount / 2);
        benchmark::DoNotOptimize(root.DisconnectSrcObject(middle));
        root.ConnectSrcObject(middle);
    }
    root.DisconnectAllSrc();
    for (BenchObject* source : sources)
        source->Destroy();
    destination->Destroy();
}
BENCHMARK(DisconnectFromTheMiddle)->Unit(benchmark::kMicrosecond);

} // namespace vyk_property_bench
