// A blend-shape deformer.
#pragma once

#include "vyksdk/geometry/VykDeformer.h"
#include "vyksdk/objectmodel/VykObjectClass.h"

class VykBlendShape : public VykDeformer
{
    VYK_OBJECT_DECLARE(VykBlendShape, VykDeformer)

protected:
    // Protected like the destructor, so code outside the class, its friends and subclasses cannot
    // declare or delete one.
    VykBlendShape(VykManager* manager, const char* name);
    ~VykBlendShape() override;
};
