/*
 * Forwards construction to VykObject and sets up nothing else itself.
 */
#include "vyksdk/objectmodel/VykContainer.h"

VYK_OBJECT_IMPLEMENT(VykContainer)

VykContainer::VykContainer(VykManager* manager, const char* name)
    : VykObject(manager, name)
{
}

VykContainer::~VykContainer() = default;
