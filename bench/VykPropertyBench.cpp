// Property hot paths: lookup by name on an object page of 100 properties,
// typed get/set of a double, first writes of inherited values, the making of
// a dynamic text property, and connecting and disconnecting many sources.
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
VykDataType* gChoice = nullptr;
VykDataType* gText = nullptr;

// An object class with kPropertyCount double properties "P0".."P99" (Pi
// holding i), then an enum "Choice" (0) and a text "Title" ("untitled").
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
        VykProperty::DefineOnObject(this, *gChoice, "Choice", int32_t{0}, forceSet);
        VykProperty::DefineOnObject(this, *gText, "Title", "untitled", forceSet);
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
        gChoice = new VykDataType("Enum", eVykEnum);
        gText = new VykDataType("KString", eVykString);
        VykClassId::Register(VykObject::ClassId, "VykObject", VykClassId(), VykObject::Allocate, nullptr, nullptr);
        VykClassId::Register(BenchObject::ClassId, "BenchObject", VykObject::ClassId, nullptr, nullptr, nullptr);
    }
    ~World()
    {
        BenchObject::ClassId.Destroy();
        VykObject::ClassId.Destroy();
        for (VykDataType* type : {gNumber, gChoice, gText}) {
            type->Destroy();
            delete type;
        }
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

// A property of an object that reads its class's value, written with a value
// of its own (its first write) and then back to the class value (which drops
// the object's copy), per iteration: a double, an int into an enum, a text.
void FirstWriteAndBack(benchmark::State& state)
{
    World world;
    BenchObject* classInstance = BenchObject::Make("first");
    BenchObject* object = BenchObject::Make("object");
    VykProperty number = object->FindProperty("P50");
    VykProperty choice = object->FindProperty("Choice");
    VykProperty title = object->FindProperty("Title");
    const int kind = static_cast<int>(state.range(0));
    for (auto _ : state) {
        if (kind == 0) {
            number.Set(99.0);
            number.Set(50.0);
        } else if (kind == 1) {
            choice.SetInt(2);
            choice.SetInt(0);
        } else {
            title.Set("named");
            title.Set("untitled");
        }
    }
    object->Destroy();
    classInstance->Destroy();
}
BENCHMARK(FirstWriteAndBack)->ArgName("double_enum_text")->Arg(0)->Arg(1)->Arg(2);

// A dynamic text property as a reader makes one per object: looked up by
// name, made with an empty label, given its text, then removed again.
void DynamicTextProperty(benchmark::State& state)
{
    World world;
    BenchObject* classInstance = BenchObject::Make("first");
    BenchObject* object = BenchObject::Make("object");
    for (auto _ : state) {
        VykProperty property = VykProperty::CreateOnObject(object, *gText, "Id", "");
        property.Set("node-17", false);
        property.Destroy();
    }
    object->Destroy();
    classInstance->Destroy();
}
BENCHMARK(DynamicTextProperty);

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
