/*
 * Out-of-line constructor and destructor of VykGeometryBase, adding nothing to
 * VykLayerContainer's.
 */
#include "vyksdk/geometry/VykGeometryBase.h"

VYK_OBJECT_IMPLEMENT(VykGeometryBase)

VykGeometryBase::VykGeometryBase(VykManager* manager, const char* name)
    : VykLayerContainer(manager, name)
{
}

VykGeometryBase::~VykGeometryBase() = default;
