// The Euclidean length of a few components, safe at the ends of the double range.
#pragma once

#include <cfloat>
#include <cmath>
#include <initializer_list>

// The square root of the sum of squares. When that sum overflows to infinity
// or falls below the normal range while the components are finite, the
// length is taken again on components scaled by the largest one, so that
// (1e200, 0, 0) has length 1e200 and (1e-170, 0, 0) length 1e-170.
inline double VykComponentLength(std::initializer_list<double> components)
{
    double sum = 0.0;
    for (const double c : components)
        sum += c * c;
    if (sum >= DBL_MIN && sum <= DBL_MAX)
        return std::sqrt(sum);
    double largest = 0.0;
    for (const double c : components)
        largest = std::fmax(largest, std::fabs(c));
    if (largest == 0.0 || !std::isfinite(largest))
        return std::sqrt(sum);
    double scaled = 0.0;
    for (const double c : components)
        scaled += (c / largest) * (c / largest);
    return largest * std::sqrt(scaled);
}
