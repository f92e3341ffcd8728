/*
 * Implements the trimmed NURBS surface class, whose attribute type differs from the one the
 * untrimmed class answers.
 */
#include "vyksdk/geometry/VykTrimNurbsSurface.h"

VYK_OBJECT_IMPLEMENT(VykTrimNurbsSurface)

VykTrimNurbsSurface::VykTrimNurbsSurface(VykManager* manager, const char* name)
    : VykGeometry(manager, name)
{
}

VykTrimNurbsSurface::~VykTrimNurbsSurface() = default;

int32_t VykTrimNurbsSurface::GetAttributeType() const
{
    return static_cast<int32_t>(VykAttributeType::TrimNurbsSurface);
}
