#include "vyksdk/nodes/VykNodeAttribute.h"

VYK_OBJECT_IMPLEMENT(VykNodeAttribute)

VykNodeAttribute::VykNodeAttribute(VykManager* manager, const char* name)
    : VykObject(manager, name)
{
}

VykNodeAttribute::~VykNodeAttribute() = default;
