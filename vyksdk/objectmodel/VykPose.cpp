/*
 * Construction only passes the manager and name on to VykObject.
 */
#include "vyksdk/objectmodel/VykPose.h"

VYK_OBJECT_IMPLEMENT(VykPose)

VykPose::VykPose(VykManager* manager, const char* name)
    : VykObject(manager, name)
{
}

VykPose::~VykPose() = default;
