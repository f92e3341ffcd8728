// A node attribute that holds layers of per-vertex data.
#pragma once

#include "vyksdk/nodes/VykNodeAttribute.h"
#include "vyksdk/objectmodel/VykObjectClass.h"

class VykLayerContainer : public VykNodeAttribute
{
    VYK_OBJECT_DECLARE(VykLayerContainer, VykNodeAttribute)

protected:
    VykLayerContainer(VykManager* manager, const char* name);
    ~VykLayerContainer() override;
};
