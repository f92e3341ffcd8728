#include "vyksdk/conversion/geometry/VykMeshTriangulation.h"

#include "vyksdk/conversion/geometry/VykLayerElementRemap.h"

#include <algorithm>
#include <cmath>
#include <numeric>
#include <unordered_map>

namespace vyk_polygon_cutter_detail {

constexpr double kEpsilon = 2.220446049250313e-16;

// The facing table: 2D coordinates that keep a polygon turning
// counter-clockwise about its normal counter-clockwise in the plane.
enum class Facing { PlusZ, MinusZ, PlusY, MinusY, PlusX, MinusX };

Facing ChooseFacing(const VykVector4* points, int pointCount, const int32_t* local, int n)
{
    double nx = 0.0, ny = 0.0, nz = 0.0;
    auto at = [&](int i) {
        const int32_t c = local[i];
        return c >= 0 && c < pointCount ? points[c] : VykVector4(0.0, 0.0, 0.0, 0.0);
    };
    for (int i = 0; i < n; ++i) {
        const VykVector4 a = at(i);
        const VykVector4 b = at(i + 1 == n ? 0 : i + 1);
        nx += (a[2] + b[2]) * (a[1] - b[1]);
        ny += (a[0] + b[0]) * (a[2] - b[2]);
        nz += (a[0] - b[0]) * (a[1] + b[1]);
    }
    const double length = std::sqrt(nx * nx + ny * ny + nz * nz);
    if (length > 0.0 && std::isfinite(length)) {
        nx /= length;
        ny /= length;
        nz /= length;
    } else {
        nx = ny = nz = 0.0;
    }
    const double ax = std::fabs(nx), ay = std::fabs(ny), az = std::fabs(nz);
    char axis;
    if (az - ay > kEpsilon && az - ax > kEpsilon)
        axis = 'z';
    else if (ay - ax > kEpsilon && ay - az > kEpsilon)
        axis = 'y';
    else if (ax - ay > kEpsilon && ax - az > kEpsilon)
        axis = 'x';
    else if (az - ay > kEpsilon)
        axis = 'z';
    else if (ax - az > kEpsilon)
        axis = 'x';
    else
        axis = 'y';
    if (axis == 'z' && nz > kEpsilon)
        return Facing::PlusZ;
    if (axis == 'z' && -nz > kEpsilon)
        return Facing::MinusZ;
    if (axis == 'y' && ny > kEpsilon)
        return Facing::PlusY;
    if (axis == 'y' && -ny > kEpsilon)
        return Facing::MinusY;
    if (axis == 'x' && nx > kEpsilon)
        return Facing::PlusX;
    if (axis == 'x' && -nx > kEpsilon)
        return Facing::MinusX;
    return Facing::PlusY;
}

VykGeoPoint2 Project(const VykVector4& p, Facing facing)
{
    switch (facing) {
    case Facing::PlusZ:
        return {p[0], p[1]};
    case Facing::MinusZ:
        return {p[0], -p[1]};
    case Facing::PlusY:
        return {-p[0], p[2]};
    case Facing::MinusY:
        return {p[0], p[2]};
    case Facing::PlusX:
        return {p[1], p[2]};
    case Facing::MinusX:
        return {-p[1], p[2]};
    }
    return {-p[0], p[2]};
}

VykGeoPoint2 Minus(const VykGeoPoint2& a, const VykGeoPoint2& b) { return {a.x - b.x, a.y - b.y}; }

double Cross(const VykGeoPoint2& a, const VykGeoPoint2& b) { return a.x * b.y - a.y * b.x; }

double Cross(const VykGeoPoint2& o, const VykGeoPoint2& a, const VykGeoPoint2& b)
{
    return Cross(Minus(a, o), Minus(b, o));
}

// True when direction d lies strictly inside the angle swept counter-clockwise
// from direction from to direction to.
bool InAngle(const VykGeoPoint2& d, const VykGeoPoint2& from, const VykGeoPoint2& to)
{
    if (Cross(from, to) > 0.0)
        return Cross(from, d) > 0.0 && Cross(d, to) > 0.0;
    return !(Cross(to, d) >= 0.0 && Cross(d, from) >= 0.0);
}

// One key for the side or edge between two points, whichever way it runs.
uint64_t EdgeKey(int32_t a, int32_t b)
{
    const uint32_t lo = static_cast<uint32_t>(a < b ? a : b);
    const uint32_t hi = static_cast<uint32_t>(a < b ? b : a);
    return (static_cast<uint64_t>(hi) << 32) | lo;
}

// A strictly convex counter-clockwise quadrilateral is cut along its Delaunay
// diagonal (as the triangulator would, without building its mesh): 0-2
// unless corner 3 lies strictly inside the circle through 0, 1, 2. False for
// any other quadrilateral.
bool CutConvexQuad(const VykGeoPoint2 q[4], int32_t out[6])
{
    for (int i = 0; i < 4; ++i) {
        const double turn = Cross(q[i], q[(i + 1) % 4], q[(i + 2) % 4]);
        if (!(turn > 0.0))
            return false;
    }
    const double adx = q[0].x - q[3].x, ady = q[0].y - q[3].y;
    const double bdx = q[1].x - q[3].x, bdy = q[1].y - q[3].y;
    const double cdx = q[2].x - q[3].x, cdy = q[2].y - q[3].y;
    const double inCircle = (adx * adx + ady * ady) * (bdx * cdy - cdx * bdy)
                            - (bdx * bdx + bdy * bdy) * (adx * cdy - cdx * ady)
                            + (cdx * cdx + cdy * cdy) * (adx * bdy - bdx * ady);
    static const int32_t kAcross02[6] = {0, 1, 2, 0, 2, 3};
    static const int32_t kAcross13[6] = {1, 2, 3, 1, 3, 0};
    const int32_t* pick = inCircle > 0.0 ? kAcross13 : kAcross02;
    for (int i = 0; i < 6; ++i)
        out[i] = pick[i];
    return true;
}

} // namespace vyk_polygon_cutter_detail

int VykMeshPolygonCutter::Cut(const VykVector4* points, int pointCount, const int32_t* corners, int n)
{
    using namespace vyk_polygon_cutter_detail;
    mTriangles.clear();
    if (n < 3)
        return 0;
    const Facing facing = ChooseFacing(points, pointCount, corners, n);
    mPoints.resize(size_t(n));
    for (int i = 0; i < n; ++i) {
        const int32_t c = corners[i];
        mPoints[size_t(i)] =
            Project(c >= 0 && c < pointCount ? points[c] : VykVector4(0.0, 0.0, 0.0, 0.0), facing);
    }
    if (n == 4) {
        int32_t quad[6];
        if (CutConvexQuad(mPoints.data(), quad)) {
            mTriangles.assign(quad, quad + 6);
            return 2;
        }
    }
    if (CutPlanar(n))
        return static_cast<int>(mTriangles.size() / 3);
    // The strip keeps all the surface of a polygon that is not flat in its
    // projection, without looking at its geometry.
    mTriangles.assign(3 * size_t(n - 2), 0);
    VykFillStripTriangleIndices(mTriangles.data(), n);
    return n - 2;
}

void VykMeshPolygonCutter::Weld(int n)
{
    std::vector<int32_t> order(static_cast<size_t>(n));
    std::iota(order.begin(), order.end(), 0);
    std::sort(order.begin(), order.end(), [this](int32_t a, int32_t b) {
        const VykGeoPoint2& p = mPoints[size_t(a)];
        const VykGeoPoint2& q = mPoints[size_t(b)];
        return p.x != q.x ? p.x < q.x : (p.y != q.y ? p.y < q.y : a < b);
    });
    // Each corner's representative: the first corner at its position.
    std::vector<int32_t> first(static_cast<size_t>(n));
    for (size_t i = 0; i < order.size(); ++i) {
        const VykGeoPoint2& p = mPoints[size_t(order[i])];
        const bool same = i > 0 && p.x == mPoints[size_t(order[i - 1])].x && p.y == mPoints[size_t(order[i - 1])].y;
        first[size_t(order[i])] = same ? first[size_t(order[i - 1])] : order[i];
    }
    mWelded.assign(size_t(n), -1);
    mDistinct.clear();
    mFirstCorner.clear();
    mUses.clear();
    for (int32_t c = 0; c < n; ++c) {
        if (first[size_t(c)] == c) {
            mWelded[size_t(c)] = static_cast<int32_t>(mDistinct.size());
            mDistinct.push_back(mPoints[size_t(c)]);
            mFirstCorner.push_back(c);
            mUses.push_back(1);
        } else {
            mWelded[size_t(c)] = mWelded[size_t(first[size_t(c)])];
            ++mUses[size_t(mWelded[size_t(c)])];
        }
    }
}

bool VykMeshPolygonCutter::CutPlanar(int n)
{
    using namespace vyk_polygon_cutter_detail;
    for (const VykGeoPoint2& p : mPoints) {
        if (!std::isfinite(p.x) || !std::isfinite(p.y))
            return false;
    }
    Weld(n);
    if (mDistinct.size() < 3)
        return false;
    // Every side is a constraint of its own: the triangulator's sweep of a
    // loop's outside cannot serve a loop that passes a point twice, so the
    // inside is told by the parity of the sides crossed instead.
    mSides.clear();
    mSizes.clear();
    for (int c = 0; c < n; ++c) {
        const int32_t a = mWelded[size_t(c)];
        const int32_t b = mWelded[size_t(c + 1 == n ? 0 : c + 1)];
        if (a == b)
            continue;
        mSides.push_back(a);
        mSides.push_back(b);
        mSizes.push_back(2);
    }
    if (!mTriangulator.Triangulate(mDistinct, 0, mSides, mSizes, true, mCut))
        return false;
    std::vector<int32_t> inside;
    if (!KeepInside(inside) || inside.empty())
        return false;

    // The kept triangles must turn the polygon's way and cover exactly its
    // area (taken about the first corner, for precision; bound is the size of
    // the products the area sums, which rounding errors scale with).
    const VykGeoPoint2 origin = mPoints[0];
    double area = 0.0;
    double bound = 0.0;
    for (int c = 0; c < n; ++c) {
        const VykGeoPoint2 p = Minus(mPoints[size_t(c)], origin);
        const VykGeoPoint2 q = Minus(mPoints[size_t(c + 1 == n ? 0 : c + 1)], origin);
        area += Cross(p, q);
        bound += std::fabs(p.x * q.y) + std::fabs(p.y * q.x);
    }
    area *= 0.5;
    if (!(area > 0.0))
        return false;
    double covered = 0.0;
    mTriangles.clear();
    for (int32_t t : inside) {
        const int32_t* v = mCut.data() + 3 * size_t(t);
        const VykGeoPoint2 a = Minus(mDistinct[size_t(v[0])], origin);
        const VykGeoPoint2 b = Minus(mDistinct[size_t(v[1])], origin);
        const VykGeoPoint2 c = Minus(mDistinct[size_t(v[2])], origin);
        const double twice = Cross(a, b, c);
        if (!(twice > 0.0))
            return false;
        covered += 0.5 * twice;
        const VykGeoPoint2 centroid{(a.x + b.x + c.x) / 3.0 + origin.x, (a.y + b.y + c.y) / 3.0 + origin.y};
        for (int k = 0; k < 3; ++k)
            mTriangles.push_back(CornerFor(v[k], centroid, n));
    }
    if (!(std::fabs(covered - area) <= 1e-9 * bound)) {
        mTriangles.clear();
        return false;
    }
    return true;
}

bool VykMeshPolygonCutter::KeepInside(std::vector<int32_t>& inside) const
{
    using namespace vyk_polygon_cutter_detail;
    std::unordered_map<uint64_t, int32_t> sides;
    for (size_t s = 0; s < mSides.size(); s += 2)
        ++sides[EdgeKey(mSides[s], mSides[s + 1])];
    auto crossesBoundary = [&sides](uint64_t key) -> int8_t {
        const auto found = sides.find(key);
        return found != sides.end() && found->second % 2 == 1 ? 1 : 0;
    };
    struct Shared {
        int32_t count = 0;
        int32_t triangles[2] = {-1, -1};
    };
    std::unordered_map<uint64_t, Shared> edges;
    const int32_t triangleCount = static_cast<int32_t>(mCut.size() / 3);
    auto edgeOf = [this](int32_t t, int m) {
        const int32_t* v = mCut.data() + 3 * size_t(t);
        return EdgeKey(v[m], v[(m + 1) % 3]);
    };
    for (int32_t t = 0; t < triangleCount; ++t) {
        for (int m = 0; m < 3; ++m) {
            Shared& edge = edges[edgeOf(t, m)];
            if (edge.count == 2)
                return false;
            edge.triangles[edge.count++] = t;
        }
    }
    // A side the triangulation lost (crossed by another) leaves the parity undefined.
    for (const auto& [key, count] : sides) {
        if (count % 2 == 1 && edges.find(key) == edges.end())
            return false;
    }
    // Beyond the triangulation's border lies the polygon's outside; each
    // boundary side crossed from there turns inside and outside over.
    std::vector<int8_t> parity(size_t(triangleCount), -1);
    std::vector<int32_t> queue;
    auto reach = [&](int32_t t, int8_t value) {
        if (parity[size_t(t)] == -1) {
            parity[size_t(t)] = value;
            queue.push_back(t);
            return true;
        }
        return parity[size_t(t)] == value;
    };
    for (int32_t t = 0; t < triangleCount; ++t) {
        for (int m = 0; m < 3; ++m) {
            const uint64_t key = edgeOf(t, m);
            if (edges[key].count == 1 && !reach(t, crossesBoundary(key)))
                return false;
        }
    }
    for (size_t q = 0; q < queue.size(); ++q) {
        const int32_t t = queue[q];
        for (int m = 0; m < 3; ++m) {
            const uint64_t key = edgeOf(t, m);
            const Shared& edge = edges[key];
            if (edge.count != 2)
                continue;
            const int32_t other = edge.triangles[0] == t ? edge.triangles[1] : edge.triangles[0];
            if (!reach(other, static_cast<int8_t>(parity[size_t(t)] ^ crossesBoundary(key))))
                return false;
        }
    }
    inside.clear();
    for (int32_t t = 0; t < triangleCount; ++t) {
        if (parity[size_t(t)] == -1)
            return false;
        if (parity[size_t(t)] == 1)
            inside.push_back(t);
    }
    return true;
}

int32_t VykMeshPolygonCutter::CornerFor(int32_t v, const VykGeoPoint2& centroid, int n) const
{
    using namespace vyk_polygon_cutter_detail;
    const int32_t first = mFirstCorner[size_t(v)];
    if (mUses[size_t(v)] == 1)
        return first;
    // Corners met at one point each own the angle between their two sides
    // (the polygon's inside lies to the left of its way round).
    for (int32_t c = first; c < n; ++c) {
        if (mWelded[size_t(c)] != v)
            continue;
        int32_t next = c;
        int32_t previous = c;
        for (int step = 0; step < n && mWelded[size_t(next)] == v; ++step)
            next = next + 1 == n ? 0 : next + 1;
        for (int step = 0; step < n && mWelded[size_t(previous)] == v; ++step)
            previous = previous == 0 ? n - 1 : previous - 1;
        const VykGeoPoint2& at = mPoints[size_t(c)];
        if (InAngle(Minus(centroid, at), Minus(mPoints[size_t(next)], at), Minus(mPoints[size_t(previous)], at)))
            return c;
    }
    return first;
}
