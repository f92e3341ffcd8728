// A generic node of a file: a bare registered object that holds properties only.
// It is not a node attribute.
#pragma once

#include "vyksdk/kernel/VykObjectClass.h"

class VykGenericNode : public VykObject
{
    VYK_OBJECT_DECLARE(VykGenericNode, VykObject)

    VykStringList GetTypeFlags() const override;

protected:
    VykGenericNode(VykManager* manager, const char* name);
    ~VykGenericNode() override;
};
