/*
 * Forwards straight to VykVector4::RotationBetween and returns its result, with no logic of its
 * own.
 */
#include "vyksdk/scene/animation/KFCurveDirections.h"

bool KFCurveRotationBetweenDirections(const VykVector4& origin, const VykVector4& a, const VykVector4& b,
                                      VykVector4& out)
{
    return VykVector4::RotationBetween(origin, a, b, out);
}
