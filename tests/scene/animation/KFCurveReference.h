// A key curve evaluated by the tests' own hand, from its keys' times, values,
// derivatives and weights: the expected values the evaluation is checked
// against.
#pragma once

#include "vyksdk/scene/animation/KFCurve.h"

#include <cstdint>

namespace kfcurve_reference {

// Cubic Bezier in Bernstein form.
inline double Bezier(double p0, double p1, double p2, double p3, double p)
{
    const double q = 1 - p;
    return q * q * q * p0 + 3 * q * q * p * p1 + 3 * q * p * p * p2 + p * p * p * p3;
}

// The parameter where the time Bezier (0, wr, 1 - wl, 1) reaches u, by bisection.
inline double WeightedParameter(double wr, double wl, double u)
{
    double lo = 0, hi = 1;
    for (int k = 0; k < 60; ++k) {
        const double mid = (lo + hi) / 2;
        (Bezier(0, wr, 1 - wl, 1, mid) < u ? lo : hi) = mid;
    }
    return lo;
}

// Unweighted cubic Bezier in single precision: control values from the
// derivatives, then de Casteljau.
inline float HandBezier(float v0, float v1, float rd, float ld, float dt, float u)
{
    const float p1 = v0 + rd * dt / 3.0f, p2 = v1 - ld * dt / 3.0f;
    auto lerp = [](float a, float b, float t) { return a + (b - a) * t; };
    const float a = lerp(v0, p1, u), b = lerp(p1, p2, u), c = lerp(p2, v1, u);
    return lerp(lerp(a, b, u), lerp(b, c, u), u);
}

// The value of curve at time in double precision, held constant beyond the keys.
inline double Value(KFCurve& curve, int64_t time)
{
    const int n = curve.GetKeyCount();
    if (n == 0)
        return curve.GetDefaultValue();
    if (time <= curve.GetKeyTime(0).Get())
        return curve.GetKeyValue(0);
    if (time >= curve.GetKeyTime(n - 1).Get())
        return curve.GetKeyValue(n - 1);
    int d = 0;
    while (curve.GetKeyTime(d + 1).Get() <= time)
        ++d;
    const int64_t t0 = curve.GetKeyTime(d).Get(), t1 = curve.GetKeyTime(d + 1).Get();
    if (time == t0)
        return curve.GetKeyValue(d);
    const double v0 = curve.GetKeyValue(d), v1 = curve.GetKeyValue(d + 1);
    const double u = double(time - t0) / double(t1 - t0);
    const double dt = double(t1 - t0) / VykTime::kTicksPerSecond;
    const int32_t flags = curve.GetKeyFlags(d);
    switch (flags & 0xe) {
    case 2:
        return (flags & 0x100) ? v1 : v0;
    case 4:
        return v0 + (v1 - v0) * u;
    default:
        break;
    }
    const double rd = curve.GetRightDerivative(d), ld = curve.GetLeftDerivative(d + 1);
    const bool weighted = (flags & 0x03000000) != 0;
    const double wr = weighted ? curve.GetRightWeight(d) : 1.0 / 3.0;
    const double wl = weighted ? curve.GetLeftWeight(d + 1) : 1.0 / 3.0;
    const double p = weighted ? WeightedParameter(wr, wl, u) : u;
    return Bezier(v0, v0 + rd * dt * wr, v1 - ld * dt * wl, v1, p);
}

} // namespace kfcurve_reference
