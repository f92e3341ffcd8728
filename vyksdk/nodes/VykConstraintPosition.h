// A position constraint.
#pragma once

#include "vyksdk/nodes/VykConstraint.h"
#include "vyksdk/objectmodel/VykObjectClass.h"

// Declares no fields for its sources or weights; what is declared here is the class identity and
// protected lifetime.
class VykConstraintPosition : public VykConstraint
{
    VYK_OBJECT_DECLARE(VykConstraintPosition, VykConstraint)

protected:
    VykConstraintPosition(VykManager* manager, const char* name);
    ~VykConstraintPosition() override;
};
