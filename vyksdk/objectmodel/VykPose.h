// A bind pose or rest pose: nodes with their matrices.
#pragma once

#include "vyksdk/objectmodel/VykObjectClass.h"

class VykPose : public VykObject
{
    VYK_OBJECT_DECLARE(VykPose, VykObject)

protected:
    VykPose(VykManager* manager, const char* name);
    ~VykPose() override;
};
