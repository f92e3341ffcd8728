// A camera node attribute.
#pragma once

#include "vyksdk/nodes/VykNodeAttribute.h"
#include "vyksdk/objectmodel/VykObjectClass.h"

// Serves as the base of VykCameraStereo too, so a stereo camera can be used as a plain one.
class VykCamera : public VykNodeAttribute
{
    VYK_OBJECT_DECLARE(VykCamera, VykNodeAttribute)

protected:
    VykCamera(VykManager* manager, const char* name);
    ~VykCamera() override;
};
