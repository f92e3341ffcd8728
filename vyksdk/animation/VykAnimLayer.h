// An animation layer: the curve nodes that animate properties.
#pragma once

#include "vyksdk/objectmodel/VykCollection.h"
#include "vyksdk/objectmodel/VykObjectClass.h"

class VykAnimLayer : public VykCollection
{
    VYK_OBJECT_DECLARE(VykAnimLayer, VykCollection)

protected:
    VykAnimLayer(VykManager* manager, const char* name);
    ~VykAnimLayer() override;
};
