// A NURBS surface.
#pragma once

#include "vyksdk/geometry/VykGeometry.h"
#include "vyksdk/objectmodel/VykObjectClass.h"

class VykNurbsSurface : public VykGeometry
{
    VYK_OBJECT_DECLARE(VykNurbsSurface, VykGeometry)

    int32_t GetAttributeType() const override;

protected:
    // Protected, like the destructor: unrelated code can neither construct a surface directly nor
    // delete one through this type.
    VykNurbsSurface(VykManager* manager, const char* name);
    ~VykNurbsSurface() override;
};
