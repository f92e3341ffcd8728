// The scratch blocks that decoded arrays are inflated or copied into, kept
// for reuse while a file is read on one thread. Each array of a record gets
// a block of its own, and a record's blocks are freed together when the
// reader leaves it: the heap then hands the freed top back to the system
// and the next record's arrays fault in fresh pages again (for a scene of
// many meshes, more processor time than inflating them). While a keeper is
// installed on a thread, the blocks given back there are kept for the next
// arrays instead, within a bound; without one they are freed at once.
#pragma once

#include <cstddef>
#include <vector>

class VykFieldScratchBlocks
{
public:
    // Installs a keeper for the calling thread (an earlier one is restored
    // by the destructor, which frees every block kept).
    VykFieldScratchBlocks();
    ~VykFieldScratchBlocks();
    VykFieldScratchBlocks(const VykFieldScratchBlocks&) = delete;
    VykFieldScratchBlocks& operator=(const VykFieldScratchBlocks&) = delete;

    // A block of at least size bytes from the allocation functions (a kept
    // one when the thread's keeper holds one large enough) and its capacity.
    // Raises std::bad_alloc like VykMalloc.
    static void* Take(size_t size, size_t* capacity);
    // Gives back a block Take returned with its capacity; null is ignored.
    static void Give(void* block, size_t capacity);

    // Blocks smaller than this are left to the heap; no more than kKeptBlocks
    // blocks and kKeptBytes bytes are kept at a time.
    static constexpr size_t kSmallestKept = 4096;
    static constexpr size_t kKeptBlocks = 16;
    static constexpr size_t kKeptBytes = size_t{16} << 20;

private:
    struct Kept
    {
        void* block;
        size_t capacity;
    };

    std::vector<Kept> mKept;
    size_t mKeptBytes = 0;
    VykFieldScratchBlocks* mPrevious = nullptr;
};
