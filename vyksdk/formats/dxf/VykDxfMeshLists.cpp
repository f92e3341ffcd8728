#include "vyksdk/formats/dxf/VykDxfMeshLists.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <utility>

namespace vyk_dxf_mesh_lists_detail {

// Two coordinates are equal when they differ by at most 1e-6
// (VykVector4::operator==). The difference is rounded before it is compared,
// so an equal coordinate lies within a slightly wider reach.
constexpr double kReach = 1.5e-6;
// Cells are more than twice the reach wide, so the reach around a coordinate
// spans one cell or two; the odd width keeps round coordinates off the
// borders, where two cells would be searched.
constexpr double kWidth = 6.7e-6;
// From 2^40 on, neighbouring doubles are farther apart than the reach: a
// coordinate is equal only to itself, and its cell number comes from its bits
// (past every number of the cells below, so the order is kept).
constexpr double kLarge = 1099511627776.0;
constexpr int64_t kLargeBase = int64_t(1) << 61;
// Lists shorter than this are searched point by point and get no cells.
constexpr size_t kScanned = 32;

// The cell number of a finite coordinate: never decreasing as v grows.
int64_t Quantise(double v)
{
    const double a = std::fabs(v);
    if (a < kLarge)
        return static_cast<int64_t>(std::floor(v / kWidth));
    uint64_t bits = 0;
    uint64_t large = 0;
    std::memcpy(&bits, &a, sizeof bits);
    std::memcpy(&large, &kLarge, sizeof large);
    const int64_t cell = kLargeBase + static_cast<int64_t>(bits - large);
    return v < 0.0 ? -cell : cell;
}

bool IsFinite(const VykVector4& p)
{
    return std::isfinite(p[0]) && std::isfinite(p[1]) && std::isfinite(p[2]);
}

bool SameXYZ(const VykVector4& a, const VykVector4& b)
{
    return a[0] == b[0] && a[1] == b[1] && a[2] == b[2];
}

} // namespace vyk_dxf_mesh_lists_detail

uint64_t VykDxfMeshLists::CellHash::operator()(const Cell& cell) const
{
    const uint64_t xy = VykHashCombine(VykHashMix(static_cast<uint64_t>(cell.x)), static_cast<uint64_t>(cell.y));
    return VykHashCombine(xy, static_cast<uint64_t>(cell.z));
}

void VykDxfMeshLists::Index(size_t i, bool alone)
{
    using namespace vyk_dxf_mesh_lists_detail;
    Link& link = mLinks[i];
    link.alone = alone;
    const VykVector4& p = points[i];
    // A NaN or infinite coordinate is never equal to anything.
    if (!IsFinite(p))
        return;
    const Cell cell{Quantise(p[0]), Quantise(p[1]), Quantise(p[2])};
    const auto [head, added] = mHeads.Insert(cell, static_cast<int32_t>(i));
    link.next = added ? -1 : *head;
    *head = static_cast<int32_t>(i);
}

void VykDxfMeshLists::IndexPoints()
{
    mLinks.resize(points.size());
    for (; mIndexed < points.size(); ++mIndexed)
        Index(mIndexed, false);
}

int32_t VykDxfMeshLists::SearchCell(const Cell& cell, const VykVector4& p, bool& exact) const
{
    using namespace vyk_dxf_mesh_lists_detail;
    const int32_t* head = mHeads.Find(cell);
    if (!head)
        return -1;
    // The chain runs from the newest point to the oldest: the last equal
    // point met is the earliest.
    int32_t found = -1;
    for (int32_t i = *head; i >= 0; i = mLinks[size_t(i)].next) {
        const VykVector4& q = points[size_t(i)];
        if (!(q == p))
            continue;
        found = i;
        // Nothing before a lone point equals it, so nothing before it equals p either.
        if (mLinks[size_t(i)].alone && SameXYZ(q, p)) {
            exact = true;
            return i;
        }
    }
    return found;
}

int32_t VykDxfMeshLists::FindOrAdd(const VykVector4& p, bool weld)
{
    using namespace vyk_dxf_mesh_lists_detail;
    if (weld && IsFinite(p) && mIndexed == 0 && points.size() < kScanned) {
        // A short list is searched in order: cheaper than a table of its own,
        // which a drawing of many small layers would pay once per layer.
        const auto equal = std::find(points.begin(), points.end(), p);
        if (equal != points.end())
            return static_cast<int32_t>(equal - points.begin());
        points.push_back(p);
        return static_cast<int32_t>(points.size() - 1);
    }
    if (weld && IsFinite(p)) {
        IndexPoints();
        // The own cell first: a corner met before ends there.
        const Cell own{Quantise(p[0]), Quantise(p[1]), Quantise(p[2])};
        bool exact = false;
        int32_t found = SearchCell(own, p, exact);
        if (exact)
            return found;
        // Then every other cell the reach around p touches (one or two per axis).
        int64_t lo[3];
        int64_t hi[3];
        for (int k = 0; k < 3; ++k) {
            lo[k] = Quantise(p[k] - kReach);
            hi[k] = Quantise(p[k] + kReach);
        }
        for (int64_t x = lo[0]; x <= hi[0]; ++x)
            for (int64_t y = lo[1]; y <= hi[1]; ++y)
                for (int64_t z = lo[2]; z <= hi[2]; ++z) {
                    const Cell cell{x, y, z};
                    if (cell == own)
                        continue;
                    const int32_t i = SearchCell(cell, p, exact);
                    if (i >= 0 && (found < 0 || i < found))
                        found = i;
                }
        if (found >= 0)
            return found;
        points.push_back(p);
        mLinks.emplace_back();
        Index(mIndexed++, true);
        return static_cast<int32_t>(points.size() - 1);
    }
    points.push_back(p);
    return static_cast<int32_t>(points.size() - 1);
}

VykDxfMeshLists::VykDxfMeshLists()
{
    points.reserve(4);
    faces.reserve(2 + 6);
    faces.assign({0, 0});
}

void VykDxfMeshLists::Release()
{
    points = std::vector<VykVector4>();
    faces = std::vector<int32_t>();
    mHeads = VykHashTable<Cell, int32_t, CellHash>();
    mLinks = std::vector<Link>();
    mIndexed = 0;
}
