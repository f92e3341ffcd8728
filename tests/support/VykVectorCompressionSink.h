// A compression sink that keeps every byte written to it, for tests that
// compare streams.
#pragma once

#include "vyksdk/iocore/field/VykCompression.h"

#include <cstdint>
#include <vector>

class VykVectorCompressionSink : public VykCompressionSink
{
public:
    int32_t Write(const void* data, uint32_t length) override
    {
        const auto* bytes = static_cast<const uint8_t*>(data);
        mBytes.insert(mBytes.end(), bytes, bytes + length);
        return static_cast<int32_t>(length);
    }
    std::vector<uint8_t> mBytes;
};
