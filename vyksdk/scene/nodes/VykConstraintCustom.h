// A custom constraint: only the common properties, under its own type.
#pragma once

#include "vyksdk/scene/nodes/VykConstraint.h"
#include "vyksdk/kernel/VykObjectClass.h"

class VykConstraintCustom : public VykConstraint
{
    VYK_OBJECT_DECLARE(VykConstraintCustom, VykConstraint)

    int32_t GetConstraintType() const override;

protected:
    VykConstraintCustom(VykManager* manager, const char* name);
    ~VykConstraintCustom() override;
};
