// An optical reference node attribute: marks the node that groups optical markers.
#pragma once

#include "vyksdk/scene/nodes/attribute/VykNodeAttribute.h"
#include "vyksdk/kernel/VykObjectClass.h"

class VykOpticalReference : public VykNodeAttribute
{
    VYK_OBJECT_DECLARE(VykOpticalReference, VykNodeAttribute)

    VykStringList GetTypeFlags() const override;
    int32_t GetAttributeType() const override;

protected:
    VykOpticalReference(VykManager* manager, const char* name);
    ~VykOpticalReference() override;
};
