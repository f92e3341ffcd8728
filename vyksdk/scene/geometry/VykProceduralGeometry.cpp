/*
 * Adds nothing to VykGeometry here but the constructor and destructor of a distinct class.
 */
#include "vyksdk/scene/geometry/VykProceduralGeometry.h"

VYK_OBJECT_IMPLEMENT(VykProceduralGeometry)

VykProceduralGeometry::VykProceduralGeometry(VykManager* manager, const char* name)
    : VykGeometry(manager, name)
{
}

VykProceduralGeometry::~VykProceduralGeometry() = default;
