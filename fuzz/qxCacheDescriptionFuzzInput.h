// One fuzz input for the cache description reader: the bytes are read as a
// description and every accessor is asked for every channel and extra. Shared
// by the fuzz target and the test that runs its seeds.
#pragma once

#include "components/qx/qxcache/qxCacheDescription.h"

#include <cstddef>
#include <cstdint>

// Whether the bytes read as a description.
inline bool qxFuzzCacheDescriptionInput(const uint8_t* data, size_t size)
{
    qxCacheDescription description(qxString(u"fuzz.xml"));
    const bool read = description.readBytes(reinterpret_cast<const char*>(data), size);
    qxString text;
    int32_t type = 0;
    for (int32_t i = -1; i <= description.channelCount(); ++i) {
        description.channelName(i, text);
        description.channelType(i, type);
        description.channelInterpretation(i, text);
        description.samplingType(i);
        description.samplingRate(i);
        description.channelStartTime(i);
        description.channelEndTime(i);
        text.GetUtf8();
    }
    for (int32_t i = 0; i < description.extraCount(); ++i) {
        description.extra(i, text);
        text.GetNarrow();
    }
    description.format().GetUtf8();
    description.version().GetUtf8();
    return read;
}
