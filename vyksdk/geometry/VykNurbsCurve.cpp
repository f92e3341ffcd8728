/*
 * A geometry class that adds only its attribute type, NurbsCurve; construction is passed on to
 * VykGeometry.
 */
#include "vyksdk/geometry/VykNurbsCurve.h"

VYK_OBJECT_IMPLEMENT(VykNurbsCurve)

VykNurbsCurve::VykNurbsCurve(VykManager* manager, const char* name)
    : VykGeometry(manager, name)
{
}

VykNurbsCurve::~VykNurbsCurve() = default;

int32_t VykNurbsCurve::GetAttributeType() const
{
    return static_cast<int32_t>(VykAttributeType::NurbsCurve);
}
