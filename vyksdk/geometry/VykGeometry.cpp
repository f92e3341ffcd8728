/*
 * Out-of-line constructor and destructor of VykGeometry, adding nothing to VykGeometryBase's.
 */
#include "vyksdk/geometry/VykGeometry.h"

VYK_OBJECT_IMPLEMENT(VykGeometry)

VykGeometry::VykGeometry(VykManager* manager, const char* name)
    : VykGeometryBase(manager, name)
{
}

VykGeometry::~VykGeometry() = default;
