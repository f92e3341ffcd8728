// An aim constraint.
#pragma once

#include "vyksdk/nodes/VykConstraint.h"
#include "vyksdk/objectmodel/VykObjectClass.h"

// Differs from its base only by class identity here; the protected constructor bars direct
// creation by outside code.
class VykConstraintAim : public VykConstraint
{
    VYK_OBJECT_DECLARE(VykConstraintAim, VykConstraint)

protected:
    VykConstraintAim(VykManager* manager, const char* name);
    ~VykConstraintAim() override;
};
