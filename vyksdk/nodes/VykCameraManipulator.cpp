/*
 * Sets up the camera manipulator, which is a plain VykObject, not a node attribute.
 */
#include "vyksdk/nodes/VykCameraManipulator.h"

VYK_OBJECT_IMPLEMENT(VykCameraManipulator)

VykCameraManipulator::VykCameraManipulator(VykManager* manager, const char* name)
    : VykObject(manager, name)
{
}

VykCameraManipulator::~VykCameraManipulator() = default;
