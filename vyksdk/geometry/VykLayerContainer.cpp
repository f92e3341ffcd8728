/*
 * Out-of-line constructor and destructor of VykLayerContainer, adding nothing of their own to
 * VykNodeAttribute's.
 */
#include "vyksdk/geometry/VykLayerContainer.h"

VYK_OBJECT_IMPLEMENT(VykLayerContainer)

VykLayerContainer::VykLayerContainer(VykManager* manager, const char* name)
    : VykNodeAttribute(manager, name)
{
}

VykLayerContainer::~VykLayerContainer() = default;
