// A binding operator: computes a shader parameter from its operands.
#pragma once

#include "vyksdk/materials/VykBindingTableBase.h"
#include "vyksdk/objectmodel/VykObjectClass.h"

class VykBindingOperator : public VykBindingTableBase
{
    VYK_OBJECT_DECLARE(VykBindingOperator, VykBindingTableBase)

protected:
    VykBindingOperator(VykManager* manager, const char* name);
    ~VykBindingOperator() override;
};
