// A scale constraint.
#pragma once

#include "vyksdk/nodes/VykConstraint.h"
#include "vyksdk/objectmodel/VykObjectClass.h"

// Shares only VykConstraint with its sibling constraints; outside code can neither construct nor
// delete one directly.
class VykConstraintScale : public VykConstraint
{
    VYK_OBJECT_DECLARE(VykConstraintScale, VykConstraint)

protected:
    VykConstraintScale(VykManager* manager, const char* name);
    ~VykConstraintScale() override;
};
