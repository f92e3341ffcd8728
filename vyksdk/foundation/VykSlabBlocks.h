// Blocks of one size cut from slabs, for code that makes and drops many small
// blocks at once (a file's records, a scene's connection holders): the heap
// sees one allocation per slab. An instance serves one thread (declare it
// thread_local): a block freed there goes back to its slab for the next Take
// (slabs with free blocks are used first, the latest first); a slab whose
// blocks are all free is kept while the instance keeps fewer such slabs than
// it was made to, else freed at once, and LetGo hands more back. A block may
// be freed on any thread; one freed on another thread than its slab's is only
// counted off its slab: the slab is used again once all its blocks are free
// (or goes with its last block once let go). Each block follows a 16-byte header (its slab and a tag the caller
// chooses), which keeps 16-byte alignment.
// Slabs are used only while the allocation hooks are the run-time functions
// and never under the address sanitizer: otherwise every block is a heap
// block of its own, so that hooks and the sanitizer see each one.
#pragma once

#include <cstddef>
#include <cstdint>

class VykSlabBlocks
{
public:
    struct Slab;
    // The header before each block. A caller may make blocks of its own with
    // this header (null slab) and give them back through Give.
    struct Header
    {
        Slab* slab; // null for a block of its own
        uint32_t tag;
        uint32_t unused;
    };
    static constexpr size_t kHeaderBytes = sizeof(Header);

    // Blocks of blockBytes bytes past the header (rounded up to 16, at least
    // 16), slabBlocks of them per slab; at most keptFreeSlabs slabs without a
    // block in use are kept.
    constexpr VykSlabBlocks(size_t blockBytes, uint32_t slabBlocks, int keptFreeSlabs)
        : mBlockBytes((blockBytes < 16 ? 16 : blockBytes + 15) / 16 * 16), mSlabBlocks(slabBlocks),
          mKeptFreeSlabs(keptFreeSlabs)
    {
    }

    // A block, not zeroed, with the tag in its header; raises std::bad_alloc
    // like VykMalloc.
    void* Take(uint32_t tag = 0);
    // Gives back a block of any instance (or of its own); null is ignored.
    static void Give(void* block);
    static Header* HeaderOf(void* block)
    {
        return reinterpret_cast<Header*>(static_cast<char*>(block) - kHeaderBytes);
    }

    // Keeps the unused slabs holding at most keepBlocks blocks; every other
    // slab is handed back, at once when none of its blocks is in use, else
    // with its last one.
    void LetGo(int keepBlocks);
    // The bytes the blocks of this instance's slabs not in use take.
    size_t UnusedBytes() const;

private:
    struct FreeBlock;

    Slab* NewSlab();
    void AddAvailable(Slab* slab);
    void RemoveAvailable(Slab* slab);
    // Out of both lists, and freed unless a block of it is in use (then its
    // last block frees it).
    void Drop(Slab* slab);
    // The slabs whose blocks were all freed, some on other threads (their
    // thread did not see them go), made fresh again: the first is returned
    // for use, as many as are kept join the free ones, the others are freed.
    // Asked before a new slab is made, so that a thread whose blocks other
    // threads free keeps no more slabs than it uses; the slabs are walked
    // only when a block was freed on another thread since the last walk.
    Slab* ReclaimFreedElsewhere();
    // LetGo(0) for good, at thread exit: later blocks are blocks of their own.
    void Close();
    friend struct VykSlabBlocksGuard;

    size_t mBlockBytes;
    uint32_t mSlabBlocks;
    int mKeptFreeSlabs;
    int mFreeSlabs = 0;         // slabs without a block in use
    Slab* mSlabs = nullptr;     // every slab not let go
    Slab* mAvailable = nullptr; // the slabs with a block to hand out, latest first
    uint64_t mFreedElsewhereSeen = 0; // blocks freed on other threads at the last look
    bool mGuarded = false;
    bool mClosed = false;
};
