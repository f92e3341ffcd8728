// A stereo camera: a camera with a left and a right camera.
#pragma once

#include "vyksdk/nodes/VykCamera.h"
#include "vyksdk/objectmodel/VykObjectClass.h"

class VykCameraStereo : public VykCamera
{
    VYK_OBJECT_DECLARE(VykCameraStereo, VykCamera)

protected:
    VykCameraStereo(VykManager* manager, const char* name);
    ~VykCameraStereo() override;
};
