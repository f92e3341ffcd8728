// The base of geometry: control points and layers.
#pragma once

#include "vyksdk/geometry/VykLayerContainer.h"
#include "vyksdk/objectmodel/VykObjectClass.h"

class VykGeometryBase : public VykLayerContainer
{
    VYK_OBJECT_DECLARE(VykGeometryBase, VykLayerContainer)

protected:
    VykGeometryBase(VykManager* manager, const char* name);
    ~VykGeometryBase() override;
};
