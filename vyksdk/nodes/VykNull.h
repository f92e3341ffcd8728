// A null node attribute.
#pragma once

#include "vyksdk/nodes/VykNodeAttribute.h"
#include "vyksdk/objectmodel/VykObjectClass.h"

// Attribute type built on VykNodeAttribute, with construction and destruction closed to code
// outside the class family.
class VykNull : public VykNodeAttribute
{
    VYK_OBJECT_DECLARE(VykNull, VykNodeAttribute)

protected:
    VykNull(VykManager* manager, const char* name);
    ~VykNull() override;
};
