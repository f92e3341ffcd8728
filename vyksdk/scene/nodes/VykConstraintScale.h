// A scale constraint: its constrained object takes the scale of its
// sources; "Value" is its "Scaling" property.
#pragma once

#include "vyksdk/scene/nodes/VykConstraintSingleSource.h"
#include "vyksdk/kernel/VykObjectClass.h"

class VykConstraintScale : public VykConstraintSingleSource
{
    VYK_OBJECT_DECLARE(VykConstraintScale, VykConstraint)

    int32_t GetConstraintType() const override;

protected:
    VykConstraintScale(VykManager* manager, const char* name);
    ~VykConstraintScale() override;
};
