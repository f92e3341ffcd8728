// Answers of a fixed function of a chunk tag, worked out once per tag and
// kept in a table of 16-bit codes, for look-ups made per chunk.
#pragma once

#include "vyksdk/formats/3ds/toolkit/Tk3dsChunkTags.h"

#include <atomic>
#include <cstdint>

class Tk3dsTagCache
{
public:
    // The code of the tag: encode(tag) the first time, kept after when it is
    // not 0 (a 0 code, and a tag above 16 bits, is worked out at every call).
    // Threads share the table; two may work out one code at once, the same.
    template <typename Encode>
    uint16_t Get(Tk3dsChunkTag tag, Encode encode)
    {
        const uint32_t value = static_cast<uint32_t>(tag);
        if (value > 0xFFFF)
            return encode(tag);
        uint16_t code = mCodes[value].load(std::memory_order_relaxed);
        if (code == 0) {
            code = encode(tag);
            mCodes[value].store(code, std::memory_order_relaxed);
        }
        return code;
    }

private:
    std::atomic<uint16_t> mCodes[0x10000] = {};
};
