// How a set of triangles covers a flat polygon given in 3D, measured by the
// test's own arithmetic: the polygon's area (half its Newell vector), the
// triangles' summed area, the triangles whose centroid lies outside the
// polygon (even-odd rule over its sides, so a slit's two sides cancel) and
// how many turn with or against the polygon's normal.
#pragma once

#include "vyksdk/foundation/VykVector4.h"

#include <array>
#include <cmath>
#include <vector>

namespace vyk_polygon_coverage {

using Triangle = std::array<VykVector4, 3>;

struct Coverage {
    double polygonArea = 0.0;
    double triangleArea = 0.0;
    int outside = 0;
    int along = 0;   // turning with the polygon's normal
    int against = 0; // turning against it
};

inline std::array<double, 3> CrossOf(const VykVector4& a, const VykVector4& b, const VykVector4& c)
{
    const double u[3] = {b[0] - a[0], b[1] - a[1], b[2] - a[2]};
    const double v[3] = {c[0] - a[0], c[1] - a[1], c[2] - a[2]};
    return {u[1] * v[2] - u[2] * v[1], u[2] * v[0] - u[0] * v[2], u[0] * v[1] - u[1] * v[0]};
}

inline Coverage MeasureCoverage(const std::vector<VykVector4>& polygon, const std::vector<Triangle>& triangles)
{
    Coverage coverage;
    const size_t n = polygon.size();
    double normal[3] = {0.0, 0.0, 0.0};
    for (size_t i = 0; i < n; ++i) {
        const VykVector4& a = polygon[i];
        const VykVector4& b = polygon[(i + 1) % n];
        normal[0] += (a[1] - b[1]) * (a[2] + b[2]);
        normal[1] += (a[2] - b[2]) * (a[0] + b[0]);
        normal[2] += (a[0] - b[0]) * (a[1] + b[1]);
    }
    coverage.polygonArea = 0.5 * std::sqrt(normal[0] * normal[0] + normal[1] * normal[1] + normal[2] * normal[2]);
    // The plane's two axes other than the normal's largest.
    int drop = 0;
    for (int k = 1; k < 3; ++k)
        if (std::fabs(normal[k]) > std::fabs(normal[drop]))
            drop = k;
    const int u = drop == 0 ? 1 : 0;
    const int v = drop == 2 ? 1 : 2;
    auto inside = [&](double x, double y) {
        bool in = false;
        for (size_t i = 0, j = n - 1; i < n; j = i++) {
            const double xi = polygon[i][u], yi = polygon[i][v], xj = polygon[j][u], yj = polygon[j][v];
            if ((yi > y) != (yj > y) && x < (xj - xi) * (y - yi) / (yj - yi) + xi)
                in = !in;
        }
        return in;
    };
    for (const Triangle& t : triangles) {
        const std::array<double, 3> c = CrossOf(t[0], t[1], t[2]);
        coverage.triangleArea += 0.5 * std::sqrt(c[0] * c[0] + c[1] * c[1] + c[2] * c[2]);
        const double facing = c[0] * normal[0] + c[1] * normal[1] + c[2] * normal[2];
        coverage.along += facing > 0.0 ? 1 : 0;
        coverage.against += facing < 0.0 ? 1 : 0;
        if (!inside((t[0][u] + t[1][u] + t[2][u]) / 3.0, (t[0][v] + t[1][v] + t[2][v]) / 3.0))
            ++coverage.outside;
    }
    return coverage;
}

} // namespace vyk_polygon_coverage
