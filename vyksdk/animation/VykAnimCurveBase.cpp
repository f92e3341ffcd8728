/*
 * Defines the abstract base of curves, which passes manager and name straight to VykObject.
 */
#include "vyksdk/animation/VykAnimCurveBase.h"

VYK_OBJECT_IMPLEMENT_ABSTRACT(VykAnimCurveBase)

VykAnimCurveBase::VykAnimCurveBase(VykManager* manager, const char* name)
    : VykObject(manager, name)
{
}

VykAnimCurveBase::~VykAnimCurveBase() = default;
