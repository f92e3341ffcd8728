// A custom constraint.
#pragma once

#include "vyksdk/nodes/VykConstraint.h"
#include "vyksdk/objectmodel/VykObjectClass.h"

// Adds a distinct class over VykConstraint and no state; its destructor is protected, so outside
// code cannot delete one directly.
class VykConstraintCustom : public VykConstraint
{
    VYK_OBJECT_DECLARE(VykConstraintCustom, VykConstraint)

protected:
    VykConstraintCustom(VykManager* manager, const char* name);
    ~VykConstraintCustom() override;
};
