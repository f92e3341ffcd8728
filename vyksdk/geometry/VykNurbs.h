// A NURBS surface of the older kind.
#pragma once

#include "vyksdk/geometry/VykGeometry.h"
#include "vyksdk/objectmodel/VykObjectClass.h"

class VykNurbs : public VykGeometry
{
    VYK_OBJECT_DECLARE(VykNurbs, VykGeometry)

    int32_t GetAttributeType() const override;

protected:
    VykNurbs(VykManager* manager, const char* name);
    ~VykNurbs() override;
};
