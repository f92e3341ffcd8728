// The IO option tree: building a complete tree (standard groups and the groups
// of the built-in formats' reader and writer entries, which a new manager's
// registry holds) against creating the same nodes through the property layer
// alone; looking up every path of the tree; adding and finding options in one
// group of 1,000 and of 10,000 options; applying a preset element with 1,000
// and 16,000 enumeration items.
#include "vyksdk/io/VykIOSettings.h"
#include "vyksdk/kernel/VykManager.h"

#include <benchmark/benchmark.h>
#include <libxml/parser.h>

#include <cstdio>
#include <string>
#include <vector>

namespace vyk_io_settings_bench {

struct NodeRecord
{
    int parent; // index in the list, -1 for the root
    std::string name;
    std::string label;
    VykDataType dataType;
};

void Collect(const VykProperty& node, int parent, std::vector<NodeRecord>& nodes)
{
    for (VykProperty child = node.GetChild(); child.IsValid(); child = child.GetSibling()) {
        nodes.push_back({parent, child.GetName(), child.GetLabel(false).Buffer(), child.GetPropertyDataType()});
        Collect(child, static_cast<int>(nodes.size()) - 1, nodes);
    }
}

void CollectPaths(const VykProperty& node, const std::string& path, std::vector<std::string>& paths)
{
    for (VykProperty child = node.GetChild(); child.IsValid(); child = child.GetSibling()) {
        const std::string childPath = path.empty() ? child.GetName() : path + "|" + child.GetName();
        paths.push_back(childPath);
        CollectPaths(child, childPath, paths);
    }
}

void BuildFullTree(benchmark::State& state)
{
    VykManager* manager = VykManager::Create();
    int nodes = 0;
    for (auto _ : state) {
        VykIOSettings* settings = VykIOSettings::Create(manager, "IOSRoot");
        nodes = settings->GetPropertyCount();
        settings->Destroy();
    }
    state.counters["nodes"] = nodes;
    manager->Destroy();
}
BENCHMARK(BuildFullTree)->Unit(benchmark::kMicrosecond);

// The same nodes, with the same names, labels and data types, created with
// VykProperty::CreateChild on a plain object whose page keeps a name index.
void PropertyLayerAlone(benchmark::State& state)
{
    VykManager* manager = VykManager::Create();
    VykIOSettings* model = VykIOSettings::Create(manager, "IOSRoot");
    std::vector<NodeRecord> records;
    Collect(model->GetRootProperty(), -1, records);
    model->Destroy();
    std::vector<VykProperty> made(records.size());
    for (auto _ : state) {
        VykObject* object = VykObject::Create(manager, "IOSRoot");
        const VykProperty root = object->GetRootProperty();
        root.GetHandle().BeginNameIndex();
        for (size_t i = 0; i < records.size(); ++i) {
            const NodeRecord& record = records[i];
            made[i] = VykProperty::CreateChild(record.parent < 0 ? root : made[record.parent], record.dataType,
                                               record.name.c_str(), record.label.c_str(), true);
        }
        object->Destroy();
    }
    state.counters["nodes"] = static_cast<double>(records.size());
    manager->Destroy();
}
BENCHMARK(PropertyLayerAlone)->Unit(benchmark::kMicrosecond);

void LookUpEveryPath(benchmark::State& state)
{
    VykManager* manager = VykManager::Create();
    VykIOSettings* settings = VykIOSettings::Create(manager, "IOSRoot");
    std::vector<std::string> paths;
    CollectPaths(settings->GetRootProperty(), "", paths);
    for (auto _ : state) {
        for (const std::string& path : paths)
            benchmark::DoNotOptimize(settings->FindProperty(path.c_str()));
    }
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations() * paths.size()));
    state.counters["paths"] = static_cast<double>(paths.size());
    manager->Destroy();
}
BENCHMARK(LookUpEveryPath)->Unit(benchmark::kMicrosecond);

std::vector<std::string> OptionNames(int count)
{
    std::vector<std::string> names(count);
    char name[32];
    for (int i = 0; i < count; ++i) {
        std::snprintf(name, sizeof name, "Option%05d", i);
        names[i] = name;
    }
    return names;
}

// Adds count options to one group of a fresh tree; the per-operation time is
// what the items-per-second figure shows.
void AddOptions(benchmark::State& state)
{
    const int count = static_cast<int>(state.range(0));
    const std::vector<std::string> names = OptionNames(count);
    VykManager* manager = VykManager::Create();
    const VykDataType& boolean = VykGetStandardDataType(VykStandardDataType::Bool);
    const bool value = true;
    for (auto _ : state) {
        state.PauseTiming();
        VykIOSettings* settings = VykIOSettings::Create(manager, "IOSRoot");
        const VykProperty group = settings->AddGroup(settings->FindProperty("Import"), "Big",
                                                     VykGetStandardDataType(VykStandardDataType::KString), "Big");
        state.ResumeTiming();
        for (const std::string& name : names)
            settings->AddOption(group, name.c_str(), boolean, name.c_str(), &value);
        state.PauseTiming();
        settings->Destroy();
        state.ResumeTiming();
    }
    state.SetItemsProcessed(state.iterations() * count);
    manager->Destroy();
}
BENCHMARK(AddOptions)->Arg(1000)->Arg(10000)->Unit(benchmark::kMicrosecond);

// Finds every option of a group of count options by its full path.
void FindOptions(benchmark::State& state)
{
    const int count = static_cast<int>(state.range(0));
    std::vector<std::string> paths = OptionNames(count);
    VykManager* manager = VykManager::Create();
    VykIOSettings* settings = VykIOSettings::Create(manager, "IOSRoot");
    const VykProperty group = settings->AddGroup(settings->FindProperty("Import"), "Big",
                                                 VykGetStandardDataType(VykStandardDataType::KString), "Big");
    const bool value = true;
    for (std::string& path : paths) {
        settings->AddOption(group, path.c_str(), VykGetStandardDataType(VykStandardDataType::Bool), "", &value);
        path = "Import|Big|" + path;
    }
    for (auto _ : state) {
        for (const std::string& path : paths)
            benchmark::DoNotOptimize(settings->FindProperty(path.c_str()));
    }
    state.SetItemsProcessed(state.iterations() * count);
    manager->Destroy();
}
BENCHMARK(FindOptions)->Arg(1000)->Arg(10000)->Unit(benchmark::kMicrosecond);

// The same adds and finds through the property layer alone, on a plain object
// whose page keeps a name index: how the layer underneath scales.
void PropertyLayerAddFind(benchmark::State& state)
{
    const int count = static_cast<int>(state.range(0));
    const bool find = state.range(1) != 0;
    const std::vector<std::string> names = OptionNames(count);
    VykManager* manager = VykManager::Create();
    const VykDataType& boolean = VykGetStandardDataType(VykStandardDataType::Bool);
    for (auto _ : state) {
        state.PauseTiming();
        VykObject* object = VykObject::Create(manager, "IOSRoot");
        const VykProperty root = object->GetRootProperty();
        root.GetHandle().BeginNameIndex();
        const VykProperty group = VykProperty::CreateChild(
            VykProperty::CreateChild(root, boolean, "Import", "Import"), boolean, "Big", "Big");
        if (find) {
            for (const std::string& name : names)
                VykProperty::CreateChild(group, boolean, name.c_str(), name.c_str(), true);
        }
        state.ResumeTiming();
        for (const std::string& name : names) {
            if (find)
                benchmark::DoNotOptimize(root.FindHierarchical(("Import|Big|" + name).c_str()));
            else
                VykProperty::CreateChild(group, boolean, name.c_str(), name.c_str(), true);
        }
        state.PauseTiming();
        object->Destroy();
        state.ResumeTiming();
    }
    state.SetItemsProcessed(state.iterations() * count);
    manager->Destroy();
}
BENCHMARK(PropertyLayerAddFind)->Args({1000, 0})->Args({10000, 0})->Args({1000, 1})->Args({10000, 1})
    ->Unit(benchmark::kMicrosecond);

// Applies a preset element that lists count enumeration items to a fresh
// tree's selection option (the XML is parsed once, outside the timing): the
// items are found and merged in time linear in their count.
void ReadPresetItems(benchmark::State& state)
{
    const int count = static_cast<int>(state.range(0));
    std::string xml = "<IncludeGrp><MergeMode dt=\"Enum\" v=\"1\"";
    for (int i = 0; i < count; ++i)
        xml += " enumItem_" + std::to_string(i) + "=\"Item " + std::to_string(i) + "\"";
    xml += "/></IncludeGrp>";
    xmlDoc* document = xmlReadMemory(xml.data(), static_cast<int>(xml.size()), nullptr, nullptr, XML_PARSE_HUGE);
    xmlNode* element = xmlDocGetRootElement(document);
    VykManager* manager = VykManager::Create();
    for (auto _ : state) {
        state.PauseTiming();
        VykIOSettings* settings = VykIOSettings::Create(manager, "IOSRoot");
        state.ResumeTiming();
        VykIOSettings::ReadXmlNode(manager, settings, element, settings->FindProperty("Import"));
        state.PauseTiming();
        settings->Destroy();
        state.ResumeTiming();
    }
    state.SetItemsProcessed(state.iterations() * count);
    manager->Destroy();
    xmlFreeDoc(document);
}
BENCHMARK(ReadPresetItems)->Arg(1000)->Arg(16000)->Unit(benchmark::kMicrosecond);

} // namespace vyk_io_settings_bench
