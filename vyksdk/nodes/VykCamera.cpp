/*
 * Sets up the camera class on top of VykNodeAttribute.
 */
#include "vyksdk/nodes/VykCamera.h"

VYK_OBJECT_IMPLEMENT(VykCamera)

VykCamera::VykCamera(VykManager* manager, const char* name)
    : VykNodeAttribute(manager, name)
{
}

VykCamera::~VykCamera() = default;
