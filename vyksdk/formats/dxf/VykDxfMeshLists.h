// The points and face records of one mesh while a DXF drawing is read, with
// the look-up that welds equal corners of 3D faces.
#pragma once

#include "vyksdk/foundation/VykHashTable.h"
#include "vyksdk/foundation/VykVector4.h"

#include <cstddef>
#include <cstdint>
#include <vector>

struct VykDxfMeshLists
{
    // Points in stored axes; faces as words: the has-colours flag, 0, then per
    // face {count, colour number, the point indexes}.
    std::vector<VykVector4> points;
    std::vector<int32_t> faces;

    // Lists of no points and no faces (the two leading words), with room for
    // one face of up to four corners, as a drawing of many layers holds on each.
    VykDxfMeshLists();

    // The index of the first point equal to p (VykVector4::operator==: each
    // of x, y, z within 1e-6) when weld is set and there is one; otherwise p
    // is appended and its new index returned. Points appended to the list
    // directly take part in later look-ups too.
    int32_t FindOrAdd(const VykVector4& p, bool weld);
    // Hands the memory back once a mesh holds the lists, with no allocation
    // of its own: the lists are left empty, without their two leading words.
    void Release();

private:
    struct Cell
    {
        int64_t x, y, z;
        bool operator==(const Cell&) const = default;
    };
    struct CellHash
    {
        uint64_t operator()(const Cell& cell) const;
    };
    // One point in its cell's chain, newest first.
    struct Link
    {
        int32_t next = -1;
        // Set when no earlier point was equal to this one as it was added, so
        // a look-up of exactly its coordinates ends at it.
        bool alone = false;
    };

    void IndexPoints();
    void Index(size_t i, bool alone);
    // The earliest point of the cell equal to p, else -1; exact is set when
    // that point is the earliest of the whole list.
    int32_t SearchCell(const Cell& cell, const VykVector4& p, bool& exact) const;

    // Points hashed by cells of the quantised coordinates, each cell to the
    // newest point in it; points from mIndexed on are not in the cells yet,
    // and a short list gets no cells at all (the look-up reads it in order).
    // A flat table rather than an unordered_map: the map allocates a node per
    // cell and follows it on every look-up, which made welding of large
    // drawings several times slower, and slower per face as the drawing grew.
    VykHashTable<Cell, int32_t, CellHash> mHeads{64};
    std::vector<Link> mLinks;
    size_t mIndexed = 0;
};
