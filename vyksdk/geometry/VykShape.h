// A target shape of a blend-shape channel.
#pragma once

#include "vyksdk/geometry/VykGeometryBase.h"
#include "vyksdk/objectmodel/VykObjectClass.h"

class VykShape : public VykGeometryBase
{
    VYK_OBJECT_DECLARE(VykShape, VykGeometryBase)

    int32_t GetAttributeType() const override;

protected:
    VykShape(VykManager* manager, const char* name);
    ~VykShape() override;
};
