// The base of the parts of deformers (clusters, blend-shape channels).
#pragma once

#include "vyksdk/objectmodel/VykObjectClass.h"

class VykSubDeformer : public VykObject
{
    VYK_OBJECT_DECLARE(VykSubDeformer, VykObject)

protected:
    VykSubDeformer(VykManager* manager, const char* name);
    ~VykSubDeformer() override;
};
