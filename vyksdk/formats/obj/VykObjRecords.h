// What the OBJ reader collects while it parses: the faces of each group, kept
// flat (one face and one corner array for the file, each group and smoothing
// group a list of runs in them, never one allocation per face), and the
// "surf" blocks of rational B-spline surfaces.
#pragma once

#include "vyksdk/foundation/platform/VykPlatformMemory.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <map>
#include <memory>
#include <new>
#include <string>
#include <type_traits>
#include <utility>
#include <vector>

class VykFileTexture;
class VykSurfaceMaterial;

// An array that grows by blocks and never moves what it holds once its first
// block is full: large files append millions of values without copying them
// again. The first block starts small and doubles up to the full block size,
// so a small file (or a short list) touches little memory.
template <typename T>
class VykObjBlockArray
{
    static_assert(std::is_trivially_copyable_v<T> && std::is_trivially_destructible_v<T>,
                  "values are moved as bytes and freed without destroying them");

    // Values per full block: a power of two that fills at least bytes.
    static constexpr size_t ShiftForBlock(size_t bytes)
    {
        size_t shift = 0;
        while ((sizeof(T) << shift) < bytes)
            ++shift;
        return shift;
    }
    // From this size on a full block is given huge pages.
    static constexpr size_t kLargeBlockBytes = size_t(4) << 20;

public:
    // The full block unless UseBlockBytes says otherwise.
    static constexpr size_t kBlockShift = ShiftForBlock(kLargeBlockBytes);
    static constexpr size_t kBlockSize = size_t(1) << kBlockShift;
    static constexpr size_t kFirstBlockSize = 64;

    size_t size() const { return mSize; }
    bool empty() const { return mSize == 0; }
    const T& operator[](size_t i) const { return mBlocks[i >> mShift].get()[i & (BlockSize() - 1)]; }
    template <typename... Args>
    void emplace_back(Args&&... args)
    {
        if (mSize == mCapacity)
            Grow();
        new (mBlocks[mSize >> mShift].get() + (mSize & (BlockSize() - 1))) T(std::forward<Args>(args)...);
        ++mSize;
    }
    // Drops the values from n on; their room stays for the next values.
    void truncate(size_t n)
    {
        if (n < mSize)
            mSize = n;
    }
    // Starts with a full block rather than a small one that doubles: for the
    // arrays of a large file, which fill whole blocks anyway. Pages of a
    // block that are never written cost nothing.
    void StartWithFullBlock() { mFullFromStart = true; }
    // Makes the full blocks of an empty array fill at least bytes instead of
    // 4 MB: an array freed from the front in small steps (ReleaseBefore)
    // then frees its values soon after they are used. Blocks under 4 MB get
    // no huge pages.
    void UseBlockBytes(size_t bytes)
    {
        if (mBlocks.empty())
            mShift = ShiftForBlock(bytes);
    }
    // Makes room for exactly count values in an empty array: full blocks,
    // and a last one of the values that remain.
    void Reserve(size_t count)
    {
        if (!mBlocks.empty())
            return;
        for (size_t start = 0; start < count; start += BlockSize()) {
            const size_t capacity = std::min(count - start, BlockSize());
            mBlocks.push_back(NewBlock(capacity));
            mCapacity += capacity;
        }
    }
    // Frees the blocks past the values and cuts the last block to the
    // values it holds (moving them once), for an array that is complete.
    void ShrinkToFit()
    {
        const size_t blocks = (mSize + BlockSize() - 1) >> mShift;
        mBlocks.resize(blocks);
        mCapacity = std::min(mCapacity, blocks << mShift);
        if (mSize == mCapacity)
            return;
        const size_t lastStart = (blocks - 1) << mShift;
        Block block = NewBlock(mSize - lastStart);
        std::memcpy(static_cast<void*>(block.get()), mBlocks.back().get(), sizeof(T) * (mSize - lastStart));
        mBlocks.back() = std::move(block);
        mCapacity = mSize;
    }
    // Frees the blocks that hold only values below n, for an array read in
    // order once: the values below n are not read again, and no value is
    // added afterwards.
    void ReleaseBefore(size_t n)
    {
        for (; mReleased < mBlocks.size(); ++mReleased) {
            if (std::min((mReleased + 1) << mShift, mCapacity) > n)
                break;
            mBlocks[mReleased].reset();
        }
    }

private:
    // Full blocks of 4 MB and more start on a huge-page boundary, so that
    // they are made of whole huge pages.
    static constexpr std::align_val_t kFullBlockAlignment{size_t(2) << 20};
    struct FreeBlock
    {
        bool aligned = false;
        void operator()(T* block) const
        {
            if (aligned)
                ::operator delete(static_cast<void*>(block), kFullBlockAlignment);
            else
                ::operator delete(static_cast<void*>(block));
        }
    };
    using Block = std::unique_ptr<T, FreeBlock>;
    size_t BlockSize() const { return size_t(1) << mShift; }
    Block NewBlock(size_t count) const
    {
        const size_t bytes = sizeof(T) * count;
        if (count < BlockSize() || bytes < kLargeBlockBytes)
            return Block(static_cast<T*>(::operator new(bytes)), FreeBlock{false});
        Block block(static_cast<T*>(::operator new(bytes, kFullBlockAlignment)), FreeBlock{true});
        VykPlatformAdviseLargeBlock(block.get(), bytes);
        return block;
    }

    void Grow()
    {
        const size_t lastStart = mBlocks.empty() ? 0 : (mBlocks.size() - 1) << mShift;
        const size_t lastCapacity = mCapacity - lastStart;
        if (mBlocks.empty() || lastCapacity == BlockSize()) {
            const size_t capacity =
                mBlocks.empty() && !mFullFromStart ? std::min(kFirstBlockSize, BlockSize()) : BlockSize();
            mBlocks.push_back(NewBlock(capacity));
            mCapacity += capacity;
            return;
        }
        // The last block is short: the first block, which doubles, or one
        // sized to a count given beforehand. Its values move once.
        const size_t capacity = mBlocks.size() > 1 ? BlockSize() : std::min(lastCapacity * 2, BlockSize());
        Block block = NewBlock(capacity);
        std::memcpy(static_cast<void*>(block.get()), mBlocks.back().get(), sizeof(T) * (mSize - lastStart));
        mBlocks.back() = std::move(block);
        mCapacity = lastStart + capacity;
    }

    std::vector<Block> mBlocks;
    size_t mSize = 0;
    size_t mCapacity = 0;
    size_t mShift = kBlockShift;
    // Blocks below this one were freed by ReleaseBefore.
    size_t mReleased = 0;
    bool mFullFromStart = false;
};

// One corner: converted indexes, -1 for none.
struct VykObjCorner
{
    int32_t v = -1;
    int32_t vt = -1;
    int32_t vn = -1;
    bool operator==(const VykObjCorner&) const = default;
};

// One face: its corner count and the slot of its (material, texture) pair in
// the reader's table. The reader keeps the faces of the whole file in one
// array, and their corners one after the other in another.
struct VykObjFace
{
    int32_t cornerCount = 0;
    int32_t materialSlot = 0;
};

// The faces of one smoothing group of one group, in file order, as runs of
// the reader's face array: faces of the list that follow each other in the
// file make one run, whose corners follow each other too. A file of many
// groups then costs a run per list, not arrays of its own per list.
struct VykObjFaceList
{
    struct Run
    {
        size_t firstFace = 0;
        size_t faceCount = 0;
        size_t firstCorner = 0;
    };
    std::vector<Run> runs;

    // Adds the face at index face of the reader's array, its corners from
    // index corner on.
    void Add(size_t face, size_t corner)
    {
        if (runs.empty() || runs.back().firstFace + runs.back().faceCount != face)
            runs.push_back(Run{face, 0, corner});
        ++runs.back().faceCount;
    }

    // Calls visit(face, index of its first corner) for each face, in order.
    template <typename Visit>
    void ForEachFace(const VykObjBlockArray<VykObjFace>& faces, Visit&& visit) const
    {
        for (const Run& run : runs) {
            size_t corner = run.firstCorner;
            for (size_t f = run.firstFace; f < run.firstFace + run.faceCount; ++f) {
                visit(faces[f], corner);
                corner += static_cast<size_t>(faces[f].cornerCount);
            }
        }
    }
};

struct VykObjGroup
{
    // The name as first written (groups of one name in another letter case join it).
    std::string name;
    // Smoothing group number sign-extended to 64 bits -> faces; ascending
    // unsigned order puts negative numbers last.
    std::map<uint64_t, VykObjFaceList> lists;
    bool allNormals = true;
    bool allUVs = true;
    bool allTextured = true;
    bool anyTextured = false;
    int64_t faceCount = 0;
    int64_t cornerCount = 0;
    // Once the records are arranged for building: where the group's faces,
    // corners and points start, and its count of points (the vertices its
    // corners name, each once, in order of first use).
    size_t firstFace = 0;
    size_t firstCorner = 0;
    size_t firstPoint = 0;
    int64_t pointCount = 0;
};

// Case-insensitive order of names (the materials of a file).
struct VykObjNameLess
{
    bool operator()(const std::string& a, const std::string& b) const;
};

struct VykObjSurface
{
    int32_t curveType = 0; // 0 none, 1 bmatrix, 2 bezier, 3 bspline, 4 cardinal, 5 taylor
    VykSurfaceMaterial* material = nullptr;
    VykFileTexture* texture = nullptr;
    bool rational = false;
    int32_t degreeU = 0;
    int32_t degreeV = 0;
    double s0 = 0.0, s1 = 0.0, t0 = 0.0, t1 = 0.0;
    std::vector<int32_t> controlPoints;
    std::vector<double> uParameters;
    std::vector<double> vParameters;
};
