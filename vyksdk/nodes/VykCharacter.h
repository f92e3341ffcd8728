// A character: a constraint that maps a skeleton onto its control set.
#pragma once

#include "vyksdk/nodes/VykConstraint.h"
#include "vyksdk/objectmodel/VykObjectClass.h"

class VykCharacter : public VykConstraint
{
    VYK_OBJECT_DECLARE(VykCharacter, VykConstraint)

protected:
    VykCharacter(VykManager* manager, const char* name);
    ~VykCharacter() override;
};
