// A NURBS surface.
#pragma once

#include "vyksdk/geometry/VykGeometry.h"
#include "vyksdk/objectmodel/VykObjectClass.h"

class VykNurbsSurface : public VykGeometry
{
    VYK_OBJECT_DECLARE(VykNurbsSurface, VykGeometry)

protected:
    VykNurbsSurface(VykManager* manager, const char* name);
    ~VykNurbsSurface() override;
};
