/*
 * Gives the abstract curve class its constructor and destructor, nothing more.
 */
#include "vyksdk/scene/animation/VykAnimCurve.h"

VYK_OBJECT_IMPLEMENT_ABSTRACT(VykAnimCurve)

VykAnimCurve::VykAnimCurve(VykManager* manager, const char* name)
    : VykAnimCurveBase(manager, name)
{
}

VykAnimCurve::~VykAnimCurve() = default;
