// Shared by the reader benchmarks: one reader imports a file into a fresh
// scene per iteration; the scene's destruction stays outside the timing.
#pragma once
#include "vyksdk/io/VykIOSettings.h"
#include "vyksdk/foundation/VykStatus.h"
#include "vyksdk/scene/document/VykScene.h"
#include "vyksdk/kernel/VykManager.h"

#include <benchmark/benchmark.h>

template <typename Reader>
void VykBenchReaderImport(benchmark::State& state, const char* path)
{
    VykManager* manager = VykManager::Create();
    VykIOSettings* settings = VykIOSettings::Create(manager, "IOSRoot");
    for (auto _ : state) {
        VykScene* scene = VykScene::Create(manager, "scene");
        VykStatus status;
        Reader reader(manager, 0, &status);
        reader.SetSettings(settings);
        if (!(reader.FileOpen(path) && reader.Read(scene)))
            state.SkipWithError("import failed");
        benchmark::DoNotOptimize(scene);
        state.PauseTiming();
        scene->Destroy();
        state.ResumeTiming();
    }
    manager->Destroy();
}
