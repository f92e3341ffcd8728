// A boundary of a trimmed surface: a set of curves.
#pragma once

#include "vyksdk/geometry/VykGeometry.h"
#include "vyksdk/objectmodel/VykObjectClass.h"

class VykBoundary : public VykGeometry
{
    VYK_OBJECT_DECLARE(VykBoundary, VykGeometry)

    int32_t GetAttributeType() const override;

protected:
    VykBoundary(VykManager* manager, const char* name);
    ~VykBoundary() override;
};
