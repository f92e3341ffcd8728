/*
 * Implements the skin deformer; construction only forwards to VykDeformer.
 */
#include "vyksdk/geometry/VykSkin.h"

VYK_OBJECT_IMPLEMENT(VykSkin)

VykSkin::VykSkin(VykManager* manager, const char* name)
    : VykDeformer(manager, name)
{
}

VykSkin::~VykSkin() = default;
