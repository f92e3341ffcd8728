// An optical reference node attribute.
#pragma once

#include "vyksdk/nodes/VykNodeAttribute.h"
#include "vyksdk/objectmodel/VykObjectClass.h"

// Attribute type whose kind is found by the base through its class id, listed in the base's kind
// table.
class VykOpticalReference : public VykNodeAttribute
{
    VYK_OBJECT_DECLARE(VykOpticalReference, VykNodeAttribute)

protected:
    VykOpticalReference(VykManager* manager, const char* name);
    ~VykOpticalReference() override;
};
