/*
 * Builds a sub-deformer by passing manager and name on to its base unchanged.
 */
#include "vyksdk/geometry/VykBlendShapeChannel.h"

VYK_OBJECT_IMPLEMENT(VykBlendShapeChannel)

VykBlendShapeChannel::VykBlendShapeChannel(VykManager* manager, const char* name)
    : VykSubDeformer(manager, name)
{
}

VykBlendShapeChannel::~VykBlendShapeChannel() = default;
