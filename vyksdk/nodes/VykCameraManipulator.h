// Moves a camera the way interactive viewers do (orbit, dolly, pan).
#pragma once

#include "vyksdk/objectmodel/VykObjectClass.h"

class VykCameraManipulator : public VykObject
{
    VYK_OBJECT_DECLARE(VykCameraManipulator, VykObject)

protected:
    VykCameraManipulator(VykManager* manager, const char* name);
    ~VykCameraManipulator() override;
};
