/*
 * Sets up the stereo camera class, constructed through the VykCamera constructor.
 */
#include "vyksdk/nodes/VykCameraStereo.h"

VYK_OBJECT_IMPLEMENT(VykCameraStereo)

VykCameraStereo::VykCameraStereo(VykManager* manager, const char* name)
    : VykCamera(manager, name)
{
}

VykCameraStereo::~VykCameraStereo() = default;
