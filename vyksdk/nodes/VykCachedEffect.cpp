/*
 * Sets up the cached effect class, with construction left to VykNodeAttribute.
 */
#include "vyksdk/nodes/VykCachedEffect.h"

VYK_OBJECT_IMPLEMENT(VykCachedEffect)

VykCachedEffect::VykCachedEffect(VykManager* manager, const char* name)
    : VykNodeAttribute(manager, name)
{
}

VykCachedEffect::~VykCachedEffect() = default;
