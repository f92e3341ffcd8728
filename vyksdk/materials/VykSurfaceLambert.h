// A Lambert surface material.
#pragma once

#include "vyksdk/materials/VykSurfaceMaterial.h"
#include "vyksdk/objectmodel/VykObjectClass.h"

// Declares no shading values of its own; VykSurfacePhong derives from it, so a Phong material is
// also a Lambert one.
class VykSurfaceLambert : public VykSurfaceMaterial
{
    VYK_OBJECT_DECLARE(VykSurfaceLambert, VykSurfaceMaterial)

protected:
    VykSurfaceLambert(VykManager* manager, const char* name);
    ~VykSurfaceLambert() override;
};
