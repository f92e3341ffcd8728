/*
 * Converts between horizontal and vertical angles of view by scaling the tangent of the half
 * angle, because the tangent, not the angle, grows in proportion to the film's size.
 */
#include "vyksdk/formats/3ds/Vyk3dsFieldOfView.h"

#include <cmath>

namespace vyk_3ds_field_of_view_detail {

constexpr double kPi = 3.14159265358979323846;

// The angle whose half-angle tangent is that of the angle times the ratio.
double Widened(double angle, double ratio)
{
    // For 90 degrees and a ratio of 0.5: tan(45) is 1, atan(0.5) is about 26.57, so the result is
    // about 53.13 degrees.
    return 2.0 * std::atan(std::tan(angle * (kPi / 180.0) * 0.5) * ratio) * (180.0 / kPi);
}

} // namespace vyk_3ds_field_of_view_detail

double Vyk3dsHorizontalFieldOfView(double vertical, double apertureWidth, double apertureHeight, double squeeze)
{
    if (apertureHeight == 0.0)
        return vertical;
    return vyk_3ds_field_of_view_detail::Widened(vertical, apertureWidth / apertureHeight * squeeze);
}

double Vyk3dsVerticalFieldOfView(double horizontal, double apertureWidth, double apertureHeight, double squeeze)
{
    // A zero height, width or squeeze all end as ratio 0, which keeps 1 / ratio below from
    // dividing by zero.
    const double ratio = apertureHeight == 0.0 ? 0.0 : apertureWidth / apertureHeight * squeeze;
    if (ratio == 0.0 || !std::isfinite(ratio))
        return horizontal;
    return vyk_3ds_field_of_view_detail::Widened(horizontal, 1.0 / ratio);
}
