// The base of constraints.
#pragma once

#include "vyksdk/objectmodel/VykObjectClass.h"

// Common type of the specific constraints and of VykCharacter; it declares no state itself.
class VykConstraint : public VykObject
{
    VYK_OBJECT_DECLARE(VykConstraint, VykObject)

protected:
    VykConstraint(VykManager* manager, const char* name);
    ~VykConstraint() override;
};
