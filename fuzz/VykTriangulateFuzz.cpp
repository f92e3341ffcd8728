// Feeds arbitrary point lists (raw doubles, so NaN, infinities and huge values
// come up), loops, start indexes and winding flags to both triangulation
// entries, and checks that every emitted index names an input point.
#include "vyksdk/conversion/triangulation/VykPolygonTriangulator.h"

#include <fuzzer/FuzzedDataProvider.h>

#include <cstdint>
#include <cstdlib>
#include <vector>

namespace vyk_triangulate_fuzz {

void Check(bool ok, const std::vector<int32_t>& triangles, size_t n)
{
    if (!ok && !triangles.empty())
        abort();
    if (triangles.size() % 3 != 0)
        abort();
    for (int32_t i : triangles) {
        if (i < 0 || static_cast<size_t>(i) >= n)
            abort();
    }
}

double Coordinate(FuzzedDataProvider& data)
{
    // Mostly small grid values, so that collinear and coincident points are common.
    if (data.ConsumeBool())
        return data.ConsumeIntegralInRange<int>(-4, 4);
    return data.ConsumeFloatingPoint<double>();
}

} // namespace vyk_triangulate_fuzz

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* bytes, size_t size)
{
    using namespace vyk_triangulate_fuzz;
    FuzzedDataProvider data(bytes, size);
    const size_t n = data.ConsumeIntegralInRange<size_t>(0, 48);
    const bool ccw = data.ConsumeBool();
    const int32_t start = data.ConsumeIntegralInRange<int32_t>(-1, static_cast<int32_t>(n) + 1);
    std::vector<VykGeoPoint2> points(n);
    VykPolygon3D polygon;
    for (VykGeoPoint2& p : points) {
        p = {Coordinate(data), Coordinate(data)};
        polygon.points.push_back({p.x, p.y, Coordinate(data)});
    }
    std::vector<int32_t> sizes;
    std::vector<int32_t> indices;
    const int loops = data.ConsumeIntegralInRange<int>(0, 4);
    for (int l = 0; l < loops; ++l) {
        // Usually a well-formed closed loop; sometimes any size.
        const int corners = data.ConsumeIntegralInRange<int>(0, 12);
        const size_t first = indices.size();
        for (int k = 0; k < corners; ++k)
            indices.push_back(data.ConsumeIntegralInRange<int32_t>(-1, static_cast<int32_t>(n)));
        if (data.ConsumeBool() && corners > 0)
            indices.push_back(indices[first]);
        sizes.push_back(data.ConsumeBool() ? static_cast<int32_t>(indices.size() - first)
                                           : data.ConsumeIntegralInRange<int32_t>(-1, 16));
    }
    std::vector<int32_t> triangles;
    VykPolygonTriangulator triangulator;
    Check(triangulator.Triangulate(points, start, indices, sizes, ccw, triangles), triangles, n);
    Check(polygon.Triangulate(indices, sizes, triangles), triangles, n);
    return 0;
}
