// What the OBJ reader collects while it parses: the faces of each group, kept
// flat (one face and one corner array for the file, each group and smoothing
// group a list of runs in them, never one allocation per face), and the
// "surf" blocks of rational B-spline surfaces.
#pragma once

#include "vyksdk/foundation/platform/VykPlatformMemory.h"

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

    // Values per full block: a power of two that fills at least 4 MB, the
    // size from which a block is given huge pages.
    static constexpr size_t ShiftForBlock()
    {
        size_t shift = 0;
        while ((sizeof(T) << shift) < (size_t(4) << 20))
            ++shift;
        return shift;
    }

public:
    static constexpr size_t kBlockShift = ShiftForBlock();
    static constexpr size_t kBlockSize = size_t(1) << kBlockShift;
    static constexpr size_t kFirstBlockSize = 64;

    size_t size() const { return mSize; }
    bool empty() const { return mSize == 0; }
    const T& operator[](size_t i) const { return mBlocks[i >> kBlockShift].get()[i & (kBlockSize - 1)]; }
    template <typename... Args>
    void emplace_back(Args&&... args)
    {
        if (mSize == mCapacity)
            Grow();
        new (mBlocks.back().get() + (mSize & (kBlockSize - 1))) T(std::forward<Args>(args)...);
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

private:
    // Full blocks start on a huge-page boundary, so that they are made of
    // whole huge pages.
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
    static Block NewBlock(size_t count)
    {
        const size_t bytes = sizeof(T) * count;
        if (count < kBlockSize)
            return Block(static_cast<T*>(::operator new(bytes)), FreeBlock{false});
        Block block(static_cast<T*>(::operator new(bytes, kFullBlockAlignment)), FreeBlock{true});
        VykPlatformAdviseLargeBlock(block.get(), bytes);
        return block;
    }

    void Grow()
    {
        if (mCapacity < kBlockSize && !(mCapacity == 0 && mFullFromStart)) {
            // The first block doubles; its values move once per doubling.
            const size_t capacity = mCapacity == 0 ? kFirstBlockSize : mCapacity * 2;
            Block block = NewBlock(capacity);
            if (mSize > 0)
                std::memcpy(static_cast<void*>(block.get()), mBlocks.front().get(), sizeof(T) * mSize);
            if (mBlocks.empty())
                mBlocks.push_back(std::move(block));
            else
                mBlocks.front() = std::move(block);
            mCapacity = capacity;
            return;
        }
        mBlocks.push_back(NewBlock(kBlockSize));
        mCapacity += kBlockSize;
    }

    std::vector<Block> mBlocks;
    size_t mSize = 0;
    size_t mCapacity = 0;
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
};

// Case-insensitive order of group names.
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
