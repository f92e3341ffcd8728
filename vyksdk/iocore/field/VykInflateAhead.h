// The compressed arrays of the blocks a binary reader is about to enter,
// inflated on worker threads ahead of it. The reader names the blocks in
// the order it will enter them; the bytes of a window of blocks past the
// one it is in are read (on the reader's thread) and handed to workers,
// which walk the records of each block, find its compressed arrays and
// inflate those whose header is sound. While installed, the array decoder
// of the reader's thread takes an inflated array from here in place of
// inflating the same stream itself, after making every check of its own:
// an array is only ever taken for the very bytes it was inflated from, and
// anything not found here (a damaged stream among them) is decoded as
// before, with the same results and messages.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <unordered_map>
#include <vector>

class VykArrayPipeline;
template <typename Slot>
class VykSlotPool;
class VykChainedFile;
class VykFieldIO;

class VykInflateAhead
{
public:
    // A nested block: the offset of its first record and the end of the
    // record that holds it.
    struct Block
    {
        int64_t offset;
        int64_t limit;
    };

    // For the binary file io reads, its current list's byte order and record
    // words: the file is read on the calling thread only, and left where it
    // was. Blocks too small to gain from it are passed over; an ASCII file
    // gets none. Installs itself for the calling thread.
    VykInflateAhead(VykFieldIO& io, const std::vector<Block>& blocks);
    // Uninstalls itself, stops the workers and frees every array.
    ~VykInflateAhead();
    VykInflateAhead(const VykInflateAhead&) = delete;
    VykInflateAhead& operator=(const VykInflateAhead&) = delete;

    // The reader enters the block at offset. For a block of the list its
    // arrays become the ones handed out (inflated now when no worker has);
    // those of blocks before it are freed, except the previous block's,
    // which stay until the next block of the list is entered. Any other
    // block (one nested in the current block) changes nothing.
    void Enter(int64_t offset);

    // The inflated array of the thread's installed instance for the
    // compressed stream of length bytes at stream that inflates to exactly
    // bytes bytes; null when there is none. Each array is handed out once;
    // the caller may change it, and it stays valid until the block after
    // the next one of the list is entered or the instance is destroyed.
    static uint8_t* Take(const uint8_t* stream, uint32_t length, uint64_t bytes);

private:
    struct Slot;
    struct Item;

    static void Run(void* context, size_t index);
    // Reads the bytes of the items in [mPrepared, end) and lets workers start them.
    void Prepare(size_t end);
    void Release(size_t index);

    VykChainedFile* mFile = nullptr;
    bool mBigEndian = false;
    int32_t mWordWidth = 4;
    std::vector<Item> mItems;
    std::unique_ptr<VykSlotPool<Slot>> mSlots;
    std::unordered_map<int64_t, size_t> mIndexOf;
    size_t mPrepared = 0;
    size_t mReleased = 0;
    size_t mCurrent = SIZE_MAX;
    size_t mKept = SIZE_MAX;
    VykInflateAhead* mPrevious = nullptr;
    std::unique_ptr<VykArrayPipeline> mPipeline;
};
