// The base of deformers.
#pragma once

#include "vyksdk/objectmodel/VykObjectClass.h"

class VykDeformer : public VykObject
{
    VYK_OBJECT_DECLARE(VykDeformer, VykObject)

protected:
    // Protected, like the destructor, so unrelated code cannot construct or delete one directly.
    VykDeformer(VykManager* manager, const char* name);
    ~VykDeformer() override;
};
