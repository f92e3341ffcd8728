// A NURBS curve.
#pragma once

#include "vyksdk/geometry/VykGeometry.h"
#include "vyksdk/objectmodel/VykObjectClass.h"

class VykNurbsCurve : public VykGeometry
{
    VYK_OBJECT_DECLARE(VykNurbsCurve, VykGeometry)

    int32_t GetAttributeType() const override;

protected:
    // Protected, like the destructor, so unrelated code can neither construct a curve nor delete
    // one directly.
    VykNurbsCurve(VykManager* manager, const char* name);
    ~VykNurbsCurve() override;
};
