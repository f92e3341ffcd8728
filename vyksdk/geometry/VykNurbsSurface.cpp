/*
 * Implements the NURBS surface class, which adds only its own attribute type to what VykGeometry
 * does.
 */
#include "vyksdk/geometry/VykNurbsSurface.h"

VYK_OBJECT_IMPLEMENT(VykNurbsSurface)

VykNurbsSurface::VykNurbsSurface(VykManager* manager, const char* name)
    : VykGeometry(manager, name)
{
}

VykNurbsSurface::~VykNurbsSurface() = default;

int32_t VykNurbsSurface::GetAttributeType() const
{
    return static_cast<int32_t>(VykAttributeType::NurbsSurface);
}
