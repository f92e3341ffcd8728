// A weighted mapping between the control points of two geometries.
#pragma once

#include "vyksdk/objectmodel/VykObjectClass.h"

class VykGeometryWeightedMap : public VykObject
{
    VYK_OBJECT_DECLARE(VykGeometryWeightedMap, VykObject)

protected:
    VykGeometryWeightedMap(VykManager* manager, const char* name);
    ~VykGeometryWeightedMap() override;
};
