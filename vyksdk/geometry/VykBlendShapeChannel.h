// A channel of a blend shape: its target shapes.
#pragma once

#include "vyksdk/geometry/VykSubDeformer.h"
#include "vyksdk/objectmodel/VykObjectClass.h"

class VykBlendShapeChannel : public VykSubDeformer
{
    VYK_OBJECT_DECLARE(VykBlendShapeChannel, VykSubDeformer)

protected:
    VykBlendShapeChannel(VykManager* manager, const char* name);
    ~VykBlendShapeChannel() override;
};
