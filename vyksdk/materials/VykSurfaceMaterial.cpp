/*
 * Sets up the surface material class as a concrete one over VykObject.
 */
#include "vyksdk/materials/VykSurfaceMaterial.h"

VYK_OBJECT_IMPLEMENT(VykSurfaceMaterial)

VykSurfaceMaterial::VykSurfaceMaterial(VykManager* manager, const char* name)
    : VykObject(manager, name)
{
}

VykSurfaceMaterial::~VykSurfaceMaterial() = default;
