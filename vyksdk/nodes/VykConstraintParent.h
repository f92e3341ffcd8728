// A parent constraint.
#pragma once

#include "vyksdk/nodes/VykConstraint.h"
#include "vyksdk/objectmodel/VykObjectClass.h"

// Adds no members beyond the object class declaration, constructor and destructor, so its type is
// what sets it apart.
class VykConstraintParent : public VykConstraint
{
    VYK_OBJECT_DECLARE(VykConstraintParent, VykConstraint)

protected:
    VykConstraintParent(VykManager* manager, const char* name);
    ~VykConstraintParent() override;
};
