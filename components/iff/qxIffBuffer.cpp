/*
 * Keeps the calling thread's store for group buffering: a table of chunk slots whose memory stays
 * allocated for reuse until qxIffReleaseBuffers() or the end of the thread. append() fills a slot
 * and adds to the running total. The slot must already be in chunks(), since append() does not
 * check the index.
 */
#include "components/iff/qxIffBuffer.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

namespace {

thread_local bool tEnabled = false;
thread_local int tIndex = -1;
thread_local int64_t tTotal = 0;

// Frees the buffers when the thread ends.
struct ChunkTable {
    std::vector<qxIffBuffer::Chunk> chunks;
    ~ChunkTable()
    {
        for (auto& chunk : chunks)
            std::free(chunk.data);
    }
};

thread_local ChunkTable tTable;

} // namespace

bool& qxIffBuffer::enabled()
{
    return tEnabled;
}

int& qxIffBuffer::fsIndex()
{
    return tIndex;
}

int64_t& qxIffBuffer::total()
{
    return tTotal;
}

std::vector<qxIffBuffer::Chunk>& qxIffBuffer::chunks()
{
    return tTable.chunks;
}

bool qxIffBuffer::append(int index, const void* data, int64_t count)
{
    Chunk& chunk = tTable.chunks[size_t(index)];
    // Four spare bytes are kept past the data. With 1000 of 1024 bytes used, adding 30 needs 1034,
    // so the capacity becomes 2048.
    if (chunk.length + count + 4 > chunk.capacity) {
        const int64_t capacity = chunk.capacity + std::max<int64_t>(count + 4, 1024);
        // Held apart from chunk.data, because a failed realloc leaves the old block valid and
        // still owned by the slot.
        auto* grown = static_cast<uint8_t*>(std::realloc(chunk.data, size_t(capacity)));
        if (!grown)
            return false;
        chunk.data = grown;
        chunk.capacity = capacity;
    }
    std::memcpy(chunk.data + chunk.length, data, size_t(count));
    chunk.length += count;
    tTotal += count;
    return true;
}

void qxIffSetBuffering(bool flag)
{
    tEnabled = flag;
}

// The current index and the enabled flag stay as they are, so this belongs between groups, not
// inside one.
void qxIffReleaseBuffers()
{
    for (auto& chunk : tTable.chunks)
        std::free(chunk.data);
    tTable.chunks.clear();
    tTotal = 0;
}
