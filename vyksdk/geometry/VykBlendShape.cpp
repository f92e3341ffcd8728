/*
 * Hands manager and name straight to the deformer base, adding no state.
 */
#include "vyksdk/geometry/VykBlendShape.h"

VYK_OBJECT_IMPLEMENT(VykBlendShape)

VykBlendShape::VykBlendShape(VykManager* manager, const char* name)
    : VykDeformer(manager, name)
{
}

VykBlendShape::~VykBlendShape() = default;
