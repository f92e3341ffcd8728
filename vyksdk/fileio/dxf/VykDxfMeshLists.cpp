/*
 * Welds mesh points through a hash of small cubic cells. A look-up first brings the index up to
 * date, then searches the point's own cell and its 26 neighbours, and appends the point when no
 * equal one turns up.
 */
#include "vyksdk/fileio/dxf/VykDxfMeshLists.h"

#include <cmath>

bool VykDxfMeshLists::CellOf(const VykVector4& p, Cell& cell)
{
    // Twice the 1e-6 equality tolerance, so equal points lie at most one cell apart on an axis. A
    // coordinate of 5e-6 gives 2.5 and falls in cell 2.
    constexpr double kWidth = 2e-6;
    constexpr double kLimit = 4e18;
    int64_t c[3] = {0, 0, 0};
    for (int i = 0; i < 3; ++i) {
        const double v = std::floor(p[i] / kWidth);
        if (!(v > -kLimit && v < kLimit))
            return false; // NaN or beyond the cells: compared one by one
        c[i] = static_cast<int64_t>(v);
    }
    cell = {c[0], c[1], c[2]};
    return true;
}

void VykDxfMeshLists::IndexPoints()
{
    mNext.resize(points.size(), -1);
    for (; mIndexed < points.size(); ++mIndexed) {
        Cell cell;
        if (!CellOf(points[mIndexed], cell))
            continue;
        auto [it, added] = mCells.try_emplace(cell, static_cast<int32_t>(mIndexed));
        if (!added) {
            mNext[mIndexed] = it->second;
            it->second = static_cast<int32_t>(mIndexed);
        }
    }
}

int32_t VykDxfMeshLists::FindOrAdd(const VykVector4& p, bool weld)
{
    if (weld) {
        IndexPoints();
        Cell cell;
        int32_t found = -1;
        if (CellOf(p, cell)) {
            for (int64_t dx = -1; dx <= 1; ++dx)
                for (int64_t dy = -1; dy <= 1; ++dy)
                    for (int64_t dz = -1; dz <= 1; ++dz) {
                        auto it = mCells.find(Cell{cell.x + dx, cell.y + dy, cell.z + dz});
                        // Chains run from newest to oldest, so the whole chain is walked to keep
                        // the lowest matching index.
                        for (int32_t i = it == mCells.end() ? -1 : it->second; i >= 0; i = mNext[size_t(i)])
                            if ((found < 0 || i < found) && points[size_t(i)] == p)
                                found = i;
                    }
        }
        if (found >= 0)
            return found;
    }
    points.push_back(p);
    return static_cast<int32_t>(points.size() - 1);
}
