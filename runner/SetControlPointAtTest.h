// The timing test "SetControlPointAt": sets control point 0 of one geometry.
#pragma once

#include <cstdint>
#include <string>

// Creates one geometry with one control point, then sets point 0 to
// (0, 0, 0, 1) count times (10000 for a negative count); returns the elapsed
// whole milliseconds as JSON. Creating the geometry is timed, the manager's
// creation and destruction are not. It cannot fail.
std::string SetControlPointAtTest(int32_t count);
