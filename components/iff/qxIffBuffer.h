// Write buffering of one group: while enabled, the chunks of a group are
// collected in memory so that the group can be written with its exact size
// without seeking back. The state belongs to the calling thread and is shared
// by every file object of that thread.
#pragma once

#include "components/iff/qxIffTag.h"

#include <cstdint>
#include <vector>

// Enables or disables buffering for the calling thread.
void qxIffSetBuffering(bool flag);
// Frees every chunk buffer of the calling thread; count and total become 0.
void qxIffReleaseBuffers();

class qxIffBuffer {
public:
    struct Chunk {
        uint32_t tag = 0;
        int64_t length = 0;
        int64_t capacity = 0;
        uint8_t* data = nullptr;
    };

    // Past this many buffered bytes the group is written with an open size.
    static constexpr int64_t kLimit = 0x10000;

    // The calling thread's state: buffering on, the innermost buffered chunk
    // (-1 when none) and the buffered bytes.
    static bool& enabled();
    static int& fsIndex();
    static int64_t& total();

    static std::vector<Chunk>& chunks();
    // Appends count bytes to chunk index, growing it by at least 1024 bytes.
    static bool append(int index, const void* data, int64_t count);
};
