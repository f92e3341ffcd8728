// What the OBJ reader collects while it parses: the faces of each group, kept
// flat (corner arrays per group and smoothing group, never one allocation per
// face), and the "surf" blocks of rational B-spline surfaces.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <new>
#include <string>
#include <type_traits>
#include <utility>
#include <vector>

class VykFileTexture;
class VykSurfaceMaterial;

// An array that grows by blocks and never moves what it holds: large files
// append millions of values without copying them again. A block's storage is
// left unconstructed until values arrive, so a small file touches only the
// pages its values fill.
template <typename T>
class VykObjBlockArray
{
    static_assert(std::is_trivially_destructible_v<T>, "blocks are freed without destroying their values");

public:
    static constexpr size_t kBlockShift = 16;
    static constexpr size_t kBlockSize = size_t(1) << kBlockShift;

    size_t size() const { return mSize; }
    bool empty() const { return mSize == 0; }
    const T& operator[](size_t i) const { return mBlocks[i >> kBlockShift].get()[i & (kBlockSize - 1)]; }
    template <typename... Args>
    void emplace_back(Args&&... args)
    {
        if ((mSize & (kBlockSize - 1)) == 0)
            mBlocks.emplace_back(static_cast<T*>(::operator new(sizeof(T) * kBlockSize)));
        new (mBlocks.back().get() + (mSize & (kBlockSize - 1))) T(std::forward<Args>(args)...);
        ++mSize;
    }

private:
    struct FreeBlock
    {
        void operator()(T* block) const { ::operator delete(static_cast<void*>(block)); }
    };
    std::vector<std::unique_ptr<T, FreeBlock>> mBlocks;
    size_t mSize = 0;
};

// One corner: converted indexes, -1 for none.
struct VykObjCorner
{
    int32_t v = -1;
    int32_t vt = -1;
    int32_t vn = -1;
    bool operator==(const VykObjCorner&) const = default;
};

// The faces of one smoothing group of one group, in file order.
struct VykObjFaceList
{
    struct Face
    {
        int32_t firstCorner = 0;
        int32_t cornerCount = 0;
        VykSurfaceMaterial* material = nullptr;
        VykFileTexture* texture = nullptr;
        bool hasNormals = true;
        bool hasUVs = true;
    };
    std::vector<Face> faces;
    std::vector<VykObjCorner> corners;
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
