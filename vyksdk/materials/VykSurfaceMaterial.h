// The base of surface materials.
#pragma once

#include "vyksdk/objectmodel/VykObjectClass.h"

// Gives Lambert and Phong materials a common type, which lets code handle either through one
// pointer.
class VykSurfaceMaterial : public VykObject
{
    VYK_OBJECT_DECLARE(VykSurfaceMaterial, VykObject)

protected:
    VykSurfaceMaterial(VykManager* manager, const char* name);
    ~VykSurfaceMaterial() override;
};
