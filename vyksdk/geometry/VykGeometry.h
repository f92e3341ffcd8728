// The base of geometry with deformers.
#pragma once

#include "vyksdk/geometry/VykGeometryBase.h"
#include "vyksdk/objectmodel/VykObjectClass.h"

class VykGeometry : public VykGeometryBase
{
    VYK_OBJECT_DECLARE(VykGeometry, VykGeometryBase)

protected:
    // Protected, like the destructor: derived geometry classes can call it, unrelated code cannot
    // construct or delete directly.
    VykGeometry(VykManager* manager, const char* name);
    ~VykGeometry() override;
};
