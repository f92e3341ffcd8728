#include "vyksdk/geometry/VykTrimNurbsSurface.h"

VYK_OBJECT_IMPLEMENT(VykTrimNurbsSurface)

VykTrimNurbsSurface::VykTrimNurbsSurface(VykManager* manager, const char* name)
    : VykGeometry(manager, name)
{
}

VykTrimNurbsSurface::~VykTrimNurbsSurface() = default;
