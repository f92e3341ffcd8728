/*
 * Sets up the Lambert material class, with construction left to VykSurfaceMaterial.
 */
#include "vyksdk/materials/VykSurfaceLambert.h"

VYK_OBJECT_IMPLEMENT(VykSurfaceLambert)

VykSurfaceLambert::VykSurfaceLambert(VykManager* manager, const char* name)
    : VykSurfaceMaterial(manager, name)
{
}

VykSurfaceLambert::~VykSurfaceLambert() = default;
