/*
 * Sets up the Phong material class, constructed through the Lambert one.
 */
#include "vyksdk/materials/VykSurfacePhong.h"

VYK_OBJECT_IMPLEMENT(VykSurfacePhong)

VykSurfacePhong::VykSurfacePhong(VykManager* manager, const char* name)
    : VykSurfaceLambert(manager, name)
{
}

VykSurfacePhong::~VykSurfacePhong() = default;
