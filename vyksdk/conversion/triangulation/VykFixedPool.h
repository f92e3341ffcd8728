// Fixed-size slot pools for the half-edge mesh: slots carved from large blocks,
// released slots kept on per-block free lists, memory returned only when the
// pool is cleared or destroyed. They allocate with the standard operator new,
// not through the SDK's allocation hooks.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

class VykFixedPoolBase
{
public:
    virtual ~VykFixedPoolBase() = default;
};

struct VykFixedPoolBlock {
    std::byte* base;
    void* freeList; // a free slot's first 8 bytes hold the next free slot
    int32_t used;   // slots handed out from the block's never-used tail
};

class VykFixedPool : public VykFixedPoolBase
{
public:
    // elementSize below 8 is raised to 8 (a free slot holds the list link).
    VykFixedPool(uint64_t elementSize, uint64_t blockSize);
    ~VykFixedPool() override;
    VykFixedPool(const VykFixedPool&) = delete;
    VykFixedPool& operator=(const VykFixedPool&) = delete;

    // An uninitialised slot of elementSize bytes; raises std::bad_alloc when a
    // needed block cannot be allocated (the pool is then unchanged).
    void* Allocate();
    // Gives a slot of this pool back (last in, first out).
    void Release(void* slot);
    // Frees every block; every slot handed out before becomes invalid.
    void Clear();
    // Takes every slot back at once, keeping the blocks for the next ones;
    // every slot handed out before becomes invalid.
    void Recycle();

    uint64_t GetElementSize() const { return mElementSize; }
    uint64_t GetBlockSize() const { return mBlockSize; }
    uint64_t GetSlotsPerBlock() const { return mSlotsPerBlock; }
    int64_t GetFreeCount() const { return mFreeCount; }
    const std::vector<VykFixedPoolBlock>& GetBlocks() const { return mBlocks; }

private:
    bool HasRoom(const VykFixedPoolBlock& block) const;

    uint64_t mElementSize;
    uint64_t mBlockSize;
    uint64_t mSlotsPerBlock;
    int64_t mFreeCount = 0;
    size_t mCursor = 0; // index into mBlocks; mBlocks.size() when no block is known to have room
    std::vector<VykFixedPoolBlock> mBlocks;
};

// Owning or borrowing reference to a pool, as the mesh keeps one per element kind.
struct VykFixedPoolHolder {
    VykFixedPool* pool = nullptr;
    bool owns = false;

    void Make(uint64_t elementSize, uint64_t blockSize);
    void Reset();
    void* Allocate() { return pool->Allocate(); }
    void Release(void* slot) { pool->Release(slot); }
};
