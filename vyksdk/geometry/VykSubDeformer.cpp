/*
 * Implements the deformer-part base; construction only forwards to VykObject.
 */
#include "vyksdk/geometry/VykSubDeformer.h"

VYK_OBJECT_IMPLEMENT(VykSubDeformer)

VykSubDeformer::VykSubDeformer(VykManager* manager, const char* name)
    : VykObject(manager, name)
{
}

VykSubDeformer::~VykSubDeformer() = default;
