// A scene node: hierarchy, transform and attributes.
#pragma once

#include "vyksdk/objectmodel/VykObjectClass.h"

class VykNode : public VykObject
{
    VYK_OBJECT_DECLARE(VykNode, VykObject)

protected:
    VykNode(VykManager* manager, const char* name);
    ~VykNode() override;
};
