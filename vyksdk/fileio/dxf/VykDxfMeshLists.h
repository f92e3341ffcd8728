// The points and face records of one mesh while a DXF drawing is read, with
// the look-up that welds equal corners of 3D faces.
#pragma once

#include "vyksdk/foundation/VykVector4.h"

#include <cstddef>
#include <cstdint>
#include <vector>

struct VykDxfMeshLists
{
    // Points in stored axes; faces as words: the has-colours flag, 0, then per
    // face {count, colour number, the point indexes}.
    std::vector<VykVector4> points;
    std::vector<int32_t> faces{0, 0};

    // The index of the first point equal to p (VykVector4::operator==: each
    // of x, y, z within 1e-6) when weld is set and there is one; otherwise p
    // is appended and its new index returned. Points appended to the list
    // directly take part in later look-ups too.
    int32_t FindOrAdd(const VykVector4& p, bool weld);

private:
    struct Cell
    {
        int64_t x, y, z;
        bool operator==(const Cell&) const = default;
    };
    // A cell's hash and the newest point in it (-1 for an empty slot); the
    // cell itself is that point's.
    struct Slot
    {
        uint32_t hash = 0;
        int32_t head = -1;
    };
    // One point in its cell's chain, newest first.
    struct Link
    {
        int32_t next = -1;
        // Set when no earlier point was equal to this one as it was added, so
        // a look-up of exactly its coordinates ends at it.
        bool alone = false;
    };

    static uint32_t HashOf(const Cell& cell);
    Cell CellOfPoint(int32_t i) const;
    // The slot of the cell, or of the empty place where it would go.
    size_t SlotOf(const Cell& cell, uint32_t hash) const;
    void Grow();
    void IndexPoints();
    void Index(size_t i, bool alone);
    // The earliest point of the cell equal to p, else -1; exact is set when
    // that point is the earliest of the whole list.
    int32_t SearchCell(const Cell& cell, const VykVector4& p, bool& exact) const;

    // Points hashed by cells of the quantised coordinates; points from
    // mIndexed on are not in the cells yet. The cells are an open-addressing
    // table (linear probing, a power-of-two size, at most half full) rather
    // than an unordered_map: the map allocates a node per cell and follows
    // it on every look-up, which made welding of large drawings several
    // times slower, and slower per face as the drawing grew.
    std::vector<Slot> mSlots;
    size_t mFilled = 0;
    std::vector<Link> mLinks;
    size_t mIndexed = 0;
};
