/*
 * Builds directly on VykObject, not on the attribute base, without extra set-up.
 */
#include "vyksdk/nodes/VykSceneReference.h"

VYK_OBJECT_IMPLEMENT(VykSceneReference)

VykSceneReference::VykSceneReference(VykManager* manager, const char* name)
    : VykObject(manager, name)
{
}

VykSceneReference::~VykSceneReference() = default;
