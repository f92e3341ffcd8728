// A skin deformer: clusters that bind a geometry to bones.
#pragma once

#include "vyksdk/geometry/VykDeformer.h"
#include "vyksdk/objectmodel/VykObjectClass.h"

class VykSkin : public VykDeformer
{
    VYK_OBJECT_DECLARE(VykSkin, VykDeformer)

protected:
    VykSkin(VykManager* manager, const char* name);
    ~VykSkin() override;
};
