// A generic node that holds properties only.
#pragma once

#include "vyksdk/objectmodel/VykObjectClass.h"

class VykGenericNode : public VykObject
{
    VYK_OBJECT_DECLARE(VykGenericNode, VykObject)

protected:
    VykGenericNode(VykManager* manager, const char* name);
    ~VykGenericNode() override;
};
