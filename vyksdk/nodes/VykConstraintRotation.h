// A rotation constraint.
#pragma once

#include "vyksdk/nodes/VykConstraint.h"
#include "vyksdk/objectmodel/VykObjectClass.h"

// Derives straight from VykConstraint, as the position and scale constraints do, so none of them
// stands in for another.
class VykConstraintRotation : public VykConstraint
{
    VYK_OBJECT_DECLARE(VykConstraintRotation, VykConstraint)

protected:
    VykConstraintRotation(VykManager* manager, const char* name);
    ~VykConstraintRotation() override;
};
