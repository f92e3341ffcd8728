/*
 * Sets up the character pose class, constructed directly through VykObject.
 */
#include "vyksdk/nodes/VykCharacterPose.h"

VYK_OBJECT_IMPLEMENT(VykCharacterPose)

VykCharacterPose::VykCharacterPose(VykManager* manager, const char* name)
    : VykObject(manager, name)
{
}

VykCharacterPose::~VykCharacterPose() = default;
