// A polygon mesh.
#pragma once

#include "vyksdk/geometry/VykGeometry.h"
#include "vyksdk/objectmodel/VykObjectClass.h"

class VykMesh : public VykGeometry
{
    VYK_OBJECT_DECLARE(VykMesh, VykGeometry)

protected:
    VykMesh(VykManager* manager, const char* name);
    ~VykMesh() override;
};
