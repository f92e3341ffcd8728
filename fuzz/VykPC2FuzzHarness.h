// Reads a PC2 point cache made of arbitrary bytes: the header check, every
// sample (at most 64) by the file and through a vertex cache, the buffer
// form and the conversion into a multi-channel cache. Shared by the fuzz
// target and the seed tests.
#pragma once

#include "vyksdk/foundation/VykTime.h"
#include "vyksdk/scene/geometry/VykCache.h"
#include "vyksdk/scene/geometry/VykPC2File.h"
#include "vyksdk/kernel/VykManager.h"
#include "vyksdk/scene/document/VykSceneStartup.h"

#include "tests/support/VykTestTempFolderCore.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace vyk_pc2_fuzz {

// A folder of the process's own, removed with its files when the process ends.
inline std::string Folder()
{
    static const VykTestTempFolder folder("vykpc2fuzz");
    return folder.Prefix();
}

inline void Run(const uint8_t* bytes, size_t size)
{
    const std::string path = Folder() + "in.pc2";
    std::FILE* out = std::fopen(path.c_str(), "wb");
    if (!out)
        return;
    if (size > 0)
        std::fwrite(bytes, 1, size, out);
    std::fclose(out);
    {
        VykPC2File file;
        if (file.Open(path.c_str(), false)) {
            // The first sample is known to be in the file, so this is bounded by it.
            int32_t points = file.GetPointCount();
            std::vector<float> values(size_t(points) * 3);
            for (int32_t s = 0; s < file.GetSampleCount() && s < 64; ++s)
                file.ReadSample(s, values.data(), points);
        }
    }
    VykManager* manager = VykManager::Create(VykSceneKernelRoles());
    VykCache* cache = VykCache::Create(manager, "c");
    cache->SetCacheFileFormat(VykCache::ePC2);
    cache->SetCacheFileName("in.pc2", path.c_str());
    if (cache->OpenFileForRead()) {
        const unsigned points = cache->GetValueCount() / 3;
        std::vector<double> values(size_t(points) * 3);
        for (unsigned s = 0; s < cache->GetSampleCount() && s < 64; ++s)
            cache->Read(s, values.data(), points);
        float* buffer = nullptr;
        unsigned count = 0;
        cache->Read(&buffer, count, VykTime(0), 0);
        cache->CloseFile();
        if (size < 2048)
            cache->ConvertFromPC2ToMC(0, 24.0, 0);
    }
    manager->Destroy();
}

} // namespace vyk_pc2_fuzz
