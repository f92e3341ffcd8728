/*
 * Defines the concrete curve class, which adds no state to VykAnimCurve.
 */
#include "vyksdk/animation/VykAnimCurveKFCurve.h"

VYK_OBJECT_IMPLEMENT(VykAnimCurveKFCurve)

VykAnimCurveKFCurve::VykAnimCurveKFCurve(VykManager* manager, const char* name)
    : VykAnimCurve(manager, name)
{
}

VykAnimCurveKFCurve::~VykAnimCurveKFCurve() = default;
