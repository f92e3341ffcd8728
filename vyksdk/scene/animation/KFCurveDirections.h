// Rotation between two directions, for the KF take tools.
#pragma once

#include "vyksdk/foundation/VykVector4.h"

// Euler XYZ angles (degrees) into out's x, y, z of the rotation taking the
// direction origin->a onto origin->b: (0, 0, 0) when the normalised directions
// agree within 0.001 per component, (180, 0, 0) when they are opposite within
// it, else the shortest arc between them. Always true.
bool KFCurveRotationBetweenDirections(const VykVector4& origin, const VykVector4& a, const VykVector4& b,
                                      VykVector4& out);
