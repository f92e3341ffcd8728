// The points and face records of one mesh while a DXF drawing is read, with
// the look-up that welds equal corners of 3D faces.
#pragma once

#include "vyksdk/foundation/VykVector4.h"

#include <cstddef>
#include <cstdint>
#include <unordered_map>
#include <vector>

struct VykDxfMeshLists
{
    // Points in stored axes; faces as words: the has-colours flag, 0, then per
    // face {count, colour number, the point indexes}.
    std::vector<VykVector4> points;
    std::vector<int32_t> faces{0, 0};

    // The index of the first point equal to p (each of x, y, z within 1e-6)
    // when weld is set and there is one; otherwise p is appended and its new
    // index returned.
    int32_t FindOrAdd(const VykVector4& p, bool weld);

private:
    struct Cell
    {
        int64_t x, y, z;
        bool operator==(const Cell&) const = default;
    };
    struct CellHash
    {
        size_t operator()(const Cell& c) const
        {
            uint64_t h = static_cast<uint64_t>(c.x) * 0x9E3779B97F4A7C15ull;
            h ^= static_cast<uint64_t>(c.y) + 0x7F4A7C159E3779B9ull + (h << 6) + (h >> 2);
            h ^= static_cast<uint64_t>(c.z) + 0x94D049BB133111EBull + (h << 6) + (h >> 2);
            return static_cast<size_t>(h);
        }
    };
    static bool CellOf(const VykVector4& p, Cell& cell);
    void IndexPoints();

    // Points in cells twice the tolerance wide, chained per cell; points
    // from indexed on are not in the cells yet.
    std::unordered_map<Cell, int32_t, CellHash> mCells;
    std::vector<int32_t> mNext;
    size_t mIndexed = 0;
};
