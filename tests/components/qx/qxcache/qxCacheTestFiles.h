// Channel caches written for the cache tests: a directory, a base name, the
// cache type and format, and channels of every array type sampled at given
// times with values that tell time, channel and element apart.
#pragma once

#include "components/qx/qxcache/qxCache.h"
#include "components/qx/qxcache/qxCacheDataType.h"
#include "components/qx/qxcache/qxCacheFileIffIO.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

namespace qx_cache_test {

// The value of component k of a sample at time t in channel c.
inline double Value(int32_t c, int32_t t, int32_t k)
{
    return double(t) * 0.5 + c * 1000.0 + k * 0.125;
}

inline qxString Text(const std::string& text)
{
    return qxString(text.c_str(), qxString::kUtf8);
}

// Elements of one sample of a channel type, as raw bytes.
inline std::vector<uint8_t> Sample(int32_t dataType, int32_t c, int32_t t, int32_t count)
{
    const int32_t components = dataType == qxCacheDoubleVectorArray || dataType == qxCacheFloatVectorArray ? 3 : 1;
    std::vector<uint8_t> bytes(size_t(count) * size_t(qxCacheDataTypeElementSize(dataType)));
    for (int32_t k = 0; k < count * components; ++k) {
        const double v = Value(c, t, k);
        if (dataType == qxCacheDoubleArray || dataType == qxCacheDoubleVectorArray)
            reinterpret_cast<double*>(bytes.data())[k] = v;
        else if (dataType == qxCacheInt32Array)
            reinterpret_cast<int32_t*>(bytes.data())[k] = int32_t(v * 8);
        else
            reinterpret_cast<float*>(bytes.data())[k] = float(v);
    }
    return bytes;
}

struct Layout {
    int32_t cacheType;   // 1 one file, 2 one file per frame
    const char* format;  // "mcc" or "mcx"
};

inline const std::vector<int32_t>& AllTypes()
{
    static const std::vector<int32_t> types = {qxCacheDoubleArray, qxCacheDoubleVectorArray, qxCacheInt32Array,
                                               qxCacheFloatArray, qxCacheFloatVectorArray};
    return types;
}

// Writes a cache with one channel per type in types, count elements each,
// sampled at times; returns false on any failure.
inline bool WriteCache(const std::string& directory, const std::string& base, Layout layout,
                       const std::vector<int32_t>& times, const std::vector<int32_t>& types, int32_t count,
                       int32_t timePerFrame = 250)
{
    qxCache* cache = qxCache::Create();
    cache->SetDirectory(Text(directory + "/"));
    cache->SetBaseName(Text(base));
    cache->SetCacheType(layout.cacheType);
    cache->SetTimePerFrame(timePerFrame);
    cache->SetFormat(Text(layout.format));
    cache->SetFileIO(new qxCacheFileIffIO(qxCacheFileIO::kWrite, Text(layout.format)));
    bool ok = true;
    if (layout.cacheType == qxCacheTypeOneFile) {
        ok = cache->GetFileIO()->Open(cache->GetDataFileName()) &&
             cache->GetFileIO()->WriteHeader(qxString(u"0.1"), 0, 1);
    }
    for (size_t c = 0; c < types.size(); ++c) {
        int32_t index = 0;
        ok = ok && cache->AddChannel(Text("ch" + std::to_string(c)), qxString(u"Points"), types[c], index);
    }
    for (int32_t t : times) {
        cache->BeginFrame(t);
        for (size_t c = 0; c < types.size(); ++c) {
            const std::vector<uint8_t> bytes = Sample(types[c], int32_t(c), t, count);
            ok = ok && cache->WriteChannel(int32_t(c), t, bytes.data(), count);
        }
        cache->EndFrame();
    }
    if (cache->GetFileIO()->IsOpen())
        cache->GetFileIO()->Close();
    ok = ok && cache->WriteDescription();
    cache->Release();
    return ok;
}

// Opens a cache for reading as the vertex-cache object does; null on failure.
inline qxCache* OpenCache(const std::string& directory, const std::string& base)
{
    qxCache* cache = qxCache::Create();
    if (!cache->ReadDescription(Text(base), Text(directory + "/"))) {
        cache->Release();
        return nullptr;
    }
    cache->SetFileIO(new qxCacheFileIffIO(qxCacheFileIO::kRead, cache->GetFormat()));
    if (cache->GetCacheType() == qxCacheTypeOneFile && !cache->GetFileIO()->Open(cache->GetDataFileName())) {
        cache->Release();
        return nullptr;
    }
    return cache;
}

} // namespace qx_cache_test
