// A Phong surface material.
#pragma once

#include "vyksdk/materials/VykSurfaceLambert.h"
#include "vyksdk/objectmodel/VykObjectClass.h"

// Derives from the Lambert material, not straight from VykSurfaceMaterial, so code that accepts a
// Lambert material accepts this too.
class VykSurfacePhong : public VykSurfaceLambert
{
    VYK_OBJECT_DECLARE(VykSurfacePhong, VykSurfaceLambert)

protected:
    VykSurfacePhong(VykManager* manager, const char* name);
    ~VykSurfacePhong() override;
};
