// Reads a channel cache whose data files are arbitrary bytes. The first byte
// chooses the layout (bit 0: one file per frame, bit 1: 64-bit "mcx"); the
// rest is the data file of a one-file cache, or the frame files at 0 and 250
// (the first half) and 500 (the second half) of a per-frame cache. The
// description is fixed: a regular "DoubleVectorArray" channel "pts" from 0
// to 500 every 250 ticks and an irregular "FloatArray" channel "w". Shared
// by the fuzz target and the seed tests.
#pragma once

#include "components/qx/qxcache/qxCache.h"
#include "components/qx/qxcache/qxCacheDataType.h"
#include "components/qx/qxcache/qxCacheFileIffIO.h"

#include "tests/support/VykTestTempFolderCore.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace qx_cache_fuzz {

// A folder of the process's own, removed with its files when the process ends.
inline std::string Folder()
{
    static const VykTestTempFolder folder("qxcachefuzz");
    return folder.Prefix();
}

inline void Put(const std::string& path, const uint8_t* bytes, size_t size)
{
    std::FILE* file = std::fopen(path.c_str(), "wb");
    if (!file)
        return;
    if (size > 0)
        std::fwrite(bytes, 1, size, file);
    std::fclose(file);
}

inline qxString Text(const std::string& text)
{
    return qxString(text.c_str(), qxString::kUtf8);
}

// The fixed description for a layout.
inline bool WriteDescription(bool perFrame, const char* format)
{
    qxCache* cache = qxCache::Create();
    cache->SetDirectory(Text(Folder()));
    cache->SetBaseName(qxString(u"fz"));
    cache->SetCacheType(perFrame ? qxCacheTypeOneFilePerFrame : qxCacheTypeOneFile);
    cache->SetFormat(Text(format));
    int32_t index = 0;
    cache->AddChannel(qxString(u"pts"), qxString(u"Points"), qxCacheDoubleVectorArray, index);
    cache->SetStartTime(0, 0);
    cache->SetEndTime(0, 500);
    cache->SetSamplingRate(0, 250);
    cache->AddChannel(qxString(u"w"), qxString(), qxCacheFloatArray, index);
    cache->SetStartTime(1, 0);
    cache->SetEndTime(1, 500);
    cache->GetChannel(1)->SetSamplingType(1);
    const bool ok = cache->WriteDescription();
    cache->Release();
    return ok;
}

inline void Run(const uint8_t* bytes, size_t size)
{
    if (size < 1)
        return;
    const bool perFrame = (bytes[0] & 1) != 0;
    const char* format = (bytes[0] & 2) ? "mcx" : "mcc";
    const char* extension = (bytes[0] & 2) ? "mcx" : "mc";
    const uint8_t* data = bytes + 1;
    const size_t length = size - 1;
    if (!WriteDescription(perFrame, format))
        return;
    if (perFrame) {
        const std::string base = Folder() + "fz";
        Put(base + "Frame0." + extension, data, length / 2);
        Put(base + "Frame1." + extension, data, length / 2);
        Put(base + "Frame2." + extension, data + length / 2, length - length / 2);
    } else {
        Put(Folder() + "fz." + extension, data, length);
    }
    for (int buffered = 0; buffered < 2; ++buffered) {
        qxCache* cache = qxCache::Create();
        if (cache->ReadDescription(qxString(u"fz"), Text(Folder()))) {
            cache->SetFileIO(new qxCacheFileIffIO(qxCacheFileIO::kRead, cache->GetFormat()));
            if (perFrame || cache->GetFileIO()->Open(cache->GetDataFileName())) {
                if (buffered)
                    cache->SetBufferedReads(true);
                cache->GetFileCount();
                for (int32_t channel = 0; channel < 2; ++channel) {
                    cache->GetSampleCount(channel);
                    for (int32_t t : {0, 250, 500, 125, 375}) {
                        int32_t count = 0;
                        if (!cache->GetSampleSizeAt(channel, t, count) || count < 0 || count > 64)
                            count = 2;
                        std::vector<double> values(size_t(count) * 3 + 1);
                        int32_t found = 0;
                        cache->ReadSample(channel, t, count, values.data(), found);
                    }
                }
            }
        }
        cache->Release();
    }
}

} // namespace qx_cache_fuzz
