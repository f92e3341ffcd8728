// A rotation constraint: its constrained object takes the rotation of its
// sources; "Value" is its "Rotation" property.
#pragma once

#include "vyksdk/scene/nodes/VykConstraintSingleSource.h"
#include "vyksdk/kernel/VykObjectClass.h"

class VykConstraintRotation : public VykConstraintSingleSource
{
    VYK_OBJECT_DECLARE(VykConstraintRotation, VykConstraint)

    int32_t GetConstraintType() const override;

protected:
    VykConstraintRotation(VykManager* manager, const char* name);
    ~VykConstraintRotation() override;
};
